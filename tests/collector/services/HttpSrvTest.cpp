// The HTTP data server over real sockets on 127.0.0.0/8: the reporting program's fetch of day
// files (incremental with its check text, block by block), the documents that outside clients
// post, the client rules, and what a sender may not do (leave the folders, forge a record, hold
// up other clients, end the collector).
#include "collector/services/udmCoreHttpSrv.h"

#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uLogFiles.h"
#include "common/udmDbAdoGlob.h"
#include "common/uProtectedSetting.h"
#include "platform/IniFile.h"
#include "tests/collector/engine/EngineTestSupport.h"
#include "tests/support/LoopbackClient.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// A plain HTTP/1.1 client that can speak from any loopback address, so that several "hosts"
// can be told apart by the server's per-address rules.
HttpReply httpGet(int port, const std::string& target, const char* from = "127.0.0.1",
                  const std::string& method = "GET") {
    HttpReply r;
    const int s = LoopbackConnect(port, from);
    if (s < 0) return r;
    timeval tv{30, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
    std::string raw;
    char buf[65536];
    for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) raw.append(buf, static_cast<size_t>(n));
    ::close(s);
    const size_t he = raw.find("\r\n\r\n");
    if (raw.size() < 12 || he == std::string::npos) return r;
    r.status = std::stoi(raw.substr(9, 3));
    size_t ls = raw.find("\r\n") + 2;
    while (ls < he) {
        const size_t le = raw.find("\r\n", ls);
        const std::string line = raw.substr(ls, le - ls);
        const size_t c = line.find(':');
        std::string name = line.substr(0, c);
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        r.headers[name] = line.substr(c + 2);
        ls = le + 2;
    }
    r.body = raw.substr(he + 4);
    return r;
}

// One element of an answer, attribute values and CDATA as windows-1250 bytes.
struct XNode {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    bool hasCData = false;
    std::string cdata;
    std::vector<XNode> kids;
    std::string attr(const std::string& n) const {
        for (const auto& [k, v] : attrs)
            if (k == n) return v;
        return "<none>";
    }
};

std::string toCp(const xmlChar* utf8) {
    return plat::WideToAnsi(QString::fromUtf8(reinterpret_cast<const char*>(utf8)));
}

XNode toNode(xmlNodePtr n) {
    XNode x;
    x.name = reinterpret_cast<const char*>(n->name);
    for (xmlAttrPtr a = n->properties; a; a = a->next) {
        xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
        x.attrs.emplace_back(reinterpret_cast<const char*>(a->name), v ? toCp(v) : "");
        xmlFree(v);
    }
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) x.kids.push_back(toNode(c));
        if (c->type == XML_CDATA_SECTION_NODE) {
            x.hasCData = true;
            // The escaped bytes are all below 128, so the parser's UTF-8 is the same bytes.
            x.cdata += reinterpret_cast<const char*>(c->content);
        }
    }
    return x;
}

// The document element of an answer; an empty node when it does not parse.
XNode parseXml(const std::string& body) {
    xmlDocPtr doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), "answer.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return {};
    XNode root = toNode(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    return root;
}

AnsiString lastLines(const std::string& bytes, int64_t size) {
    TempDir t;
    writeBytes(t.file("x"), bytes);
    const int fd = ::open(QFile::encodeName(t.file("x")).constData(), O_RDONLY);
    AnsiString s = GetLastLogLines(fd, size);
    ::close(fd);
    return s;
}

// The reporting program's side of data.xml: it keeps a local copy and merges each answer the
// way the fetch does, checking what it relies on.
class Fetcher {
public:
    Fetcher(int port, const char* from) : port_(port), from_(from) {}
    std::string local;
    bool haveLocal = false;

    // One incremental request: size = the local copy's length (-1 without one).
    ::testing::AssertionResult incremental(const std::string& name) {
        const std::string size = haveLocal ? std::to_string(local.size()) : "-1";
        const HttpReply r = httpGet(port_, "/data.xml?name=" + name + "&size=" + size, from_);
        const XNode root = parseXml(r.body);
        if (root.name != "root" || root.kids.size() != 1 || root.kids[0].name != "data" ||
            root.kids[0].kids.size() != 1)
            return ::testing::AssertionFailure() << "not a file answer: " << r.body.substr(0, 300);
        const XNode& day = root.kids[0].kids[0];
        if (day.attr("LocalFiSize") != size)
            return ::testing::AssertionFailure() << "LocalFiSize " << day.attr("LocalFiSize");
        const std::string data = DeCodeCData(day.cdata);
        const size_t che = std::stoul(day.attr("CheStrSize"));
        const int64_t from = haveLocal ? static_cast<int64_t>(local.size()) : 0;
        if (static_cast<int64_t>(data.size() - che) != std::stoll(day.attr("CoreFiSize")) - from)
            return ::testing::AssertionFailure() << "data length " << data.size();
        if (che > 0 && data.substr(0, che) != lastLines(local, from))
            return ::testing::AssertionFailure() << "check text differs";
        local += data.substr(che);
        haveLocal = true;
        lastCheck = data.substr(0, che);
        return ::testing::AssertionSuccess();
    }
    std::string lastCheck;

    // Block by block until a block reads nothing; the sizes of the blocks kept in `reads`.
    ::testing::AssertionResult blocks(const std::string& name, int countKb) {
        local.clear();
        reads.clear();
        blockData.clear();
        int64_t seek = 0;
        for (int signo = 0; signo < 100000; ++signo) {
            const HttpReply r = httpGet(port_,
                                        "/data.xml?name=" + name + "&size=-1&signo=" + std::to_string(signo) +
                                            "&seek=" + std::to_string(seek) + "&count=" + std::to_string(countKb),
                                        from_);
            const XNode root = parseXml(r.body);
            if (root.name != "root" || root.kids.empty() || root.kids[0].kids.empty())
                return ::testing::AssertionFailure() << "not a file answer: " << r.body.substr(0, 300);
            const XNode& day = root.kids[0].kids[0];
            if (day.attr("seek") != std::to_string(seek) || day.attr("signo") != std::to_string(signo))
                return ::testing::AssertionFailure() << "seek/signo not echoed";
            const int64_t read = std::stoll(day.attr("read"));
            const std::string data = DeCodeCData(day.cdata);
            if (read < 0 || read > countKb * 1024 || static_cast<int64_t>(data.size()) != read)
                return ::testing::AssertionFailure() << "block read " << read << " data " << data.size();
            if (read == 0) {
                lastResult = day.attr("result");
                lastHasCData = day.hasCData;
                return ::testing::AssertionSuccess();
            }
            reads.push_back(read);
            blockData.push_back(data);
            local += data;
            seek += read;
        }
        return ::testing::AssertionFailure() << "no end";
    }
    std::vector<int64_t> reads;
    std::vector<std::string> blockData;
    std::string lastResult;
    bool lastHasCData = true;

private:
    int port_;
    const char* from_;
};

class HttpSrvTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        QDir().mkpath(LogDataDir);
        QDir().mkpath(LogTempDir);
        addWorkplace("Lis 1");
        addWorkplace("Web 2").ConMode = 1;
        srv_ = std::make_unique<TdmCoreHttpSrv>();
        srv_->SetPort(0);
        srv_->SetActive(true);
        port_ = srv_->Port();
        ASSERT_GT(port_, 0);
        day_ = TodayDayLogName();
    }
    void TearDown() override {
        srv_.reset();
        if (TdmDbAdoGlob* db = dmDbAdoGlob) {
            dmDbAdoGlob = nullptr;
            delete db;
        }
        EngineTest::TearDown();
    }
    TModulRec& addWorkplace(const char* name) {
        TModulRec& m = aTvkCore.emplace_back();
        m.ModulName = cp(name);
        m.IpAdresa = "10.0.0." + std::to_string(aTvkCore.size());
        m.EthPort = 4001;
        return m;
    }
    HttpReply get(const std::string& target, const char* from = "127.0.0.1") { return httpGet(port_, target, from); }
    void writeDay(const std::string& bytes) { writeBytes(LogDataDir + day_, bytes); }
    std::string readDay() { return readBytes(LogDataDir + day_); }
    // Moves past the window in which an identical request is ignored.
    void pastRepeatWindow() { clock_.advanceSeconds(51); }
    THttpGetCliRec client(const char* ip) {
        std::lock_guard g(csHttpGetCli);
        for (const auto& c : aHttpGetCli)
            if (c.IpAdr == ip) return c;
        return {};
    }
    // The note rows queued for table `log` (the queue of a database module without a connection).
    void queueNotes() {
        NoteToDB = true;
        dmDbAdoGlob = new TdmDbAdoGlob();
    }
    std::vector<TDbLogRec> notesQueued() {
        std::lock_guard g(csDbLogRec);
        return {aDbLogRec.begin(), aDbLogRec.end()};
    }
    std::string screenText() {
        std::string all;
        for (const auto& l : CoreLmScr_Take()) all += l.S + "\n";
        return all;
    }

    std::unique_ptr<TdmCoreHttpSrv> srv_;
    int port_ = 0;
    QString day_;
};

std::string dayRecords(int lines) {
    std::string s = DayLogHeaderText();
    for (int i = 0; i < lines; ++i)
        s += "\"07:15:" + std::to_string(10 + i % 50) + "\";\"7\";\"1\";\"Lis 1\";\"" + cp("Poznámka ") +
             std::to_string(i) + "\";\r\n";
    return s;
}

// ---- data.xml ----

TEST_F(HttpSrvTest, DataXmlAnswersAreByteExact) {
    writeDay("x<y>\r\n");
    EXPECT_EQ(get("/data.xml?name=" + day_.toStdString() + "&size=-1").body,
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<root>\n\t<data>\n"
              "\t\t<day name=\"Log240315.tvkd\" CoreFiSize=\"6\" LocalFiSize=\"-1\" CheStrSize=\"0\">"
              "<![CDATA[x\x7F" "CLy\x7F" "CN\x7F@M\x7F@J]]></day>\n\t</data>\n</root>\n");
    const HttpReply block = get("/data.xml?name=Log240315.tvkd&size=-1&signo=0&seek=0&count=1");
    EXPECT_EQ(block.headers.at("content-type"), "Text/xml");
    EXPECT_EQ(block.body,
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<root>\n\t<data>\n"
              "\t\t<day name=\"Log240315.tvkd\" CoreFiSize=\"6\" LocalFiSize=\"-1\" CheStrSize=\"0\" signo=\"0\" "
              "seek=\"0\" count=\"1\" read=\"6\" result=\"1\">"
              "<![CDATA[x\x7F" "CLy\x7F" "CN\x7F@M\x7F@J]]></day>\n\t</data>\n</root>\n");
    EXPECT_EQ(get("/data.xml?name=Log240315.tvkd&size=6").body,
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<root>\n\t<data>\n"
              "\t\t<day name=\"Log240315.tvkd\" CoreFiSize=\"6\" LocalFiSize=\"6\" CheStrSize=\"0\"/>\n"
              "\t</data>\n</root>\n");
    // Opening and serving are no error: the server has nothing to say in the log.
    EXPECT_EQ(errLog().find("IdHTTPServer"), std::string::npos) << errLog();
}

TEST_F(HttpSrvTest, IncrementalFetchVerifiesItsCheckTextAndFollowsTheFile) {
    std::string file = dayRecords(30);
    // Every byte value once, so the escaping of the whole range is carried through.
    for (int c = 0; c < 256; ++c) file += static_cast<char>(c);
    file += "\r\n";
    writeDay(file);
    Fetcher f(port_, "127.0.0.1");
    ASSERT_TRUE(f.incremental(day_.toStdString()));
    EXPECT_EQ(f.local, file);
    EXPECT_EQ(f.lastCheck, "");

    file += dayRecords(3).substr(DayLogHeaderText().size());
    writeDay(file);
    ASSERT_TRUE(f.incremental(day_.toStdString()));
    EXPECT_EQ(f.local, file);
    EXPECT_FALSE(f.lastCheck.empty());

    // Nothing new: no data, no check text.
    pastRepeatWindow();
    ASSERT_TRUE(f.incremental(day_.toStdString()));
    EXPECT_EQ(f.local, file);
    EXPECT_EQ(client("127.0.0.1").LGetRes, true);

    // A client that claims more than the file holds gets "err" and the reason in the error log.
    EXPECT_EQ(get("/data.xml?name=" + day_.toStdString() + "&size=999999").body, "err");
    EXPECT_NE(errLog().find("(LocalFiSize=999999)>(sr.size=" + std::to_string(file.size()) + ")"), std::string::npos);
    EXPECT_FALSE(client("127.0.0.1").LGetRes);
}

