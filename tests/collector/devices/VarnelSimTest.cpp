// The Varnel device simulator driven over real loopback sockets by a small client built on the
// frame codec. The simulator's clock is a ManualClock: tests move it and call step().
#include "VarnelSim.h"
#include "collector/devices/uVarnel97.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

using namespace varnelsim;

namespace {

AnsiString B(std::initializer_list<int> bytes) {
    AnsiString s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// A blocking-with-timeout Varnel client: frames are cut with the codec, unsolicited frames
// that arrive before a reply are kept in `reports`.
class Client {
public:
    ~Client() { close(); }
    int connect(const std::string& host, uint16_t port) {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return 0;
        int e = errno;
        close();
        return e;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        buf_.clear();
    }
    void send(const AnsiString& bytes) { ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    void request(uint8_t adr, uint8_t sig, uint8_t inst, const AnsiString& data = {}) {
        AnsiString err;
        send(uVarnel97::Encode(err, adr, sig, inst, data));
    }
    // One read of what has arrived, waiting up to timeoutMs; empty on time-out; eof set at the end.
    AnsiString readChunk(int timeoutMs, bool* eof = nullptr) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return {};
        char b[8192];
        ssize_t n = ::recv(fd_, b, sizeof b, 0);
        if (n <= 0) {
            if (eof) *eof = true;
            return {};
        }
        return AnsiString(b, static_cast<size_t>(n));
    }
    bool pending() {
        pollfd p{fd_, POLLIN, 0};
        return !buf_.empty() || ::poll(&p, 1, 0) > 0;
    }
    // The next complete frame, raw.
    AnsiString rawFrame(int timeoutMs = 2000) {
        for (;;) {
            AnsiString err;
            AnsiString f = uVarnel97::GetPacket(err, buf_, true);
            if (!f.empty()) return f;
            bool eof = false;
            AnsiString more = readChunk(timeoutMs, &eof);
            if (more.empty()) return {};
            buf_ += more;
        }
    }
    std::optional<TVarnelFormat97> tryFrame(int timeoutMs = 2000) {
        AnsiString raw = rawFrame(timeoutMs);
        AnsiString err;
        TVarnelFormat97 f;
        if (raw.empty() || uVarnel97::Check(err, raw) != 0 || !uVarnel97::Decode(err, raw, f)) return std::nullopt;
        return f;
    }
    // The next frame; a missing one fails the test and reads as acknowledgement 0xEE.
    TVarnelFormat97 frame() {
        if (auto f = tryFrame()) return *f;
        ADD_FAILURE() << "no frame";
        return Missing();
    }
    // The reply with this SIG; unsolicited frames on the way are kept.
    TVarnelFormat97 reply(uint8_t sig) {
        while (auto f = tryFrame()) {
            if (f->INST_ACK < 12 && f->SIG == sig) return *f;
            reports.push_back(*f);
        }
        ADD_FAILURE() << "no reply with SIG " << int(sig);
        return Missing();
    }
    TVarnelFormat97 ask(uint8_t inst, const AnsiString& data = {}, uint8_t adr = 0x31) {
        uint8_t sig = ++sig_;
        request(adr, sig, inst, data);
        return reply(sig);
    }
    static TVarnelFormat97 Missing() {
        TVarnelFormat97 f;
        f.SIG = f.INST_ACK = 0xEE;
        return f;
    }
    std::vector<TVarnelFormat97> reports;

private:
    int fd_ = -1;
    AnsiString buf_;
    uint8_t sig_ = 0;
};

class VarnelSimTest : public ::testing::Test {
protected:
    int add(const std::string& host, DeviceKind kind, const std::string& kindName = {},
            std::function<void(DeviceConfig&)> tweak = {}) {
        DeviceConfig c;
        c.host = host;
        c.port = 0;
        c.kind = kind;
        c.kindName = kindName;
        if (tweak) tweak(c);
        std::string err;
        int i = sim_.addDevice(c, &err);
        EXPECT_GE(i, 0) << err;
        return i;
    }
    void startAndConnect(int dev) {
        ASSERT_TRUE(sim_.start());
        ASSERT_EQ(client_.connect(host(dev), sim_.port(dev)), 0);
        ASSERT_TRUE(sim_.waitConnected(dev, true));
    }
    std::string host(int dev) { return sim_.host(dev); }
    // Everything the simulator had to send by now has reached the client's socket.
    void settle() { sim_.step(); }

    plat::ManualClock clock_;
    plat::ScopedClock scoped_{clock_};
    Simulator sim_;
    Client client_;
};

TEST_F(VarnelSimTest, EachKindIdentifiesItselfAndGivesItsFactoryInfo) {
    struct Case {
        DeviceKind kind;
        const char* kindName;
        const char* name;  // as the identification looks for it
        const char* productId;
    } cases[] = {
        {DeviceKind::Pivex, "pivex", "PIVEX", "228"},
        {DeviceKind::Terminal, "tarvex", "TARVEX", "503"},
        {DeviceKind::Terminal, "tarvoplus", "TARVOPLUS", "683"},
        {DeviceKind::Ulvar, "ulvar", "ULVARETH", "293"},
    };
    std::vector<int> devs;
    for (size_t i = 0; i < std::size(cases); ++i)
        devs.push_back(add("127.0.0." + std::to_string(10 + i), cases[i].kind, cases[i].kindName,
                           [&](DeviceConfig& c) { c.serial = static_cast<uint16_t>(500 + i); }));
    ASSERT_TRUE(sim_.start());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].kindName);
        const Case& c = cases[i];
        ASSERT_EQ(client_.connect(host(devs[i]), sim_.port(devs[i])), 0);
        client_.send(B({0x2A, 0x61, 0x00, 0x05, 0xFE, 0xF3, 0xF3, 0x8B, 0x0D}));
        auto info = client_.reply(0xF3);
        EXPECT_EQ(info.ADR, 0x31);
        EXPECT_EQ(info.INST_ACK, 0);
        EXPECT_NE(plat::AnsiUpper(info.DATA).find(c.name), std::string::npos) << info.DATA;
        TVarnelInfo parsed;
        ASSERT_TRUE(uVarnel97::ParseInfo(info.DATA, parsed)) << info.DATA;
        EXPECT_TRUE(parsed.Formats.Contains(97));
        EXPECT_EQ(parsed.Version.productId, c.productId);
        if (c.kind != DeviceKind::Ulvar) {
            EXPECT_TRUE(uVarnel97::InfoDeviceKnown(info.DATA));
        }

