// The device thread: its 100 ms cycle (hand-overs of the socket events), the minute pass and
// the minute read of a Pivex module or Tarvex terminal, an Ulvar module and a simulated device,
// driven by calling the routines after moving the clock.
#include "collector/devices/uCoreRovel.h"
#include "collector/devices/uCoreTvkThread.h"
#include "collector/devices/uTvkOnEvent.h"
#include "collector/devices/ussTarvoPlus.h"
#include "common/uLogFiles.h"
#include "tests/collector/devices/DevHooksFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>

using devtest::DevTest;
using drivertest::Frame;
using testsupport::cp;
using testsupport::readBytes;

namespace {

// A terminal driver whose reads are scripted: every call succeeds with the values below unless
// its script says 'f' (returns false) or 'x' (throws) for that call.
class FakePivex : public TTarvoPlus {
public:
    FakePivex() : TTarvoPlus(0x31, 0) {}
    // The scripted value is assigned inside the lambda, so a failing or throwing call leaves the
    // caller's variable untouched.
    bool cmdGetInput(int n, bool& s) override { return step("cmdGetInput " + std::to_string(n), [&] { s = in[n]; }); }
    bool cmdGetCounter(int n, int32_t& v, bool, bool) override {
        return step("cmdGetCounter " + std::to_string(n), [&] { v = cnt[n]; });
    }
    // Keyed by the full call name with its number, such as "cmdGetCounter 1". Each call takes one
    // character from the front, so {'f', 'f'} fails the first two calls and lets the third
    // succeed; an exhausted or absent script means success.
    std::map<std::string, std::deque<char>> script;
    // Holds the names in call order, failed and throwing calls included, because step() records
    // the name before it looks at the script.
    std::vector<std::string> log;
    // Indexed directly by the input or counter number 1 to 3; slot 0 only keeps the numbering
    // aligned.
    bool in[4] = {false, false, false, false};
    int32_t cnt[4] = {0, 0, 0, 0};

private:
    // Runs one scripted call: records it, takes its outcome and calls set only on success. The
    // outcome is popped before it takes effect, so a throw also uses up its entry and the next
    // attempt sees the following one.
    template <typename F>
    bool step(const std::string& name, F set) {
        log.push_back(name);
        auto& s = script[name];
        char what = s.empty() ? 'o' : s.front();
        if (!s.empty()) s.pop_front();
        if (what == 'x') throw std::runtime_error("boom");
        if (what == 'f') return false;
        set();
        return true;
    }
};

// Collects the acknowledge code of each frame dispatched to it, so a test can check both how many
// frames arrived and of which kind.
struct CountingSink : IVarnelAutoTxSink {
    bool AutoTxReceived_e(AnsiString&, const TVarnelFormat97& f) override {
        acks.push_back(f.INST_ACK);
        return true;
    }
    std::vector<int> acks;
};

// The time prefix of the expected screen lines: the test clock stands at 07:15:02, and the tab
// separates the time from the text.
const char* kThreadNow = "2024-03-15 07:15:02\t";

class DevThreadTest : public DevTest {
protected:
    // A connected and identified Pivex workplace whose counters stood at 100, 200 and 300.
    std::shared_ptr<FakePivex> connectedPivex(TModulRec& r) {
        // The workplace and the driver get the same counters, so a read without further changes
        // finds a difference of 0. The address and port are valid, which keeps the workplace from
        // being treated as a simulated device.
        auto drv = TMyInterfacedObject::Create<FakePivex>();
        r.IpAdresa = "127.0.0.3";
        r.GroupName = "G";
        r.EthPort = 10001;
        r.DevType = 1;
        r.ConnectOK = true;
        r.EthVarnObj_InitOK = true;
        // The counter wraps after 65535, and a difference above CntErr is taken for a reading
        // error: 100 to 130 counts 30, while 100 to 40000 gives 39900, which is over 32767 and is
        // reported instead of recorded.
        r.CntMaxX = 65535;
        r.CntErr = 32767;
        for (int i = 1; i <= 3; ++i) {
            r.CntInRun[i] = 100 * i;
            drv->cnt[i] = 100 * i;
        }
        // The workplace and the test share the driver, so a test can still change its values and
        // script after this call.
        r.RPivex = drv;
        return drv;
    }
    std::string dated(const char* color, const std::string& text) { return std::string(color) + " " + kThreadNow + text; }

    // Constructed with the fixture and never started: the tests call its routines on their own
    // thread, so each step is finished when the call returns.
    TCoreTvkThread thr_{0};
};

}  // namespace

// A value below the previous one means the counter wrapped: 65530 to 4 is 4 + 65536 - 65530 = 10.
// A previous value of -1 stands for no reading yet and gives 0, so the first reading is not
// counted as production. Large forward steps are returned as they are; judging them is left to the
// caller.
TEST(TvkCntDiff, CountsAcrossTheWrapAndNotWithoutAPreviousReading) {
    struct Case {
        int32_t prev, value, diff;
    } cases[] = {{100, 130, 30}, {65530, 4, 10}, {-1, 500, 0}, {7, 7, 0}, {100, 40000, 39900}, {0, 65535, 65535}};
    for (const auto& c : cases) EXPECT_EQ(TvkCntDiff(c.value, c.prev, 65535), c.diff) << c.prev << " -> " << c.value;
}

