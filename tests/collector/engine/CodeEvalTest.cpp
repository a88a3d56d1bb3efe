#include "collector/engine/uCoreEval.h"

#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uLogFiles.h"
#include "common/udmDbAdoGlob.h"
#include "platform/IniFile.h"
#include "tests/collector/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using testsupport::cp;
using testsupport::fixture;
using testsupport::readBytes;

namespace {

// Workplace event lines with their colour and signal.
class ScrRecorder final : public ICoreWindows {
public:
    struct Line {
        int ndx;
        int32_t color;
        AnsiString text;
        int32_t sig;
    };
    void ScrModulLine(int ndx, bool, char kind, int32_t color, const AnsiString& text, int32_t counter, uint8_t,
                      uint8_t, uint16_t) override {
        std::lock_guard g(m);
        EXPECT_EQ(kind, 'A');
        lines.push_back({ndx, color, text, counter});
    }
    std::vector<std::string> texts() {
        std::lock_guard g(m);
        std::vector<std::string> r;
        for (const Line& l : lines) r.push_back(l.text);
        return r;
    }
    std::mutex m;
    std::vector<Line> lines;
};

// Fields of a record line ("a";"b";...;) without their quotes.
std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> f;
    size_t p = 0;
    while (p < line.size()) {
        if (line[p] != '"') return {};
        const size_t q = line.find("\";", p + 1);
        if (q == std::string::npos) return {};
        f.push_back(line.substr(p + 1, q - p - 1));
        p = q + 2;
    }
    return f;
}

using testsupport::linesOf;

// Workplaces Lis (switch code WP-LIS), Vrt (WP-VRT) and Pila (AutoEndIgnor); activities of every
// type with begin and end codes and limits; marks; type end codes OE, IE, PE; note prefixes
// # ! ?; activities on the fly with "(" and ")". The clock stands at 2024-03-15 07:15:02.
class CodeEvalTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The table test starts each case afresh in the same folders.
        clock_.set(EncodeDateTime(2024, 3, 15, 7, 15, 2, 0));
        for (const QString& f : {LogTempDir + "Log240315.tvkd", CfgGlobDirX + "Quillon.ini"}) QFile::remove(f);
        scr_.lines.clear();
        CoreWindows = &scr_;
        QDir().mkpath(CfgGlobDirX);
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");

        const char* tvk[][2] = {{"Lis", "WP-LIS"}, {"Vrt", "WP-VRT"}, {"Pila", "WP-PILA"}};
        for (auto& t : tvk) {
            TModulRec& m = aTvkCore.emplace_back();
            m.ModulName = t[0];
            m.TvkCode = t[1];
        }
        aTvkCore[2].AutoEndIgnor = true;

        struct A {
            const char *name, *beg, *end;
            int type, begTOut, endTOut;
            bool autoEnd;
        };
        const A acts[] = {
            {"Drill", "D+", "D-", 0, 5, 8, false},  {"Mill", "M+", "M-", 0, 0, 0, false},
            {"Prostoj", "P+", "P-", 3, 0, 0, false}, {"Novak", "O1", "O1-", 1, 0, 0, false},
            {"Svoboda", "O2", "", 1, 0, 0, false},   {"Dvorak", "O3", "", 1, 0, 0, false},
            {"Serv", "S+", "", 0, 0, 0, true},       {"Weld", "W+", "W-", 0, 0, 0, false},
            {"Saw", "SAW", "", 0, 0, 0, false},
        };
        for (const A& a : acts) {
            TActCfgRec r;
            r.ActName = a.name;
            r.BegCode = a.beg;
            r.EndCode = a.end;
            r.ActTypSrv = a.type;
            r.BegTOut = a.begTOut;
            r.EndTOut = a.endTOut;
            r.AutoEndX = a.autoEnd;
            aActCfg.push_back(r);
        }
        aBarMark.push_back({"m1", "MK", "Drill"});
        aBarMark.push_back({"m2", "W+", "Weld"});
        aBarMark.push_back({"m3", "SAW", "Drill"});

        OperAnyEndStr = "OE";
        IdentAnyEndStr = "IE";
        IdleAnyEndStr = "PE";
        BarAsNotePreArr = {"#", "!", "?"};
        AutoActAdd = true;
        AutoActPreBegin = "(";
        AutoActPreEnd = ")";
        AutoActAutoEnd = false;
        AutoActEndTOut = 10;
        Act1OnTvkSw = Act1TypNilSw = Act1TypSrvSw = Act1TypIdentSw = Act1TypDownTiSw = false;
        UdpSw = true;
        DataToDB = true;
        db_ = std::make_unique<TdmDbAdoGlob>();
        dmDbAdoGlob = db_.get();

        ActRunUpdateGo = EvtSttUpdateGo = AutoActAdded = false;
        SendNextBarcodeGo = false;
        LeBarArr.clear();
        takeUdp();
        screen();
    }
    void TearDown() override {
        IniFiCore.reset();
        dmDbAdoGlob = nullptr;
        db_.reset();
        rows();
        takeUdp();
        LeBarArr.clear();
        SendNextBarcodeGo = false;
        EngineTest::TearDown();
    }

    std::string tempFile() const { return readBytes(LogTempDir + "Log240315.tvkd"); }
    // The activity records of today's temporary file as "activity signal code state run count".
    std::vector<std::string> records() const {
        std::vector<std::string> r;
        for (const std::string& line : linesOf(tempFile())) {
            const auto f = fieldsOf(line);
            if (f.size() == 10 && f[1] == "2" && f[2] == "0F")
                r.push_back(f[4] + " " + f[5] + " " + f[6] + " " + f[7] + " " + f[8] + " " + f[9]);
        }
        return r;
    }
    // Running runs as "run activity parent".
    static std::vector<std::string> running() {
        std::lock_guard g(csRunTables);
        std::vector<std::string> r;
        for (const TActWorkRec& w : aActWork)
            if (!w.RecFree) r.push_back(std::to_string(w.W_ActID) + " " + w.ActName + " " + std::to_string(w.MarkParentIDX));
        return r;
    }
    std::vector<TDbLogRec> rows() {
        std::lock_guard g(csDbLogRec);
        std::vector<TDbLogRec> r(aDbLogRec.begin(), aDbLogRec.end());
        aDbLogRec.clear();
        return r;
    }
    static std::vector<AnsiString> takeUdp() {
        std::lock_guard g(csBarUdpStr);
        std::vector<AnsiString> r;
        r.swap(aBarUdpStr);
        return r;
    }
    std::vector<std::string> redScreen() {
        std::vector<std::string> r;
        for (const TCoreLmScrRec& l : screen())
            if (l.Color == clScrRed) r.push_back(l.S);
        return r;
    }
    std::string quillonIni() const { return readBytes(CfgGlobDirX + "Quillon.ini"); }

    ScrRecorder scr_;
    std::unique_ptr<TdmDbAdoGlob> db_;
};