        auto fa = client_.ask(0xFA);
        ASSERT_EQ(fa.DATA.size(), 8u);
        EXPECT_EQ(std::to_string(StrBinToWord(fa.DATA.substr(0, 2))), c.productId);
        EXPECT_EQ(StrBinToWord(fa.DATA.substr(2, 2)), 500 + i);

        // Another device's address: not answered, but logged.
        client_.request(0x32, 0x44, 0x31);
        ASSERT_TRUE(sim_.waitRequests(devs[i], 3));
        settle();
        EXPECT_FALSE(client_.pending());
        auto log = sim_.requests(devs[i]);
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[0].adr, 0xFE);
        EXPECT_EQ(log[0].sig, 0xF3);
        EXPECT_EQ(log[0].inst, 0xF3);
        EXPECT_EQ(log[0].ack, 0);
        EXPECT_EQ(log[2].adr, 0x32);
        EXPECT_EQ(log[2].ack, -1);
        EXPECT_EQ(log[0].tickMs, clock_.tickMs());
    }
}

TEST_F(VarnelSimTest, PivexInputsOutputsAndCountersFollowTheInstructions) {
    int dev = add("127.0.0.2", DeviceKind::Pivex);  // 10 inputs, 1 output, 16-bit counters
    startAndConnect(dev);

    // Bit-packed states: input 1 is bit 0 of the last byte, input 10 bit 1 of the first.
    sim_.setInput(dev, 1, true);
    sim_.setInput(dev, 10, true);
    auto in = client_.ask(0x31);
    EXPECT_EQ(in.DATA, B({0x02, 0x01}));
    EXPECT_TRUE(client_.reports.empty()) << "no reports while automatic notification is off";

    // Automatic notification: every change is reported with the device's own sequence number.
    ASSERT_EQ(client_.ask(0x10, B({0x61})).INST_ACK, 0);
    EXPECT_EQ(client_.ask(0x11).DATA, B({0x61}));
    sim_.setInput(dev, 3, true);
    sim_.setInput(dev, 1, false);
    auto r1 = client_.frame(), r2 = client_.frame();
    EXPECT_EQ(r1.INST_ACK, 13);
    EXPECT_EQ(r1.DATA, B({0x02, 0x05}));
    EXPECT_EQ(r2.DATA, B({0x02, 0x04}));
    EXPECT_EQ(static_cast<uint8_t>(r1.SIG + 1), r2.SIG);

    // Outputs: switched by number, a number the module does not have is refused as a whole.
    EXPECT_EQ(client_.ask(0x20, B({0x81})).INST_ACK, 0);
    EXPECT_EQ(client_.ask(0x30).DATA, B({0x01}));
    EXPECT_EQ(client_.ask(0x20, B({0x01, 0x85})).INST_ACK, ack::BadData);
    EXPECT_EQ(sim_.state(dev).outputs, std::vector<bool>{true});

    // Timed output: falls back when the timer (tenths of a second) has run out on the clock.
    EXPECT_EQ(client_.ask(0x23, B({0x05, 0x01})).INST_ACK, 0);
    EXPECT_EQ(client_.ask(0x30).DATA, B({0x00}));
    clock_.advanceMs(499);
    settle();
    EXPECT_EQ(client_.ask(0x30).DATA, B({0x00}));
    clock_.advanceMs(1);
    settle();
    EXPECT_EQ(client_.ask(0x30).DATA, B({0x01}));

    // Counters count rising edges and wrap at the 16-bit range.
    sim_.pulse(dev, 2, 3);
    EXPECT_EQ(client_.ask(0x60, B({0x02})).DATA, B({16, 0x00, 0x03}));
    EXPECT_EQ(client_.ask(0x61, B({0x02, 0xFF, 0xFE})).INST_ACK, 0);
    sim_.pulse(dev, 2, 3);
    auto all = client_.ask(0x60, B({0x00}));
    ASSERT_EQ(all.DATA.size(), 1u + 2 * 10);
    EXPECT_EQ(all.DATA.substr(3, 2), B({0x00, 0x01}));
    // Falling edge only: a pulse still counts once.
    EXPECT_EQ(client_.ask(0x6A, B({0x42})).INST_ACK, 0);
    EXPECT_EQ(client_.ask(0x6B, B({0x02})).DATA, B({0x42}));
    sim_.pulse(dev, 2);
    EXPECT_EQ(sim_.state(dev).counters[1], 2u);
    EXPECT_EQ(client_.ask(0x60, B({0x0B})).INST_ACK, ack::BadData);

    // The terminal's barcode instructions fail on a module; unknown instructions are refused.
    EXPECT_EQ(client_.ask(0x50).INST_ACK, ack::Unknown);
    EXPECT_EQ(client_.ask(0x77).INST_ACK, ack::Unknown);
}

