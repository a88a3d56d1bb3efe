// What a device reports on its own - input changes, piece counts and barcodes - and the screen
// line of a workplace event.
#include "collector/devices/uCoreScrLine.h"
#include "collector/devices/uTvkOnEvent.h"
#include "common/udmDbAdoGlob.h"
#include "tests/collector/devices/DevHooksFixture.h"

#include <gtest/gtest.h>

using devtest::DevTest;
using drivertest::B;
using testsupport::cp;
using testsupport::readBytes;

namespace {

// The fixture's clock has to stand at this moment, because the expected screen and journal lines
// contain it.
const std::string kNow = "2024-03-15 07:15:02\t";

// Collects the records handed to TempLinesWriter. It outlives a single test, so SetUp empties it.
std::vector<std::string> gTempLines;
int captureTempLines(std::span<const AnsiString> lines) {
    gTempLines.insert(gTempLines.end(), lines.begin(), lines.end());
    return 0;
}

// Runs the event object of workplace 0 against recorded hooks: evaluations and queue steps go to
// the call list, records to gTempLines. The writer and the column switches are globals, so
// TearDown puts them back for the tests that follow.
class DevEventTest : public DevTest {
protected:
    void SetUp() override {
        DevTest::SetUp();
        TModulRec& r = rec();
        r.GroupName = "G";
        r.IpAdresa = "127.0.0.3";
        r.EthPort = 10001;
        // The highest counter value before it starts again at 0; the Wrap case of the piece count
        // test depends on it.
        r.CntMaxX = 65535;
        savedWriter_ = TempLinesWriter;
        TempLinesWriter = &captureTempLines;
        gTempLines.clear();
        for (auto& c : aScrCol) c.Sw = true;
    }
    // Logged as "eval", number, code and piece count, where -1 stands for no count. The result
    // comes from evalTakes and matters for a barcode number lower than expected: true accepts the
    // code quietly, false leads to the fault lines and a "next" call.
    bool EvalAndBarStrToLog(int ndx, int sig, const AnsiString& code, int count) override {
        add(ndx, "eval " + std::to_string(sig) + " " + code + " " + std::to_string(count));
        return evalTakes;
    }
    void NextBarcodeQueue(int ndx) override { add(ndx, "next"); }
    void TearDown() override {
        TempLinesWriter = savedWriter_;
        for (auto& c : aScrCol) c.Sw = true;
        DevTest::TearDown();
    }

    // Each pair is old state, then new state. Numbering starts at 0 here, while screen lines and
    // records count from 1, so the first pair appears as input 1.
    static TIOsChngRec changes(std::initializer_list<std::pair<bool, bool>> states) {
        TIOsChngRec l;
        uint16_t i = 0;
        for (auto [o, n] : states) l.push_back(TioChngRec{i++, o, n});
        return l;
    }

    TTvkOnEventObj ev_{0};
    bool evalTakes = false;
    TTempLinesWriter savedWriter_ = nullptr;
};

}  // namespace

// ---- Screen lines ----

TEST(ScrColAdd, CutsToTheWidthAndLeavesOutAnEmptyValue) {
    // An empty value adds nothing, not even its tab, so later columns move left. A value cut to
    // nothing still adds the tab: "x" at width 0 gives "\t", and "abcdef" at width 3 gives
    // "abc\t".
    struct Case {
        const char* line;
        AnsiString value;
        int width;
        const char* out;
    } cases[] = {{"a\t", "abc", 5, "a\tabc\t"}, {"", "abcdef", 3, "abc\t"}, {"a\t", "", 5, "a\t"}, {"", "x", 0, "\t"}};
    for (const auto& c : cases) {
        AnsiString line = c.line;
        ScrColAdd(line, c.value, c.width);
        EXPECT_EQ(line, c.out) << c.value;
    }
}