TEST_F(DevThreadTest, MinutePassRunsOnceAMinuteInItsFirstTenSecondsFromThreeSecondsAfterCreation) {
    TModulRec& r = rec();
    r.ConMode = 1;  // a pass only stamps the workplace: ReWriThrIncTestX counts the passes
    // The passes column is cumulative. The pass at 07:15:05.500 moves the next one to
    // 07:16:00.500, so 07:16:00.200 is too early and 07:16:09.900 runs. That sets 07:17:04.900,
    // but the next cycle comes at second 10, so the third pass happens only at 07:18:09.
    struct Step {
        int min, sec, msec;
        int passes;
    } steps[] = {
        {15, 4, 0, 0},    // created 07:15:02: not before 07:15:05
        {15, 5, 500, 1},  // the first cycle after it in seconds 0..9
        {15, 9, 0, 1},    // next pass not before now + 55 s
        {16, 0, 200, 1},
        {16, 9, 900, 2},  // second 9 still counts
        {17, 10, 0, 2},   // second 10 does not: the pass waits for the next minute
        {18, 9, 0, 3},
    };
    for (const Step& s : steps) {
        clock_.set(EncodeDateTime(2024, 3, 15, 7, s.min, s.sec, s.msec));
        thr_.TvkTimProc();
        EXPECT_EQ(r.ReWriThrIncTestX, s.passes) << "07:" << s.min << ":" << s.sec;
    }
    EXPECT_EQ(LastCommTime.load(), EncodeDateTime(2024, 3, 15, 7, 18, 9, 0));

    // A thread whose block lies beyond the table idles.
    TCoreTvkThread second(1);
    // The block of thread 1 starts at workplace index 20, beyond the table. By 07:19:01 a pass is
    // due by the clock, yet the count stays at 3 because the thread has no workplace to stamp.
    EXPECT_EQ(second.TvkThrMin, 20);
    clock_.set(EncodeDateTime(2024, 3, 15, 7, 19, 1, 0));
    second.TvkTimProc();
    EXPECT_EQ(r.ReWriThrIncTestX, 3);
}

// Between socket events the thread sleeps until the minute pass is due, at most half a second
// at a time; the due moment follows the same rule as the pass itself.
TEST_F(DevThreadTest, AnIdleThreadSleepsUntilItsMinutePassIsDue) {
    rec().ConMode = 1;  // a pass only stamps the workplace
    // The pass needs a time later than InitTime, hence the extra millisecond: from 15:02 to 15:05
    // it is 3000 + 1. When InitTime falls outside seconds 0 to 9, or the current second is already
    // past 9, the next full minute counts instead: from 15:08 with InitTime 15:10 it is 52000,
    // without the extra one.
    struct Case {
        int min, sec, msec;     // now, 07:mm:ss.zzz
        int iMin, iSec, iMsec;  // InitTime
        int64_t due;
    } cases[] = {
        {15, 2, 0, 15, 5, 0, 3001},       // a new thread: 3 s after its creation, still in 0 .. 9
        {15, 5, 500, 15, 5, 0, 0},        // due now
        {15, 5, 500, 16, 0, 500, 55001},  // just passed: InitTime = now + 55 s
        {15, 8, 0, 15, 9, 500, 1501},
        {15, 8, 0, 15, 10, 0, 52000},     // InitTime at second 10: the next minute
        {15, 30, 0, 15, 5, 0, 30000},
        {15, 59, 999, 15, 5, 0, 1},
        {59, 40, 0, 59, 50, 0, 20000},    // into the next hour
    };
    for (const Case& c : cases) {
        const TDateTime now = EncodeDateTime(2024, 3, 15, 7, c.min, c.sec, c.msec);
        const TDateTime init = EncodeDateTime(2024, 3, 15, 7, c.iMin, c.iSec, c.iMsec);
        EXPECT_EQ(TCoreTvkThread::MinutePassDueInMs(now, init), c.due) << c.min << ":" << c.sec << "." << c.msec;
        clock_.set(now);
        // Set anew for each case, because the pass run at the end of the previous case has moved
        // it on.
        thr_.InitTime = init;
        // The cap decides for long waits such as 3001 ms; for 0 or 1 ms the due moment itself is
        // returned.
        EXPECT_EQ(thr_.NextWakeMs(), std::min<int64_t>(c.due, TCoreTvkThread::IdleWakeMs));
        // Woken at the due moment, the cycle runs the pass (and not a moment before).
        if (c.due > 0) {
            // One millisecond before the due moment, where the cycle must not run the pass.
            // TDateTime counts days, hence the division. A case that is due at once has no such
            // earlier moment and skips this part.
            clock_.set(now + static_cast<double>(c.due - 1) / MSecsPerDay);
            const int32_t passes = rec().ReWriThrIncTestX;
            thr_.TvkTimProc();
            EXPECT_EQ(rec().ReWriThrIncTestX, passes);
        }
        clock_.set(now + static_cast<double>(c.due) / MSecsPerDay);
        const int32_t passes = rec().ReWriThrIncTestX;
        thr_.TvkTimProc();
        EXPECT_EQ(rec().ReWriThrIncTestX, passes + 1);
    }
}