TEST_F(HttpSrvTest, BlocksEndAfterTheirLastLineFeedAndJoinToTheFile) {
    const std::string longLine = std::string(1500, 'a') + "\r\n";            // no LF within the first block
    const std::string exact = std::string(1022, 'b') + "\r\n" + "tail\r\n";  // the only LF is the block's last byte
    struct Case {
        const char* what;
        std::string file;
        std::vector<int64_t> reads;
    } cases[] = {
        {"records", dayRecords(40), {}},
        {"a line longer than a block is sent whole", longLine + "x\r\n", {1024, 481}},
        {"a block ending in its only LF", exact, {1024, 6}},
    };
    const char* from[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeDay(c.file);
        Fetcher f(port_, from[i++]);
        ASSERT_TRUE(f.blocks(day_.toStdString(), 1));
        EXPECT_EQ(f.local, c.file);
        if (!c.reads.empty()) {
            EXPECT_EQ(f.reads, c.reads);
        }
        EXPECT_GT(f.reads.size(), 1u);
        // A block that holds a line feed ends with one: no record is split between two blocks.
        for (const std::string& b : f.blockData)
            if (b.find('\n') != std::string::npos) {
                EXPECT_EQ(b.back(), '\n');
            }
        EXPECT_EQ(f.lastResult, "-1");
        EXPECT_FALSE(f.lastHasCData);
    }
}

// Answers larger than the server reads at once (it counts an answer before it sends it, and
// reads it again piece by piece as it sends): whole, as the rest after a local copy with its check
// text, and in blocks whose last line feed lies pieces before their end.
TEST_F(HttpSrvTest, AnswersLargerThanAReadStayWholeAndExact) {
    std::string file = DayLogHeaderText();
    while (file.size() < 2600000) file += dayRecords(400).substr(DayLogHeaderText().size());
    // A line longer than a read: a block's last line feed lies far before its end.
    file += std::string(1300000, 'x') + "\r\n" + dayRecords(3).substr(DayLogHeaderText().size());
    writeDay(file.substr(0, 1700000));
    Fetcher f(port_, "127.0.0.2");
    ASSERT_TRUE(f.incremental(day_.toStdString()));
    EXPECT_EQ(f.local, file.substr(0, 1700000));
    writeDay(file);
    ASSERT_TRUE(f.incremental(day_.toStdString()));
    EXPECT_EQ(f.local, file);
    EXPECT_FALSE(f.lastCheck.empty());

    Fetcher b(port_, "127.0.0.3");
    ASSERT_TRUE(b.blocks(day_.toStdString(), 1500));
    EXPECT_EQ(b.local, file);
    for (const std::string& block : b.blockData) EXPECT_EQ(block.back(), '\n');
}

TEST_F(HttpSrvTest, NamesListsFallbacksAndMissingFiles) {
    writeBytes(LogDataDir + "Log240101.tvkd", "abc\r\n");
    writeBytes(LogDataDir + "Log240102.csv", "old\r\n");
    writeBytes(LogDataDir + "log240103.TVKD", "x");
    writeBytes(LogDataDir + "Log24010.tvkd", "not a day");
    writeBytes(LogDataDir + "notes.txt", "not a day");
    const std::string kordel = "[Glob]\r\nHttpPort=8181\r\n";
    writeBytes(CfgGlobDirX + "Kordel.ini", kordel);
    writeBytes(CfgGlobDirX + "secret.txt", "outside the data folder");
    const std::string kordelSize = std::to_string(kordel.size());

    const XNode list = parseXml(get("/data.xml?name=logxxxxxx.tvkd&size=-1").body);
    ASSERT_EQ(list.kids.size(), 1u);
    EXPECT_EQ(list.kids[0].name, "dir");
    std::map<std::string, std::string> days;
    for (const XNode& d : list.kids[0].kids) days[d.attr("name")] = d.attr("CoreFiSize");
    EXPECT_EQ(days, (std::map<std::string, std::string>{
                        {"Log240101.tvkd", "5"}, {"Log240102.csv", "5"}, {"log240103.TVKD", "1"}}));

    struct Case {
        const char* request;
        const char* elem;
        const char* name;
        std::string coreSize;
        std::string data;
    } cases[] = {
        {"Log240102.tvkd", "day", "Log240102.csv", "5", "old\r\n"},  // the older form of the same day
        {"Kordel.ini", "set", "Kordel.ini", kordelSize, kordel},
        {"Log249999.tvkd", "day", "Log249999.tvkd", "-1", ""},
        // Never a path: the file name part is echoed as a missing file.
        {"..%2Fsecret.txt", "day", "secret.txt", "-1", ""},
        {"..%5Csecret.txt", "day", "secret.txt", "-1", ""},
        {"..", "day", "..", "-1", ""},
        {"%2Fetc%2Fpasswd", "day", "passwd", "-1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const XNode root = parseXml(get(std::string("/data.xml?name=") + c.request + "&size=-1").body);
        ASSERT_EQ(root.kids.size(), 1u);
        ASSERT_EQ(root.kids[0].kids.size(), 1u);
        const XNode& e = root.kids[0].kids[0];
        EXPECT_EQ(e.name, c.elem);
        EXPECT_EQ(e.attr("name"), c.name);
        EXPECT_EQ(e.attr("CoreFiSize"), c.coreSize);
        if (c.coreSize == "-1") {
            EXPECT_EQ(e.attr("LocalFiSize"), "-1");
            EXPECT_EQ(e.attr("CheStrSize"), "-1");
        }
        EXPECT_EQ(DeCodeCData(e.cdata), c.data);
    }
}

// ---- Client rules ----

TEST_F(HttpSrvTest, IdenticalRequestsWithinFiftySecondsAreIgnoredAndCountedInHundreds) {
    writeDay("a\r\n");
    const std::string q = "/data.xml?name=" + day_.toStdString() + "&size=0";
    HttpCliUpdateGo = false;
    EXPECT_EQ(get(q).status, 200);
    EXPECT_TRUE(HttpCliUpdateGo.exchange(false));  // the clients window shows the request
    for (int i = 0; i < 101; ++i) {
        HttpReply r = get(q);
        ASSERT_EQ(r.status, 503);
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.headers["connection"], "close");
    }
    const std::string log = errLog();
    EXPECT_NE(log.find("EqGetIgnore IP:127.0.0.1 No:2 Get:name=Log240315.tvkd&size=0"), std::string::npos);
    EXPECT_NE(log.find("EqGetIgnore IP:127.0.0.1 No:102 "), std::string::npos);
    EXPECT_EQ(log.find("No:3 "), std::string::npos);
    EXPECT_EQ(client("127.0.0.1").EqGetCntX, 102);
    EXPECT_FALSE(HttpCliUpdateGo);
    // Another address is not affected; after the window the same request runs again.
    EXPECT_EQ(get(q, "127.0.0.9").status, 200);
    clock_.advanceSeconds(49);
    EXPECT_EQ(get(q).status, 503);
    clock_.advanceSeconds(2);
    EXPECT_EQ(get(q).status, 200);
    EXPECT_EQ(client("127.0.0.1").EqGetCntX, 1);
}

