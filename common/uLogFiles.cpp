/*
 * Appends log records to one text file per day and reads them back. Records bound for the temp
 * folder go through AddLinesToTempFi, while AddStrToDayFi writes the data folder's files and
 * starts an empty one with a header of record types. Both lock the file, let
 * DayFileSeekEndOnNewLine finish a broken last line, then write and flush, and return a dlr code
 * that DayLogResultText can word. The header and TodayRecTypeLi both come from the DayLogRecTypes
 * table, so a change there reaches both. TDayFileReader later hands a file out in blocks cut at
 * line ends.
 */
#include "common/uLogFiles.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/ExclusiveFile.h"
#include "platform/Files.h"
#include "platform/SpecialDirs.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include <cerrno>

TRecTypeLi AnyRecTypeLi;
TRecTypeLi TodayRecTypeLi;
// Recursive, so a thread that already holds it can still call TodayRecTypeLiInit, which takes it
// again.
std::recursive_mutex RecTypeLiLock;

std::atomic<uint32_t> WriCnt{0};
// Starts at MaxDateTime, meaning no deadline; AddLinesToTempFi moves it to three minutes after its
// latest write.
std::atomic<double> DataWriDeadline{MaxDateTime};
// Raised when AddStrToDayFi has put the header into an empty day file.
std::atomic<bool> ModSetGo{false};
// While set, the temp writers return dlrWriteOff at once and the lines they were given are not
// stored.
std::atomic<bool> TempFiWriOff{false};

namespace {

constexpr std::string_view kCrLf = "\r\n";

QString yymmdd(TDateTime date) { return QString::fromLatin1(FormatDateTime("yymmdd", date).c_str()); }

// A single record line never holds a line end: one that slipped in would split the record.
AnsiString oneLine(std::string_view line) {
    AnsiString s(line);
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    // Added after the loop, which would otherwise blank this line end too. "A\r\nB" comes out as
    // "A  B" plus one CRLF.
    s.append(kCrLf);
    return s;
}

// Two upper-case digits of the low byte: 0x0F gives "0F" and 0x10 gives "10". Higher bits are
// dropped.
AnsiString hex2(int code) {
    static const char digits[] = "0123456789ABCDEF";
    AnsiString s(2, '0');
    s[0] = digits[(code >> 4) & 0xF];
    s[1] = digits[code & 0xF];
    return s;
}

AnsiString lrtsElement(int lrts) { return lrts == LRTS_ANY ? AnsiString("LRTS") : "LRTS:" + hex2(lrts); }

// The index is inclusive and is cut to the names that exist. An empty list gives -1, so the
// callers' loops do not run.
int lastOf(const std::vector<AnsiString>& names, int lastIndex) {
    return std::min(lastIndex, static_cast<int>(names.size()) - 1);
}

bool ensureFolder(const QString& folder) { return plat::ForceDirectories(folder); }

}  // namespace

// ---- File names ----

QString TodayDayLogName() { return "Log" + YYMMDDNow.ensure() + ".tvkd"; }
QString TodayCsvLogName() { return "Log" + YYMMDDNow.ensure() + ".csv"; }
QString DataDayLogPath() { return LogDataDir + TodayDayLogName(); }
QString TempDayLogPath() { return LogTempDir + TodayDayLogName(); }
QString TempCsvLogPath() { return LogTempDir + TodayCsvLogName(); }
QString DayLogName(TDateTime date) { return "Log" + yymmdd(date) + ".tvkd"; }

// ---- Record lines ----

AnsiString DayLogSafeValue(std::string_view value) {
    AnsiString s(value);
    // Replaces byte for byte, so the length stays. A quote inside would end the field early. The
    // unsigned cast matters: with a signed char, accented letters count as negative and would be
    // blanked as control characters.
    for (char& c : s) {
        if (c == '"')
            c = '\'';
        else if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    }
    return s;
}

