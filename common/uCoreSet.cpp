#include "common/uCoreSet.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"

#include <deque>
#include <exception>

std::vector<TCoreLmScrRec> CoreLmScr;
std::recursive_mutex csScrLines;
std::atomic<bool> AddLiToScrRun{false};
std::atomic<bool> ScrLiNew{false};
std::atomic<bool> ScrFlushGo{false};
std::atomic<int32_t> ScrMode{1};

std::recursive_mutex csTempFile;
std::recursive_timed_mutex csDataXml;

std::vector<AnsiString> aBarUdpStr;
std::mutex csBarUdpStr;
std::atomic<bool> BarUdpNew{false};

TTempLineWriter TempLineWriter = &AddLiToTempFi;

namespace {

AnsiString what(const std::exception& e) { return e.what(); }

AnsiString timeOfDay(TDateTime t) { return FormatDateTime("hh:nn:ss", t, vFmtISO); }

// The folder part of a path, with its trailing '/'.
QString folderOf(const QString& path) { return path.left(path.lastIndexOf('/') + 1); }

// The red screen line of a writer's result: codes 2..7 name the folder (2) or the file.
void showWriteResult(int code, const QString& path) {
    if (code < dlrNoFolder || code > dlrNoFlush) return;
    AddLiToScr(DayLogResultText(code) + An(code == dlrNoFolder ? folderOf(path) : path), clScrRed, false);
}

void actToDb(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
             int32_t inCount, int32_t actId, std::string_view barState, std::string_view barCode, TDateTime time) {
    DbLogRowAdd(DbLogDTStr(time), 2, "0F", AnsiString(tvkName), "B", AnsiString(barCode),
                ActDbLogXml(actName, barSig, actLen, inCount, actId, barState));
}

void attr(AnsiString& line, const char* name, std::string_view value) {
    line += name;
    line += "=\"";
    line += XmlEscAn(value, xeAttr);
    line += "\" ";
}

size_t digitsOf(size_t n) {
    size_t d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

}  // namespace

// ---- Screen log ----

void AddLiToScr(std::string_view text, int32_t color, bool tab) {
    if (ScrMode.load() != 2 && !ScrFlushGo.load()) return;
    AddLiToScrForced(text, color, tab);
}

void AddLiToScrForced(std::string_view text, int32_t color, bool tab) {
    AnsiString err;
    AddLiToScrRun = true;
    try {
        std::lock_guard g(csScrLines);
        TCoreLmScrRec r;
        r.S.assign(text);
        for (char& c : r.S)
            if (static_cast<unsigned char>(c) < 32 && c != '\t') c = ' ';
        r.Color = color;
        r.Tab = tab;
        CoreLmScr.push_back(std::move(r));
    } catch (const std::exception& e) {
        err = what(e);
    }
    AddLiToScrRun = false;
    ScrLiNew = true;
    if (!err.empty()) AddStrToLogFi("AddLiToScr " + err + " " + AnsiString(text));
}

void AddLiToScrDT(std::string_view text, int32_t color, bool tab) {
    try {
        AddLiToScr(DateTimeToIsoFixedAn(Now()) + "\t" + AnsiString(text), color, tab);
    } catch (const std::exception& e) {
        AddStrToLogFi("AddLiToScrDT " + what(e) + " " + AnsiString(text));
    }
}

void CoreLmScr_Free() {
    if (AddLiToScrRun.load()) return;
    try {
        std::lock_guard g(csScrLines);
        CoreLmScr.clear();
    } catch (const std::exception& e) {
        AddStrToLogFi("CoreLmScr_Free " + what(e));
    }
}

std::vector<TCoreLmScrRec> CoreLmScr_Take() {
    std::vector<TCoreLmScrRec> lines;
    ScrLiNew = false;
    try {
        std::lock_guard g(csScrLines);
        lines.swap(CoreLmScr);
    } catch (const std::exception& e) {
        AddStrToLogFi("CoreLmScr_Take " + what(e));
    }
    return lines;
}

// ---- Day-file output ----

namespace {

// Records that could not be written, in arrival order, one queue per target (today's temporary
// file, the data-folder files of other days), each behind the lock csTempFile. An entry with an
// empty line only carries the action of AfterTempFileWritten.
struct TPendingRec {
    AnsiString line;
    TDateTime date = 0.0;  // data-folder entries: the record's date
    std::function<void()> then;
};
std::deque<TPendingRec> pendingTemp;  // csTempFile
std::deque<TPendingRec> pendingData;  // csTempFile
size_t pendingWritten = 0;            // csTempFile: written by retries during the current run
size_t pendingDropped = 0;            // csTempFile
// Beyond this many waiting records the oldest go, so that a disk that never comes back cannot
// take all memory (about 25 MB of records: an hour of a thousand workplaces).
constexpr size_t kPendingMax = 200000;

bool writtenCode(int code) { return code == dlrWritten || code == dlrEmpty; }

int writeRec(const TPendingRec& r, bool data) {
    try {
        return data ? AddLiToDataFi(r.line, r.date) : TempLineWriter(r.line);
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString(data ? "AddToDataFile " : "AddToTempFile ") + what(e) + r.line);
        return dlrNoWrite;
    }
}

// Under csTempFile: writes the waiting records of one queue in order up to the first failure,
// whose code it returns (dlrWritten when none failed). Actions of written records go to `done`.
int retryQueue(std::deque<TPendingRec>& q, bool data, std::vector<std::function<void()>>& done) {
    while (!q.empty()) {
        TPendingRec& r = q.front();
        if (!r.line.empty()) {
            const int code = writeRec(r, data);
            if (!writtenCode(code)) return code;
            ++pendingWritten;
        }
        if (r.then) done.push_back(std::move(r.then));
        q.pop_front();
    }
    return dlrWritten;
}

void keepRec(std::deque<TPendingRec>& q, TPendingRec r, int code, const QString& path,
             std::vector<std::function<void()>>& done) {
    if (pendingTemp.empty() && pendingData.empty()) {
        pendingWritten = 0;
        AddStrToLogFi(AnU8("Záznam nelze zapsat (kód ") + AnIntToStr(code) + ") " + An(path) +
                      AnU8(": záznamy se uchovají a zapíší, jakmile to půjde"));
    }
    q.push_back(std::move(r));
    if (pendingTemp.size() + pendingData.size() > kPendingMax) {
        std::deque<TPendingRec>& from = pendingTemp.size() >= pendingData.size() ? pendingTemp : pendingData;
        // A request waiting for a record that is given up goes out all the same.
        if (from.front().then) done.push_back(std::move(from.front().then));
        from.pop_front();
        if (pendingDropped++ % 10000 == 0)
            AddStrToLogFi(AnU8("Uchovaných záznamů je příliš mnoho, nejstarší se zahazují: ") +
                          AnIntToStr(static_cast<int64_t>(pendingDropped)));
    }
}

void runAll(std::vector<std::function<void()>>& done) {
    for (auto& fn : done) {
        try {
            fn();
        } catch (const std::exception& e) {
            AddStrToLogFi("AfterTempFileWritten " + what(e));
        }
    }
}

// Under csTempFile: retries both queues and returns the code of each; logs the end of a run of
// failures.
std::pair<int, int> retryAll(std::vector<std::function<void()>>& done) {
    const bool waiting = !pendingTemp.empty() || !pendingData.empty();
    const int tempCode = retryQueue(pendingTemp, false, done);
    const int dataCode = retryQueue(pendingData, true, done);
    if (waiting && pendingTemp.empty() && pendingData.empty())
        AddStrToLogFi(AnU8("Uchované záznamy zapsány: ") + AnIntToStr(static_cast<int64_t>(pendingWritten)));
    return {tempCode, dataCode};
}

// One record into a queue's target, behind whatever waits there.
int addRecord(std::string_view line, TDateTime date, bool data) {
    if (line.empty()) return dlrEmpty;
    std::vector<std::function<void()>> done;
    int code;
    const QString path = data ? LogDataDir + DayLogName(date) : TempDayLogPath();
    {
        std::lock_guard g(csTempFile);
        std::deque<TPendingRec>& q = data ? pendingData : pendingTemp;
        const auto [tempCode, dataCode] = retryAll(done);
        TPendingRec r{AnsiString(line), date, {}};
        code = q.empty() ? writeRec(r, data) : (data ? dataCode : tempCode);
        if (!writtenCode(code)) keepRec(q, std::move(r), code, path, done);
    }
    runAll(done);
    try {
        showWriteResult(code, path);
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString(data ? "AddToDataFile " : "AddToTempFile ") + what(e) + AnsiString(line));
    }
    return code;
}

}  // namespace

