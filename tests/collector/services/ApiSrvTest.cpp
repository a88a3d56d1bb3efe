// The XML API server over real sockets on 127.0.0.0/8: requests and their rejections, the stream
// of a period over real day files, the line limit, two clients at once, a client that reads
// slowly, and who may connect. The timer thread's step is called by the test; the sends run on
// the test's event loop as they run on the collector's main thread.
#include "collector/services/udmCoreApiCli.h"
#include "collector/services/udmCoreApiSrv.h"

#include "collector/devices/uCoreTvkHooks.h"
#include "collector/engine/uCoreTimerThr.h"
#include "common/uAnsiCompat.h"
#include "common/uApiXmlLog.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uXmlUtils.h"
#include "platform/Files.h"
#include "tests/collector/engine/EngineTestSupport.h"
#include "tests/support/LineClient.h"

#include <QDir>
#include <QElapsedTimer>

#include <map>
#include <thread>

using namespace testsupport;

namespace {

// A day-log record of an input state.
std::string rec(const std::string& time, int input = 1) {
    return "\"" + time + "\";\"3\";\"31\";\"Lis 1\";\"Lisovna\";\"10.0.0.1\";\"10001\";\"" + std::to_string(input) +
           "\";\"1\";\r\n";
}

// The value of an attribute of a line the server sent, unescaped.
std::string attr(const std::string& line, const std::string& name) {
    const auto v = ApiInstrAttr(line, " " + name);
    return v ? XmlUnEscAn(*v) : std::string("<none>");
}

bool isRecord(const std::string& line) { return attr(line, "LRTP") == "3"; }

// A request line with its true Len, ended by CR LF.
std::string request(const std::string& attrs) {
    const std::string body = " " + attrs + " />";
    const std::string head = "<xml Len=\"";
    const size_t len = head.size() + 4 + 1 + body.size();
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04zu", len);
    return head + digits + "\"" + body + "\r\n";
}

// The Len of a line the server sent is its true length, and the line has its fixed frame.
void expectWellFormed(const std::string& line) {
    ASSERT_EQ(line.rfind("<xml Len=\"", 0), 0u) << line;
    const size_t digitsEnd = line.find('"', 10);
    ASSERT_NE(digitsEnd, std::string::npos) << line;
    EXPECT_GE(digitsEnd - 10, 3u);
    EXPECT_EQ(std::stoul(line.substr(10, digitsEnd - 10)), line.size()) << line;
    EXPECT_EQ(line.compare(digitsEnd, 6, "\" ID=\""), 0) << line;
    EXPECT_EQ(line.substr(line.size() - 9), " /></xml>");
}

class ApiSrvTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        std::swap(savedClients_, aTcpApi);
        std::swap(savedTypes_, TodayRecTypeLi);
        TodayRecTypeLiInit();
        ErrTestSw = false;
        ApiTestErrGo = false;
        RaiseExceptTestGo = false;
        ApiListenAdr.clear();
        CoreApiSrvRegister();
        QDir().mkpath(LogDataDir);
        header_ = fixture("daylog_header.tvkd");
        startServer();
    }
    void TearDown() override {
        srv_.reset();
        QCoreApplication::processEvents();
        aTcpApi_Free();
        std::swap(savedClients_, aTcpApi);
        std::swap(savedTypes_, TodayRecTypeLi);
        ErrTestSw = false;
        ApiTestErrGo = false;
        RaiseExceptTestGo = false;
        ApiListenAdr.clear();
        CoreDevApiTest = CoreDevApiTestDefault();
        EngineTest::TearDown();
    }
    void startServer() {
        srv_ = std::make_unique<TdmCoreApiSrv>();
        srv_->SetPort(0);
        srv_->SetActive(true);
        port_ = srv_->Port();
        ASSERT_GT(port_, 0);
    }
    // A connected client whose greeting has been read; its handle in `handle`.
    std::unique_ptr<Client> connect(int32_t* handle = nullptr, int rcvBuf = 0) {
        const int before = srv_->Connections();
        auto c = std::make_unique<Client>(port_, "127.0.0.1", "127.0.0.1", rcvBuf);
        EXPECT_TRUE(c->ok());
        EXPECT_TRUE(pumpUntil([&] { return srv_->Connections() == before + 1; }));
        const std::string greeting = c->line();
        EXPECT_EQ(attr(greeting, "ID"), "0") << greeting;
        if (handle) *handle = std::stoi(attr(greeting, "ClientID"));
        return c;
    }
    std::string heldBy(int32_t handle) {
        std::lock_guard g(aTcpApiLock);
        for (const auto& e : aTcpApi)
            if (e._SocketHandle == handle) return e.RecvBuf;
        return {};
    }
    // Sends and waits until the server holds the bytes.
    void send(Client& c, int32_t handle, const std::string& text) {
        const size_t before = heldBy(handle).size();
        c.send(text);
        ASSERT_TRUE(pumpUntil([&] { return heldBy(handle).size() >= before + text.size(); }));
    }
    // The timer thread's step, then the main thread's sends until the sockets have taken
    // everything (a client that does not read: only a short while).
    void step(int waitMs = 1000) {
        srv_->TcpApiSrvProc();
        pumpUntil([&] { return srv_->HeldBytes() == 0; }, waitMs);
    }
    // The complete lines that have arrived, taken out of what the client holds.
    std::vector<std::string> drain(Client& c) {
        for (size_t before = SIZE_MAX; before != c.received().size();) {
            before = c.received().size();
            c.pullAtMost(1 << 20);
        }
        std::vector<std::string> lines;
        std::string& in = c.received();
        size_t p = 0;
        for (size_t e; (e = in.find("\r\n", p)) != std::string::npos; p = e + 2) lines.push_back(in.substr(p, e - p));
        in.erase(0, p);
        return lines;
    }
    // Steps until a line with `text` in its Text arrives; every line received. The bound only
    // guards against a hang.
    std::vector<std::string> until(Client& c, const std::string& text) {
        std::vector<std::string> lines;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            step();
            for (const std::string& l : drain(c)) {
                lines.push_back(l);
                if (attr(l, "Text").find(text) != std::string::npos) return lines;
            }
            c.waitReadable(5);
        }
        ADD_FAILURE() << "no line with " << text;
        return lines;
    }
    std::string screenText() {
        std::string all;
        for (const auto& r : CoreLmScr_Take()) all += r.S + "\n";
        return all;
    }
    void writeDay(int y, int m, int d, const std::string& records) {
        ASSERT_TRUE(writeBytes(LogDataDir + DayLogName(EncodeDate(y, m, d)), header_ + records));
    }
    int32_t idOf(const std::string& line) { return std::stoi(attr(line, "ID")); }

    std::unique_ptr<TdmCoreApiSrv> srv_;
    int port_ = 0;
    std::string header_;
    std::vector<TTcpApiRec> savedClients_;
    TRecTypeLi savedTypes_;
    enginetest::ScopedTimerServices savedTimerServices_;
};

