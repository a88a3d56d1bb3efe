/*
 * Checks how semicolon-separated log records and plain texts become <xml Len=...> lines for the
 * TCP API clients. A record's LRTP and LRTS select a record type, which names the remaining
 * fields; the finished line carries its own length and a running number from the client's counter.
 * Lines are either returned to the caller or, for day-file text, appended to the send buffers of
 * connected clients. The client table and the common record types are globals, so the fixture
 * swaps them out for each test and back afterwards.
 */
#include "common/uApiXmlLog.h"
#include "platform/Clock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

using testsupport::cp;
using testsupport::fixture;

namespace {

// Each piece keeps its CR LF. The text must end with one: otherwise find returns npos, e + 2 wraps
// to 1 and the loop never reaches the end.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t p = 0; p < text.size();) {
        size_t e = text.find("\r\n", p);
        lines.push_back(text.substr(p, e + 2 - p));
        p = e + 2;
    }
    return lines;
}

// Every Len="..." must equal the length from "<xml" to "</xml>".
void expectTrueLength(const std::string& line) {
    // A failed ASSERT leaves only this helper, so the calling test goes on with its remaining
    // checks.
    ASSERT_GE(line.size(), 2u);
    ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("^<xml Len=\"(\\d+)\"")));
    EXPECT_GE(m[1].length(), 3);
    // Len leaves out the final CR LF, hence the 2 taken off the size.
    EXPECT_EQ(std::stoul(m[1]), line.size() - 2) << line;
    EXPECT_EQ(line.substr(line.size() - 11), " /></xml>\r\n");
}

// An empty client table and the collector's record types; both are put back afterwards.
class ApiXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The saved members start empty, so one swap both stores the real table and leaves an
        // empty one for the test.
        std::swap(savedClients_, aTcpApi);
        std::swap(savedTypes_, TodayRecTypeLi);
        TodayRecTypeLiInit();
    }
    void TearDown() override {
        // Frees the test's clients first; after the swap the same call would hit the restored
        // table.
        aTcpApi_Free();
        std::swap(savedClients_, aTcpApi);
        std::swap(savedTypes_, TodayRecTypeLi);
    }
    int addClient(bool connected, int32_t liCnt0 = 0) {
        TTcpApiRec r;
        r._Connected = connected;
        r.LiCnt0 = liCnt0;
        aTcpApi.push_back(r);
        return static_cast<int>(aTcpApi.size()) - 1;
    }
    // A client must have been added before, since index 0 is the default. The time passed here
    // differs from the clock's 08:00:00, which shows that a record line is dated by its argument
    // and not by the clock.
    AnsiString xml(std::string_view rec, bool instr = false, int client = 0) {
        AnsiString out;
        LogLiToApiXml(client, rec, instr, out, EncodeDateTime(2024, 3, 15, 7, 15, 2, 0));
        expectTrueLength(out);
        return out;
    }

    // Text lines take their time from this clock. It must be declared before scoped_, which is
    // built from it and destroyed first.
    plat::ManualClock clock_{EncodeDateTime(2024, 3, 15, 8, 0, 0, 0)};
    plat::ScopedClock scoped_{clock_};
    std::vector<TTcpApiRec> savedClients_;
    TRecTypeLi savedTypes_;
};

}  // namespace

TEST_F(ApiXmlTest, ActivityRecordOnTheCommonStream) {
    addClient(true, 41);
    const auto records = splitLines(fixture("daylog_records.txt"));
    EXPECT_EQ(xml(records[0]), splitLines(fixture("apixml_records.txt"))[0]);
    // One line uses one number: the counter moves from 41 to 42.
    EXPECT_EQ(aTcpApi[0].LiCnt0, 42);
}

TEST_F(ApiXmlTest, DayFileTextGoesToEveryConnectedClient) {
    // Records of types 2/0F, 4/02 (code "2"), 7 (not streamed: ErrType), an empty line, 1/01.
    const std::string text = fixture("daylog_records.txt");
    const std::string want = fixture("apixml_records.txt");
    // Both connected clients start at 41 so that the same expected text, numbers included, fits
    // them both. The unconnected one between them must keep its buffer and its counter.
    addClient(true, 41);
    addClient(false, 5);
    addClient(true, 41);
    // Text still waiting to be sent has to stay in front of the new lines.
    aTcpApi[2].SendBuf0 = "waiting\r\n";
    LogLiToApiClients("Log240315.tvkd", text);
    EXPECT_EQ(aTcpApi[0].SendBuf0, want);
    EXPECT_EQ(aTcpApi[1].SendBuf0, "");
    EXPECT_EQ(aTcpApi[1].LiCnt0, 5);
    EXPECT_EQ(aTcpApi[2].SendBuf0, "waiting\r\n" + want);
    for (const auto& line : splitLines(want)) expectTrueLength(line);
}

