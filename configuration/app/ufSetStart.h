#pragma once
// The small windows of Kordel's start: the splash window with its progress text, and the
// information window that shows what the start had to tell (a settings file it could not write).
#include <QDialog>
#include <QWidget>

class QLabel;
class QPlainTextEdit;

class TfSetStart : public QWidget {
    Q_OBJECT
public:
    explicit TfSetStart(QWidget* parent = nullptr);
    QLabel* ProgressLabel() const { return lbl2_; }

private:
    QLabel* lbl2_;
};

class TfSetInfo : public QDialog {
    Q_OBJECT
public:
    explicit TfSetInfo(QWidget* parent = nullptr);
    void AddText(const QString& text);
    QString Text() const;

private:
    QPlainTextEdit* mmo_;
};
