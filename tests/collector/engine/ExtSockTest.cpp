// The sockets of external barcode readers and XML-API peers against the fake peer of
// tools/fake-peer on loopback: connecting, the cutting of what arrives into lines, the limits on
// what may wait, and a peer that goes away and comes back. Time moves on the test's clock; the
// main timer's tick runs directly.
#include "tests/collector/engine/EngineTestSupport.h"
#include "tests/support/EventLoop.h"

#include "FakePeer.h"
#include "collector/devices/uExtBarXapi.h"
#include "collector/engine/uCoreExtSock.h"
#include "collector/engine/udmMainTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using enginetest::EngineTest;
using testsupport::spinUntil;

namespace {

void resetSocketFlags() {
    ExtSockEventGo = ExtBarStrAddGo = ExtBarNoConGo = false;
    ExtSockEventRun = MinExtSockRun = false;
    ExtSockEventNdx = MinExtSockNdx = -1;
    UdmLastSec = UdmLastMin = -1;
}

class ExtSockTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CoreExtSockWork = &work_;
        resetSocketFlags();
        UdmLastMin = 15;  // the clock's minute: the first tick does not run the minute sweep
        MonitorStt = 2;
        ASSERT_TRUE(peer_.listen());
        timer_ = std::make_unique<TdmMainTimer>();
    }
    void TearDown() override {
        timer_.reset();
        EngineTest::TearDown();  // the engine release drops the sockets through the hook
        CoreExtSockWork = CoreExtSockWorkDefault();
        resetSocketFlags();
    }

    // A workplace whose socket goes to the fake peer: a reader (ConMode 0) or a peer (2).
    int addTvk(const char* name, int conMode) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = name;
        r.ConMode = conMode;
        r.ExtBarXapiAdr = "127.0.0.1";
        r.ExtBarXapiPort = peer_.port();
        return static_cast<int>(aTvkCore.size()) - 1;
    }
    // Creates the socket object, connects it and lets the main timer announce it.
    void connect(int ndx) {
        ASSERT_EQ(ExtBarCliObjCreateAndConnect(ndx), "");
        const int before = peer_.accepted();
        ASSERT_TRUE(spinUntil([&] { return peer_.accepted() > before && obj(ndx)->ExtCliSock_Connected; }));
        tick();
    }
    std::shared_ptr<TExtBarXapiObj> obj(int ndx) { return ExtBarXapiObjOf(ndx); }
    void tick(int ms = 300) {
        clock_.advanceMs(ms);
        timer_->UdmTimProc();
    }
    // Ticks until the next minute has begun, so that the minute sweep runs.
    void nextMinute() {
        tick(60000);
        for (int i = 0; i < 3; ++i) tick();
    }
    // Bytes from the peer, then the event loop until they are in the workplace's buffer.
    void peerSends(int ndx, const std::string& bytes) {
        TModulRec& r = aTvkCore[static_cast<size_t>(ndx)];
        auto waiting = [&] {
            std::lock_guard g(r.BufLock);
            return r.ExtBarXapiObj_ReadBuff.size();
        };
        const size_t before = waiting();
        ASSERT_TRUE(peer_.send(QByteArray::fromStdString(bytes)));
        ASSERT_TRUE(spinUntil([&] { return waiting() >= before + bytes.size() || !obj(ndx)->ExtCliSock_Connected; }));
    }
    std::string readBuff(int ndx) {
        TModulRec& r = aTvkCore[static_cast<size_t>(ndx)];
        std::lock_guard g(r.BufLock);
        return r.ExtBarXapiObj_ReadBuff;
    }
    bool screenHas(const std::vector<TCoreLmScrRec>& lines, const std::string& text, int32_t color) {
        for (const auto& l : lines)
            if (contains(l.S, text) && l.Color == color) return true;
        return false;
    }

    FakePeer peer_;
    std::unique_ptr<TdmMainTimer> timer_;
    // The codes of readers are what this test looks at, not what they mean; the sockets are real.
    struct CodeRecorder final : ICoreExtSockWork {
        explicit CodeRecorder(std::vector<std::string>& codes) : codes_(codes) {}
        bool EvalAndBarStrToLog(int ndx, int32_t, const AnsiString& code, int32_t) override {
            codes_.push_back(std::to_string(ndx) + ":" + code);
            return false;
        }
        std::vector<std::string>& codes_;
    };
    std::vector<std::string> codes_;
    CodeRecorder work_{codes_};
};

