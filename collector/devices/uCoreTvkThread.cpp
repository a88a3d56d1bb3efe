/*
 * Serves a block of consecutive workplaces from one thread and turns their device readings into
 * screen lines and log records once a minute. Execute alternates between running the socket
 * reactor and ExecuteStep, which times one TvkTimProc and counts failures. TvkTimProc lets
 * TvkHandOver act on what the events left in each record, then, when the minute pass is due,
 * TvkMinutePass has TvkReWri pick a path by connection mode and address. Device calls go through
 * DeviceCall, whose exceptions end the read, and recording goes through RecordStep, whose
 * exceptions are only logged. Both share one set of timing fields, so neither may be nested in the
 * other.
 */
#include "collector/devices/uCoreTvkThread.h"

#include "collector/devices/uCoreRovel.h"
#include "collector/devices/uCoreScrLine.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "collector/devices/uSorel6.h"
#include "collector/devices/uTvkCntBase.h"
#include "collector/devices/uTvkOnEvent.h"
#include "collector/devices/udmEthVarnCli.h"
#include "collector/devices/ussTarvoPlus.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uErrLog.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/SocketReactor.h"
#include "platform/ThreadName.h"

#include <algorithm>
#include <chrono>
#include <exception>

std::atomic<double> LastCommTime{0.0};

namespace {

// Record codes handed to inputRec: input states go out under this one, counter differences under
// the next.
constexpr uint16_t kLrtsInput = 0x31;
constexpr uint16_t kLrtsCounter = 0x60;
// Shared by the device read and the simulated read; it counts the first try too.
constexpr int kAttempts = 3;

AnsiString q(const AnsiString& s) { return "\"" + s + "\""; }
AnsiString num(int64_t v) { return AnIntToStr(v); }
uint8_t st(bool b) { return b ? 1 : 0; }

// Does no range check of its own, so an index must have passed TvkNdxOk before it gets here.
TModulRec& rec(int ndx) { return aTvkCore[static_cast<size_t>(ndx)]; }

// The copied shared_ptr keeps the client alive after the lock is released, even if the record gets
// another one meanwhile. Calls into the client therefore run without holding Lock.
std::shared_ptr<TEthVarnCliObj> clientOf(TModulRec& r) {
    std::lock_guard g(r.Lock);
    return r.EthVarnObj;
}

// Takes a hand-over text and leaves it empty, in one step.
AnsiString takeText(TModulRec& r, AnsiString TModulRec::*field) {
    // The swap happens under the lock, so a text set by an event is either taken now or left whole
    // for the next cycle.
    std::lock_guard g(r.Lock);
    AnsiString t;
    t.swap(r.*field);
    return t;
}

// A record line of the minute read and its row of table `log`.
void inputRec(int ndx, uint16_t lrts, uint16_t in, int32_t value) {
    CoreDevEngine->InputToLogFile(ndx, false, lrts, in, value);
    CoreDevEngine->InputToDbLog(ndx, lrts, in, value);
}

// "Čtení HW Tarvexu "<name>" na <n> pokus": a read that needed more than one attempt.
AnsiString retryLine(const TModulRec& r, int attempts) {
    return LngAn("CteniHWTarvexu", "Čtení HW Tarvexu") + " \"" + r.ModulName + LngAn("Na", "\" na ") + num(attempts) +
           LngAn("Pokus", " pokus");
}

}  // namespace

// Thread 2, for example, starts at index 40 and serves workplaces 40 to 59.
TCoreTvkThread::TCoreTvkThread(int Ndx) : ThrNdx(Ndx), TvkThrMin(Ndx * TvkPerThread) {
    InitTime = IncMilliSecond(Now(), FirstPassDelayMs);
}

// The thread uses this object's members, so it has to be joined before they are destroyed;
// destroying a joinable std::thread would also end the program.
TCoreTvkThread::~TCoreTvkThread() {
    Terminate();
    WaitFor();
}

void TCoreTvkThread::Start() {
    // A second call does nothing while the thread exists, and an object that was terminated cannot
    // be started again.
    if (fThread.joinable() || Terminated()) return;
    // Must be set before the thread is created, because Execute dereferences it at once.
    fReactor = TvkReactorOf(TvkThrMin);
    fThread = std::thread([this] { Execute(); });
}

void TCoreTvkThread::Terminate() {
    // The flag goes first, so that the woken reactor finds it set when it asks the stop condition.
    // Before Start there is no reactor to wake.
    fTerminated = true;
    if (fReactor) fReactor->wake();
}

