/*
 * Drives the periodic work of the main thread: a timer event enters tmrOnTimer, which runs
 * UdmTimProc, and that calls the step functions in a fixed order. Steps take requests from atomic
 * Go flags and walk aTvkCore to find workplaces that need service. Work run through udmSection is
 * timed, and an exception there becomes a logged and counted error. Received text goes from a
 * workplace's read buffer through ExtBarStrAdd, and answers that find no connection wait in its
 * NoCon buffer for ExtBarNoCon. Section and sweep state are plain globals, so the steps must stay
 * on one thread.
 */
#include "udmMainTimer.h"

#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreTvkThread.h"
#include "collector/engine/uCoreDataDir.h"
#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCoreEml.h"
#include "collector/engine/uCoreExtSock.h"
#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/uCoreUtil.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"

#include <exception>
#include <mutex>
#include <string_view>

// Minus one matches no real second or minute, so the first tick that reaches commAliveStep or
// minuteStep counts as a change.
int32_t UdmLastSec = -1, UdmLastMin = -1;
TDateTime ErrCheckTime = 0.0;
int32_t ErrCheckMinutes = 2;
std::atomic<int32_t> UdmTimErrCnt{0};
bool ExtSockEventRun = false;
int32_t ExtSockEventNdx = -1;
bool MinExtSockRun = false;
int32_t MinExtSockNdx = -1;
std::atomic<bool> ExtBarNoConGo{false};
std::atomic<bool> SendMailStartGo{false}, SendMailThrResGo{false};
TDateTime SendMailDeadline = MaxDateTime;
std::atomic<bool> TryConnectGo{false};
bool TryConnectRun = false;
int32_t TryConnectNdx = -1;
std::atomic<bool> EvtSttUpdateGo{false}, ActRunUpdateGo{false}, HttpCliUpdateGo{false};
std::atomic<bool> ErrTestGo{false};

int64_t UdmSecStartTic = 0, UdmTicSum = 0, UdmSecMaxTic = 0, UdmLastTicSum = 0;
AnsiString UdmSecName, UdmSecErrStr, UdmSecMaxName;
int64_t UdmTmrLen = 0, UdmTmrPeriod = 0;
int32_t UdmTmrDepth = 0;
int64_t DebugMinTic = 10000000;