TEST_F(ApiSrvTest, RejectedRequestsAreAnsweredAndTheConnectionStays) {
    int32_t h = 0;
    auto c = connect(&h);
    struct Case {
        std::string line;
        std::string text;  // the Text of the answer
    };
    const std::string stop = "ID=\"7\" Type=\"Stop\"";
    auto withLen = [&](int delta) {
        std::string l = request(stop);
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04zu", l.size() - 2 + static_cast<size_t>(delta));
        return l.replace(10, 4, digits);
    };
    const std::string shortLen = withLen(-1), longLen = withLen(1);
    const Case cases[] = {
        {shortLen, cp("Špatná délka instrukce | xml Len=_") + shortLen.substr(10, 4) + "_ ID=_7_"},
        {longLen, cp("Špatná délka instrukce | xml Len=_") + longLen.substr(10, 4) + "_ ID=_7_"},
        {request("Type=\"Stop\""), cp("Špatné ID instrukce |")},
        {request("ID=\"-1\" Type=\"Stop\""), cp("Špatné ID instrukce |")},
        {request("ID=\"7\" Type=\"stop\""), cp("Není určen typ instrukce (Start nebo Stop) |")},
        {request("ID=\"7\" Type=\"Start\" From=\"<b>x</b>\" To=\"2024-03-15 08:00:00\""),
         cp("Špatný údaj From | b x /b |")},
        {request("ID=\"7\" Type=\"Start\" From=\"2024-03-15 08:00:00\" To=\"zitra\""), cp("Špatný údaj To |zitra|")},
        {request("ID=\"7\" Type=\"Start\" From=\"2024-03-15 08:00:01\" To=\"2024-03-15 08:00:00\""),
         cp("Chyba From > To (")},
        {request(stop), cp("Chyba při zastavení vykonávání instrukce ID : 7 instrukce se nevykonává")},
        {request("ID=\"7\" Type=\"Error\""), cp("Testovací error nebyl proveden")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        send(*c, h, k.line);
        step();
        const std::string answer = c->line();
        expectWellFormed(answer);
        EXPECT_EQ(attr(answer, "ID"), "0");
        EXPECT_EQ(attr(answer, "Text").rfind(k.text, 0), 0u) << attr(answer, "Text");
        // The client's text comes back without line breaks or markup.
        EXPECT_EQ(answer.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(attr(answer, "Text").find_first_of("<\r\n"), std::string::npos);
        EXPECT_TRUE(heldBy(h).empty());
    }
    EXPECT_FALSE(ApiTestErrGo);
    EXPECT_EQ(srv_->Connections(), 1);
    EXPECT_NE(screenText().find(cp("Špatné ID instrukce")), std::string::npos);
}

// A message reads as the client is to show it: only what its attribute needs is escaped.
TEST_F(ApiSrvTest, MessageTextsKeepTheirGreaterThanSigns) {
    int32_t h = 0;
    auto c = connect(&h);
    send(*c, h, request("ID=\"7\" Type=\"Start\" From=\"2024-03-15 08:00:01\" To=\"2024-03-15 08:00:00\""));
    step();
    const std::string answer = c->line();
    EXPECT_NE(answer.find("Text=\"Chyba From > To (15.03.2024 8:00:01 > 15.03.2024 8:00:00)\""), std::string::npos)
        << answer;
    expectWellFormed(answer);
}

TEST_F(ApiSrvTest, TestErrorOnlyWithTheSelfTestsOn) {
    int32_t h = 0;
    auto c = connect(&h);
    ErrTestSw = true;
    send(*c, h, request("ID=\"3\" Type=\"Error\""));
    step();
    EXPECT_EQ(attr(c->line(), "Text"), cp("Přišel testovací error volaný z terminálu"));
    // The next failed device connection raises it, once.
    ASSERT_NE(CoreDevApiTest, CoreDevApiTestDefault());
    EXPECT_TRUE(CoreDevApiTest->ApiTestErrTake());
    EXPECT_TRUE(RaiseExceptTestGo);
    EXPECT_FALSE(CoreDevApiTest->ApiTestErrTake());
}

TEST_F(ApiSrvTest, PeriodOverThreeDaysWithTheMiddleFileMissing) {
    writeDay(2024, 3, 13, rec("09:59:59") + rec("10:00:00") + rec("23:59:59"));
    writeDay(2024, 3, 15, rec("00:00:00") + rec("08:00:00") + rec("08:00:01"));
    int32_t h = 0;
    auto c = connect(&h);
    send(*c, h, request("ID=\"12\" Type=\"Start\" From=\"2024-03-13 10:00:00\" To=\"2024-03-15 08:00:00\""));
    const auto lines = until(*c, cp("Konec provádění Instrukce ID : 12"));

    std::vector<std::string> records, searched;
    for (size_t i = 0; i < lines.size(); ++i) {
        expectWellFormed(lines[i]);
        EXPECT_EQ(idOf(lines[i]), 12);
        // Records and messages of the request share one counter, without gaps.
        EXPECT_EQ(attr(lines[i], "Li"), std::to_string(i));
        if (isRecord(lines[i])) records.push_back(attr(lines[i], "DateTime"));
        if (attr(lines[i], "Text").rfind(cp("Hledání souboru"), 0) == 0) searched.push_back(attr(lines[i], "Text"));
    }
    EXPECT_EQ(records, (std::vector<std::string>{"2024-03-13 10:00:00", "2024-03-13 23:59:59", "2024-03-15 00:00:00",
                                                 "2024-03-15 08:00:00"}));
    ASSERT_EQ(searched.size(), 3u);
    EXPECT_NE(searched[1].find("Log240314.tvkd"), std::string::npos);
    EXPECT_NE(searched[2].find("Log240315.tvkd"), std::string::npos);
    EXPECT_NE(attr(lines.back(), "Text").find(cp("Počet řádků : ") + std::to_string(lines.size() - 1)),
              std::string::npos);
    // The request is over: the same ID may start again.
    send(*c, h, request("ID=\"12\" Type=\"Start\" From=\"2024-03-15 07:00:00\" To=\"2024-03-15 07:00:00\""));
    step();
    EXPECT_EQ(attr(c->line(), "Text").rfind(cp("Prohledávání souboru"), 0), 0u);
}

TEST_F(ApiSrvTest, LineLimitCountsMessagesAndEndsTheRequest) {
    std::string records;
    for (int s = 0; s < 10; ++s) records += rec("06:00:0" + std::to_string(s));
    writeDay(2024, 3, 14, records);
    int32_t h = 0;
    auto c = connect(&h);
    send(*c, h, request("ID=\"4\" Type=\"Start\" From=\"2024-03-14 00:00:00\" To=\"2024-03-14 23:00:00\" MaxLi=\"5\""));
    const auto lines = until(*c, cp("Konec provádění Instrukce ID : 4"));
    int recordCount = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(attr(lines[i], "Li"), std::to_string(i));
        if (isRecord(lines[i])) {
            ++recordCount;
            EXPECT_LE(i, 5u);
        }
    }
    EXPECT_EQ(recordCount, 6);
}

TEST_F(ApiSrvTest, StopEndsTheRunningRequest) {
    writeDay(2024, 3, 14, rec("06:00:00"));
    int32_t h = 0;
    auto c = connect(&h);
    send(*c, h, request("ID=\"9\" Type=\"Start\" From=\"2024-03-14 00:00:00\" To=\"2030-01-01 00:00:00\""));
    EXPECT_TRUE(isRecord(until(*c, "Log240314").front()));
    // Another request while one runs is refused on the common stream.
    send(*c, h, request("ID=\"8\" Type=\"Start\" From=\"2024-03-14 00:00:00\" To=\"2024-03-15 00:00:00\""));
    const std::string busy = until(*c, cp("právě se vykonává")).back();
    EXPECT_EQ(attr(busy, "Text"), cp("Chyba, právě se vykonává instrukce ID : 8"));
    EXPECT_EQ(idOf(busy), 0);
    send(*c, h, request("ID=\"9\" Type=\"Stop\""));
    step();
    EXPECT_NE(screenText().find(cp("Zastaveno vykonávání instrukce ID : 9")), std::string::npos);
    // Nothing more is made for it.
    srv_->TcpApiSrvProc();
    EXPECT_EQ(srv_->HeldBytes(), 0u);
    // Stopped is stopped.
    send(*c, h, request("ID=\"9\" Type=\"Stop\""));
    EXPECT_EQ(idOf(until(*c, cp("Chyba při zastavení vykonávání instrukce ID : 9")).back()), 0);
}

TEST_F(ApiSrvTest, TwoClientsGetTheirOwnStreamsAndBothTheLiveFeed) {
    writeDay(2024, 3, 13, rec("08:00:00") + rec("09:00:00"));
    writeDay(2024, 3, 14, rec("10:00:00"));
    int32_t h1 = 0, h2 = 0;
    auto a = connect(&h1);
    auto b = connect(&h2);
    EXPECT_NE(h1, h2);
    send(*a, h1, request("ID=\"1\" Type=\"Start\" From=\"2024-03-13 00:00:00\" To=\"2024-03-13 23:59:59\""));
    send(*b, h2, request("ID=\"2\" Type=\"Start\" From=\"2024-03-14 00:00:00\" To=\"2024-03-14 23:59:59\""));
    // The live feed: records the 20-second move has just carried into today's day file.
    LogLiToApiClients("Log240315.tvkd", rec("07:15:01", 2));
    const auto la = until(*a, cp("Konec provádění Instrukce ID : 1"));
    const auto lb = until(*b, cp("Konec provádění Instrukce ID : 2"));
    auto summary = [&](const std::vector<std::string>& lines) {
        std::map<int32_t, std::vector<std::string>> byId;
        for (const auto& l : lines)
            if (isRecord(l)) byId[idOf(l)].push_back(attr(l, "DateTime"));
        return byId;
    };
    EXPECT_EQ(summary(la), (std::map<int32_t, std::vector<std::string>>{
                               {0, {"2024-03-15 07:15:01"}}, {1, {"2024-03-13 08:00:00", "2024-03-13 09:00:00"}}}));
    EXPECT_EQ(summary(lb),
              (std::map<int32_t, std::vector<std::string>>{{0, {"2024-03-15 07:15:01"}}, {2, {"2024-03-14 10:00:00"}}}));
}

TEST_F(ApiSrvTest, TimerThreadStepsWhileTheMainThreadSends) {
    writeDay(2024, 3, 14, rec("06:00:00") + rec("07:00:00"));
    int32_t h = 0;
    auto c = connect(&h);
    send(*c, h, request("ID=\"6\" Type=\"Start\" From=\"2024-03-14 00:00:00\" To=\"2024-03-14 23:59:59\""));
    std::atomic<bool> done{false};
    // As the timer thread: the work step and the live feed of the 20-second move.
    std::thread timer([&] {
        for (int n = 0; n < 20; ++n) {
            srv_->TcpApiSrvProc();
            if (n == 1) LogLiToApiClients("Log240315.tvkd", rec("07:15:01", 2));
        }
        done = true;
    });
    const std::string end = cp("Konec provádění Instrukce ID : 6");
    QElapsedTimer t;
    t.start();
    std::map<int32_t, int> records;
    bool ended = false;
    while (t.elapsed() < 10000 && !(done && ended && records[0] == 1)) {
        QCoreApplication::processEvents();
        for (const auto& l : drain(*c)) {
            if (isRecord(l)) ++records[idOf(l)];
            ended = ended || attr(l, "Text").find(end) != std::string::npos;
        }
        c->waitReadable(1);
    }
    timer.join();
    EXPECT_EQ(records, (std::map<int32_t, int>{{0, 1}, {6, 2}}));
    EXPECT_TRUE(ended);
}

TEST_F(ApiSrvTest, SlowReaderGetsEveryLineOnceWhileTheServerHoldsLittle) {
    std::string records;
    int count = 0;
    for (int hh = 0; hh < 24; ++hh)
        for (int mm = 0; mm < 60; ++mm)
            for (int ss = 0; ss < 60; ss += 2, ++count) {
                char t[16];
                std::snprintf(t, sizeof t, "%02d:%02d:%02d", hh, mm, ss);
                records += rec(t);
            }
    writeDay(2024, 3, 14, records);  // about 3 MB (10 MB as XML), lines across every block border
    int32_t h = 0;
    auto c = connect(&h, 4096);
    send(*c, h, request("ID=\"5\" Type=\"Start\" From=\"2024-03-14 00:00:00\" To=\"2024-03-14 23:59:59\""));
    const size_t bound = TdmCoreApiSrv::kStreamAhead + TdmCoreApiSrv::kSocketAhead + 4 * TdmCoreApiSrv::kBlockMax;
    // The client reads nothing for a while: the stream waits instead of piling the day up.
    for (int n = 0; n < 100; ++n) {
        step(5);
        ASSERT_LT(srv_->HeldBytes(), bound);
    }
    // Then it reads a little at a time (its receive buffer is small).
    const std::string end = cp("Konec provádění Instrukce ID : 5");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        srv_->TcpApiSrvProc();
        for (int k = 0; k < 3; ++k) QCoreApplication::processEvents();
        ASSERT_LT(srv_->HeldBytes(), bound);
        const size_t before = c->received().size();
        for (int k = 0; k < 32; ++k) c->pullAtMost(8 * 1024);
        const std::string& in = c->received();
        if (in.find(end, in.size() > 100000 ? in.size() - 100000 : 0) != std::string::npos) break;
        if (in.size() == before) c->waitReadable(5);
    }
    int got = 0;
    TDateTime last = -1;
    std::string& in = c->received();
    for (size_t p = 0, e; (e = in.find("\r\n", p)) != std::string::npos; p = e + 2) {
        const std::string line = in.substr(p, e - p);
        expectWellFormed(line);
        if (!isRecord(line)) continue;
        TDateTime t = 0;
        ASSERT_TRUE(TryIsoStrToDateTime(attr(line, "DateTime"), t, true));
        EXPECT_GT(t, last) << line;
        last = t;
        ++got;
    }
    EXPECT_EQ(got, count);
}

