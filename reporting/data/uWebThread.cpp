/*
 * Runs one fetch job per detached thread and carries its result into the local data, over HTTP or
 * from a shared folder. The constructor marks the job's slot as running, Start launches the
 * thread, and Execute picks the transport; both transports share attemptLoop, which repeats until
 * an answer is accepted, three attempts have failed or termination is requested. The onData
 * methods judge each answer and set VenOK or VenErr. finish then publishes the end through
 * atomics, while progress and busy state are shared under csFetchHandOver. WebThreadsEnd stops and
 * awaits the threads at shutdown.
 */
#include "reporting/data/uWebThread.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/HttpGet.h"
#include "platform/ThreadName.h"
#include "reporting/data/uDayLogParse.h"
#include "reporting/data/uWebGlob.h"

#include <libxml/parser.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// One state per fetch kind, indexed by the thread's ThreadStateNo; other numbers run without a
// slot.
std::array<std::atomic<uint8_t>, FetchKindCount> AnyFeState{};
std::atomic<bool> WebThreadRun{false};
std::atomic<bool> FetchDoneDue{false};
std::atomic<bool> FetchEnabled{true};
std::atomic<bool> WebThreadTerminate{false};

bool CliMonReadShare = false;
QString ShareDataDir;
QString CmdLiToCore = "http://127.0.0.1:8181/";
int32_t FetchBlockMax = 0;
bool UserDataSw = false;
// Milliseconds, read anew for each request, so a change takes effect from the next attempt.
std::atomic<long> InetConnectTimeout{5000};
std::atomic<long> InetTotalTimeout{120000};

QStringList FetchFiList;
QString BlockFiName;
int32_t BlockNo = 0;
int64_t BlockSeek = 0;
int64_t BlockLastRead = 0;
bool BlockRun = false;
bool BlockContinue = false;
bool FileListRun = false;
tFetchNote FetchNote;

// From here to WebThreadBusyUntil, the code below writes these under csFetchHandOver, because
// fetch threads change them while others may look.
TFetchProgress FetchProgress;
AnsiString OnlineTextBlock;
QStringList StartWinLbl3;
bool WebThreadBusy = false;
TDateTime WebThreadBusyUntil = 0;

void SetOnlineDataUntil(TDateTime t) {
    std::lock_guard g(csFetchHandOver);
    OnlineDataUntil = t;
}

TDateTime GetOnlineDataUntil() {
    std::lock_guard g(csFetchHandOver);
    return OnlineDataUntil;
}

// Puts the shared fetch state back to its starting values. It does not stop running threads, and a
// live one would go on writing to the same variables. OnlineDataUntil is left as it is.
void FetchGlobalsReset() {
    for (auto& s : AnyFeState) s.store(feIdle);
    WebThreadRun.store(false);
    FetchDoneDue.store(false);
    FetchEnabled.store(true);
    WebThreadTerminate.store(false);
    FetchFiList.clear();
    BlockFiName.clear();
    BlockNo = 0, BlockSeek = 0, BlockLastRead = 0;
    BlockRun = BlockContinue = FileListRun = false;
    FetchNote = tFetchNote{};
    std::lock_guard g(csFetchHandOver);
    FetchProgress = TFetchProgress{};
    OnlineTextBlock.clear();
    StartWinLbl3.clear();
    WebThreadBusy = false;
    WebThreadBusyUntil = 0;
}

// ---- Names ----

