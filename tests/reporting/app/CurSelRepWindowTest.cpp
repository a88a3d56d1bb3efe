// "Právě vybraná sestava" offscreen over a generated day of operator, product and break runs:
// shown from the main window's menu it fills itself after its first paint, refills on
// "Aktualizovat" and on the pairing choice, and keeps its rows for report types without a table.
#include "reporting/app/ufActivityMon.h"
#include "reporting/app/ufCurSelRep.h"
#include "reporting/reports/uExportSet.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/reporting/reports/IdentDayLogSupport.h"
#include "tests/support/EventLoop.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

using apptest::MainWindowTest;

namespace {

class CurSelRepWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        saved_ = {aIdentHedSum, aIdentHedCntSum, ReportIdentSumCol, ReportParIndepWPlac};
        clock_.set(EncodeDateTime(2024, 3, 15, 15, 40, 12, 0));
        QDir().mkpath(cfgDirLo() + "LocalData");
        daylog::TGenOptions o;
        o.seed = 11;
        o.workplaces = 4;
        o.firstHour = 6, o.lastHour = 15;
        o.identRuns = true;
        ASSERT_TRUE(daylog::WriteDayLog(cfgDirLo() + "LocalData/Log240315.tvkd", o, &truth_));
        ASSERT_GT(truth_.identRuns.size(), 5u);
        ASSERT_TRUE(open());
        reptest::IdentRolesToConfig();
        tick();
        StartLoadGuard = false;
        // The day loaded again with its activities, as the activity view asks for it.
        win_->ProvozPodleAktivit();
        tick();
        win_->ActivityMon().hide();
        aIdentHedSum = {AnU8("Přestávka")};
        aIdentHedCntSum = {AnU8("Úklid")};
        ReportIdentSumCol = true;
    }
    void TearDown() override {
        std::tie(aIdentHedSum, aIdentHedCntSum, ReportIdentSumCol, ReportParIndepWPlac) = saved_;
        MainWindowTest::TearDown();
    }
    TfCurSelRep& rep() { return win_->CurSelRep(); }
    QString cell(int row, int col) { return rep().Grid()->model()->index(row, col).data().toString(); }
    int rows() { return rep().Grid()->model()->rowCount(); }
    QString count() { return rep().findChild<QLabel*>("lbl1")->text(); }

    daylog::TDayLogTruth truth_;
    std::tuple<std::vector<AnsiString>, std::vector<AnsiString>, bool, bool> saved_;
};

TEST_F(CurSelRepWindowTest, TheBreakTableFillsAtTheFirstPaintAndFollowsThePairing) {
    DaySet.ReportType = "ReportByIdentAndBreak";
    ASSERT_FALSE(rep().isVisible()) << "created with the program, not shown";
    win_->findChild<QAction*>("mniSelReport")->trigger();
    ASSERT_TRUE(rep().isVisible());
    EXPECT_FALSE(rep().isModal());
    ASSERT_TRUE(testsupport::spinUntil([&] { return rows() > 0; })) << "filled after the first paint";

    const int runs = static_cast<int>(truth_.identRuns.size());
    EXPECT_EQ(rep().Title(), QString::fromUtf8(kReportTypes[7].Caption));
    ASSERT_EQ(rows(), runs);
    EXPECT_EQ(count(), QString::number(runs));
    EXPECT_EQ(rep().Grid()->model()->columnCount(), 9 + 2 + 1 + 2);
    QHeaderView* head = rep().Grid()->horizontalHeader();
    EXPECT_EQ(head->model()->headerData(12, Qt::Horizontal).toString(), QString::fromUtf8("Úklid Četnost"));
    const int widths[] = {64, 100, 64, 64, 64};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(head->sectionSize(c), widths[c]) << c;
    for (int i = 0; i < runs; ++i) {
        EXPECT_EQ(cell(i, 3), Wi(truth_.identRuns[static_cast<size_t>(i)].workplace)) << i;
        EXPECT_EQ(cell(i, 4), Wi(truth_.identRuns[static_cast<size_t>(i)].oper)) << i;
        EXPECT_EQ(cell(i, 8), QString::number(truth_.identRuns[static_cast<size_t>(i)].minutes)) << i;
    }
    rep().resize(900, 360);
    testsupport::SaveShot(rep(), "tarvex-cursel-break");

    // A column the user widened keeps its width through a refill.
    head->resizeSection(3, 150);
    // "souběhy 2 a více" refills at once: any two activities that run together.
    rep().findChild<QRadioButton*>("rb2")->click();
    EXPECT_TRUE(IdentTabParamsNow().Concurrent);
    EXPECT_EQ(head->sectionSize(3), 150);
    int withBreak = 0;
    for (int i = 0; i < rows(); ++i) {
        EXPECT_LT(WiToAn(cell(i, 4)), WiToAn(cell(i, 5))) << i;
        for (const char* b : {"Přestávka", "Úklid"})
            if (cell(i, 4) == QString::fromUtf8(b) || cell(i, 5) == QString::fromUtf8(b)) ++withBreak;
    }
    EXPECT_GT(withBreak, 0) << "breaks pair with what runs beside them";
    rep().findChild<QRadioButton*>("rb1")->click();
    EXPECT_EQ(rows(), runs);

    // A type without a preview table changes the title only.
    DaySet.ReportType = "ReportByActivities";
    rep().findChild<QPushButton*>("btn1")->click();
    EXPECT_EQ(rep().Title(), QString::fromUtf8("Sestava po aktivitách, s celkovými součty"));
    EXPECT_EQ(rows(), runs);

    // Closed with "souběhy 2 a více" chosen, the builds pair operators with products again and
    // leave the grid as it was.
    rep().findChild<QRadioButton*>("rb2")->click();
    rep().close();
    EXPECT_FALSE(IdentTabParamsNow().Concurrent);
    SelPlaceList.clear();
    IdentBreakTabFill(IdentTabParamsNow());
    EXPECT_EQ(rows(), runs);
}

TEST_F(CurSelRepWindowTest, ThePlanTableShowsRunsWithTheirNumbersOnUpdate) {
    DaySet.ReportType = "ReportByIdentAndPlan";
    ReportParIndepWPlac = true;
    win_->findChild<QAction*>("mniSelReport")->trigger();
    ASSERT_TRUE(testsupport::spinUntil([&] { return rows() > 0; }));
    EXPECT_EQ(rep().Title(), QString::fromUtf8(kReportTypes[8].Caption));
    EXPECT_EQ(rep().Grid()->model()->columnCount(), 10);
    EXPECT_EQ(rep().Grid()->model()->headerData(9, Qt::Horizontal).toString(), QString::fromUtf8("Plán"));
    // By activity runs every row names the runs: "name(number)" with a number of a real run.
    for (int i = 0; i < rows(); ++i) {
        EXPECT_TRUE(cell(i, 4).endsWith(")") && !cell(i, 4).endsWith("(0)")) << cell(i, 4).toStdString();
        EXPECT_TRUE(cell(i, 5).endsWith(")") && !cell(i, 5).endsWith("(0)")) << cell(i, 5).toStdString();
    }
    EXPECT_EQ(count(), QString::number(rows()));
    rep().resize(900, 360);
    testsupport::SaveShot(rep(), "tarvex-cursel-plan");

    // "Aktualizovat" builds again from the selection as it is now.
    SelPlaceList.clear();
    rep().findChild<QPushButton*>("btn1")->click();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 3), QString());
    EXPECT_EQ(count(), "0");
}

}  // namespace