// The device thread carries the sockets of its own workplaces: it connects and identifies a
// device while no other thread runs an event loop.
TEST_F(DevThreadTest, TheDeviceThreadServesItsSocketsWithoutTheMainLoop) {
    // Switched before TryRovelConnect starts the connection, so that the socket is served from the
    // device thread; the test thread below only polls and runs no event loop.
    TvkReactorsOnEventLoop(false);
    CoreDevTime = CoreDevTimeDefault();  // real pauses, which run the reactor
    varnelsim::DeviceConfig c;
    c.host = "127.0.0.3";
    c.port = 0;  // the demo may hold 127.0.0.3:10001
    c.kind = varnelsim::DeviceKind::Pivex;
    std::string err;
    dev_ = sim_.addDevice(c, &err);
    ASSERT_GE(dev_, 0) << err;
    ASSERT_TRUE(sim_.start(&err)) << err;
    TModulRec& r = rec();
    r.IpAdresa = "127.0.0.3";
    // With port 0 in the configuration the simulator gets a free port, known only after start(),
    // so the workplace takes it from there.
    r.EthPort = sim_.port(dev_);
    ASSERT_TRUE(TryRovelConnect(0));

    TCoreTvkThread thr(0);
    thr.Start();
    // Measured with the steady clock, because the test clock stands still and would never reach a
    // deadline. A device that does not connect makes the test fail after ten seconds instead of
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!r.ConnectOK && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // The thread is stopped and joined before the results are checked, so the workplace no longer
    // changes under the expectations.
    thr.Terminate();
    thr.WaitFor();
    EXPECT_TRUE(r.ConnectOK);
    EXPECT_EQ(r.DevType, 1);
    EXPECT_TRUE(sim_.waitRequests(dev_, 11));
}

// One minute read: the settings and device values going in, then the exact sequence of engine
// calls expected. Slot 0 of in and cnt is unused. The previous counters are those of
// connectedPivex: 100, 200 and 300.
struct ReadCase {
    const char* name;
    bool in1OnOff;
    int workMode;
    const char* clone;
    bool in[4];
    int32_t cnt[4];
    std::vector<std::string> calls;
    // In these cases it equals the number of "row" calls without the state row of input 1: the
    // case In1RecordedAndInput3 has five rows and expects 4. With a clone name no rows are written
    // and it stays 0.
    int32_t anyReWriCnt;
    bool runPiv;
};

class DevThreadReadTest : public DevThreadTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DevThreadReadTest, MinuteReadRecordsInputsAndCounterDifferences) {
    const ReadCase& c = GetParam();
    TModulRec& r = rec();
    auto drv = connectedPivex(r);
    r.In1OnOff = c.in1OnOff;
    r.No012WorkMode = c.workMode;
    r.CloneName = c.clone;
    for (int i = 1; i <= 3; ++i) {
        drv->in[i] = c.in[i];
        drv->cnt[i] = c.cnt[i];
    }
    // Reads the workplace directly, without the timing rules of the minute pass.
    thr_.TvkReWri(0);

    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(r.AnyReWriCnt, c.anyReWriCnt);
    EXPECT_EQ(r.SttRunPiv, c.runPiv);
    EXPECT_TRUE(r.ConnectOK);
    // The comparison can be exact because the test clock does not move during the read.
    EXPECT_EQ(r.LastConnOk.load(), Now());
    for (int i = 1; i <= 3; ++i) {
        if (i == 2 && c.workMode != 1) continue;  // counter 2 is read only in work mode 1
        // The new reading becomes the base of the next difference even when the step was rejected:
        // in ImplausibleStep 40000 is stored although its 39900 pieces were not recorded.
        // Otherwise each later read would report the same jump again.
        EXPECT_EQ(r.CntInRun[i], c.cnt[i]) << i;
        EXPECT_EQ(r.CntInBak[i], c.cnt[i]) << i;
    }
    EXPECT_EQ(thr_.TvkReWriSumCntTicEnd, 0u);  // the clock stands: every call took 0 ms
}

