#pragma once
// Small routines that several parts of the engine share: the status lines the supervision
// server answers to its list requests, the error self-test, the combined screen-and-log calls,
// the lookup and the end of running activities, notes from barcodes and XML-API peers, the begin
// or end of an activity by its name, and the removal of diacritics.
//
// Threads: the list lines and the error test run on the main thread; the lookups and the end of
// a run take csRunTables (the code evaluation calls them holding it, the timer thread without);
// the logging calls and FoldDiacritics may run on any thread.
#include "collector/engine/uCoreTables.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>

#include <cstdint>
#include <stdexcept>

// ---- Status lines of the supervision server ----

// A state of aSttWork is shown while it runs, counts down or changed after `since` (now - 60 s).
bool SttWorkShown(const TSttWorkType& s, TDateTime since);
// A called action of aAonWork is shown while it has calls or changed after `since`.
bool AonWorkShown(const TAonWorkRec& a, TDateTime since);
// "Off" below one call, else the count.
AnsiString AonCallCntText(int32_t callCnt);
// "OK" for result 0, "Err" above, "-" below.
AnsiString AonResNoText(int32_t resNo);
// The state of an HTTP client: "run " and the time since its request began while one runs
// (runTimeFormat: the pattern of that time, e.g. the locale's long time, followed by a blank;
// empty for the seconds alone), else "OK " or "err " and the duration of the last request; then
// "/Eq:" n when the same request came n > 1 times, "/Br:" n when n requests were refused while
// one ran. Durations as "ss.zzz".
AnsiString HttpCliStateText(const THttpGetCliRec& c, TDateTime now, const AnsiString& runTimeFormat = {});
// The locale's long time / short date and long time of a moment.
AnsiString LocaleTimeText(TDateTime t);
AnsiString LocaleDateTimeText(TDateTime t);

// Empties InspLiArr and fills it with the lines of list tag 6 (sst: states and actions), 7 (ppa:
// running activities), 8 (htk: HTTP clients), 9 (app: program) or 10 (sys: computer and
// folders); any other tag leaves it empty. Fields are joined by "|". Main thread.
void InspListLinesFill(int tag);

// ---- Error self-test ----

// The error a read through an empty object reference gives.
class EAccessViolation : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The self-test of one letter, asked by a supervisor ("err" command) or the main window's hidden
// "Err" button: "A" raises an access violation, "R" a general error, "!" toggles the tick stop,
// "P" stops monitoring, "D" tests the database writes, "F" stops the day-log writing (so that the
// no-data watchdog restarts the program). Any other letter does nothing. Runs only while Kordel.ini
// [Glob] ErrTestSw is on (ErrTestSw of uTvgGlob); otherwise it says so and does nothing.
void ErrorTestCmd(const AnsiString& letter);
// Toggles the supervision server's tick stop and shows the new state on the main window's hidden
// button; returns the new state.
bool InspTickStopToggle();
// While the error test "F" keeps the day-log writer off: a red dated screen line and an error-log
// line saying so. The main timer calls it every minute.
void ErrorTestNotice();

// ---- The same text twice ----

// Start journal (no time stamp), then an undated screen line.
void AddLiToScrAndStartInfo(const AnsiString& text, int32_t color, bool tab);
// Error log, then an undated screen line.
void AddLiToScrAndLogFi(const AnsiString& text, int32_t color, bool tab);
// Error log, then a dated screen line.
void AddLiToScrDTAndLogFi(const AnsiString& text, int32_t color, bool tab);

// ---- Running activities (csRunTables) ----

// The last running entry of `actName` on workplace `tvkName`: its run number, and its index in
// aActWork in `idx`; -1 (and idx -1) when none runs.
int32_t ActWorkFindByName(const AnsiString& tvkName, const AnsiString& actName, int& idx);
int32_t ActWorkIdByName(const AnsiString& tvkName, const AnsiString& actName);
// Ends run `actId` (the last entry with that number, finished or not): RecFree set, its
// Quillon.ini section erased and [Glob] ActLowID renewed (the first running run, or the run
// counter when none runs), in one write. Main thread (code evaluation) and timer thread.
void ActWorkEraseFromIniUpdLowID(int32_t actId);
// Its two halves, for a caller that writes files only after its table locks are released:
// the table part (false when no entry bears the number; `low` receives the low mark of the
// moment) and the Quillon.ini part with that low mark. A low mark written late is still no
// higher than any run that runs then, so the runs restored at start are never too few.
bool ActWorkFree(int32_t actId, int32_t& low);
void ActWorkIniErase(int32_t actId, int32_t low);

// ---- Notes ----

// A note of an XML-API peer for the workplace of that name at `hour` (empty: now) into the
// temporary day file, with a screen line; false when no workplace bears the name or writing
// raised. Notes that begin with the e-mail prefix are queued as e-mails.
bool ApiNoteToLog(const AnsiString& tvkName, const AnsiString& hour, const AnsiString& text);
// The same for a code read as a note, at the current time.
bool BarNoteToLog(const AnsiString& tvkName, const AnsiString& text);

// ---- Activities by name ----

// Begins (direction 'B') or ends ('E') activity `name` on workplace `ndx` through the code
// evaluation with its configured code; kind 'I' with 'E' and a name holding "|" ends every
// identifier (IdentAnyEndStr). Without a code, `varAttr` receives the attribute that tells the
// peer: "IdentName=\"???\" " for kind 'I', "OperName=\"???\" " for 'O', "XXXName=\"???\" "
// otherwise; else it is emptied.
void ActBegEndCodeToBar(char kind, char direction, const AnsiString& name, int ndx, int32_t count,
                        AnsiString& varAttr);

// ---- Text ----

// Each character of the text becomes the first character of its canonical decomposition: a
// letter with diacritics gives its base letter; the stroke letters Ł, ł, Đ, đ, which have none,
// give L, l, D, d; everything else stays. The result has the length of the text. Any thread.
QString FoldDiacritics(const QString& text);