TEST_F(DevEventTest, WorkplaceLineIsLaidOutInTheSwitchedOnColumns) {
    const std::string kind = cp("/\\ změna stavu \\/");
    // The state column reads old to new although newSt comes first in the call: newSt 1 and oldSt
    // 0 print "0 > 1", equal states print "- 1 -". Input 0 leaves the state column out, and a
    // counter of -1 prints " - ". The raw text is cut to 25 characters, here from 29. An empty
    // group or a switched-off column disappears together with its tab.
    struct Case {
        const char* name;
        std::function<void(TModulRec&)> setup;
        bool clone;
        AnsiString text;
        int32_t counter;
        uint8_t newSt, oldSt;
        uint16_t in;
        std::string line;
    } cases[] = {
        {"StateChange", {}, false, "", -1, 1, 0, 2, "Lis 1\tG\t127.0.0.3\t10001\t2\t - \t0 > 1\t"},
        {"SameState", {}, false, "", 25, 1, 1, 1, "Lis 1\tG\t127.0.0.3\t10001\t1\t25\t- 1 -\t"},
        {"RawValueCut", {}, false, "12345678901234567890123456789", 3, 0, 0, 1,
         "Lis 1\tG\t127.0.0.3\t10001\t1\t3\t- 0 -\t1234567890123456789012345\t"},
        {"TextWithoutInput", {}, false, "ABC", -1, 0, 0, 0, "Lis 1\tG\t127.0.0.3\t10001\t0\t - \tABC\t"},
        {"Clone", [](TModulRec& r) { r.CloneName = "Lis 1b"; }, true, "", 0, 1, 1, 1,
         "Lis 1b\tG\t127.0.0.3\t10001\t1\t0\t- 1 -\t"},
        {"EmptyGroupIsLeftOut", [](TModulRec& r) { r.GroupName.clear(); }, false, "", 4, 1, 1, 1,
         "Lis 1\t127.0.0.3\t10001\t1\t4\t- 1 -\t"},
        {"HttpWorkplaceShowsItsClient", [](TModulRec& r) { r.ConMode = 1; r.IpGetAdrX = "10.1.1.9"; }, false, "", -1, 1,
         1, 2, "Lis 1\tG\t10.1.1.9\t10001\t2\t - \t- 1 -\t"},
        {"CounterColumnOff", [](TModulRec&) { aScrCol[8].Sw = false; }, false, "", 7, 1, 1, 1,
         "Lis 1\tG\t127.0.0.3\t10001\t1\t- 1 -\t"},
    };
    for (const auto& c : cases) {
        // The setups change the workplace and the global column switches, so both are built afresh
        // for each case; otherwise a renamed clone or a hidden column would carry over into the
        // next line.
        aTvkCore.clear();
        TModulRec& r = addTvk("Lis 1");
        r.GroupName = "G";
        r.IpAdresa = "127.0.0.3";
        r.EthPort = 10001;
        for (auto& col : aScrCol) col.Sw = true;
        if (c.setup) c.setup(r);
        ScrModulLine(0, c.clone, 'S', clScrGreen, c.text, c.counter, c.newSt, c.oldSt, c.in);
        // One line is expected per pass, which also requires that screen() empties what it hands
        // over.
        EXPECT_EQ(screen(), std::vector<std::string>{"008000 T " + kNow + kind + "\t" + c.line}) << c.name;
    }
}

TEST_F(DevEventTest, LineOfAnUnknownWorkplaceIsAnErrorAndTheJournalTakesLinesWhileOpen) {
    // The fixture has workplace 0 alone, so index 1 is the first one out of range.
    ScrModulLine(1, false, 'A', clScrGreen, "", -1, 0, 0, 0);
    EXPECT_EQ(screen(), std::vector<std::string>{"0000FF " + cp("Špatný index modulu")});

    const QString saved = StartInfoFiName;
    StartInfoFiName = tmp_.file("journal.txt");
    // The journal follows StartInfoRun: the 'A' line is written while it is on, and the 'Q' line
    // after it must not reach the file. A journal line has no colour prefix and ends with CR LF.
    StartInfoRun = true;
    ScrModulLine(0, false, 'A', clScrGreen, "", -1, 0, 0, 0);
    StartInfoRun = false;
    ScrModulLine(0, false, 'Q', clScrGreen, "", -1, 0, 0, 0);
    const std::string journal = readBytes(StartInfoFiName);
    StartInfoFiName = saved;
    EXPECT_EQ(journal, kNow + cp(">> přijato <<") + "\tLis 1\tG\t127.0.0.3\t10001\t0\t - \t\r\n");
}

// ---- Input changes ----

struct ChangeCase {
    const char* name;
    bool debug, save2, save3;
    std::vector<const char*> list;  // per input: old and new state, "01" for a change to on
    std::vector<int> shown;     // input numbers of the screen lines
    std::vector<int> recorded;  // input numbers of the records
};

class DevEventChangeTest : public DevEventTest, public ::testing::WithParamInterface<ChangeCase> {};