TEST_F(ApiXmlTest, PiecesThatAreNoRecordOrBadlyDated) {
    addClient(true);
    // A piece whose CR stands at position 13 or earlier is dropped; text without a CR is never a piece.
    LogLiToApiClients("Log240315.tvkd", "\"a\";\"b\";\"c\";\r\n\r\n\"07:15:02\";\"1\";\"01\";\"x\";\"g\";\"t\";");
    EXPECT_EQ(aTcpApi[0].SendBuf0, "");
    EXPECT_EQ(aTcpApi[0].LiCnt0, 0);

    // The date comes from the file name, the time from the record. A bad date still yields a line,
    // but as a type 1/8 text showing the unreadable date in place of the record's fields.
    LogLiToApiClients("Log24x315.tvkd", "\"07:15:02\";\"1\";\"01\";\"x\";\"g\";\"t\";\r\n");
    const std::string& line = aTcpApi[0].SendBuf0;
    expectTrueLength(line);
    EXPECT_NE(line.find(cp("LRTP=\"1\" LRTS=\"8\" Text=\"Špatné datum : 24x315 07:15:02\"  /></xml>")), std::string::npos)
        << line;
    EXPECT_EQ(line.find("ClientID"), std::string::npos);
}

TEST_F(ApiXmlTest, FieldsAgainstTheirType) {
    addClient(true);
    // Names are given to fields in order. Surplus fields go unchanged, quotes included, into
    // ErrEnd, and missing ones leave out their attribute. With no usable LRTP the type is -1 and
    // the rest lands in ErrType. Only the first non-empty line of the input counts.
    struct Case {
        const char* what;
        const char* rec;
        const char* tail;  // the line from LRTP on
    } cases[] = {
        {"surplus fields", "\"07:15:02\";\"5\";\"3\";\"Start\";\"t\";\"x\";\"y\";",
         "LRTP=\"5\" LRTS=\"3\" SysEvtName=\"Start\" Text=\"t\" ErrEnd=\"x\";\"y\"; /></xml>\r\n"},
        {"missing fields", "\"07:15:02\";\"6\";\"12\";\"Mail\";",
         "LRTP=\"6\" LRTS=\"12\" ActionName=\"Mail\"  /></xml>\r\n"},
        {"text without ';' at the end", "\"07:15:02\";\"6\";\"12\";\"Mail\";\"t\";junk",
         "LRTP=\"6\" LRTS=\"12\" ActionName=\"Mail\" Text=\"t\" ErrEnd=junk /></xml>\r\n"},
        {"4/03 by its one-digit code", "\"07:15:02\";\"4\";\"3\";\"Set\";\"1\";\"0\";\"80\";\"100\";\"60\";\"0\";\"0\";\"0\";",
         "LRTP=\"4\" LRTS=\"3\" ActivityName=\"Set\" ActEvalSw=\"1\" MinOrCycl=\"0\" ActRedPerc=\"80\" Act100perc=\"100\" "
         "ActMaxLen=\"60\" ActInsSw=\"0\" ActInsLen=\"0\" ActInsPerc=\"0\"  /></xml>\r\n"},
        {"unknown code: the last type of its number", "\"07:15:02\";\"2\";\"77\";\"M\";",
         "LRTP=\"2\" LRTS=\"77\" ModulName=\"M\"  /></xml>\r\n"},
        {"LRTP no number", "\"07:15:02\";\"x\";\"1\";\"M\";", "LRTP=\"-1\" LRTS=\"1\" ErrType=\"M\"; /></xml>\r\n"},
        {"empty value stays -!-", "\"07:15:02\";\"8\";\"1\";\"M\";\"-!-\";\"3\";",
         "LRTP=\"8\" LRTS=\"1\" ModulName=\"M\" ActivityName=\"-!-\" ActID=\"3\"  /></xml>\r\n"},
        {"line ends and leading CR LF", "\r\n\n\"07:15:02\";\"8\";\"1\";\"M\";\"A\";\"3\";\r\n\"07:15:03\";\"8\";",
         "LRTP=\"8\" LRTS=\"1\" ModulName=\"M\" ActivityName=\"A\" ActID=\"3\"  /></xml>\r\n"},
        {"';' inside a value and XML characters", "\"07:15:02\";\"1\";\"01\";\"a;b\";\"<g>\";\"x & y\";",
         "LRTP=\"1\" LRTS=\"01\" ModulName=\"a;b\" GroupName=\"&lt;g>\" Text=\"x &amp; y\"  /></xml>\r\n"},
        {"short line", "\"07:15", "LRTP=\"-1\" LRTS=\"\" ErrType= /></xml>\r\n"},
    };
    for (const auto& c : cases) {
        AnsiString out = xml(c.rec);
        const std::string tail = c.tail;
        ASSERT_GE(out.size(), tail.size()) << c.what;
        // Only the end is compared, because Len and the running number at the front differ from
        // case to case.
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << c.what;
        EXPECT_NE(out.find("<data DateTime=\"2024-03-15 07:15:02\" LRTP="), std::string::npos) << c.what;
    }
}