namespace {

// A main timer module exists: exceptions of the main loop become red lines (main thread).
std::atomic<bool> mainTimerExists{false};

// Colours keep red in the lowest byte and blue in the highest of the three, so 0x0000FF is red,
// not blue.
constexpr int32_t clRed = 0x0000FF;
constexpr int32_t clGreen = 0x008000;
constexpr int32_t clPaleGreen = 0xC0DCC0;

int64_t tick() { return static_cast<int64_t>(GetTickCount()); }

// One step in a timing section; true when it raised nothing.
bool udmSection(const AnsiString& name, const std::function<void()>& step) {
    UdmSecBegin(name);
    bool ok = true;
    try {
        if (step) step();
    } catch (const std::exception& e) {
        // The text is only stored here. UdmSecEnd logs and counts it, so it must be set before
        // that call.
        UdmSecErr(e.what());
        ok = false;
    } catch (...) {
        UdmSecErr("?");
        ok = false;
    }
    UdmSecEnd();
    return ok;
}

// The program's windows; without any (tests) a no-op stand-in.
ICoreWindows& windows() {
    static ICoreWindows none;
    // Read anew on every call, so a changed CoreWindows takes effect at the next use; do not keep
    // the returned reference beyond a tick.
    ICoreWindows* w = CoreWindows;
    return w ? *w : none;
}

// The lock is released on return, so the answer describes that moment only and does not keep the
// socket object alive.
bool extObj(const TModulRec& r) {
    std::lock_guard g(r.Lock);
    return r.ExtBarXapiObj != nullptr;
}

bool screenQueued() {
    std::lock_guard g(csScrLines);
    return !CoreLmScr.empty();
}

// One step of a sweep over the workplaces: from ndx on, the first workplace that qualifies is
// served and the walk stops until the next tick; the sweep ends after the last workplace.
template <typename Qualifies, typename Serve>
void sweepStep(bool& run, int32_t& ndx, Qualifies qualifies, Serve serve) {
    // With three workplaces of which only the second qualifies, the first tick passes 0, serves 1
    // and leaves ndx at 2. The next tick looks at 2, clears run there and serves nothing. An empty
    // list ends the sweep at once.
    const int32_t n = static_cast<int32_t>(aTvkCore.size());
    if (ndx < 0) ndx = 0;
    if (ndx >= n) run = false;
    for (int32_t i = ndx; run && i < n; ++i) {
        // The position moves on before serve is called, so a workplace whose service fails is not
        // tried again in the same sweep.
        ndx = i + 1;
        if (i == n - 1) run = false;
        if (!qualifies(aTvkCore[static_cast<size_t>(i)])) continue;
        serve(i);
        break;
    }
}

AnsiString sockWho(const TModulRec& r) {
    return " : " + r.ModulName + " IP:" + r.ExtBarXapiAdr + " port:" + AnIntToStr(r.ExtBarXapiPort);
}

int32_t sendTimCnt(int ndx) { return CoreExtSockWork->SendTimCnt(ndx); }

// A refresh request of a hidden window is dropped.
void statusWindow(std::atomic<bool>& go, TCoreStatusWindow window, const char* section) {
    // The flag is cleared before the update, so a request raised while the window refreshes
    // survives until a later tick.
    if (!go.exchange(false)) return;
    ICoreWindows& w = windows();
    if (!w.StatusWindowShown(window)) return;
    udmSection(section, [&w, window] { w.StatusWindowUpdateRX(window); });
}

// The figures of every device thread, reset as they are taken.
std::vector<TTvkThrFigures> tvkThrFiguresTake() {
    std::vector<TTvkThrFigures> out;
    for (const auto& t : aTvkThr) {
        auto* d = dynamic_cast<TCoreTvkThread*>(t.get());
        if (!d) continue;
        TTvkThrFigures f;
        f.TvkReWriSumCntTicEnd = static_cast<int64_t>(d->TvkReWriSumCntTicEnd.load());
        f.TvkReWriMaxTicEnd = static_cast<int64_t>(d->TvkReWriMaxTicEnd.load());
        f.TvkReWriMaxNameEnd = d->TvkReWriMaxNameEndGet();
        f.TvkTimProcLenTicMax = static_cast<int64_t>(d->TvkTimProcLenTicMax.load());
        f.TvkTimProcDelTicMax = static_cast<int64_t>(d->TvkTimProcDelTicMax.load());
        // Resetting comes after the last read, so each report covers the time since the previous
        // one.
        d->FiguresReset();
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

// Start, name and error text are single globals: a section begun inside another would overwrite
// them, so sections must follow each other and not nest.
void UdmSecBegin(const AnsiString& name) {
    UdmSecStartTic = tick();
    UdmSecName = name;
    UdmSecErrStr.clear();
}

// Needs UdmSecBegin first, whose name goes into the text. A second call in the same section
// replaces the first message.
void UdmSecErr(const AnsiString& text) { UdmSecErrStr = "UdmTimer " + UdmSecName + " " + text; }

void UdmSecEnd() {
    const int64_t end = tick();
    // If the tick count went backwards during the section, its length is left out instead of
    // entering the sum as a negative number.
    if (end >= UdmSecStartTic) {
        const int64_t len = end - UdmSecStartTic;
        UdmTicSum += len;
        // Strictly greater: among equally long sections the first keeps the name, and a tick in
        // which each section took 0 ms leaves the name empty.
        if (len > UdmSecMaxTic) {
            UdmSecMaxTic = len;
            UdmSecMaxName = UdmSecName;
        }
    }
    if (UdmSecErrStr.empty()) return;
    ++UdmTimErrCnt;
    ModulMsgToLogFile(-1, 7, UdmSecErrStr);
    ModulMsgToDbLog(-1, 7, UdmSecErrStr);
}

TCoreDebugReport CoreDebugReportMake(const std::vector<TTvkThrFigures>& threads) {
    TCoreDebugReport rep;
    const AnsiString bar = "|";
    // Mixes two ticks: the sum and the length come from earlier ticks, because they are stored at
    // the end, while period, depth and longest section belong to the running one. The result looks
    // like "12|14|300|1|9|ExtBarNoCon".
    rep.lbl1 = AnIntToStr(UdmLastTicSum) + bar + AnIntToStr(UdmTmrLen) + bar + AnIntToStr(UdmTmrPeriod) + bar +
               AnIntToStr(UdmTmrDepth) + bar + AnIntToStr(UdmSecMaxTic) + bar + UdmSecMaxName;
    if (UdmSecMaxTic >= DebugMinTic) rep.memo.push_back(AnIntToStr(UdmSecMaxTic) + " " + UdmSecMaxName);

    const int64_t thrMax = ThrLastSecMaxTic.load();
    const AnsiString thrName = ThrLastSecMaxNameGet();
    rep.lbl2 = AnIntToStr(ThrLastTicSum.load()) + bar + AnIntToStr(ThrRunLen.load()) + bar +
               AnIntToStr(ThrRunPeriod.load()) + bar + AnIntToStr(thrMax) + bar + thrName;
    if (thrMax >= DebugMinTic) rep.memo.push_back(AnIntToStr(thrMax) + " " + thrName);

    int64_t maxSum = 0, maxTic = 0;
    AnsiString maxName;
    // The largest sum and the longest single time are sought separately and may come from
    // different threads. Sums of 40 and 25 with times of 7 (A) and 9 (B) give lbl4 "2|40|9|B".
    for (const TTvkThrFigures& t : threads) {
        if (t.TvkReWriSumCntTicEnd > maxSum) maxSum = t.TvkReWriSumCntTicEnd;
        if (t.TvkReWriMaxTicEnd > maxTic) {
            maxTic = t.TvkReWriMaxTicEnd;
            maxName = t.TvkReWriMaxNameEnd;
        }
        if (t.TvkReWriMaxTicEnd >= DebugMinTic)
            rep.memo.push_back(AnIntToStr(t.TvkReWriMaxTicEnd) + " " + t.TvkReWriMaxNameEnd);
        rep.lbl3 += AnIntToStr(t.TvkReWriSumCntTicEnd) + bar + AnIntToStr(t.TvkTimProcLenTicMax) + bar +
                    AnIntToStr(t.TvkTimProcDelTicMax) + "   ";
    }
    rep.lbl4 = AnIntToStr(static_cast<int64_t>(threads.size())) + bar + AnIntToStr(maxSum) + bar + AnIntToStr(maxTic) +
               bar + maxName;
    return rep;
}

// Tries once per workplace to send the kept replies. False means that at least one was put back,
// and extBarTextStep then raises ExtBarNoConGo for another try on a later tick.
bool ExtBarNoCon() {
    ICoreExtSockWork& w = *CoreExtSockWork;
    bool result = true;
    for (size_t i = 0; i < aTvkCore.size(); ++i) {
        TModulRec& r = aTvkCore[i];
        const int ndx = static_cast<int>(i);
        if (!extObj(r)) continue;
        AnsiString t;
        {
            // Taking the whole text by swap keeps the lock short: the socket call below runs
            // without BufLock.
            std::lock_guard g(r.BufLock);
            t.swap(r.ExtBarXapiObj_NoConBuf);
        }
        if (t.empty()) continue;
        AnsiString err;
        const int code = w.SocketSend(ndx, err, t);
        if (code == 0) {
            AddLiToScrDT(AnU8("Odpověď odeslána do ") + r.ModulName, clPaleGreen, false);
            AddStrToLogFi("XApiEba2 conn OK " + AnIntToStr(sendTimCnt(ndx)) + sockWho(r));
        } else if (code == 4) {
            const int32_t cnt = sendTimCnt(ndx);
            // Counting from 0, twenty failed tries put the text back and raise the count to 20;
            // the next failure writes the text to the log, drops it and sets the count to 0 again.
            if (cnt < 20) {
                w.SetSendTimCnt(ndx, cnt + 1);
                AddStrToLogFi("XApiEba3 not conn " + AnIntToStr(cnt + 1) + sockWho(r));
                std::lock_guard g(r.BufLock);
                // Text that was added during the send attempt is newer, so the unsent part goes in
                // front to keep the order of replies.
                r.ExtBarXapiObj_NoConBuf = t + r.ExtBarXapiObj_NoConBuf;
                result = false;
            } else {
                AddStrToLogFi("XApiEba4 " + r.ModulName + " IP:" + r.ExtBarXapiAdr + " port:" +
                              AnIntToStr(r.ExtBarXapiPort));
                AddStrToLogFi("XApiEba5 not connect");
                AddStrToLogFi("Nelze odeslat : " + t);
                w.SetSendTimCnt(ndx, 0);
            }
        } else {
            // For other codes the text is not put back, so it is not sent again; only the error is
            // recorded.
            AddLiToScrDT(AnU8("Nelze odeslat odpověd - ") + r.ModulName, clRed, false);
            AddStrToLogFi("XApiEba6 " + err);
        }
    }
    return result;
}

// Cuts received text at each carriage return. A line with a record start goes to
// ExtTvkApiToLogFile, which may give an answer to send back; other lines go to EvalAndBarStrToLog
// as bar codes.
bool ExtBarStrAdd() {
    ICoreExtSockWork& w = *CoreExtSockWork;
    static const std::string_view kRec = "<data DateTime=";
    for (size_t i = 0; i < aTvkCore.size(); ++i) {
        TModulRec& r = aTvkCore[i];
        const int ndx = static_cast<int>(i);
        if (!extObj(r)) continue;
        AnsiString s;
        {
            std::lock_guard g(r.BufLock);
            AnsiString& buf = r.ExtBarXapiObj_ReadBuff;
            if (buf.empty()) continue;
            if (buf.find('\r') == AnsiString::npos) {
                // Up to 1000 characters without a carriage return may still become a line and are
                // left to wait; from 1001 on the buffer is emptied.
                if (buf.size() <= 1000) continue;
                buf.clear();
            } else {
                s.swap(buf);
            }
        }
        // Empty buffers were skipped above, so an empty s here can only mean that the overlong
        // text was cleared. The message is written after BufLock is released.
        if (s.empty()) {
            AddLiToScr(AnU8("Příliš dlouhý řetězec znaků z externí čtečky čárových kódů na pracovišti ") + r.ModulName,
                       clRed, false);
            AddStrToLogFi("XApiEb6 len");
            continue;
        }
        for (;;) {
            ++r.AnyReWriCnt;
            size_t c = s.find('\r');
            if (c == AnsiString::npos) break;
            const size_t d = s.find(kRec);
            // The record must start before this carriage return; one that starts later belongs to
            // a following line. In "ab<data DateTime=x/>" plus a return, d is 2 and c is 20; after
            // the cut c is 18, the length of the record.
            if (d != AnsiString::npos && d < c) {
                // An XML-API record: what stands in front of it is dropped.
                s.erase(0, d);
                c -= d;
                const AnsiString line = s.substr(0, c);
                AnsiString answer;
                w.ExtTvkApiToLogFile(r.ModulName, line, answer);
                if (!answer.empty()) {
                    try {
                        AnsiString err;
                        const int code = w.SocketSend(ndx, err, answer);
                        if (code == 0) {
                            AddLiToScrDT(AnU8("Odpověď odeslána do ") + r.ModulName, clPaleGreen, false);
                        } else if (code == 4) {
                            {
                                // Appended behind older replies, so they go out in the order they
                                // were made. BufLock is taken only for this, not during the send.
                                std::lock_guard g(r.BufLock);
                                r.ExtBarXapiObj_NoConBuf += answer;
                            }
                            AddStrToLogFi("XApiEbs1 not conn " + AnIntToStr(sendTimCnt(ndx)) + sockWho(r));
                            ExtBarNoConGo = true;
                        } else {
                            AddLiToScrDT(AnU8("Nelze odeslat odpověd - ") + r.ModulName, clRed, false);
                            AddStrToLogFi("XApiEbs2 " + err);
                        }
                    } catch (const std::exception&) {
                        AddLiToScrDT(AnU8("Chyba při odesílání odpovědi ") + r.ModulName, clRed, false);
                        AddStrToLogFi("XApiEbs3 exc");
                    }
                }
            } else {
                const AnsiString line = s.substr(0, c);
                w.EvalAndBarStrToLog(ndx, -1, line, -1);
            }
            // Removes the line together with its carriage return. From "123", a return and "45",
            // the rest is "45", which goes back to the buffer when the loop ends.
            s.erase(0, c + 1);
        }
        // An unfinished line waits in front of what arrived meanwhile.
        std::lock_guard g(r.BufLock);
        r.ExtBarXapiObj_ReadBuff = s + r.ExtBarXapiObj_ReadBuff;
    }
    return true;
}

// The connection captures this without a context object, which holds because the sender tmrComp is
// a member and goes away with the module. Setting TimerLast to now means the share folder is not
// refreshed on the start day.
TdmMainTimer::TdmMainTimer() {
    tmrComp.setInterval(300);
    QObject::connect(&tmrComp, &QTimer::timeout, [this] { tmrOnTimer(); });
    mainTimerExists = true;
    TimerLast = Now();
}

TdmMainTimer::~TdmMainTimer() {
    tmrComp.stop();
    // From here on CoreAppExceptionRaise writes to the error log alone and no longer goes through
    // AppException.
    mainTimerExists = false;
}

void TdmMainTimer::SetActive(bool active) {
    if (active)
        tmrComp.start();
    else
        tmrComp.stop();
}

void CoreAppExceptionRaise(const char* message) {
    // TCoreApplication::notify calls this from its catch blocks, where a new exception would leave
    // the event loop. A failure to report is therefore swallowed.
    try {
        if (mainTimerExists)
            TdmMainTimer::AppException(message, "");
        else
            AddStrToLogFi(AnsiString("Exception ") + message);
    } catch (...) {
    }
}

void TdmMainTimer::AppException(const AnsiString& message, const AnsiString& stackTrace) {
    AddLiToScrDTAndLogFi(message, clRed, false);
    if (!stackTrace.empty()) AddLiToScrDTAndLogFi(stackTrace, clRed, false);
}

void TdmMainTimer::tmrOnTimer() {
    ++UdmTmrDepth;
    const int64_t start = tick();
    if (start >= prevStart_) UdmTmrPeriod = start - prevStart_;
    prevStart_ = start;
    // The text is kept and logged after the catch blocks, once depth and length are up to date.
    // Exceptions must not skip the decrement, or UdmTmrDepth would stay too high.
    AnsiString exc;
    try {
        UdmTimProc();
    } catch (const std::exception& e) {
        exc = AnsiString("TdmMainTimer.tmrOnTimer ") + e.what();
    } catch (...) {
        exc = "TdmMainTimer.tmrOnTimer ?";
    }
    --UdmTmrDepth;
    const int64_t end = tick();
    if (end >= start) UdmTmrLen = end - start;
    if (!exc.empty()) AddStrToLogFi(exc);
    // Stands after UdmTimProc and outside it, so the command is also served on ticks that return
    // early.
    if (ErrTestGo.exchange(false)) {
        AddLiToScrDTAndLogFi(AnU8("Přišel povel k vyvolání chyby"), 0, true);
        // The test command raises on purpose; nothing may leave the timer's event.
        try {
            ErrorTestCmd(Insp_Cmd_Err_Str);
        } catch (const std::exception& e) {
            AppException(e.what(), "");
        } catch (...) {
            AppException("?", "");
        }
        ++UdmTimErrCnt;
    }
}

// ---- The steps of a tick ----
namespace {

// The clock label: the time since the last communication, once a second.
void commAliveStep(TDateTime now, int second) {
    // At 300 ms, three or four ticks fall into one second; only the first of them updates the
    // label.
    if (second == UdmLastSec) return;
    UdmLastSec = second;
    try {
        ICoreWindows& w = windows();
        if (!w.MainWindowExists()) return;
        const TDateTime alive = CommAliveTime.load();
        // Zero means no communication yet and shows "-". A time later than now counts as 0, and 75
        // seconds show as "1:15".
        const AnsiString text = alive == 0.0 ? AnsiString("-") : FormatDateTime("n:ss", now > alive ? now - alive : 0.0);
        w.ShowCommAlive(Wi(text));
    } catch (...) {
    }
}

// The screen log or the counters, as the display mode asks.
void screenStep() {
    const auto flush = [] { windows().LogMsgToRichEdit(); };
    switch (ScrMode.load()) {
        case 0:
            // The request is cleared even when no lines are queued. Mode 2 needs no request and
            // writes whenever something waits.
            if (ScrFlushGo.exchange(false) && screenQueued()) udmSection("LogMsgToRichEdit", flush);
            break;
        case 1:
            if (ScrCountersGo.exchange(false)) windows().ScrCountersUpdate();
            break;
        case 2:
            if (screenQueued()) udmSection("LogMsgToRichEdit", flush);
            break;
        default:
            break;
    }
}

// The monitoring state machine; false when monitoring does not run or this tick started or
// stopped it (such a tick does nothing else).
bool monitorStep() {
    return MonitorSttTick([](const char* name, const std::function<void()>& step) {
        const std::string_view n(name);
        const bool start = n == "MainCore_StartMonitoring";
        const AnsiString sec = start ? "StartMonitoring" : n == "MainCore_StopMonitoring" ? "StopMonitoring" : name;
        // udmSection must stand on the left of &&: with start first, steps other than the start
        // would never run. A failed start leaves the error count and check time as they are.
        if (udmSection(sec, step) && start) {
            UdmTimErrCnt = 0;
            ErrCheckTime = Now() + ErrCheckMinutes * 60.0 * OneSecond;
        }
    });
}

// Socket events: at most one workplace per tick.
void extSockEventStep() {
    if (ExtSockEventGo.exchange(false)) {
        if (!ExtSockEventRun) ExtSockEventNdx = 0;
        ExtSockEventRun = true;
    }
    if (!ExtSockEventRun) return;
    sweepStep(
        ExtSockEventRun, ExtSockEventNdx,
        [](TModulRec& r) {
            return r.ExtBarXapiPort != -1 && !(r.ConMode == 2 && r.ApiMode == 2) && extObj(r) &&
                   r.ExtBarXapiObj_EventToTimer;
        },
        [](int i) {
            TModulRec& r = aTvkCore[static_cast<size_t>(i)];
            // Cleared before the call, so an event reported while ExtSockEventProc runs is not
            // wiped out.
            r.ExtBarXapiObj_EventToTimer = false;
            udmSection("ExtSockEventProc - " + r.ModulName, [i] { CoreExtSockWork->ExtSockEventProc(i); });
        });
}

// Too many failed sections since the last check end the program.
void errCountCheck(TDateTime now) {
    // Reached only when the minute changes: a check due at 10:02:30 takes place at 10:03:00. Ten
    // errors are still accepted, eleven are not.
    if (now <= ErrCheckTime) return;
    ErrCheckTime = Now() + ErrCheckMinutes * 60.0 * OneSecond;
    if (UdmTimErrCnt > 10) {
        FatalErrCnt = 20;
        AddLiToScrDTAndLogFi(AnU8("Program bude ukončen pro mnoho chyb v UdmTimProc"), clRed, false);
    }
    UdmTimErrCnt = 0;
}

// Once a minute: the error check, the socket cycle, the counters, the error-test notice and,
// on a new day, the share folder.
void minuteStep(TDateTime now, int minute, TDateTime& timerLast) {
    if (minute == UdmLastMin) return;
    UdmLastMin = minute;
    errCountCheck(now);
    if (!aTvkCore.empty()) {
        MinExtSockRun = true;
        MinExtSockNdx = 0;
    }
    if (ScrMode == 1) ScrCountersGo = true;
    ErrorTestNotice();
    if (DateOf(timerLast) == DateOf(now)) return;
    // Stored before the refresh, so a switched-off or failed refresh is not tried again until the
    // next day.
    timerLast = now;
    if (!ShareDataSw) return;
    // A share folder that cannot be refreshed must not cost the rest of the tick.
    try {
        IniFilesToShareDir();
    } catch (const std::exception& e) {
        AddLiToScrDTAndLogFi(AnsiString("IniFilesToShareDir ") + e.what(), clRed, false);
    }
}

// Once-a-minute cycle of the periodic peer connections.
void minExtSockStep() {
    if (!MinExtSockRun) return;
    sweepStep(
        MinExtSockRun, MinExtSockNdx,
        [](TModulRec& r) {
            // Readers too: nothing else connects them again after they were dropped.
            return r.ExtBarXapiPort != -1 && ((r.ConMode == 2 && r.ApiMode != 2) || r.ConMode == 0) && extObj(r) &&
                   !r.ExtBarXapiObj_MinRun;
        },
        [](int i) {
            TModulRec& r = aTvkCore[static_cast<size_t>(i)];
            // While set, a tick entered from inside MinExtSockProc passes over this workplace and
            // does not start its cycle twice.
            r.ExtBarXapiObj_MinRun = true;
            udmSection("MinExtSockProc", [i] { CoreExtSockWork->MinExtSockProc(i); });
            r.ExtBarXapiObj_MinRun = false;
        });
}

// Pending connects and closes of every socket.
void extSockConDiscStep() {
    // No sweep here: every workplace that asks is served in the same tick.
    for (size_t i = 0; i < aTvkCore.size(); ++i) {
        TModulRec& r = aTvkCore[i];
        const int ndx = static_cast<int>(i);
        if (!extObj(r) || CoreExtSockWork->ExtCliSockConDiscGo(ndx) <= 0) continue;
        udmSection("ExtSockSttTestProc - " + r.ModulName, [ndx] { CoreExtSockWork->ExtSockSttTestProc(ndx); });
    }
}

// Replies waiting for a disconnected peer, then the text the sockets received.
void extBarTextStep() {
    // Older replies are retried before ExtBarStrAdd can send new answers. Clearing the flag first
    // keeps a request that is raised during the work.
    if (ExtBarNoConGo.exchange(false)) {
        udmSection("ExtBarNoCon", [] {
            if (!ExtBarNoCon()) ExtBarNoConGo = true;
        });
    }
    if (ExtBarStrAddGo.exchange(false)) {
        udmSection("ExtBarStrAdd", [] {
            if (!ExtBarStrAdd()) ExtBarStrAddGo = true;
        });
    }
}

// The e-mail send thread: its start, its result and its time limit.
void sendMailStep(TDateTime now) {
    if (SendMailStartGo.exchange(false)) {
        udmSection("SendMailStart", [now] {
            // The limit is set only if the start succeeded. A SendMailMaxMs of 60000 would put it
            // one minute after the start of this tick.
            if (SendMailStart()) SendMailDeadline = now + static_cast<double>(SendMailMaxMs()) * OneMillisecond;
        });
    }
    if (SendMailThrResGo.exchange(false)) {
        // Lifted before the result is handled, so a result that arrives together with the time
        // limit is not followed by SendMailMaxTic.
        SendMailDeadline = MaxDateTime;
        udmSection("SendMailThrRes", SendMailThrRes);
    }
    if (now > SendMailDeadline) {
        SendMailDeadline = MaxDateTime;
        udmSection("SendMailMaxTic", SendMailMaxTic);
    }
}

// Reconnects, one workplace per tick. The request stays raised: the sweep starts over after the
// last workplace.
void tryConnectStep() {
    if (TryConnectGo) {
        if (!TryConnectRun) TryConnectNdx = 0;
        TryConnectRun = true;
    }
    if (!TryConnectRun) return;
    sweepStep(
        TryConnectRun, TryConnectNdx, [](TModulRec& r) { return r.ConMode == 0 && r.BuildCiTvk; },
        [](int i) {
            TModulRec& r = aTvkCore[static_cast<size_t>(i)];
            // Cleared before the attempt, so a failed connect is not repeated by itself;
            // BuildCiTvk must be set again for that.
            r.BuildCiTvk = false;
            udmSection("TryRovelConnect - " + r.ModulName, [&] {
                const bool ok = CoreDevices->TryRovelConnect(i);
                if (ok)
                    AddLiToScrDT(AnU8("Připojuje se k ") + r.ModulName + " ...", clGreen, false);
                else
                    AddLiToScrDT(AnU8("Chyba při připojování k ") + r.ModulName, clRed, false);
            });
        });
}

// The Kordel.ini keys the device threads learned since the last tick, in one write.
void kordelIniStep() {
    if (KordelIniWritesWaiting() > 0) udmSection("KordelIniWritesFlush", KordelIniWritesFlush);
}

// The status windows that asked for a refresh, and the debug window's report.
void windowsStep() {
    statusWindow(EvtSttUpdateGo, TCoreStatusWindow::EvtStt, "fCoreEvtStt.UpdateRX");
    statusWindow(ActRunUpdateGo, TCoreStatusWindow::ActRun, "fCoreActRun.UpdateRX");
    statusWindow(HttpCliUpdateGo, TCoreStatusWindow::HttpCli, "fCoreHttpCli.UpdateRX");
    ICoreWindows& w = windows();
    if (!w.MainWindowExists()) return;
    udmSection("report", [&w] {
        // Figures are taken only while the debug window watches, because taking them resets them.
        if (w.DebugWatching()) w.DebugShow(CoreDebugReportMake(tvkThrFiguresTake()));
    });
}

}  // namespace

void TdmMainTimer::UdmTimProc() {
    if (MonitorStt == -1) return;
    UdmTicSum = 0;
    UdmSecMaxTic = 0;
    UdmSecMaxName.clear();
    const TDateTime now = Now();
    int year, month, day, hour, minute, second, msec;
    DecodeDateTime(now, year, month, day, hour, minute, second, msec);

    commAliveStep(now, second);
    screenStep();
    // The clock label and the screen log above work without monitoring; everything below needs it
    // running.
    if (!monitorStep()) return;
    extSockEventStep();
    minuteStep(now, minute, TimerLast);
    minExtSockStep();
    extSockConDiscStep();
    extBarTextStep();
    sendMailStep(now);
    tryConnectStep();
    kordelIniStep();
    if (AppClosing && windows().MainWindowExists()) windows().CloseMainWindow();
    // Closing the main window comes before this return and so works in every display mode. In mode
    // 0 the window requests stay raised and UdmLastTicSum keeps its old value.
    if (ScrMode == 0) return;
    windowsStep();
    UdmLastTicSum = UdmTicSum;
}

void MainTimerRegister() {
    // Hands over a factory, not an object. A module made by it does nothing until SetActive(true)
    // starts its timer.
    CoreModuleRegister(TCoreModuleId::MainTimer, [] { return std::make_unique<TdmMainTimer>(); });
}