struct Step {
    const char* code;
    double minutesBefore = 0;  // the clock moves this far before the code
    int ndx = 0;
    int sig = -1;
    int count = -1;
};

struct Case {
    const char* name;
    std::function<void()> settings;
    std::vector<Step> steps;
    std::vector<std::string> records;  // "activity signal code state run count"
    std::vector<std::string> screen;   // workplace event lines
    std::vector<std::string> running;  // "run activity parent"
};

}  // namespace

// What each kind of code does to the records, the screen and the running runs.
TEST_F(CodeEvalTest, CodesAgainstRecordsAndRuns) {
    const Case cases[] = {
        {"a begin starts a run", {}, {{"D+", 0, 0, 5, 3}},
         {"Drill 5 D+ Begin 1 3"}, {"Drill Begin"}, {"1 Drill -1"}},
        {"a begin within its begin limit keeps the run", {}, {{"D+"}, {"D+", 4.9}},
         {"Drill -1 D+ Begin 1 -1", "Drill -1 D+ Begin 1 -1"}, {"Drill Begin", "Drill Begin"}, {"1 Drill -1"}},
        {"a begin after its begin limit restarts the run", {}, {{"D+"}, {"D+", 5.1}},
         {"Drill -1 D+ Begin 1 -1", "Drill -1 AutoEnd End 1 -1", "Drill -1 D+ Begin 2 -1"},
         {"Drill Begin", "Drill-AutoEnd", "Drill Begin"}, {"2 Drill -1"}},
        {"without a begin limit a begin never restarts", {}, {{"M+"}, {"M+", 600}},
         {"Mill -1 M+ Begin 1 -1", "Mill -1 M+ Begin 1 -1"}, {"Mill Begin", "Mill Begin"}, {"1 Mill -1"}},
        {"an end code ends its run", {}, {{"D+"}, {"D-", 3}},
         {"Drill -1 D+ Begin 1 -1", "Drill -1 D- End 1 -1"}, {"Drill Begin", "Drill End"}, {}},
        {"an end code without a run", {}, {{"D-"}},
         {"Drill -1 D- End -1 -1"}, {"Drill End"}, {}},
        {"an end code of another workplace's activity ends nothing here", {}, {{"D+", 0, 1}, {"D-"}},
         {"Drill -1 D+ Begin 1 -1", "Drill -1 D- End -1 -1"}, {"Drill Begin", "Drill End"}, {"1 Drill -1"}},
        {"a downtime begun during an unspecified run is its child and ends with it", {},
         {{"D+"}, {"P+"}, {"D-"}},
         {"Drill -1 D+ Begin 1 -1", "Prostoj -1 P+ Begin 2 -1", "Drill -1 D- End 1 -1", "Prostoj -1 AutoEnd End 2 -1"},
         {"Drill Begin", "Prostoj Begin", "Drill End", "Prostoj-AutoEnd"}, {}},
        {"a code that means nothing", {}, {{"XYZ", 0, 0, 7}},
         {"? 7 XYZ Nil -1 -1"}, {"Code: XYZ"}, {}},
        {"a type end code ends every run of its type, last first", {},
         {{"D+"}, {"O1"}, {"O2"}, {"O3"}, {"OE", 1, 0, -1, 4}},
         {"Drill -1 D+ Begin 1 -1", "Novak -1 O1 Begin 2 -1", "Svoboda -1 O2 Begin 3 -1", "Dvorak -1 O3 Begin 4 -1",
          "Dvorak -1 OperEnd End 4 4", "Svoboda -1 OperEnd End 3 4", "Novak -1 OperEnd End 2 4"},
         {"Drill Begin", "Novak Begin", "Svoboda Begin", "Dvorak Begin", "3*OperEnd", "Dvorak-OperEnd",
          "Svoboda-OperEnd", "Novak-OperEnd"},
         {"1 Drill -1"}},
        {"a type end code with nothing of its type running", {}, {{"D+"}, {"PE"}},
         {"Drill -1 D+ Begin 1 -1", "? -1 PE IdleEnd -1 -1"}, {"Drill Begin", "Code: PE"}, {"1 Drill -1"}},
        {"a begin code that is also a mark of its activity is a begin", {}, {{"W+"}},
         {"Weld -1 W+ Begin 1 -1"}, {"Weld Begin"}, {"1 Weld -1"}},
        {"a mark starts a marked run each time", {}, {{"MK"}, {"MK"}},
         {"Drill -1 MK Mark 1 -1", "Drill -1 MK Mark 2 -1"}, {"Drill Mark", "Drill Mark"}, {"1 Drill -1", "2 Drill -1"}},
        {"a mark of one activity that begins another: the mark wins", {}, {{"SAW"}},
         {"Drill -1 SAW Mark 1 -1"}, {"Drill Mark"}, {"1 Drill -1"}},
        {"Act1OnTvkSw: a begin ends every other run of the workplace", [] { Act1OnTvkSw = true; },
         {{"D+"}, {"M+", 0, 1}, {"O1"}},
         {"Drill -1 D+ Begin 1 -1", "Mill -1 M+ Begin 2 -1", "Drill -1 AutoEnd End 1 -1", "Novak -1 O1 Begin 3 -1"},
         {"Drill Begin", "Mill Begin", "Drill-AutoEnd", "Novak Begin"}, {"2 Mill -1", "3 Novak -1"}},
        {"Act1OnTvkSw: an end code ends no other run", [] { Act1OnTvkSw = true; }, {{"D+"}, {"W-"}},
         {"Drill -1 D+ Begin 1 -1", "Weld -1 W- End -1 -1"}, {"Drill Begin", "Weld End"}, {"1 Drill -1"}},
        {"Act1OnTvkSw: a workplace with AutoEndIgnor keeps its runs", [] { Act1OnTvkSw = true; },
         {{"D+", 0, 2}, {"O1", 0, 2}},
         {"Drill -1 D+ Begin 1 -1", "Novak -1 O1 Begin 2 -1"}, {"Drill Begin", "Novak Begin"},
         {"1 Drill -1", "2 Novak -1"}},
        {"a downtime whose parent this begin ended gets no parent", [] { Act1OnTvkSw = true; }, {{"D+"}, {"P+"}},
         {"Drill -1 D+ Begin 1 -1", "Drill -1 AutoEnd End 1 -1", "Prostoj -1 P+ Begin 2 -1"},
         {"Drill Begin", "Drill-AutoEnd", "Prostoj Begin"}, {"2 Prostoj -1"}},
        {"a run of an AutoEnd activity ends at the next begin", {}, {{"S+"}, {"D+"}},
         {"Serv -1 S+ Begin 1 -1", "Serv -1 AutoEnd End 1 -1", "Drill -1 D+ Begin 2 -1"},
         {"Serv Begin", "Serv-AutoEnd", "Drill Begin"}, {"2 Drill -1"}},
        {"a type switch ends the other runs of the same type only", [] { Act1TypSrvSw = true; },
         {{"D+"}, {"O1"}, {"O2"}},
         {"Drill -1 D+ Begin 1 -1", "Novak -1 O1 Begin 2 -1", "Novak -1 AutoEnd End 2 -1", "Svoboda -1 O2 Begin 3 -1"},
         {"Drill Begin", "Novak Begin", "Novak-AutoEnd", "Svoboda Begin"}, {"1 Drill -1", "3 Svoboda -1"}},
        {"a workplace switch code", {}, {{"WP-VRT"}},
         {"? -1 WP-VRT WpSw -1 -1"}, {"WpSw : Vrt"}, {}},
        {"an activity created on the fly, then ended by its end code", {}, {{"(Vrtani"}, {")Vrtani", 2}},
         {"Vrtani -1 (Vrtani Begin 1 -1", "Vrtani -1 )Vrtani End 1 -1"}, {"Vrtani+Begin", "Vrtani End"}, {}},
        {"a two-character begin prefix never creates an activity", [] { AutoActPreBegin = "(("; }, {{"((X"}},
         {"? -1 ((X Nil -1 -1"}, {"Code: ((X"}, {}},
        {"without AutoActAdd an unknown code stays unknown", [] { AutoActAdd = false; }, {{"(X"}},
         {"? -1 (X Nil -1 -1"}, {"Code: (X"}, {}},
        {"the run counter after 10000 gives run 0", [] { ActWorkID = 10000; }, {{"D+"}, {"M+"}},
         {"Drill -1 D+ Begin 0 -1", "Mill -1 M+ Begin 1 -1"}, {"Drill Begin", "Mill Begin"}, {"0 Drill -1", "1 Mill -1"}},
        {"a note code is written as a note and still evaluated", {}, {{"#D+"}},
         {"? -1 #D+ Nil -1 -1"}, {"Code: #D+"}, {}},
        {"an empty code matches no empty configured code", {}, {{"O2"}, {""}},
         {"Svoboda -1 O2 Begin 1 -1", "? -1 -!- Nil -1 -1"}, {"Svoboda Begin", "Code: "}, {"1 Svoboda -1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.settings) c.settings();
        for (const Step& s : c.steps) {
            clock_.advanceSeconds(s.minutesBefore * 60);
            EvalAndBarStrToLog(s.ndx, s.sig, s.code, s.count);
        }
        EXPECT_EQ(records(), c.records);
        EXPECT_EQ(scr_.texts(), c.screen);
        EXPECT_EQ(running(), c.running);
    }
}

// Screen colours and signals of the workplace lines.
TEST_F(CodeEvalTest, ScreenLineColoursAndSignal) {
    EvalAndBarStrToLog(0, 12, "D+", -1);
    EvalAndBarStrToLog(0, 300, "MK", -1);
    EvalAndBarStrToLog(0, -5, "XYZ", -1);
    EvalAndBarStrToLog(1, -1, "WP-LIS", -1);
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {clScrOlive, 12}, {clScrPurple, 300}, {0x000080, -1}, {0xC0DCC0, -1}};
    ASSERT_EQ(scr_.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(scr_.lines[i].color, expected[i].first) << i;
        EXPECT_EQ(scr_.lines[i].sig, expected[i].second) << i;
    }
    EXPECT_EQ(scr_.lines[3].ndx, 1);
}

// A code that is a mark of one activity and the begin code of another warns on the screen, and
// the begin code's settings record is still written.
TEST_F(CodeEvalTest, MarkOfAnotherActivityWarnsAndStillWritesTheSettingsRecord) {
    EvalAndBarStrToLog(0, -1, "SAW", -1);
    EXPECT_EQ(redScreen(), std::vector<std::string>{cp("Pozor !!!! čárový kód \"SAW\" je chybně přiřazen vícekrát")});
    std::vector<std::string> settings;
    for (const std::string& line : linesOf(tempFile())) {
        const auto f = fieldsOf(line);
        if (f.size() > 3 && f[1] == "4" && f[2] == "3") settings.push_back(f[3]);
    }
    EXPECT_EQ(settings, std::vector<std::string>{"Saw"});
}

// Only a code with a terminal signal 0..255 asks for the next barcode.
TEST_F(CodeEvalTest, NextBarcodeRequest) {
    const struct {
        int sig;
        bool queued;
    } cases[] = {{0, true}, {255, true}, {256, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sig);
        LeBarArr.clear();
        SendNextBarcodeGo = false;
        EXPECT_EQ(EvalAndBarStrToLog(1, c.sig, "XYZ", -1), c.queued);
        EXPECT_EQ(LeBarArr, c.queued ? std::vector<int32_t>{1} : std::vector<int32_t>{});
        EXPECT_EQ(SendNextBarcodeGo.load(), c.queued);
    }
    EXPECT_EQ(records().size(), 4u);
}

// The terminal deletes a code once it is asked for the next one: that request waits until the
// code's record is in the day file.
TEST_F(CodeEvalTest, NextBarcodeIsAskedForOnlyOnceTheRecordIsWritten) {
    const QString tempDir = LogTempDir;
    ASSERT_TRUE(testsupport::writeBytes(tmp_.file("blocker"), "x"));
    LogTempDir = tmp_.file("blocker") + "/Temp/";  // a file where the folder should be
    EXPECT_TRUE(EvalAndBarStrToLog(1, 7, "XYZ", -1));
    EXPECT_TRUE(LeBarArr.empty());
    EXPECT_FALSE(SendNextBarcodeGo.load());
    EXPECT_TRUE(records().empty());

    // The disk is back: the next write takes the waiting record first, then the request goes.
    LogTempDir = tempDir;
    EXPECT_EQ(DayFilePendingFlush(), 0u);
    EXPECT_EQ(records().size(), 1u);
    EXPECT_EQ(LeBarArr, std::vector<int32_t>{1});
    EXPECT_TRUE(SendNextBarcodeGo.load());
}

// Each new run's section of Quillon.ini, key by key in the file's order, with the run counter;
// the sections read back into the same runs at the next monitoring start.
TEST_F(CodeEvalTest, RunsInQuillonIniAndTheirRestore) {
    EvalAndBarStrToLog(0, -1, "D+", -1);  // begin limit 5 min, end limit 8 h
    clock_.advanceSeconds(30);
    EvalAndBarStrToLog(0, -1, "P+", -1);  // a child of run 1, no limits
    EXPECT_EQ(quillonIni(), fixture("eval/quillon_runs.ini"));
    EXPECT_TRUE(ActRunUpdateGo.load());

    std::vector<TActWorkRec> before;
    {
        std::lock_guard g(csRunTables);
        before = aActWork;
        aActWork.clear();
        ActWorkID = 0;
    }
    ActWorkRestoreFromIni();
    ASSERT_EQ(aActWork.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const TActWorkRec &a = aActWork[i], &b = before[i];
        EXPECT_EQ(std::tie(a.W_ActID, a.BarType, a.ActName, a.TvkName, a.MarkParentIDX, a.TOutBegSw, a.ActTypSrv),
                  std::tie(b.W_ActID, b.BarType, b.ActName, b.TvkName, b.MarkParentIDX, b.TOutBegSw, b.ActTypSrv));
        for (auto [x, y] : {std::pair{a.BeginTime, b.BeginTime}, std::pair{a.TOutEndTime, b.TOutEndTime},
                            std::pair{a.TOutBegTime, b.TOutBegTime}})
            EXPECT_NEAR(x, y, 1.0 / 86400) << i;
    }
    EXPECT_EQ(ActWorkID, 2);

    // The end of the parent ends both runs: their sections go, and with none running the low
    // mark is the run counter.
    EvalAndBarStrToLog(0, -1, "D-", -1);
    EXPECT_EQ(running(), std::vector<std::string>{});
    EXPECT_EQ(quillonIni().find("ActWorkID - "), std::string::npos);
    EXPECT_EQ(IniFiCore->ReadInteger("Glob", "ActLowID", -1), 2);
}

// A run's time limits: the end limit in hours (none: never), the begin limit in minutes.
TEST_F(CodeEvalTest, TimeLimitsOfANewRun) {
    EvalAndBarStrToLog(0, -1, "D+", -1);
    EvalAndBarStrToLog(0, -1, "M+", -1);
    EvalAndBarStrToLog(0, -1, "(Vrtani", -1);  // created with AutoActEndTOut 10 h
    const TDateTime now = Now();
    std::lock_guard g(csRunTables);
    ASSERT_EQ(aActWork.size(), 3u);
    EXPECT_NEAR(aActWork[0].TOutEndTime, now + 8.0 / 24, 1e-9);
    EXPECT_NEAR(aActWork[0].TOutBegTime, now + 5.0 / 1440, 1e-9);
    EXPECT_TRUE(aActWork[0].TOutBegSw);
    EXPECT_EQ(aActWork[1].TOutEndTime, MaxDateTime);
    EXPECT_FALSE(aActWork[1].TOutBegSw);
    EXPECT_NEAR(aActWork[2].TOutEndTime, now + 10.0 / 24, 1e-9);
}

// An activity created on the fly takes its codes and limits from the settings and is marked for
// Kordel.ini.
TEST_F(CodeEvalTest, ActivityCreatedOnTheFly) {
    AutoActAutoEnd = true;
    EXPECT_FALSE(EvalAndBarStrToLog(0, -1, "(Drill 2", -1));
    ASSERT_EQ(aActCfg.size(), 10u);
    const TActCfgRec& a = aActCfg.back();
    EXPECT_EQ(a.ActName, "Drill 2");
    EXPECT_EQ(a.BegCode, "(Drill 2");
    EXPECT_EQ(a.EndCode, ")Drill 2");
    EXPECT_EQ(a.EndTOut, 10);
    EXPECT_EQ(a.BegTOut, 0);
    EXPECT_TRUE(a.AutoToIni);
    EXPECT_TRUE(a.AutoEndX);
    EXPECT_EQ(a.ActTypSrv, 0);
    EXPECT_TRUE(AutoActAdded.load());
    // Known now: the same code again is an ordinary begin of the running activity.
    EvalAndBarStrToLog(0, -1, "(Drill 2", -1);
    EXPECT_EQ(aActCfg.size(), 10u);
    EXPECT_EQ(scr_.texts(), (std::vector<std::string>{"Drill 2+Begin", "Drill 2 Begin"}));
}

// A name from a code that would become a Kordel.ini section is refused when it could break the
// file or rewrite a configured activity; the code then means nothing.
TEST_F(CodeEvalTest, UnsafeNamesOfActivitiesOnTheFlyAreRefused) {
    const char* refused[] = {"(",       "(a]\r\n[Glob", "(a=b", "(a;b",  "(a/b",   "(a\\b",
                             "(..",     "(a\tb",        "([x",  "(drill", "(DRILL", "(Drill"};
    for (const char* code : refused) {
        SCOPED_TRACE(code);
        EvalAndBarStrToLog(0, -1, code, -1);
        EXPECT_EQ(aActCfg.size(), 9u);
        EXPECT_FALSE(AutoActAdded.load());
        EXPECT_EQ(redScreen().size(), 1u);
        EXPECT_EQ(running(), std::vector<std::string>{});
    }
    EXPECT_EQ(quillonIni(), "");
    EvalAndBarStrToLog(0, -1, cp("(Vrtání"), -1);
    EXPECT_EQ(aActCfg.size(), 10u);
    EXPECT_EQ(aActCfg.back().ActName, cp("Vrtání"));
}

// A barcode or note text with quotes and line breaks stays inside its own field of its own line.
TEST_F(CodeEvalTest, CodeAndNoteTextCannotForgeARecord) {
    const AnsiString forged = "X\";\"2\";\"0F\";\"Lis\";\"Drill\";\"-1\";\"D-\";\"End\";\"1\";\"-1\";\r\n";
    EvalAndBarStrToLog(0, -1, forged, -1);
    EvalAndBarStrToLog(0, -1, "#" + forged, -1);
    const auto lines = linesOf(tempFile());
    ASSERT_EQ(lines.size(), 3u);  // an activity record, a note, an activity record
    const std::string safe = "X';'2';'0F';'Lis';'Drill';'-1';'D-';'End';'1';'-1';  ";
    const auto code = fieldsOf(lines[0]), note = fieldsOf(lines[1]), noteCode = fieldsOf(lines[2]);
    ASSERT_EQ(code.size(), 10u);
    ASSERT_EQ(note.size(), 6u);
    ASSERT_EQ(noteCode.size(), 10u);
    EXPECT_EQ(code[6], safe);
    EXPECT_EQ(note[1] + note[2] + note[5], "71#" + safe);
    EXPECT_EQ(noteCode[6], "#" + safe);
    EXPECT_EQ(noteCode[7], "Nil");
}

// The row of table `log`, the UDP line and the running time of an ended run.
TEST_F(CodeEvalTest, RowUdpLineAndDuration) {
    EXPECT_EQ(ActWorkDurMinStr(1), "");
    EvalAndBarStrToLog(0, 9, "D+", 2);
    EXPECT_EQ(ActWorkDurMinStr(1), "");  // begun this very moment
    clock_.advanceSeconds(160);
    EXPECT_EQ(ActWorkDurMinStr(1), "3");
    rows();
    takeUdp();
    EvalAndBarStrToLog(0, 9, "D-", 2);
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].DTstr, "2024-03-15 07:17:42.000");
    EXPECT_EQ(r[0].Tp1, 2);
    EXPECT_EQ(r[0].Tp2 + "|" + r[0].nm + "|" + r[0].inp + "|" + r[0].val, "0F|Lis|B|D-");
    EXPECT_EQ(r[0].xml,
              "<root><ActName>Drill</ActName><BarSig>9</BarSig><BarStt>End</BarStt><ID>1</ID><Count>2</Count>"
              "<ActLe>3</ActLe></root>");
    const auto udp = takeUdp();
    ASSERT_EQ(udp.size(), 1u);
    EXPECT_EQ(udp[0], BarUdpLineMake("Lis", "Drill", 9, "3", 1, "End", "D-"));
    EXPECT_NE(udp[0].find("ActLe=\"3\""), std::string::npos);
    EXPECT_EQ(ActWorkDurMinStr(1), "3");  // an ended run still has its begin
}

