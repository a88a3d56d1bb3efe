#pragma once
// Day log files: one text file per calendar day ("Log" + YYMMDD + ".tvkd", older days may be
// ".csv"), 8-bit text with CR LF, header lines naming the fields of every record type, then one
// quoted, semicolon-terminated record per line. The collector appends every record to a
// temporary file of the day first; the timer thread moves that file into the data folder.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace plat {
class ExclusiveFile;
}

// ---- File names (today's from YYMMDDNow, which they fill from the date when empty) ----
QString TodayDayLogName();  // "Log" + YYMMDD + ".tvkd"
QString TodayCsvLogName();  // "Log" + YYMMDD + ".csv"
QString DataDayLogPath();   // LogDataDir + TodayDayLogName
QString TempDayLogPath();   // LogTempDir + TodayDayLogName
QString TempCsvLogPath();   // LogTempDir + TodayCsvLogName
// The ".tvkd" name of the day file of any date.
QString DayLogName(TDateTime date);

// ---- Record lines ----
// A value as it may stand between the quotes of a record: '"' becomes '\'' and control
// characters become a blank, so that no outside text (barcode, note, peer line) can end a field
// or a line early and forge a record.
AnsiString DayLogSafeValue(std::string_view value);
// Appends one field: '"' + value + "\";", an empty value written as -!-. The value passes
// through DayLogSafeValue, so every record builder gets the safe form.
void CsvFieldAdd(AnsiString& line, std::string_view value);

// ---- Record types ----
// One entry per record type: "Time", "LRTP:" + type, "LRTS:" + two hex digits (or "LRTS" for
// a type of any code), then the field names.
using TRecTypeEntry = std::vector<AnsiString>;
using TRecTypeLi = std::vector<TRecTypeEntry>;

// The code of a type whose records carry any code.
constexpr int LRTS_ANY = 255;

// The header line of one type (no CR LF): names[0..lastIndex] are its fields (lastIndex is
// clamped to the list; -1: none).
AnsiString RecTypeDefToStr(const std::vector<AnsiString>& names, int lastIndex, int lrtp, int lrts);
void RecTypeLiAddDef(const std::vector<AnsiString>& names, int lastIndex, int lrtp, TRecTypeLi& list,
                     int lrts);
// Appends one entry parsed from a header line: the texts between '[' and ']' in order; CR, LF
// and ';' between groups are skipped. A line without brackets appends an empty entry.
void RecTypeLiAddStr(TRecTypeLi& list, std::string_view headerLine);
void RecTypeLiFree(TRecTypeLi& list);

// The record types of the day log, in header order (11 entries).
struct TDayLogRecType {
    int lrtp;
    int lrts;  // header code; LRTS_ANY for any
    std::vector<AnsiString> fields;
};
const std::vector<TDayLogRecType>& DayLogRecTypes();
// The 11 header lines, each ending with CR LF, as a new or empty data-folder file receives them.
const AnsiString& DayLogHeaderText();

// AnyRecTypeLi: the types of the day file a reader is reading. TodayRecTypeLi: the types of
// today's file (in the collector: its own record types, registered at start-up).
// Lock: RecTypeLiLock guards both lists. The collector fills TodayRecTypeLi at start-up, before
// other threads run; every routine that may overlap with another thread's change (the XML-API
// lines, the readers of the reporting programs) holds RecTypeLiLock while it uses a list.
extern TRecTypeLi AnyRecTypeLi;
extern TRecTypeLi TodayRecTypeLi;
extern std::recursive_mutex RecTypeLiLock;
// Empties TodayRecTypeLi and registers the collector's record types in header order; 8 is
// entered with the code 01 and notes (type 7) are left out. Takes RecTypeLiLock.
void TodayRecTypeLiInit();

// ---- Writers ----
// Result codes of the writers.
enum TDayLogResult : int {
    dlrWritten = 0,
    dlrEmpty = 1,        // empty text, nothing written
    dlrNoFolder = 2,     // the folder is missing and could not be created
    dlrNoCreate = 3,     // a new file could not be created
    dlrNoOpen = 4,       // the existing file could not be opened (also: held by another writer)
    dlrNoSeek = 5,       // the end of the file could not be reached
    dlrNoWrite = 6,      // writing failed
    dlrNoFlush = 7,      // flushing to disk failed
    dlrNoExtension = 8,  // the file name holds no '.' (AddStrToDayFi only)
};
// The screen text of a result code, to be followed by the folder (code 2) or the file name:
// codes 2..7 "Pozor - Nelze " + the code's text, code 8 "Error - ", others empty. Language texts.
AnsiString DayLogResultText(int code);

// Appends text (already ending with CR LF) to folder + name, writing the header lines first into
// a new or empty file. When a ".tvkd" file of that base name exists it is used; else, when its
// ".csv" twin exists, that one, and name changes to it. size: the file's length after the
// write, -1 when unknown. Opens, appends, flushes to disk and closes on every call.
int AddStrToDayFi(const QString& folder, QString& name, std::string_view text, int64_t& size);
// One record line (+ CR LF) into today's temporary file (TempDayLogPath, or its ".csv" twin when
// only that exists); no header lines. Called under the temporary-file lock of the engine.
int AddLiToTempFi(std::string_view line);
// One record line (+ CR LF) into the data-folder file of the given date.
int AddLiToDataFi(std::string_view line, TDateTime date);

// The control text of a day file: within the last min(size, 500) bytes before size, the last two
// complete lines (with their CR LF) plus any unterminated tail; empty when size <= 0, the read
// fails or the block holds no CR LF. Reads with pread, so the file position stays.
AnsiString GetLastLogLines(int fd, int64_t size);
AnsiString GetLastLogLines(const plat::ExclusiveFile& file, int64_t size);

// ---- Counters and flags (single values, read and written whole by any thread) ----
// Day-log writes since the supervision server last read and reset it.
extern std::atomic<uint32_t> WriCnt;
// Now + 180 s after each temporary-file write; MaxDateTime (never) until the first.
extern std::atomic<double> DataWriDeadline;
// Header lines were written into a data-folder file: the timer thread writes the settings records.
extern std::atomic<bool> ModSetGo;
// Set by a test command: AddLiToTempFi writes nothing while it is set.
extern std::atomic<bool> TempFiWriOff;