TEST_F(ApiXmlTest, InstructionStreamUsesItsOwnIdCounterAndTypes) {
    addClient(true, 10);
    aTcpApi[0].ID = 17;
    aTcpApi[0].LiCntID = 3;
    // The type is added to this client's own list, so only its instruction stream can name the
    // fields A and B. The code 01 also matches a record that says 1, and the output keeps the
    // record's spelling.
    RecTypeLiAddStr(aTcpApi[0].RecTypeID, "[Time];[LRTP:9];[LRTS:01];[A];[B];");
    const char* rec = "\"07:15:02\";\"9\";\"1\";\"x\";\"y\";";

    AnsiString out = xml(rec, true);
    // Li shows the counter before it is raised: 3 is printed, 4 is stored, and the common counter
    // stays at 10.
    EXPECT_EQ(out.substr(out.find(" ID=")), " ID=\"17\" Li=\"3\"><data DateTime=\"2024-03-15 07:15:02\" "
                                           "LRTP=\"9\" LRTS=\"1\" A=\"x\" B=\"y\"  /></xml>\r\n");
    EXPECT_EQ(aTcpApi[0].LiCntID, 4);
    EXPECT_EQ(aTcpApi[0].LiCnt0, 10);

    out = xml(rec, false);  // the common stream does not know type 9
    EXPECT_NE(out.find(" ID=\"0\" Li=\"10\">"), std::string::npos);
    EXPECT_NE(out.find("ErrType=\"x\";\"y\"; /></xml>"), std::string::npos);
}

TEST_F(ApiXmlTest, TextLines) {
    addClient(true, 7);
    aTcpApi[0].ID = 5;
    aTcpApi[0].LiCntID = 2;
    AnsiString out;
    // Quotes become underscores, and CR and LF become one space each, so a text can neither end
    // its attribute early nor break the line in two.
    ApiXmlTextRec(0, "say \"hi\" <b>\r\n", false, out, 1234);
    expectTrueLength(out);
    EXPECT_EQ(out.substr(out.find(" ID=")), " ID=\"0\" Li=\"7\"><data DateTime=\"2024-03-15 08:00:00\" LRTP=\"1\" "
                                           "LRTS=\"8\" ClientID=\"1234\" Text=\"say _hi_ &lt;b>  \"  /></xml>\r\n");
    ApiXmlText(0, "t", true, out);
    EXPECT_NE(out.find(" ID=\"5\" Li=\"2\">"), std::string::npos);
    EXPECT_EQ(out.find("ClientID"), std::string::npos);
    ApiXmlText(-1, "t", true, out);  // no client: common ID, no counter
    EXPECT_NE(out.find(" ID=\"0\" Li=\"0\">"), std::string::npos);
    // Of the three calls, the first raised the common counter from 7 to 8, the second the
    // instruction counter from 2 to 3, and the one without a client neither.
    EXPECT_EQ(aTcpApi[0].LiCnt0, 8);
    EXPECT_EQ(aTcpApi[0].LiCntID, 3);
    EXPECT_EQ(QuotToUnderline("\"a\"\"b"), "_a__b");
}

