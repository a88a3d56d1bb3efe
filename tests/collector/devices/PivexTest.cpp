// The Pivex/TarvoPlus driver: its reply parsers, and its requests against a simulated module or
// terminal over loopback.
#include "collector/devices/ussTarvoPlus.h"
#include "tests/collector/devices/DriverSimFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

using namespace drivertest;
using varnelsim::DeviceConfig;
using varnelsim::DeviceKind;

namespace {

// The change lists handed to the event object, each as "1:0>1 2:0>0 ...".
struct ChangeSink : IPivexInputsChange {
    // The numbers in the text start at 1 while c.IO starts at 0. The text is built before the lock
    // is taken, which is needed because lists may be added on one thread and read on another.
    void LQInputsChange(const TIOsChngRec& list) override {
        std::string s;
        for (const TioChngRec& c : list)
            s += (s.empty() ? "" : " ") + std::to_string(c.IO + 1) + ":" + (c.old ? "1" : "0") + ">" + (c.new_ ? "1" : "0");
        std::lock_guard g(m);
        lists.push_back(s);
    }
    // Returns a copy made under the lock, so a test can go through it while further lists arrive.
    std::vector<std::string> all() {
        std::lock_guard g(m);
        return lists;
    }
    std::mutex m;
    std::vector<std::string> lists;
};

// The first character is input or output 1.
std::string States(const TPivexIOArray& a) {
    std::string s;
    for (bool b : a) s += b ? '1' : '0';
    return s;
}

class PivexTest : public DriverSimTest {
protected:
    // Call this after connect(): the driver is registered for unsolicited frames and late replies
    // only if the client object already exists. A test without a connection has to register it
    // with its own client.
    std::shared_ptr<TTarvoPlus> driver() {
        auto d = TMyInterfacedObject::Create<TTarvoPlus>(0x31, 0);
        d->SetInputsChangeTarget(sink);
        if (rec().EthVarnObj) cli().SetAutoTxTargets(d, TVarnelDriverKind::Pivex, nullptr);
        return d;
    }
    std::shared_ptr<ChangeSink> sink = std::make_shared<ChangeSink>();
};

}  // namespace

// ------------------------------------------------------------------ parsers

TEST(PivexParse, CounterReplies) {
    // The first byte of a reply is the counter width in bits, and each counter takes that width
    // rounded up to whole bytes, highest byte first. Width 32 with bytes 0, 0, 1, 0 gives 256;
    // width 12 takes two bytes, so counter 2 starts at the fourth byte of the reply. A value
    // beyond 32 bits still succeeds, but as 0 with a text.
    struct Case {
        const char* name;
        AnsiString data;
        int n;
        bool ok;
        uint32_t value;
        const char* text;
    } cases[] = {
        {"32-bit counter 1", B({32, 0, 0, 1, 0}), 1, true, 256, ""},
        {"third of three", B({32, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}), 3, true, 3, ""},
        {"fourth of three", B({32, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}), 4, false, 0, ""},
        {"12 bits take two bytes", B({12, 0x0F, 0xFF, 0x00, 0x07}), 2, true, 7, ""},
        {"40 bits within 32", B({40, 0, 1, 2, 3, 4}), 1, true, 0x01020304, ""},
        {"40 bits beyond 32", B({40, 1, 0, 0, 0, 0}), 1, true, 0, "Counter overflow =16777216"},
        {"width 0", B({0, 1, 2}), 1, false, 0, ""},
        {"empty", "", 1, false, 0, ""},
        {"counter 0", B({16, 0, 1}), 0, false, 0, ""},
    };
    for (const Case& c : cases) {
        // The outputs start at 99, so a value of 0 after an overflow must have been written by the
        // parser and can't be a leftover.
        uint8_t bits = 99;
        uint32_t v = 99;
        AnsiString text;
        EXPECT_EQ(PIVEX_Read_Counter(c.data, c.n, bits, v, text), c.ok) << c.name;
        // After a failure only the text is compared; the value is not checked then.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.name;
        }
        EXPECT_EQ(text, c.text) << c.name;
    }
}

