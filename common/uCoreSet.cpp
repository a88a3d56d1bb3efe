#include "common/uCoreSet.h"

#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"
#include "platform/Clock.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>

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

TTempLinesWriter TempLinesWriter = &AddLinesToTempFi;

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

// Group commit of the temporary day file. A writer puts its record into the open batch; the
// writer that gets csTempFile writes the whole open batch (its own record and those of every
// writer that queued meanwhile) with one flush to disk, and the others wait for the flush that
// carries their record. So a record is confirmed by the flush that carries it, and a hundred
// device threads cost one flush, not a hundred. A writer waits for csTempFile only by trying it:
// whoever holds it (also the 20-second move, or the writer itself further up its own stack) is
// never waited for blindly.
struct TTempBatch {
    std::vector<AnsiString> lines;  // csTempQueue while open, then the flushing thread's
    int code = dlrWritten;          // written before `done`
    std::atomic<bool> done{false};
    // Its writers wait here: all are woken when it is done, one when it is next to be flushed.
    std::condition_variable wake;  // csTempQueue
};
// Lock: csTempQueue guards tempQueue and the waits for a batch, held for one append, one take or
// one look (it may be taken while csTempFile is held, never the other way round).
std::mutex csTempQueue;
std::shared_ptr<TTempBatch> tempQueue;  // csTempQueue: the batch being filled, null when none
// A writer that could not try csTempFile looks again after this long at the latest (the lock may
// be held by one that does not flush, such as the 20-second move).
constexpr auto kTempRetry = std::chrono::milliseconds(5);

bool writtenCode(int code) { return code == dlrWritten || code == dlrEmpty; }

const char* writerLabel(bool data) { return data ? "AddToDataFile " : "AddToTempFile "; }

// Under csTempFile: lines of the temporary file with one flush; a failure raised inside is code 6.
int writeTempLines(const std::vector<AnsiString>& lines) {
    try {
        return TempLinesWriter(lines);
    } catch (const std::exception& e) {
        AnsiString text = writerLabel(false) + what(e) + (lines.empty() ? AnsiString() : lines.front());
        if (lines.size() > 1) text += " (+" + AnIntToStr(static_cast<int64_t>(lines.size() - 1)) + ")";
        AddStrToLogFi(text);
        return dlrNoWrite;
    }
}

int writeDataRec(const TPendingRec& r) {
    try {
        return AddLiToDataFi(r.line, r.date);
    } catch (const std::exception& e) {
        AddStrToLogFi(writerLabel(true) + what(e) + r.line);
        return dlrNoWrite;
    }
}

// Under csTempFile: the waiting records of the temporary file in one write. Its code, dlrWritten
// when nothing waits. Actions of written records go to `done`.
int retryTemp(std::vector<std::function<void()>>& done) {
    if (pendingTemp.empty()) return dlrWritten;
    std::vector<AnsiString> lines;
    for (const TPendingRec& r : pendingTemp)
        if (!r.line.empty()) lines.push_back(r.line);
    if (!lines.empty()) {
        const int code = writeTempLines(lines);
        if (!writtenCode(code)) return code;
        pendingWritten += lines.size();
    }
    for (TPendingRec& r : pendingTemp)
        if (r.then) done.push_back(std::move(r.then));
    pendingTemp.clear();
    return dlrWritten;
}

// Under csTempFile: the waiting records of the data-folder files in order up to the first
// failure, whose code it returns (dlrWritten when none failed).
int retryData(std::vector<std::function<void()>>& done) {
    while (!pendingData.empty()) {
        TPendingRec& r = pendingData.front();
        if (!r.line.empty()) {
            const int code = writeDataRec(r);
            if (!writtenCode(code)) return code;
            ++pendingWritten;
        }
        if (r.then) done.push_back(std::move(r.then));
        pendingData.pop_front();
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
    const int tempCode = retryTemp(done);
    const int dataCode = retryData(done);
    if (waiting && pendingTemp.empty() && pendingData.empty())
        AddStrToLogFi(AnU8("Uchované záznamy zapsány: ") + AnIntToStr(static_cast<int64_t>(pendingWritten)));
    return {tempCode, dataCode};
}

// Under csTempFile: writes the open batch behind whatever waits, and marks it done with its code.
// A batch that cannot be written waits record by record.
void flushTempQueue(std::vector<std::function<void()>>& done) {
    std::shared_ptr<TTempBatch> b;
    {
        std::lock_guard q(csTempQueue);
        b = std::move(tempQueue);
    }
    const int tempCode = retryAll(done).first;
    if (!b) return;
    const int code = pendingTemp.empty() ? writeTempLines(b->lines) : tempCode;
    if (!writtenCode(code)) {
        const QString path = TempDayLogPath();
        for (AnsiString& line : b->lines) keepRec(pendingTemp, TPendingRec{std::move(line), 0.0, {}}, code, path, done);
    }
    b->code = code;
    b->done = true;
    std::lock_guard q(csTempQueue);
    b->wake.notify_all();
    // The records that came during this flush: one of their writers takes the next one.
    if (tempQueue) tempQueue->wake.notify_one();
}

void showResult(int code, bool data, const QString& path, std::string_view line) {
    try {
        showWriteResult(code, path);
    } catch (const std::exception& e) {
        AddStrToLogFi(writerLabel(data) + what(e) + AnsiString(line));
    }
}

}  // namespace

int AddToTempFile(std::string_view line) {
    if (line.empty()) return dlrEmpty;
    std::vector<std::function<void()>> done;
    std::shared_ptr<TTempBatch> mine;
    {
        std::unique_lock q(csTempQueue);
        if (!tempQueue) tempQueue = std::make_shared<TTempBatch>();
        tempQueue->lines.emplace_back(line);
        mine = tempQueue;
        while (!mine->done) {
            q.unlock();
            if (csTempFile.try_lock()) {
                // Not done yet: nobody has taken it (taking and writing happen under this lock),
                // so it is the open batch.
                if (!mine->done) flushTempQueue(done);
                csTempFile.unlock();
                q.lock();
                break;
            }
            q.lock();
            if (!mine->done) mine->wake.wait_for(q, kTempRetry);
        }
    }
    runAll(done);
    showResult(mine->code, false, TempDayLogPath(), line);
    return mine->code;
}

int AddToDataFile(std::string_view line, TDateTime date) {
    if (line.empty()) return dlrEmpty;
    std::vector<std::function<void()>> done;
    int code;
    const QString path = LogDataDir + DayLogName(date);
    {
        std::lock_guard g(csTempFile);
        const int dataCode = retryAll(done).second;
        TPendingRec r{AnsiString(line), date, {}};
        code = pendingData.empty() ? writeDataRec(r) : dataCode;
        if (!writtenCode(code)) keepRec(pendingData, std::move(r), code, path, done);
    }
    runAll(done);
    showResult(code, true, path, line);
    return code;
}

void AfterTempFileWritten(std::function<void()> then) {
    std::vector<std::function<void()>> done;
    {
        std::lock_guard g(csTempFile);
        flushTempQueue(done);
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
        flushTempQueue(done);
        left = pendingTemp.size() + pendingData.size();
    }
    runAll(done);
    return left;
}

size_t DayFilePendingCount() {
    std::lock_guard g(csTempFile);
    return pendingTemp.size() + pendingData.size();
}

size_t DayFileQueuedCount() {
    std::lock_guard q(csTempQueue);
    return tempQueue ? tempQueue->lines.size() : 0;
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