bool IsDayLogName(const QString& name) {
    const bool tvkd = name.size() == 14 && name.endsWith(".tvkd");
    const bool csv = name.size() == 13 && name.endsWith(".csv");
    if (!(tvkd || csv) || !name.startsWith("Log")) return false;
    for (int i = 3; i < 9; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The x characters are literal. With its small "l" and no digits, this name can never pass
// IsDayLogName, so the two tests do not overlap.
bool IsListName(const QString& name) { return name == "logxxxxxx.tvkd" || name == "logxxxxxx.csv"; }

bool IsTodayName(const QString& name) { return name == TodayDayLogName() || name == TodayCsvLogName(); }

void FileProgressToStart() {
    std::lock_guard g(csFetchHandOver);
    FetchProgress.FilePos = FetchProgress.FileMin;
    FetchProgress.FileChanged = true;
}

void FileListSet() {
    std::lock_guard g(csFetchHandOver);
    StartWinLbl3 << "...";
    // An empty list leaves the progress range and FileListRun untouched; only the "..." line is
    // added.
    if (FetchFiList.isEmpty()) return;
    FetchProgress.FileMin = 1;
    FetchProgress.FileMax = static_cast<int32_t>(FetchFiList.size());
    FetchProgress.FileChanged = true;
    FileListRun = true;
}

bool IsTodayOrYesterdayName(const QString& name) {
    return IsTodayName(name) || name == YesterdayDayLogName() || name == YesterdayCsvLogName();
}

// ---- Mirror files ----

QString RenameFiToErr(const QString& folder, const QString& name) {
    for (int n = 1; n < 100000; ++n) {
        const QString to = folder + "Err" + QString::number(n) + name;
        if (QFile::exists(to)) continue;
        return QFile::rename(folder + name, to) ? to : QString();
    }
    return QString();
}

QString RenameFiToErrInfo(const QString& folder, const QString& name, const AnsiString& fileTail,
                          const AnsiString& dataHead) {
    const QString to = RenameFiToErr(folder, name);
    // A failed rename must stop here, otherwise opening for append would create a new file under
    // an empty or wrong path.
    if (to.isEmpty() || (fileTail.empty() && dataHead.empty())) return to;
    const AnsiString dash = AnsiString(30, '-') + "\r\n";
    QFile f(to);
    if (f.open(QIODevice::Append)) {  // the renamed copy is evidence; a failed note is no error
        const AnsiString text = dash + fileTail + dash + dataHead + dash;
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    return to;
}

// ---- Transport ----

AnsiString InetGetUrl(const QString& url) {
    QString u = url;
    if (!u.toLower().contains("http://")) u = "http://" + u;
    plat::HttpGetLimits limits;
    limits.connectTimeoutMs = InetConnectTimeout.load();
    limits.totalTimeoutMs = InetTotalTimeout.load();
    limits.maxBody = size_t(1) << 30;  // far above any day file: a server that streams without end is cut off
    limits.userAgent = "InetURL:/1.0";
    // Passing the flag's address lets a shutdown request reach a transfer that is already under
    // way.
    limits.cancel = &WebThreadTerminate;
    plat::HttpGetResult r = plat::HttpGet(u, limits);
    // A body cut short is no answer: merging half a day file would corrupt the mirror.
    if (!r.started) return AnsiString();
    if (!r.complete) return "Status:";
    if (r.status == 200 || r.status == 302) return std::move(r.body);
    return "Status:" + AnIntToStr(static_cast<int32_t>(r.status));
}

// ---- The thread ----

TWebThread::TWebThread(int fetchType) : ThreadStateNo(fetchType) {
    xmlInitParser();  // once, before any fetch thread parses
    // Done here rather than in Execute, so the slot already reads as running when Start is called.
    // The range check keeps an unknown type from writing outside the array.
    if (fetchType >= 0 && fetchType < FetchKindCount) AnyFeState[static_cast<size_t>(fetchType)].store(feRunning);
    WebThreadRun.store(true);
}

namespace {
// The fetch threads alive. Never destroyed: a detached thread may still signal its end while
// the program's statics are torn down.
struct TLiveThreads {
    std::mutex lock;
    std::condition_variable ended;
    int count = 0;  // under lock
};
TLiveThreads& live() {
    static TLiveThreads* l = new TLiveThreads;
    return *l;
}
}  // namespace

// The object must come from new and must not be touched by the caller after this, since the thread
// deletes it when Execute returns.
void TWebThread::Start() {
    {
        std::lock_guard g(live().lock);
        // Counted before the thread exists, so WebThreadsEnd called right after Start cannot miss
        // it.
        ++live().count;
    }
    std::thread([this] {
        plat::SetCurrentThreadName("WebThread");
        Execute();
        // Deleting comes before the count drops, so a count of zero means that the job objects are
        // gone too.
        delete this;
        std::lock_guard g(live().lock);
        --live().count;
        live().ended.notify_all();
    }).detach();
}

// Waits at most waitMs for the count to reach zero. The terminate flag is cleared only on success,
// so that new jobs can run; after a timeout it stays set and the remaining threads still see it.
bool WebThreadsEnd(int waitMs) {
    WebThreadTerminate.store(true);
    std::unique_lock g(live().lock);
    const bool ended = live().ended.wait_for(g, std::chrono::milliseconds(waitMs), [] { return live().count == 0; });
    if (ended) WebThreadTerminate.store(false);
    return ended;
}

void TWebThread::Execute() {
    // In folder mode, a job with a positive size or with text to send still goes over HTTP; the
    // folder serves only whole files.
    if (CliMonReadShare && !(ThrFeSize > 0 || !ThrFeText.empty()))
        ShareDirExecuteProc();
    else
        HttpGetExecuteProc();
}

namespace {

void trace(const AnsiString& text) { AddDebugTrace(text); }
AnsiString quoted(const QString& s) { return "\"" + An(s) + "\""; }

void busyStart() {
    std::lock_guard g(csFetchHandOver);
    WebThreadBusy = true;
    // Three seconds ahead, as a fraction of a day. finish clears the flag itself, whether or not
    // this time has passed.
    WebThreadBusyUntil = Now() + 3000.0 / MSecsPerDay;
}

}  // namespace

namespace {

// The texts of one branch of the attempt loop.
struct TBranchTexts {
    const char* start;
    const char* begin;
    const char* end;
    const char* via;
    const char* done;
    const char* alertDefault;
};
const TBranchTexts kHttpTexts{" Start HTTP Get : ", "Begin onData", "End onData", " HTTP Get : ", " End HTTP Get : ",
                              "!!! Pozor !!! - HTTP Get"};
const TBranchTexts kShareTexts{" Start ShareDirExecuteProc : ", "Begin ShareDir_onData", "End ShareDir_onData",
                               " Share Dir : ", " End Share Dir : ", "!!! Pozor !!! - Share Dir"};

}  // namespace

// One attempt at most per second; every answer, an empty one too, counts, so that a job ends
// after its third attempt whatever the server does.
void TWebThread::attemptLoop(bool share) {
    const TBranchTexts& tx = share ? kShareTexts : kHttpTexts;
    busyStart();
    trace(tx.start + quoted(ThrFeURL));
    // The first attempt starts at once, also within the millisecond the job was started in; the
    // loop then looks every 10 ms.
    for (bool first = true;; first = false) {
        if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ThrFeRun && (first || ThrFeToutMgr.IsTimeout())) {
            ThrFeRun = true;
            // Started before the request, so the second is measured from start to start: a request
            // that takes 3 s is followed by the next attempt at the next look, about 10 ms later.
            ThrFeToutMgr.Start(1000);
            if (share)
                FeDataStr = QDir(ShareDataDir).exists() ? "OK" : "Err";
            else
                FeDataStr = InetGetUrl(ThrFeURL);
            trace(tx.begin);
            share ? ShareDir_onData() : HttpGet_onData();
            trace(tx.end);
            trace(" onDATA len=" + AnIntToStr(static_cast<int64_t>(FeDataStr.size())) + tx.via + quoted(ThrFeURL));
            ThrFeRun = false;
        }
        // Termination leaves with neither VenOK nor VenErr set, so no alert is raised, but finish
        // still runs and frees the slot.
        if (WebThreadTerminate.load() || VenOK || VenErr) break;
    }
    trace(tx.done + quoted(ThrFeURL));
    // Has to come before finish, which empties ThrFeURL.
    if (VenErr) {
        AddStrToAlerts(LngAn("PozorHTTPGet", tx.alertDefault) + " : " + quoted(ThrFeURL) + "\r" +
                       LngAn("ZkontrolujteCoJe", "Zkontrolujte co je nastaveno v menu: Nastavení / Umístění dat") +
                       "\r" +
                       LngAn("JeLiNastaveniVPo", "Je li nastavení v pořádku, zkontrolujte je-li spuštěn program Quillon") +
                       "\r ");
        SetOnlineDataUntil(0);
        // Further fetching is switched off after a failed job, in addition to ending this one.
        FetchEnabled.store(false);
    }
    finish();
}

void TWebThread::HttpGetExecuteProc() { attemptLoop(false); }
void TWebThread::ShareDirExecuteProc() { attemptLoop(true); }

void TWebThread::finish() {
    // The texts share their data with the scheduler's copies: let go of them before the
    // hand-over, so that nothing of this thread touches them once the main thread owns them.
    ThrFeURL = QString();
    ThrFeName = QString();
    if (ThreadStateNo >= 0 && ThreadStateNo < FetchKindCount)
        AnyFeState[static_cast<size_t>(ThreadStateNo)].store(feFinished, std::memory_order_release);
    FetchDoneDue.store(true, std::memory_order_release);
    {
        std::lock_guard g(csFetchHandOver);
        WebThreadBusy = false;
    }
    WebThreadRun.store(false, std::memory_order_release);
}

void TWebThread::HttpGet_onData() {
    // Only a note job reads its answer as a note answer: a day file may well hold "OK".
    const bool noteJob = ThreadStateNo == 5 && FetchNote.Sent;
    // "OK" is looked for first, so an answer containing both words counts as accepted.
    if (noteJob && FeDataStr.find("OK") != AnsiString::npos) {
        FetchNote.Sent = false;
        FetchNote.OK = true;
        trace(" WebThread Fetch - OK");
        VenOK = true;
    } else if (noteJob && FeDataStr.find("Err") != AnsiString::npos) {
        FetchNote.Sent = false;
        FetchNote.Err = 1;
        AddStrToAlerts(AnU8("Server hlásí chybu ") + "\"" + FeDataStr + "\" HTTP Get : " + quoted(ThrFeURL));
        // An error reply is still a delivered answer: VenOK ends the job without another attempt,
        // and FetchNote.Err carries the refusal.
        VenOK = true;
    } else if (FeDataStr.empty() || FeDataStr.rfind("Status:", 0) == 0 || noteJob) {
        // A failed attempt.
    } else {
        TCoreAnswer answer;
        // An unreadable answer sets neither flag, so the attempt is repeated until the third. The
        // alerts quote at most 200 characters of URL and data to stay readable.
        if (!answer.Read(FeDataStr)) {
            if (!answer.Doc()) AddStrToAlerts("Parse XML not OK");
            if (!answer.Error().empty()) AddStrToAlerts("Parse XML Error Message:|" + answer.Error() + "|");
            AddStrToAlerts("URL:|" + An(ThrFeURL.left(200)) + "|");
            AddStrToAlerts("Data:|" + FeDataStr.substr(0, 200) + "|");
            AddStrToAlerts("-----------------");
            AddStrToAlerts(AnU8("Může to být špatným spojením se serverem"));
            AddStrToAlerts(AnU8("Zkontrolujte stav připojení k síti"));
            AddStrToAlerts(AnU8("Zkuste zmenšit velikost přenášeného bloku dat"));
            SetOnlineDataUntil(0);
        } else {
            try {
                AddCoreToLocalData(answer, ThrFeName, ThrFeSize);
                // Reached only if the merge did not throw; after an exception the job goes on to
                // its next attempt.
                VenOK = true;
            } catch (const std::exception&) {
                AddStrToAlerts("CoreToDataXmlAndHistVst Error");
                SetOnlineDataUntil(0);
            }
        }
    }
    ++onDataCnt;
    // A good answer wins over the failed attempts before it.
    if (onDataCnt > 2 && !VenOK) VenErr = true;
}

void TWebThread::ShareDir_onData() {
    if (FetchNote.Sent) {
        // Notes never travel through the folder.
        FetchNote.Sent = false;
        // Reported as an error at once, with VenOK set to end the job, because repeating could not
        // change the outcome.
        FetchNote.Err = 1;
        AddStrToAlerts(AnU8("FetchStr chybně ve ShareDir - HTTP Get : ") + quoted(ThrFeURL));
        VenOK = true;
    } else if (FeDataStr == "OK") {
        try {
            // Copy errors are reported inside this call as alerts, so a normal return ends the
            // job. When the folder was not found, FeDataStr is "Err" and only the attempt count
            // below moves.
            ShareDir_AddCoreToLocalData(ThrFeName, ThrFeSize);
            VenOK = true;
        } catch (const std::exception&) {
            AddStrToAlerts("CoreToDataXmlAndHistVst Error");
            SetOnlineDataUntil(0);
        }
    }
    ++onDataCnt;
    if (onDataCnt > 2 && !VenOK) VenErr = true;
}