// The common folder fixture is needed because this parser variant writes to the error log, which
// the test then reads.
class PivexLogTest : public testsupport::CommonFolderTest {};

TEST_F(PivexLogTest, CounterOverflowIsLoggedWithTheReplyBytes) {
    uint8_t bits = 0;
    uint32_t v = 5;
    EXPECT_TRUE(PIVEX_Parse_ReadCounter(B({40, 1, 0, 0, 0, 0}), 1, bits, v));
    EXPECT_EQ(v, 0u);
    // An overflow reports a width of 0, not the 40 of the reply, while the call still returns
    // true.
    EXPECT_EQ(bits, 0);
    const std::string log = errLog();
    EXPECT_NE(log.find("PIVEX_Parse_ReadCounter Counter overflow =16777216 Data:|"), std::string::npos) << log;
    // The reply is logged in hex: 28 is the width of 40, followed by the five counter bytes, which
    // makes 6 bytes in all.
    EXPECT_NE(log.find("|{280100000000} Len:6 Num:1"), std::string::npos) << log;
}

TEST(PivexParse, InfoReplies) {
    struct Case {
        const char* text;
        bool ok;
        int inputs, outputs;
        const char* iface;
    } cases[] = {
        {"Pivex ETH 8/8;F97;V1.2.3", true, 8, 8, "ETH"},
        {"Pivex eth 10/1 x;F65,97;V228.2.7", true, 10, 1, "eth"},
        {"Pivex ETH;F97;V1.2.3", false, -1, -1, "ETH"},
        {"Pivex ETH x/8;F97;V1.2.3", false, -1, -1, "ETH"},
        {"Tarvex USB 4/2;F97;V503.3.1", true, 4, 2, "USB"},
        {"TarvoPlus RS 4/2;F97;V683.1.5", true, 4, 2, "RS"},
        {"UlvarETH 2/2;F97;V293.1.0", false, -1, -1, ""},
        {"Pivex ETH 8/8;F97", false, -1, -1, ""},
    };
    for (const Case& c : cases) {
        TPivexInfo info;
        // The old text shows that the parser sets the interface type even when it fails: to "ETH"
        // where only the input and output counts are unusable, and to an empty text where the name
        // is not accepted or the third part is missing.
        info.InterfaceType = "old";
        EXPECT_EQ(PIVEX_Parse_Info(c.text, info), c.ok) << c.text;
        EXPECT_EQ(info.Inputs, c.inputs) << c.text;
        EXPECT_EQ(info.Outputs, c.outputs) << c.text;
        EXPECT_EQ(info.InterfaceType, c.iface) << c.text;
    }
}

TEST(PivexParse, BitPackedStates) {
    // The last byte holds states 1 to 8, lowest bit first. In 02 05 the 05 switches on inputs 1
    // and 3, and the 02 switches on input 10. The length of the result comes from the count if one
    // is given, else from the array passed in, else from the data; states without data read as
    // off.
    struct Case {
        const char* name;
        AnsiString data;
        size_t before;  // length of the array passed in
        int count;
        bool ok;
        const char* states;
    } cases[] = {
        {"two bytes: the last holds inputs 1 to 8", B({0x02, 0x05}), 0, -1, true, "1010000001000000"},
        {"a given array keeps its length", B({0x02, 0x05}), 3, -1, true, "101"},
        {"a count sets the length", B({0x05}), 0, 12, true, "101000000000"},
        {"no data", "", 0, -1, false, ""},
    };
    for (const Case& c : cases) {
        // The array starts with every state on, so one that the parser failed to write would show
        // up as a 1.
        TPivexIOArray s(c.before, true);
        EXPECT_EQ(PIVEX_Parse_ReadIO(c.data, s, c.count), c.ok) << c.name;
        EXPECT_EQ(States(s), c.states) << c.name;
    }
    // Packing is the inverse: a partial group forms the first byte.
    TPivexIOArray ten(10, false);
    // Inputs 1 and 9 are on. Ten states need two bytes, and the first one carries only inputs 9
    // and 10, so both bytes are 01.
    ten[0] = ten[8] = true;
    EXPECT_EQ(PIVEX_Pack_IO(ten), B({0x01, 0x01}));
}