// The stt call carries input 2, the difference of counter 2 and that of counter 1; -1 means
// counter 2 was not read, so the 999 in Plain has no effect. In ImplausibleStep counter 3 goes
// from 300 to 250, which reads as a wrap of 65486 and is only reported, while counter 1 is
// recorded as 0. In Clone the difference 107 - 100 = 7 reaches only the stt call, and the log
// records carry 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevThreadReadTest,
    ::testing::Values(
        ReadCase{"Plain", false, 0, "", {0, 1, 1, 0}, {0, 130, 999, 300},
                 {"msg14 130", "log 0x60 in1 30", "row 0x60 in1 30", "log 0x31 in2 1", "row 0x31 in2 1", "stt 1 -1 30"},
                 2, true},
        ReadCase{"In1RecordedAndInput3", true, 0, "", {0, 0, 0, 1}, {0, 110, 200, 305},
                 {"log 0x31 in1 0", "row 0x31 in1 0", "msg14 110", "log 0x60 in1 10", "row 0x60 in1 10",
                  "log 0x31 in2 0", "row 0x31 in2 0", "log 0x60 in3 5", "row 0x60 in3 5", "log 0x31 in3 1",
                  "row 0x31 in3 1", "stt 0 -1 10"},
                 4, false},
        ReadCase{"Input2Counter", false, 1, "", {0, 1, 0, 0}, {0, 100, 203, 300},
                 {"msg14 100", "log 0x60 in1 0", "row 0x60 in1 0", "log 0x31 in2 0", "row 0x31 in2 0",
                  "log 0x60 in2 3", "row 0x60 in2 3", "stt 0 3 0"},
                 3, true},
        ReadCase{"ImplausibleStep", false, 0, "", {0, 1, 0, 0}, {0, 40000, 200, 250},
                 {"msg14 40000", "msg6 In1 Cnt Err Save 39900 39900", "rowmsg6 In1 Cnt Err Save 39900",
                  "log 0x60 in1 0", "row 0x60 in1 0", "log 0x31 in2 0", "row 0x31 in2 0",
                  "msg6 In3 Cnt Err Save 65486", "rowmsg6 In3 Cnt Err Save 65486", "stt 0 -1 0"},
                 2, false},
        ReadCase{"Clone", false, 0, "Lis 1b", {0, 1, 0, 0}, {0, 107, 200, 300},
                 {"msg14 107", "clone 0x60 in1 0", "clone 0x31 in2 1", "log 0x60 in1 0", "log 0x31 in2 0",
                  "stt 0 -1 7"},
                 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevThreadTest, ImplausibleCounterOneIsAlsoWrittenToTheErrorLog) {
    auto drv = connectedPivex(rec());
    // Falling from 100 to 50 looks like a wrap: 50 + 65536 - 100 = 65486, above the limit of
    // 32767. The searched text must match the logged wording exactly, its spelling included.
    drv->cnt[1] = 50;
    thr_.TvkReWri(0);
    EXPECT_NE(errLog().find(cp("Nepoužitelná hodnota cmdGetCouner 1 : 65486")), std::string::npos);
}

TEST_F(DevThreadTest, MinuteReadLinesShowCountAndStateOnTheScreen) {
    auto drv = connectedPivex(rec());
    drv->in[1] = true;
    drv->cnt[1] = 130;
    thr_.TvkReWri(0);
    const auto lines = screen();
    // One line for each of inputs 1 and 2; input 3 is off and its counter unchanged, so it gets
    // none. The last columns are the input number, the count and the state. Counter 2 is not read
    // here, so its count shows as a dash.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "800000 T 2024-03-15 07:15:02\t" + cp("<< vys >> přij <<") +
                            "\tLis 1\tG\t127.0.0.3\t10001\t1\t30\t- 1 -\t");
    EXPECT_EQ(lines[1], "800000 T 2024-03-15 07:15:02\t" + cp("<< vys >> přij <<") +
                            "\tLis 1\tG\t127.0.0.3\t10001\t2\t - \t- 0 -\t");
}

// One scripted failure and its outcome. Each attempt begins with cmdGetInput 1, so input1Calls is
// the number of attempts made.
struct FailCase {
    const char* name;
    std::map<std::string, std::deque<char>> script;
    size_t input1Calls;
    bool done;
    std::string line;  // the coloured screen line of the outcome
};

class DevThreadFailTest : public DevThreadTest, public ::testing::WithParamInterface<FailCase> {};

// An abandoned read drops the connection, asks for the workplace to be cleared, counts one error
// and resets the time of the last good connection. A read that succeeds on a later attempt leaves
// all of that alone and only reports the attempt on the screen.
TEST_P(DevThreadFailTest, FailedCallsAreRetriedUpToThreeTimesOrEndTheRead) {
    const FailCase& c = GetParam();
    TModulRec& r = rec();
    auto drv = connectedPivex(r);
    drv->script = c.script;
    thr_.TvkReWri(0);

    size_t in1 = 0;
    for (const auto& l : drv->log) in1 += l == "cmdGetInput 1";
    EXPECT_EQ(in1, c.input1Calls);
    EXPECT_EQ(r.ConnectOK, c.done);
    EXPECT_EQ(r.ClearTVk, !c.done);
    EXPECT_EQ(r.AnyErrorCnt, c.done ? 0 : 1);
    EXPECT_TRUE(has(screen(), c.line)) << c.line;
    const auto cs = calls();
    if (!c.done) {
        // Cuts the message out of the screen line, between the tab and the word before the
        // workplace name, because the database message carries no name. From "...\tChyba při čtení
        // dat cmdGetInput 1 zařízení Lis 1" it keeps "Chyba při čtení dat cmdGetInput 1".
        const std::string text = c.line.substr(c.line.find('\t') + 1, c.line.rfind(cp(" zařízení")) - c.line.find('\t') - 1);
        EXPECT_EQ(cs.back(), "rowmsg6 " + text);
        EXPECT_EQ(r.LastConnOk.load(), NeverDateTime);
    }
}

// A refusal of the very first call ends the read without a retry. A counter that returns false
// restarts the read from input 1, three attempts in all: two failures still succeed, the third
// ends it. An exception ends the read at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevThreadFailTest,
    ::testing::Values(
        FailCase{"FirstInputFalseEndsAtOnce", {{"cmdGetInput 1", {'f'}}}, 1, false,
                 "0000FF 2024-03-15 07:15:02\t" + cp("Chyba při čtení dat cmdGetInput 1 zařízení Lis 1")},
        FailCase{"CounterFalseTwiceThenRead", {{"cmdGetCounter 1", {'f', 'f'}}}, 3, true,
                 "800080 2024-03-15 07:15:02\t" + cp("Čtení HW Tarvexu \"Lis 1\" na 3 pokus")},
        FailCase{"CounterFalseThreeTimes", {{"cmdGetCounter 1", {'f', 'f', 'f'}}}, 3, false,
                 "0000FF 2024-03-15 07:15:02\t" + cp("Chyba při čtení dat cmdGetCounter 1 zařízení Lis 1")},
        FailCase{"CallRaises", {{"cmdGetInput 2", {'x'}}}, 1, false,
                 "0000FF 2024-03-15 07:15:02\t" + cp("Výjimka při volání TvkReWri cmdGetInput 2 boom zařízení Lis 1")}),
    [](const auto& info) { return std::string(info.param.name); });

