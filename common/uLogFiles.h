#pragma once
// Day log files: one text file per calendar day ("Log" + YYMMDD + ".tvkd", older days may be
// ".csv"), 8-bit text with CR LF, header lines naming the fields of every record type, then one
// quoted, semicolon-terminated record per line. The collector appends every record to a
// temporary file of the day first; the timer thread moves that file into the data folder.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>
#include <atomic>
#include <cstring>
#include <cstdint>
#include <mutex>
#include <span>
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

// Field names of the record types, named once for the writers and the readers of day logs.
namespace DayLogField {
inline constexpr const char* ModulName = "ModulName";
inline constexpr const char* GroupName = "GroupName";
inline constexpr const char* Text = "Text";
inline constexpr const char* IPAdr = "IPAdr";
inline constexpr const char* EthPort = "EthPort";
inline constexpr const char* InNum = "InNum";
inline constexpr const char* InStatO = "InStatO";
inline constexpr const char* InStatN = "InStatN";
inline constexpr const char* InCount = "InCount";
inline constexpr const char* ActivityName = "ActivityName";
inline constexpr const char* BarSig = "BarSig";
inline constexpr const char* BarCode = "BarCode";
inline constexpr const char* BarState = "BarState";
inline constexpr const char* ActID = "ActID";
inline constexpr const char* ColorSw = "ColorSw";
inline constexpr const char* MinOrCycl = "MinOrCycl";
inline constexpr const char* WrShiftNo1 = "WrShiftNo1";
inline constexpr const char* WrShiftNo2 = "WrShiftNo2";
inline constexpr const char* WrShiftNo3 = "WrShiftNo3";
inline constexpr const char* ShiftRedPerc = "ShiftRedPerc";
// Read when a file carries it; the collector's workplace-settings record does not.
inline constexpr const char* ShiftCrosPerc = "ShiftCrosPerc";
inline constexpr const char* Shift100Perc1 = "Shift100Perc1";
inline constexpr const char* Shift100Perc2 = "Shift100Perc2";
inline constexpr const char* Shift100Perc3 = "Shift100Perc3";
inline constexpr const char* ActEvalSw = "ActEvalSw";
inline constexpr const char* ActRedPerc = "ActRedPerc";
inline constexpr const char* Act100perc = "Act100perc";
inline constexpr const char* ActMaxLen = "ActMaxLen";
inline constexpr const char* ActInsSw = "ActInsSw";
inline constexpr const char* ActInsLen = "ActInsLen";
inline constexpr const char* ActInsPerc = "ActInsPerc";
inline constexpr const char* SysEvtName = "SysEvtName";
inline constexpr const char* ActionName = "ActionName";
inline constexpr const char* InsDaTi = "InsDaTi";
}  // namespace DayLogField

// Record types and subtypes as a record line carries them (type in decimal, subtype as two
// hexadecimal digits), for the readers of day logs and of table `log`.
namespace DayLogRec {
inline constexpr const char* Conn = "1";          // connection events of a workplace
inline constexpr const char* ConnLost = "05";
inline constexpr const char* ConnError = "06";
inline constexpr const char* Input = "2";         // input change and activity bar code
inline constexpr const char* InputChange = "10";
inline constexpr const char* ActBar = "0F";
inline constexpr const char* State = "3";         // input state and per-minute count
inline constexpr const char* InputState = "31";
inline constexpr const char* InputCount = "60";
inline constexpr const char* Settings = "4";      // workplace and activity settings
inline constexpr const char* TvkSettings = "02";
inline constexpr const char* ActSettings = "03";
inline constexpr const char* Note = "7";
inline constexpr const char* ActRun = "8";        // activity running
// Bar-code states of an activity record.
inline constexpr const char* BarBegin = "Begin";
inline constexpr const char* BarMark = "Mark";
inline constexpr const char* BarEnd = "End";
// How the writers put an empty value.
inline constexpr const char* EmptyValue = "-!-";
}  // namespace DayLogRec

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
    dlrWriteOff = 9,     // writing is switched off by the error test (TempFiWriOff); nothing written
};
// The screen text of a result code, to be followed by the folder (code 2) or the file name:
// codes 2..7 "Pozor - Nelze " + the code's text, code 8 "Error - ", others empty. Language texts.
AnsiString DayLogResultText(int code);