TEST_F(ApiSrvTest, ClientThatSendsWithoutLineEndIsCutOff) {
    int32_t h = 0;
    auto c = connect(&h);
    c->send(std::string(TdmCoreApiSrv::kRecvBufMax + 10, 'x'));
    EXPECT_TRUE(c->closedByPeer());
    EXPECT_EQ(srv_->Connections(), 0);
    EXPECT_NE(screenText().find(cp("poslal příliš mnoho dat")), std::string::npos);
}

TEST_F(ApiSrvTest, ListensOnLoopbackUnlessTheSettingNamesMore) {
    // By default neither another address's connection nor a client from one.
    EXPECT_FALSE(Client(port_, "127.0.0.1", "127.0.0.23").ok());
    {
        Client other(port_, "127.0.0.23");
        ASSERT_TRUE(other.ok());
        EXPECT_TRUE(other.closedByPeer());
    }
    // Whoever starts the collector learns why others are refused, and which setting opens it.
    const std::string loopbackOnly =
        cp("XML API server přijímá jen klienty z tohoto počítače (127.0.0.1); další adresy uvádí Kordel.ini "
           "[Glob] ApiListenAdr");
    EXPECT_NE(screenText().find(loopbackOnly), std::string::npos);
    EXPECT_NE(journal().find(loopbackOnly), std::string::npos);

    ApiListenAdr = "127.0.0.23, *";
    startServer();
    Client there(port_, "127.0.0.23", "127.0.0.23");
    ASSERT_TRUE(there.ok());
    EXPECT_EQ(attr(there.line(), "ID"), "0");
    const std::string screen = screenText();
    EXPECT_NE(screen.find(cp("ApiListenAdr : * není adresa")), std::string::npos);
    EXPECT_EQ(screen.find(loopbackOnly), std::string::npos);
}