// The text names the routine, the call and the exception, and is both kept in the workplace and
// written to the error log.
TEST_F(DevThreadTest, RaisedCallIsLoggedAndLeftForTheTimerThread) {
    auto drv = connectedPivex(rec());
    drv->script["cmdGetCounter 3"] = {'x'};
    thr_.TvkReWri(0);
    EXPECT_EQ(rec().getText(&TModulRec::ReWriErrStr), "TvkReWri cmdGetCounter 3 boom");
    EXPECT_NE(errLog().find("TvkReWri cmdGetCounter 3 boom"), std::string::npos);
}

TEST_F(DevThreadTest, FailingRecordingStepIsLoggedAndTheReadGoesOn) {
    TModulRec& r = rec();
    auto drv = connectedPivex(r);
    drv->cnt[1] = 130;
    // Throws only for the counter records; the state records still go through, which shows that
    // one failing step does not stop the others.
    onInputToLogFile = [](uint16_t sub) {
        if (sub == 0x60) throw std::runtime_error("disk full");
    };
    thr_.TvkReWri(0);
    EXPECT_TRUE(r.ConnectOK);
    EXPECT_EQ(r.LastConnOk.load(), Now());
    EXPECT_EQ(r.CntInRun[1], 130);  // the base moves on even so
    EXPECT_EQ(r.getText(&TModulRec::ReWriErrStr), "TvkReWri Scr+Save Cnt 1 disk full");
    // The three inputs and counters 1 and 3; counter 2 is not read in this work mode.
    EXPECT_EQ(drv->log.size(), 5u);  // every call of the read was made
}

// Mode 1 only gets its time stamped. Mode 2 is stamped and cleared only when ApiLoad holds a name.
// In mode 0 a workplace without a connection requests one, even if it was identified before; one
// that is connected but not yet identified is left waiting. A switched-off workplace is not even
// counted.
TEST_F(DevThreadTest, UnreadableWorkplacesAreStampedOrAskedToConnect) {
    struct Case {
        const char* name;
        int conMode;
        int devType;
        bool connected, initOk, aktivity;
        const char* apiLoad;
        bool lastConnOk, buildCi, clear;
        int incTest;
    } cases[] = {
        {"Http", 1, 0, true, false, true, "", true, false, false, 1},
        {"PeerWithData", 2, 0, true, false, true, "Lis 9", true, false, true, 1},
        {"PeerWithoutData", 2, 0, false, false, true, "", false, false, false, 1},
        {"NotConnected", 0, 1, false, false, true, "", false, true, false, 1},
        {"UlvarNotConnected", 0, 3, false, true, true, "", false, true, false, 1},
        {"NotIdentified", 0, 1, true, false, true, "", false, false, false, 1},
        {"SwitchedOff", 0, 1, false, false, false, "", false, false, false, 0},
    };
    for (const auto& c : cases) {
        // Each case starts with a new table, so nothing carries over from the previous one.
        // Clearing destroys the old record, which is why the reference is taken anew.
        aTvkCore.clear();
        TModulRec& r = addTvk("Lis 1");
        r.IpAdresa = "127.0.0.3";
        r.EthPort = 10001;
        r.ConMode = c.conMode;
        r.DevType = c.devType;
        r.ConnectOK = c.connected;
        r.EthVarnObj_InitOK = c.initOk;
        r.AktivityX = c.aktivity;
        r.ApiLoad = c.apiLoad;
        connectRequests = 0;
        thr_.TvkReWri(0);
        EXPECT_EQ(r.LastConnOk.load() == Now(), c.lastConnOk) << c.name;
        EXPECT_EQ(r.BuildCiTvk, c.buildCi) << c.name;
        // The flag on the workplace and the request to the engine must come together, exactly once
        // per read.
        EXPECT_EQ(connectRequests, c.buildCi ? 1 : 0) << c.name;
        EXPECT_EQ(r.ClearTVk, c.clear) << c.name;
        EXPECT_EQ(r.ReWriThrIncTestX, c.incTest) << c.name;
        EXPECT_TRUE(calls().empty()) << c.name;
    }
}