// Appends text (already ending with CR LF) to folder + name, writing the header lines first into
// a new or empty file and starting on a new line after an unended one. When a ".tvkd" file of that base name exists it is used; else, when its
// ".csv" twin exists, that one, and name changes to it. size: the file's length after the
// write, -1 when unknown. Opens, appends, flushes to disk and closes on every call.
int AddStrToDayFi(const QString& folder, QString& name, std::string_view text, int64_t& size);
// Moves an open day file to its end for an append. A file whose last line is not ended (a write
// torn by a power loss or a full disk, or garbage) is ended first, so that what is appended
// starts a line of its own and every good record stays a whole line. False when the file cannot
// be read or written.
bool DayFileSeekEndOnNewLine(plat::ExclusiveFile& file);
// One record line (+ CR LF) into today's temporary file (TempDayLogPath, or its ".csv" twin when
// only that exists); no header lines. Called under the temporary-file lock of the engine.
int AddLiToTempFi(std::string_view line);
// Record lines (each + CR LF, in order; empty ones left out) into today's temporary file with
// one open, one flush to disk and one close: the records of many writers confirmed by one
// flush. One result code for all of them; WriCnt counts every line of an opened file.
int AddLinesToTempFi(std::span<const AnsiString> lines);
// One record line (+ CR LF) into the data-folder file of the given date.
int AddLiToDataFi(std::string_view line, TDateTime date);

// The control text of a day file: within the last min(size, 500) bytes before size, the last two
// complete lines (with their CR LF) plus any unterminated tail; empty when size <= 0, the read
// fails or the block holds no CR LF. Reads with pread, so the file position stays.
AnsiString GetLastLogLines(int fd, int64_t size);
AnsiString GetLastLogLines(const plat::ExclusiveFile& file, int64_t size);

// ---- Names and dates of day files ----
// "Log" + YYMMDD + extension: characters 4-5 are the year in the century (20YY), 6-7 the month,
// 8-9 the day (counted from 1).

// The date of the name; false (and date 0) for a name shorter than 11 characters or without a
// valid date there.
bool TryFiNameToDate(const QString& name, TDateTime& date);
// The date of a name of exactly the ".tvkd" or ".csv" length; 0 for any other name.
TDateTime FiNameToDate(const QString& name);
// "d.m.20YY" without leading zeros (-1 for a part that is no number); empty for a name of 10
// characters or fewer.
QString FiNameToDateStr(const QString& name);
// The weekday of the name's date in the locale's long form; "!?> " + name + " <?!" when
// FiNameToDate gives none.
QString FiNameToDayName(const QString& name);
// Day files of yesterday (the clock's now minus 24 hours).
QString YesterdayCsvLogName();
QString YesterdayDayLogName();

// ---- Plain text files ----
// Writes text at the file's position with every CR that no LF follows completed to CR LF (a CR
// in the first position stays alone). dlrWritten, or dlrNoWrite.
int StrToFileHandle(std::string_view text, plat::ExclusiveFile& file);
// Appends text to the file through StrToFileHandle, creating the folder and the file when
// missing; the file is held without sharing while it is written, then flushed and closed.
// The result codes of the day-log writers (dlrEmpty: nothing done).
int AddStrToFile(const QString& path, std::string_view text);

// ---- Reading day files ----
// Reads a day file in blocks of at most 65535 bytes, reopening it for each block so that a
// writer can append meanwhile. The size is taken at the first open and nothing beyond it is
// read, and every block ends after its last CR or LF: a line that the writer has only half
// appended stays for the next reader. (A block of one line longer than a block is handed out
// cut, so that reading always moves on.)
class TDayFileReader {
public:
    static constexpr int64_t kBlockSize = 65535;
    enum class Step {
        Block,       // block holds whole lines
        End,         // nothing more up to the size of the first open
        Missing,     // the file does not exist (also when it vanished between blocks)
        OpenFailed,  // it exists but cannot be opened for reading
    };
    explicit TDayFileReader(QString path) : path_(std::move(path)) {}
    Step next(AnsiString& block);
    // Position reached and size of the first open (-1 before it).
    int64_t position() const { return pos_; }
    int64_t size() const { return size_; }
    // position / size in whole percent, halves to the even number; 0 while the size is unknown or 0.
    int percent() const;

private:
    QString path_;
    int64_t pos_ = 0;
    int64_t size_ = -1;
};