void TCoreTvkThread::WaitFor() {
    // A thread that joins itself would deadlock, hence the id comparison.
    if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id()) fThread.join();
}

// ---- Thread body ----

void TCoreTvkThread::Execute() {
    plat::SetCurrentThreadName("CoreTvkThr " + std::to_string(ThrNdx));
    plat::SocketReactor::Runner runner(*fReactor);
    for (;;) {
        // The wait comes before the cycle, and Terminated is asked again after it, so no new cycle
        // begins once a stop was requested during the wait.
        if (!Terminated()) fReactor->runFor(CycleMs, [this] { return Terminated(); });
        if (Terminated() || !ExecuteStep()) break;
    }
}

// Catches whatever the cycle throws, so a single failure costs one cycle and not the thread. Any
// cycle that succeeds resets the failure count.
bool TCoreTvkThread::ExecuteStep() {
    const uint64_t tic = GetTickCount();
    TvkTimProcTryTic = tic;
    const uint64_t last = TvkTimProcLastTryTic;
    // The ticks are unsigned: without this test a tick lower than the last one would give a huge
    // difference that stays as the maximum.
    if (tic >= last) {
        TvkTimProcDelTic = tic - last;
        TvkTimProcDelTicMax = std::max(TvkTimProcDelTicMax.load(), tic - last);
    }
    TvkTimProcLastTryTic = tic;

    AnsiString err;
    try {
        TvkTimProc();
        fFailCnt = 0;
    } catch (const std::exception& e) {
        err = "Err TCoreTvkThread " + num(ThrNdx) + " " + e.what();
    } catch (...) {
        err = "Err TCoreTvkThread " + num(ThrNdx) + " ?";
    }

    const uint64_t end = GetTickCount();
    if (end >= tic) {
        TvkTimProcLenTic = end - tic;
        TvkTimProcLenTicMax = std::max(TvkTimProcLenTicMax.load(), end - tic);
    }
    if (!err.empty()) {
        AddStrToLogFi(err);
        ++fFailCnt;
    }
    // With FailMax at 200, the 200th failure in a row still returns true and the 201st stops the
    // thread.
    if (fFailCnt <= FailMax) return true;
    // The fatal error is raised only if nobody asked the thread to stop; otherwise it just ends.
    if (!Terminated()) {
        CoreDevEngine->FatalErrSet(20);
        AddStrToLogFi(AnU8("Opakovaná chyba při volání TvkTimProc"));
    }
    return false;
}

// ---- The cycle ----

void TCoreTvkThread::TvkTimProc() {
    CoreDevEngine->CommAlive();
    // The block may reach past the last valid workplace; the loop then ends at the first index
    // TvkNdxOk rejects. A stop request is noticed between two workplaces.
    for (int i = TvkThrMin; i < TvkThrMin + TvkPerThread && TvkNdxOk(i) && !Terminated(); ++i) TvkHandOver(i);

    const TDateTime now = Now();
    int h, m, s, ms;
    DecodeTime(now, h, m, s, ms);
    Hour = static_cast<uint16_t>(h);
    Min = static_cast<uint16_t>(m);
    Sec = static_cast<uint16_t>(s);
    MSec = static_cast<uint16_t>(ms);
    // Both conditions are needed: the seconds window ties the pass to the start of a minute, and
    // InitTime keeps it from running again in the same window.
    if (!(now > InitTime.load()) || s >= MinutePassSec) return;
    // The 55 s gap fits every start within the window. A pass at 12:00:00 blocks until 12:00:55,
    // past its own window; one at 12:00:09 blocks until 12:01:04, which still leaves time in the
    // next window. It is set before the pass, so a pass that throws is not repeated in the same
    // minute.
    InitTime = IncMilliSecond(now, MinutePassGapMs);
    TvkMinutePass(now);
}