TEST_F(DevThreadTest, UlvarReadTakesTheCountsOfItsChannels) {
    connect(varnelsim::DeviceKind::Ulvar);
    TModulRec& r = rec();
    r.IpAdresa = "127.0.0.3";
    r.EthPort = sim_.port(dev_);
    r.DevType = 3;
    r.ConnectOK = true;
    r.EthVarnObj_InitOK = true;
    // First is false once a channel has been measured. Channel 1 supplies the count and the last
    // value, channel 2 the state; channel 3 has neither and therefore produces no record.
    r.UlvarIn[1].First = false;
    r.UlvarIn[1].Count = 3;
    r.UlvarIn[1].LastVal = 1500;
    r.UlvarIn[2].First = false;
    r.UlvarIn[2].NewState = true;
    r.UlvarIn[3].First = false;
    run([&] { thr_.TvkReWri(0); });

    EXPECT_EQ(calls(), (std::vector<std::string>{"log 0x60 in1 3", "row 0x60 in1 3", "log 0x31 in2 1", "row 0x31 in2 1",
                                                 "stt 1 -1 3"}));
    // The read takes the count and leaves 0, so the same pieces are not recorded again a minute
    // later.
    EXPECT_EQ(r.UlvarIn[1].Count, 0);
    EXPECT_TRUE(sim_.waitRequests(dev_, 1));  // a request is logged after its answer
    EXPECT_EQ(sent(0xF3).size(), 1u);       // the liveness call
    EXPECT_TRUE(has(screen(), "\t3\t- 1 -\t1500\t"));
    EXPECT_TRUE(r.ConnectOK);

    // Before its first measurement a module cannot be read: it is reconnected.
    r.UlvarIn[1].First = true;
    run([&] { thr_.TvkReWri(0); });
    // A failed read passes -1 for all three values of the stt call, then drops the connection and
    // reports the reason as a message and a row.
    EXPECT_FALSE(r.ConnectOK);
    EXPECT_TRUE(r.ClearTVk);
    EXPECT_EQ(calls(), (std::vector<std::string>{"stt -1 -1 -1", "msg6 " + cp("Chyba při čtení dat not Initialize"),
                                                 "rowmsg6 " + cp("Chyba při čtení dat not Initialize")}));
}

// The thread simulates exactly the workplaces the collector cannot connect to: an address that
// is no IPv4 address, a Varnel port outside 1..65535. An empty address waits for discovery.
TEST_F(DevThreadTest, WorkplacesThatCannotBeReachedAreSimulated) {
    // Covers a host name, an address with only three parts, and ports just below and well above
    // the valid range.
    struct Case {
        const char* ip;
        int port;
        bool simulated;
    } cases[] = {
        {"127.0.0.3", 10001, false}, {"", 10001, false},     {"localhost", 10001, true},
        {"192.168.1", 10001, true},  {"127.0.0.3", 0, true}, {"127.0.0.3", 70000, true},
    };
    for (const Case& c : cases) {
        aTvkCore.clear();
        TModulRec& r = addTvk("Lis 1");
        r.IpAdresa = c.ip;
        r.EthPort = c.port;
        r.DevType = 1;
        r.AktivityX = true;
        connectRequests = 0;
        // A simulated workplace counts as connected without a request. No random numbers are
        // scripted here, so each draw gives its highest value and the draw that would disconnect
        // the workplace never comes up.
        thr_.TvkReWri(0);
        EXPECT_EQ(connectRequests, c.simulated ? 0 : 1) << c.ip << ":" << c.port;
        EXPECT_EQ(r.ConnectOK, c.simulated) << c.ip << ":" << c.port;
    }
}

// The numbers are used in the order the simulation draws them; once they run out, each further
// draw gives n - 1. An empty list thus means an undisturbed running machine.
struct RandomCase {
    const char* name;
    std::deque<int> randoms;
    std::vector<std::string> calls;
    bool connected;
    std::string line;
};

class DevThreadRandomTest : public DevThreadTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(DevThreadRandomTest, WorkplaceWithAnInvalidAddressRunsAsASimulatedDevice) {
    const RandomCase& c = GetParam();
    TModulRec& r = rec();
    r.ModulName = "Demo";
    // 300 does not fit into one byte of an IPv4 address, so the workplace is simulated.
    r.IpAdresa = "192.168.300.1";
    randoms = c.randoms;
    thr_.TvkReWri(0);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(r.ConnectOK, c.connected);
    EXPECT_EQ(connectRequests, 0);
    const auto lines = screen();
    // An empty line means the screen is not checked in that case, not that it must stay empty.
    if (!c.line.empty()) {
        EXPECT_TRUE(has(lines, c.line)) << c.line;
    }
}