// Appends one quoted field with its semicolon. An empty value is written as -!- so that the column
// stays visibly filled.
void CsvFieldAdd(AnsiString& line, std::string_view value) {
    line += '"';
    if (value.empty())
        line += "-!-";
    else
        line += DayLogSafeValue(value);
    line += "\";";
}

// ---- Record types ----

AnsiString RecTypeDefToStr(const std::vector<AnsiString>& names, int lastIndex, int lrtp, int lrts) {
    // Type 2 with subtype 0x10 starts as [Time];[LRTP:2];[LRTS:10]; and the field names follow in
    // column order. RecTypeLiAddStr splits such a line back into its names.
    AnsiString s = "[Time];[LRTP:" + AnIntToStr(lrtp) + "];[" + lrtsElement(lrts) + "];";
    for (int i = 0, n = lastOf(names, lastIndex); i <= n; ++i) s += "[" + names[static_cast<size_t>(i)] + "];";
    return s;
}

void RecTypeLiAddDef(const std::vector<AnsiString>& names, int lastIndex, int lrtp, TRecTypeLi& list, int lrts) {
    // The same three leading elements as in RecTypeDefToStr, here without brackets, so entries
    // built from the table and entries parsed from a header line compare equal.
    TRecTypeEntry e{"Time", "LRTP:" + AnIntToStr(lrtp), lrtsElement(lrts)};
    for (int i = 0, n = lastOf(names, lastIndex); i <= n; ++i) e.push_back(names[static_cast<size_t>(i)]);
    list.push_back(std::move(e));
}

void RecTypeLiAddStr(TRecTypeLi& list, std::string_view line) {
    // The entry is added before parsing, so a line without brackets still leaves an empty entry in
    // the list.
    TRecTypeEntry& e = list.emplace_back();
    for (;;) {
        size_t skip = line.find_first_not_of("\r\n;");
        line.remove_prefix(skip == std::string_view::npos ? line.size() : skip);
        size_t open = line.find('[');
        size_t close = line.find(']');
        // Stops at the first piece that is not a bracketed name, a ']' ahead of its '[' included.
        // Names found so far stay in the entry.
        if (open == std::string_view::npos || close == std::string_view::npos || open > close) break;
        e.emplace_back(line.substr(open + 1, close - open - 1));
        line.remove_prefix(close + 1);
    }
}

void RecTypeLiFree(TRecTypeLi& list) {
    list.clear();
    list.shrink_to_fit();
}

const std::vector<TDayLogRecType>& DayLogRecTypes() {
    using namespace DayLogField;
    // The field order is the column order of the records. Types 2, 3 and 4 occur twice, so a row
    // is identified by type and subtype together.
    static const std::vector<TDayLogRecType> types = {
        {1, LRTS_ANY, {ModulName, GroupName, Text}},
        {2, 0x10, {ModulName, GroupName, IPAdr, EthPort, InNum, InStatO, InStatN}},
        {2, 0x0F, {ModulName, ActivityName, BarSig, BarCode, BarState, ActID, InCount}},
        {3, 0x31, {ModulName, GroupName, IPAdr, EthPort, InNum, InStatN}},
        {3, 0x60, {ModulName, GroupName, IPAdr, EthPort, InNum, InCount}},
        {4, 0x02,
         {ModulName, GroupName, ColorSw, MinOrCycl, WrShiftNo1, WrShiftNo2, WrShiftNo3, ShiftRedPerc, Shift100Perc1,
          Shift100Perc2, Shift100Perc3}},
        {4, 0x03, {ActivityName, ActEvalSw, MinOrCycl, ActRedPerc, Act100perc, ActMaxLen, ActInsSw, ActInsLen, ActInsPerc}},
        {5, LRTS_ANY, {SysEvtName, Text}},
        {6, LRTS_ANY, {ActionName, Text}},
        {7, LRTS_ANY, {ModulName, InsDaTi, Text}},
        {8, LRTS_ANY, {ModulName, ActivityName, ActID}},
    };
    return types;
}