// Works through the events of one workplace in a fixed order: connect, received bytes, error
// texts, disconnect. Each step only notes a problem; the connection is dropped once, after all of
// them were reported.
void TCoreTvkThread::TvkHandOver(int Ndx) {
    TModulRec& r = rec(Ndx);
    bool problem = false;

    // exchange takes the flag and clears it in one step, so an event that arrives during the
    // handling sets it again for the next cycle. The other event flags here work the same way.
    if (r.EthVarnObj_OnConnect.exchange(false)) {
        try {
            r.EthVarnObj_InitOK = TryRovelConnected(Ndx);
        } catch (const std::exception& e) {
            AddLiToScrDT("TryRovelConnected " + r.ModulName + " " + e.what(), clScrRed, false);
            problem = true;
        }
        if (!r.EthVarnObj_InitOK) problem = true;
    }

    if (r.EthVarnObj_OnRecv.exchange(false)) {
        bool bytes;
        {
            // The buffer lock is held only for this look and is released before the client cuts
            // the bytes into frames.
            std::lock_guard b(r.BufLock);
            bytes = !r.EthVarnObj_ReadBuff.empty();
        }
        // While a waiting request runs, the bytes stay for it.
        std::shared_ptr<TEthVarnCliObj> cli = clientOf(r);
        if (bytes && !problem && !r.EthVarnObj_SndRcvRun && cli) {
            AnsiString err;
            // Marks that frames are being handled outside a waiting request. The exception is
            // caught inside the bracket, so the mark is also cleared after a failure.
            r.EthVarnObj_SpEventRun = true;
            try {
                cli->DoDataReciveBuff_e(err);
            } catch (const std::exception& e) {
                err = AnsiString("DoDataRecive:e:") + e.what();
            }
            r.EthVarnObj_SpEventRun = false;
            if (!err.empty()) {
                AddStrToLogFi("TvkTimProc." + err);
                problem = true;
            }
        }
    }

    struct THandOverText {
        AnsiString TModulRec::*field;
        const char* prefix;
    };
    static const THandOverText texts[] = {{&TModulRec::EthVarnObj_OnSockErr, "Socket error "},
                                          {&TModulRec::EthVarnObj_OnRecvExc, "Chyba při přijmu "},
                                          {&TModulRec::EthVarnObj_OnSendExc, "Chyba při odeslání "}};
    // Each text is taken out of the record before it is reported, so one error is reported once.
    // An empty text means nothing happened.
    for (const THandOverText& h : texts) {
        const AnsiString taken = takeText(r, h.field);
        if (taken.empty()) continue;
        const AnsiString text = AnU8(h.prefix) + taken;
        AddLiToScrDT(text + AnU8(" na zařízení ") + r.ModulName, clScrRed, false);
        CoreDevEngine->ModulMsg(Ndx, 5, text);
        problem = true;
    }

    if (r.EthVarnObj_OnDisconnet.exchange(false)) {
        problem = true;
        AddLiToScrDT(AnU8("Odpojeno zařízení") + " " + r.ModulName, clScrPurple, false);
        CoreDevEngine->ModulMsg(Ndx, 5, AnU8("Odpojeno zařízení"));
    }

    // Without a standing connection there is nothing to drop. Clearing ConnectOK makes the next
    // minute read in TvkReWri ask for a new connection.
    if (r.ConnectOK && problem) {
        TvkDisconnect(Ndx);
        r.EthVarnObj_InitOK = false;
        r.ConnectOK = false;
    }

    // The events of an analog module's driver are raised on the thread that owns it.
    std::shared_ptr<ISorel6> ulvar;
    {
        // Only the pointer is copied under the lock; ProcessMessages runs after it is released,
        // with the driver kept alive by the copy.
        std::lock_guard g(r.Lock);
        ulvar = r.RUlvarethX;
    }
    if (ulvar) {
        try {
            ulvar->ProcessMessages();
        } catch (const std::exception& e) {
            AddStrToLogFi("TvkTimProc.ProcessMessages " + r.ModulName + " " + e.what());
        }
    }
}

// ---- The minute pass ----

void TCoreTvkThread::LantronixWait() {
    ICoreDevEngine* e = CoreDevEngine;
    // Only thread 0 asks for the search, and not while its state is 1; every device thread that
    // comes here waits until the state reaches 3 or it is told to stop.
    if (ThrNdx == 0 && e->LantronixSearchStt() != 1) e->LantronixSearchRequest();
    while (e->LantronixSearchStt() < 3 && !Terminated()) CoreDevTime->Sleep(100);
    LantronixGo = true;
}

void TCoreTvkThread::TvkMinutePass(TDateTime passTime) {
    // Needed only when IpOrMac is false; otherwise the pass starts with the first workplace at
    // once.
    if (!IpOrMac) LantronixWait();
    for (int i = TvkThrMin; i < TvkThrMin + TvkPerThread && TvkNdxOk(i) && !Terminated(); ++i) {
        CoreDevTime->Sleep(1);
        TModulRec& r = rec(i);
        try {
            TvkReWri(i);
        } catch (...) {
            // The exception stops here so that the remaining workplaces of the block are still
            // read in this minute.
            r.ReWriErr = true;
        }
        // Holds the start of the pass, not the moment of this read, so it is the same for the
        // whole block.
        LastCommTime = passTime;
        if (r.ConMode == -2) {
            r.ReWriAnyEnd = true;
            r.ReWriBeEndTi = static_cast<int32_t>(MilliSecondsBetweenSigned(r.ReWriBeginDT.load(), Now()));
        }
        ++r.ReWriThrEndCntX;
    }
    // The readings just taken are the bases a restart continues from.
    if (!Terminated()) TvkCntBaseSave(ThrNdx);
}

