#pragma once
// What the three status windows show, without the windows: the rows of each grid read from the
// engine's tables, the column headings, and which cells stand out. The windows (uCoreEvtStt,
// uCoreActRun, uCoreHttpCli) only put these into their views; the supervision server's list lines
// (uCoreUtil) use the same rows, so the viewer and the collector's own windows agree.
//
// Threads: the row builders take the table's lock for the copy they read (csRunTables,
// csHttpGetCli) and run on the main thread.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QStringList>

#include <vector>

// One grid row, a cell per column, in the tables' 8-bit text.
using TStatusRow = std::vector<AnsiString>;

// ---- System states and called actions ----
constexpr int SttStatusColumns = 7;
constexpr int AonStatusColumns = 7;
// The states shown now (running, counting down, or changed within the last minute), in table
// order: workplace, state, the count while it counts down (else empty), "Off >>> On" ,
// "=== On ===" and "On >>> Off" as 0 or 1, the time of the last change.
std::vector<TStatusRow> SttStatusRows(TDateTime now);
// The actions shown now (called at least once, or changed within the last minute): workplace,
// state, action, "Off" or the call count, "OK"/"Err"/"-", the action's text, the time of the
// last change.
std::vector<TStatusRow> AonStatusRows(TDateTime now);
QStringList SttStatusHeadings();
QStringList AonStatusHeadings();

// ---- Running activities ----
constexpr int ActRunStatusColumns = 7;
// One row per unfinished run, numbered from 1: run number (with "/" and the work's index when it
// belongs to one), activity, workplace, begin, latest end, earliest end or "-".
std::vector<TStatusRow> ActRunStatusRows();
QStringList ActRunStatusHeadings();

// ---- HTTP clients of the data server ----
constexpr int HttpCliStatusColumns = 5;
// One row per client, numbered from 1: address, time of its last request, its state (a running
// request with its elapsed time in the locale's time format), the request.
std::vector<TStatusRow> HttpCliStatusRows(TDateTime now);
QStringList HttpCliStatusHeadings();

// ---- How a cell stands out ----
struct TStatusCellLook {
    bool lit = false;    // a switch that is on: sky-blue background
    bool faded = false;  // a row with nothing going on: silver text
};
// States: each of the three switch columns (and the time column) lights up when it reads 1; a
// row whose three switches are all 0 fades.
TStatusCellLook SttCellLook(const TStatusRow& row, int col);
// Actions: a row without calls ("Off") fades.
TStatusCellLook AonCellLook(const TStatusRow& row, int col);

// ---- The debug window ----
// The memo threshold typed into the debug window: DebugMinTic (udmMainTimer) takes the whole
// number of the text; any other text leaves it as it is. Main thread.
void DebugMinTicFromText(const AnsiString& text);