TEST_F(ExtSockTest, AReaderLineSplitOverSegmentsBecomesOneCodeAndAnUnfinishedLineWaits) {
    const int ndx = addTvk("Lis 1", 0);
    connect(ndx);
    EXPECT_TRUE(screenHas(screen(), AnU8("\"Lis 1\", IP adresa 127.0.0.1 - externí čtečka čárových kódů připojena"),
                          clScrGreen));

    peerSends(ndx, "AB");
    tick();
    EXPECT_TRUE(codes_.empty());
    peerSends(ndx, "C\r\nD");  // a LF after the CR belongs to the next code
    tick();
    peerSends(ndx, "E\rF");
    tick();
    EXPECT_EQ(codes_, (std::vector<std::string>{"0:ABC", "0:\nDE"}));
    EXPECT_EQ(readBuff(ndx), "F");
}

struct LimitCase {
    const char* name;
    size_t length;  // characters sent without a CR
    bool kept;
};

class ExtSockLimitTest : public ExtSockTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ExtSockLimitTest, TextWithoutACrWaitsUpToOneThousandCharacters) {
    const int ndx = addTvk("Lis 1", 0);
    connect(ndx);
    screen();
    peerSends(ndx, std::string(GetParam().length, 'x'));
    tick();
    const auto lines = screen();
    if (GetParam().kept) {
        EXPECT_EQ(readBuff(ndx).size(), GetParam().length);
        EXPECT_FALSE(contains(errLog(), "XApiEb6 len"));
    } else {
        EXPECT_EQ(readBuff(ndx), "");
        EXPECT_TRUE(screenHas(lines, AnU8("Příliš dlouhý řetězec znaků z externí čtečky čárových kódů na pracovišti Lis 1"),
                              clScrRed));
        EXPECT_TRUE(contains(errLog(), "XApiEb6 len"));
        // The connection stays: the next line is read as usual.
        peerSends(ndx, "OK\r");
        tick();
        EXPECT_EQ(codes_, std::vector<std::string>{"0:OK"});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtSockLimitTest,
                         ::testing::Values(LimitCase{"AtTheLimit", 1000, true}, LimitCase{"OneBeyond", 1001, false}),
                         [](const auto& i) { return std::string(i.param.name); });

// A burst of codes beyond what may wait between two ticks (a reader emptying its memory) keeps
// every complete code; text without a line end beyond that limit is dropped up to its line end,
// and the connection stays.
TEST_F(ExtSockTest, ABurstKeepsItsCompleteCodesAndDropsOnlyAnUnendedFlood) {
    const int ndx = addTvk("Lis 2", 0);
    connect(ndx);
    screen();
    std::vector<std::string> sent;
    std::string burst;
    while (burst.size() <= TExtBarXapiObj::ReadBuffCap + 1000) {
        sent.push_back("0:CODE-" + std::to_string(sent.size()));
        burst += sent.back().substr(2) + "\r";
    }
    burst += "HALF";  // the rest of this code comes with the next segment
    peerSends(ndx, burst);
    peerSends(ndx, "-END\r");
    sent.push_back("0:HALF-END");
    tick();
    EXPECT_EQ(codes_, sent);
    EXPECT_TRUE(obj(ndx)->ExtCliSock_Connected);
    EXPECT_FALSE(contains(errLog(), "XApiEb7"));

    codes_.clear();
    const std::string flood(TExtBarXapiObj::ReadBuffCap + 1, 'y');
    ASSERT_TRUE(peer_.send(QByteArray::fromStdString("A\r" + flood)));
    ASSERT_TRUE(spinUntil([&] { return contains(errLog(), "XApiEb7 Lis 2 IP:127.0.0.1"); }));
    ASSERT_TRUE(peer_.send("yyy\rB\r"));  // the dropped line ends; the next code is whole
    ASSERT_TRUE(spinUntil([&] { return readBuff(ndx) == "A\rB\r"; })) << readBuff(ndx).size();
    tick();
    EXPECT_EQ(codes_, (std::vector<std::string>{"0:A", "0:B"}));
    EXPECT_TRUE(obj(ndx)->ExtCliSock_Connected);
    EXPECT_TRUE(obj(ndx)->HasSocket());
}

TEST_F(ExtSockTest, APeerThatDisappearsIsReportedRetriedEachMinuteAndTakenBackWhenItReturns) {
    const int ndx = addTvk("Lis 3", 2);
    connect(ndx);
    EXPECT_TRUE(screenHas(screen(), AnU8(" - pro příjem dat přes XML API připojeno"), clScrGreen));

    peer_.stop();
    ASSERT_TRUE(spinUntil([&] { return !obj(ndx)->ExtCliSock_Connected.load(); }));
    tick();
    EXPECT_TRUE(screenHas(screen(), AnU8(" - přerušena komunikace s přenosem dat přes XML API"), clScrRed));
    AnsiString err;
    EXPECT_EQ(obj(ndx)->SocketSend(err, "x\r"), 4);
    EXPECT_EQ(err, "not conn");

    // Nobody listens: the minute's connect is refused and reported by the next poll.
    nextMinute();
    ASSERT_TRUE(spinUntil([&] { return obj(ndx)->ExtCliSock_OnSockError.load(); }));
    tick();
    const auto lines = screen();
    EXPECT_TRUE(screenHas(lines, AnU8("Chyba 3 při ConnectSocket "), clScrRed));
    EXPECT_TRUE(screenHas(lines, " [0] OnSockError", clScrRed));

    ASSERT_TRUE(peer_.listen(peer_.port()));
    nextMinute();
    ASSERT_TRUE(spinUntil([&] { return peer_.accepted() == 2 && obj(ndx)->ExtCliSock_Connected; }));
    tick();
    EXPECT_TRUE(screenHas(screen(), AnU8(" - pro příjem dat přes XML API připojeno"), clScrGreen));
}

TEST_F(ExtSockTest, EachMinuteAPeerIsClosedAndConnectedAgainButAReaderStaysConnected) {
    const int peerNdx = addTvk("Lis 4", 2);
    connect(peerNdx);
    ASSERT_EQ(peer_.accepted(), 1);
    nextMinute();
    ASSERT_TRUE(spinUntil([&] { return peer_.accepted() == 2 && obj(peerNdx)->ExtCliSock_Connected; }));
    tick();
    EXPECT_EQ(obj(peerNdx)->ExtCliSock_ConDiscGo, 0);

    FakePeer reader;
    ASSERT_TRUE(reader.listen());
    aTvkCore[static_cast<size_t>(peerNdx)].ExtBarXapiPort = -1;  // out of the sweeps
    const int readerNdx = addTvk("Lis 5", 0);
    aTvkCore[static_cast<size_t>(readerNdx)].ExtBarXapiPort = reader.port();
    ASSERT_EQ(ExtBarCliObjCreateAndConnect(readerNdx), "");
    ASSERT_TRUE(spinUntil([&] { return obj(readerNdx)->ExtCliSock_Connected.load(); }));
    tick();
    nextMinute();
    nextMinute();
    QCoreApplication::processEvents();
    EXPECT_EQ(reader.accepted(), 1);
    EXPECT_TRUE(obj(readerNdx)->ExtCliSock_Connected);
}

TEST_F(ExtSockTest, AConnectThatNeverCompletesIsGivenUpAfterAMinuteAndACloseWaitsForIt) {
    const int ndx = addTvk("Lis 6", 2);
    AnsiString err;
    ExtBarCliObj_Create(ndx, err);
    ASSERT_EQ(err, "");
    auto o = obj(ndx);
    AnsiString res, info;
    // The connect is handed to the event loop, which has not run yet: it is pending.
    o->ConnectSocketTest("127.0.0.1", peer_.port(), res, info, 1);
    EXPECT_EQ(res, "");
    EXPECT_EQ(o->ExtCliSock_ConDiscGo, 1);

    o->CloseSocketTest(1, res);
    EXPECT_EQ(res, "");
    EXPECT_EQ(o->ExtCliSock_ConDiscGo, 1);  // still the connect

    clock_.advanceMs(60001);
    o->ConnectSocketTest("127.0.0.1", peer_.port(), res, info, 1);
    EXPECT_EQ(res, "2 [0] Timeout");
    EXPECT_EQ(o->ExtCliSock_ConDiscGo, 0);
}

}  // namespace