int AddToTempFile(std::string_view line) { return addRecord(line, 0.0, false); }

int AddToDataFile(std::string_view line, TDateTime date) { return addRecord(line, date, true); }

void AfterTempFileWritten(std::function<void()> then) {
    std::vector<std::function<void()>> done;
    {
        std::lock_guard g(csTempFile);
        retryAll(done);
        if (pendingTemp.empty())
            done.push_back(std::move(then));
        else
            pendingTemp.push_back(TPendingRec{{}, 0.0, std::move(then)});
    }
    runAll(done);
}

size_t DayFilePendingFlush() {
    std::vector<std::function<void()>> done;
    size_t left;
    {
        std::lock_guard g(csTempFile);
        retryAll(done);
        left = pendingTemp.size() + pendingData.size();
    }
    runAll(done);
    return left;
}

size_t DayFilePendingCount() {
    std::lock_guard g(csTempFile);
    return pendingTemp.size() + pendingData.size();
}

void DayFilePendingDrop() {
    std::lock_guard g(csTempFile);
    pendingTemp.clear();
    pendingData.clear();
}

AnsiString DayLogRecLine(int lrtp, int hdrLrts, std::string_view time, std::string_view lrts,
                         std::initializer_list<TRecFieldVal> values) {
    for (const TDayLogRecType& t : DayLogRecTypes()) {
        if (t.lrtp != lrtp || t.lrts != hdrLrts) continue;
        AnsiString line;
        CsvFieldAdd(line, time);
        CsvFieldAdd(line, AnIntToStr(lrtp));
        CsvFieldAdd(line, lrts);
        for (const AnsiString& field : t.fields) {
            std::string_view value;
            for (const TRecFieldVal& v : values)
                if (v.name == field) value = v.value;
            CsvFieldAdd(line, value);
        }
        return line;
    }
    return {};
}


