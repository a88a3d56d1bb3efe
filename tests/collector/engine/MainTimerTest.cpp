/*
 * Drives the main timer's tick by hand: a test raises global request flags, moves the fake clock,
 * runs UdmTimProc and looks at what the tick did to flags, logs, screen lines and workplace
 * buffers. Sockets, windows and device connects are replaced by recorders, so no test here depends
 * on a network peer. Since the flags and counters are globals, they are put back before and after
 * each test. Many checks count ticks, because the timer deliberately spreads its work, serving one
 * workplace or one request at a time and leaving the rest for the next tick.
 */
#include "tests/collector/engine/EngineTestSupport.h"

#include "collector/devices/uCoreTvkHooks.h"
#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCoreExtSock.h"
#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uLogFiles.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using enginetest::EngineTest;
using testsupport::cp;
using testsupport::fixture;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// A socket object that is never touched: the main timer only asks whether one is assigned.
std::shared_ptr<TExtBarXapiObj> fakeSocketObj() {
    static int dummy;
    // The aliasing constructor with an empty owner gives a pointer that tests as non-null but owns
    // and deletes nothing. It points at an int, so reading any member through it would be
    // undefined behaviour.
    return std::shared_ptr<TExtBarXapiObj>(std::shared_ptr<void>(), reinterpret_cast<TExtBarXapiObj*>(&dummy));
}

// The sockets and their text as the main timer reaches them: nothing touches a socket, what the
// test watches is recorded. A send fails unless told otherwise.
struct FakeSockWork final : ICoreExtSockWork {
    void ExtSockEventProc(int ndx) override { served.push_back(ndx); }
    void MinExtSockProc(int) override {}
    void ExtSockSttTestProc(int) override {}
    int32_t ExtCliSockConDiscGo(int) override { return 0; }
    int SocketSend(int ndx, AnsiString& err, const AnsiString& text) override {
        // Without a handler the result is -1, a different failure from the 4 that stands for a
        // peer that is not connected.
        return onSend ? onSend(ndx, err, text) : -1;
    }
    // One counter serves all workplaces, so a test of send retries should use a single one.
    int32_t SendTimCnt(int) override { return sendTimCnt; }
    void SetSendTimCnt(int, int32_t value) override { sendTimCnt = value; }
    bool EvalAndBarStrToLog(int ndx, int32_t sig, const AnsiString& code, int32_t count) override {
        return onCode && onCode(ndx, sig, code, count);
    }
    void ExtTvkApiToLogFile(const AnsiString& name, const AnsiString& line, AnsiString& answer) override {
        if (onRecord) onRecord(name, line, answer);
    }
    std::vector<int> served;
    int32_t sendTimCnt = 0;
    std::function<int(int, AnsiString&, const AnsiString&)> onSend;
    std::function<bool(int, int32_t, const AnsiString&, int32_t)> onCode;
    std::function<void(const AnsiString&, const AnsiString&, AnsiString&)> onRecord;
};

// The timer's state lives in globals, so anything a test leaves raised would be served by the
// first tick of the next one. With the last second and minute at -1, the first tick counts as the
// start of a new minute.
void resetMainTimerGlobals() {
    UdmLastSec = UdmLastMin = -1;
    ErrCheckTime = 0.0;
    UdmTimErrCnt = 0;
    ExtSockEventGo = ExtBarStrAddGo = ExtBarNoConGo = false;
    ExtSockEventRun = MinExtSockRun = TryConnectRun = false;
    ExtSockEventNdx = MinExtSockNdx = TryConnectNdx = -1;
    SendMailStartGo = SendMailThrResGo = false;
    SendMailDeadline = MaxDateTime;
    TryConnectGo = false;
    EvtSttUpdateGo = ActRunUpdateGo = HttpCliUpdateGo = ErrTestGo = false;
    ScrFlushGo = ScrCountersGo = false;
    // A threshold far above any section's time here; the debug report test lowers it to 10.
    DebugMinTic = 10000000;
    UdmTmrDepth = 0;
}