// A type end code writes its row and UDP line per ended run, with the run's minutes.
TEST_F(CodeEvalTest, TypeEndRowsAndUdpLines) {
    EvalAndBarStrToLog(0, -1, "O1", -1);
    clock_.advanceSeconds(60);
    EvalAndBarStrToLog(0, -1, "O2", -1);
    clock_.advanceSeconds(60);
    rows();
    takeUdp();
    EvalAndBarStrToLog(0, -1, "OE", -1);
    std::vector<std::string> got;
    for (const TDbLogRec& r : rows()) got.push_back(r.val + " " + r.xml);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "OperEnd <root><ActName>Svoboda</ActName><BarStt>End</BarStt><ID>2</ID><ActLe>1</ActLe></root>",
                       "OperEnd <root><ActName>Novak</ActName><BarStt>End</BarStt><ID>1</ID><ActLe>2</ActLe></root>"}));
    EXPECT_EQ(takeUdp(), (std::vector<AnsiString>{BarUdpLineMake("Lis", "Svoboda", -1, "1", 2, "End", "OperEnd"),
                                                  BarUdpLineMake("Lis", "Novak", -1, "2", 1, "End", "OperEnd")}));
}

// A code listed as an end code of a state that watches the workplace cancels the state's pending
// actions and ends the state on every workplace; a workplace the state does not watch cannot.
TEST_F(CodeEvalTest, StateEndedByCode) {
    TEvtSttRec stt;
    stt.EvtName = "Stoji";
    stt.TvkWatchLi = "|Lis|Vrt|";
    stt.SwitchBarLi = "|SE|D+|";
    aEvtStt.push_back(stt);
    auto aon = [](const char* name, const char* tvk, const char* sttName) {
        TAonWorkRec a;
        a.AonName = name;
        a.TvkName = tvk;
        a.SttName = sttName;
        a.AonCallCnt = 3;
        a.NextAonTime = 45000.0;
        return a;
    };
    aAonWork = {aon("SMS", "Lis", "Stoji"), aon("Mail", "Vrt", "Stoji"), aon("SMS", "Lis", "Jiny")};
    for (const char* tvk : {"Lis", "Vrt"}) {
        TSttWorkType s;
        s.SttName = "Stoji";
        s.TvkName = tvk;
        s.FromBegToEndOn = true;
        aSttWork.push_back(s);
    }

    EvalAndBarStrToLog(2, -1, "SE", -1);  // Pila is not watched
    EXPECT_EQ(aAonWork[0].AonCallCnt, 3);
    EXPECT_FALSE(EvtSttUpdateGo.load());

    screen();
    EvalAndBarStrToLog(0, -1, "D+", -1);  // ends the state and still begins Drill
    for (int i : {0, 1}) {
        EXPECT_EQ(aAonWork[i].AonCallCnt, -1);
        EXPECT_EQ(aAonWork[i].NextAonTime, MaxDateTime);
        EXPECT_FALSE(aSttWork[i].FromBegToEndOn);
        EXPECT_EQ(aSttWork[i].SttShowCha, Now());
    }
    EXPECT_EQ(aAonWork[2].AonCallCnt, 3);
    EXPECT_TRUE(EvtSttUpdateGo.load());
    std::vector<std::string> lines;
    for (const TCoreLmScrRec& l : screen()) lines.push_back(l.S.substr(20));  // after the date and TAB
    EXPECT_EQ(lines, (std::vector<std::string>{cp("Nalezen čárový kód \"D+\" pro ukončení systémového stavu \"Stoji\""),
                                               cp("Zrušena akce \"SMS\""), cp("Zrušena akce \"Mail\""),
                                               cp("Zrušen stav Stoji\""), cp("Zrušen stav Stoji\"")}));
    EXPECT_EQ(running(), std::vector<std::string>{"1 Drill -1"});
}