// ---- Call timing ----

void TCoreTvkThread::TvkReWriCallStart(const AnsiString& Name) {
    // Start, Exc and End work on single fields: Start clears the text of the previous call, Exc
    // fills it, End reports it. End must therefore follow each Start before the next one.
    TvkReWriCallTic = GetTickCount();
    TvkReWriCallName = Name;
    TvkReWriExcStr.clear();
}

void TCoreTvkThread::TvkReWriCallExc(const AnsiString& Message) {
    TvkReWriExcStr = "TvkReWri " + TvkReWriCallName + " " + Message;
}

void TCoreTvkThread::TvkReWriCallEnd(int Ndx) {
    TvkReWriFinTic = GetTickCount();
    if (TvkReWriFinTic >= TvkReWriCallTic) {
        const uint64_t d = TvkReWriFinTic - TvkReWriCallTic;
        // The sum and the maximum belong to the workplace being read, since TvkReWri sets them to
        // zero at its start.
        TvkReWriSumCntTic += d;
        if (d > TvkReWriMaxTic) {
            TvkReWriMaxTic = d;
            TvkReWriMaxName = TvkReWriCallName + " - " + (TvkNdxOk(Ndx) ? rec(Ndx).ModulName : AnsiString());
        }
    }
    // The text is not cleared after reporting. TvkReWriDevice still reads it to build its own
    // message when a device call has thrown.
    if (!TvkReWriExcStr.empty()) {
        if (TvkNdxOk(Ndx)) rec(Ndx).setText(&TModulRec::ReWriErrStr, TvkReWriExcStr);
        AddStrToLogFi(TvkReWriExcStr);
    }
}

template <typename F>
bool TCoreTvkThread::DeviceCall(const char* Name, int Ndx, F fn) {
    TvkReWriCallStart(Name);
    bool ok = false;
    try {
        ok = fn();
    } catch (const std::exception& e) {
        TvkReWriCallExc(e.what());
        // End has to run before the exception goes on, otherwise the failed call would be neither
        // timed nor logged.
        TvkReWriCallEnd(Ndx);
        throw;
    }
    TvkReWriCallEnd(Ndx);
    return ok;
}

// Swallows every exception, so a failed screen line or log write does not lose the rest of the
// read. Steps after the throwing line inside the same fn are skipped.
template <typename F>
void TCoreTvkThread::RecordStep(const AnsiString& Name, int Ndx, F fn) {
    TvkReWriCallStart(Name);
    try {
        fn();
    } catch (const std::exception& e) {
        TvkReWriCallExc(e.what());
    } catch (...) {
        TvkReWriCallExc("?");
    }
    TvkReWriCallEnd(Ndx);
}

void TCoreTvkThread::TvkReWriFiguresEnd() {
    // Keeps the largest sum of a single workplace read, not a total over the block.
    TvkReWriSumCntTicEnd = std::max(TvkReWriSumCntTicEnd.load(), TvkReWriSumCntTic);
    if (TvkReWriMaxTic > TvkReWriMaxTicEnd) {
        TvkReWriMaxTicEnd = TvkReWriMaxTic;
        // The name is a string and not atomic, so the debug window and this thread share it under
        // the mutex.
        std::lock_guard g(csNames);
        fMaxNameEnd = TvkReWriMaxName;
    }
}

AnsiString TCoreTvkThread::TvkReWriMaxNameEndGet() const {
    std::lock_guard g(csNames);
    return fMaxNameEnd;
}

void TCoreTvkThread::FiguresReset() {
    TvkReWriSumCntTicEnd = 0;
    TvkReWriMaxTicEnd = 0;
    TvkTimProcLenTicMax = 0;
    TvkTimProcDelTicMax = 0;
    std::lock_guard g(csNames);
    fMaxNameEnd.clear();
}

// ---- The minute read ----