// Calls line(text) for each line of a block: CR and LF before a line are skipped and a line
// runs to its first CR or LF, which it keeps at its end. Lines from the last end of a line
// on are given too (a reader that wants whole lines passes whole-line blocks).
template <class F>
void ForEachDayLogLine(std::string_view block, F&& line) {
    const char* p = block.data();
    const char* const end = p + block.size();
    // The next CR and the next LF, each looked for again only once passed: memchr instead of a
    // test of every byte against both, and no rescan of a block that holds only one of them.
    auto next = [end](const char* from, char c) {
        const void* hit = std::memchr(from, c, static_cast<size_t>(end - from));
        return hit ? static_cast<const char*>(hit) : end;
    };
    const char* cr = next(p, '\r');
    const char* lf = next(p, '\n');
    while (p < end) {
        while (p < end && (*p == '\r' || *p == '\n')) ++p;
        if (p >= end) break;
        if (cr < p) cr = next(p, '\r');
        if (lf < p) lf = next(p, '\n');
        const char* e = cr < lf ? cr : lf;
        if (e == end) {
            line(std::string_view(p, static_cast<size_t>(end - p)));
            break;
        }
        line(std::string_view(p, static_cast<size_t>(e - p + 1)));
        p = e + 1;
    }
}

// ---- Reading record lines ----
// Calls value(i, text) for the values of a record line in order (i from 0): the texts between
// the double quotes of each field. CR, LF and ';' before a field are skipped; a field ends at
// the ';' after its closing quote, so a value may hold ';'. Stops where no pair of quotes is left.
template <class F>
void ForEachDayLogValue(std::string_view line, F&& value) {
    const char* const s = line.data();
    const size_t n = line.size();
    if (n <= 1024) {
        // The positions of every quote first, in one pass without a branch per byte; then the
        // values from them. Day files pass through here line by line.
        uint16_t q[1025];
        size_t nq = 0;
        size_t i = 0;
        // Eight bytes at a time: the bytes equal to '"' marked in one word (exactly, no carry
        // runs from one byte into the next), then taken lowest first.
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, s + i, 8);
            const uint64_t x = w ^ 0x2222222222222222ULL;
            uint64_t m = ~(((x & kLow7) + kLow7) | x | kLow7);
            while (m) {
                q[nq++] = static_cast<uint16_t>(i + (static_cast<size_t>(__builtin_ctzll(m)) >> 3));
                m &= m - 1;
            }
        }
        for (; i < n; ++i) {
            q[nq] = static_cast<uint16_t>(i);
            nq += s[i] == '"';
        }
        size_t k = 0;
        for (int i = 0; k + 1 < nq; ++i) {
            const size_t open = q[k], close = q[k + 1];
            value(i, std::string_view(s + open + 1, close - open - 1));
            size_t p = close + 1;
            if (p < n && s[p] == ';') {
                ++p;
            } else {
                while (p < n && s[p] != ';') ++p;
                if (p >= n) return;
                ++p;
            }
            k += 2;
            while (k < nq && q[k] < p) ++k;
        }
        return;
    }
    const char* p = s;
    const char* const end = s + n;
    for (int i = 0;; ++i) {
        while (p < end && *p != '"') ++p;
        if (p >= end) return;
        const char* v = ++p;
        while (p < end && *p != '"') ++p;
        if (p >= end) return;
        value(i, std::string_view(v, static_cast<size_t>(p - v)));
        while (p < end && *p != ';') ++p;
        if (p >= end) return;
        ++p;
    }
}
// The time value "hh:nn:ss" of a record: a part that is no number gives -100 (hour) or -1
// (minute, second); parts after a missing ':' keep the values they have.
void DayLogTimeParse(std::string_view value, int& hour, int& min, int& sec);

// ---- Counters and flags (single values, read and written whole by any thread) ----
// Day-log writes since the supervision server last read and reset it.
extern std::atomic<uint32_t> WriCnt;
// Now + 180 s after each temporary-file write; MaxDateTime (never) until the first.
extern std::atomic<double> DataWriDeadline;
// Header lines were written into a data-folder file: the timer thread writes the settings records.
extern std::atomic<bool> ModSetGo;
// Set by the error test "F": AddLiToTempFi writes nothing while it is set and says so
// (dlrWriteOff), so that its callers keep the records.
extern std::atomic<bool> TempFiWriOff;
