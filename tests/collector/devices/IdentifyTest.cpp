// Connection start, identification and connection line of a workplace's device, against the
// device simulator over loopback (the raw identification reply is also fed in directly).
#include "collector/devices/uCoreRovel.h"
#include "collector/devices/uCoreTvkThread.h"
#include "collector/devices/uSorel6.h"
#include "collector/devices/uTvkCntBase.h"
#include "collector/devices/uTvkOnEvent.h"
#include "collector/devices/ussTarvoPlus.h"
#include "tests/collector/devices/DevHooksFixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <thread>

using devtest::DevTest;
using testsupport::cp;
using varnelsim::DeviceConfig;
using varnelsim::DeviceKind;

namespace {

// The screen lines checked below are compared whole, stamp and tab included, so these tests hold
// only while the fixture's clock stands at exactly this second.
const std::string kIdentNow = "2024-03-15 07:15:02\t";

class IdentifyTest : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        // The expected screen texts spell this address out, and the simulated device listens on
        // it; changing it here means changing those literals as well.
        rec().IpAdresa = "127.0.0.3";
        // The reply loop's pause: until the device has taken the identification request and its
        // reply has reached the client.
        onSleep = [this](int ms) {
            // Only the pause of 10 ms belongs to the reply loop. A sleep of another length passes
            // through without waiting for the device.
            if (ms != 10) return;
            EXPECT_TRUE(sim_.waitRequests(dev_, 1, kGuardMs));
            replyInBuffer(0);
        };
    }
    // Until the client's buffer holds more than `bytes` bytes; the socket events that fill it
    // run on the test's thread meanwhile. Once such a wait has run out (a fault, which the test
    // then shows) no later pass waits again.
    bool replyInBuffer(size_t bytes) {
        if (waitedOut_) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
        while (std::chrono::steady_clock::now() < until) {
            {
                // The inner block frees the lock before the sleep. Held across the sleep, it would
                // keep out whoever wants to append to the buffer, and the size would hardly ever
                // grow.
                std::lock_guard b(rec().BufLock);
                if (rec().EthVarnObj_ReadBuff.size() > bytes) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        waitedOut_ = true;
        return false;
    }
    static constexpr int kGuardMs = 30000;  // a hang guard, not a timing
    bool waitedOut_ = false;
    // Nothing is written to a file: the attempt goes into the list that calls() returns, as "ini
    // section key=value", and the answer is whatever kordelWritable says. The factory test picks
    // these entries out again by their "ini " prefix.
    bool KordelIntegerToWrite(const AnsiString& sec, const char* key, int v) override {
        add(0, "ini " + sec + " " + key + "=" + std::to_string(v));
        return kordelWritable;
    }
    // The analog receiver: none, its driver noted.
    std::shared_ptr<TUlvarRcvObj> UlvarRcvObjCreate(int ndx, std::shared_ptr<ISorel6> u, TNotifySorel6Measure& meri) override {
        EXPECT_EQ(ndx, 0);
        // The driver is kept so that the analog case can compare it with the one in the record.
        // The callback does nothing but is not empty, and a null receiver is a valid outcome here.
        ulvarSeen = std::move(u);
        meri = [](std::unique_ptr<TSorel6Measure>) {};
        return nullptr;
    }
    std::shared_ptr<ISorel6> ulvarSeen;

    // Connects to a device of the simulator and identifies it on a thread of its own.
    bool identify(DeviceKind kind, const std::function<void(DeviceConfig&)>& tweak = {}) {
        // The order matters: dev_ and its port are known only once connect() has added the device.
        // The identification blocks until replies come, and the socket events that deliver them
        // run on the test's thread, so it has to run on another one.
        connect(kind, tweak);
        rec().EthPort = sim_.port(dev_);
        return offThread([] { return TryRovelConnected(0); });
    }
    // The instruction codes in the order in which the simulator logged them. The simulator logs a
    // request after answering it, so wait for the expected number of requests before comparing.
    std::vector<int> insts() {
        std::vector<int> out;
        for (const auto& r : sim_.requests(dev_)) out.push_back(r.inst);
        return out;
    }
    // The common state after a failed identification: not connected, ClearTVk raised, exactly one
    // error counted, the red line shown and the socket closed. Reading screen() empties it, so a
    // test that has already taken the lines must hand them over; with an empty list they are
    // fetched here.
    void failureSeen(std::vector<std::string> lines = {}) {
        if (lines.empty()) lines = screen();
        TModulRec& r = rec();
        EXPECT_FALSE(r.ConnectOK);
        EXPECT_TRUE(r.ClearTVk);
        EXPECT_EQ(r.AnyErrorCnt, 1);
        EXPECT_TRUE(has(lines, "0000FF " + kIdentNow + cp("Nepodařilo se připojit k HW Tarvexu \"Lis 1\", IP adresa 127.0.0.3")));
        const auto cs = calls();
        EXPECT_EQ(cs.back(), "rowmsg5 " + cp("Chyba při připojování"));
        EXPECT_TRUE(sim_.waitConnected(dev_, false));  // the socket was closed
    }

    // The result of each write to the configuration; false plays a file that can't be written.
    bool kordelWritable = true;
};

}  // namespace