void TCoreTvkThread::TvkReWri(int Ndx) {
    // Cleared before the first return, so the figures of the previous workplace cannot be counted
    // for this one.
    TvkReWriSumCntTic = 0;
    TvkReWriMaxTic = 0;
    TvkReWriMaxName.clear();
    if (!TvkNdxOk(Ndx)) return;
    TModulRec& r = rec(Ndx);
    // An inactive workplace leaves before any counter or time in its record is touched.
    if (!r.AktivityX) return;
    ++r.ReWriThrIncTestX;
    r.ReWriBeginOn = true;

    switch (r.ConMode) {
        case 1:  // data come over HTTP
            r.LastConnOk = Now();
            r.ReWriTimIncTestX = 0;
            return;
        case 2:  // data come from an XML-API peer
            r.ReWriBeginDT = Now();
            // Only a peer that has delivered something counts as alive; with an empty text
            // LastConnOk keeps its old time.
            if (!r.getText(&TModulRec::ApiLoad).empty()) {
                r.LastConnOk = Now();
                r.ReWriTimIncTestX = 0;
                if (r.ConnectOK) r.ClearTVk = true;
            }
            return;
        case 0:
            r.ReWriBeginDT = Now();
            r.ReWriTimIncTestX = 0;
            r.AnyReWriCnt = 0;
            r.AnyErrorCnt = 0;
            r.ReWriThrEndCntX = 0;
            r.ReWriAnyEnd = false;
            break;
        default:
            return;
    }

    // A workplace without a usable address or port never reaches the connection check below; it
    // gets simulated data instead.
    if (TvkIpAdrInvalid(r.getText(&TModulRec::IpAdresa)) || (r.ConMode == 0 && TvkPortInvalid(r.EthPort))) {
        TvkReWriRandom(Ndx);
        TvkReWriFiguresEnd();
        return;
    }
    // Only requests the connection. Unless it is up and identified by the check below, this minute
    // passes without a read and the next pass tries again.
    if (!r.ConnectOK) {
        r.BuildCiTvk = true;
        CoreDevEngine->TryConnectRequest();
        if (r.DevType == 3) return;
    }
    if (!r.EthVarnObj_InitOK || !r.ConnectOK) return;
    TvkReWriDevice(Ndx);
    TvkReWriFiguresEnd();
}

// Returns the count since the last accepted base, or 0 when the difference is implausible. With
// CntErr at 100, a difference of 100 is returned, while 101 or -1 is reported and gives 0. The
// base is not moved here: the caller stores the new reading afterwards in both cases, so one bad
// jump is reported once and counting goes on from the new value.
int32_t TCoreTvkThread::CntStep(int Ndx, int n, int32_t Value, bool errLogLine) {
    TModulRec& r = rec(Ndx);
    int32_t d = TvkCntDiff(Value, r.CntInRun[static_cast<size_t>(n)], r.CntMaxX);
    if (d >= 0 && d <= r.CntErr) return d;
    const AnsiString name = "In" + num(n) + " Cnt Err Save " + num(d);
    RecordStep(name, Ndx, [&] {
        // The flag adds a line to the error log and writes the file and table records separately;
        // the other counters use the single ModulMsg call.
        if (errLogLine) {
            CoreDevEngine->ModulMsgToLogFile(Ndx, 6, name + " " + num(d));
            CoreDevEngine->ModulMsgToDbLog(Ndx, 6, name);
            AddStrToLogFi(AnU8("Nepoužitelná hodnota cmdGetCouner ") + num(n) + " : " + num(d));
        } else {
            CoreDevEngine->ModulMsg(Ndx, 6, name);
        }
    });
    return 0;
}