// Fixture with a running monitor (state 2), recorded sockets and a timer object whose own Qt timer
// is not started, so that ticks come only from the test.
class MainTimerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CoreExtSockWork = &sock_;
        resetMainTimerGlobals();
        CommAliveTime = 0.0;
        MonitorStt = 2;
        timer_ = std::make_unique<TdmMainTimer>();
    }
    void TearDown() override {
        // The timer goes first, while its hook is still valid. The default hook must then return,
        // because sock_ dies with the fixture and the global pointer would be left dangling.
        timer_.reset();
        CoreExtSockWork = CoreExtSockWorkDefault();
        resetMainTimerGlobals();
        EngineTest::TearDown();
    }

    TModulRec& addTvk(const char* name, int conMode = 0) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = name;
        r.ConMode = conMode;
        return r;
    }
    // Address, port and an assigned object together make this a socket workplace; one made by
    // addTvk alone is passed over by the socket sweep.
    TModulRec& addSocketTvk(const char* name, int conMode) {
        TModulRec& r = addTvk(name, conMode);
        r.ExtBarXapiAdr = "127.0.0.1";
        r.ExtBarXapiPort = 10010;
        r.ExtBarXapiObj = fakeSocketObj();
        return r;
    }
    // Time moves before the tick runs, so the tick sees the new time. The default step equals the
    // interval of the real timer.
    void tick(int ms = 300) {
        clock_.advanceMs(ms);
        timer_->UdmTimProc();
    }
    // The records written into today's temporary day file.
    std::string tempFile() const { return readBytes(TempDayLogPath()); }
    bool screenHas(const std::string& text, int32_t color) {
        for (const auto& l : screen())
            if (contains(l.S, text) && l.Color == color) return true;
        return false;
    }

    std::unique_ptr<TdmMainTimer> timer_;
    FakeSockWork sock_;
};

// ---- Monitoring state ----

TEST_F(MainTimerTest, BeforeTheStartUpSucceededATickChangesNothing) {
    // State -1 stands for a start-up that has not succeeded. Every kind of work is requested, and
    // the start request must survive the tick instead of being used up.
    MonitorStt = -1;
    StartMonitoringGo = true;
    ScrMode = 2;
    AddLiToScr("waiting", 0, false);
    win_.mainWindow = true;
    tick();
    EXPECT_TRUE(win_.commAlive.empty());
    EXPECT_EQ(win_.flushes, 0);
    EXPECT_EQ(MonitorStt, -1);
    EXPECT_TRUE(StartMonitoringGo);
}

struct StartCase {
    const char* name;
    bool kordel;             // a Kordel.ini to start from; without it the start raises
    int32_t errCntAfter;     // UdmTimErrCnt after the start (5 before)
};

class MainTimerStartTest : public MainTimerTest, public ::testing::WithParamInterface<StartCase> {};