// One device kind: the name it reports, and the DevType, BarSig and complete sequence of
// instructions expected from identifying it.
struct KindCase {
    const char* name;
    DeviceKind kind;
    const char* kindName;
    int devType;
    // Each simulated device is given 7 as its first value, but the Pivex row expects -1, so the
    // field must stay unset for a module. It isn't compared for the analog kind.
    int32_t barSig;
    std::vector<int> insts;
};

class IdentifyKindTest : public IdentifyTest, public ::testing::WithParamInterface<KindCase> {};

// One body serves all kinds and splits at DevType 3: the analog module gets a measuring driver and
// a receiver, the others a Pivex driver with an event object, counter limits and factory numbers.
TEST_P(IdentifyKindTest, DeviceIsIdentifiedByItsNameAndMadeReady) {
    const KindCase& c = GetParam();
    ASSERT_TRUE(identify(c.kind, [&](DeviceConfig& d) {
        d.kindName = c.kindName;
        d.firstBarSig = 7;
        d.serial = 4321;
    }));
    TModulRec& r = rec();
    EXPECT_EQ(r.DevType, c.devType);
    EXPECT_TRUE(r.ConnectOK);
    EXPECT_EQ(r.LastConnOk.load(), Now());
    EXPECT_EQ(r.AnyReWriCnt, 1);
    EXPECT_FALSE(r.ClearTVk);
    EXPECT_TRUE(sim_.waitRequests(dev_, c.insts.size()));  // a request is logged after its answer
    EXPECT_EQ(insts(), c.insts);
    EXPECT_EQ(sim_.requests(dev_).front().data, "");  // the fixed identification request
    EXPECT_EQ(sim_.requests(dev_).front().adr, 0xFE);
    const auto cs = calls();
    // Without this check the index cs.size() - 2 would wrap round to a huge number on a shorter
    // list.
    ASSERT_GE(cs.size(), 2u);
    EXPECT_EQ(cs[cs.size() - 2], "msg3 " + cp("Připojeno zařízení"));
    EXPECT_TRUE(has(screen(), "008000 " + kIdentNow + cp(" připojeno zařízení Lis 1 na IP adrese 127.0.0.3")));
    if (c.devType == 3) {
        // The receiver must have been offered the very driver object that the record holds, not a
        // second one for the same connection.
        EXPECT_TRUE(r.RUlvarethX && ulvarSeen == r.RUlvarethX);
        EXPECT_TRUE(static_cast<bool>(r.RUlvarethX->GetonMeasures()));
        EXPECT_TRUE(sim_.state(dev_).measuring);
        for (int i = 1; i <= 3; ++i) EXPECT_TRUE(r.UlvarIn[i].First);
        EXPECT_EQ(r.ProductID, -1);  // no factory information is read from an analog module
    } else {
        ASSERT_TRUE(r.RPivex && r.onImput);
        EXPECT_EQ(r.onImput->EV_HwNo, 0);
        EXPECT_EQ(sim_.state(dev_).autoNotify, TvkAutoNotifyOn);
        EXPECT_EQ(r.BarSig, c.barSig);
        // 65535 is the highest reading of a 16-bit counter, and 32767 is half of it rounded down.
        // The counter cases further down rely on the second number as the largest accepted
        // distance from a kept reading.
        EXPECT_EQ(r.CntMaxX, 65535);
        EXPECT_EQ(r.CntErr, 32767);
        EXPECT_EQ(r.SerialNo, 4321);
        EXPECT_TRUE(r.SNFrom);
        // An input change reaches the event object through the driver.
        sim_.setInput(dev_, 1, true);
        // The driver handles the module's report only when the received data is processed, so the
        // screen is looked at after this call.
        receive();
        EXPECT_TRUE(has(screen(), cp("/\\ změna stavu \\/")));
    }
}

