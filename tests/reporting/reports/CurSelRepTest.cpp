// The current-selection preview without its window: what it shows for each report type, the
// grids of the two Ident tables over a generated day, and the pairing mode it chooses for the
// Ident builds while it is shown.
#include "reporting/reports/uCurSelRep.h"
#include "reporting/reports/uExportSet.h"
#include "tests/reporting/reports/IdentDayLogSupport.h"
#include "tests/reporting/reports/IdentTabTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <string>
#include <tuple>

namespace {

// What the preview window was asked to show.
struct RecordingView : ICurSelRepView {
    void ShowTitle(const QString& title) override { titles.push_back(title); }
    void ShowGrid(const TCurSelGrid& grid) override {
        // A grid's title goes into the same list, so titles.back() is the latest title whichever
        // call brought it, while grids grows only when a table is shown.
        titles.push_back(grid.Title);
        grids.push_back(grid);
    }
    std::vector<QString> titles;
    std::vector<TCurSelGrid> grids;
};


// Fills the preview through FillSelRep and reads back what it asked the recording view to show.
// SetUp installs the view, marks the preview as shown with pairing by role, and loads a generated
// day whose true runs are kept in truth as the measure for the grids. The report options are
// globals, so they are saved before a test and put back after it.
class CurSelRepTest : public reptest::IdentDayLogTest {
protected:
    void SetUp() override {
        IdentDayLogTest::SetUp();
        saved_ = {ReportIdentSumCol, ReportParIndepWPlac, aIdentHedSum, aIdentHedCntSum};
        InstallCurSelRepView(&view);
        CurSelRepState = {true, false};
        daylog::TGenOptions o;
        o.workplaces = 4;
        o.firstHour = 6, o.lastHour = 23;
        o.seed = 7;
        loadIdentDay(file, o, truth);
        // Guards the tests below: with hardly any runs their row-by-row checks would pass without
        // showing much.
        ASSERT_GT(truth.identRuns.size(), 10u);
        SelPlaceList.clear();
        // "1" marks a workplace as chosen; entries with "0" are left out of the build parameters.
        for (int i = 0; i < o.workplaces; ++i) SelPlaceList.push_back({daylog::WorkplaceName(i), "1"});
    }
    void TearDown() override {
        // The view is a member of this fixture, so the global pointer to it has to go before the
        // fixture does.
        InstallCurSelRepView(nullptr);
        CurSelRepState = {};
        // Assigns by position, so the order must match the one used when saving.
        std::tie(ReportIdentSumCol, ReportParIndepWPlac, aIdentHedSum, aIdentHedCntSum) = saved_;
        IdentDayLogTest::TearDown();
    }
    // Returns a reference into view.grids. The next table shown may move that vector's storage, so
    // a test that fills again while it still needs the earlier grid takes a copy.
    const TCurSelGrid& fill(const char* type) {
        DaySet.ReportType = type;
        const size_t before = view.grids.size();
        FillSelRep();
        EXPECT_EQ(view.grids.size(), before + 1) << type << " shows a table";
        return view.grids.back();
    }

