#pragma once
// The alarm window of one workplace ("Tarvex - Alarm"): a small tool window that stays on top
// of every other window, with the workplace, the moment and the text of its alarm. Closing it
// hides it and stores the close time; the windows live until the program ends.
#include "reporting/views/uAlarm.h"

#include <QWidget>

#include <map>
#include <memory>

class QLabel;

class TfAlarm : public QWidget {
public:
    explicit TfAlarm(int index);
    void Show(const TAlarmFormState& state);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int index_;  // of the entry of aTvk_Alr
    QLabel* lbl4_;
    QLabel* lbl5_;
    QLabel* lbl6_;
};

// The windows of the alarm entries, created on first use; installed while it lives.
class TAlarmWindows : public IAlarmWindows {
public:
    explicit TAlarmWindows(QWidget& mainWindow);
    ~TAlarmWindows() override;
    TAlarmWindows(const TAlarmWindows&) = delete;
    TAlarmWindows& operator=(const TAlarmWindows&) = delete;

    void MainTopLeft(int& top, int& left) override;
    void AlarmFormUpdate(int i, const TAlarmFormState& state) override;
    void AlarmFormHide(int i) override;
    // The window of entry i; nullptr before its first alarm.
    TfAlarm* Form(int i) const;

private:
    QWidget& main_;
    std::map<int, std::unique_ptr<TfAlarm>> forms_;
};