TEST(PivexParse, FixedLayoutReplies) {
    AnsiString text;
    uint8_t digit = 0;
    // The layout is one digit and 20 characters, 21 bytes together, so 20 bytes are refused. Zero
    // bytes after the text are padding and don't become part of it.
    EXPECT_FALSE(PIVEX_Parse_Text(AnsiString(20, 'A'), text, digit));
    EXPECT_TRUE(PIVEX_Parse_Text("7ABCDE" + AnsiString(15, '\0'), text, digit));
    EXPECT_EQ(text, "ABCDE");
    EXPECT_EQ(digit, 7);
    EXPECT_TRUE(PIVEX_Parse_Text("xABC" + AnsiString(17, '\0'), text, digit));
    EXPECT_EQ(digit, 0) << "a first byte that is no digit reads as 0";

    TPivexParams p;
    EXPECT_FALSE(PIVEX_Parse_Params(B({1, 2, 3, 4, 5, 6, 7}), p));
    bool p1 = false;
    uint16_t p2 = 0, p3 = 0, p4 = 0;
    // The values stand between tag bytes numbered 1 to 6, here at offsets 0, 2, 5, 8, 11 and 22.
    // Each 16-bit value follows its tag with the high byte first, so 0, 9 after tag 2 is 9.
    AnsiString r14 = B({1, 1, 2, 0, 9, 3, 0, 8, 4, 0, 7, 5}) + AnsiString(10, '\0') + B({6}) + AnsiString(10, '\0');
    EXPECT_TRUE(PIVEX_Parse_Inst14(r14, p1, p2, p3, p4));
    EXPECT_TRUE(p1);
    EXPECT_EQ(p2, 9);
    EXPECT_EQ(p3, 8);
    EXPECT_EQ(p4, 7);
    // Offset 22 holds tag 6; one wrong tag is enough to refuse the whole reply.
    r14[22] = 7;
    EXPECT_FALSE(PIVEX_Parse_Inst14(r14, p1, p2, p3, p4)) << "a tag byte out of place";
}

// ------------------------------------------------------------------ unsolicited input frames

TEST_F(PivexTest, InputFrameGivesTheChangeListOfEveryInput) {
    auto drv = driver();
    // This client has no socket. Frames are passed to it directly, so the driver has to be
    // registered with it here, which driver() does only for a connected one.
    TEthVarnCliObj c;  // the receive pass alone
    c.SetAutoTxTargets(drv, TVarnelDriverKind::Pivex, nullptr);
    AnsiString err;
    EXPECT_TRUE(c.DoDataRecive_e(err, Frame(0x31, 1, 13, B({0x05}))));
    EXPECT_TRUE(c.DoDataRecive_e(err, Frame(0x31, 2, 13, B({0x05}))));
    EXPECT_TRUE(c.DoDataRecive_e(err, Frame(0x31, 3, 13, "")));  // nothing to compare
    EXPECT_EQ(err, "");
    // Both frames carry 05, inputs 1 and 3 on. The first is compared with a cache that counts as
    // all off, the second with the states just stored, and it still yields a list, because
    // unchanged inputs are reported too. The frame without data adds no list and leaves the cache
    // as it was.
    EXPECT_EQ(sink->all(), (std::vector<std::string>{"1:0>1 2:0>0 3:0>1 4:0>0 5:0>0 6:0>0 7:0>0 8:0>0",
                                                     "1:1>1 2:0>0 3:1>1 4:0>0 5:0>0 6:0>0 7:0>0 8:0>0"}));
    TPivexIOArray s;
    EXPECT_EQ(drv->GetInputs(s), 8);
    EXPECT_EQ(States(s), "10100000");
    bool st = false;
    EXPECT_TRUE(drv->GetInputState(3, st));
    EXPECT_TRUE(st);
    // One byte fills a cache of 8 inputs, so input 9 is unknown and the call fails.
    EXPECT_FALSE(drv->GetInputState(9, st));
}