const AnsiString& DayLogHeaderText() {
    // Built on the first call and shared afterwards; one CRLF-ended line for each row of the
    // table.
    static const AnsiString text = [] {
        AnsiString s;
        for (const auto& t : DayLogRecTypes()) {
            s += RecTypeDefToStr(t.fields, static_cast<int>(t.fields.size()) - 1, t.lrtp, t.lrts);
            s += kCrLf;
        }
        return s;
    }();
    return text;
}

void TodayRecTypeLiInit() {
    std::lock_guard g(RecTypeLiLock);
    // Emptied first, so a repeated call replaces the entries instead of doubling them.
    RecTypeLiFree(TodayRecTypeLi);
    for (const auto& t : DayLogRecTypes()) {
        if (t.lrtp == 7) continue;  // notes are not streamed to the XML API
        // The table holds type 8 without a subtype; here it is listed as LRTS:01, while the file
        // header keeps the plain LRTS.
        int lrts = t.lrtp == 8 ? 0x01 : t.lrts;
        RecTypeLiAddDef(t.fields, static_cast<int>(t.fields.size()) - 1, t.lrtp, TodayRecTypeLi, lrts);
    }
}

// ---- Writers ----

AnsiString DayLogResultText(int code) {
    struct Text {
        const char* key;
        const char* def;
    };
    static const Text texts[] = {
        {"vytvoritSlozku", "vytvořit složku - "},
        {"vytvoritNovySoub", "vytvořit nový soubor - "},
        {"otevritSoubor", "otevřít soubor - "},
        {"zistitVelikostSo", "zistit velikost souboru - "},
        {"zapsatDoSouboru", "zapsat do souboru - "},
        {"potvrditZapisDoS", "potvrdit zápis do souboru - "},
    };
    if (code >= dlrNoFolder && code <= dlrNoFlush) {
        // The code minus dlrNoFolder is the index, so the texts must stay in the order of the dlr
        // codes. A new code inside this range needs its text at the same place.
        const Text& t = texts[code - dlrNoFolder];
        return LngAn("PozorNelze", "Pozor - Nelze ") + LngAn(t.key, t.def);
    }
    if (code == dlrNoExtension) return "Error - ";
    return {};
}

// On return, name is the file chosen and size its new length, or -1 unless the text was written.
// The text goes in unchanged, so the caller supplies its line ends.
int AddStrToDayFi(const QString& folder, QString& name, std::string_view text, int64_t& size) {
    size = -1;
    if (text.empty()) return dlrEmpty;
    int dot = name.indexOf('.');
    if (dot < 0) return dlrNoExtension;
    const QString base = name.left(dot);

    // A day already begun is continued in its own format, .tvkd before .csv. When neither exists,
    // the extension passed in decides.
    if (QFileInfo::exists(folder + base + ".tvkd"))
        name = base + ".tvkd";
    else if (QFileInfo::exists(folder + base + ".csv"))
        name = base + ".csv";
    const QString path = folder + name;

    plat::ExclusiveFile f;
    if (QFileInfo::exists(path)) {
        if (f.openExisting(path, true) != plat::ExclusiveFile::Status::Ok) return dlrNoOpen;
    } else {
        if (!ensureFolder(QFileInfo(path).absolutePath())) return dlrNoFolder;
        if (f.create(path, false) != plat::ExclusiveFile::Status::Ok) return dlrNoCreate;
    }
    // Another writer may have created the file between the check and the open: the length
    // seen under the lock decides whether the header is still missing.
    if (!DayFileSeekEndOnNewLine(f)) return dlrNoSeek;
    if (f.size() == 0) {
        if (!f.writeAll(DayLogHeaderText())) return dlrNoWrite;
        // Set only after the header write succeeded; appending to a file that already has content
        // leaves it alone.
        ModSetGo.store(true);
    }
    if (!f.writeAll(text)) return dlrNoWrite;
    if (!f.flush()) return dlrNoFlush;
    size = f.size();
    return dlrWritten;
}