// The driver reads the module's info (0xF3) once, for its counter count.
INSTANTIATE_TEST_SUITE_P(
    Kinds, IdentifyKindTest,
    ::testing::Values(
        KindCase{"Pivex", DeviceKind::Pivex, "pivex", 1, -1, {0xF3, 0x11, 0x10, 0x6B, 0xF3, 0x60, 0x60, 0x6B, 0x60, 0x40, 0xFA}},
        KindCase{"Tarvex", DeviceKind::Terminal, "tarvex", 2, 7, {0xF3, 0x11, 0x10, 0x6B, 0xF3, 0x60, 0x60, 0x6B, 0x60, 0x40, 0xFA}},
        KindCase{"TarvoPlus", DeviceKind::Terminal, "tarvoplus", 2, 7,
                 {0xF3, 0x11, 0x10, 0x6B, 0xF3, 0x60, 0x60, 0x6B, 0x60, 0x40, 0xFA}},
        KindCase{"Ulvar", DeviceKind::Ulvar, "ulvar", 3, -1, {0xF3, 0x54, 0x52}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the reply loop is fed, pass by pass, and how it has to end. Each entry of chunks is added
// to the buffer during one 10 ms pause; an empty entry is a pass in which nothing arrives.
struct RawCase {
    const char* name;
    std::vector<AnsiString> chunks;  // what arrives before each pass of the reply loop
    int devType;                     // 0: the identification fails
    std::string line;                // red line of a failure
    // The number of 10 ms pauses until the loop ends, which pins down the pass in which it decides
    // and not just its result.
    int passes;
    std::string dump = "";           // the error-log line of what arrived, when checked
};

class IdentifyRawTest : public IdentifyTest, public ::testing::WithParamInterface<RawCase> {};

// The simulator takes the request but stays silent, and the test writes the reply into the
// client's buffer itself. That fixes where one read ends and the next begins, which a real socket
// would leave to chance.
TEST_P(IdentifyRawTest, ReplyIsSearchedAsTextAcrossReads) {
    const RawCase& c = GetParam();
    connect(DeviceKind::Pivex);
    rec().EthPort = sim_.port(dev_);
    varnelsim::Faults f;
    f.inst = 0xF3;
    // Only the first 0xF3 goes unanswered. A successful identification sends the same instruction
    // again from the driver, and that one needs its reply.
    f.count = 1;
    f.noReply = true;  // only what the test feeds arrives
    sim_.setFaults(dev_, f);
    int passes = 0;
    // This replaces the hook from SetUp, which would wait for a reply that never comes here. After
    // the last chunk the passes go on being counted with nothing added, as in the case without any
    // answer.
    onSleep = [&](int ms) {
        if (ms != 10) return;
        if (static_cast<size_t>(passes) < c.chunks.size()) {
            std::lock_guard b(rec().BufLock);
            rec().EthVarnObj_ReadBuff += c.chunks[static_cast<size_t>(passes)];
        }
        ++passes;
    };
    const bool ok = offThread([] { return TryRovelConnected(0); });
    EXPECT_EQ(ok, c.devType != 0);
    EXPECT_EQ(rec().DevType, c.devType);
    EXPECT_EQ(passes, c.passes);
    if (c.devType == 0) {
        // Taken once and passed on to failureSeen(), because a second call of screen() would no
        // longer find these lines.
        const auto lines = screen();
        EXPECT_TRUE(has(lines, "0000FF " + kIdentNow + c.line)) << c.line;
        EXPECT_NE(errLog().find(cp("TryRovelConnected \"Lis 1\" ") + c.line), std::string::npos);
        if (!c.dump.empty()) {
            EXPECT_NE(errLog().find(c.dump + "\r\n"), std::string::npos) << c.dump;
        }
        failureSeen(lines);
    }
}

// "Piv" and "ex" from two reads make a name, but not with a carriage return between them; there
// the later "ULVARETH" decides, whatever its case. The first chunk has an explicit length because
// it contains zero bytes. In the long text 10 and 11 characters follow the line end, 21 in all,
// and the third pass gives up; the log shows the CR and LF as two blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifyRawTest,
    ::testing::Values(
        RawCase{"NameCutBetweenReads", {AnsiString("*a\0\x1E\x31\xF3\0Piv", 10), "ex ETH 10/1;F97;V228.2.7\x55\r"}, 1, "", 2},
        RawCase{"NameAfterAnEarlierLine", {"noise\r", "", "xx TarvoPlus"}, 2, "", 3},
        RawCase{"NameSplitByACarriageReturnIsNotJoined", {"Piv\r", "ex ETH", "ULVARETH"}, 3, "", 3},
        RawCase{"LongTextWithoutAName", {"ab\r\n", "0123456789", "0123456789X"}, 0,
                cp("Identifikované zařízení není v seznamu podporovaných zařízení"), 3,
                cp("Přijato :|ab  01234567890123456789X|, I=3")},
        RawCase{"NoAnswer", {}, 0, cp("Vypršel timeout pro identifikaci zařízení Lis 1"), TvkIdentPasses}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdentifyTest, UnknownDeviceLeavesWhatItSentInTheErrorLog) {
    connect(DeviceKind::Pivex, [](DeviceConfig& d) { d.info = "Foo 1/1;F97;V1.0 and much more text"; });
    varnelsim::Faults f;
    f.inst = 0xF3;
    f.splitParts = 2;  // the first half arrives alone: more than 20 characters, no CR yet
    f.splitGapMs = 600000;  // the second half not before the test has ended
    sim_.setFaults(dev_, f);
    onSleep = [this](int ms) {
        if (ms != 10) return;
        EXPECT_TRUE(sim_.waitRequests(dev_, 1, kGuardMs));
        // Waiting for more than 20 bytes puts the whole decision into the first pass, which is why
        // the log line must end with I=1.
        replyInBuffer(20);
    };
    EXPECT_FALSE(offThread([] { return TryRovelConnected(0); }));
    // What arrived, as one line of the log.
    const std::string log = errLog();
    const size_t at = log.find(cp("Přijato :|*a"));
    ASSERT_NE(at, std::string::npos);
    const size_t end = log.find("|, I=1\r\n", at);
    ASSERT_NE(end, std::string::npos);
    // The text "|, I=1" is 6 characters long, so end + 6 is the position of the closing CR. An
    // earlier CR or LF would mean that a control character of the reply had split the log line.
    EXPECT_EQ(log.find_first_of("\r\n", at), end + 6);
    failureSeen();
}

// Each pass brings 1048576 characters without a name or a line end. The identification has to give
// up, keep its buffer within IdentBufferLimit and write only a shortened dump.
TEST_F(IdentifyTest, AStreamingDeviceFillsNeitherMemoryNorTheLog) {
    connect(DeviceKind::Pivex);
    varnelsim::Faults f;
    f.inst = 0xF3;
    f.count = 1;
    f.noReply = true;
    sim_.setFaults(dev_, f);
    size_t held = 0;
    onSleep = [&](int ms) {
        if (ms != 10) return;
        // A megabyte of garbage arrives through the read event, as a stream would.
        cli().VarnCliSockRead(std::string(1u << 20, 'x'));
        std::lock_guard b(rec().BufLock);
        // The peak over all passes is kept, since a buffer emptied at the end would hide that it
        // had grown too far in between.
        held = std::max(held, rec().EthVarnObj_ReadBuff.size());
    };
    EXPECT_FALSE(offThread([] { return TryRovelConnected(0); }));
    EXPECT_LE(held, TEthVarnCliObj::IdentBufferLimit);
    const std::string log = errLog();
    const size_t at = log.find(cp("Přijato :|xxx"));
    ASSERT_NE(at, std::string::npos);
    // The entry is cut out from its start up to its line end, so the length checked is that of the
    // single dump line and not of the whole log.
    const std::string line = log.substr(at, log.find("\r\n", at) - at);
    EXPECT_LT(line.size(), 1200u);
    EXPECT_NE(line.find(" ...["), std::string::npos) << "the cut is marked";
}

// bak is the reading kept before the connection, reading is what the device shows now, and run is
// the base from which the next minute counts.
struct CounterCase {
    const char* name;
    int32_t bak;
    uint32_t reading;
    int32_t run;
};

class IdentifyCounterTest : public IdentifyTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(IdentifyCounterTest, PiecesCountedWhileDisconnectedFallIntoTheNextMinute) {
    const CounterCase& c = GetParam();
    rec().CntInBak[1] = c.bak;
    connect(DeviceKind::Pivex);
    sim_.setCounter(dev_, 1, c.reading);
    rec().EthPort = sim_.port(dev_);
    ASSERT_TRUE(offThread([] { return TryRovelConnected(0); }));
    EXPECT_EQ(rec().CntInRun[1], c.run);
    // Counter 2 was never set in the simulator, so its base is its own reading of 0; the base of
    // counter 1 must not spread to it.
    EXPECT_EQ(rec().CntInRun[2], 0);
}

// With 100 kept and 130 read the base stays 100, so the 30 pieces counted meanwhile are not lost.
// At 40000 the distance is 39900, more than 32767, and the reading itself becomes the base. The
// same happens without a kept reading (-1) and with one above the reading, where the difference
// would be negative.
INSTANTIATE_TEST_SUITE_P(Cases, IdentifyCounterTest,
                         ::testing::Values(CounterCase{"KeptBase", 100, 130, 100}, CounterCase{"TooFarAway", 100, 40000, 40000},
                                           CounterCase{"NoBase", -1, 130, 130}, CounterCase{"BaseAboveReading", 200, 130, 130}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RestartCase {
    const char* name;
    uint16_t deviceSerial;  // the serial number the device reports (the kept base is of serial 1)
    uint32_t reading;       // the device's counter 1 at the new identification
    int32_t run;            // the base the next minute read counts from
};

class IdentifyRestartTest : public IdentifyTest, public ::testing::WithParamInterface<RestartCase> {};

// A restart of the collector: the readings of the last minute pass were kept with the device's
// identity; the pieces counted since then fall into the next minute where the same device still
// holds its count.
TEST_P(IdentifyRestartTest, PiecesCountedBeforeARestartFallIntoTheNextMinute) {
    const RestartCase& c = GetParam();
    TModulRec& r = rec();
    // The identity and the reading are set by hand and saved as if a minute pass had just run.
    // They must be complete before TvkCntBaseSave(), which stores them together.
    r.ProductID = 228;  // the simulated Pivex module's
    r.SerialNo = 1;
    r.SNFrom = true;
    r.CntErr = 32767;
    r.CntInBak[1] = 100;
    // The folder has to exist before the save.
    ASSERT_TRUE(QDir().mkpath(CfgGlobDirX));
    ASSERT_TRUE(TvkCntBaseSave(0));
    // What the new process knows before the identification.
    r.ProductID = -1;
    // The record is wiped back to its unknown values, so a base of 100 after the identification
    // can come only from what was saved.
    r.SerialNo = -1;
    r.SNFrom = false;
    for (int n = 1; n <= 3; ++n) r.CntInBak[n] = -1;

    connect(DeviceKind::Pivex, [&](DeviceConfig& d) { d.serial = c.deviceSerial; });
    sim_.setCounter(dev_, 1, c.reading);
    rec().EthPort = sim_.port(dev_);
    ASSERT_TRUE(offThread([] { return TryRovelConnected(0); }));
    EXPECT_EQ(rec().CntInRun[1], c.run);
    EXPECT_EQ(rec().CntInRun[2], 0) << "a counter without a kept reading keeps its own";
}

// Only the same serial number with a plausible count keeps the base of 100. Serial 2 is another
// device, and 65535 does not count as a serial number that was read. A count of 40 lies below the
// base, and 40000 lies 39900 above it, beyond the 32767 allowed; in these cases the device's own
// reading is the base.
INSTANTIATE_TEST_SUITE_P(Cases, IdentifyRestartTest,
                         ::testing::Values(RestartCase{"SameDevice", 1, 130, 100},
                                           RestartCase{"AnotherDevice", 2, 130, 130},
                                           RestartCase{"IdentityNotRead", 65535, 130, 130},
                                           RestartCase{"CounterBelowTheBase", 1, 40, 40},
                                           RestartCase{"TooFarAway", 1, 40000, 40000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdentifyTest, CounterEdgeSettingIsPutBackToRisingEdges) {
    connect(DeviceKind::Pivex);
    rec().EthPort = sim_.port(dev_);
    auto drv = TMyInterfacedObject::Create<TTarvoPlus>(0x31, 0);
    // Counter 3 is set to count falling edges only, so that the identification finds exactly one
    // setting to correct.
    ASSERT_TRUE(offThread([&] { return drv->cmdSetCounterSetting(3, false, true); }));
    // The request above used 0x6A too; without clearing the log it would be counted among those of
    // the identification.
    sim_.clearRequests(dev_);
    ASSERT_TRUE(offThread([] { return TryRovelConnected(0); }));
    const auto st = sim_.state(dev_);
    // The simulator's lists start at 0, so index 2 is counter 3.
    EXPECT_TRUE(st.counterRise[2]);
    EXPECT_FALSE(st.counterFall[2]);
    EXPECT_EQ(sent(0x6A).size(), 1u);
    // 0x83 is 0x80 for the rising edge plus counter number 3. The single request shows that
    // counters which were already right are not written again.
    EXPECT_EQ(sent(0x6A)[0].data, AnsiString(1, static_cast<char>(0x83)));
}

// The numbers the device reports and those already configured, then the numbers expected in the
// record, the configuration writes and the count of fatal messages.
struct FactoryCase {
    const char* name;
    uint16_t serial;
    bool refused;  // the device refuses the factory information
    int32_t cfgProduct, cfgSerial;
    bool writable;
    int32_t product, serialNo;
    bool snFrom;
    std::vector<std::string> writes;
    int fatal;
};

class IdentifyFactoryTest : public IdentifyTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(IdentifyFactoryTest, FactoryNumbersAreCheckedAndWrittenBack) {
    const FactoryCase& c = GetParam();
    TModulRec& r = rec();
    r.ProductID = c.cfgProduct;
    r.SerialNo = c.cfgSerial;
    kordelWritable = c.writable;
    if (c.refused) {
        connect(DeviceKind::Pivex);
        // The fault has to be set between connecting and identifying, so this branch takes the
        // steps of identify() one by one.
        varnelsim::Faults f;
        f.forcedAck[0xFA] = 1;
        sim_.setFaults(dev_, f);
        rec().EthPort = sim_.port(dev_);
        ASSERT_TRUE(offThread([] { return TryRovelConnected(0); }));
    } else {
        ASSERT_TRUE(identify(DeviceKind::Pivex, [&](DeviceConfig& d) { d.serial = c.serial; }));
    }
    EXPECT_TRUE(r.ConnectOK);  // the factory information never stops the connection
    EXPECT_EQ(r.ProductID, c.product);
    EXPECT_EQ(r.SerialNo, c.serialNo);
    EXPECT_EQ(r.SNFrom, c.snFrom);
    std::vector<std::string> writes;
    // calls() also holds the messages of the connection; only the configuration writes are
    // compared, in their order.
    for (const auto& call : calls())
        if (call.rfind("ini ", 0) == 0) writes.push_back(call);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(fatal, c.fatal);
    EXPECT_EQ(beeps.load(), c.fatal);
    const auto lines = screen();
    EXPECT_EQ(has(lines, "0000FF " + cp("Pozor! - Nepodařilo se zapsat do soubouKordel.ini")), c.fatal > 0);
    // The line about the unreadable serial number belongs to a refusal only. A serial of 0 or
    // 65535 keeps the configured numbers without this line.
    EXPECT_EQ(has(lines, "0000FF " + kIdentNow + cp(" Nepodařilo se číst S/N z modulu Lis 1")), c.refused);
}

// Equal numbers cause no write. With serial 0 or 65535 the configured 231/17 stays, even though
// the module's product is 228, and SNFrom stays false. When the configuration can't be written,
// both writes are still tried, giving 2 fatal messages and 2 beeps, and the record takes the new
// numbers anyway. A refusal sets both numbers to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdentifyFactoryTest,
    ::testing::Values(
        FactoryCase{"NewNumbers", 4321, false, -1, -1, true, 228, 4321, true,
                    {"ini ModulNameCfg - Lis 1 ProductID=228", "ini ModulNameCfg - Lis 1 SerialNo=4321"}, 0},
        FactoryCase{"SameNumbers", 4321, false, 228, 4321, true, 228, 4321, true, {}, 0},
        FactoryCase{"SerialZero", 0, false, 231, 17, true, 231, 17, false, {}, 0},
        FactoryCase{"SerialFFFF", 65535, false, 231, 17, true, 231, 17, false, {}, 0},
        FactoryCase{"KordelNotWritable", 4321, false, -1, -1, false, 228, 4321, true,
                    {"ini ModulNameCfg - Lis 1 ProductID=228", "ini ModulNameCfg - Lis 1 SerialNo=4321"}, 2},
        FactoryCase{"Refused", 1, true, 231, 17, true, 0, 0, false, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// device is the mode the module starts with, off the configured wish, after the mode it must end
// in, and sets the number of 0x10 requests that takes.
struct NotifyCase {
    const char* name;
    uint8_t device;
    bool off;
    uint8_t after;
    size_t sets;
};

class IdentifyNotifyTest : public IdentifyTest, public ::testing::WithParamInterface<NotifyCase> {};

TEST_P(IdentifyNotifyTest, AutomaticReportsFollowTheConfiguration) {
    const NotifyCase& c = GetParam();
    rec().AutoNotifyOff = c.off;
    ASSERT_TRUE(identify(DeviceKind::Pivex, [&](DeviceConfig& d) { d.autoNotify = c.device; }));
    EXPECT_EQ(sim_.state(dev_).autoNotify, c.after);
    EXPECT_EQ(sent(0x10).size(), c.sets);
}

// 0x61 is the value for reports switched on. A module that is already in the wanted mode gets no
// 0x10 request at all.
INSTANTIATE_TEST_SUITE_P(Cases, IdentifyNotifyTest,
                         ::testing::Values(NotifyCase{"SwitchedOn", 0, false, 0x61, 1},
                                           NotifyCase{"SwitchedOffWhenConfigured", 0x61, true, 0x00, 1},
                                           NotifyCase{"AlreadyRight", 0x61, false, 0x61, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdentifyTest, RefusedReportQueryFailsTheIdentification) {
    connect(DeviceKind::Pivex);
    rec().EthPort = sim_.port(dev_);
    varnelsim::Faults f;
    // 0x11 is the query for the automatic reports. Unlike a refusal of the factory information
    // (0xFA), this one ends the identification.
    f.forcedAck[0x11] = 1;
    sim_.setFaults(dev_, f);
    EXPECT_FALSE(offThread([] { return TryRovelConnected(0); }));
    EXPECT_NE(errLog().find(cp("TryRovelConnected \"Lis 1\" GetSetCI Not OK Chyba GetAutoNotify (čtení stavu "
                               "samovolného vysílání) Not Ok")),
              std::string::npos);
    failureSeen();
}

TEST_F(IdentifyTest, FailedIdentificationRaisesTheTestErrorRequestedThroughTheApi) {
    // No connection object: the identification fails at once.
    apiTestErrs = 1;
    TCoreTvkThread thr(0);
    // The flag is set by hand in place of a connect event, and TvkTimProc() is called directly, so
    // one call is one pass of the thread's work.
    rec().EthVarnObj_OnConnect = true;
    thr.TvkTimProc();
    EXPECT_TRUE(has(screen(), "0000FF " + kIdentNow + "TryRovelConnected Lis 1 !!!! test !!!!"));
    EXPECT_NE(errLog().find(cp("TryRovelConnected \"Lis 1\" not Assigned EthVarnObj")), std::string::npos);
    EXPECT_TRUE(rec().ClearTVk);
    EXPECT_FALSE(rec().EthVarnObj_InitOK);

    // The second identification fails as well, but the single requested test error was used up by
    // the first.
    rec().EthVarnObj_OnConnect = true;
    thr.TvkTimProc();  // only once per request
    EXPECT_FALSE(has(screen(), "!!!! test !!!!"));
}

TEST_F(IdentifyTest, ConnectionStartChecksTheWorkplaceFirst) {
    struct Case {
        const char* name;
        int ndx;
        std::function<void(TModulRec&)> setup;
        bool result;
    } cases[] = {
        {"NegativeIndex", -1, [](TModulRec&) {}, false},
        {"IndexPastTheTable", 1, [](TModulRec&) {}, false},
        {"SwitchedOff", 0, [](TModulRec& r) { r.AktivityX = false; }, false},
        {"NoAddress", 0, [](TModulRec& r) { r.IpAdresa.clear(); }, false},
        {"NoPort", 0, [](TModulRec& r) { r.EthPort = 0; }, false},
        {"PortOutOfRange", 0, [](TModulRec& r) { r.EthPort = 70000; }, false},
        {"FedThroughTheApi", 0, [](TModulRec& r) { r.ApiLoad = "Lis 9"; }, true},
    };
    // Each round builds a fresh table with one valid workplace, and setup then spoils a single
    // thing, so a refusal can have no other cause. The table has only index 0, which makes 1 the
    // first index past it. A workplace fed through the API reports success, yet it gets no
    // connection object either.
    for (const auto& c : cases) {
        aTvkCore.clear();
        TModulRec& r = addTvk("Lis 1");
        r.IpAdresa = "127.0.0.3";
        r.EthPort = 10001;
        c.setup(r);
        EXPECT_EQ(TryRovelConnect(c.ndx), c.result) << c.name;
        EXPECT_FALSE(r.EthVarnObj) << c.name;
        EXPECT_TRUE(calls().empty()) << c.name;
    }
}

TEST_F(IdentifyTest, ConnectionStartOpensTheSocketAndTheConnectWaitsForTheDeviceThread) {
    DeviceConfig d;
    d.host = "127.0.0.3";
    // Port 0 lets the system choose a free one; the real number is asked for after the start.
    d.port = 0;
    std::string err;
    dev_ = sim_.addDevice(d, &err);
    ASSERT_GE(dev_, 0) << err;
    ASSERT_TRUE(sim_.start(&err)) << err;
    TModulRec& r = rec();
    r.EthPort = sim_.port(dev_);
    r.ExtBarXapiPort = 10020;
    // The second connection is made to fail. Its error has to appear on the screen, while
    // TryRovelConnect() still returns true for the device itself.
    extBarErr = "Chyba 10061";

    EXPECT_TRUE(TryRovelConnect(0));
    EXPECT_EQ(calls(), (std::vector<std::string>{"msg2 " + cp("Start připojování"), "rowmsg2 " + cp("Start připojování")}));
    EXPECT_EQ(r.getText(&TModulRec::ConnStr), "provider=TCP_CLIENT;host=127.0.0.3;port=" + std::to_string(r.EthPort) + ";");
    EXPECT_TRUE(has(screen(), "0000FF " + kIdentNow + "Chyba 10061 ExtBarCliObj_Create_TryRovelCon - Err - Lis 1"));
    // A successful start means only that connecting has begun. The flag is raised later by the
    // connect event, for the device thread to act on.
    ASSERT_TRUE(drivertest::spinUntil([&] { return r.EthVarnObj_OnConnect.load(); }));
    EXPECT_EQ(r.EthVarnObj->CS_HwNo, 0);

    // Connected already: nothing more to start.
    EXPECT_TRUE(TryRovelConnect(0));
    EXPECT_TRUE(calls().empty());

    // Dropped on request: the device sees the connection end, the thread hears of it.
    TvkDisconnect(0);
    EXPECT_TRUE(sim_.waitConnected(dev_, false));
    EXPECT_TRUE(drivertest::spinUntil([&] { return r.EthVarnObj_OnDisconnet.load(); }));
}

// The tail of the line depends on the record: SNFrom chooses between a serial number that was read
// and the one on the label, a workplace fed through the API is named instead of either, BarSig is
// left out at -1, and an unknown product shows its number between question marks.
TEST_F(IdentifyTest, ConnectionLineNamesTheProductAndTheSerialNumber) {
    struct Case {
        int32_t product, serial;
        bool snFrom;
        const char* api;
        int32_t barSig;
        std::string tail;
    } cases[] = {
        {228, 4321, true, "", -1, cp("Pivex ETH 10/1 \"Lis 1\" připojen na IP adresu 127.0.0.3 , načteno S/N 228/4321")},
        {503, 12, false, "", 5, cp("Tarvex \"Lis 1\" připojen na IP adresu 127.0.0.3 , S/N na štítku je 503/12 , BarSig:5")},
        {-1, -1, false, "Lis 9", -1, cp("? ProductID=-1 ? \"Lis 1\" připojen na IP adresu 127.0.0.3 přes API a pracoviště \"Lis 9\"")},
        {77, 1, false, "", -1, cp("? ProductID=77 ? \"Lis 1\" připojen na IP adresu 127.0.0.3 , S/N na štítku je 77/1")},
    };
    for (const auto& c : cases) {
        TModulRec& r = rec();
        r.ProductID = c.product;
        r.SerialNo = c.serial;
        r.SNFrom = c.snFrom;
        r.ApiLoad = c.api;
        r.BarSig = c.barSig;
        AnsiString s;
        TvkConnInfoStr(0, s);
        EXPECT_EQ(s, kIdentNow + " HW " + c.tail);
    }
    for (auto [id, name] : std::vector<std::pair<int, const char*>>{
             {293, "UlvarETH"}, {231, "Pivex ETH 3/0"}, {683, "TarvoPlus"}, {1226, "Tarvex v3"}})
        EXPECT_EQ(TvkProductName(id), name);
}