TEST_F(HttpSrvTest, AWaitingDataRequestRefusesItsAddressButStarvesNoOtherClient) {
    writeDay(dayRecords(5));
    const std::string name = day_.toStdString();
    HttpReply waited;
    csDataXml.lock();  // the 20-second move is appending
    std::thread t([&] { waited = httpGet(port_, "/data.xml?name=" + name + "&size=-1", "127.0.0.2"); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!client("127.0.0.2").LGetRun && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (!client("127.0.0.2").LGetRun) {
        csDataXml.unlock();
        t.join();
        FAIL() << "the request never arrived";
    }

    const HttpReply busy = get("/stat.xml?a=1", "127.0.0.2");
    EXPECT_EQ(busy.status, 503);
    EXPECT_NE(errLog().find("RunGetBreak IP:127.0.0.2 No:1 Get:a=1"), std::string::npos);
    // Other clients are served meanwhile.
    EXPECT_EQ(parseXml(get("/stat.xml?a=1", "127.0.0.3").body).name, "root");
    csDataXml.unlock();
    t.join();
    EXPECT_EQ(DeCodeCData(parseXml(waited.body).kids.at(0).kids.at(0).cdata), dayRecords(5));
    EXPECT_FALSE(client("127.0.0.2").LGetRun);
    EXPECT_TRUE(client("127.0.0.2").LGetRes);
    EXPECT_EQ(client("127.0.0.2").RunBreak, 1);
}

TEST_F(HttpSrvTest, ADataRequestGivesUpWhenTheLockDoesNotCome) {
    writeDay("a\r\n");
    srv_->DataXmlWaitMs = 30;
    csDataXml.lock();
    const HttpReply r = get("/data.xml?name=" + day_.toStdString() + "&size=-1");
    csDataXml.unlock();
    EXPECT_EQ(r.body, "err");
    EXPECT_NE(errLog().find("IdHttpSrvCommandGet ,Tout_Data"), std::string::npos);
    EXPECT_FALSE(client("127.0.0.1").LGetRes);
}

TEST_F(HttpSrvTest, RefusedRequestsAndPlainFilesOfTheConfigurationFolder) {
    writeBytes(CfgGlobDirX + "Kordel.ini", "[Glob]\r\n");
    writeBytes(LogDataDir + "Log240101.tvkd", "abc");
    writeBytes(tmp_.path() + "outside.txt", "secret");
    struct Case {
        const char* method;
        const char* target;
        int status;
        std::string body;
        const char* log;
    } cases[] = {
        {"GET", "/stat.xml", 400, "", "IdHttpSrvCommandGet Chybí parametry"},
        {"POST", "/stat.xml?a=1", 405, "", "IdHttpSrvCommandGet Není to GET"},
        {"GET", "/Kordel.ini?x=1", 200, "[Glob]\r\n", "IdHttpSrvCommandGet ,Document..."},
        {"GET", "/Data/Log240101.tvkd?x=2", 200, "abc", nullptr},
        {"GET", "/nothing.txt?x=3", 404, "", nullptr},
        {"GET", "/..%2Foutside.txt?x=4", 404, "", nullptr},
        {"GET", "/Data/..%5C..%5Coutside.txt?x=5", 404, "", nullptr},
        {"GET", "/Data?x=6", 404, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const HttpReply r = httpGet(port_, c.target, "127.0.0.1", c.method);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body, c.body);
        if (c.log) {
            EXPECT_NE(errLog().find(cp(c.log)), std::string::npos);
        }
    }
    // A plain file always leaves its request marked as failed.
    EXPECT_FALSE(client("127.0.0.1").LGetRes);
}

TEST_F(HttpSrvTest, NoSecretKeyDatabaseOrOwnStateIsServedFromTheDefaultFolderLayout) {
    // The default mode: the configuration folder is the common folder, where an earlier version
    // kept the secret-store key beside the settings it protects.
    TFolderSettings s;
    s.CommonAppDataDir = tmp_.path() + "common/";
    s.LocalAppDataDir = tmp_.path() + "local/";
    s.CoreDirSel = s.CommonAppDataDir;
    ApplyFolderSettings(s);
    const QString cfg = CfgGlobDirX;
    std::string stored;
    ASSERT_TRUE(plat::SecretStore(cfg).protect("sa-password", stored));
    const std::string key = readBytes(cfg + "secret.key");
    {
        plat::IniFile ini(cfg + "Kordel.ini");
        ini.WriteString("Glob", "DBPass", stored);
        ASSERT_TRUE(WriteProtectedSetting(ini, "Eml", "Password", "mail-password"));
    }
    writeBytes(cfg + "Tarvex.udl", "[oledb]\r\nProvider=SQLite;Data Source=" + cfg.toStdString() + "data.bin\r\n");
    writeBytes(cfg + "Quillon.ini", "[ActWork]\r\n");
    QDir().mkpath(cfg + "Temp");
    ASSERT_TRUE(writeBytes(cfg + "Temp/DbLogQueue.dat", "R3:abc"));
    writeBytes(cfg + "TfMainCore.pid", "123");
    {
        // A real database under a name that says nothing.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "served-test");
        db.setDatabaseName(cfg + "data.bin");
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("CREATE TABLE log (id INTEGER)");
        db.close();
    }
    QSqlDatabase::removeDatabase("served-test");

    // The first use of the store moves the key; what it protected still decrypts.
    EXPECT_EQ(ReadProtectedSetting(plat::IniFile(cfg + "Kordel.ini"), "Glob", "DBPass"), "sa-password");
    EXPECT_EQ(readBytes(cfg + "Keys/secret.key"), key);

    int n = 0;
    for (const char* target : {"/secret.key", "/Keys/secret.key", "/Keys/", "/Tarvex.udl", "/data.bin", "/Quillon.ini",
                               "/TfMainCore.pid", "/Keys/../Keys/secret.key", "/Temp/DbLogQueue.dat"}) {
        SCOPED_TRACE(target);
        const HttpReply r = get(std::string(target) + "?x=" + std::to_string(++n));
        EXPECT_EQ(r.status, 404);
        EXPECT_EQ(r.body.find(key), std::string::npos);
        EXPECT_EQ(r.body.find("SQLite"), std::string::npos);
    }
    // An earlier version's key left in place is not served either.
    writeBytes(cfg + "secret.key", key);
    EXPECT_EQ(get("/secret.key?again=1").status, 404);
    EXPECT_EQ(get("/data.xml?name=..%2Fsecret.key&size=-1").body.find(key), std::string::npos);

    // Kordel.ini stays served for the reporting program, its passwords only in protected form.
    const HttpReply kordel = get("/Kordel.ini?x=1");
    EXPECT_EQ(kordel.status, 200);
    EXPECT_NE(kordel.body.find("DBPass=enc1:"), std::string::npos);
    EXPECT_NE(kordel.body.find("Password=enc1:"), std::string::npos);
    EXPECT_EQ(kordel.body.find("password"), std::string::npos);
    const XNode set = parseXml(get("/data.xml?name=Kordel.ini&size=-1").body);
    EXPECT_EQ(DeCodeCData(set.kids.at(0).kids.at(0).cdata), kordel.body);
}

// A Kordel.ini written by hand holds its passwords in the clear: what is served carries them
// only protected (whole file, a block, the tail), and the file keeps them protected. One that
// cannot be protected is not served at all.
TEST_F(HttpSrvTest, KordelIniPasswordsWrittenByHandAreServedOnlyProtected) {
    const std::string plain =
        "[Glob]\r\nDBPass=sa-heslo\r\n[Eml]\r\nPassword=\"mail-heslo\"\r\n[ActionNameList]\r\nA0=Alarm\r\n"
        "[ActionNameCfg - Alarm]\r\nPutMode=2\r\nPassword=akce-heslo\r\n[actionnamecfg - druha]\r\nPassword=" +
        cp("druhé-heslo") + "\r\n";
    writeBytes(CfgGlobDirX + "Kordel.ini", plain);
    int n = 0;
    for (const std::string target : {"/Kordel.ini?x=", "/data.xml?name=Kordel.ini&size=0&x=",
                                     "/data.xml?name=Kordel.ini&size=-1&seek=0&count=64&signo=1&x="}) {
        SCOPED_TRACE(target);
        const HttpReply r = get(target + std::to_string(++n));
        std::string body = r.body;
        if (target.find("data.xml") != std::string::npos) body = DeCodeCData(parseXml(r.body).kids.at(0).kids.at(0).cdata);
        EXPECT_EQ(body.find("heslo"), std::string::npos) << body;
        EXPECT_NE(body.find("DBPass=enc1:"), std::string::npos) << body;
    }
    const plat::IniFile kordel(CfgGlobDirX + "Kordel.ini");
    EXPECT_EQ(ReadProtectedSetting(kordel, "Glob", "DBPass"), "sa-heslo");
    EXPECT_EQ(ReadProtectedSetting(kordel, "Eml", "Password"), "mail-heslo");
    EXPECT_EQ(ReadProtectedSetting(kordel, "ActionNameCfg - Alarm", "Password"), "akce-heslo");
    EXPECT_EQ(ReadProtectedSetting(kordel, "ActionNameCfg - druha", "Password"), QString::fromUtf8("druhé-heslo"));
    EXPECT_EQ(kordel.ReadString("ActionNameCfg - Alarm", "PutMode", ""), "2");

    // No key can be made: nothing is served, and the password stays where it was typed.
    writeBytes(CfgGlobDirX + "Kordel.ini", plain);
    const QString savedCommon = CommonAppDataDir;
    writeBytes(tmp_.path() + "nokeys", "a file where the key folder's parent should be");
    CommonAppDataDir = tmp_.path() + "nokeys/";
    const HttpReply whole = get("/Kordel.ini?x=" + std::to_string(++n));
    const HttpReply set = get("/data.xml?name=Kordel.ini&size=0&x=" + std::to_string(++n));
    CommonAppDataDir = savedCommon;
    EXPECT_EQ(whole.status, 404);
    EXPECT_EQ(whole.body.find("heslo"), std::string::npos);
    EXPECT_NE(set.body.find("CoreFiSize=\"-1\""), std::string::npos) << set.body;
    EXPECT_NE(errLog().find(cp("nelze uložit v chráněné podobě")), std::string::npos);
}

// Links in the configuration folder that lead out of it: nothing beyond them is served or
// written. A data folder that is itself a link (a second disk) still serves its own files.
TEST_F(HttpSrvTest, LinksOutOfTheirFolderAreNeitherServedNorWritten) {
    const QString outside = tmp_.path() + "outside/";
    QDir().mkpath(outside);
    writeBytes(outside + "shadow", "root:secret\r\n");
    writeBytes(CfgGlobDirX + "Quillon.ini", "[Glob]\r\n");
    ASSERT_TRUE(QFile::link(outside, LogDataDir + "etc"));
    ASSERT_TRUE(QFile::link(outside + "shadow", LogDataDir + "Log240101.tvkd"));
    ASSERT_TRUE(QFile::link(CfgGlobDirX + "Quillon.ini", LogDataDir + "Log240102.tvkd"));
    ASSERT_TRUE(QFile::link(outside + "shadow", CfgGlobDirX + "linked.txt"));
    int n = 0;
    for (const std::string target :
         {"/Data/etc/shadow", "/Data/Log240101.tvkd", "/linked.txt", "/data.xml?name=Log240101.tvkd&size=0"}) {
        SCOPED_TRACE(target);
        const HttpReply r = get(target + (target.find('?') == std::string::npos ? "?x=" : "&x=") + std::to_string(++n));
        EXPECT_EQ(r.body.find("root:"), std::string::npos) << r.body;
    }
    EXPECT_NE(get("/data.xml?name=Log240101.tvkd&size=0&y=1").body.find("CoreFiSize=\"-1\""), std::string::npos);
    for (const char* name : {"Log240101.tvkd", "Log240102.tvkd"}) {
        SCOPED_TRACE(name);
        const HttpReply r = get(std::string("/note.xml?name=") + name + "&tvk=Lis$201&hour=9&Text=x");
        EXPECT_EQ(r.body, AnDateTimeToStr(Now()) + "Error");
    }
    EXPECT_EQ(readBytes(outside + "shadow"), "root:secret\r\n");
    EXPECT_EQ(readBytes(CfgGlobDirX + "Quillon.ini"), "[Glob]\r\n");

    // The whole data folder on another disk, through a link.
    const QString real = tmp_.path() + "disk2/";
    QDir().mkpath(real);
    writeBytes(real + "Log240103.tvkd", dayRecords(1));
    const QString saved = LogDataDir;
    LogDataDir = tmp_.path() + "linkeddata/";
    ASSERT_TRUE(QFile::link(tmp_.path() + "disk2", tmp_.path() + "linkeddata"));
    const HttpReply r = get("/data.xml?name=Log240103.tvkd&size=0");
    EXPECT_NE(r.body.find("CoreFiSize=\"" + std::to_string(dayRecords(1).size()) + "\""), std::string::npos) << r.body;
    EXPECT_EQ(get("/note.xml?name=Log240103.tvkd&tvk=Lis$201&hour=9&Text=x").body, AnDateTimeToStr(Now()) + "OK");
    LogDataDir = saved;
}

// ---- note.xml ----

TEST_F(HttpSrvTest, NoteIsAppendedToTheNamedDayFileAsOneSafeRecord) {
    const std::string head = dayRecords(2);
    writeDay(head);
    queueNotes();
    NoteToEmlPre = cp("Smě");  // this note is also mailed
    // The text as the reporting program escapes it; it tries to end the field and add a record.
    const AnsiString text = cp("Smě\"na\";\r\n\"07:00:00\";\"2\";\"0F\";");
    HttpReply r = get("/note.xml?name=" + day_.toStdString() + "&tvk=" + EnCodeString(cp("Lis 1")) +
                            "&hour=9&Text=" + EnCodeString(text) + "&user=" + EnCodeString("eva") + "&pc=PC1");
    EXPECT_EQ(r.headers["content-type"], "Text/xml");
    EXPECT_EQ(r.body, AnDateTimeToStr(Now()) + "OK");
    const std::string after = readDay();
    ASSERT_EQ(after.substr(0, head.size()), head);
    EXPECT_EQ(after.substr(head.size()),
              "\"09:01:00\";\"7\";\"1\";\"Lis 1\";\"2024-03-15 07:15:02\";\"" + cp("Smě'na';  '07:00:00';'2';'0F';") +
                  "\";\r\n");
    {
        std::lock_guard g(csEml);
        ASSERT_EQ(aEml.size(), 1u);
        EXPECT_NE(aEml[0].mText.find("na pracovisti : \"Lis 1\""), std::string::npos) << aEml[0].mText;
    }
    SendMailStartGo = false;
    const auto rows = notesQueued();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DTstr, "2024-03-15 09:01:00");
    EXPECT_EQ(rows[0].nm, cp("Lis 1"));
    EXPECT_EQ(rows[0].val, text);
    EXPECT_NE(rows[0].xml.find("<Source>Server</Source><CompUserName>eva</CompUserName><ComputerName>PC1"),
              std::string::npos);
    EXPECT_NE(screenText().find(" HTTP GET  -  RemoteIP=127.0.0.1,  FileName="), std::string::npos);
}

TEST_F(HttpSrvTest, NoteErrorsAnswerErrorAndTouchNoFile) {
    writeDay("a\r\n");
    writeBytes(CfgGlobDirX + "Kordel.ini", "[Glob]\r\n");
    queueNotes();
    struct Case {
        const char* query;
        const char* screen;
    } cases[] = {
        {"name=Log240315.tvkd&tvk=Nikdo&hour=9&Text=x", " Nelze vytvořit poznámku z :Nikdo , 9 , x"},
        {"name=Log240101.tvkd&tvk=Lis$201&hour=9&Text=x", " Soubor neexistuje ,  FileName="},
        {"name=..%2FKordel.ini&tvk=Lis$201&hour=9&Text=x", " Soubor neexistuje ,  FileName="},
        // A broken escape: the label in the error log, and the note goes on without its text.
        {"name=Log240315.tvkd&tvk=Lis$201&hour=9&Text=bad$zz", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const HttpReply r = get(std::string("/note.xml?") + c.query);
        if (c.screen) {
            EXPECT_EQ(r.body, AnDateTimeToStr(Now()) + "Error");
            EXPECT_NE(screenText().find(cp(c.screen)), std::string::npos);
        }
    }
    EXPECT_NE(errLog().find("IdHttpSrvCommandGet ,ParamsAndIP_Note"), std::string::npos);
    // Each note of a day file also goes to the database, an unknown workplace under "?????".
    const auto rows = notesQueued();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].nm, "?????");
    EXPECT_EQ(rows[1].nm, cp("Lis 1"));
    EXPECT_EQ(readBytes(CfgGlobDirX + "Kordel.ini"), "[Glob]\r\n");
    EXPECT_FALSE(QFile::exists(LogDataDir + "Log240101.tvkd"));
    EXPECT_FALSE(QFile::exists(CfgGlobDirX + "Data/Kordel.ini"));
}

