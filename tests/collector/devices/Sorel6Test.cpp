// The Sorel6 driver: measurements and events handed to the owning thread's cycle, parameters,
// calibration and input types, against a simulated Ulvar module over loopback.
#include "collector/devices/uSorel6.h"
#include "tests/collector/devices/DriverSimFixture.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

using namespace drivertest;
using varnelsim::DeviceKind;
using varnelsim::Faults;

namespace {

// One handed-over record: status byte, count and raw values.
struct Rec {
    // Two of these are equal when status, count and raw values match. The time is left out, so
    // expected records in the tests carry 0 there and times are checked on their own.
    int status;
    uint32_t count;
    std::vector<int> raw;
    TDateTime ts;
    bool operator==(const Rec& o) const { return status == o.status && count == o.count && raw == o.raw; }
};

// Lets gtest print a record in a failed comparison, as {status #count [values ]}, instead of its
// bytes.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    os << "{" << r.status << " #" << r.count << " [";
    for (int v : r.raw) os << v << " ";
    return os << "]}";
}

// Collects what the driver's three handlers report, in order of arrival. The handlers keep a
// pointer to this object, so it must outlive their last call.
struct Events {
    std::mutex m;
    std::vector<std::vector<Rec>> chains;
    std::vector<std::string> startStop;  // "start hw counter" as 0/1 digits
    std::vector<std::string> inputs;     // "input:state"

    void attach(TSorel6& d) {
        // The handler owns the chain and frees it on return, so the records are copied into plain
        // values first. Each call adds one entry to chains, which lets the tests count hand-overs
        // as well as records.
        d.SetonMeasures([this](std::unique_ptr<TSorel6Measure> head) {
            std::vector<Rec> chain;
            const TSorel6Measure* prev = nullptr;
            for (const TSorel6Measure* p = head.get(); p; p = p->NextMeasure.get()) {
                // The head must have no predecessor, since prev starts as null.
                EXPECT_EQ(p->PrevMeasure, prev) << "the chain is linked both ways";
                prev = p;
                Rec r{p->Status, p->Count, {}, p->ts};
                for (const TSorel6InputValue& v : p->Inputs) r.raw.push_back(v.ValueRaw);
                chain.push_back(r);
            }
            std::lock_guard g(m);
            chains.push_back(chain);
        });
        d.SetonStartStop([this](TDateTime, bool s, bool hw, bool cnt) {
            std::lock_guard g(m);
            // The three flags become three digits: start with hardware timing and no counter gives
            // "110".
            startStop.push_back(std::string{char('0' + s), char('0' + hw), char('0' + cnt)});
        });
        d.SetonInputChange([this](TDateTime, uint8_t in, bool st) {
            std::lock_guard g(m);
            inputs.push_back(std::to_string(in) + ":" + (st ? "1" : "0"));
        });
    }
};

// Builds measurement data as a device sends it: four bytes per input, namely its number from 1, a
// zero, and the value with the high byte first. 1500 as the first value gives 01 00 05 DC, and
// four inputs make 16 bytes.
AnsiString Measurement(std::initializer_list<int> raw) {
    AnsiString d;
    int n = 1;
    for (int v : raw) d += B({n++, 0, v >> 8, v & 0xFF});
    return d;
}

