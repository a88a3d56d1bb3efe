#pragma once
// The three message buffers of the reporting program, the one way any of its parts, on any
// thread, reports to the user. The main timer empties them every tick into the events window
// and, when switched on, into AlertsLog.txt in the data folder that is not fetched.
//
// Buffers hold 8-bit text whose lines end with a CR only. Lock: csFetchHandOver guards the
// three buffers (and the hand-over of the fetch thread); it is held for the string operation
// only, never during a file write.
#include "platform/AnsiCodec.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>

extern std::mutex csFetchHandOver;
extern AnsiString EventsInfoText;   // informational lines; shown, not logged to the file
extern AnsiString DebugEventsText;  // trace lines while ShowDebugToo is on; shown and logged
extern AnsiString AlertsText;       // alerts; shown and logged

// Switches of the events window (Tarvex.ini [Glob]); read by any thread.
extern std::atomic<bool> ShowEventsOnStart;
extern std::atomic<bool> ShowDebugToo;
extern std::atomic<bool> AlertsToLogFile;

// Appends "hh:nn:ss", a blank, the text and a CR to AlertsText, after writing the text to the
// error log of the day (when that fails, a line " Nepodařilo se zapsat do chybového souboru"
// goes first). Nothing while the data folder is not known yet or the text is empty.
void AddStrToAlerts(const AnsiString& text);
// The same for wide text, converted to the 8-bit code page.
void AddWStrToAlerts(const QString& text);
// Whole lines (each ending with a CR) for the other two buffers.
void AddEventsInfo(const AnsiString& lines);
void AddDebugEvents(const AnsiString& lines);
// A trace line ("hh:nn:ss" + text + CR) while ShowDebugToo is on.
void AddDebugTrace(const AnsiString& text);

// What one flush took out of the buffers.
struct TAlertsFlush {
    AnsiString info, debug, alerts;
    bool empty() const { return info.empty() && debug.empty() && alerts.empty(); }
    // The events window shows itself for alerts (or for anything with ShowEventsOnStart).
    bool wantsWindow() const { return !alerts.empty() || (!empty() && ShowEventsOnStart.load()); }
    // The lines for the window: the three buffers in order as wide text, empty lines left out.
    QStringList displayLines() const;
};
// Takes and empties the three buffers at once; with AlertsToLogFile on, appends the debug and
// alert lines (each buffer when not empty) to AlertsLog.txt.
TAlertsFlush AlertsFlush();
// AlertsLog.txt of this run; at start-up the previous one becomes AlertsLog.old.
QString AlertsLogPath();
void AlertsLogRotate();
