// Records of XML-API peers: what each kind writes, what it answers, and the lines that end as
// errors; one record goes the whole way from the fake peer through the main timer and back.
#include "tests/collector/engine/PeerTestSupport.h"
#include "tests/support/EventLoop.h"

#include "FakePeer.h"
#include "collector/devices/uExtBarXapi.h"
#include "collector/engine/udmMainTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using enginetest::PeerTest;
using testsupport::cp;

namespace {

// How the answers to LRTP 2 begin. The time is that of the test's standing clock, not the one sent
// in the record.
const std::string kHead = "<data DateTime=\"2024-03-15 07:15:02\" LRTP=\"2\" ";

// The date of 2001 is far from the clock's, so an answer or log entry that took the peer's time by
// mistake would show at once.
std::string rec(const std::string& attrs) { return "<data DateTime=\"2001-01-01 01:01:01\" " + attrs + " />"; }

// Attribute text is not decoded: the entity stays as it was sent and a bare < is accepted. Where
// the blank is missing, A is kept, but C is lost together with B because nothing after that point
// is read.
TEST(XApiPeerAttributes, ValuesAreTakenAsTheyStandUpToTheNextQuote) {
    struct Case {
        const char* line;
        std::map<std::string, AnsiString> attrs;
    } cases[] = {
        {"<data DateTime=\"2024-01-02 03:04:05\" Text=\"two words\" />",
         {{"DateTime", "2024-01-02 03:04:05"}, {"Text", "two words"}}},
        {"<data LRTP=\"2\" LRTP=\"3\"", {{"LRTP", "3"}}},             // the later one counts
        {"<data Note=\"a&amp;b<\" X=\"\" Y=\"1\"", {{"Note", "a&amp;b<"}, {"Y", "1"}}},  // empty values are not kept
        {"<data A=\"1\"B=\"2\" C=\"3\"", {{"A", "1"}}},               // no blank before B: the parse ends
        {"garbage", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(XApiPeerAttributes(c.line), c.attrs) << c.line;
}

// The request comes with LRTP 2 but is logged as kind 3, with the clock's time in front.
TEST_F(PeerTest, AnInputStateIsRecordedAndAnsweredWithTheCurrentTime) {
    const std::string answer = api(rec("LRTP=\"2\" LRTS=\"31\" ModulName=\"Lis 1\" InNum=\"2\" InStatN=\"1\""));
    EXPECT_EQ(answer, kHead + "LRTS=\"31\" ModulName=\"Lis 1\" InNum=\"2\" InStatN=\"1\" Result=\"OK\" />\r");
    EXPECT_TRUE(contains(tempFile(), "\"07:15:02\";\"3\";\"31\";\"Lis 1\";\"-!-\";\"-!-\";\"0\";\"2\";\"1\";\r\n"));
    EXPECT_EQ(aTvkCore[0].getText(&TModulRec::ApiLoad), "Lis 1");
    EXPECT_TRUE(aTvkCore[0].ReWriAnyEnd);
}

// The table shows three outcomes. Missing or bad numbers give the error line, an unknown workplace
// or subkind puts the record itself on the screen, and a missing count gives neither but is
// answered with Err.
struct ErrorCase {
    const char* name;
    const char* attrs;
    const char* answer;  // empty: none
    bool errorLine;      // "Chyba v ExtTvkApiToLogFile"
    bool recordLine;     // the record itself on the screen (red, undated)
};

class PeerErrorTest : public PeerTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PeerErrorTest, LinesThatCannotBeDoneWriteNothingOfTheirStep) {
    const ErrorCase& c = GetParam();
    const std::string line = rec(c.attrs);
    EXPECT_EQ(api(line), c.answer);
    // Records of this kind are logged with "3" as a field, so its absence shows that nothing was
    // written, whichever way the line failed.
    EXPECT_FALSE(contains(tempFile(), "\"3\";"));
    const auto red = screenTexts(clScrRed);
    bool error = false, record = false;
    for (const auto& l : red) {
        error = error || contains(l, "Chyba v ExtTvkApiToLogFile");
        // The comparison is for the whole line, so a copy with a time or any other text added
        // would not count.
        record = record || l == line;
    }
    EXPECT_EQ(error, c.errorLine);
    EXPECT_EQ(record, c.recordLine);
}

// 65536 is the first value beyond the 16 bits of an input number. Each case's name becomes part of
// the test's name, so it may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeerErrorTest,
    ::testing::Values(
        ErrorCase{"StateWithoutInNum", "LRTP=\"2\" LRTS=\"31\" ModulName=\"Lis 1\" InStatN=\"1\"", "", true, false},
        ErrorCase{"InNumOutOfRange", "LRTP=\"3\" LRTS=\"31\" ModulName=\"Lis 1\" InNum=\"65536\" InStatN=\"1\"", "", true,
                  false},
        ErrorCase{"CountBelowZero", "LRTP=\"3\" LRTS=\"60\" ModulName=\"Lis 1\" InNum=\"1\" InCount=\"-5\"", "", true,
                  false},
        ErrorCase{"NotANumber", "LRTP=\"3\" LRTS=\"31\" ModulName=\"Lis 1\" InNum=\"2x\" InStatN=\"1\"", "", true, false},
        ErrorCase{"UnknownWorkplace", "LRTP=\"2\" LRTS=\"31\" ModulName=\"Nikde\" InNum=\"2\" InStatN=\"1\"", "", false,
                  true},
        ErrorCase{"UnknownSubkind", "LRTP=\"2\" LRTS=\"77\" ModulName=\"Lis 1\"", "", false, true},
        ErrorCase{"CountMissing", "LRTP=\"2\" LRTS=\"60\" ModulName=\"Lis 1\" InNum=\"1\"",
                  "<data DateTime=\"2024-03-15 07:15:02\" LRTP=\"2\" LRTS=\"60\" ModulName=\"Lis 1\" InNum=\"1\" "
                  "InCount=\"-1\" Result=\"Err\" />\r",
                  false, false}),
    [](const auto& i) { return std::string(i.param.name); });

// With TimeMode 1 the record's own time counts, but only if it can be used. 06:00:00 is taken
// over; a date in another format falls back to the clock's 07:15:02, and so does 1899-12-29, which
// lies one day before the zero of TDateTime and would be negative.
TEST_F(PeerTest, ACountWithItsOwnTimeIsRecordedAndAnsweredAtThatTime) {
    struct Case {
        const char* dateTime;
        const char* expected;  // time of the record and the answer
    } cases[] = {{"2024-03-15 06:00:00", "06:00:00"}, {"15.3.2024 6:00", "07:15:02"}, {"1899-12-29 00:00:00", "07:15:02"}};
    for (const Case& c : cases) {
        const std::string answer = api(std::string("<data DateTime=\"") + c.dateTime +
                                       "\" LRTP=\"2\" LRTS=\"60\" ModulName=\"Lis 1\" InNum=\"1\" InCount=\"7\" TimeMode=\"1\"");
        EXPECT_TRUE(contains(answer, std::string(" ") + c.expected + "\" LRTP=\"2\" LRTS=\"60\"")) << c.dateTime;
        EXPECT_TRUE(contains(answer, "InNum=\"1\" InCount=\"7\" Result=\"OK\" />\r")) << c.dateTime;
        EXPECT_TRUE(contains(tempFile(), std::string("\"") + c.expected + "\";\"3\";\"60\";\"Lis 1\""))
            << c.dateTime;
    }
}

// The cases build on one another, so their order matters. N+ under 1F only tells what the code
// would do and leaves nobody running; the same code under 0F starts Novak. OE under 1F then names
// both operators it would end, yet both are still running afterwards.
TEST_F(PeerTest, ABarcodeAsksWhatItMeansAndIsRecordedOnlyWithSubkindZeroF) {
    struct Case {
        const char* lrts;
        const char* code;
        const char* answerTail;
        std::vector<std::string> runningAfter;
    } cases[] = {
        {"1F", "N+", "ModulName=\"Lis 1\" ActivityName=\"Novak\" BarState=\"Begin\" Result=\"OK\" />\r", {}},
        {"0F", "N+", "ModulName=\"Lis 1\" ActivityName=\"Novak\" BarState=\"Begin\" Result=\"OK\" />\r", {"Novak"}},
        {"0F", "D+", "ModulName=\"Lis 1\" ActivityName=\"Dvorak\" BarState=\"Begin\" Result=\"OK\" />\r",
         {"Novak", "Dvorak"}},
        {"1F", "OE", "ModulName=\"Lis 1\" ActivityName=\"Novak|Dvorak\" BarState=\"OperEnd\" Result=\"OK\" />\r",
         {"Novak", "Dvorak"}},
        {"1F", "K-", "ModulName=\"Lis 1\" ActivityName=\"Kolo\" BarState=\"End\" Result=\"OK\" />\r", {"Novak", "Dvorak"}},
        {"1F", "WP-VRT", "ModulName=\"Vrt\" BarState=\"TvkSw\" Result=\"OK\" />\r", {"Novak", "Dvorak"}},
        {"1F", "#pozn", "ModulName=\"Lis 1\" BarState=\"Note\" Result=\"OK\" />\r", {"Novak", "Dvorak"}},
        {"1F", "IE", "ModulName=\"Lis 1\" Result=\"ERR\" />\r", {"Novak", "Dvorak"}},  // no ident runs
    };
    for (const Case& c : cases) {
        const std::string answer =
            api(rec(std::string("LRTP=\"2\" LRTS=\"") + c.lrts + "\" ModulName=\"Lis 1\" BarCode=\"" + c.code + "\""));
        EXPECT_EQ(answer, kHead + "LRTS=\"" + c.lrts + "\" " + c.answerTail) << c.lrts << " " << c.code;
        EXPECT_EQ(running("Lis 1"), c.runningAfter) << c.lrts << " " << c.code;
    }
}

// Subkind 21 begins an activity by its name and 20 ends one, each by way of the activity's bar
// code. Vrtani has no code for its end, so the request is answered with ERR and the reason goes to
// the screen.
TEST_F(PeerTest, ActivitiesByNameBeginAndEndThroughTheirCodes) {
    EXPECT_EQ(api(rec("LRTP=\"2\" LRTS=\"21\" ModulName=\"Lis 1\" ActivityName=\"Kolo\"")),
              kHead + "LRTS=\"21\" ModulName=\"Lis 1\" Result=\"OK\" />\r");
    EXPECT_EQ(running("Lis 1"), std::vector<std::string>{"Kolo"});
    EXPECT_EQ(api(rec("LRTP=\"2\" LRTS=\"20\" ModulName=\"Lis 1\" ActivityName=\"Vrtani\"")),
              kHead + "LRTS=\"20\" ModulName=\"Lis 1\" Result=\"ERR\" />\r");
    EXPECT_EQ(screenTexts(clScrRed), std::vector<std::string>{cp("Aktivita Vrtani nemá čárový kód pro konec")});
}

TEST_F(PeerTest, ListsAnswerTheirItemsAndSayHowManyOnTheScreen) {
    api(rec("LRTP=\"2\" LRTS=\"0F\" ModulName=\"Lis 1\" BarCode=\"N+\""));
    api(rec("LRTP=\"2\" LRTS=\"0F\" ModulName=\"Vrt\" BarCode=\"N+\""));
    // Throws away the lines of the two bar codes, so that each request below leaves exactly one
    // line to check.
    screen();
    struct Case {
        const char *lrts, *extra, *list, *word;
    } cases[] = {
        {"1", "", "Lis 2", nullptr},  // Lis 1 collects: the mobile workplaces
        {"2", "", "Novak|Dvorak", "aktivit typu pracovník"},
        {"4", "", "Novak", "aktivit na pracovišti Lis 1"},
        {"5", " ActivityName=\"Novak\"", "Lis 1|Vrt", "pracoviš s aktivitou Novak"},
        {"7", "", "", ""},
    };
    aTvkCore[0].ApiMode = 1;
    for (const Case& c : cases) {
        const std::string answer = api(rec(std::string("LRTP=\"9\" LRTS=\"") + c.lrts + "\" ModulName=\"Lis 1\"" + c.extra));
        EXPECT_EQ(answer, std::string("<data DateTime=\"2024-03-15 07:15:02\" LRTP=\"9\" LRTS=\"") + c.lrts +
                              "\" ModulName=\"Lis 1\" WpList=\"" + c.list + "\" />\r");
        const auto lines = screenTexts(0xC0DCC0);
        ASSERT_EQ(lines.size(), 1u);
        // The separators are one fewer than the items, so "Novak|Dvorak" has one and gives 2. An
        // empty list has none either and would wrongly give 1, hence the separate zero.
        const size_t items = std::string(c.list).empty() ? 0 : std::count(c.list, c.list + strlen(c.list), '|') + 1;
        // A null word leaves the wording unchecked, though the single line is still required. The
        // empty word of subkind 7 is checked and expects a count of 0.
        if (c.word) {
            EXPECT_TRUE(contains(lines[0], cp("Přišel požadavek na seznam ") + cp(c.word) + cp(". Připraveno ") +
                                               std::to_string(items) + cp(" položek")))
                << lines[0];
        }
    }
}

// Only < and & are replaced, while > and the apostrophe stay as they are. The subkind is unknown,
// yet a list request is still answered, with an empty list.
TEST_F(PeerTest, WhatTheAnswerEchoesFromThePeerIsEscaped) {
    EXPECT_EQ(api(rec("LRTP=\"9\" LRTS=\"<x>&'\" ModulName=\"Lis 1\"")),
              "<data DateTime=\"2024-03-15 07:15:02\" LRTP=\"9\" LRTS=\"&lt;x>&amp;'\" ModulName=\"Lis 1\" "
              "WpList=\"\" />\r");
}

// Lis 2 has no connection of its own here: its record comes in through the peer of Lis 1, named by
// the second argument of api(). ApiLoad of Lis 2 therefore ends up as Lis 1. The input number and
// state in the answer are the engine's own, 2 and 1, not the 1 and + that were sent.
TEST_F(PeerTest, AMobileWorkplaceKeepsTheStateItsPeerReportsInKordelIni) {
    const std::string answer =
        api(rec("LRTP=\"2\" LRTS=\"31\" ModulName=\"Lis 2\" InNum=\"1\" InStatN=\"+\" OperName=\"Nikdo\" IdentName=\"Kolo\""
                " Note=\"Plan 1\""),
            "Lis 1");
    // No operator of that name: the peer is told; the ident begins and so the workplace runs.
    EXPECT_EQ(answer, kHead + "LRTS=\"31\" ModulName=\"Lis 2\" OperName=\"???\" InNum=\"2\" InStatN=\"1\" Result=\"OK\" />\r");
    EXPECT_EQ(aTvkCore[1].SttRunExt, 1);
    EXPECT_TRUE(contains(testsupport::readBytes(CfgGlobDirX + "Kordel.ini"), "[ModulNameCfg - Lis 2]\r\nSttRunExt=1"));
    EXPECT_EQ(aTvkCore[1].getText(&TModulRec::ApiLoad), "Lis 1");
}

// The line break and the tab each become one blank, since a break would split the log record in
// two. The apostrophe and the semicolon are kept.
TEST_F(PeerTest, OutsideTextReachesTheDayLogOnOneLineWithoutQuotes) {
    api(rec("LRTP=\"1\" LRTS=\"05\" ModulName=\"Lis 1\" Text=\"a\nb';\tc\""));
    api(rec("LRTP=\"7\" LRTS=\"0\" ModulName=\"Lis 1\" Note=\"x\ny\""));
    const std::string day = tempFile();
    EXPECT_TRUE(contains(day, "a b'; c")) << day;
    EXPECT_TRUE(contains(day, "x y")) << day;
}

// The whole way: a record cut into two segments, the tick, the answer back to the peer.
TEST_F(PeerTest, ARecordInTwoSegmentsIsAnsweredOnTheSameConnection) {
    FakePeer peer;
    ASSERT_TRUE(peer.listen());
    aTvkCore[0].ExtBarXapiAdr = "127.0.0.1";
    aTvkCore[0].ExtBarXapiPort = peer.port();
    ASSERT_EQ(ExtBarCliObjCreateAndConnect(0), "");
    // Connecting takes a while and needs the event loop to run. The peer can send only once the
    // connection stands, so the test waits for it here.
    ASSERT_TRUE(testsupport::spinUntil([&] { return ExtBarXapiObjOf(0)->ExtCliSock_Connected.load(); }));
    MonitorStt = 2;
    // The same minute as the standing clock's 07:15.
    UdmLastMin = 15;
    auto timer = std::make_unique<TdmMainTimer>();
    timer->UdmTimProc();

    // The text before the record must be skipped, and the cut inside the name ModulName forces the
    // reader to keep the first part until the rest arrives. The unusable DateTime does no harm,
    // because the answer carries the clock's time.
    peer.send("noise<data DateTime=\"x\" LRTP=\"2\" LRTS=\"31\" Modul");
    peer.send("Name=\"Lis 1\" InNum=\"2\" InStatN=\"?\" />\r");
    // The pass is repeated inside the wait because the record has to arrive through the event loop
    // before a tick can handle it, and the answer then has to travel back. The closing carriage
    // return marks the answer as complete.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        timer->UdmTimProc();
        return peer.received().endsWith('\r');
    }));
    EXPECT_EQ(peer.received().toStdString(),
              kHead + "LRTS=\"31\" ModulName=\"Lis 1\" InNum=\"2\" InStatN=\"0\" Result=\"OK\" />\r");
    // The timer goes first, so no further pass can act on the globals reset after it. They outlive
    // the fixture and would otherwise reach the next test.
    timer.reset();
    UdmLastMin = -1;
    ExtBarStrAddGo = ExtSockEventGo = false;
}

}  // namespace