// Recording is decided for the whole report, not input by input. With SaveAutoNotify2 a change of
// input 1 alone is shown but not recorded, while a change of input 2 in the same report gets both
// recorded. Debug records whatever is shown. A device with one input, or a change of input 4
// alone, gives neither lines nor records.
TEST_P(DevEventChangeTest, ChangesOfTheFirstThreeInputsAreShownAndRecordedWhenAskedFor) {
    const ChangeCase& c = GetParam();
    Debug = c.debug;
    rec().SaveAutoNotify2 = c.save2;
    rec().SaveAutoNotify3 = c.save3;
    TIOsChngRec l;
    for (size_t i = 0; i < c.list.size(); ++i)
        l.push_back(TioChngRec{static_cast<uint16_t>(i), c.list[i][0] == '1', c.list[i][1] == '1'});
    ev_.LQInputsChange(l);

    std::vector<int> shown;
    // The port and its tab are 6 characters, so the character after them is the input number. This
    // works for one-digit numbers.
    for (const auto& s : screen()) shown.push_back(s[s.find("10001\t") + 6] - '0');
    EXPECT_EQ(shown, c.shown);
    std::vector<int> recorded;
    // The quoted port, the separator and the next opening quote are 9 characters; the input digit
    // follows.
    for (const auto& s : gTempLines) recorded.push_back(s[s.find("\"10001\";\"") + 9] - '0');
    EXPECT_EQ(recorded, c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DevEventChangeTest,
    ::testing::Values(ChangeCase{"SingleInputDevice", true, false, false, {"01"}, {}, {}},
                      ChangeCase{"OnlyInput4", true, false, false, {"00", "11", "00", "01"}, {}, {}},
                      ChangeCase{"Input1ShownNotRecorded", false, true, false, {"01", "00", "00"}, {1}, {}},
                      ChangeCase{"Input2AsksForBoth", false, true, false, {"01", "10", "00", "01"}, {1, 2}, {1, 2}},
                      ChangeCase{"Input3", false, false, true, {"00", "11", "10"}, {3}, {3}},
                      ChangeCase{"TwoInputDevice", false, true, true, {"00", "10"}, {2}, {2}},
                      ChangeCase{"DebugRecordsAll", true, false, false, {"10", "00", "01"}, {1, 3}, {1, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevEventTest, InputChangeRecordAndRowCarryOldAndNewState) {
    rec().SaveAutoNotify2 = true;
    rec().MacAdresa = "00-20-4A-01-02-03";
    const bool savedData = DataToDB;
    DataToDB = true;
    TdmDbAdoGlob db;
    dmDbAdoGlob = &db;
    // The first report changes inputs 1 and 2, the second only input 2, since its input 1 stays
    // on. That makes three records, in this order: input 1 from 0 to 1, input 2 from 1 to 0, input
    // 2 from 0 to 1.
    ev_.LQInputsChange(changes({{false, true}, {true, false}}));
    ev_.LQInputsChange(changes({{true, true}, {false, true}}));
    // db is local to this test, so the global pointer must be cleared before it goes out of scope.
    dmDbAdoGlob = nullptr;
    DataToDB = savedData;
    std::vector<TDbLogRec> rows;
    {
        // The rows are copied and the shared queue emptied under its lock, so that no row is left
        // for a later test.
        std::lock_guard g(csDbLogRec);
        rows.assign(aDbLogRec.begin(), aDbLogRec.end());
        aDbLogRec.clear();
    }

    EXPECT_EQ(gTempLines,
              (std::vector<std::string>{
                  "\"07:15:02\";\"2\";\"10\";\"Lis 1\";\"G\";\"127.0.0.3\";\"10001\";\"1\";\"0\";\"1\";",
                  "\"07:15:02\";\"2\";\"10\";\"Lis 1\";\"G\";\"127.0.0.3\";\"10001\";\"2\";\"1\";\"0\";",
                  "\"07:15:02\";\"2\";\"10\";\"Lis 1\";\"G\";\"127.0.0.3\";\"10001\";\"2\";\"0\";\"1\";"}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].DTstr, "2024-03-15 07:15:02.000");
    EXPECT_EQ(rows[0].Tp1, 2);
    EXPECT_EQ(rows[0].Tp2, "10");
    EXPECT_EQ(rows[0].nm, "Lis 1");
    EXPECT_EQ(rows[0].inp, "1");
    EXPECT_EQ(rows[0].val, "1");
    // The first row after the configuration load carries the workplace's address data.
    EXPECT_EQ(rows[0].xml, "<root><Old>0</Old><GroupName>G</GroupName><IPAdr>127.0.0.3</IPAdr>"
                           "<MacAdr>00-20-4A-01-02-03</MacAdr><EthPort>10001</EthPort></root>");
    // This row comes from the same report as the first and already lacks the address data. The old
    // state stays in the xml, as the val column holds the new one.
    EXPECT_EQ(rows[1].xml, "<root><Old>1</Old></root>");
    EXPECT_EQ(rows[2].inp, "2");
    EXPECT_EQ(rows[2].val, "1");
}

// ---- Piece count and barcode ----

TEST_F(DevEventTest, PieceCountOfSevenBytesBelongsToTheNextBarcodeForOneSecond) {
    // Bytes 1 and 2 hold the counter, high byte first: 0x012C is 300, and 300 - 290 gives 10
    // pieces. In the Wrap case the counter passed 65535, so 4 - 65530 + 65536 is 10 as well. A
    // base of -1 has nothing to subtract from and gives 0. Data of 6 or 8 bytes is ignored,
    // leaving count and deadline as they were.
    struct Case {
        const char* name;
        AnsiString data;
        int32_t base;
        int32_t cout;  // BarCout afterwards (-5: untouched)
    } cases[] = {
        {"SevenBytes", B({1, 0x01, 0x2C, 0, 0, 0, 0}), 290, 10},
        {"Wrap", B({1, 0x00, 0x04, 0, 0, 0, 0}), 65530, 10},
        {"NoBase", B({1, 0x01, 0x2C, 0, 0, 0, 0}), -1, 0},
        {"SixBytes", B({1, 0x01, 0x2C, 0, 0, 0}), 290, -5},
        {"EightBytes", B({1, 0x01, 0x2C, 0, 0, 0, 0, 0}), 290, -5},
    };
    for (const auto& c : cases) {
        TModulRec& r = rec();
        r.CntInRun[1] = c.base;
        r.BarCout = -5;
        r.BarTimeInc = 0.0;
        ev_.LQInputBarCount(3, c.data);
        EXPECT_EQ(r.BarCout, c.cout) << c.name;
        // The exact comparison needs a clock that stands still between the call and the check.
        EXPECT_EQ(r.BarTimeInc.load(), c.cout == -5 ? 0.0 : IncMilliSecond(Now(), 1000)) << c.name;
    }

    // The count goes with a barcode that follows within the second.
    rec().CntInRun[1] = 290;
    // Expecting number 0 makes codes 0 and 1 arrive in sequence, so no loss or fault disturbs the
    // calls. A comes 500 ms after its count and takes the 10; B comes 1500 ms after, past the
    // deadline, and gets -1.
    rec().BarSig = 0;
    ev_.LQInputBarCount(0, B({1, 0x01, 0x2C, 0, 0, 0, 0}));
    clock_.advanceMs(500);
    ev_.LQInputBarCode(0, "A\r\n");
    ev_.LQInputBarCount(1, B({1, 0x01, 0x2C, 0, 0, 0, 0}));
    clock_.advanceMs(1500);
    ev_.LQInputBarCode(1, "B\r\n");
    EXPECT_EQ(calls(), (std::vector<std::string>{"eval 0 A 10", "eval 1 B -1"}));
}

struct CodeCase {
    const char* name;
    // barSig is the number expected next; -1 means that it is not known yet.
    int32_t barSig, lastSig;
    bool evalTakes;
    std::vector<std::pair<int, AnsiString>> frames;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
    int32_t barSigAfter;
};

class DevEventCodeTest : public DevEventTest, public ::testing::WithParamInterface<CodeCase> {};

// A frame with the expected number or a higher one is evaluated, and a higher one also reports the
// gap as lost codes. Trailing control characters are cut off first; if nothing remains, or a
// control character or byte FF is left inside, the code is not evaluated and the queue moves on.
// In these cases the expected number afterwards is the received one plus 1, with 255 followed by
// 0.
TEST_P(DevEventCodeTest, BarcodesAreCleanedCheckedForLossesAndEvaluated) {
    const CodeCase& c = GetParam();
    TModulRec& r = rec();
    r.BarSig = c.barSig;
    r.LastSig = c.lastSig;
    evalTakes = c.evalTakes;
    for (const auto& [sig, data] : c.frames) ev_.LQInputBarCode(static_cast<uint8_t>(sig), data);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(screen(), c.lines);
    EXPECT_EQ(r.BarSig, c.barSigAfter);
}

// Lost codes are the received number minus the expected one: 13 - 10 = 3, and from the unknown -1
// number 4 gives 5. With 255 expected, number 1 counts as lower, not as a gap across the wrap. The
// literal "A\xFF" "B" is split because B is a hex digit and would otherwise join the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, DevEventCodeTest,
    ::testing::Values(
        CodeCase{"TrailingControlsRemoved", 10, 9, false, {{10, "ABC\r\n"}}, {"eval 10 ABC -1"}, {}, 11},
        CodeCase{"ByteFFIsAReadFault", 10, 9, false, {{10, "A\xFF" "B\r\n"}}, {"next"},
                 {"0000FF " + kNow + cp("Identifikována porucha při čtení čárového kódu od Lis 1"),
                  "0000FF \t" + cp("Přijatá data") + " : |A<255>B|"},
                 11},
        CodeCase{"ControlInsideIsAReadFault", 10, 9, false, {{10, "A\x01" "B"}}, {"next"},
                 {"0000FF " + kNow + cp("Identifikována porucha při čtení čárového kódu od Lis 1"),
                  "0000FF \t" + cp("Přijatá data") + " : |A<1>B|"},
                 11},
        CodeCase{"EmptyIsAReadFault", 10, 9, false, {{10, "\r\n"}}, {"next"},
                 {"0000FF " + kNow + cp("Identifikována porucha při čtení čárového kódu od Lis 1"),
                  "0000FF \t" + cp("Přijatá data") + " : ||"},
                 11},
        CodeCase{"LostCodes", 10, 9, false, {{13, "X"}}, {"eval 13 X -1"},
                 {"0000FF " + kNow + cp("Identifikována ztráta čárového kódu od Lis 1. Počet ztracených kódů : 3")}, 14},
        CodeCase{"RepeatedFrameEvaluatedOnce", 10, 9, false, {{10, "X"}, {10, "X"}}, {"eval 10 X -1", "next"},
                 {"0000FF " + kNow + cp("Identifikována porucha při čtení pořadového čísla čárového kódu od Lis 1"),
                  "0000FF \t" + cp("Přijatý kód : 10 data : |X|")},
                 11},
        CodeCase{"LowerNumberTakenByTheEvaluation", 11, 10, true, {{5, "X"}}, {"eval 5 X -1"}, {}, 6},
        CodeCase{"AfterFFComesZero", 255, 254, false, {{255, "X"}, {0, "Y"}}, {"eval 255 X -1", "eval 0 Y -1"}, {}, 1},
        CodeCase{"JumpAcrossTheWrapCountsAsLower", 255, 254, false, {{1, "X"}}, {"eval 1 X -1", "next"},
                 {"0000FF " + kNow + cp("Identifikována porucha při čtení pořadového čísla čárového kódu od Lis 1"),
                  "0000FF \t" + cp("Přijatý kód : 1 data : |X|")},
                 2},
        CodeCase{"NumberNotToldAtTheStart", -1, -1, false, {{4, "X"}}, {"eval 4 X -1"},
                 {"0000FF " + kNow + cp("Identifikována ztráta čárového kódu od Lis 1. Počet ztracených kódů : 5")}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// INST_ACK chooses the handler, and both frames carry number 2. The count frame stores 5 - 0 = 5
// pieces; the clock does not move, so the barcode frame after it still finds them and is evaluated
// as Z with 5. In the reverse order the count would come too late for this code.
TEST_F(DevEventTest, ReportsOfTheReceivePassReachTheirHandlers) {
    rec().BarSig = 2;
    AnsiString err;
    TVarnelFormat97 f;
    f.SIG = 2;
    f.INST_ACK = VarnelAckCount;
    f.DATA = B({1, 0, 5, 0, 0, 0, 0});
    rec().CntInRun[1] = 0;
    EXPECT_TRUE(ev_.AutoTxReceived_e(err, f));
    f.INST_ACK = VarnelAckBarCode;
    f.DATA = "Z\r";
    EXPECT_TRUE(ev_.AutoTxReceived_e(err, f));
    EXPECT_EQ(calls(), std::vector<std::string>{"eval 2 Z 5"});
    EXPECT_EQ(err, "");
}
