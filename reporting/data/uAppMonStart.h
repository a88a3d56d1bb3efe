#pragma once
// The fetch scheduler: one state per fetch kind (today's and yesterday's day files, the list of
// day files, older day files whole or block by block, Kordel.ini, a pending note), at most one
// fetch at a time through TWebThread, and the follow-ups of each finished kind. Both entry
// points run on the main thread, called by the main timer while no fetch thread runs.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>

// What the scheduler shows in the windows above this library. The program installs one object;
// without one every call does nothing.
class IFetchViews {
public:
    virtual ~IFetchViews() = default;
    // The start window (lbl2, lbl3).
    virtual void StartWinHide() {}
    virtual void StartWinShowCentred() {}
    virtual void StartWinToFront() {}
    virtual void StartWinTexts(const QString& lbl2, const QString& lbl3) { (void)lbl2, (void)lbl3; }
    virtual void StartWinLine3(const QString& lbl3) { (void)lbl3; }
    // The hour detail window's note state (lblNoteStt) and its note grid.
    virtual void NoteState(const QString& text) { (void)text; }
    virtual void NoteGridUpdate() {}
    // The user-rights window's workplace list, emptied before a settings load.
    virtual void UserSelWorkPlaceClear() {}
    // The data location dialog's line about the common settings (lbl4).
    virtual void CommonSettingsText(const QString& text) { (void)text; }
    // The filter window's shift labels; the third shown only in three-shift operation.
    virtual void ShiftLabels(const QStringList& labels, bool thirdShown) { (void)labels, (void)thirdShown; }
};
// The installed windows, or an object that does nothing.
IFetchViews& FetchViews();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallFetchViews(IFetchViews* views);

extern bool FetchStartWanted;  // the main timer calls FetchNextStart while set
extern bool AlsoYesterday;     // today's local file is empty: fetch yesterday's after it
extern bool AlsoFileList;      // yesterday's is empty too: fetch the list after it
extern bool FirstListWanted;   // the first list after start-up is still to come
extern QString LastFetchUrl;
extern TDateTime LastFetchUrlUntil;  // the same URL is not sent again before this
extern TDateTime LastFetchTime;

// What the scheduler hands to the main timer.
extern int32_t ReloadBitsPending;   // reload requests (2: the selected day's file changed)
extern TDateTime StartWinCloseTime; // the main timer hides the start window then
extern bool GlobSetFetchOK;         // a settings fetch was taken over: re-arm today's kind, not it
extern TDateTime FetchReArmTime;    // the main timer arms the next regular fetch then
constexpr int32_t ReloadBitDayFile = 2;

// A request's local size: today's or yesterday's day file in the data folder (-1 missing);
// -1 for every other name.
int64_t FetchLocalSize(const QString& name);
// A note's text as it may travel: control characters become blanks, '"' an apostrophe and
// ';' a comma, so that it can break no day-log line.
AnsiString NoteTextSafe(const AnsiString& text);

// Starts the lowest wanted kind, unless a kind is running, finished or being taken over.
void FetchNextStart();
// Takes over one finished kind and arms its follow-ups.
void FetchDoneProc();
// Scheduler globals back to their start values (program start, tests).
void FetchSchedulerReset();