// A first number of 10 leaves the workplace disconnected for this minute; 719 lets it go on. The
// next draw decides the attempt: 20 fails it and 119 lets it pass, so 719, 20, 119 succeeds at the
// second attempt. Three times 20 ends the read with an error, but the workplace stays connected.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevThreadRandomTest,
    ::testing::Values(
        RandomCase{"Running", {}, {"log 0x60 in1 6", "row 0x60 in1 6", "log 0x31 in2 1", "row 0x31 in2 1", "stt 1 0 6"},
                   true, cp("** automat **")},
        RandomCase{"Stopped", {719, 119, 5}, {"log 0x60 in1 0", "row 0x60 in1 0", "log 0x31 in2 0", "row 0x31 in2 0", "stt 0 0 0"},
                   true, ""},
        RandomCase{"DisconnectedThisMinute", {10}, {}, false, ""},
        RandomCase{"SecondAttemptWithInput3", {719, 20, 119, 29, 0, 1, 0},
                   {"log 0x60 in1 2", "row 0x60 in1 2", "log 0x31 in2 1", "row 0x31 in2 1", "log 0x60 in3 1",
                    "row 0x60 in3 1", "stt 1 0 2"},
                   true, "800080 2024-03-15 07:15:02\t " + cp("Čtení HW Tarvexu \"Demo\" na 2 pokus")},
        RandomCase{"ThreeErrors", {719, 20, 20, 20},
                   {"stt -1 0 -1", "msg6 GetRandomError Error HW Tarvexu \"Demo\"",
                    "rowmsg6 GetRandomError Error HW Tarvexu \"Demo\""},
                   true, "0000FF 2024-03-15 07:15:02\tGetRandomError Error HW Tarvexu \"Demo\""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The cycle's hand-overs ----

struct HandOverCase {
    const char* name;
    // Sets the fields a socket event would leave behind for the device thread to find.
    std::function<void(TModulRec&)> event;
    std::string line;
    std::vector<std::string> calls;
    bool stillConnected;
};

class DevThreadHandOverTest : public DevThreadTest, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(DevThreadHandOverTest, SocketEventsAreReportedAndDropTheConnection) {
    const HandOverCase& c = GetParam();
    TModulRec& r = rec();
    connectedPivex(r);
    r.EthVarnObj = std::make_shared<TEthVarnCliObj>();
    r.EthVarnObj->CS_HwNo = 0;
    c.event(r);
    // The thread was created at this same clock time, so its minute pass is not due yet and the
    // calls contain nothing but the hand-over.
    thr_.TvkTimProc();
    const auto lines = screen();
    if (c.line.empty())
        EXPECT_TRUE(lines.empty());
    else
        EXPECT_EQ(lines, std::vector<std::string>{c.line});
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(r.ConnectOK, c.stillConnected);
    EXPECT_EQ(r.EthVarnObj_InitOK, c.stillConnected);
    // The cycle empties the error text and resets the disconnect flag, so an event is reported
    // once and not again in each 100 ms cycle.
    EXPECT_EQ(r.getText(&TModulRec::EthVarnObj_OnSockErr), "");
    EXPECT_FALSE(r.EthVarnObj_OnDisconnet);
}

// An error is shown in a different colour from a plain disconnection, but each of them drops the
// connection. The socket error text ends with a space, which is kept and gives the two spaces
// before "na" on the screen. The messages omit the workplace name.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevThreadHandOverTest,
    ::testing::Values(
        HandOverCase{"Nothing", [](TModulRec&) {}, "", {}, true},
        HandOverCase{"SocketError",
                     [](TModulRec& r) { r.setText(&TModulRec::EthVarnObj_OnSockErr, cp("10061 (spojení odmítnuto) ")); },
                     "0000FF 2024-03-15 07:15:02\t" + cp("Socket error 10061 (spojení odmítnuto)  na zařízení Lis 1"),
                     {"msg5 " + cp("Socket error 10061 (spojení odmítnuto) "),
                      "rowmsg5 " + cp("Socket error 10061 (spojení odmítnuto) ")},
                     false},
        HandOverCase{"ReceiveError", [](TModulRec& r) { r.setText(&TModulRec::EthVarnObj_OnRecvExc, "bad_alloc"); },
                     "0000FF 2024-03-15 07:15:02\t" + cp("Chyba při přijmu bad_alloc na zařízení Lis 1"),
                     {"msg5 " + cp("Chyba při přijmu bad_alloc"), "rowmsg5 " + cp("Chyba při přijmu bad_alloc")}, false},
        HandOverCase{"SendError", [](TModulRec& r) { r.setText(&TModulRec::EthVarnObj_OnSendExc, "not SockConn"); },
                     "0000FF 2024-03-15 07:15:02\t" + cp("Chyba při odeslání not SockConn na zařízení Lis 1"),
                     {"msg5 " + cp("Chyba při odeslání not SockConn"), "rowmsg5 " + cp("Chyba při odeslání not SockConn")},
                     false},
        HandOverCase{"Disconnect", [](TModulRec& r) { r.EthVarnObj_OnDisconnet = true; },
                     "800080 2024-03-15 07:15:02\t" + cp("Odpojeno zařízení Lis 1"),
                     {"msg5 " + cp("Odpojeno zařízení"), "rowmsg5 " + cp("Odpojeno zařízení")}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The buffer has two possible readers, a waiting request and the cycle's dispatcher, and
// EthVarnObj_SndRcvRun decides between them.
TEST_F(DevThreadTest, ReceivedBytesAreDispatchedUnlessAWaitingRequestTakesThem) {
    TModulRec& r = rec();
    connectedPivex(r);
    auto cli = std::make_shared<TEthVarnCliObj>();
    cli->CS_HwNo = 0;
    r.EthVarnObj = cli;
    auto drv = std::make_shared<CountingSink>();
    auto ev = std::make_shared<CountingSink>();
    cli->SetAutoTxTargets(drv, TVarnelDriverKind::Pivex, ev);
    const AnsiString barcode = Frame(0x31, 4, VarnelAckBarCode, "ABC\r\n");

    // Appends the bytes and raises the flag under the same lock, so a reader never finds the flag
    // without its data.
    auto deliver = [&](const AnsiString& bytes) {
        std::lock_guard b(r.BufLock);
        r.EthVarnObj_ReadBuff += bytes;
        r.EthVarnObj_OnRecv = true;
    };

    // A waiting request reads the buffer itself.
    r.EthVarnObj_SndRcvRun = true;
    deliver(barcode);
    thr_.TvkTimProc();
    EXPECT_TRUE(ev->acks.empty());
    // The flag is consumed although the bytes stay in the buffer for the request. That is why it
    // has to be raised again below before the cycle dispatches them.
    EXPECT_FALSE(r.EthVarnObj_OnRecv);
    EXPECT_EQ(r.EthVarnObj_ReadBuff, barcode);

    r.EthVarnObj_SndRcvRun = false;
    r.EthVarnObj_OnRecv = true;
    thr_.TvkTimProc();
    EXPECT_EQ(ev->acks, std::vector<int>{VarnelAckBarCode});
    EXPECT_EQ(r.EthVarnObj_ReadBuff, "");
    EXPECT_FALSE(r.EthVarnObj_SpEventRun);
    EXPECT_TRUE(r.ConnectOK);

    // A frame that fails its check is a problem of the connection: it is dropped.
    AnsiString bad = Frame(0x31, 5, VarnelAckBarCode, "XYZ\r\n");
    // XOR with a nonzero value is certain to change the byte, so the frame no longer matches its
    // check.
    bad[bad.size() - 2] = static_cast<char>(bad[bad.size() - 2] ^ 0x55);
    deliver(bad);
    thr_.TvkTimProc();
    // Still only the first frame: the damaged one never reached the event sink.
    EXPECT_EQ(ev->acks.size(), 1u);
    EXPECT_FALSE(r.ConnectOK);
    EXPECT_NE(errLog().find("TvkTimProc. DoDataRecive:"), std::string::npos);
}

TEST_F(DevThreadTest, TwoHundredAndOneFailedCyclesInARowStopTheThreadAndTheProgram) {
    bool failing = true;
    onCommAlive = [&] {
        if (failing) throw std::runtime_error("boom");
    };
    for (int i = 0; i < 150; ++i) ASSERT_TRUE(thr_.ExecuteStep());
    failing = false;
    // Without this reset the next loop would already fail at its 51st cycle, the 201st failure in
    // total.
    ASSERT_TRUE(thr_.ExecuteStep());  // a good cycle starts the count again
    failing = true;
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(thr_.ExecuteStep()) << i;
    EXPECT_EQ(fatal, 0);
    // 200 failures in a row are tolerated; the next one ends the thread's loop and raises the
    // fatal error value to 20.
    EXPECT_FALSE(thr_.ExecuteStep());
    EXPECT_EQ(fatal, 20);
    const std::string log = errLog();
    EXPECT_NE(log.find("Err TCoreTvkThread 0 boom"), std::string::npos);
    EXPECT_NE(log.find(cp("Opakovaná chyba při volání TvkTimProc")), std::string::npos);
}

TEST_F(DevThreadTest, MinutePassWaitsForTheLantronixSearchOfThreadZero) {
    // SetUp turns this on, which leaves the search out of the other tests.
    IpOrMac = false;
    rec().ConMode = 1;
    int& stt = lantronixStt;
    stt = 0;
    int waits = 0, readsBefore = 0;
    // Plays the search: the request sets the state to 1, and each 100 ms pause moves it on by one.
    // From 1 to 2 to 3 makes the two waits expected below. Other pauses are ignored.
    onSleep = [&](int ms) {
        if (ms != 100) return;
        ++waits;
        EXPECT_EQ(rec().ReWriThrIncTestX, readsBefore);  // no read while the search runs
        if (stt > 0 && stt < 3) ++stt;         // running, then ended by its deadline
    };
    thr_.TvkMinutePass(Now());
    EXPECT_EQ(lantronixRequests, 1);
    EXPECT_EQ(waits, 2);
    EXPECT_TRUE(thr_.LantronixGo);
    EXPECT_EQ(rec().ReWriThrIncTestX, 1);

    // A search already requested is not requested again; another thread only waits.
    stt = 1;
    readsBefore = 1;
    thr_.TvkMinutePass(Now());
    EXPECT_EQ(lantronixRequests, 1);
    stt = 2;
    readsBefore = 2;
    TCoreTvkThread other(1);
    other.TvkMinutePass(Now());
    EXPECT_EQ(lantronixRequests, 1);
    EXPECT_TRUE(other.LantronixGo);
}

// The state remains at 3 here even after a request, which counts as ended, so the pass reads at
// once without a 100 ms pause.
TEST_F(DevThreadTest, WithoutADiscoveryStateTheMinutePassDoesNotWait) {
    IpOrMac = false;
    rec().ConMode = 1;
    int waits = 0;
    onSleep = [&](int ms) { waits += ms == 100; };
    thr_.TvkMinutePass(Now());
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(rec().ReWriThrIncTestX, 1);
}

TEST_F(DevThreadTest, StartJournalEndsWhenTheWorkplacesConnectedAtTheStartHaveBeenRead) {
    // A global shared with other tests. It is restored before the expectations, because a failing
    // ASSERT leaves the test early.
    const QString saved = StartInfoFiName;
    StartInfoFiName = tmp_.file("journal.txt");
    StartInfoRun = true;
    // Two reads are still expected: the first leaves the journal open and the second closes it.
    // The third must add nothing, which the comparison of the file's tail proves.
    StartInfoCnt = 2;
    connectedPivex(rec());
    thr_.TvkReWri(0);
    EXPECT_TRUE(StartInfoRun);
    thr_.TvkReWri(0);
    EXPECT_FALSE(StartInfoRun);
    thr_.TvkReWri(0);
    const std::string journal = readBytes(StartInfoFiName);
    StartInfoFiName = saved;
    // The lines of the reads while it was open, then its end.
    EXPECT_NE(journal.find("\tLis 1\tG\t127.0.0.3\t10001\t1\t0\t- 0 -\t\r\n"), std::string::npos);
    const std::string end = "-------------------\r\n" + cp("Uloženo do souboru : ") +
                            std::string(An(DataDayLogPath())) + "\r\n-------------------\r\nStart - OK\r\n";
    ASSERT_GE(journal.size(), end.size());
    EXPECT_EQ(journal.substr(journal.size() - end.size()), end);
}