// ------------------------------------------------------------------ against the simulator

TEST_F(PivexTest, ReadsInfoInputsAndCountersAndKeepsOutputsOutOfTheInputList) {
    connect(DeviceKind::Pivex);  // 10 inputs, 1 output, 16-bit counters
    auto drv = driver();
    sim_.setInput(dev_, 1, true);
    sim_.setInput(dev_, 10, true);
    sim_.setCounter(dev_, 2, 1234);
    // The calls wait for replies, so they run away from the test's thread, which keeps the socket
    // events going.
    run([&] {
        TPivexInfo info;
        EXPECT_TRUE(drv->GetInfo(info));
        EXPECT_EQ(info.Inputs, 10);
        EXPECT_EQ(info.Outputs, 1);
        EXPECT_EQ(info.InterfaceType, "ETH");
        EXPECT_EQ(drv->GetCounterCount(), 10);

        bool s = false;
        EXPECT_TRUE(drv->cmdGetInput(10, s));
        EXPECT_TRUE(s);
        // The module has 10 inputs, but its reply comes in whole bytes; a number is refused only
        // beyond the 16 states received, not beyond 10.
        EXPECT_FALSE(drv->cmdGetInput(17, s)) << "two bytes hold 16 states";

        int32_t v = 0;
        EXPECT_TRUE(drv->cmdGetCounter(2, v, false, true));
        EXPECT_EQ(v, 1234);
        EXPECT_TRUE(drv->GetCounterValue(2, v));
        EXPECT_FALSE(drv->GetCounterValue(3, v)) << "not read yet";
        TPivexCounterArray all;
        EXPECT_TRUE(drv->cmdGetCounters(all, false, true));
        EXPECT_EQ(all.size(), 10u);
        // The array starts at 0, so entry 1 is counter 2.
        EXPECT_EQ(all[1], 1234);
        EXPECT_TRUE(drv->GetCounterValue(3, v));

        // Both flags start as the opposite of what was set, so they can only come out right if the
        // read has filled them. The cached variant below is checked in the same way.
        bool rise = true, fall = false;
        EXPECT_TRUE(drv->cmdSetCounterSetting(3, false, true));
        EXPECT_TRUE(drv->cmdGetCounterSetting(3, rise, fall));
        EXPECT_FALSE(rise);
        EXPECT_TRUE(fall);
        rise = true;
        EXPECT_TRUE(drv->GetCounterSettingValue(3, rise, fall));
        EXPECT_FALSE(rise);

        EXPECT_TRUE(drv->cmdGetAll(true, true, true, true));
        EXPECT_FALSE(drv->cmdGetCounter(2, v, false, false)) << "no reply data without waiting";
    });
    // 0x43 is 0x40 for the falling edge plus counter number 3; a rising edge would be 0x80.
    EXPECT_EQ(sent(0x6A).at(0).data, B({0x43}));
    EXPECT_EQ(sent(0x60).at(0).data, B({0x02}));
    EXPECT_EQ(sent(VarnelInstInfo).size(), 1u) << "a valid info is read once";
    // The loop below would pass on an empty sink without having tested anything.
    ASSERT_FALSE(sink->all().empty());
    for (const std::string& l : sink->all())
        EXPECT_EQ(std::count(l.begin(), l.end(), ':'), 10) << "every list is one of the 10 inputs: " << l;
    TPivexIOArray out;
    EXPECT_EQ(drv->GetOutputs(out), 1) << "the outputs were read into their own cache";
}