// Reads the inputs and counters in a fixed order and records each before asking for the next. Stop
// means another attempt is pointless, Retry that the caller may start again from the top. Because
// each base moves right after its recording, a repeated attempt does not count the same pieces
// twice: with base 100 and reading 107 the first attempt records 7, and a second one that reads
// 107 again records 0.
TCoreTvkThread::TReadEnd TCoreTvkThread::TvkReWriPivex(int Ndx, TReadVals& v, AnsiString& err) {
    TModulRec& r = rec(Ndx);
    std::shared_ptr<ITarvoPlus> drv;
    {
        std::lock_guard g(r.Lock);
        drv = r.RPivex;
    }
    if (!drv) {
        err = "not Assigned Pivex";
        return TReadEnd::Stop;
    }
    // With a clone name one device serves two names: input 1 is the run signal of the clone and
    // input 2 that of the workplace itself. Counter 1 is then read but its count is not recorded.
    const bool clone = !r.CloneName.empty();
    const int32_t navy = clScrNavy;

    bool in1 = false;
    // A failure of this first call ends the read with Stop, while failures of the later calls ask
    // for another attempt.
    if (!DeviceCall("cmdGetInput 1", Ndx, [&] { return drv->cmdGetInput(1, in1); })) {
        err = "cmdGetInput 1";
        return TReadEnd::Stop;
    }
    if (r.In1OnOff) RecordStep("Save In1OnOff", Ndx, [&] { inputRec(Ndx, kLrtsInput, 1, st(in1)); });

    int32_t v1 = 0;
    if (!DeviceCall("cmdGetCounter 1", Ndx, [&] { return drv->cmdGetCounter(1, v1, false, true); })) {
        err = "cmdGetCounter 1";
        return TReadEnd::Retry;
    }
    RecordStep("cmdGetCounter 1", Ndx, [&] { CoreDevEngine->ModulMsgToLogFile(Ndx, 14, num(v1)); });
    const int32_t d1 = CntStep(Ndx, 1, v1, true);
    // Set before recording, so the start journal and SttWorkSwapProc get the count even when the
    // recording step fails.
    v.Cnt1 = d1;
    RecordStep("Scr+Save Cnt 1", Ndx, [&] {
        if (!clone) {
            ScrModulLine(Ndx, false, 'W', navy, "", d1, st(in1), st(in1), 1);
            inputRec(Ndx, kLrtsCounter, 1, d1);
            ++r.AnyReWriCnt;
        } else {
            // The clone's run signal is input 1 of this device.
            ScrModulLine(Ndx, true, 'W', navy, "", 0, st(in1), st(in1), 1);
            CoreDevEngine->InputToLogFile(Ndx, true, kLrtsCounter, 1, 0);
            // State lines carry -1 in the place where counter lines carry the count.
            ScrModulLine(Ndx, true, 'W', navy, "", -1, st(in1), st(in1), 2);
            CoreDevEngine->InputToLogFile(Ndx, true, kLrtsInput, 2, st(in1));
        }
    });
    // Has to stay behind CntStep and outside the recording step: CntStep compares with the old
    // base, and the base must move even if recording threw.
    r.CntInRun[1] = v1;
    r.CntInBak[1] = v1;

    bool in2 = false;
    if (!DeviceCall("cmdGetInput 2", Ndx, [&] { return drv->cmdGetInput(2, in2); })) {
        err = "cmdGetInput 2";
        return TReadEnd::Retry;
    }
    v.In2 = st(in2);
    // In this mode input 2 has a counter as well, and the run state follows from it: any count in
    // the minute means running. In the other modes the level of input 2 decides.
    if (r.No012WorkMode == 1) {
        RecordStep("Save Stt2", Ndx, [&] {
            inputRec(Ndx, kLrtsInput, 2, st(in2));
            ++r.AnyReWriCnt;
        });
        int32_t v2 = 0;
        if (!DeviceCall("cmdGetCounter 2", Ndx, [&] { return drv->cmdGetCounter(2, v2, false, true); })) {
            err = "cmdGetCounter 2";
            return TReadEnd::Retry;
        }
        const int32_t d2 = CntStep(Ndx, 2, v2, false);
        v.Cnt2 = d2;
        RecordStep("Scr+Save Cnt 2", Ndx, [&] {
            ScrModulLine(Ndx, false, 'W', navy, "", d2, st(in2), st(in2), 2);
            inputRec(Ndx, kLrtsCounter, 2, d2);
            r.SttRunPiv = d2 > 0;
            ++r.AnyReWriCnt;
        });
        r.CntInRun[2] = v2;
        r.CntInBak[2] = v2;
    } else {
        RecordStep("Scr+Save Stt 2", Ndx, [&] {
            if (!clone) {
                ScrModulLine(Ndx, false, 'W', navy, "", -1, st(in2), st(in2), 2);
                inputRec(Ndx, kLrtsInput, 2, st(in2));
                r.SttRunPiv = in2;
                ++r.AnyReWriCnt;
            } else {
                // The workplace's own name carries input 2 as its run signal.
                ScrModulLine(Ndx, false, 'W', navy, "", 0, st(in2), st(in2), 1);
                CoreDevEngine->InputToLogFile(Ndx, false, kLrtsCounter, 1, 0);
                ScrModulLine(Ndx, false, 'W', navy, "", -1, st(in2), st(in2), 2);
                CoreDevEngine->InputToLogFile(Ndx, false, kLrtsInput, 2, st(in2));
            }
        });
    }

    int32_t v3 = 0;
    if (!DeviceCall("cmdGetCounter 3", Ndx, [&] { return drv->cmdGetCounter(3, v3, false, true); })) {
        err = "cmdGetCounter 3";
        return TReadEnd::Retry;
    }
    const int32_t d3 = CntStep(Ndx, 3, v3, false);
    RecordStep("Scr+Save Cnt 3", Ndx, [&] {
        // A minute without a count on counter 3 leaves no line and no record, unlike counter 1,
        // which also records zeros.
        if (d3 == 0) return;
        ScrModulLine(Ndx, false, 'W', navy, "", d3, 1, 1, 3);
        inputRec(Ndx, kLrtsCounter, 3, d3);
        ++r.AnyReWriCnt;
    });
    r.CntInRun[3] = v3;
    r.CntInBak[3] = v3;

    bool in3 = false;
    if (!DeviceCall("cmdGetInput 3", Ndx, [&] { return drv->cmdGetInput(3, in3); })) {
        err = "cmdGetInput 3";
        return TReadEnd::Retry;
    }
    // Only the active state is recorded; an inactive input 3 leaves no trace.
    if (in3)
        RecordStep("Scr+Save Stt 3", Ndx, [&] {
            ScrModulLine(Ndx, false, 'W', navy, "", -1, 1, 1, 3);
            inputRec(Ndx, kLrtsInput, 3, 1);
            ++r.AnyReWriCnt;
        });
    return TReadEnd::Done;
}