// Leaves the file ready for a record on a line of its own. Without it, a record would run on from
// a last line that was cut off. "ab" gets CRLF, "ab\r" only LF, and an empty file nothing.
bool DayFileSeekEndOnNewLine(plat::ExclusiveFile& file) {
    if (!file.seekEnd()) return false;
    const int64_t size = file.size();
    if (size < 0) return false;
    if (size == 0) return true;
    char tail[2] = {};
    // A file of a single byte has no two-byte tail, so just that byte is read and tested.
    const int64_t n = std::min<int64_t>(size, 2);
    if (plat::ReadAt(file.fd(), tail, n, size - n) != n) return false;
    const std::string_view last(tail, static_cast<size_t>(n));
    if (n == 2 && last == kCrLf) return true;
    // A CR whose LF was lost needs only the LF.
    return file.writeAll(last.back() == '\r' ? "\n" : kCrLf);
}

int AddLiToTempFi(std::string_view line) {
    if (TempFiWriOff.load()) return dlrWriteOff;
    if (line.empty()) return dlrEmpty;
    const AnsiString one(line);
    return AddLinesToTempFi(std::span<const AnsiString>(&one, 1));
}

int AddLinesToTempFi(std::span<const AnsiString> lines) {
    if (TempFiWriOff.load()) return dlrWriteOff;
    AnsiString text;
    uint32_t count = 0;
    for (const AnsiString& line : lines) {
        if (line.empty()) continue;
        // The lines are gathered into one text and written in one call under one lock, so a batch
        // stays together in the file.
        text += oneLine(line);
        ++count;
    }
    if (count == 0) return dlrEmpty;

    plat::ExclusiveFile f;
    // A lambda, so that each early return still reaches the closing and counting below.
    int code = [&] {
        // The collector's move deletes the file while it holds it: a file opened just before
        // then is found gone once its lock is ours, and the lines go into the next file
        // instead of into one that nobody will read.
        for (int attempt = 0;; ++attempt) {
            // Worked out anew on each attempt, since the file may have vanished or changed its
            // extension meanwhile.
            QString path = TempDayLogPath();
            if (!QFileInfo::exists(path)) {
                QString csv = TempCsvLogPath();
                if (QFileInfo::exists(csv)) path = csv;
            }
            if (QFileInfo::exists(path)) {
                const plat::ExclusiveFile::Status st = f.openExisting(path, true);
                // The file went away between the check and the open. Attempts 0 to 2 start over;
                // the fourth gives up with dlrNoOpen.
                if (st == plat::ExclusiveFile::Status::Missing && attempt < 3) continue;
                if (st != plat::ExclusiveFile::Status::Ok) return dlrNoOpen;
            } else {
                if (!ensureFolder(LogTempDir)) return dlrNoFolder;
                if (f.create(path, false) != plat::ExclusiveFile::Status::Ok) return dlrNoCreate;
            }
            if (f.stillAtPath()) break;
            // Closed before the retry and before giving up, so the code after the lambda does not
            // count these lines.
            f.close();
            if (attempt >= 3) return dlrNoOpen;
        }
        // A temp file gets no header, unlike a file in the data folder.
        if (!DayFileSeekEndOnNewLine(f)) return dlrNoSeek;
        if (!f.writeAll(text)) return dlrNoWrite;
        if (!f.flush()) return dlrNoFlush;
        return dlrWritten;
    }();
    // Still open means the lock was won, even if the seek, write or flush then failed; the lines
    // count in that case too. Failures before that leave the file closed and change neither value.
    if (f.isOpen()) {
        f.close();
        WriCnt.fetch_add(count);
        DataWriDeadline.store(Now() + 180.0 * OneSecond);
    }
    return code;
}

