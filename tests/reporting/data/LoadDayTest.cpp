// The day model of a chosen period: a day, a shift, a period reaching into the day before, and
// the days of a from-to report, read from generated day files and compared with what the
// generator wrote; the steps around the reads (guard, columns, report day, failures).
#include "DayLogGen.h"
#include "reporting/data/uLoadDay.h"
#include "tests/reporting/data/DayTestSupport.h"

#include <stdexcept>

using namespace daytest;

namespace {

// Each test writes its own day files, chooses a period with select, calls LoadDay and then
// compares the shared arrays and flags it filled, such as aTvk_Eval, aTvk_Hod and DayRangeLoaded,
// with the figures the generator returned. The views_ object records which view calls the load
// made and in what order.
class LoadDayTest : public DayModelTest {
protected:
    void SetUp() override {
        DayModelTest::SetUp();
        // The guard has to be off here, because with it on a second LoadDay of the same file
        // leaves the arrays unread, and several tests load one file twice.
        StartLoadGuard = false;
    }
    // A generated day file of the data folder.
    daylog::TDayLogTruth generate(const QString& name, uint64_t seed, int workplaces = 5) {
        daylog::TGenOptions o;
        o.seed = seed;
        o.workplaces = workplaces;
        daylog::TDayLogTruth t;
        // EXPECT and not ASSERT, since a fatal assertion cannot stand in a function that returns a
        // value. After a failed write the test goes on with whatever truth was filled in, but it
        // is already marked as failed.
        EXPECT_TRUE(daylog::WriteDayLog(LogDataDir + name, o, &t));
        return t;
    }
    void select(const QString& name, int from, int to, int offset = 0) {
        views_.dayList = {name};
        views_.selected = name;
        // Both ends are minutes counted from midnight of the selected day, and the end is
        // inclusive: 0 to 1439 is the whole day, -720 starts at noon of the day before, and 1440
        // or more lies in the next day. The offset is in hours.
        SelMinFrom = from, SelMinTo = to, SelHourOfset = offset;
    }
    // Both hours are inclusive and belong to the day of the file the workplace came from, so they
    // must stay within 0 to 23. A period over midnight needs one call for each file.
    static double piecesOfHours(const daylog::TWorkplaceTruth& w, int first, int last) {
        double p = 0;
        for (int h = first; h <= last; ++h) p += w.piecesPerHour[static_cast<size_t>(h)];
        return p;
    }
};

TEST_F(LoadDayTest, AWholeDayMatchesWhatWasWritten) {
    const auto truth = generate("Log240315.tvkd", 7);
    select("Log240315.tvkd", 0, 1439);
    // 24 columns of 65 need 1560, well over 900, so the columns cannot be stretched to fill the
    // grid.
    views_.gridWidth = 900;
    LoadDay();
    EXPECT_TRUE(AlertsFlush().alerts.empty());
    ASSERT_EQ(aTvk_Eval.size(), truth.workplaces.size());
    for (const auto& w : truth.workplaces) {
        const TTvk_E_valDayRec* e = row(w.name);
        // Fatal, because the next lines dereference the row.
        ASSERT_NE(e, nullptr) << w.name;
        EXPECT_EQ(e->E_In1CntSumR, w.pieces) << w.name;
        EXPECT_EQ(e->E_In2StatSum, w.in2OnMinutes) << w.name;
        EXPECT_EQ(e->E_InXConOkSum, w.dataMinutes) << w.name;
        EXPECT_EQ(e->E_InXErrorSum, w.errorMinutes) << w.name;
        EXPECT_EQ(e->E_In3AlarmCnt, w.alarms) << w.name << ": an absent count is no alarm";
        EXPECT_EQ(e->E_BarCodeCnt, w.barCodes) << w.name;
        EXPECT_EQ(e->E_Note, w.notes > 0) << w.name;
        EXPECT_EQ(e->E_GroupName, w.group) << w.name;
    }
    // Shows that the generated file did contain absent alarm counts; without any, the alarm
    // comparison above would say nothing about them.
    EXPECT_GT(truth.absentAlarmCounts, 0);
    // Every workplace has a settings entry; one the configuration did not name has the defaults,
    // then the values of its settings records.
    const TTvk_S_etDayRec& s = aTvk_Set[static_cast<size_t>(TvkSetNdx(daylog::WorkplaceName(1)))];
    EXPECT_EQ(s.S_In1unit, "ks");
    EXPECT_EQ(s.S_Shift100perc[3], 320);
    EXPECT_EQ(s.S_IpAdresa, "10.0.0.2");
    EXPECT_TRUE(s.S_MinOrCyclx);
    // Columns: 24 hours, wider than the grid: each at the default width.
    ASSERT_EQ(views_.widths.size(), 25u);
    EXPECT_EQ(views_.widths[0], DaySet.FixColWidthUsed);
    EXPECT_EQ(views_.widths[1], 65);
    EXPECT_EQ(views_.widths[24], 65);
    // The whole list is compared, so a further view call or another order of these four makes the
    // test fail.
    EXPECT_EQ(views_.calls, (QStringList{"LoadDay1Tvk", "ReadTvkTarvoIni", "FtrSelectionApply", "HourSumGridsSize"}));
    // The busy state is raised once and lowered once; a load that left it raised would end the
    // list with true.
    EXPECT_EQ(views_.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(views_.breakShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(views_.progress.positions.back(), 0);
}

TEST_F(LoadDayTest, AShiftAndAPeriodFromTheDayBefore) {
    const auto day = generate("Log240315.tvkd", 7);
    const auto before = generate("Log240314.tvkd", 8);
    // Minutes 360 to 839, which are the full hours 6 to 13.
    select("Log240315.tvkd", 6 * 60, 14 * 60 - 1);
    views_.gridWidth = 2000;
    LoadDay();
    for (const auto& w : day.workplaces) EXPECT_EQ(row(w.name)->E_In1CntSumR, piecesOfHours(w, 6, 13)) << w.name;
    // The file of the day before exists in the folder, yet a period that starts after midnight
    // must not load it.
    EXPECT_FALSE(DayRangeLoaded[0]);
    // Hours 6..13 visible, each (2000 - 120) / 9 wide: the count takes the hour the period ends in.
    std::vector<int> expected(25, 0);
    expected[0] = 120;
    // Integer division: 1880 / 9 gives 208 and the remaining 8 are left unused. The hours outside
    // the shift keep width 0.
    for (int h = 6; h <= 13; ++h) expected[static_cast<size_t>(h + 1)] = (2000 - 120) / 9;
    EXPECT_EQ(views_.widths, expected);

    // From noon of the day before to 11:59 of the selected day, with hour -12 as the start.
    select("Log240315.tvkd", -720, 719, -12);
    LoadDay();
    EXPECT_EQ(PrevDayFiName, "Log240314.tvkd");
    EXPECT_TRUE(DayRangeLoaded[0]);
    for (size_t i = 0; i < day.workplaces.size(); ++i) {
        const auto& w = day.workplaces[i];
        // Index i means the same workplace in both files because both were generated with the same
        // number of workplaces. The sum takes hours 12 to 23 from the earlier file and 0 to 11
        // from the selected one.
        EXPECT_EQ(row(w.name)->E_In1CntSumR, piecesOfHours(before.workplaces[i], 12, 23) + piecesOfHours(w, 0, 11))
            << w.name;
    }
    EXPECT_TRUE(aTvk_Hod[24].empty()) << "the day after stays as it was";
    // Inside a loaded day a workplace stays in every later hour with its last settings.
    const AnsiString first = daylog::WorkplaceName(0);
    // Hour 23 lies beyond the end of the period at 11:59, and hour -1 is the last one of the day
    // before.
    EXPECT_TRUE(hasHod(-1, first) && hasHod(23, first));
    EXPECT_EQ(hod(23, first).H_ColorSw, 1);
}

TEST_F(LoadDayTest, FromToReportDaysWithAMissingDayInBetween) {
    const auto d15 = generate("Log240315.tvkd", 15);
    const auto d17 = generate("Log240317.tvkd", 17);
    DaySet.ReportType = "ReportByMinutes";
    ReloadBitsActive = ReloadBitReport;
    // A night shift from 22:00 into the next day, whose file is missing both times.
    for (const char* day : {"Log240315.tvkd", "Log240317.tvkd"}) {
        // Minutes 1320 to 1799, eight hours of which six fall into the next day.
        select(day, 22 * 60, 30 * 60 - 1, 6);
        // Set anew before each load, since LoadDay takes the state from 2 to 1 once it is done
        // with a day.
        FromToRepState = 2;
        LoadDay();
        EXPECT_EQ(FromToRepState, 1) << day;
        EXPECT_FALSE(DayRangeLoaded[2]) << day;
        EXPECT_TRUE(aTvk_Hod[30].empty()) << day;
        const auto& truth = QString(day) == "Log240315.tvkd" ? d15 : d17;
        // With no file for the next day, just the two hours before midnight can contribute pieces.
        for (const auto& w : truth.workplaces) EXPECT_EQ(row(w.name)->E_In1CntSumR, piecesOfHours(w, 22, 23)) << day;
    }
    EXPECT_EQ(NextDayFiName, "Log240318.csv") << "a neighbour without a .tvkd file is looked for as .csv";
    EXPECT_EQ(views_.reports, (QStringList{"ReportByMinutes", "ReportByMinutes"}));
    // The end of the period is given within the day it falls in: 1799 - 1440 = 359, which is 5:59.
    EXPECT_EQ(RepMinTo, 359);

    DaySet.ReportType = "Nothing";
    // The end again lies in the next day, 1500 - 1440 = 60, so RepMinTo is worked out even when no
    // report is written.
    select("Log240317.tvkd", 0, 1500);
    FromToRepState = 2;
    LoadDay();
    EXPECT_EQ(views_.reports.size(), 2) << "no writer for an unknown type";
    // The state still moves on for an unknown type, just as it does after a written report.
    EXPECT_EQ(FromToRepState, 1);
    EXPECT_EQ(RepMinTo, 60);
}

TEST_F(LoadDayTest, CallsThatChangeNothing) {
    generate("Log240315.tvkd", 7, 2);
    // LoadDay returns before it touches the progress or the break button when there is no day to
    // choose from.
    LoadDay();  // an empty day list
    EXPECT_TRUE(views_.progress.positions.empty());
    EXPECT_TRUE(views_.breakShown.empty());

    select("Log240316.tvkd", 0, 1439);  // not in the data folder
    LoadDay();
    EXPECT_TRUE(aTvk_Eval.empty());

    StartLoadGuard = true;
    select("Log240315.tvkd", 0, 1439);
    LoadDay();
    EXPECT_EQ(aTvk_Eval.size(), 2u);
    // An exact comparison of times works here because Now() gives the same value in the load and
    // in the test.
    EXPECT_EQ(StartLoadGuardUntil, Now() + 30000.0 * OneMillisecond);
    // Emptied by hand so that a second read would show: it would bring the two workplaces back.
    aTvk_Eval.clear();
    views_.breakShown.clear();
    LoadDay();
    EXPECT_TRUE(aTvk_Eval.empty()) << "the same file under the start-up guard";
    // The skipped load still shows and hides the break button, unlike the call with an empty day
    // list.
    EXPECT_EQ(views_.breakShown, (std::vector<bool>{true, false}));
}

TEST_F(LoadDayTest, AFailureInsideIsReportedAndTheCursorRestored) {
    struct Throwing : RecordingViews {
        void LoadDay1Tvk() override { throw std::runtime_error("x"); }
    } views;
    views.dayList = {"Log240315.tvkd"};
    views.selected = "Log240315.tvkd";
    // Both hooks must point to the throwing object during the load and back to views_ before the
    // test ends, because the object is local to the test.
    InstallDayViews(&views);
    InstallDayFilter(&views);
    generate("Log240315.tvkd", 7, 1);
    LoadDay();
    EXPECT_NE(AlertsFlush().alerts.find("Any LoadDay error"), std::string::npos);
    // The exception is caught within LoadDay, which still lowers the busy state and puts the
    // progress back to 0.
    EXPECT_EQ(views.busy, (std::vector<bool>{true, false}));
    EXPECT_EQ(views.progress.positions.back(), 0);
    InstallDayViews(&views_);
    InstallDayFilter(&views_);
}

TEST_F(LoadDayTest, ActivityViewRunsTheActivities) {
    const auto truth = generate("Log240315.tvkd", 7);
    select("Log240315.tvkd", 0, 1439);
    views_.activityView = true;
    ActViewShown = true;
    KordelIniPresent = true;
    DaySet.ActToMain = true;
    DaySet.WebJsonToFile = true;
    LoadDay();
    // One activity can run several times, so the length of aActToTvk is compared with the sum of
    // all runs and not with the number of activities.
    int runs = 0;
    for (const auto& [act, n] : truth.runsPerActivity) runs += n;
    EXPECT_EQ(static_cast<int>(aActToTvk.size()), runs);
    for (const auto& [act, n] : truth.runsPerActivity)
        EXPECT_GE(LastByName(aAct_Eval, &TAct_eValDayRec::V_ActName, act), 0) << act;
    // As with workplaces, the settings and the evaluated activities have to match in number.
    EXPECT_EQ(aAct_Set.size(), aAct_Eval.size());
    EXPECT_TRUE(views_.calls.contains("ActivityGridsRefresh"));
    // The web output is not due at once but one second after the load.
    EXPECT_EQ(WebJsonDueTime, Now() + 1000.0 * OneMillisecond);
    EXPECT_FALSE(DayFiForceReload);
    bool anyToMain = false;
    for (const auto& e : aTvk_Eval) anyToMain = anyToMain || e.E_ActToMain;
    EXPECT_TRUE(anyToMain);
}

TEST_F(LoadDayTest, AReloadReachingIntoTheDayBeforeGivesTheFiguresOfTheFirstLoad) {
    generate("Log240315.tvkd", 7, 3);
    generate("Log240314.tvkd", 8, 3);
    // Counts only while working, and working derived from the counts: both rewrite the minutes
    // they read, so a neighbour kept from the first load must not be rewritten again.
    const AnsiString a = daylog::WorkplaceName(0), b = daylog::WorkplaceName(1);
    // The settings are put into aTvk_Set ahead of the first load, so that this load already
    // evaluates with them.
    TTvk_S_etDayRec s = DefaultTvkSettings(a);
    s.S_In1ifIn2on = true;
    s.S_No012WorkMode = 2;
    s.S_In12WorkMode = 2;
    s.S_In12WorkCntOff = 1.0;
    s.S_In12WorkCntOn = 2.0;
    aTvk_Set.push_back(s);
    // A virtual workplace with no records of its own in the day files: its counts come from the
    // formula over a and b, and its state from that of a. It therefore depends on the rows of two
    // other workplaces.
    TTvk_S_etDayRec v = DefaultTvkSettings("b - a");
    v.S_IfVirtThenRealA = a;
    v.S_IfVirtThenRealB = b;
    v.S_VirtFuncCnt = "b - a";
    v.S_VirtFuncStt = "A";
    aTvk_Set.push_back(v);

    // From 21:00 of the day before to 20:59 of the selected day, so the neighbour's last three
    // hours enter the figures.
    select("Log240315.tvkd", -180, 1259, -3);
    LoadDay();
    ASSERT_TRUE(DayRangeLoaded[0]);
    // A copy, because each later LoadDay fills aTvk_Eval again.
    const std::vector<TTvk_E_valDayRec> first = aTvk_Eval;
    ASSERT_NE(row("b - a"), nullptr);
    // Two reloads, so that a change which shows up or grows with the second one is caught as well.
    for (int reload = 1; reload <= 2; ++reload) {
        LoadDay();
        ASSERT_EQ(aTvk_Eval.size(), first.size());
        for (size_t i = 0; i < first.size(); ++i) {
            // Rows are paired by position, which also requires a reload to keep their order.
            const TTvk_E_valDayRec &was = first[i], &now = aTvk_Eval[i];
            SCOPED_TRACE(testing::Message() << "reload " << reload << ", " << was.E_TvkName);
            EXPECT_EQ(now.E_TvkName, was.E_TvkName);
            EXPECT_EQ(now.E_In1CntSumR, was.E_In1CntSumR);
            EXPECT_EQ(now.E_In2StatSum, was.E_In2StatSum);
            EXPECT_EQ(now.E_InXConOkSum, was.E_InXConOkSum);
            EXPECT_EQ(now.E_ColorPerc, was.E_ColorPerc);
        }
    }
}

}  // namespace