TEST_F(VarnelSimTest, TerminalHandsOutStoredBarcodesOneByOneWithSequenceNumbers) {
    int dev = add("127.0.0.3", DeviceKind::Terminal, "tarvex", [](DeviceConfig& c) {
        c.firstBarSig = 254;
        c.resendMs = 1000;
    });
    startAndConnect(dev);
    sim_.setCounter(dev, 1, 0x0102);
    EXPECT_EQ(client_.ask(0x40).DATA, B({254}));

    sim_.readBarcode(dev, "A1");
    sim_.readBarcode(dev, "B2");
    sim_.readBarcode(dev, "C3");
    auto count = client_.frame(), code = client_.frame();
    EXPECT_EQ(count.INST_ACK, 14);
    EXPECT_EQ(count.SIG, 254);
    EXPECT_EQ(count.DATA, B({0x01, 0x01, 0x02, 0, 0, 0, 0}));
    EXPECT_EQ(code.INST_ACK, 15);
    EXPECT_EQ(code.SIG, 254);
    EXPECT_EQ(code.DATA, "A1\r\n");
    // The next code waits for the collector's request; the number asked for is still the head's.
    auto sig = client_.ask(0x40);
    EXPECT_TRUE(client_.reports.empty());
    EXPECT_EQ(sig.DATA, B({254}));

    std::vector<std::pair<int, AnsiString>> next;
    for (int i = 0; i < 3; ++i) {
        auto r = client_.ask(0x50);
        EXPECT_EQ(r.INST_ACK, 0);
        EXPECT_TRUE(r.DATA.empty());
        settle();
        while (client_.pending())
            if (auto f = client_.frame(); f.INST_ACK == 15) next.push_back({f.SIG, f.DATA});
    }
    EXPECT_EQ(next, (std::vector<std::pair<int, AnsiString>>{{255, "B2\r\n"}, {0, "C3\r\n"}}));
    EXPECT_EQ(client_.ask(0x40).DATA, B({1}));

    // An unconfirmed code goes out again with the same number; a new connection gets it too.
    sim_.readBarcode(dev, "D4");
    EXPECT_EQ(client_.frame().SIG, 1);
    EXPECT_EQ(client_.frame().DATA, "D4\r\n");
    clock_.advanceMs(1000);
    settle();
    EXPECT_EQ(client_.frame().INST_ACK, 14);
    EXPECT_EQ(client_.frame().SIG, 1);
    ASSERT_EQ(client_.connect(host(dev), sim_.port(dev)), 0);
    settle();
    EXPECT_EQ(sim_.connectionCount(dev), 2);
    EXPECT_FALSE(client_.pending()) << "nothing is sent right at the connection";
    clock_.advanceMs(1000);
    settle();
    client_.frame();
    auto again = client_.frame();
    EXPECT_EQ(again.SIG, 1);
    EXPECT_EQ(again.DATA, "D4\r\n");
}

