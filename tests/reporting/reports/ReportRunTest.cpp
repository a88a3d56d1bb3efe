// A report run over days of the filter: the main timer's step selects each day (and shift) in
// turn and the day loading, headless through the report library's filter, reads that day; after
// the last one the run ends. Days that cannot be loaded are passed over, never waited for.
#include "DayLogGen.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/reports/uExportSet.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

#include <QFile>

#include <functional>
#include <stdexcept>
#include <vector>

using reptest::ReportsTest;

namespace {

// Plays the parts of the window and the main timer: start makes the choice in the filter and
// launches the run, ticks drives it to its end, and run does both.
class ReportRunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        StartLoadGuard = false;
        for (const char* d : {"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"}) {
            daylog::TGenOptions o;
            o.workplaces = 2;
            // Hours 6 to 22 reach into all three shift windows, so no pass of a shift-wise run is
            // empty for want of records.
            o.firstHour = 6, o.lastHour = 22;
            ASSERT_TRUE(daylog::WriteDayLog(LogDataDir + d, o));
        }
        // Comes after the files are written, since the tests pick their days from the lists it
        // fills.
        UpdateFiltrDateFile();
        InstallReportStylesheetWriter(nullptr);
    }
    void TearDown() override {
        InstallReportStylesheetWriter(nullptr);
        // Some tests end with a run still going; it has to stop before the base class takes its
        // state down.
        ReportRunStop();
        ReportsTest::TearDown();
    }
    bool start(const char* type, const char* from, const char* to) {
        DaySet.ReportType = type;
        lstDayListOd.Select(from);
        lstDayListDo.Select(to);
        // The change handler is called by hand, after both lists are set, as there is no window
        // here to report the choice.
        FtrDayListChange(TFtrSender::DayListDo);
        return FiltrExecProc();
    }
    // Steps and loads as the main timer does until the run ends (beforeTick runs at the start
    // of each tick); the day and window of each load, and the progress of each step.
    std::vector<QString> ticks(const std::function<void(int)>& beforeTick = {}) {
        std::vector<QString> loads;
        progress.clear();
        // The bound keeps a run that never ends from hanging the test. The longest run here needs
        // six loads, so 30 ticks leave ample room.
        for (int tick = 0; tick < 30; ++tick) {
            if (beforeTick) beforeTick(tick);
            const TReportStep step = ReportRunStep();
            if (step.ended) return loads;
            // A step that has no progress to tell gives -1, which is not recorded.
            if (step.progress >= 0) progress.push_back(step.progress);
            if (ReloadBitsPending != 0) {
                // Noted before the bits are cleared, because only loads asked for by the report
                // belong in the result.
                const bool report = ReloadBitsPending & ReloadBitReport;
                // The pending bits become the active ones for the duration of the load, which
                // tells LoadDay what it was called for. Pending is cleared before the load, so a
                // request made during it would survive to the next tick.
                ReloadBitsActive = ReloadBitsPending;
                ReloadBitsPending = 0;
                LoadDay();
                ReloadBitsActive = 0;
                if (report) loads.push_back(SelDayFiName + QString(" %1..%2").arg(FtrMinFrom).arg(FtrMinTo));
            }
            if (!ReportRunning()) return loads;
        }
        ADD_FAILURE() << "the run did not end";
        return loads;
    }
    std::vector<QString> run(const char* type, const char* from, const char* to) {
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_TRUE(start(type, from, to));
        return ticks();
    }
    std::vector<int> progress;
};

TEST_F(ReportRunTest, ADayWiseRunLoadsEachDayOnceAndEnds) {
    // A day-wise report keeps the window of the filter, so the whole day is set here; a shift-wise
    // one sets the window itself.
    FtrMinFrom = 0, FtrMinTo = 1439;
    const auto loads = run("ReportBasic", "Log240313.tvkd", "Log240315.tvkd");
    EXPECT_EQ(loads, (std::vector<QString>{"Log240313.tvkd 0..1439", "Log240314.tvkd 0..1439", "Log240315.tvkd 0..1439"}));
    // Progress counts from 1 and ends at RangeMax, the number of days.
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ReportBars.RangeMax, 3);
    EXPECT_EQ(FromToRepState, 0);
    EXPECT_FALSE(aTvk_Eval.empty()) << "the day was read through the report library's filter";
    EXPECT_EQ(aTvk_RowNdx.size(), aTvk_Eval.size());
    EXPECT_FALSE(FtrDayTexts.StartEnabled) << "the start button stays off until the run is shown";
    ReportRunFinish();
    EXPECT_TRUE(FtrDayTexts.StartEnabled);
    EXPECT_EQ(ReportBars.RangeMax, 0);
}