// A code with its own time: records of that time in the file of its day, no signal, no marks,
// no type end codes, no automatic ends, no next-barcode request; a new run begins now.
TEST_F(CodeEvalTest, CodeWithItsOwnTime) {
    Act1OnTvkSw = true;
    const TDateTime yesterday = EncodeDateTime(2024, 3, 14, 22, 10, 0, 0);
    EvalAndBarStrToLog(0, -1, "M+", -1);
    EXPECT_FALSE(BarStrToLogPost(0, "D+", 4, yesterday));
    EXPECT_FALSE(BarStrToLogPost(0, "MK", -1, yesterday));
    EXPECT_FALSE(BarStrToLogPost(0, "OE", -1, yesterday));
    EXPECT_TRUE(LeBarArr.empty());
    EXPECT_EQ(running(), (std::vector<std::string>{"1 Mill -1", "2 Drill -1"}));
    EXPECT_EQ(aActWork[1].BeginTime, Now());
    EXPECT_EQ(readBytes(LogDataDir + "Log240314.tvkd"),
              fixture("daylog_header.tvkd") +
                  "\"22:10:00\";\"2\";\"0F\";\"Lis\";\"Drill\";\"-1\";\"D+\";\"Begin\";\"2\";\"4\";\r\n"
                  "\"22:10:00\";\"4\";\"3\";\"Drill\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\r\n"
                  "\"22:10:00\";\"2\";\"0F\";\"Lis\";\"?\";\"-1\";\"MK\";\"Nil\";\"-1\";\"-1\";\r\n"
                  "\"22:10:00\";\"2\";\"0F\";\"Lis\";\"?\";\"-1\";\"OE\";\"Nil\";\"-1\";\"-1\";\r\n");
    EXPECT_EQ(rows().back().DTstr, "2024-03-14 22:10:00.000");
}