// This device is not asked for its counts: they have been gathered in UlvarIn, and the read takes
// them out and sets them to zero. The call to the device only proves that it still answers.
TCoreTvkThread::TReadEnd TCoreTvkThread::TvkReWriUlvar(int Ndx, TReadVals& v, AnsiString& err) {
    TModulRec& r = rec(Ndx);
    if (r.UlvarIn[1].First) {
        err = "not Initialize";
        return TReadEnd::Stop;
    }
    std::shared_ptr<TEthVarnCliObj> cli = clientOf(r);
    // A liveness call: its text is not used.
    if (!DeviceCall("Ulvar info", Ndx, [&] {
            AnsiString info;
            return cli && cli->CmdGetInfo(info);
        })) {
        err = "Ulvar info";
        return TReadEnd::Retry;
    }
    // Declared outside the step so that the count already taken still reaches v.Cnt1 if recording
    // throws.
    int32_t d1 = 0;
    RecordStep("Ulvar save", Ndx, [&] {
        TUlvarInRec& a1 = r.UlvarIn[1];
        TUlvarInRec& a2 = r.UlvarIn[2];
        TUlvarInRec& a3 = r.UlvarIn[3];
        // Taken and zeroed before the first call that could fail, so the same count is not
        // recorded again in the next minute.
        d1 = a1.Count;
        a1.Count = 0;
        ScrModulLine(Ndx, false, 'W', clScrNavy, num(a1.LastVal), d1, 1, 1, 1);
        inputRec(Ndx, kLrtsCounter, 1, d1);
        ++r.AnyReWriCnt;
        v.In2 = st(a2.NewState);
        ScrModulLine(Ndx, false, 'W', clScrNavy, num(a2.LastVal), -1, st(a2.NewState), st(a2.NewState), 2);
        inputRec(Ndx, kLrtsInput, 2, st(a2.NewState));
        ++r.AnyReWriCnt;
        const int32_t d3 = a3.Count;
        a3.Count = 0;
        if (d3 != 0) {
            ScrModulLine(Ndx, false, 'W', clScrNavy, num(a3.LastVal), d3, 1, 1, 3);
            inputRec(Ndx, kLrtsCounter, 3, d3);
            ++r.AnyReWriCnt;
        }
    });
    v.Cnt1 = d1;
    return TReadEnd::Done;
}