// A flood of connections from an allowed address: the server takes its cap and no more, and says
// the refusals once in 10 s with their number (on the timer thread's step when none follows).
TEST_F(ApiSrvTest, ConnectionsAreCappedAndRefusalsAreSaidOncePerIntervalWithTheirNumber) {
    srv_.reset();
    srv_ = std::make_unique<TdmCoreApiSrv>();
    srv_->MaxConnections = 6;
    srv_->MaxConnectionsPerAddress = 2;
    srv_->SetPort(0);
    srv_->SetActive(true);
    port_ = srv_->Port();
    auto flood = Flood(port_, 30);
    ASSERT_TRUE(FloodClosed(flood, 28));
    EXPECT_EQ(srv_->Connections(), 2);
    const std::string refused = cp("XML API: odmítnuto spojení z IP adresy 127.0.0.1 (příliš mnoho spojení z této adresy)");
    EXPECT_EQ(countOf(errLog(), refused), 1u) << errLog();
    clock_.advanceMs(10000);
    step();
    EXPECT_EQ(countOf(errLog(), refused + " (+26)"), 1u) << errLog();
    // A connection that ends gives its slot back.
    flood.clear();
    ASSERT_TRUE(pumpUntil([&] { return srv_->Connections() == 0; }));
    connect();
}