// State goes 0 to 2 on the first tick and 2 to 4 on the second, even when the start raises. The
// error count shows the difference: a raise adds one to the 5 set here, giving 6, while a good
// start clears it to 0.
TEST_P(MainTimerStartTest, AStartAndAStopRaisedTogetherAreServedOnTwoTicks) {
    const StartCase& c = GetParam();
    if (c.kordel) {
        QDir().mkpath(CfgGlobDirX);
        writeBytes(CfgGlobDirX + "Kordel.ini", fixture("engine/Kordel.ini"));
        writeBytes(CfgGlobDirX + "Quillon.ini", fixture("engine/Quillon.ini"));
        IniFiGl = std::make_unique<plat::IniFile>(CfgGlobDirX + "Kordel.ini");
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
    }
    MonitorStt = 0;
    UdmTimErrCnt = 5;
    StartMonitoringGo = StopMonitoringGo = true;
    // Despite its name this counts updates of the EvtStt status window, not screen flushes. It is
    // a reference, so it follows the recorder through all three ticks.
    const int& flushes = win_.statusUpdates[static_cast<size_t>(TCoreStatusWindow::EvtStt)];
    win_.statusShown[static_cast<size_t>(TCoreStatusWindow::EvtStt)] = true;
    // Left pending throughout: neither the starting tick, the stopping tick nor the stopped state
    // may serve it.
    EvtSttUpdateGo = true;

    tick();
    EXPECT_EQ(MonitorStt, 2);
    EXPECT_FALSE(StartMonitoringGo);
    EXPECT_TRUE(StopMonitoringGo);
    EXPECT_EQ(UdmTimErrCnt, c.errCntAfter);
    EXPECT_EQ(flushes, 0);  // the rest of the starting tick is skipped
    EXPECT_EQ(contains(tempFile(), "UdmTimer StartMonitoring IniFiGl = nil"), !c.kordel);
    if (c.kordel) {
        // A successful start also arms the error check two minutes ahead; the tolerance is one
        // second.
        EXPECT_NEAR(ErrCheckTime, Now() + 120.0 * OneSecond, OneSecond);
    }

    tick();
    EXPECT_EQ(MonitorStt, 4);
    EXPECT_FALSE(StopMonitoringGo);
    EXPECT_EQ(flushes, 0);
    tick();  // stopped: the running work stays off
    EXPECT_EQ(flushes, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, MainTimerStartTest,
                         ::testing::Values(StartCase{"Raises", false, 6}, StartCase{"Succeeds", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Failed sections ----

class MainTimerErrCountTest : public MainTimerTest, public ::testing::WithParamInterface<int> {};

// The count is judged only when the check time has passed, not at each failure. Ten failures are
// forgiven and the count restarts at 0; with eleven, FatalErrCnt becomes 20 and the closing
// message is logged.
TEST_P(MainTimerErrCountTest, MoreThanTenFailedSectionsBetweenTwoChecksEndTheProgram) {
    const int failures = GetParam();
    win_.statusShown[static_cast<size_t>(TCoreStatusWindow::EvtStt)] = true;
    win_.onStatusUpdate = [] { throw std::runtime_error("boom"); };
    tick();  // first minute step: the check is armed 2 minutes ahead
    // Set again from the present time so that the loop cannot reach it: eleven ticks of 300 ms
    // take only 3.3 s of the 120 s.
    ErrCheckTime = Now() + 120.0 * OneSecond;
    UdmTimErrCnt = 0;
    for (int i = 0; i < failures; ++i) {
        // A tick uses the request up, so raising it once per tick gives exactly one failed section
        // per tick.
        EvtSttUpdateGo = true;
        tick();
    }
    EXPECT_EQ(UdmTimErrCnt, failures);
    EXPECT_TRUE(contains(tempFile(), "UdmTimer fCoreEvtStt.UpdateRX boom"));
    // 121 s lies beyond the 120 s of the check and also begins a new minute. No update is
    // requested any more, so this tick adds no failure of its own.
    tick(121000);  // a new minute past the check
    EXPECT_EQ(FatalErrCnt, failures > 10 ? 20 : 0);
    EXPECT_EQ(UdmTimErrCnt, 0);
    EXPECT_EQ(contains(errLog(), cp("Program bude ukončen pro mnoho chyb v UdmTimProc")), failures > 10);
}

// The two sides of the limit: 10 is still allowed, 11 is not.
INSTANTIATE_TEST_SUITE_P(Counts, MainTimerErrCountTest, ::testing::Values(10, 11));

TEST_F(MainTimerTest, AnExceptionLeavingTheTickAndTheErrorTestCommandStayInsideTheTimerEvent) {
    ScrMode = 1;
    ScrCountersGo = true;
    win_.onCounters = [] { throw std::runtime_error("counters"); };
    ErrTestSw = true;
    Insp_Cmd_Err_Str = "R";
    ErrTestGo = true;
    clock_.advanceMs(300);
    // Called instead of tick(), because it is this outer handler that catches what leaves
    // UdmTimProc and writes it to the error log.
    timer_->tmrOnTimer();
    EXPECT_TRUE(contains(errLog(), "TdmMainTimer.tmrOnTimer counters"));
    EXPECT_TRUE(contains(errLog(), cp("Přišel povel k vyvolání chyby")));
    EXPECT_TRUE(contains(errLog(), "Exception - Error Test"));
    EXPECT_FALSE(ErrTestGo);
    EXPECT_EQ(UdmTimErrCnt, 1);
    // The nesting depth has to return to 0 even when an exception cuts the tick short.
    EXPECT_EQ(UdmTmrDepth, 0);
}

// While the error test keeps the day-log writer off, every minute says so.
TEST_F(MainTimerTest, StoppedDayLogWritingIsReportedEveryMinute) {
    const std::string notice = cp("!!! Test chyb: záznamy se neukládají do souborů");
    TempFiWriOff = true;
    for (int i = 0; i < 400; ++i) tick();  // two minutes in 300 ms ticks, and the first
    TempFiWriOff = false;
    // 400 ticks of 300 ms make 120 s, which crosses two minute borders; the first tick counts as a
    // new minute too, since the last minute starts at -1. That gives 1 + 2 = 3 notices.
    EXPECT_EQ(testsupport::countOf(errLog(), notice), 3u);
}

// An exception that escapes a slot of the main loop: a red line and an error-log entry while the
// main timer module exists, an error-log entry before, and the program goes on in both cases.
TEST_F(MainTimerTest, AnExceptionLeavingASlotBecomesARedLineAndAnErrorLogEntry) {
    // The case with the module has to come first, because the second pass destroys the timer for
    // good.
    for (const bool module : {true, false}) {
        SCOPED_TRACE(module);
        if (!module) timer_.reset();
        // Drops queued lines, so that the count below covers only this pass.
        CoreLmScr_Free();
        const std::string what = module ? "slot boom" : "early boom";
        bool after = false;
        QTimer::singleShot(0, [what] { throw std::runtime_error(what); });
        // Queued behind the throwing slot: it runs only if the event loop outlives the exception.
        QTimer::singleShot(0, [&after] { after = true; });
        // The limit of 20 rounds turns a lost event into a failed check instead of an endless
        // loop.
        for (int i = 0; i < 20 && !after; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(after);
        EXPECT_TRUE(contains(errLog(), module ? what : "Exception " + what));
        const std::vector<TCoreLmScrRec> lines = CoreLmScr_Take();
        ASSERT_EQ(lines.size(), module ? 1u : 0u);
        if (module) {
            EXPECT_TRUE(contains(lines[0].S, what));
            EXPECT_EQ(lines[0].Color, clScrRed);
        }
    }
}

// ---- Sweeps over the workplaces ----

TEST_F(MainTimerTest, SocketEventsOfThreeWorkplacesAreServedOnThreeTicksInIndexOrder) {
    // The indexes are A 0, NoSocket 1, B 2, ApiOwn 3 and C 4. Workplaces 1 and 3 are passed over
    // without costing a tick, so 0, 2 and 4 are served in three ticks.
    addSocketTvk("A", 0).ExtBarXapiObj_EventToTimer = true;
    addTvk("NoSocket").ExtBarXapiObj_EventToTimer = true;  // port -1: not a socket workplace
    addSocketTvk("B", 0).ExtBarXapiObj_EventToTimer = true;
    TModulRec& own = addSocketTvk("ApiOwn", 2);  // a peer with its own data: served elsewhere
    own.ApiMode = 2;
    own.ExtBarXapiObj_EventToTimer = true;
    addSocketTvk("C", 2).ExtBarXapiObj_EventToTimer = true;
    const std::vector<int>& served = sock_.served;
    ExtSockEventGo = true;
    tick();
    EXPECT_EQ(served, (std::vector<int>{0}));
    tick();
    tick();
    EXPECT_EQ(served, (std::vector<int>{0, 2, 4}));
    tick();
    EXPECT_EQ(served.size(), 3u);
    EXPECT_FALSE(ExtSockEventRun);
    // The event of the passed-over peer stays raised; this sweep must not swallow it.
    EXPECT_TRUE(aTvkCore[3].ExtBarXapiObj_EventToTimer);
}

TEST_F(MainTimerTest, TheConnectSweepTakesOneWorkplacePerTickAndStartsOverWhileRequested) {
    addTvk("Lis 1").BuildCiTvk = true;
    addTvk("Peer", 2).BuildCiTvk = true;
    addTvk("Lis 2").BuildCiTvk = true;
    std::vector<int> tried;
    // Only index 0 connects, so the sweep meets one success and one failure. The failure at index
    // 2 does not keep it from returning to index 0.
    devices_.connect = [&](int ndx) {
        tried.push_back(ndx);
        return ndx == 0;
    };
    TryConnectGo = true;
    tick();
    EXPECT_TRUE(screenHas(cp("Připojuje se k Lis 1 ..."), 0x008000));
    tick();
    EXPECT_TRUE(screenHas(cp("Chyba při připojování k Lis 2"), 0x0000FF));
    EXPECT_EQ(tried, (std::vector<int>{0, 2}));
    EXPECT_TRUE(aTvkCore[1].BuildCiTvk);  // not a device workplace
    aTvkCore[0].BuildCiTvk = true;         // asks again
    tick();
    EXPECT_EQ(tried, (std::vector<int>{0, 2, 0}));
    EXPECT_TRUE(TryConnectGo);
}

// ---- Reader and peer text ----

struct SplitCase {
    // One received text and what must become of it: codes go to the bar code evaluation, records
    // to the XML record handler, and left is what the buffer holds afterwards.
    const char* name;
    std::string received;
    std::vector<std::string> codes;
    std::vector<std::string> records;
    std::string left;
    bool tooLong;
};

class MainTimerSplitTest : public MainTimerTest, public ::testing::WithParamInterface<SplitCase> {};

// The whole text is put into the buffer at once and cut by a single tick. A line end is a CR, and
// only text before a CR is handed on.
TEST_P(MainTimerSplitTest, ReceivedTextIsCutIntoCodesAndRecords) {
    const SplitCase& c = GetParam();
    TModulRec& r = addSocketTvk("Lis 1", 0);
    r.ExtBarXapiObj_ReadBuff = c.received;
    std::vector<std::string> codes, records;
    sock_.onCode = [&](int ndx, int32_t sig, const AnsiString& code, int32_t count) {
        EXPECT_EQ(ndx, 0);
        EXPECT_EQ(sig, -1);
        EXPECT_EQ(count, -1);
        // Text arriving while the lines are evaluated goes behind the unfinished rest.
        if (codes.empty()) aTvkCore[0].ExtBarXapiObj_ReadBuff += "X";
        codes.push_back(code);
        return false;
    };
    // The answer is left empty, so these cases give the timer no reply to send.
    sock_.onRecord = [&](const AnsiString& name, const AnsiString& line, AnsiString&) {
        EXPECT_EQ(name, "Lis 1");
        records.push_back(line);
    };
    ExtBarStrAddGo = true;
    tick();
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(records, c.records);
    // The rest includes the X added during the first code, so "CX" means that the unfinished C was
    // kept and the later text placed behind it. Cases without a code get no X.
    EXPECT_EQ(r.ExtBarXapiObj_ReadBuff, c.left);
    EXPECT_EQ(contains(errLog(), "XApiEb6 len"), c.tooLong);
    // The request is used up even when an unfinished line stays in the buffer.
    EXPECT_FALSE(ExtBarStrAddGo);
}

// In RecordAfterJunk the "xx" before the record mark is dropped, and "<x>" without the mark counts
// as a code. In RecordMarkAfterTheCr the mark belongs to the next line, so K1 remains a code and
// the unended record waits. The last two cases are the limit itself: 1000 characters wait, 1001
// are dropped with an error-log entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainTimerSplitTest,
    ::testing::Values(
        SplitCase{"TwoCodesAndARest", "A\rB\rC", {"A", "B"}, {}, "CX", false},
        SplitCase{"RecordAfterJunk", "xx<data DateTime=\"1\"/>\r<x>\r", {"<x>"}, {"<data DateTime=\"1\"/>"}, "X", false},
        SplitCase{"RecordMarkAfterTheCr", "K1\r<data DateTime=\"1\"/>", {"K1"}, {}, "<data DateTime=\"1\"/>X", false},
        SplitCase{"ThousandCharsWait", std::string(1000, 'a'), {}, {}, std::string(1000, 'a'), false},
        SplitCase{"LongerIsDropped", std::string(1001, 'a'), {}, {}, "", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The product ids and serial numbers of devices identified between two ticks reach Kordel.ini
// together at the next tick; keys that cannot be written are each reported as a write failure.
TEST_F(MainTimerTest, KordelKeysOfTheDevicesAreWrittenTogetherByTheNextTick) {
    enginetest::BeepCounter beeps;
    const QString kordel = CfgGlobDirX + "Kordel.ini";
    ASSERT_TRUE(QDir().mkpath(CfgGlobDirX));
    // The section of Lis 2 already exists: its keys must join it behind EthPort, while Lis 1 and
    // Lis 3 get new sections at the end, in the order they were queued.
    const std::string before = "[Glob]\r\nRunMonAuto=1\r\n[ModulNameCfg - Lis 2]\r\nEthPort=10001\r\n";
    ASSERT_TRUE(writeBytes(kordel, before));
    IniFiGl = std::make_unique<plat::IniFile>(kordel);
    CoreDevRegister();
    for (int i = 1; i <= 3; ++i) {
        const AnsiString sec = "ModulNameCfg - Lis " + std::to_string(i);
        // A true result means only that the key was accepted for writing; the file is unchanged
        // until the tick.
        EXPECT_TRUE(CoreDevEngine->KordelIntegerToWrite(sec, "ProductID", 228));
        EXPECT_TRUE(CoreDevEngine->KordelIntegerToWrite(sec, "SerialNo", 100 + i));
    }
    EXPECT_EQ(readBytes(kordel), before);  // nothing yet under the device threads
    tick();
    EXPECT_EQ(readBytes(kordel),
              "[Glob]\r\nRunMonAuto=1\r\n[ModulNameCfg - Lis 2]\r\nEthPort=10001\r\nProductID=228\r\nSerialNo=102\r\n"
              "[ModulNameCfg - Lis 1]\r\nProductID=228\r\nSerialNo=101\r\n"
              "[ModulNameCfg - Lis 3]\r\nProductID=228\r\nSerialNo=103\r\n");
    EXPECT_EQ(KordelIniWritesWaiting(), 0u);
    EXPECT_EQ(FatalErrCnt, 0);

    // Kordel.ini cannot be replaced (a folder stands in its way), and a name that would break it.
    IniFiGl = std::make_unique<plat::IniFile>(CfgGlobDirX + "Blocked/Kordel.ini");
    ASSERT_TRUE(QDir().mkpath(CfgGlobDirX + "Blocked/Kordel.ini"));
    screen();
    CoreDevEngine->KordelIntegerToWrite("ModulNameCfg - Lis 4", "ProductID", 231);
    // The bracket inside the name would end the section header early.
    CoreDevEngine->KordelIntegerToWrite("ModulNameCfg - Lis]5", "SerialNo", 7);
    tick();
    int failures = 0;
    for (const auto& l : screen())
        if (l.S == cp("Pozor! - Nepodařilo se zapsat do soubouKordel.ini") && l.Color == clScrRed) ++failures;
    // Each key is reported by itself, although both were written by the same tick: two red lines,
    // two fatal counts and two beeps.
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(FatalErrCnt, 2);
    EXPECT_EQ(beeps.beeps(), 2);
    // Failed keys leave the queue as well, so they are not tried again on later ticks.
    EXPECT_EQ(KordelIniWritesWaiting(), 0u);
    IniFiGl.reset();
    CoreDevEngine = CoreDevEngineDefault();
}

// The tick that handles the record makes the first send; its reply then waits in NoConBuf and is
// tried once per tick. That makes 1 + 20 + 1 = 22 sends before the reply is dropped, the flag
// cleared and the counter set back to 0.
TEST_F(MainTimerTest, AReplyForADisconnectedPeerIsRetriedTwentyTimesThenDropped) {
    TModulRec& r = addSocketTvk("Peer", 2);
    r.ExtBarXapiObj_ReadBuff = "<data DateTime=\"2024-03-15 07:15:00\"/>\r";
    const int32_t& sendTimCnt = sock_.sendTimCnt;
    int sends = 0;
    sock_.onRecord = [](const AnsiString&, const AnsiString&, AnsiString& answer) { answer = "OK1"; };
    sock_.onSend = [&](int, AnsiString&, const AnsiString& text) {
        EXPECT_EQ(text, "OK1");
        ++sends;
        // The result a real socket object gives when it is not connected; it is what makes the
        // timer keep the reply for later.
        return 4;
    };
    ExtBarStrAddGo = true;
    tick();
    EXPECT_EQ(r.ExtBarXapiObj_NoConBuf, "OK1");
    EXPECT_TRUE(ExtBarNoConGo);
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(sendTimCnt, 20);
    EXPECT_EQ(r.ExtBarXapiObj_NoConBuf, "OK1");
    tick();  // the 21st attempt gives up
    EXPECT_EQ(sends, 22);
    EXPECT_TRUE(r.ExtBarXapiObj_NoConBuf.empty());
    EXPECT_FALSE(ExtBarNoConGo);
    EXPECT_EQ(sendTimCnt, 0);
    EXPECT_TRUE(contains(errLog(), "Nelze odeslat : OK1"));
    EXPECT_TRUE(contains(errLog(), "XApiEba3 not conn 20 : Peer IP:127.0.0.1 port:10010"));
}

// ---- Screen and windows ----

TEST_F(MainTimerTest, TheScreenIsFlushedByItsModeAndStatusWindowsOnlyWhenVisible) {
    const int& flushes = win_.flushes;
    const int& evtStt = win_.statusUpdates[static_cast<size_t>(TCoreStatusWindow::EvtStt)];
    const int& actRun = win_.statusUpdates[static_cast<size_t>(TCoreStatusWindow::ActRun)];
    // Empties the queue as a real window would; otherwise the last tick would find the same line
    // and flush again.
    win_.onFlush = [] { CoreLmScr_Take(); };
    win_.statusShown[static_cast<size_t>(TCoreStatusWindow::EvtStt)] = true;

    ScrMode = 0;
    ScrFlushGo = true;  // nothing queued: no flush, the request is used up
    EvtSttUpdateGo = true;
    tick();
    EXPECT_EQ(flushes, 0);
    EXPECT_FALSE(ScrFlushGo);
    EXPECT_EQ(evtStt, 0);  // mode 0 ends the tick before the windows

    // The EvtStt request raised under mode 0 was not used up, so this tick serves it without its
    // being raised again.
    ScrMode = 2;
    AddLiToScr("line", 0, false);
    ActRunUpdateGo = true;
    tick();
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(evtStt, 1);
    EXPECT_EQ(actRun, 0);
    EXPECT_FALSE(ActRunUpdateGo);  // a request for a hidden window is dropped
    tick();
    EXPECT_EQ(flushes, 1);
}

TEST_F(MainTimerTest, TheDebugReportListsSectionsOfTheThresholdOrLongerOnlyWhileWatched) {
    DebugMinTic = 10;
    bool& watching = win_.debugWatching;
    const std::vector<TCoreDebugReport>& shown = win_.debugReports;
    win_.mainWindow = true;
    win_.statusShown[static_cast<size_t>(TCoreStatusWindow::EvtStt)] = true;
    // The section's time is made here: moving the test clock by 12 ms while the update runs makes
    // it last 12, above the threshold of 10.
    win_.onStatusUpdate = [this] { clock_.advanceMs(12); };
    EvtSttUpdateGo = true;
    tick();
    EXPECT_TRUE(shown.empty());  // timed, not shown

    watching = true;
    EvtSttUpdateGo = true;
    tick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].lbl1.find("|12|fCoreEvtStt.UpdateRX") != std::string::npos) << shown[0].lbl1;
    EXPECT_EQ(shown[0].lbl4, "0|0|0|");  // no device threads
    EXPECT_EQ(shown[0].memo, (std::vector<AnsiString>{"12 fCoreEvtStt.UpdateRX"}));
    // The clock stands still during the other sections, so the sum is the 12 of this one.
    EXPECT_EQ(UdmLastTicSum, 12);

    // The same tick's report with the figures of two device threads.
    const TCoreDebugReport r =
        CoreDebugReportMake({{40, 3, "a", 5, 6}, {70, 15, "Lis 2", 7, 8}});
    // For each thread its first, fourth and fifth figures are shown, in the order given.
    EXPECT_EQ(r.lbl3, "40|5|6   70|7|8   ");
    // The number of threads, then the figures and name of the second one, whose 70 is above the 40
    // of the first.
    EXPECT_EQ(r.lbl4, "2|70|15|Lis 2");
    // The threshold of 10 applies to the second figure of a thread too: Lis 2 with 15 is listed,
    // "a" with 3 is not.
    EXPECT_EQ(r.memo, (std::vector<AnsiString>{"12 fCoreEvtStt.UpdateRX", "15 Lis 2"}));
}

// ---- Daily step ----

struct DailyCase {
    const char* name;
    bool share;
    const char* bakDir;  // relative to the test folder; "" leaves BakDataDir empty
};

class MainTimerDailyTest : public MainTimerTest, public ::testing::WithParamInterface<DailyCase> {};

// The copy needs both the share switch and a folder. The clock goes from 23:59:50 on 15 March to
// 00:00:01 on the 16th, and only the tick after midnight may copy.
TEST_P(MainTimerDailyTest, TheShareFolderIsRefreshedOnceAtTheFirstMinuteOfANewDay) {
    const DailyCase& c = GetParam();
    QDir().mkpath(CfgGlobDirX);
    writeBytes(CfgGlobDirX + "Kordel.ini", "[Glob]\r\nShareDataSw=1\r\n");
    ShareDataSw = c.share;
    BakDataDir = *c.bakDir ? tmp_.path() + c.bakDir : QString();
    addTvk("Lis 1");
    devices_.connect = [](int) { return true; };
    clock_.set(EncodeDateTime(2024, 3, 15, 23, 59, 50, 0));
    // Made anew after the clock was set, so that the timer begins its life on the evening of the
    // 15th and midnight is its first change of day.
    timer_ = std::make_unique<TdmMainTimer>();
    tick();
    EXPECT_FALSE(QFile::exists(BakDataDir + "Kordel.ini"));
    clock_.set(EncodeDateTime(2024, 3, 16, 0, 0, 1, 0));
    // A pending connect serves as a probe: it is cleared only if the tick goes on after the daily
    // step, even when that step failed.
    aTvkCore[0].BuildCiTvk = true;
    TryConnectGo = true;
    tick();
    const bool copied = c.share && *c.bakDir;
    EXPECT_EQ(QFile::exists(BakDataDir + "Kordel.ini"), copied);
    // Ostiva.ini is expected in the share folder as well, although the test itself writes only
    // Kordel.ini.
    EXPECT_EQ(QFile::exists(BakDataDir + "Ostiva.ini"), copied);
    // The rest of the tick still ran.
    EXPECT_FALSE(aTvkCore[0].BuildCiTvk);
    if (c.share && !*c.bakDir) {
        EXPECT_TRUE(contains(errLog(), "IniFilesToShareDir"));
    }
    if (copied) {
        // With the copy removed, a new minute of the same day would show a second refresh by
        // bringing it back.
        QFile::remove(BakDataDir + "Kordel.ini");
        tick(60000);
        EXPECT_FALSE(QFile::exists(BakDataDir + "Kordel.ini"));  // once a day
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MainTimerDailyTest,
                         ::testing::Values(DailyCase{"Shared", true, "share/"}, DailyCase{"NotShared", false, "share/"},
                                           DailyCase{"NoFolder", true, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The module ----

TEST_F(MainTimerTest, RegisteredAsTheMainTimerModuleItRunsEvery300MsOnceActive) {
    MainTimerRegister();
    ASSERT_TRUE(CoreModuleCreate(TCoreModuleId::MainTimer));
    auto* t = dynamic_cast<TdmMainTimer*>(CoreModule(TCoreModuleId::MainTimer));
    ASSERT_NE(t, nullptr);
    // Creating the module does not start it; ticks begin only with SetActive.
    EXPECT_FALSE(t->tmrComp.isActive());
    t->SetActive(true);
    EXPECT_TRUE(t->tmrComp.isActive());
    EXPECT_EQ(t->tmrComp.interval(), 300);
    // The module registry holds the object, so it is released here and t must not be used
    // afterwards.
    CoreModuleFree(TCoreModuleId::MainTimer);
}

}  // namespace