int AddLiToDataFi(std::string_view line, TDateTime date) {
    if (line.empty()) return dlrEmpty;
    QString name = DayLogName(date);
    int64_t size = -1;
    int code = AddStrToDayFi(LogDataDir, name, oneLine(line), size);
    // Counted whatever the result, but not for an empty line, which returned earlier.
    WriCnt.fetch_add(1);
    return code;
}

// Returns the last two complete lines and any unfinished rest, looking at no more than the final
// 500 bytes. A failed or short read gives an empty string.
AnsiString GetLastLogLines(int fd, int64_t size) {
    if (size <= 0 || fd < 0) return {};
    const int64_t n = std::min<int64_t>(size, 500);
    AnsiString block(static_cast<size_t>(n), '\0');
    if (plat::ReadAt(fd, block.data(), n, size - n) != n) return {};
    size_t p = block.find(kCrLf);
    if (p == AnsiString::npos) return {};
    std::string_view rest(block);
    rest.remove_prefix(p + 2);  // the line the block cut
    auto crlfCount = [](std::string_view s) {
        size_t c = 0;
        for (size_t i = s.find(kCrLf); i != std::string_view::npos; i = s.find(kCrLf, i + 2)) ++c;
        return c;
    };
    while (crlfCount(rest) >= 3) rest.remove_prefix(rest.find(kCrLf) + 2);
    return AnsiString(rest);
}

AnsiString GetLastLogLines(const plat::ExclusiveFile& file, int64_t size) { return GetLastLogLines(file.fd(), size); }

// ---- Names and dates of day files ----

namespace {
// Characters from (1-based) position `from`, `count` of them, as a number; -1 when no number.
int namePart(const QString& name, int from, int count) {
    // In "Log250131.tvkd", position 4 gives 25, position 6 gives 1 and position 8 gives 31.
    return AnStrToIntDef(name.mid(from - 1, count).toStdString(), -1);
}
}  // namespace

// Checks only the length and the digits, not the prefix or extension. Month and day are left to
// TryEncodeDate, which rejects -1 as well.
bool TryFiNameToDate(const QString& name, TDateTime& date) {
    date = 0;
    if (name.size() < 11) return false;
    const int y = namePart(name, 4, 2), m = namePart(name, 6, 2), d = namePart(name, 8, 2);
    if (y < 0) return false;
    return TryEncodeDate(2000 + y, m, d, date);
}

TDateTime FiNameToDate(const QString& name) {
    // Stricter than TryFiNameToDate: 13 characters fit "Log250131.csv" and 14 fit
    // "Log250131.tvkd". Zero stands for no date.
    if (name.size() != 13 && name.size() != 14) return 0;
    const int y = namePart(name, 4, 2), m = namePart(name, 6, 2), d = namePart(name, 8, 2);
    if (y < 0 || y > 200 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
    TDateTime date = 0;
    return TryEncodeDate(2000 + y, m, d, date) ? date : 0;
}

QString FiNameToDateStr(const QString& name) {
    if (name.size() <= 10) return QString();
    // Day and month lose their leading zeros because they pass through numbers: "Log250103.tvkd"
    // gives "3.1.2025". The year is copied as text.
    return QString::number(namePart(name, 8, 2)) + "." + QString::number(namePart(name, 6, 2)) + ".20" + name.mid(3, 2);
}

QString FiNameToDayName(const QString& name) {
    const TDateTime d = FiNameToDate(name);
    if (d == 0) return "!?> " + name + " <?!";
    return plat::AnsiToWide(FormatDateTime("dddd", d));
}

QString YesterdayCsvLogName() { return "Log" + yymmdd(Now() - 1.0) + ".csv"; }
QString YesterdayDayLogName() { return "Log" + yymmdd(Now() - 1.0) + ".tvkd"; }

// ---- Plain text files ----

int StrToFileHandle(std::string_view text, plat::ExclusiveFile& file) {
    AnsiString s;
    s.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        s.push_back(text[i]);
        // A CR standing alone after the first character gets its LF, so "a\rb" is written as
        // "a\r\nb". Existing CRLF pairs and lone LFs stay.
        if (text[i] == '\r' && i > 0 && (i + 1 >= text.size() || text[i + 1] != '\n')) s.push_back('\n');
    }
    return file.writeAll(s) ? dlrWritten : dlrNoWrite;
}