TEST_F(ApiXmlTest, LengthCountsItsOwnDigits) {
    addClient(true);
    AnsiString out;
    ApiXmlText(0, "", false, out);
    // Holds while the empty element is 100 to 999 long. The running number stays at one digit
    // through all six calls, so it does not shift the base.
    const size_t base = out.size() - 2 - 3;  // the element without its three length digits
    struct Case {
        size_t withoutDigits;
        const char* len;
    } cases[] = {{996, "999"}, {997, "1001"}, {998, "1002"}, {9995, "9999"}, {9996, "10001"}};
    // Adding the digits can itself require one more digit: 997 + 3 would be 1000, which has four
    // digits, so the length is 997 + 4 = 1001. Likewise 9996 becomes 10001, and the lengths 1000
    // and 10000 are skipped.
    for (const auto& c : cases) {
        ApiXmlText(0, std::string(c.withoutDigits - base, 'x'), false, out);
        EXPECT_EQ(out.substr(0, out.find("\" ID=")), std::string("<xml Len=\"") + c.len) << c.withoutDigits;
        expectTrueLength(out);
    }
}

TEST_F(ApiXmlTest, CountersWrapAfter65535) {
    int32_t c = 65534;
    std::vector<int32_t> got;
    for (int i = 0; i < 4; ++i) got.push_back(LiCntInc(c));
    // LiCntInc returns the old value and then steps on, with 0 following 65535; after four calls
    // from 65534 the counter stands at 2.
    EXPECT_EQ(got, (std::vector<int32_t>{65534, 65535, 0, 1}));
    EXPECT_EQ(c, 2);

    addClient(true, 65535);
    AnsiString out;
    ApiXmlText(0, "t", false, out);
    EXPECT_NE(out.find(" Li=\"65535\">"), std::string::npos);
    ApiXmlText(0, "t", false, out);
    EXPECT_NE(out.find(" Li=\"0\">"), std::string::npos);
}

TEST_F(ApiXmlTest, FreeEmptiesTheTable) {
    addClient(true);
    RecTypeLiAddStr(aTcpApi[0].RecTypeID, "[Time];[LRTP:1];[LRTS];");
    // TearDown frees the table once more, so the call must also work on an empty one.
    aTcpApi_Free();
    EXPECT_TRUE(aTcpApi.empty());
    LogLiToApiClients("Log240315.tvkd", "\"07:15:02\";\"1\";\"01\";\"x\";\"g\";\"t\";\r\n");  // nobody to feed
}

// Both threads draw numbers from the client's common counter. If reading and raising it were not
// one locked step, two lines could get the same number and the set below would come out too small.
TEST_F(ApiXmlTest, StreamsOfTwoThreadsShareOneCounter) {
    constexpr int kEach = 200;
    addClient(true);
    std::vector<AnsiString> texts;
    std::thread feeder([] {
        for (int i = 0; i < kEach; ++i)
            LogLiToApiClients("Log240315.tvkd", "\"07:15:02\";\"1\";\"01\";\"x\";\"g\";\"t\";\r\n");
    });
    // These lines are returned to the caller, so they are gathered in a vector that the main
    // thread reads only after the join.
    std::thread status([&texts] {
        for (int i = 0; i < kEach; ++i) {
            AnsiString out;
            ApiXmlText(0, "status", false, out);
            texts.push_back(out);
        }
    });
    feeder.join();
    status.join();
    std::string all;
    {
        std::lock_guard g(aTcpApiLock);
        all = aTcpApi[0].SendBuf0;
    }
    for (const auto& t : texts) all += t;
    std::set<int> seen;
    std::regex li(" Li=\"(\\d+)\">");
    for (auto it = std::sregex_iterator(all.begin(), all.end(), li); it != std::sregex_iterator(); ++it)
        seen.insert(std::stoi((*it)[1]));
    // The counter starts at 0, so 400 different numbers with 399 as the highest mean that none was
    // repeated or skipped.
    EXPECT_EQ(seen.size(), 2u * kEach);
    EXPECT_EQ(*seen.rbegin(), 2 * kEach - 1);
}