TEST_F(VarnelSimTest, UlvarStreamsMeasurementsWhileContinuousMeasuringRuns) {
    int dev = add("127.0.0.5", DeviceKind::Ulvar, "ulvar");
    startAndConnect(dev);
    sim_.setAnalog(dev, 1, 2000);
    sim_.setAnalog(dev, 4, 7);

    // Interval 1, three measurements: the start status, three measurements, the stop status.
    auto start = client_.ask(0x52, B({0x01, 0x00, 0x01, 0x02, 0x00, 0x03}));
    EXPECT_EQ(start.INST_ACK, 0);
    auto status = client_.frame();
    EXPECT_EQ(status.INST_ACK, 14);
    EXPECT_EQ(status.DATA, B({0x07}));
    AnsiString expected = B({1, 0, 0x07, 0xD0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 7});
    for (int i = 0; i < 3; ++i) {
        settle();
        auto m = client_.frame();
        EXPECT_EQ(m.INST_ACK, 14);
        EXPECT_EQ(m.DATA, expected);
        EXPECT_EQ(static_cast<uint8_t>(status.SIG + 1 + i), m.SIG);
        settle();
        EXPECT_EQ(client_.pending(), i == 2) << "one measurement per period";
        clock_.advanceMs(100);
    }
    EXPECT_EQ(client_.frame().DATA, B({0x06}));
    EXPECT_FALSE(sim_.state(dev).measuring);
    EXPECT_EQ(client_.ask(0x55).DATA, B({0x01, 0x00, 0x01, 0x02, 0x00, 0x03, 0x10, 0x00}));

    // Settings are written only after the write access instruction, once per access.
    EXPECT_EQ(client_.ask(0x12, B({2, 0x04, 0x00})).INST_ACK, ack::Locked);
    EXPECT_EQ(client_.ask(0xE4).INST_ACK, 0);
    EXPECT_EQ(client_.ask(0x12, B({2, 0x04, 0x00})).INST_ACK, 0);
    EXPECT_EQ(client_.ask(0x1A, B({2, 5})).INST_ACK, ack::Locked);
    EXPECT_EQ(client_.ask(0x13).DATA.substr(7, 3), B({2, 0x04, 0x00}));

    // Digital inputs: one byte, input 1 in bit 0; reported when automatic notification is on.
    EXPECT_EQ(client_.ask(0x10, B({1})).INST_ACK, 0);
    sim_.setInput(dev, 2, true);
    auto rep = client_.frame();
    EXPECT_EQ(rep.INST_ACK, 13);
    EXPECT_EQ(rep.DATA, B({0x02}));
    EXPECT_EQ(client_.ask(0x30).DATA, B({0x02}));
}