TEST_F(PivexTest, CachesFollowTheCountsOfTheInfo) {
    connect(DeviceKind::Pivex, [](DeviceConfig& c) {
        // The module really has 16 inputs while its info text claims 4 inputs and 1 output, which
        // separates what is received from what is cached.
        c.inputs = 16;
        c.info = "Pivex ETH 4/1;F97;V228.2.7";
    });
    auto drv = driver();
    sim_.setInput(dev_, 3, true);
    sim_.setInput(dev_, 12, true);
    run([&] {
        EXPECT_EQ(drv->GetInputCount(), 4);
        TPivexIOArray s;
        EXPECT_TRUE(drv->cmdGetInputs(s, true));
        // The array of the caller holds all 16 received states, with inputs 3 and 12 on; the cache
        // and the change list stop at the 4 inputs of the info.
        EXPECT_EQ(States(s), "0010000000010000");
        EXPECT_EQ(drv->GetInputs(s), 4);
    });
    EXPECT_EQ(sink->all(), (std::vector<std::string>{"1:0>0 2:0>0 3:0>1 4:0>0"}));
}

TEST_F(PivexTest, CounterReplyWithoutEveryCounter) {
    connect(DeviceKind::Pivex, [](DeviceConfig& c) {
        // The info claims 64 inputs, but the device answers with only 3 counters.
        c.inputs = 3;
        c.info = "Pivex ETH 64/1;F97;V228.2.7";
    });
    auto drv = driver();
    sim_.setCounter(dev_, 3, 7);
    run([&] {
        // The count ends at 60, although the info names 64 inputs.
        EXPECT_EQ(drv->GetCounterCount(), 60);
        TPivexCounterArray v;
        // A short reply makes the call fail, yet the counters it did contain are delivered and
        // cached. The array keeps its full length of 60, and counter 4 stays unknown in the cache.
        EXPECT_FALSE(drv->cmdGetCounters(v, false, true));
        ASSERT_EQ(v.size(), 60u);
        EXPECT_EQ(v[2], 7);
        int32_t x = 0;
        EXPECT_TRUE(drv->GetCounterValue(3, x));
        EXPECT_FALSE(drv->GetCounterValue(4, x));
    });
}