// Runs up to three attempts for one workplace, then passes on the values, closes the start journal
// if due, and either confirms the connection or gives it up. Values that were not reached stay at
// -1. A device type other than 1, 2 or 3 reads nothing and ends as done on the first attempt.
void TCoreTvkThread::TvkReWriDevice(int Ndx) {
    TModulRec& r = rec(Ndx);
    const int type = r.DevType;
    TReadVals v;
    AnsiString err;
    bool done = false;
    bool raised = false;
    AnsiString raisedText;
    int attempt = 1;
    for (; attempt <= kAttempts; ++attempt) {
        err.clear();
        TReadEnd end = TReadEnd::Done;
        try {
            if (type == 1 || type == 2)
                end = TvkReWriPivex(Ndx, v, err);
            else if (type == 3)
                end = TvkReWriUlvar(Ndx, v, err);
        } catch (...) {
            raised = true;
            // Copied at once, because the next TvkReWriCallStart clears the text.
            raisedText = TvkReWriExcStr;
            break;
        }
        if (end == TReadEnd::Done) {
            done = true;
            break;
        }
        if (end == TReadEnd::Stop) break;
    }
    // After three failed attempts the loop leaves attempt at 4, so the number is capped.
    const int attempts = std::min(attempt, kAttempts);

    RecordStep("EvtStt", Ndx, [&] {
        CoreDevEngine->SttWorkSwapProc(Ndx, v.In2, v.Cnt2, v.Cnt1);
    });

    // The start journal ends once every workplace connected at the start has been read.
    if (StartInfoRun && v.Cnt1 != -1 && StartInfoCnt.fetch_sub(1) - 1 < 1 && StartInfoRun.exchange(false)) {
        StartInfoStrAdd(false, "-------------------");
        StartInfoStrAdd(false, AnU8("Uloženo do souboru : ") + An(DataDayLogPath()));
        StartInfoStrAdd(false, "-------------------");
        StartInfoStrAdd(false, "Start - OK");
    }

    if (done) {
        r.LastConnOk = Now();
        // A success on the second attempt is worth a line on the screen, but it is not counted as
        // an error.
        if (attempts > 1) AddLiToScrDT(retryLine(r, attempts), clScrPurple, false);
        return;
    }
    // Makes the next minute read request a new connection instead of reading again over this one.
    r.ConnectOK = false;
    AnsiString text;
    if (raised)
        text = AnU8("Výjimka při volání ") + raisedText;
    else if (!err.empty())
        text = AnU8("Chyba při čtení dat ") + err;
    else
        text = AnU8("Neošetřená chyba");
    RecordStep(text + " save", Ndx, [&] {
        AddLiToScrDT(text + AnU8(" zařízení ") + r.ModulName, clScrRed, false);
        CoreDevEngine->ModulMsg(Ndx, 6, text);
    });
    ++r.AnyErrorCnt;
    r.ClearTVk = true;
}

// A workplace whose address is not valid: minute data drawn at random, as a demonstration.
void TCoreTvkThread::TvkReWriRandom(int Ndx) {
    TModulRec& r = rec(Ndx);
    // The simulated device has no socket, so its connection state is drawn anew for each read;
    // when it comes out as disconnected, nothing is recorded for this minute.
    r.ConnectOK = CoreDevTime->Random(720) != 10;
    if (!r.ConnectOK) return;
    // Both stay at -1 if every attempt fails, and SttWorkSwapProc below then receives them as
    // values that were not read.
    int32_t cnt1 = -1, in2 = -1;
    AnsiString err;
    bool done = false;
    int attempt = 1;
    for (; attempt <= kAttempts; ++attempt) {
        err.clear();
        if (CoreDevTime->Random(120) == 20) {
            // Imitates a failed read, so that the retry and error messages appear without a
            // device. continue uses up one attempt.
            err = "GetRandomError";
            continue;
        }
        const bool on = CoreDevTime->Random(30) != 5;
        const int32_t c1 = on ? CoreDevTime->Random(5) + 2 : 0;
        RecordStep("Random save", Ndx, [&] {
            cnt1 = c1;
            ScrModulLine(Ndx, false, 'X', clScrNavy, "", c1, st(on), st(on), 1);
            inputRec(Ndx, kLrtsCounter, 1, c1);
            ++r.AnyReWriCnt;
            in2 = st(on);
            ScrModulLine(Ndx, false, 'X', clScrNavy, "", -1, st(on), st(on), 2);
            inputRec(Ndx, kLrtsInput, 2, st(on));
            ++r.AnyReWriCnt;
            const int32_t c3 = on && CoreDevTime->Random(100) == 1 ? CoreDevTime->Random(2) + 1 : 0;
            if (c3 != 0) {
                ScrModulLine(Ndx, false, 'X', clScrNavy, "", c3, st(on), st(on), 3);
                inputRec(Ndx, kLrtsCounter, 3, c3);
                ++r.AnyReWriCnt;
            }
        });
        done = true;
        break;
    }
    RecordStep("Random EvtStt", Ndx, [&] {
        CoreDevEngine->SttWorkSwapProc(Ndx, in2, 0, cnt1);
    });
    // Unlike the device path, a failure here leaves ConnectOK alone, since the next read draws it
    // again anyway.
    if (done) {
        if (attempt > 1) AddLiToScrDT(" " + retryLine(r, attempt), clScrPurple, false);
        return;
    }
    const AnsiString text = err + " " + LngAn("ErrorHWTarvexu", "Error HW Tarvexu") + " " + q(r.ModulName);
    RecordStep("Random err", Ndx, [&] {
        AddLiToScrDT(text, clScrRed, false);
        CoreDevEngine->ModulMsg(Ndx, 6, text);
    });
    ++r.AnyErrorCnt;
}