TEST_F(HttpSrvTest, NoteWaitsForTheDataLockOfTheMoveAndTheAnswers) {
    writeDay("a\r\n");
    srv_->DataXmlWaitMs = 30;
    csDataXml.lock();
    const HttpReply r = get("/note.xml?name=" + day_.toStdString() + "&tvk=Lis$201&hour=9&Text=x");
    csDataXml.unlock();
    EXPECT_EQ(r.body, AnDateTimeToStr(Now()) + "Error");
    EXPECT_EQ(readDay(), "a\r\n");
    EXPECT_NE(screenText().find(cp(" Chyba při zápisu ,  FileName=")), std::string::npos);
}

// ---- barcode.xml, input.xml, stat.xml ----

TEST_F(HttpSrvTest, BarcodeGoesToTheCodeEvaluationOfTheLastWorkplaceOfThatName) {
    addWorkplace("Lis 1");  // index 2 bears the name again
    struct Case {
        const char* query;
        const char* answer;
        const char* screen;
    } cases[] = {
        {"tvk=Lis$201&hour=1&minute=2&Text=OP$2412", "OK", nullptr},
        {"tvk=Nikdo&Text=OP12", "Error", " Nelze najít jméno pracoviště :Nikdo"},
        {"tvk=Lis$201&Text=", "Error", " Chybí čárový kód "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(get(std::string("/barcode.xml?") + c.query).body, AnDateTimeToStr(Now()) + c.answer);
        if (c.screen) {
            EXPECT_NE(screenText().find(cp(c.screen)), std::string::npos);
        }
    }
    // The engine's evaluation took it for the last workplace of that name (index 2): the screen
    // line of the code goes to that workplace, and the records follow.
    std::vector<int> shownFor;
    {
        std::lock_guard g(win_.m);
        for (const auto& l : win_.lines)
            if (l.text.find("OP$12") != std::string::npos) shownFor.push_back(l.ndx);
    }
    EXPECT_EQ(shownFor, std::vector<int>{2});
    EXPECT_EQ(get("/barcode.xml?tvk=Lis$201&Text=OP7").body, AnDateTimeToStr(Now()) + "OK");
    const std::string rec = readBytes(TempDayLogPath());
    EXPECT_EQ(rec.find("\"07:15:02\";\"2\";\"0F\";\"Lis 1\";\"?\";\"-1\";\"OP$12\";"), 0u) << rec;
    EXPECT_NE(rec.find(";\"-1\";\"OP7\";"), std::string::npos) << rec;
}

TEST_F(HttpSrvTest, InputReportsOfANetworkSensor) {
    TModulRec& web = aTvkCore[1];
    struct Case {
        const char* query;
        const char* answer;
        const char* record;  // the start of the record in the temporary day file, or the red line
        int errors;
    } cases[] = {
        {"tvk=Web$202&no=2&stt=1", "OK",
         "\"07:15:02\";\"3\";\"31\";\"Web 2\";\"-!-\";\"127.0.0.1\";\"4001\";\"2\";\"1\";", 0},
        {"tvk=Web$202&no=3&cnt=17", "OK",
         "\"07:15:02\";\"3\";\"60\";\"Web 2\";\"-!-\";\"127.0.0.1\";\"4001\";\"3\";\"17\";", 0},
        {"tvk=Web$202&err=1", "OK",
         "\"07:15:02\";\"1\";\"05\";\"Web 2\";\"-!-\";\"Nepodařilo se připojit k čidlu 'Web 2'\";", 0},
        {"tvk=Web$202&no=7&stt=1", "Error", " Chybné číslo vstupu pracoviště \"Web 2\"", 1},
        {"tvk=Web$202&no=1", "Error", " Chybí informace ze vstupu pracoviště \"Web 2\"", 1},
        {"tvk=Nikdo&no=1&stt=1", "Error", " Nelze najít jméno pracoviště \"Nikdo\"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        QFile::remove(TempDayLogPath());
        const int errorsBefore = web.AnyErrorCnt;
        EXPECT_EQ(get(std::string("/input.xml?") + c.query).body, AnDateTimeToStr(Now()) + c.answer);
        if (std::string(c.answer) == "OK")
            EXPECT_EQ(readBytes(TempDayLogPath()).find(cp(c.record)), 0u) << readBytes(TempDayLogPath());
        else
            EXPECT_NE(screenText().find(cp(c.record)), std::string::npos);
        EXPECT_EQ(web.AnyErrorCnt - errorsBefore, c.errors);
    }
    EXPECT_EQ(web.getText(&TModulRec::IpGetAdrX), "127.0.0.1");
    EXPECT_TRUE(web.ReWriErrOut);
    EXPECT_FALSE(web.ReWriErr);
    EXPECT_EQ(web.getText(&TModulRec::ReWriErrStr), cp("Chybí informace ze vstupu pracoviště \"Web 2\""));
    EXPECT_TRUE(web.ReWriAnyEnd);
    EXPECT_EQ(web.AnyReWriCnt, 3);
}

TEST_F(HttpSrvTest, StatListsActiveWorkplacesWithTheirTextsEscaped) {
    aTvkCore[0].ModulName = "A<&\"'>\x01z";
    aTvkCore[0].ConnectOK = true;
    aTvkCore[0].DevType = 2;
    aTvkCore[0].ProductID = 77;
    aTvkCore[0].LastConnOk = EncodeDateTime(2024, 3, 15, 7, 0, 5, 0);
    aTvkCore[1].AktivityX = false;
    const XNode root = parseXml(get("/stat.xml?x=1").body);
    ASSERT_EQ(root.kids.size(), 1u);
    const XNode& places = root.kids[0];
    EXPECT_EQ(places.attr("now"), "2024-03-15 07:15:02");
    ASSERT_EQ(places.kids.size(), 1u);
    const XNode& p = places.kids[0];
    EXPECT_EQ(p.attrs, (std::vector<std::pair<std::string, std::string>>{{"name", "A<&\"'> z"},
                                                                         {"ConnectOK", "true"},
                                                                         {"IP", "10.0.0.1"},
                                                                         {"DevType", "2"},
                                                                         {"ProductID", "77"},
                                                                         {"LastTime", "2024-03-15 07:00:05"}}));
    EXPECT_NE(screenText().find(" HTTP GET  -  RemoteIP=127.0.0.1,  Cnt=1"), std::string::npos);

    // A workplace that never connected reports the "never" date with its four-digit year.
    aTvkCore[1].AktivityX = true;
    const XNode both = parseXml(get("/stat.xml?x=2").body);
    ASSERT_EQ(both.kids.at(0).kids.size(), 2u);
    EXPECT_EQ(both.kids[0].kids[1].attr("LastTime"), "0100-01-01 00:00:00");

    // A name echoed from the request is escaped as well.
    const XNode missing = parseXml(get("/data.xml?name=a%22b%3Cc%26.tvkd&size=-1").body);
    EXPECT_EQ(missing.kids.at(0).kids.at(0).attr("name"), "a\"b<c&.tvkd");
}

TEST_F(HttpSrvTest, NoSenderCanEndTheCollectorWithBadRequests) {
    FatalErrCnt = 0;
    writeDay("a\r\n");
    const std::vector<std::string> bad = {
        "/note.xml?name=Log240315.tvkd&tvk=Nikdo&hour=1&Text=x", "/note.xml?name=Log000000.tvkd&tvk=Lis$201&Text=x",
        "/input.xml?tvk=Web$202",                                "/input.xml?tvk=Web$202&no=9&stt=1",
        "/input.xml?tvk=$zz",                                    "/barcode.xml?tvk=Nikdo&Text=1",
        "/barcode.xml?tvk=Lis$201&Text=$",                       "/data.xml?name=Log240315.tvkd&size=77",
        "/data.xml?name=Log240315.tvkd&size=abc",                "/data.xml?name=..%2F..%2Fx&size=-1",
        "/data.xml?name=Log240315.tvkd&size=-1&seek=0&count=2147483647",
        "/data.xml?name=Log240315.tvkd&size=-1&seek=99999999&count=1",
        "/stat.xml",                                              "/x/../../etc/passwd?a=1",
    };
    // The timer thread's minute supervision runs between the rounds: it reports what the bad
    // posts left behind, and that must not count toward the rule that ends the program.
    const enginetest::ScopedTimerServices savedTimerServices;
    CoreTimerServicesReset();
    MonitorStt = 2;
    TCoreTimerThr thr(false);
    for (int round = 0; round < 12; ++round) {
        for (const std::string& q : bad) {
            const HttpReply r = get(q);
            EXPECT_NE(r.status, 0) << q;
        }
        thr.ThrTimProc();
        clock_.advanceSeconds(61);
    }
    EXPECT_EQ(FatalErrCnt, 0);
    EXPECT_EQ(countOf(screenText(), cp("z pracoviště \"Web 2\" došlo k nezámé výjimce")), 12u);
    EXPECT_EQ(parseXml(get("/stat.xml?still=1").body).name, "root");
}

// ---- Limits ----

// Open descriptors of this process: the server's side of its connections and the test's own.
int openFds() { return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::System).size()); }

