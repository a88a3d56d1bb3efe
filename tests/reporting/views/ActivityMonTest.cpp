// The activity view on hand-made hours: its column widths, the speed of an activity, the hour
// detail with its workplaces, lines and sums, the properties, the summary detail and the period
// detail of one run (also one that crosses midnight or has not ended).
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uActivityMon.h"
#include "common/uTvgGlob.h"
#include "platform/Prompt.h"
#include "reporting/views/uAct_OdDoFok.h"
#include "reporting/views/uTarvexIni.h"

#include <QDir>
#include <QFile>
#include "tests/reporting/views/CellTestSupport.h"

namespace {

// The tests fill the global hour, evaluation, settings and run lists by hand, then call the
// functions that produce the view's texts. Those globals outlive a test, so what the base class
// does not know of is cleared in TearDown.
class ActivityMonTest : public celltest::CellTest {
protected:
    void SetUp() override {
        CellTest::SetUp();
        // The neighbouring days are set too, since a window may begin before midnight and then
        // shows hours of the previous file.
        SelDayFiName = "Log240315.tvkd", PrevDayFiName = "Log240314.tvkd", NextDayFiName = "Log240316.tvkd";
        lstDayList1.Items = {"Log240315.tvkd"};
        lstDayList1.ItemIndex = 0;
        // Now() is 15:00 in the tests below; a run without an end is counted up to this time.
        clock_.set(EncodeDateTime(2024, 3, 15, 15, 0, 0, 0));
    }
    void TearDown() override {
        lstDayList1 = TDayList{};
        ActHodSums = TActHodSums{};
        CellTest::TearDown();
    }
    // Workplace `name` in hour h ran activity a in minutes from..to, connected, working, 2 pieces a minute.
    TTvk_H_ourSumRec& ran(int h, const AnsiString& name, int a, int from, int to) {
        TTvk_H_ourSumRec& r = hour(h, name);
        for (int m = from; m <= to; ++m) {
            const size_t mm = static_cast<size_t>(m);
            r.H_InXConOk[mm] = 255, r.H_In2StatMin[mm] = 255, r.H_In1CntMinR[mm] = 2;
            // The index is added to the minute's list, so several activities can share one minute
            // of a workplace.
            r.H_ActNameNdx.edit(mm).push_back(a);
        }
        return r;
    }
};

TEST_F(ActivityMonTest, RowsSortedByNameAndOnlyRunningOnesWhenAsked) {
    for (const char* n : {"balení", "Seřízení", "Čištění", "Avizo"}) showActivity(AnU8(n));
    ActRowsApply();
    std::vector<AnsiString> names;
    for (const int32_t e : aAct_RowNdx) names.push_back(aAct_Eval[static_cast<size_t>(e)].V_ActName);
    // A plain byte comparison would put the lower-case balení after Seřízení; here it follows
    // Avizo.
    EXPECT_EQ(names, (std::vector<AnsiString>{"Avizo", AnU8("balení"), AnU8("Seřízení"), AnU8("Čištění")}))
        << "letter case ignored; letters beyond ASCII after it";
    TAct_M_MinSttRec m;
    // An activity counts as running while its last record is less than 120 seconds old: 119 is
    // kept and 120 is dropped.
    m.M_ActName = "Avizo", m.M_LastTime = Now() - 119 * OneSecond;
    aAct_MStt.push_back(m);
    m.M_ActName = AnU8("Seřízení"), m.M_LastTime = Now() - 120 * OneSecond;
    aAct_MStt.push_back(m);
    WinActShowRunAct = true;
    ActRowsApply();
    // The switch is global and is put back before the assertions, so a failing one cannot leave it
    // on for later tests.
    WinActShowRunAct = false;
    ASSERT_EQ(aAct_RowNdx.size(), 1u);
    EXPECT_EQ(aAct_Eval[static_cast<size_t>(aAct_RowNdx[0])].V_ActName, "Avizo");
}

TEST_F(ActivityMonTest, HourColumnsOfTheWindow) {
    struct Case {
        int from, to, gridWidth;
        int shownFirst, shownLast, width;
    };
    // A window ending at 14:00 still shows hour 14, so 6 to 14 are nine columns and 845 / 9 gives
    // 93 pixels. The last case shows eleven columns but divides by twelve, giving 70.
    const Case cases[] = {
        {360, 840, 1000, 6, 14, (1000 - 155) / 9},
        {360, 840, 155 + 9 * 65, 6, 14, 65},  // not wider than the columns need
        {0, 630, 1000, 0, 10, (1000 - 155) / 12},  // a window ending 10:30 shares as if hour 11 were shown
    };
    for (const Case& c : cases) {
        FtrMinFrom = c.from, FtrMinTo = c.to;
        const std::vector<int> w = ActColumnWidths(c.gridWidth, 155);
        // There is an entry for each hour of the day, and a width of 0 hides the hour.
        ASSERT_EQ(w.size(), 24u);
        for (int h = 0; h < 24; ++h)
            EXPECT_EQ(w[static_cast<size_t>(h)], h >= c.shownFirst && h <= c.shownLast ? c.width : 0) << c.to << " hour " << h;
    }
}

TEST_F(ActivityMonTest, SpeedOfAnActivityAgainstTheRequiredSpeed) {
    const int row = showActivity("Balení");
    TAct_eValDayRec& v = aAct_Eval.back();
    // 30 pieces in 10 minutes are 3,00 a minute, which is 75% of the required 4 and turns the bar
    // red.
    v.V_SpeedCntSumR = 30, v.V_SpeedUseInt = 10;
    aAct_Set.back().S_ActSpeedChe = true;
    aAct_Set.back().S_ActSpeedReq = 4;
    TActNameCell n = ActNameCellOf(row);
    EXPECT_EQ(n.Speed, QString::fromUtf8("prům.r.3,00 ks/min ~ 75%"));
    EXPECT_EQ(n.BarColor, celltest::col(clCellBarRed));
    // Without a required speed there is nothing to divide by: the percentage becomes a dash and
    // the bar stays green.
    aAct_Set.back().S_ActSpeedReq = 0;
    n = ActNameCellOf(row);
    EXPECT_EQ(n.Speed, QString::fromUtf8("prům.r.3,00 ks/min ~ -%"));
    EXPECT_EQ(n.BarColor, celltest::col(clCellBarGreen));
    aAct_Set.back().S_ActSpeedChe = false;
    EXPECT_TRUE(ActNameCellOf(row).Speed.isEmpty());
}

TEST_F(ActivityMonTest, HourDetailListsTheWorkplacesWithTheirSums) {
    const int row = showActivity("A");
    // Grid rows are one higher than activity indexes, and the hour records hold the index.
    const int a = row - 1;
    const char* names[] = {"P1", "P2", "P3", "P4", "P5"};
    // Each workplace starts a minute later and all end at 19, so they ran 10, 9, 8, 7 and 6
    // minutes; minute 14 is the first that all five share.
    for (int k = 0; k < 5; ++k) ran(23, names[k], a, 10 + k, 19);
    TTvk_H_ourSumRec& p1 = aTvk_Hod[23][0];
    p1.H_In2StatMin[12] = 0;  // P1 stood one minute
    TActHodFokTexts t;
    // The last two arguments are the clicked x and the column width. A click on the right edge, 65
    // of 65, falls on minute 60.
    ASSERT_TRUE(ActHodFokFill(24, row, 65, 65, t)) << "column 24 is hour 23";
    EXPECT_EQ(t.Scale.last(), "24:00");
    EXPECT_EQ(t.lbl10x, "15.3.2024 23h");
    EXPECT_EQ(t.MinX, 60);
    EXPECT_EQ(t.SelDT, 0.0) << "minute 60 cannot be encoded";
    EXPECT_EQ(t.TvkY, 4);
    EXPECT_EQ(t.Workplaces, QStringList({"P1", "P2", "P3", "P4", "P5"}));
    // Minute 14: all five ran it, one line above another; the fifth line red, not blue again.
    std::vector<TActHodLine> m14;
    for (const TActHodLine& l : t.Lines)
        if (l.Minute == 14) m14.push_back(l);
    ASSERT_EQ(m14.size(), 5u);
    EXPECT_EQ(m14[4].Slot, 4);
    EXPECT_EQ(ActLineColor(m14[4].Workplace), QColor(Qt::red));

    // Number 0 stands for all workplaces together; 1 and up are the single ones in list order.
    TActEvalCaptions c;
    ASSERT_TRUE(CapEvalSet(0, c));
    // 10 + 9 + 8 + 7 + 6 minutes, 2 pieces each; P1 worked 9 of its 10.
    EXPECT_EQ(QStringList({c.lbl10d, c.lbl13a, c.lbl14}), QStringList({"40", "80", "39"}));
    // P1 made 20 pieces in 9 working minutes: 20 / 9 is 2,22 a minute and 133,33 an hour. The
    // minute it stood still counts among its 10 minutes run.
    ASSERT_TRUE(CapEvalSet(1, c));
    EXPECT_EQ(QStringList({c.lbl10d, c.lbl13a, c.lbl14, c.lbl20a, c.lbl20c}),
              QStringList({"10", "20", "9", "133,33", "2,22"}));
    EXPECT_FALSE(CapEvalSet(6, c)) << "beyond the list";

    TActHodFokTexts none;
    EXPECT_FALSE(ActHodFokFill(10, row, 0, 65, none)) << "nobody ran it at 9:00";
}

TEST_F(ActivityMonTest, HourDetailOfTheDayBeforeAndTheClickedMinute) {
    // The window starts at 22:30 of the day before, so column 1 is hour -2 and column 2 is hour
    // -1, which is 23h of 14 March.
    FtrHourOfs = -2, FtrMinFrom = -90;
    const int row = showActivity("A");
    ran(-1, "P1", row - 1, 0, 59);
    TActHodFokTexts t;
    // 33 of 66 pixels is the middle of the hour, hence minute 30 and 23:30 as the chosen time.
    ASSERT_TRUE(ActHodFokFill(2, row, 33, 66, t));
    EXPECT_EQ(t.lbl10x, "14.3.2024 23h");
    EXPECT_EQ(t.lbl10a, "14.3.2024 23:00");
    EXPECT_EQ(t.lbl10c, "60");
    EXPECT_EQ(t.MinX, 30);
    EXPECT_EQ(t.SelDT, EncodeDateTime(2024, 3, 14, 23, 30, 0, 0));
}

TEST_F(ActivityMonTest, PropertiesByTheActivitysSettings) {
    const int row = showActivity("A");
    aAct_Eval.back().V_GroupNames = {"G1", "G2"};
    TAct_S_etDayRec& s = aAct_Set.back();
    // The two type numbers become the two words of lbl20, and 90 minutes become 1:30. A speed
    // interval of 0 means the whole stretch since the activity began.
    s.S_ActTypCre = 2, s.S_ActTypSrv = 3, s.S_ActEvalSw = true, s.S_Act100perc = 120, s.S_ActMaxLen = 90;
    s.S_ActRedPerc = 40, s.S_ActInsSw = true, s.S_ActInsLen = 15, s.S_ActInsPerc = 20, s.S_ActSpeedInt = 0;
    TActPracFokTexts t;
    ASSERT_TRUE(ActPracFokFill(row, t));
    EXPECT_EQ(t.edt12, "G1,G2,");
    EXPECT_EQ(t.lbl20, QString::fromUtf8("Nevýrobní,Prostoj"));
    EXPECT_EQ(t.Page, 1);
    EXPECT_EQ(QStringList({t.lbl16x, t.lbl4x, t.lbl43, t.lbl17}), QStringList({"120", "1:30", "ano", "15"}));
    EXPECT_EQ(t.lbl29, QString::fromUtf8("celý úsek od začátku aktivity"));
    // The same text object is filled again, so the page and type left from the first call must be
    // replaced when there are no settings.
    aAct_Set.clear();
    ASSERT_TRUE(ActPracFokFill(row, t));
    EXPECT_EQ(t.Page, 2);
    EXPECT_EQ(t.lbl20, "-");
}

TEST_F(ActivityMonTest, SummaryDetailOfAnActivity) {
    const int row = showActivity("A");
    TAct_eValDayRec& v = aAct_Eval.back();
    // The first time is known and the last is left unset, which is why one label shows 6:05 and
    // the other says it was not found.
    v.V_In1CntSumR = 120, v.V_In2StatSum = 60, v.V_InXConOkSum = 90, v.V_FirstTime = {6, 5};
    // Both end minutes belong to the window, so 360 to 839 are 480 minutes, shown as 8:00.
    FtrMinFrom = 360, FtrMinTo = 839;  // 6:00 - 13:59, shift 1 would be 0..7
    aActToTvk.push_back(celltest::runOf("A", "P1", EncodeDateTime(2024, 3, 15, 6, 5, 0, 0), EncodeDateTime(2024, 3, 15, 7, 0, 0, 0)));
    aActToTvk.push_back(celltest::runOf("B", "P1", EncodeDateTime(2024, 3, 15, 6, 5, 0, 0), EncodeDateTime(2024, 3, 15, 7, 0, 0, 0)));
    aActToTvk.push_back(celltest::runOf("A", "P2", EncodeDateTime(2024, 3, 15, 8, 0, 0, 0), -1.0));  // open: not listed
    aAct_Set.back().S_ActInsSw = true, aAct_Set.back().S_ActInsLen = 30;
    TActSumFokTexts t;
    ASSERT_TRUE(ActSumFokFill(row, t));
    EXPECT_EQ(t.lbl10a, "15.3.2024 6:00");
    EXPECT_EQ(t.lbl10g, "6:05");
    EXPECT_EQ(t.lbl10h, QString::fromUtf8("Nezjištěno"));
    EXPECT_EQ(t.lbl10c, "8:00");
    ASSERT_EQ(t.Runs.size(), 1);
    EXPECT_TRUE(t.Runs[0].startsWith("0 ")) << t.Runs[0].toStdString();
    EXPECT_TRUE(t.Runs[0].endsWith("   P1"));
    // The number before the first blank is the index into aActToTvk, so a selected line leads back
    // to its run even though other runs were left out of the list.
    EXPECT_EQ(RunIndexOf(t.Runs[0]), 0);
    EXPECT_EQ(RunIndexOf("7 x"), -1) << "beyond the runs";
    EXPECT_EQ(RunIndexOf("0"), -1) << "no blank";
    // 120 pieces over the 8 hours of the window are 15,00 an hour and 0,25 a minute; over the 60
    // minutes worked they are 120,00 and 2,00.
    EXPECT_EQ(QStringList({t.lbl13c, t.lbl13d, t.lbl13f, t.lbl13g}), QStringList({"15,00", "0,25", "120,00", "2,00"}));
    // 60 working minutes of 90 connected ones are 67%, or 40 minutes in each hour.
    EXPECT_EQ(QStringList({t.lbl14b, t.lbl14c, t.lbl14d}), QStringList({"1:00", "40", "67%"}));
    EXPECT_TRUE(t.SetUp);
    EXPECT_EQ(QStringList({t.lbl14h, t.lbl14i, t.lbl14j}), QStringList({"0:30", "7:00", "7 %"}));
    EXPECT_EQ(t.lbl18b, QString::fromUtf8("Nebyl vyvolán žádný alarm"));
    // With no minutes worked or connected, the rates and shares that would divide by them show
    // dashes.
    v.V_In2StatSum = 0, v.V_InXConOkSum = 0;
    ASSERT_TRUE(ActSumFokFill(row, t));
    EXPECT_EQ(QStringList({t.lbl13f, t.lbl13g, t.lbl14c, t.lbl14d}), QStringList({"---", "---", "---", "---"}));
}

TEST_F(ActivityMonTest, PeriodDetailOfOneRun) {
    struct Case {
        TDateTime begin, end;
        int from, to;
        const char* span;
    };
    const TDateTime day = EncodeDate(2024, 3, 15);
    // Both end minutes count, so even a run of 20 seconds is 0:01 and 14:30 to 15:00 is 0:31.
    // Across midnight the end goes on past 1440: 1:10 is 1510, and 1350 to 1510 are 161 minutes.
    const Case cases[] = {
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 0, 20, 0), 600, 600, "0:01"},  // one minute
        {day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 59, 0, 0), 600, 659, "1:00"},
        // Not ended: it runs until now (15:00).
        {day + EncodeTime(14, 30, 0, 0), -1.0, 870, 900, "0:31"},
        // Across midnight: the end is the next day's minute, never before the begin.
        {day - 1 + EncodeTime(22, 30, 0, 0), day + EncodeTime(1, 10, 0, 0), 1350, 1510, "2:41"},
    };
    const int row = showActivity("A");
    TAct_S_etDayRec& s = aAct_Set.back();
    s.S_MinOrCycl = true, s.S_Act100perc = 40, s.S_ActMaxLen = 30, s.S_ActGroups = {"G"};
    ran(10, "P1", row - 1, 0, 59);  // 60 minutes, 120 pieces
    for (const Case& c : cases) {
        // The list is replaced for each case, so the run is at index 0 every time.
        aActToTvk = {celltest::runOf("A", "P1", c.begin, c.end)};
        TActOdDoTexts t;
        ASSERT_TRUE(ActOdDoFill(0, t));
        SCOPED_TRACE(c.span);
        EXPECT_EQ(t.ActFOd, c.from);
        EXPECT_EQ(t.ActFDo, c.to);
        EXPECT_EQ(t.lbl10c, c.span);
        EXPECT_EQ(ActOdDoSetNdx, 0);
        EXPECT_EQ(t.edt12, "G,");
        EXPECT_EQ(t.lbl4, "P1");
    }
    // This run matches the hour filled above minute for minute, so the sums can be checked: 60
    // minutes at 2 pieces are 120, which is 300 % of the target of 40.
    aActToTvk = {celltest::runOf("A", "P1", day + EncodeTime(10, 0, 0, 0), day + EncodeTime(10, 59, 0, 0))};
    TActOdDoTexts t;
    ASSERT_TRUE(ActOdDoFill(0, t));
    EXPECT_EQ(ActOdDoEval.V_In1CntSumR, 120);
    EXPECT_EQ(QStringList({t.lbl13b, t.lbl13c, t.lbl13f, t.lbl14b, t.lbl14d}),
              QStringList({"120", "120,00", "120,00", "1:00", "100 %"}));
    EXPECT_EQ(QStringList({t.lbl15, t.lbl17, t.lbl18c}), QStringList({"300 %", "40", "0:30"}));
    // A target of 0 would be a divisor, so the share is shown as dashes while the fill still
    // succeeds.
    s.S_Act100perc = 0;
    ASSERT_TRUE(ActOdDoFill(0, t));
    EXPECT_EQ(t.lbl15, "---") << "a target of 0";
    // Without a settings entry the run can still be shown; just the values that come from the
    // settings turn to dashes.
    aAct_Set.clear();
    ASSERT_TRUE(ActOdDoFill(0, t));
    EXPECT_EQ(QStringList({t.lbl15, t.lbl16, t.lbl17, t.lbl18c}), QStringList({"---", "---", "---", "---"}));
    EXPECT_FALSE(ActOdDoFill(3, t));
}

TEST_F(ActivityMonTest, ThePlacementIsKeptWhenTheViewHides) {
    plat::RecordingPrompt prompt;
    plat::ScopedPrompt scoped(prompt);
    QDir().mkpath(CfgDirLo);
    // The arguments are top, left, width and height, in the order the file stores them. A
    // successful save says nothing to the user.
    ActViewPlacementSave(40, 30, 900, 400);
    QFile f(TarvexIniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("[fActivityMon]\r\nTop=40\r\nLeft=30\r\nWidth=900\r\nHeight=400\r\n"));
    EXPECT_TRUE(prompt.asked().empty());
    const QString saved = CfgDirLo;
    // The folder is not created on the way; the failed write is reported once with the full path.
    CfgDirLo = saved + "missing/";  // a folder that is not there
    ActViewPlacementSave(1, 2, 3, 4);
    // Restored before the assertions, because CfgDirLo is shared with the other tests.
    CfgDirLo = saved;
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_TRUE(prompt.asked()[0].text.endsWith("missing/Tarvex.ini"));
    EXPECT_EQ(prompt.asked()[0].icon, plat::PromptIcon::Error);
}

}  // namespace