TEST_F(VarnelSimTest, FaultSwitchesBendTheRepliesAsAsked) {
    int dev = add("127.0.0.2", DeviceKind::Pivex);
    startAndConnect(dev);
    AnsiString err;
    auto fault = [&](std::vector<std::string> args) {
        std::string e;
        ASSERT_TRUE(sim_.applyFault(dev, args, &e)) << e;
    };

    // Late reply: held until the clock has moved on.
    fault({"delay", "300"});
    client_.request(0x31, 1, 0x31);
    ASSERT_TRUE(sim_.waitRequests(dev, 1));
    clock_.advanceMs(299);
    settle();
    EXPECT_FALSE(client_.pending());
    clock_.advanceMs(1);
    settle();
    EXPECT_EQ(client_.reply(1).INST_ACK, 0);

    // Missing reply for one instruction, twice; then the device answers again.
    fault({"off"});
    fault({"noreply", "inst=0x60", "count=2"});
    client_.request(0x31, 2, 0x60, B({1}));
    client_.request(0x31, 3, 0x60, B({1}));
    client_.request(0x31, 4, 0x31);
    client_.request(0x31, 5, 0x60, B({1}));
    EXPECT_EQ(client_.frame().SIG, 4);
    EXPECT_EQ(client_.frame().SIG, 5);

    // Bad checksum.
    fault({"badsum", "count=1"});
    client_.request(0x31, 6, 0x31);
    AnsiString raw = client_.rawFrame();
    EXPECT_EQ(uVarnel97::Check(err, raw), 5);

    // Split reply: more than one read to get one frame.
    fault({"split", "3", "count=1"});
    client_.request(0x31, 7, 0xF3);
    int reads = 0;
    AnsiString got;
    while (uVarnel97::GetPacket(err, got, false).empty()) {
        AnsiString chunk = client_.readChunk(2000);
        ASSERT_FALSE(chunk.empty());
        got += chunk;
        ++reads;
    }
    EXPECT_GE(reads, 2);

    // A reply and a report in one segment, either way round.
    for (auto order : {"after", "first"}) {
        fault({"coalesce", order, "count=1"});
        client_.request(0x31, 8, 0x31);
        AnsiString chunk = client_.readChunk(2000);
        AnsiString a = uVarnel97::GetPacket(err, chunk, true), b = uVarnel97::GetPacket(err, chunk, true);
        ASSERT_FALSE(a.empty() || b.empty()) << order;
        TVarnelFormat97 fa, fb;
        uVarnel97::Decode(err, a, fa);
        uVarnel97::Decode(err, b, fb);
        EXPECT_EQ(std::string(order) == "after" ? fa.INST_ACK : fb.INST_ACK, 0);
        EXPECT_EQ(std::string(order) == "after" ? fb.INST_ACK : fa.INST_ACK, 13);
    }

    // Refused instruction: acknowledged with the code, not carried out.
    fault({"ack", "0x20", "4"});
    EXPECT_EQ(client_.ask(0x20, B({0x81})).INST_ACK, 4);
    EXPECT_EQ(sim_.state(dev).outputs, std::vector<bool>{false});
    fault({"ack", "0x20", "0"});
    EXPECT_EQ(client_.ask(0x20, B({0x81})).INST_ACK, 0);

    // Connection broken in the middle of a frame.
    fault({"cut"});
    client_.request(0x31, 9, 0xF3);
    AnsiString part;
    bool eof = false;
    while (!eof) {
        AnsiString chunk = client_.readChunk(2000, &eof);
        ASSERT_TRUE(eof || !chunk.empty());
        part += chunk;
    }
    EXPECT_GT(part.size(), 0u);
    EXPECT_TRUE(uVarnel97::GetPacket(err, part, false).empty());
    ASSERT_TRUE(sim_.waitConnected(dev, false));

    // Refused connections, and accepted again once the switch is off.
    fault({"refuse", "on"});
    EXPECT_EQ(client_.connect(host(dev), sim_.port(dev)), ECONNREFUSED);
    fault({"refuse", "off"});
    EXPECT_EQ(client_.connect(host(dev), sim_.port(dev)), 0);
    EXPECT_EQ(client_.ask(0x31).INST_ACK, 0);
}

