#pragma once
// The running activities (TfMonActRun) and the list of activity runs over a date range
// (TfActivityList), whose scan reads day file after day file with a working break.
#include <QWidget>

class QDateTimeEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TfMonActRun : public QWidget {
    Q_OBJECT
public:
    explicit TfMonActRun(QWidget* parent = nullptr);
    void Updatex();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QTableWidget* sg2_;
};

class TfActivityList : public QWidget {
    Q_OBJECT
public:
    explicit TfActivityList(QWidget* parent = nullptr);
    // Scans the day files of the chosen days and lists their runs.
    void btnUpdateClick();

private:
    QTableWidget* SGact_;
    QDateTimeEdit* dtpBeginAct_;
    QDateTimeEdit* dtpEndAct_;
    QPushButton* btnBreak_;
    QProgressBar* pb1_;
};
