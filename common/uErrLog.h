#pragma once
// The daily error log and the start journal.
#include "platform/AnsiCodec.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <string_view>

// ---- Error log: <LogDataDir>ErrDir/ErrLog_<YYMMDD>.txt, one "hh:nn:ss text" line each ----
// Appends one time-stamped line; true when written. Never throws; callable from any thread.
bool AddStrToLogFi(const AnsiString& text);
// The error-log file name; number -1: the form without number.
QString TodayFiLogName(int number = -1);
// From now on an unexpected end of the program (a fatal signal, std::terminate, memory that ran
// out) leaves its cause and the addresses of its thread in the error log. Call once the data
// folder is known; the folder follows the error log when it moves later.
void ErrLogCrashReportInstall();
// Bytes received from outside, for one error-log line: at most `max` of them, control
// characters as blanks (the line stays one line), and when more came (`total`, default the
// length of `bytes`) a mark of the cut with the count of all.
AnsiString LogBytes(std::string_view bytes, size_t max = 1024, size_t total = std::string_view::npos);

// ---- Start journal beside the executable ----
extern QString StartInfoFiName;
extern std::atomic<bool> StartInfoRun;
extern std::atomic<int32_t> StartInfoCnt;
// File name of the journal for this program ("/StartInfoDskCore.txt" for Quillon, ...);
// set by the program before StartInfoInit.
extern QString StartInfoBaseName;
bool StartInfoInit();
bool StartInfoStrAdd(bool stamp, const AnsiString& text);
// While one lives, the journal's lines (of any thread) are gathered: the first line that comes a
// second or more after the first one held writes them all, and the last hold's end writes what
// is left. A start step that journals a line per workplace of a large plant does not flush the
// file to disk for each of them, and the journal of a step that hangs still shows how far it got
// but for its last second.
class StartInfoHold {
public:
    StartInfoHold();
    ~StartInfoHold();
    StartInfoHold(const StartInfoHold&) = delete;
    StartInfoHold& operator=(const StartInfoHold&) = delete;
};
