#pragma once
// The hour detail of a workplace (TfHodFok) with its notes, and the list of the hour's bar codes
// (TfBarFok). They show what reporting/views computes; the note's sending is the logic's too.
#include "reporting/views/uHodFok.h"
#include "reporting/views/uTarvexIni.h"

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

class TfBarFok : public QDialog {
    Q_OBJECT
public:
    explicit TfBarFok(QWidget* parent = nullptr);
    // The size and column widths of the last run, and what this run hands on to the next.
    void RestorePlacement(const TTarvexIniStart& start);
    void SavePlacement(TMainFormState& state) const;
    int _PracY = -1;
    int _HodX = 0;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QTableWidget* sgBar_;
};

class TfHodFok : public QWidget {
    Q_OBJECT
public:
    explicit TfHodFok(QWidget* parent = nullptr);
    // Fills the window from the texts and shows it (not modally).
    void Fill(const THodFokTexts& t);
    void sgNoteUpdate(bool stamp);
    void NoteState(const QString& text);
    TfBarFok& BarFok() { return *barFok_; }

    int HodX = 0;
    int TvkY = -1;
    QString FiNameS;

signals:
    // The minute detail of the shown hour (btn1).
    void MinuteDetailWanted(int hodX, int tvkY, const QString& lbl11, const QString& lbl10);

private:
    QLabel* img1_;
    QLabel* img2_;
    QListWidget* lb1_;
    QLabel* lbl12_;
    QComboBox* cbbNote_;
    QLabel* lblNoteStt_;
    QTableWidget* sgNote_;
    QPushButton* btn2_;
    TfBarFok* barFok_;
};