int AddStrToFile(const QString& path, std::string_view text) {
    if (text.empty()) return dlrEmpty;
    plat::ExclusiveFile f;
    if (QFileInfo::exists(path)) {
        if (f.openExisting(path, true) != plat::ExclusiveFile::Status::Ok) return dlrNoOpen;
        // The text continues directly at the end of the file; no line end is put in front, as the
        // day file writers do.
        if (!f.seekEnd()) return dlrNoSeek;
    } else {
        if (!ensureFolder(QFileInfo(path).absolutePath())) return dlrNoFolder;
        if (f.create(path, false) != plat::ExclusiveFile::Status::Ok) return dlrNoCreate;
        if (!f.seekEnd()) return dlrNoSeek;
    }
    if (int r = StrToFileHandle(text, f); r != dlrWritten) return r;
    return f.flush() ? dlrWritten : dlrNoFlush;
}

// ---- Reading day files ----

void DayLogTimeParse(std::string_view v, int& hour, int& min, int& sec) {
    size_t c1 = v.find(':');
    if (c1 == std::string_view::npos) return;
    hour = AnStrToIntDef(v.substr(0, c1), -100);
    v.remove_prefix(c1 + 1);
    size_t c2 = v.find(':');
    if (c2 == std::string_view::npos) return;
    min = AnStrToIntDef(v.substr(0, c2), -1);
    sec = AnStrToIntDef(v.substr(c2 + 1), -1);
}

TDayFileReader::Step TDayFileReader::next(AnsiString& block) {
    block.clear();
    if (!QFileInfo::exists(path_)) return Step::Missing;
    // Opened anew on each call, so no handle is held between blocks; pos_ alone carries the
    // progress.
    plat::ReadOnlyFile f(path_);
    if (!f.isOpen()) return Step::OpenFailed;
    // Fixed at the first successful open, so lines appended during the reading do not prolong it.
    if (size_ < 0) size_ = std::max<int64_t>(0, f.size());
    const int64_t want = std::min<int64_t>(kBlockSize, size_ - pos_);
    if (want <= 0) return Step::End;
    block.resize(static_cast<size_t>(want));
    const int64_t got = f.readAt(block.data(), want, pos_);
    if (got <= 0) {
        block.clear();
        return got == 0 ? Step::End : Step::OpenFailed;
    }
    block.resize(static_cast<size_t>(got));
    const size_t lastEnd = block.find_last_of("\r\n");
    const bool atSize = pos_ + got >= size_;
    if (lastEnd != AnsiString::npos) {
        // Cuts after the last line end and leaves the rest for the next call. CR and LF both
        // count, so a block may end between them and the next one begin with LF.
        block.resize(lastEnd + 1);
    } else if (atSize) {
        // Only an unfinished line is left: the writer is still appending it.
        block.clear();
        pos_ = size_;
        return Step::End;
    }
    // Advances by the bytes handed out, not those read: of 100 bytes with the last line end at
    // index 89, 90 are returned and the other 10 are read again. A line longer than a block passes
    // through in pieces.
    pos_ += static_cast<int64_t>(block.size());
    return Step::Block;
}

int TDayFileReader::percent() const {
    // Covers both an empty file and a size not yet known, and avoids dividing by zero.
    if (size_ <= 0) return 0;
    return static_cast<int>(std::nearbyint(static_cast<double>(pos_) * 100.0 / static_cast<double>(size_)));
}