// The message of what fn throws, empty when it throws nothing.
template <typename Fn>
std::string Thrown(Fn fn) {
    // Catches what derives from std::exception; anything else passes through and fails the test.
    try {
        fn();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class Sorel6Test : public DriverSimTest {
protected:
    // Makes a driver for address 0x31 whose events go to ev. It is registered for unsolicited
    // frames when the fixture has a client; without connect() a test feeds it data directly.
    std::shared_ptr<TSorel6> driver() {
        auto d = TMyInterfacedObject::Create<TSorel6>(0x31, 0);
        ev.attach(*d);
        if (rec().EthVarnObj) cli().SetAutoTxTargets(d, TVarnelDriverKind::Sorel6, nullptr);
        return d;
    }
    // Spins the event loop and runs receive passes until pred holds.
    template <typename Pred>
    void receiveUntil(Pred pred) {
        // Each turn runs one receive pass and then asks pred, so pred sees the state that pass
        // left. The handlers are not run here, as ProcessMessages is left to the test.
        EXPECT_TRUE(spinUntil([&] {
            AnsiString err;
            EXPECT_TRUE(cli().DoDataReciveBuff_e(err)) << err;
            return pred();
        }));
    }
    // Shared by all drivers of a test, so a test with several drivers has to clear it between
    // them.
    Events ev;
};

}  // namespace

// ------------------------------------------------------------------ hand-over of measurements

TEST_F(Sorel6Test, ContinuousMeasurementsReachTheHandlerInTheOwnersCycle) {
    // Follows one hardware-timed run from start to stop, with receiving and hand-over as separate
    // steps so that each can be checked alone.
    connect(DeviceKind::Ulvar);
    sim_.setAnalog(dev_, 1, 1500);
    sim_.setAnalog(dev_, 2, 20);
    auto drv = driver();
    const TDateTime start = Now();
    EXPECT_TRUE(offThread([&] { return drv->CmdMeasureContinuousStart(1, 0); }));
    // Tag 0x01 and a two-byte interval of 1. The start instruction below repeats it and adds tag
    // 0x02 with a count of 0.
    EXPECT_EQ(sent(0x54).at(0).data, B({0x01, 0x00, 0x01}));
    EXPECT_EQ(sent(0x52).at(0).data, B({0x01, 0x00, 0x01, 0x02, 0x00, 0x00}));

    // The device reports the start and then a measurement per period of its own.
    sim_.step();
    TSorel6Measure last;
    // The start status arrives as a record of its own, so the wait is for 0xFF, the status of a
    // record with values.
    receiveUntil([&] {
        drv->GetLastMeasure(last);
        return last.Status == 0xFF;
    });
    EXPECT_EQ(drv->GetStatus(), msContMeasuringHW);
    EXPECT_TRUE(ev.chains.empty()) << "receiving never calls a handler";

    drv->ProcessMessages();
    ASSERT_EQ(ev.chains.size(), 1u);
    // The start record has count 0 and no inputs, and the measurements are numbered from 1.
    EXPECT_EQ(ev.chains[0], (std::vector<Rec>{{0x03, 0, {}, 0}, {0xFF, 1, {1500, 20, 0, 0}, 0}}));
    EXPECT_DOUBLE_EQ(ev.chains[0][0].ts, start) << "the run starts when its status comes";
    // TDateTime counts days, so the factor 86400000 gives milliseconds. The record has count 1 and
    // must lie one interval after the start.
    EXPECT_NEAR((ev.chains[0][1].ts - start) * 86400000.0, TSorel6::HwIntervalMs, 2e-3)
        << "a record's time is the run's start plus its number of device intervals";
    EXPECT_EQ(ev.startStop, (std::vector<std::string>{"110"}));

    // A measurement within 250 ms of the last hand-over waits; once they have passed the
    // owner's cycle hands it over even when nothing else arrives.
    clock_.advanceMs(100);
    sim_.step();
    receiveUntil([&] {
        drv->GetLastMeasure(last);
        return last.Count == 2;
    });
    drv->ProcessMessages();
    EXPECT_EQ(ev.chains.size(), 1u);
    // 100 + 200 = 300 ms have now passed since the hand-over, which is past the 250 ms limit.
    clock_.advanceMs(200);
    drv->ProcessMessages();
    ASSERT_EQ(ev.chains.size(), 2u);
    EXPECT_EQ(ev.chains[1], (std::vector<Rec>{{0xFF, 2, {1500, 20, 0, 0}, 0}}));

    // The stop comes as a status record, handed over at once.
    EXPECT_TRUE(offThread([&] { return drv->CmdMeasureContinuousStop(false); }));
    // The state changes while receiving, before ProcessMessages tells the handlers.
    receiveUntil([&] { return drv->GetStatus() == msReady; });
    drv->ProcessMessages();
    // The number of chains is a lower bound, and the stop is looked for as the last record of the
    // last one.
    ASSERT_GE(ev.chains.size(), 3u);
    EXPECT_EQ(ev.chains.back().back().status, 0x02);
    EXPECT_EQ(ev.startStop.back(), "010");
}

TEST_F(Sorel6Test, HandOverIsQueuedAndPostedAtMostOncePer250ms) {
    auto drv = driver();  // no client: the data come straight in
    // Takes away the handler that driver() has just set, to show that the last measurement is kept
    // even when nobody listens.
    drv->SetonMeasures(nullptr);
    EXPECT_TRUE(drv->ProcessMeasureData(Measurement({1, 2, 3, 4}), 7, false));
    EXPECT_FALSE(drv->ProcessMeasureData(Measurement({1, 2, 3, 4}).substr(1), 8, false)) << "15 bytes";
    TSorel6Measure last;
    drv->GetLastMeasure(last);
    // Still the number of the accepted data: the refused 15 bytes with number 8 left the last
    // measurement alone.
    EXPECT_EQ(last.SIG, 7);
    EXPECT_EQ(last.Inputs.size(), 4u);

    EXPECT_EQ(drv->PendingMessages(), 0u) << "without a handler nothing is queued";

    ev.attach(*drv);
    // The ten records fall at 0, 10 and so on to 90 ms, all within one 250 ms window. One message
    // is posted, and the later records join the chain it will hand over.
    for (int i = 0; i < 10; ++i) {
        drv->ProcessMeasureData(Measurement({i, 0, 0, 0}), 0, false);
        clock_.advanceMs(10);
    }
    EXPECT_EQ(drv->PendingMessages(), 1u) << "one hand-over for ten measurements";
    drv->ProcessMessages();
    ASSERT_EQ(ev.chains.size(), 1u);
    EXPECT_EQ(ev.chains[0].size(), 10u);
    EXPECT_EQ(ev.chains[0][9].raw[0], 9);

    // A status record is posted at once.
    drv->ProcessMeasureData(B({0x02}), 0, true);
    // The clock has not moved since the last hand-over, so a measurement would have had to wait
    // here.
    EXPECT_EQ(drv->PendingMessages(), 2u) << "start/stop and hand-over";
    drv->ProcessMessages();
    ASSERT_EQ(ev.chains.size(), 2u);
    EXPECT_EQ(ev.chains[1][0].status, 0x02);
}

// The event digits are bits 0, 1 and 2 of the status byte: 0x03 gives "110" and 0x04 gives "001".
// Bit 0 decides between measuring and ready, and bit 1 between hardware and software timing.
TEST_F(Sorel6Test, StatusBytesSetTheStateAndReportStartAndStop) {
    struct Case {
        int byte;
        TSorel6Status status;
        const char* event;  // start, hardware, counter
    } cases[] = {
        {0x01, msContMeasuringSW, "100"},
        {0x03, msContMeasuringHW, "110"},
        {0x07, msContMeasuringHW, "111"},
        {0x02, msReady, "010"},
        {0x04, msReady, "001"},
    };
    for (const Case& c : cases) {
        // A fresh driver for each byte, so that no case starts from the state the one before it
        // left.
        auto drv = driver();
        ev.chains.clear();
        ev.startStop.clear();
        EXPECT_TRUE(drv->ProcessMeasureData(B({c.byte}), 0, true)) << c.byte;
        EXPECT_EQ(drv->GetStatus(), c.status) << c.byte;
        drv->ProcessMessages();
        EXPECT_EQ(ev.startStop, (std::vector<std::string>{c.event})) << c.byte;
        ASSERT_EQ(ev.chains.size(), 1u) << c.byte;
        EXPECT_EQ(ev.chains[0][0].status, c.byte);
    }
}

TEST_F(Sorel6Test, UnsolicitedFramesOfAnUlvarReachTheDriver) {
    auto drv = driver();
    TEthVarnCliObj c;  // the receive pass alone
    c.SetAutoTxTargets(drv, TVarnelDriverKind::Sorel6, nullptr);
    AnsiString err;
    // Input 1 is bit 0 and input 2 is bit 1. The first 0x00 changes nothing, 0x02 switches input 2
    // on, its repetition is no change, and 0x03 adds input 1. Four frames therefore give two
    // events.
    for (int b : {0x00, 0x02, 0x02, 0x03}) EXPECT_TRUE(c.DoDataRecive_e(err, Frame(0x31, 1, 13, B({b}))));
    EXPECT_TRUE(c.DoDataRecive_e(err, Frame(0x31, 9, 14, Measurement({5, 6, 7, 8}))));
    EXPECT_EQ(err, "");
    EXPECT_TRUE(ev.inputs.empty() && ev.chains.empty()) << "events wait for the owner's cycle";
    drv->ProcessMessages();
    EXPECT_EQ(ev.inputs, (std::vector<std::string>{"2:1", "1:1"}));
    ASSERT_EQ(ev.chains.size(), 1u);
    // No start status came before this measurement, so its count is 0.
    EXPECT_EQ(ev.chains[0], (std::vector<Rec>{{0xFF, 0, {5, 6, 7, 8}, 0}}));
    EXPECT_TRUE(drv->GetInput(1));
    EXPECT_TRUE(drv->GetInput(2));
    EXPECT_EQ(Thrown([&] { drv->GetInput(3); }), "Invalid Input Index");
    EXPECT_EQ(Thrown([&] { drv->GetOutput(0); }), "Invalid Output Index");
}

// ------------------------------------------------------------------ requests

TEST(Sorel6Parse, ParameterReplies) {
    // Tags 0x01 (interval) and 0x02 (counter) are followed by two bytes, high byte first, and 0x10
    // (button mode) by one. A value that is not in the reply keeps what the caller passed in.
    struct Case {
        const char* name;
        AnsiString data;
        int interval, counter, button;
    } cases[] = {
        {"all three", B({0x01, 0x00, 0x10, 0x02, 0x00, 0x05, 0x10, 0x03}), 16, 5, 3},
        {"unknown bytes are skipped", B({0xFF, 0x10, 0x07}), 100, 0, 7},
        {"a tag without its value", B({0x02, 0x00}), 100, 0, 0},
    };
    for (const Case& c : cases) {
        // An interval of 100 on entry shows whether the parser left it alone.
        uint16_t iv = 100, cnt = 0;
        uint8_t bm = 0;
        Sorel6ParseParams(c.data, iv, cnt, bm);
        EXPECT_EQ(iv, c.interval) << c.name;
        EXPECT_EQ(cnt, c.counter) << c.name;
        EXPECT_EQ(bm, c.button) << c.name;
    }
    uint16_t v = 0;
    // A calibration record takes 7 bytes, so input 3 would need 21.
    EXPECT_FALSE(Sorel6ParseCalibration(AnsiString(14, '\1'), 3, v)) << "two records hold no third";
    uint8_t t = 0;
    // Two bytes per input: 8 bytes cover inputs 1 to 4.
    EXPECT_FALSE(Sorel6ParseInputType(AnsiString(8, '\1'), 5, t)) << "an 8-byte reply ends at input 4";
}

TEST_F(Sorel6Test, ParametersFollowTheDevice) {
    connect(DeviceKind::Ulvar);
    auto drv = driver();
    run([&] {
        drv->SetInterval(16);
        drv->SetCounter(5);
        drv->SetButtonMode(3);
    });
    auto s = sim_.state(dev_);
    EXPECT_EQ(s.interval, 16);
    EXPECT_EQ(s.measureCounter, 5);
    EXPECT_EQ(s.buttonMode, 3);

    // A refused setting reads the device's values back.
    Faults f;
    // The simulated device now answers the settings instruction 0x54 with code 2.
    f.forcedAck[0x54] = 2;
    sim_.setFaults(dev_, f);
    auto fresh = driver();
    run([&] { fresh->SetCounter(9); });
    // The fresh driver was never given 5, 16 or 3, so these can come only from the device. The
    // refused 9 is not kept.
    EXPECT_EQ(fresh->GetCounter(), 5);
    EXPECT_EQ(fresh->GetInterval(), 16u);
    EXPECT_EQ(fresh->GetButtonMode(), 3);

    // Above 65535 the driver times measuring itself and tells the device nothing.
    sim_.clearRequests(dev_);
    fresh->SetInterval(70000);
    EXPECT_EQ(fresh->TimerType(), ttSW);
    // 70000 interval units make 14000 ms, that is 0.2 ms per unit.
    EXPECT_EQ(fresh->TimerInterval(), 14000u);
    EXPECT_TRUE(sim_.requests(dev_).empty());
}

TEST_F(Sorel6Test, SoftwareMeasuringRunsInTheOwnersCycle) {
    connect(DeviceKind::Ulvar);
    sim_.setAnalog(dev_, 3, 700);
    auto drv = driver();
    drv->SetInterval(70000);
    const TDateTime start = Now();
    // The result does not tell whether the run started, so the state and the timer are checked
    // instead.
    EXPECT_FALSE(offThread([&] { return drv->CmdMeasureContinuousStart(0, 3); })) << "software mode reports false";
    EXPECT_EQ(drv->GetStatus(), msContMeasuringSW);
    EXPECT_TRUE(drv->TimerEnabled());
    EXPECT_EQ(sent(0x51).size(), 1u) << "the first step runs at once";

    // The clock has not moved since the first step, so this cycle must send nothing.
    run([&] { drv->ProcessMessages(); });
    EXPECT_EQ(sent(0x51).size(), 1u) << "the timer is not due yet";
    clock_.advanceMs(14000);
    run([&] { drv->ProcessMessages(); });
    EXPECT_EQ(sent(0x51).size(), 2u);
    EXPECT_FALSE(drv->TimerEnabled()) << "three records make the run";
    EXPECT_EQ(drv->GetStatus(), msReady);
    // How the records spread over the hand-overs depends on the 250 ms limit, so they are joined
    // before comparing.
    std::vector<Rec> ch;  // over every hand-over
    for (auto& c : ev.chains) ch.insert(ch.end(), c.begin(), c.end());
    // Two requests give four records. The start has count 0, the two measurements have 1 and 2,
    // and the stop takes count 3 and carries the values again without a request of its own.
    EXPECT_EQ(ch, (std::vector<Rec>{{0x09, 0, {}, 0}, {0xFF, 1, {0, 0, 700, 0}, 0}, {0xFF, 2, {0, 0, 700, 0}, 0},
                                    {0x08, 3, {0, 0, 700, 0}, 0}}));
    EXPECT_DOUBLE_EQ(ch[0].ts, start);
    // The time follows from the count: record 2 lies 2 x 14 s = 28 s after the start.
    EXPECT_NEAR((ch[2].ts - start) * 86400.0, 28.0, 1e-6);
    EXPECT_EQ(ev.startStop, (std::vector<std::string>{"100", "000"})) << "software mode shows no hardware flag";

    // A first step that fails leaves measuring stopped.
    Faults f;
    f.forcedAck[0x51] = 2;
    sim_.setFaults(dev_, f);
    // The result is ignored because software mode returns false for a good start too.
    offThread([&] { return drv->CmdMeasureContinuousStart(0, 0); });
    EXPECT_FALSE(drv->TimerEnabled());
    EXPECT_EQ(drv->GetStatus(), msReady);
}

TEST_F(Sorel6Test, CalibrationAndInputTypes) {
    connect(DeviceKind::Ulvar);
    auto drv = driver();
    run([&] {
        EXPECT_EQ(drv->GetCalibrationValues(3), 1000);
        drv->SetCalibrationValues(2, 1234);
        EXPECT_EQ(drv->GetCalibrationValues(2), 1234);
        // An index outside the inputs throws and names the index in the message.
        EXPECT_EQ(Thrown([&] { drv->GetCalibrationValues(5); }), "Cannot Get Calibration Constant - Index invalid [5]");

        drv->SetInputType(2, 7);
        EXPECT_EQ(drv->GetInputType(2), 7);
        // The device answers 8 bytes: types of inputs 1 to 4. Input 5 is not in them.
        EXPECT_EQ(Thrown([&] { drv->GetInputType(5); }), "Cannot Get Input Type [5]");
        // Indexes 9 and 0 are refused as invalid, with another message than input 5, whose index
        // is accepted but whose type is missing from the reply.
        EXPECT_EQ(Thrown([&] { drv->GetInputType(9); }), "Cannot Get Input Type - Index invalid [9]");
        EXPECT_EQ(Thrown([&] { drv->GetInputType(0); }), "Cannot Get Input Type - Index invalid [0]");
    });
    auto w = sim_.requests(dev_);
    ASSERT_GE(w.size(), 3u);
    // Request 0 was the reading of input 3, so the first write starts at request 1.
    EXPECT_EQ(w[1].inst, 0xE4) << "write access first";
    EXPECT_EQ(w[2].inst, 0x12);
    // The input number and then the value, high byte first: 1234 is 0x04D2.
    EXPECT_EQ(w[2].data, B({2, 0x04, 0xD2}));

    Faults f;
    // With write access refused, both setters must throw instead of going on.
    f.forcedAck[0xE4] = 3;
    sim_.setFaults(dev_, f);
    run([&] {
        EXPECT_EQ(Thrown([&] { drv->SetCalibrationValues(2, 1); }), "Cannot Set Calibration Constant [2]");
        EXPECT_EQ(Thrown([&] { drv->SetInputType(1, 1); }), "Cannot Set Input Type [1]");
    });
}

TEST_F(Sorel6Test, InputsOutputsAndSingleMeasurements) {
    connect(DeviceKind::Ulvar);
    sim_.setInput(dev_, 2, true);
    sim_.setAnalog(dev_, 4, 0x1234);
    auto drv = driver();
    run([&] {
        // Starts as true, so the false below must have been written by the call.
        bool s = true;
        EXPECT_TRUE(drv->CmdGetInput(1, s));
        EXPECT_FALSE(s);
        EXPECT_TRUE(drv->CmdGetInput(2, s));
        EXPECT_TRUE(s) << "input 2 is bit 1 of the reply";

        // Asking for an output the module lacks neither throws nor sends anything; the count of
        // 0x20 requests below confirms it.
        drv->SetOutput(3, true);
        drv->SetOutput(2, true);
        EXPECT_TRUE(drv->GetOutput(2));
        EXPECT_TRUE(drv->CmdGetOutput(2, s));
        EXPECT_TRUE(s);
        EXPECT_TRUE(drv->CmdGetOutput(1, s));
        EXPECT_FALSE(s);

        drv->SetAutoIONotify(true);
        EXPECT_TRUE(drv->GetAutoIONotify());

        TSorel6InputsValues in;
        EXPECT_TRUE(drv->CmdMeasureRAW(in));
        ASSERT_EQ(in.size(), 4u);
        EXPECT_EQ(in[3].number, 4);
        EXPECT_EQ(in[3].ValueRaw, 0x1234);
        EXPECT_DOUBLE_EQ(in[3].Value, 0x1234);
        EXPECT_EQ(drv->PendingMessages(), 0u) << "a parsed measurement is not recorded";
        EXPECT_TRUE(drv->CmdMeasure());
        EXPECT_EQ(drv->PendingMessages(), 1u);
    });
    EXPECT_EQ(sent(0x20).size(), 1u) << "output 3 does not exist";
    // Bit 7 means on and the rest is the output number: output 2 on is 0x82.
    EXPECT_EQ(sent(0x20).at(0).data, B({0x82}));
    EXPECT_EQ(sent(0x5F).size(), 1u);
    // The simulator's vector counts from 0, so output 2 is element 1.
    EXPECT_TRUE(sim_.state(dev_).outputs[1]);
    EXPECT_EQ(sim_.state(dev_).autoNotify, 1);
}
