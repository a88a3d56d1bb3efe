#pragma once
// Alarms of the reporting program: a small stay-on-top window per workplace whose input 3 raised
// an alarm (aTvk_Alr), and the moment the user last closed it, kept in Tarvex.ini section
// "AlarmForm - " + workplace name, key Close. An alarm not newer than that moment is not shown
// again, in this run or the next.
//
// The close times are read from the file once and then kept in memory: the check runs on every
// alarm change of every workplace and must not parse the file each time. Main thread only.
#include "platform/DateTime.h"

#include <QString>

// What the alarm window of one entry of aTvk_Alr shows and where.
struct TAlarmFormState {
    bool Created = false;  // the window exists (created on first use, kept until the end)
    bool Visible = false;
    int Top = 0, Left = 0;
    QString Caption;
    QString Workplace;  // lbl4
    QString Time;       // lbl5, "d.m.yyyy hh:nn"
    QString Text;       // lbl6, the workplace's alarm text
};

// The alarm windows; the main window installs them. Without an installed object nothing is shown.
class IAlarmWindows {
public:
    virtual ~IAlarmWindows() = default;
    // The main window's top-left corner, which the alarm windows are placed from.
    virtual void MainTopLeft(int& top, int& left) { top = left = 0; }
    // The window of entry i takes the state (created when it is not yet there; shown when
    // Visible, else left hidden). The user closing it calls AlarmFormClose(i).
    virtual void AlarmFormUpdate(int i, const TAlarmFormState& state) { (void)i, (void)state; }
    // The logic hides the window of entry i (the alarm is over); no close call follows.
    virtual void AlarmFormHide(int i) { (void)i; }
};
IAlarmWindows& AlarmWindows();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallAlarmWindows(IAlarmWindows* windows);

// Called by the main timer while AlarmCheckWanted is set; clears it. New alarms (state 1) newer
// than their last close open their window (state 2); alarms that are over (state 3) hide a
// window meant to hide by itself (state 4).
void AnyAlarmProc();

// The window of entry i was closed: it is hidden and now is stored as its close time. A write
// error shows a message box and keeps the old close time; false then.
bool AlarmFormClose(int i);

// The state of entry i's window (a hidden, never created one for an index without a window).
TAlarmFormState AlarmFormState(int i);

// The section of a workplace's close time; empty when the name cannot be a section name (a
// bracket or a control character): such a close time is kept for this run only.
std::string AlarmSectionName(const std::string& workplace);
// The stored close time: "yyyy-mm-dd hh:nn:ss", or the locale's short date and long time of
// earlier versions. False for anything else.
bool AlarmCloseTimeRead(const std::string& text, TDateTime& closeTime);

// Forgets the windows' states and the close times read (tests, a start after a reset of the
// on-line state); the next check reads Tarvex.ini again.
void AlarmStateReset();