// Evaluations from several threads at once give every run its own number and section.
TEST_F(CodeEvalTest, ConcurrentEvaluations) {
    constexpr int perThread = 10;
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                EvalAndBarStrToLog(t, i % 256, "D+", -1);
                EvalAndBarStrToLog(t, -1, "D-", -1);
            }
        });
    for (auto& th : threads) th.join();
    std::set<int32_t> ids;
    for (const TActWorkRec& w : aActWork) ids.insert(w.W_ActID);
    EXPECT_EQ(ids.size(), 3u * perThread);
    EXPECT_EQ(ActWorkID, 3 * perThread);
    EXPECT_EQ(running(), std::vector<std::string>{});
    EXPECT_EQ(records().size(), 6u * perThread);
    EXPECT_EQ(LeBarArr.size(), 3u * perThread);
    EXPECT_EQ(quillonIni(), "[Glob]\r\nActWorkID=30\r\nActLowID=30\r\n");
}

// Every record reaches the day file after the evaluation has let go of the tables: a thread
// that needs them (the timer, an HTTP answer) never waits for the disk. Begin, settings, automatic
// end, type end, end and note records alike.
std::vector<bool> tablesFreeAtWrite;
TEST_F(CodeEvalTest, RecordsAreWrittenWithTheTablesFree) {
    tablesFreeAtWrite.clear();
    const TTempLinesWriter saved = TempLinesWriter;
    TempLinesWriter = [](std::span<const AnsiString> lines) {
        bool free = false;
        std::thread([&free] {
            std::unique_lock cfg(csCfgTables, std::try_to_lock);
            std::unique_lock run(csRunTables, std::try_to_lock);
            free = cfg.owns_lock() && run.owns_lock();
        }).join();
        tablesFreeAtWrite.push_back(free);
        return AddLinesToTempFi(lines);
    };
    for (const char* code : {"D+", "S+", "M+", "O1", "O2", "OE", "M-", "#note"}) EvalAndBarStrToLog(0, 3, code, -1);
    TempLinesWriter = saved;
    EXPECT_EQ(records().size(), 10u);
    EXPECT_GE(tablesFreeAtWrite.size(), records().size());
    EXPECT_EQ(std::count(tablesFreeAtWrite.begin(), tablesFreeAtWrite.end(), false), 0);
}