TEST_F(ReportRunTest, AShiftWiseRunVisitsEveryShiftOfEveryDay) {
    const auto loads = run("ReportShiftPlace", "Log240314.tvkd", "Log240315.tvkd");
    EXPECT_EQ(loads, (std::vector<QString>{"Log240314.tvkd 0..479", "Log240314.tvkd 480..1019", "Log240314.tvkd 1020..1439",
                                           "Log240315.tvkd 0..479", "Log240315.tvkd 480..1019",
                                           "Log240315.tvkd 1020..1439"}));
}

TEST_F(ReportRunTest, FromEqualToMakesOnePassPerShiftOfThatDay) {
    FtrMinFrom = 0, FtrMinTo = 1439;
    EXPECT_EQ(run("ReportBasic", "Log240314.tvkd", "Log240314.tvkd"), (std::vector<QString>{"Log240314.tvkd 0..1439"}));
    // The same single day gives three loads here, as this report goes shift by shift.
    EXPECT_EQ(run("ReportByIdentAndBreak", "Log240314.tvkd", "Log240314.tvkd").size(), 3u);
}

TEST_F(ReportRunTest, ADayListRefilledDuringTheRunDoesNotShiftTheDaysLoaded) {
    FtrMinFrom = 0, FtrMinTo = 1439;
    ASSERT_TRUE(start("ReportBasic", "Log240313.tvkd", "Log240315.tvkd"));
    const auto loads = ticks([this](int tick) {
        // By tick 1 the first day is loaded and two are still to come, so the refill falls in the
        // middle of the run.
        if (tick != 1) return;
        // A new day arrives (midnight, a fetch) and the lists are refilled: every index moves.
        daylog::TGenOptions o;
        o.workplaces = 1;
        ASSERT_TRUE(daylog::WriteDayLog(LogDataDir + "Log240316.tvkd", o));
        UpdateFiltrDateFile();
    });
    EXPECT_EQ(loads, (std::vector<QString>{"Log240313.tvkd 0..1439", "Log240314.tvkd 0..1439", "Log240315.tvkd 0..1439"}));
}

TEST_F(ReportRunTest, ADayWhoseFileIsGoneIsPassedOverWithAnAlert) {
    FtrMinFrom = 0, FtrMinTo = 1439;
    ASSERT_TRUE(start("ReportBasic", "Log240313.tvkd", "Log240315.tvkd"));
    // Removed after the start, so the run already counts on this day and finds out only when its
    // turn comes.
    QFile::remove(LogDataDir + "Log240314.tvkd");
    const auto loads = ticks();
    EXPECT_FALSE(ReportRunning());
    EXPECT_EQ(loads, (std::vector<QString>{"Log240313.tvkd 0..1439", "Log240315.tvkd 0..1439"}));
    EXPECT_NE(AlertsFlush().alerts.find("Log240314.tvkd"), AnsiString::npos);
    ReportRunFinish();
    EXPECT_TRUE(FtrDayTexts.StartEnabled) << "never left with the start button off";
}

TEST_F(ReportRunTest, AMissingFirstDayLoadsNoOtherDayInItsPlace) {
    FtrMinFrom = 0, FtrMinTo = 1439;
    ASSERT_TRUE(start("ReportBasic", "Log240313.tvkd", "Log240314.tvkd"));
    QFile::remove(LogDataDir + "Log240313.tvkd");
    EXPECT_EQ(ticks(), (std::vector<QString>{"Log240314.tvkd 0..1439"}));
}

TEST_F(ReportRunTest, ALoadThatEndsWithoutItsWriterCountsAsAnEmptyDay) {
    FtrMinFrom = 0, FtrMinTo = 1439;
    ASSERT_TRUE(start("ReportBasic", "Log240313.tvkd", "Log240314.tvkd"));
    // The step asks for the load; the load never calls the writer (it stopped early).
    ReportRunStep();
    // 2 is the state a step leaves behind while the load it asked for is outstanding.
    ASSERT_EQ(FromToRepState, 2);
    ReloadBitsPending = 0;
    // Empties the alerts so far, so that the one found below must come from the next step.
    AlertsFlush();
    const TReportStep next = ReportRunStep();
    EXPECT_EQ(FromToRepState, 2) << "the next day was asked for";
    EXPECT_EQ(next.progress, 2);
    EXPECT_NE(AlertsFlush().alerts.find("Log240313.tvkd"), AnsiString::npos);
}