TEST_F(PivexTest, SwitchesOutputsTimedWaitedAndWithoutWaiting) {
    connect(DeviceKind::Pivex, [](DeviceConfig& c) { c.outputs = 4; });
    auto drv = driver();
    bool s = false;
    run([&] {
        EXPECT_TRUE(drv->cmdSetOutput(3, true, 10, true));
        EXPECT_FALSE(drv->GetOutputState(3, s)) << "a timed switch leaves the cache alone";
        EXPECT_EQ(drv->GetOutputCount(), 4);
        // Beyond the (empty) cache: the cache is built from the switched state.
        EXPECT_TRUE(drv->cmdSetOutput(2, true, 0, true));
        EXPECT_TRUE(drv->GetOutputState(2, s));
        EXPECT_TRUE(s);
        // No read-back of the outputs (0x30) has happened so far; the state of output 2 came from
        // the switching itself.
        EXPECT_EQ(sent(0x30).size(), 0u);
        // Within the cache: all outputs are read back.
        EXPECT_TRUE(drv->cmdSetOutput(1, true, 0, true));
        EXPECT_EQ(sent(0x30).size(), 1u);
        TPivexIOArray out;
        EXPECT_EQ(drv->GetOutputs(out), 4);
        EXPECT_EQ(States(out), "1110") << "output 3 is still on its timer";
    });
    // The timed request carries the time 10 as 0A and then 0x80 for on plus output number 3. The
    // untimed request has only the second byte, 0x82 for output 2.
    EXPECT_EQ(sent(0x23).at(0).data, B({0x0A, 0x83}));
    EXPECT_EQ(sent(0x20).at(0).data, B({0x82}));

    // Without waiting: the reply reaches the cache through the receive pass.
    EXPECT_TRUE(offThread([&] { return drv->cmdSetOutput(4, true, 0, false); }));
    EXPECT_TRUE(drv->GetOutputState(4, s));
    EXPECT_FALSE(s) << "the cache changes only when the reply comes";
    // The reply is taken in here, on the test's thread, and only then does the cache follow.
    receive();
    EXPECT_TRUE(drv->GetOutputState(4, s));
    EXPECT_TRUE(s);
    EXPECT_EQ(sim_.state(dev_).outputs, (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(sink->all().empty()) << "output states are no input changes";
}

TEST_F(PivexTest, SettingsRoundTripThroughTheModule) {
    connect(DeviceKind::Pivex);
    auto drv = driver();
    TPivexParams rec;
    // These fields pack into the 1A data expected below. The second byte is B3: 80 for B2Bit7, 20
    // because B2Bit5Clear is false, 10 for B2Bit4 and 3 for B2Low. The 16-bit words go out with
    // the high byte first, and the two B8 flags together give 2.
    rec.B1 = 5;
    rec.B2Bit7 = true;
    rec.B2Bit5Clear = false;
    rec.B2Bit4 = 1;
    rec.B2Low = 3;
    rec.W34 = 0x1234;
    rec.W56 = 0xABCD;
    rec.B7 = 9;
    rec.B8Set = true;
    rec.B8Two = true;
    TPivexIOArray mask(10, false);
    // Bits 1 and 9 of ten, so the packed mask is 01 01; the request puts a 1 for on in front of
    // it.
    mask[0] = mask[8] = true;

    // Each case writes a setting, reads it back through the matching query and then compares the
    // bytes that were sent. The long text is cut to 20 characters, a short one is filled up with
    // zero bytes, and numbers too large for a byte go out reduced: 0x1FF as FF and 0x101 as 01.
    // Instruction 25 has no read-back here.
    struct Case {
        const char* name;
        uint8_t inst;
        AnsiString data;                   // what the write sends
        std::function<bool()> write, readBack;
    } cases[] = {
        {"text 2A", 0x2A, B({4, '3'}) + "ABCDEFGHIJKLMNOPQRST",
         [&] { return drv->cmdSetText2A(4, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 3); },
         [&] {
             AnsiString t;
             uint8_t d = 0;
             return drv->cmdGetText3A(4, t, d) && d == 3 && t == "ABCDEFGHIJKLMNOPQRST";
         }},
        {"text 2B", 0x2B, B({1, '7'}) + "Lis" + AnsiString(17, '\0'), [&] { return drv->cmdSetText2B(1, "Lis", 7); },
         [&] {
             AnsiString t;
             uint8_t d = 0;
             return drv->cmdGetText3B(1, t, d) && d == 7 && t == "Lis";
         }},
        {"params", 0x1A, B({5, 0xB3, 0x12, 0x34, 0xAB, 0xCD, 9, 2}), [&] { return drv->cmdSetParams1A(rec); },
         [&] {
             TPivexParams r;
             return drv->cmdGetParams1B(5, r) && r == rec;
         }},
        {"13/14", 0x13, B({1, 1, 2, 1, 2, 3, 3, 4, 4, 5, 6}), [&] { return drv->cmdInst13(1, 0x0102, 0x0304, 0x0506); },
         [&] {
             bool p1 = false;
             uint16_t p2 = 0, p3 = 0, p4 = 0;
             return drv->cmdInst14(p1, p2, p3, p4) && p1 && p2 == 0x0102 && p3 == 0x0304 && p4 == 0x0506;
         }},
        {"1C/1D", 0x1C, B({0, 5}), [&] { return drv->cmdInst1C(5); },
         [&] {
             uint8_t v = 0;
             return drv->cmdInst1D(v) && v == 5;
         }},
        {"26/36", 0x26, B({0xFF, 3, 9}), [&] { return drv->cmdInst26(0x1FF, true, false, 9); },
         [&] {
             bool p1 = false, p2 = true;
             uint8_t p3 = 0;
             return drv->cmdInst36(0xFF, p1, p2, p3) && p1 && !p2 && p3 == 9;
         }},
        {"62/63", 0x62, B({0x42}), [&] { return drv->cmdInst62(0x42); },
         [&] {
             uint8_t v = 0;
             return drv->cmdInst63(v) && v == 0x42;
         }},
        {"notify mask", 0x10, B({1, 0x01, 0x01}), [&] { return drv->SetAutoNotifyMask(1, mask); },
         [&] {
             bool on = false;
             TPivexIOArray m;
             return drv->GetAutoNotifyMask(on, m) && on && m == mask;
         }},
        {"25", 0x25, B({1, 2}), [&] { return drv->cmdInst25({0x101, 2}); }, [] { return true; }},
    };
    for (const Case& c : cases) {
        // Clearing the log makes the first request of this instruction the one this case has sent.
        sim_.clearRequests(dev_);
        EXPECT_TRUE(offThread(c.write)) << c.name;
        EXPECT_TRUE(offThread(c.readBack)) << c.name;
        auto w = sent(c.inst);
        ASSERT_FALSE(w.empty()) << c.name;
        EXPECT_EQ(w[0].data, c.data) << c.name;
    }
}

TEST_F(PivexTest, AutomaticNotificationModeAndReports) {
    connect(DeviceKind::Pivex);
    auto drv = driver();
    run([&] {
        bool on = true;
        // The value 1 is read in two ways: GetAutoNotify() takes it as off, the mask query as on.
        // Code that changes one of the two must not assume that the other agrees.
        EXPECT_TRUE(drv->SetAutoNotify(0x01));
        EXPECT_TRUE(drv->GetAutoNotify(on));
        EXPECT_FALSE(on) << "only 0x61 means on";
        TPivexIOArray mask;
        EXPECT_TRUE(drv->GetAutoNotifyMask(on, mask));
        EXPECT_TRUE(on) << "the mask form reads 1 as on";
        EXPECT_TRUE(drv->SetAutoNotify(0x61));
        EXPECT_TRUE(drv->GetAutoNotify(on));
        EXPECT_TRUE(on);
    });
    // The module now reports a change on its own; the driver compares it with its cache.
    sim_.setInput(dev_, 2, true);
    // Nothing was requested here, so the frame is handled only by the receive pass, and the cache
    // it is compared with is still empty; the old states count as off.
    receive();
    ASSERT_EQ(sink->all().size(), 1u);
    // The first 12 characters cover inputs 1 and 2, which is enough to see that only the second
    // one changed of these.
    EXPECT_EQ(sink->all()[0].substr(0, 12), "1:0>0 2:0>1 ");
}

TEST_F(PivexTest, TerminalBarcodeInstructions) {
    connect(DeviceKind::Terminal, [](DeviceConfig& c) {
        // The name is Tarvex while the driver class is the one for TarvoPlus; one driver serves
        // the module and both terminals.
        c.kindName = "tarvex";
        c.firstBarSig = 42;
    });
    auto drv = driver();
    run([&] {
        int32_t sig = -1;
        EXPECT_TRUE(drv->cmdGetBarSig(sig, true));
        EXPECT_EQ(sig, 42);
        EXPECT_FALSE(drv->cmdGetBarSig(sig, false)) << "no reply data without waiting";
        EXPECT_TRUE(drv->cmdSend(true));
        TPivexInfo info;
        EXPECT_TRUE(drv->GetInfo(info)) << "a Tarvex terminal's info is accepted";
    });
}

TEST_F(PivexTest, RefusedRequestsReturnFalse) {
    connect(DeviceKind::Pivex);
    auto drv = driver();
    run([&] {
        int32_t sig = 0;
        EXPECT_FALSE(drv->cmdGetBarSig(sig, true)) << "a module knows no barcodes";
        EXPECT_FALSE(drv->cmdSetCounter(40, 1)) << "counter 40 of 10";
        // The simulated module has a single output, so output 5 is refused by the device, and the
        // waiting call passes that on as false.
        EXPECT_FALSE(drv->cmdSetOutput(5, true, 0, true));
    });
}