// After the run counter wrapped, an old run and a new one can share a number; ending that number
// ends the newer entry, so the old run stays running. A type end code must not look for it
// forever.
TEST_F(CodeEvalTest, TypeEndStopsAtARunItsEndLeftRunning) {
    auto run = [](int32_t id, const char* name, int type) {
        TActWorkRec w;
        w.W_ActID = id;
        w.ActName = name;
        w.TvkName = "Lis";
        w.ActTypSrv = type;
        w.TOutEndTime = MaxDateTime;
        return w;
    };
    aActWork = {run(7, "Novak", 1), run(7, "Drill", 0)};
    EvalAndBarStrToLog(0, -1, "OE", -1);
    EXPECT_EQ(records(), std::vector<std::string>{"Novak -1 OperEnd End 7 -1"});
    EXPECT_EQ(running(), std::vector<std::string>{"7 Novak -1"});
    EXPECT_NE(errLog().find("EvalAndBarStrToLog ActID 7"), std::string::npos);
}

// A run whose Quillon.ini section cannot be written still runs and is still recorded.
TEST_F(CodeEvalTest, UnwritableQuillonIni) {
    QDir().mkpath(CfgGlobDirX + "Quillon.ini");  // a folder where the file should be
    EvalAndBarStrToLog(0, -1, "D+", -1);
    EXPECT_EQ(running(), std::vector<std::string>{"1 Drill -1"});
    EXPECT_EQ(records(), std::vector<std::string>{"Drill -1 D+ Begin 1 -1"});
    EXPECT_NE(errLog().find("EvalAndBarStrToLog IniFiWri "), std::string::npos);
    QDir(CfgGlobDirX + "Quillon.ini").removeRecursively();
}