// A connection from a loopback address, held open by the test.
int connectFrom(int port, const std::string& from, const std::string& send = {}) {
    const int s = LoopbackConnect(port, from);
    if (s >= 0 && !send.empty()) ::send(s, send.data(), send.size(), MSG_NOSIGNAL);
    return s;
}

class HttpLimitTest : public HttpSrvTest {
protected:
    // The held connections stay until the test closes them: a request deadline far beyond any
    // wait of the test.
    void reopen(int total, int perAddress) {
        srv_->SetActive(false);
        srv_->MaxConnections = total;
        srv_->MaxConnectionsPerAddress = perAddress;
        srv_->RequestTimeoutSec = 600;
        srv_->SetPort(0);
        srv_->SetActive(true);
        port_ = srv_->Port();
    }
    void TearDown() override {
        for (int fd : held_) ::close(fd);
        HttpSrvTest::TearDown();
    }
    std::vector<int> held_;
};

TEST_F(HttpLimitTest, ConnectionsOfOneAddressAreCappedAndOthersAreStillAnsweredAtOnce) {
    reopen(40, 8);
    struct Case {
        const char* what;
        int count;
        std::string sent;
    } cases[] = {
        {"idle connections", 300, ""},
        {"slow headers", 70, "GET /stat.xml?a=1 HTTP/1.1\r\nHost: x\r\nX-Slow: 1"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = openFds();
        for (int i = 0; i < c.count; ++i) held_.push_back(connectFrom(port_, "127.0.0.2", c.sent));
        const auto t0 = std::chrono::steady_clock::now();
        const HttpReply r = get("/stat.xml?n=" + std::to_string(++n), "127.0.0.3");
        const auto waited = std::chrono::steady_clock::now() - t0;
        EXPECT_EQ(r.status, 200);
        EXPECT_LT(waited, std::chrono::minutes(5)) << "the request waited for held connections to time out";
        // The connections before it were taken first: the server holds at most 8 of them.
        EXPECT_LE(openFds() - before - c.count, 8 + 2);
        for (int fd : held_) ::close(fd);
        held_.clear();
    }
}

// Connections of a hundred addresses whose requests do not come: the server holds no more than
// its limit, and a request of another address is answered while they all still hold on (it takes
// the slot of the oldest of them).
TEST_F(HttpLimitTest, TheServerNeverHoldsMoreThanItsConnectionLimit) {
    reopen(64, 64);
    const int before = openFds();
    for (int i = 1; i <= 100; ++i)
        held_.push_back(connectFrom(port_, "127.0.1." + std::to_string(i), "GET /stat.xml?slow=1 HTTP/1.1\r\n"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (srv_->Connections() < 64 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(srv_->Connections(), 64);
    EXPECT_LE(openFds() - before - 100, 64 + 2);
    EXPECT_EQ(get("/stat.xml?probe=1", "127.0.2.1").status, 200);
    EXPECT_LE(srv_->Connections(), 64);
    // The refused and the ended connections are said once, with no line for each.
    EXPECT_EQ(countOf(errLog(), "IdHTTPServer "), 1u) << errLog();
}

TEST_F(HttpLimitTest, EndlessHeadersAreRefusedBeforeTheyAreBuffered) {
    const int s = connectFrom(port_, "127.0.0.4", "GET /stat.xml?a=1 HTTP/1.1\r\nHost: x\r\n");
    // Up to 64 MB of short header lines, as long as the server takes them.
    std::string lines;
    for (int i = 0; i < 8192; ++i) lines += "X-" + std::to_string(i % 10) + ": y\r\n";
    size_t sent = 0;
    while (sent < (64u << 20)) {
        const ssize_t k = ::send(s, lines.data(), lines.size(), MSG_NOSIGNAL);
        if (k <= 0) break;
        sent += static_cast<size_t>(k);
    }
    ::send(s, "\r\n", 2, MSG_NOSIGNAL);
    ::shutdown(s, SHUT_WR);
    timeval tv{30, 0};
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string answer;
    char buf[4096];
    for (ssize_t k; (k = ::recv(s, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(k));
    ::close(s);
    EXPECT_LT(sent, 64u << 20) << "the server stopped reading";
    ASSERT_GE(answer.size(), 12u);
    EXPECT_EQ(answer.substr(9, 3), "431");
    // The server goes on serving.
    EXPECT_EQ(get("/stat.xml?after=1").status, 200);
}

// ---- The data module ----

TEST_F(HttpSrvTest, ModuleRegistersItselfAndABusyPortFailsTheOpening) {
    CoreHttpSrvRegister();
    ASSERT_TRUE(CoreModuleCreate(TCoreModuleId::HttpSrv));
    TCoreDataModule* m = CoreModule(TCoreModuleId::HttpSrv);
    ASSERT_NE(dynamic_cast<TdmCoreHttpSrv*>(m), nullptr);
    m->SetPort(port_);
    EXPECT_THROW(m->SetActive(true), std::runtime_error);
    CoreModuleFree(TCoreModuleId::HttpSrv);

    // Closed and opened again on the same port.
    srv_->SetActive(false);
    EXPECT_EQ(httpGet(port_, "/stat.xml?a=1").status, 0);
    srv_->SetPort(port_);
    srv_->SetActive(true);
    EXPECT_EQ(get("/stat.xml?a=2").status, 200);
}

}  // namespace

TEST_F(HttpSrvTest, WorkplaceLookupsWaitWhileTheTableIsRebuilt) {
    std::atomic<bool> done{false};
    std::thread rebuild([&] {
        // What monitoring start and the engine release do to the table, again and again.
        while (!done) {
            std::unique_lock size(csTvkCoreSize);
            aTvkCore.clear();
            for (int i = 0; i < 5; ++i) aTvkCore.emplace_back().ModulName = "P" + std::to_string(i);
        }
    });
    // Every document that looks a workplace up by name.
    const std::vector<std::string> docs = {"/stat.xml?x=", "/note.xml?name=Log240315.tvkd&tvk=P1&hour=7&Text=",
                                           "/barcode.xml?tvk=P2&Text=", "/input.xml?tvk=P3&no=1&stt=1&x="};
    int answered = 0;
    for (int i = 0; i < 40; ++i) answered += get(docs[static_cast<size_t>(i) % docs.size()] + std::to_string(i)).status == 200;
    done = true;
    rebuild.join();
    EXPECT_EQ(answered, 40);
}