TEST_F(VarnelSimTest, ScenarioStepsRunOnTheClock) {
    Scenario sc;
    std::string err;
    ASSERT_TRUE(ParseScenario("# a round a second\n"
                              "device t 127.0.0.3:0 tarvoplus autonotify=0x61 resend=0\n"
                              "repeat 1\n"
                              "0.1   t pulse 2\n"
                              "0.25  t barcode \"OP 1#2\\r\"   \n"
                              "+0.25 t fault noreply\n"
                              "0.75  t disconnect\n"
                              "0.8   t fault off\n",
                              sc, err))
        << err;
    ASSERT_TRUE(sim_.loadScenario(sc, &err)) << err;
    int dev = sim_.findDevice("t");
    ASSERT_GE(dev, 0);
    startAndConnect(dev);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clock_.advanceMs(100);
        settle();
        auto on = client_.frame(), off = client_.frame();
        EXPECT_EQ(on.INST_ACK, 13);
        EXPECT_EQ(on.DATA, B({0x02}));
        EXPECT_EQ(off.DATA, B({0x00}));
        if (round == 1) break;
        clock_.advanceMs(150);
        settle();
        EXPECT_EQ(client_.frame().INST_ACK, 14);
        EXPECT_EQ(client_.frame().DATA, "OP 1#2\r\r\n");
        clock_.advanceMs(250);
        settle();
        client_.request(0x31, 1, 0x31);
        settle();
        EXPECT_FALSE(client_.pending()) << "noreply switched on by the scenario";
        clock_.advanceMs(250);
        settle();
        EXPECT_FALSE(sim_.isConnected(dev));
        clock_.advanceMs(250);
        ASSERT_EQ(client_.connect(host(dev), sim_.port(dev)), 0);
        settle();
        EXPECT_EQ(sim_.connectionCount(dev), 2);
        EXPECT_EQ(client_.ask(0x31).INST_ACK, 0) << "the fault was switched off again";
    }
}

TEST_F(VarnelSimTest, ScenarioErrorsNameTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"1 d jump\n", "line 1: unknown action: jump"},
        {"2 d input 1 on\n1 d input 1 off\n", "line 2: steps must be in time order"},
        {"\n1 d input x on\n", "line 2: input N on|off"},
        {"device d 10.0.0.1:10001 pivex\n", "line 1: host must be a 127.0.0.0/8 address: 10.0.0.1"},
        {"device d 127.0.0.2:10001 lamp\n", "line 1: unknown device kind: lamp"},
        {"1 d fault split 1\n", "line 1: fault split PARTS (2..64)"},
        {"1 d fault ack 0x20 9\n", "line 1: fault ack INST CODE (0 clears)"},
    };
    for (const auto& c : cases) {
        Scenario sc;
        std::string err;
        EXPECT_FALSE(ParseScenario(c.text, sc, err)) << c.text;
        EXPECT_EQ(err, c.error);
    }

    // Steps that do not fit their device fail the load.
    add("127.0.0.2", DeviceKind::Pivex, "pivex", [](DeviceConfig& c) { c.inputs = 3; });
    struct LoadCase {
        const char* text;
        const char* error;
    } loads[] = {
        {"1 nobody input 1 on\n", "line 1: unknown device nobody"},
        {"1 127.0.0.2 input 4 on\n", "line 1: 127.0.0.2 has no input 4"},
        {"1 127.0.0.2 barcode X\n", "line 1: 127.0.0.2 is not a terminal"},
    };
    for (const auto& c : loads) {
        Scenario sc;
        std::string err;
        ASSERT_TRUE(ParseScenario(c.text, sc, err)) << err;
        EXPECT_FALSE(sim_.loadScenario(sc, &err));
        EXPECT_EQ(err, c.error);
    }
    // Read faults are written as escapes.
    EXPECT_EQ(Unescape("A\\xFF\\x0\\r\\\\"), AnsiString("A\xFF\\x0\r\\"));

    DeviceConfig cfg;
    std::string err;
    ASSERT_TRUE(ParseDeviceArg("127.0.0.4:10002:ulvar,serial=7,info=UlvarETH 2/2;F97;V293.1.0", cfg, err)) << err;
    EXPECT_EQ(cfg.kind, DeviceKind::Ulvar);
    EXPECT_EQ(cfg.port, 10002);
    EXPECT_EQ(cfg.serial, 7);
    EXPECT_EQ(cfg.info, "UlvarETH 2/2;F97;V293.1.0");
}

}  // namespace