    const char* file = "Log240314.tvkd";
    daylog::TDayLogTruth truth;
    RecordingView view;
    const AnsiString pause = AnU8("Přestávka"), cleaning = AnU8("Úklid");

private:
    std::tuple<bool, bool, std::vector<AnsiString>, std::vector<AnsiString>> saved_;
};

TEST_F(CurSelRepTest, TheBreakGridShowsEachRunWithItsBreakColumns) {
    struct Case {
        bool sumCol;
        int columns;
    };
    // One sum-only column and two count-and-sum columns: 9 + 1 + 4, and the two totals.
    for (const Case c : {Case{false, 14}, Case{true, 16}}) {
        SCOPED_TRACE(c.columns);
        ReportIdentSumCol = c.sumCol;
        aIdentHedSum = {pause};
        aIdentHedCntSum = {cleaning, "Porucha"};
        const TCurSelGrid& g = fill("ReportByIdentAndBreak");
        EXPECT_EQ(g.Title, U("Sestava podle aktivit typu Ident, obsahující souhrny prostojů"));
        // One line per run plus the header line. RowCount leaves the header out.
        ASSERT_EQ(g.Lines.size(), truth.identRuns.size() + 1);
        EXPECT_EQ(g.RowCount, static_cast<int>(truth.identRuns.size()));
        // Fatal on purpose: the comparison below reads columns 2, 6 and 7 by index.
        for (const QStringList& line : g.Lines) ASSERT_EQ(line.size(), c.columns);

        QStringList head = {"", U("Datum a čas"), U("Směna"), U("Pracoviště"), "Obsluha", "Ident", "Cykly", U("Výroba"),
                            U("Celkový čas")};
        // The two totals stand between the nine fixed columns and the columns of the named
        // activities.
        if (c.sumCol) head << U("Celkem Četnost") << "Celkem Suma";
        head << U("Přestávka Suma") << U("Úklid Četnost") << U("Úklid Suma") << U("Porucha Četnost") << "Porucha Suma";
        EXPECT_EQ(g.Lines[0], head);

        for (size_t i = 0; i < truth.identRuns.size(); ++i) {
            const daylog::TIdentRunTruth& t = truth.identRuns[i];
            const QStringList& line = g.Lines[i + 1];
            SCOPED_TRACE("run " + std::to_string(i));
            // A run without the named activity shows 0, not an empty cell.
            const auto at = [](const std::map<AnsiString, int>& m, const AnsiString& k) {
                const auto it = m.find(k);
                return QString::number(it == m.end() ? 0 : it->second);
            };
            int len = 0, cnt = 0;
            // The totals add up every break of the run, also those without a column of their own,
            // so they can exceed the sum of the named columns.
            for (const auto& [name, n] : t.breakMinutes) len += n;
            for (const auto& [name, n] : t.breakStretches) cnt += n;
            // Minutes count from midnight and both parts are padded to two digits: 605 gives
            // 10:05.
            const QString start =
                QString("2024-03-14 %1:%2").arg(t.firstMinute / 60, 2, 10, QChar('0')).arg(t.firstMinute % 60, 2, 10, QChar('0'));
            // Shift, cycles and production are copied from the line itself, so the comparison
            // covers the other columns.
            QStringList want = {QString::number(i + 1), start, line[2], Wi(t.workplace), Wi(t.oper), Wi(t.prod), line[6],
                                line[7], QString::number(t.minutes)};
            if (c.sumCol) want << QString::number(cnt) << QString::number(len);
            // "Porucha" is expected at zero in every run of this day, for the count and for the
            // sum.
            want << at(t.breakMinutes, pause) << at(t.breakStretches, cleaning) << at(t.breakMinutes, cleaning) << "0"
                 << "0";
            EXPECT_EQ(line, want);
        }
    }
}

TEST_F(CurSelRepTest, AnEmptyTableShowsItsHeadersAndOneEmptyLine) {
    // With no workplace chosen the build finds no runs, whatever the loaded day holds.
    SelPlaceList.clear();
    for (const char* type : {"ReportByIdentAndBreak", "ReportByIdentAndPlan"}) {
        SCOPED_TRACE(type);
        const TCurSelGrid& g = fill(type);
        // Lines has two entries although RowCount is 0: the header and a blank line as wide as the
        // header.
        ASSERT_EQ(g.Lines.size(), 2u);
        EXPECT_EQ(g.RowCount, 0);
        EXPECT_FALSE(g.Lines[0][1].isEmpty());
        EXPECT_EQ(g.Lines[1], QStringList(g.Lines[0].size(), QString()));
    }
}

TEST_F(CurSelRepTest, OtherTypesOnlyChangeTheTitle) {
    // A copy, to be compared after the later fills.
    const TCurSelGrid shown = fill("ReportByIdentAndBreak");
    struct Case {
        const char* type;
        const char* title;
    };
    // "ReportByIdent" is only the beginning of two known names and must not be taken for either.
    // Like the empty type it shows question marks.
    for (const Case c : {Case{"ReportByActivities", "Sestava po aktivitách, s celkovými součty"},
                         Case{"ReportBasic", "Základní univerzální sestava"},
                         Case{"ReportBySummaryDetail", "Sestava souhrnných detailů po pracovištích - za vybrané období"},
                         Case{"ReportByIdent", "?????"}, Case{"", "?????"}}) {
        SCOPED_TRACE(c.type);
        DaySet.ReportType = c.type;
        FillSelRep();
        EXPECT_EQ(view.titles.back(), U(c.title));
        ASSERT_EQ(view.grids.size(), 1u) << "the grid keeps the rows it showed";
    }
    EXPECT_EQ(view.grids.back().Lines, shown.Lines);
}

TEST_F(CurSelRepTest, ThePairingModeHoldsWhileThePreviewIsShown) {
    aIdentHedCntSum = {cleaning};
    const TCurSelGrid byRole = fill("ReportByIdentAndBreak");
    ASSERT_EQ(byRole.Lines.size(), truth.identRuns.size() + 1);

    // "souběhy 2 a více": any two activities that run together make a row, the breaks too,
    // named in ordinal order.
    CurSelRepState.Concurrent = true;
    const TCurSelGrid together = fill("ReportByIdentAndBreak");
    int withBreak = 0;
    // Starts at 1 to pass over the header line.
    for (size_t i = 1; i < together.Lines.size(); ++i) {
        const AnsiString first = WiToAn(together.Lines[i][4]), second = WiToAn(together.Lines[i][5]);
        // Strictly less, which also rules out a row that pairs an activity with itself.
        EXPECT_LT(first, second);
        if (first == pause || second == pause || first == cleaning || second == cleaning) ++withBreak;
    }
    EXPECT_GT(withBreak, 0);
    EXPECT_TRUE(IdentTabParamsNow().Concurrent) << "a report run started now pairs the same way";

    // Closed, the window is refilled no more and the builds pair operators with products.
    CurSelRepState.Visible = false;
    EXPECT_FALSE(IdentTabParamsNow().Concurrent);
    // The build is called directly, past the preview, which is why the view still holds just the
    // two grids from above.
    IdentBreakTabFill(IdentTabParamsNow());
    EXPECT_EQ(aIdentAndBreak.size(), truth.identRuns.size());
    EXPECT_EQ(view.grids.size(), 2u);
}

TEST_F(CurSelRepTest, ParamsNowTakeTheFilterAndTheOptions) {
    // Minutes relative to the loaded day's midnight: -120 is 22:00 on the day before, 600 is
    // 10:00.
    FtrMinFrom = -120, FtrMinTo = 600;
    SelPlaceList = {{"L1", "1"}, {"L2", "0"}, {"L3", "1"}};
    aIdentHedSum = {pause};
    aIdentHedCntSum = {cleaning};
    const TIdentTabParams p = IdentTabParamsNow();
    EXPECT_EQ(p.MinFrom, -120);
    EXPECT_EQ(p.MinTo, 600);
    EXPECT_EQ(p.SelPlaces, (std::vector<AnsiString>{"L1", "L3"}));
    EXPECT_EQ(p.HedSum, aIdentHedSum);
    EXPECT_EQ(p.HedCntSum, aIdentHedCntSum);
    EXPECT_EQ(p.DayFiName, file) << "the rows are dated by the day being loaded";
}

// The plan grid's cells over a small day made by hand: names with their run numbers and the
// plan numbers of the notes.
class CurSelRepPlanTest : public identtest::IdentTabTest {
protected:
    void SetUp() override {
        IdentTabTest::SetUp();
        savedPar_ = ReportParIndepWPlac;
        InstallCurSelRepView(&view);
        CurSelRepState = {true, false};
        // The preview builds from the filter and the day being loaded.
        SelDayFiName = p.DayFiName;
        // A single workplace, so that the expected grid is one row.
        SelPlaceList = {{"L1", "1"}};
        DaySet.ReportType = "ReportByIdentAndPlan";
    }
    void TearDown() override {
        InstallCurSelRepView(nullptr);
        CurSelRepState = {};
        ReportParIndepWPlac = savedPar_;
        SelPlaceList.clear();
        IdentTabTest::TearDown();
    }
    RecordingView view;
    bool savedPar_ = false;
};

TEST_F(CurSelRepPlanTest, ThePlanGridNamesRunsAndPlans) {
    using identtest::T;
    run("L1", "Novak", 17, T(9, 50), T(10, 10));
    run("L1", "Kolo", 5, T(9, 50), T(10, 10));
    // The run covers 9:50 to 10:10 with both ends counted, which is 21 minutes. At 2 cycles a
    // minute that makes the 42 in the expected row.
    work("L1", T(9, 50), T(10, 10), 2);
    // The run touches hours 9 and 10, so both notes belong to it. The plan cell drops the "#" and
    // puts a comma after each number, the last one too: "4711,12,".
    note("L1", 9, "#4711");
    note("L1", 10, "#12");
    struct Case {
        bool byRuns;
        const char *oper, *prod;
    };
    // The same runs are shown twice: without ReportParIndepWPlac the number in brackets is 0, with
    // it the cells carry run numbers 17 and 5.
    for (const Case c : {Case{false, "Novak(0)", "Kolo(0)"}, Case{true, "Novak(17)", "Kolo(5)"}}) {
        SCOPED_TRACE(c.byRuns);
        ReportParIndepWPlac = c.byRuns;
        FillSelRep();
        ASSERT_FALSE(view.grids.empty());
        const TCurSelGrid& g = view.grids.back();
        EXPECT_EQ(g.Title, U("Sestava podle aktivit typu Ident, obsahující čísla plánů"));
        ASSERT_EQ(g.Lines.size(), 2u);
        EXPECT_EQ(g.Lines[0].size(), 10);
        EXPECT_EQ(g.Lines[0][9], U("Plán"));
        EXPECT_EQ(g.Lines[1], QStringList({"1", "2024-03-15 09:50", "2", "L1", c.oper, c.prod, "42", "21", "21", "4711,12,"}));
    }
}

}  // namespace