TEST(ApiSrvLines, AClientErrorNamesAddressPortsAndHandle) {
    EXPECT_EQ(ApiSrvClientErrorLine("127.0.0.7", 10010, 50312, 3), "TcpApiSrvClientError 127.0.0.7:10010:50312-3");
}

TEST_F(ApiSrvTest, IdleClientShowsInputLinesOfKnownWorkplaces) {
    TModulRec& m = aTvkCore.emplace_back();
    m.ModulName = "Lis 1";
    TdmCoreApiCli cli;
    auto line = [](const std::string& data) {
        return "<xml Len=\"000\" ID=\"0\" Li=\"1\"><data DateTime=\"2024-03-15 07:00:00\" " + data + "  /></xml>\r\n";
    };
    {
        std::lock_guard g(cli.csBuf);
        cli.TcpApiCliBuf = line("LRTP=\"3\" LRTS=\"31\" ModulName=\"Lis 1\" InNum=\"2\" InStatN=\"1\"") +
                           line("LRTP=\"3\" LRTS=\"60\" ModulName=\"Lis 1\" InNum=\"1\" InCount=\"42\"") +
                           line("LRTP=\"9\" LRTS=\"0\" ModulName=\"Lis 1\"") +
                           line("LRTP=\"3\" LRTS=\"31\" ModulName=\"Lis 9\" InNum=\"1\" InStatN=\"1\"") +
                           "<hello/>\r\n" + line("LRTP=\"3\"").substr(0, 20);
    }
    cli.TcpApiCliSw = true;
    cli.TimerProc();
    EXPECT_FALSE(cli.TcpApiCliSw);
    ASSERT_EQ(win_.lines.size(), 2u);
    EXPECT_EQ(win_.lines[0].newState, 1);
    EXPECT_EQ(win_.lines[0].input, 2);
    EXPECT_EQ(win_.lines[1].counter, 42);
    const std::string screen = screenText();
    EXPECT_NE(screen.find("Lis 9"), std::string::npos);
    EXPECT_EQ(screen.find("LRTP=\"9\""), std::string::npos);
    EXPECT_EQ(screen.find("hello"), std::string::npos);
    // The unended line waits for the rest.
    EXPECT_EQ(cli.TcpApiCliBuf.size(), 20u);
}

}  // namespace