TEST_F(ReportRunTest, StopEndsTheRunWithoutShowingAReport) {
    FtrMinFrom = 0, FtrMinTo = 1439;
    ASSERT_TRUE(start("ReportBasic", "Log240313.tvkd", "Log240315.tvkd"));
    ReportRunStep();
    ReportRunStop();
    EXPECT_FALSE(ReportRunning());
    EXPECT_EQ(ReloadBitsPending & ReloadBitReport, 0) << "the requested load is dropped";
    EXPECT_TRUE(FtrDayTexts.StartEnabled);
    // A stopped run is not reported as ended: a later step gives neither an end nor any progress.
    const TReportStep after = ReportRunStep();
    EXPECT_FALSE(after.ended);
    EXPECT_EQ(after.progress, -1);
}

TEST_F(ReportRunTest, TheStartPreparesOnlyTheFilesOfItsType) {
    QDir().mkpath(CfgDirLo + "ReportByMinutes");
    for (const char* f : {"DayHourSummary.xml", "DaySummary.xml", "ReportShiftPlace.xml", "ReportByMinutes/000001.xml",
                          "ReportByMinutes/000002.xml", "ReportByMinutes/ReportByMinutes.xsl"})
        testsupport::writeBytes(CfgDirLo + f, "<root/>");
    std::vector<AnsiString> styled;
    InstallReportStylesheetWriter([&](const AnsiString& t) { styled.push_back(t); });

    // With this option on, the report's document is DayHourSummary.xml, so that one is removed at
    // the start and DaySummary.xml is left alone.
    ReportBasicAfterHours = true;
    ASSERT_TRUE(start("ReportBasic", "Log240313.tvkd", "Log240314.tvkd"));
    EXPECT_FALSE(QFile::exists(CfgDirLo + "DayHourSummary.xml"));
    EXPECT_TRUE(QFile::exists(CfgDirLo + "DaySummary.xml")) << "the other setting's document stays";
    EXPECT_TRUE(QFile::exists(CfgDirLo + "ReportShiftPlace.xml"));
    ReportRunStop();

    ASSERT_TRUE(start("ReportByMinutes", "Log240313.tvkd", "Log240314.tvkd"));
    // This report has a folder of numbered documents: all of them go, but the stylesheet beside
    // them stays.
    EXPECT_FALSE(QFile::exists(CfgDirLo + "ReportByMinutes/000001.xml"));
    EXPECT_FALSE(QFile::exists(CfgDirLo + "ReportByMinutes/000002.xml"));
    EXPECT_TRUE(QFile::exists(CfgDirLo + "ReportByMinutes/ReportByMinutes.xsl"));
    // One call for each start, with the type of that start.
    EXPECT_EQ(styled, (std::vector<AnsiString>{"ReportBasic", "ReportByMinutes"}));
    ReportRunStop();

    // A stylesheet that cannot be written: the report is run without it.
    InstallReportStylesheetWriter([](const AnsiString&) { throw std::runtime_error("disk full"); });
    EXPECT_TRUE(start("ReportBasic", "Log240313.tvkd", "Log240314.tvkd"));
    EXPECT_TRUE(ReportRunning());
}

TEST_F(ReportRunTest, NoRunStartsWithoutAReportTypeOrADay) {
    struct TCase {
        const char* type;
        // A null pointer means that no day is chosen, which is index -1 in the list. The other
        // cases are an unknown type, with one letter too many, and an empty one.
        const char* from;
    } const cases[] = {{"ReportBasics", "Log240313.tvkd"}, {"", "Log240313.tvkd"}, {"ReportBasic", nullptr}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.type);
        DaySet.ReportType = c.type;
        lstDayListOd.ItemIndex = c.from ? lstDayListOd.Items.indexOf(c.from) : -1;
        lstDayListDo.Select("Log240315.tvkd");
        // Set beforehand, so that the check below shows a refused start leaves the button on.
        FtrDayTexts.StartEnabled = true;
        EXPECT_FALSE(FiltrExecProc());
        EXPECT_FALSE(ReportRunning());
        EXPECT_TRUE(FtrDayTexts.StartEnabled);
        EXPECT_EQ(ReloadBitsPending & ReloadBitReport, 0);
    }
}

TEST_F(ReportRunTest, AFromDayAfterTheToDayEndsAtOnce) {
    // The start itself accepts the reversed range; the first step then finds no day to load and
    // ends the run.
    ASSERT_TRUE(start("ReportBasic", "Log240315.tvkd", "Log240313.tvkd"));
    EXPECT_TRUE(ReportRunStep().ended);
    // A report load still under way when the run ended does not wake it again.
    ReloadBitsActive = ReloadBitReport;
    LoadDay();
    ReloadBitsActive = 0;
    EXPECT_FALSE(ReportRunning());
    EXPECT_FALSE(ReportRunStep().ended) << "the end is told once";
}

}  // namespace