void XmlElemAdd(AnsiString& xml, std::string_view name, std::string_view value) {
    xml += "<";
    xml += name;
    xml += ">";
    xml += XmlEscAn(value);
    xml += "</";
    xml += name;
    xml += ">";
}

// ---- Rows of table `log` ----

AnsiString DbLogDTStr(TDateTime time) { return FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", time, vFmtISO); }

void DbLogRowAdd(const AnsiString& DTstr, int32_t Tp1, const AnsiString& Tp2, const AnsiString& nm,
                 const AnsiString& inp, const AnsiString& val, const AnsiString& xml) {
    TdmDbAdoGlob* db = dmDbAdoGlob;
    if (!db) return;
    const QString err = db->AddToDbThrLog(DTstr, Tp1, Tp2, nm, inp, val, xml);
    if (!err.isEmpty()) AddLiToScrDT(" " + An(err), clScrRed, false);
}

// ---- Activity record ----

AnsiString ActRecLine(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                      std::string_view barState, int32_t actId, int32_t inCount, TDateTime time) {
    return DayLogRecLine(2, 0x0F, timeOfDay(time), "0F",
                         {{"ModulName", tvkName.empty() ? AnsiString("?????") : AnsiString(tvkName)},
                          {"ActivityName", actName.empty() ? AnsiString("?") : AnsiString(actName)},
                          {"BarSig", AnIntToStr(barSig)},
                          {"BarCode", AnsiString(barCode)},
                          {"BarState", AnsiString(barState)},
                          {"ActID", AnIntToStr(actId)},
                          {"InCount", AnIntToStr(inCount)}});
}

AnsiString ActDbLogXml(std::string_view actName, int32_t barSig, std::string_view actLen, int32_t inCount,
                       int32_t actId, std::string_view barState) {
    AnsiString parts;
    if (!actName.empty()) XmlElemAdd(parts, "ActName", actName);
    if (barSig != -1) XmlElemAdd(parts, "BarSig", AnIntToStr(barSig));
    if (!barState.empty()) XmlElemAdd(parts, "BarStt", barState);
    if (actId != -1) XmlElemAdd(parts, "ID", AnIntToStr(actId));
    if (inCount != -1) XmlElemAdd(parts, "Count", AnIntToStr(inCount));
    if (!actLen.empty()) XmlElemAdd(parts, "ActLe", actLen);
    return parts.empty() ? AnsiString() : "<root>" + parts + "</root>";
}

void ActToTempFile(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                   std::string_view barState, int32_t actId, int32_t inCount, TDateTime time) {
    AddToTempFile(ActRecLine(tvkName, actName, barSig, barCode, barState, actId, inCount, time));
}

void ActToDayFile(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view barCode,
                  std::string_view barState, int32_t actId, int32_t inCount, TDateTime time) {
    const AnsiString line = ActRecLine(tvkName, actName, barSig, barCode, barState, actId, inCount, time);
    if (DateOf(time) == DateOf(Now()))
        AddToTempFile(line);
    else
        AddToDataFile(line, time);
}

void ActToDbLog(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                int32_t inCount, int32_t actId, std::string_view barState, std::string_view barCode) {
    actToDb(tvkName, actName, barSig, actLen, inCount, actId, barState, barCode, Now());
}

void ActToDbLogDT(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                  int32_t inCount, int32_t actId, std::string_view barState, std::string_view barCode,
                  TDateTime time) {
    actToDb(tvkName, actName, barSig, actLen, inCount, actId, barState, barCode, time);
}

// ---- UDP barcode broadcast ----

AnsiString BarUdpLineMake(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                          int32_t actId, std::string_view barState, std::string_view barCode) {
    AnsiString pieces;
    if (!barCode.empty()) attr(pieces, "BarCode", barCode);
    if (!tvkName.empty()) attr(pieces, "TvkName", tvkName);
    if (!actName.empty()) attr(pieces, "ActName", actName);
    if (barSig != -1) attr(pieces, "BarSig", AnIntToStr(barSig));
    if (!barState.empty()) attr(pieces, "BarStt", barState);
    if (actId != -1) attr(pieces, "ID", AnIntToStr(actId));
    if (!actLen.empty()) attr(pieces, "ActLe", actLen);
    pieces += "/>";
    static constexpr std::string_view head = "<xml Len=";
    // '<' to '>' without the length's digits: the head, two quotes, a blank and the pieces.
    const size_t bare = head.size() + 3 + pieces.size();
    size_t d = 1;
    while (digitsOf(bare + d) != d) ++d;
    AnsiString line(head);
    line += "\"" + std::to_string(bare + d) + "\" ";
    line += pieces;
    line += "\r\n";
    return line;
}

void BarCodeToAddUdpStr(std::string_view tvkName, std::string_view actName, int32_t barSig, std::string_view actLen,
                        int32_t actId, std::string_view barState, std::string_view barCode) {
    if (!UdpSw) return;
    try {
        AnsiString line = BarUdpLineMake(tvkName, actName, barSig, actLen, actId, barState, barCode);
        {
            std::lock_guard g(csBarUdpStr);
            aBarUdpStr.push_back(std::move(line));
        }
        BarUdpNew = true;
    } catch (const std::exception& e) {
        AddStrToLogFi("BarCodeToAddUdpStr " + what(e));
    }
}
