// The report window's logic without its widgets: the shown report's table read into the data
// table, the axis defaults of each report type, chart templates, the chart input and picture.
#include "common/uTvgGlob.h"
#include "platform/ExclusiveFile.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uReportWebBro.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// The parenthesis makes u8("...") a call of this function; without it, u8"..." would be the
// language's own literal prefix.
QString u8(const char* s) { return QString::fromUtf8(s); }

// Rows of `cols` cells: row 0 the headers "H1".., the others "r<i>c<j>".
TReportRows table(int rows, int cols) {
    TReportRows t;
    for (int i = 0; i < rows; ++i) {
        std::vector<QString> r;
        // Cells count from 1 so that the number in a cell equals its column in the data table,
        // where column 0 holds the markers. For example, table(3, 2) gives H1 H2, then r1c1 r1c2,
        // then r2c1 r2c2.
        for (int j = 1; j <= cols; ++j) r.push_back(i == 0 ? QString("H%1").arg(j) : QString("r%1c%2").arg(i).arg(j));
        t.push_back(r);
    }
    return t;
}

// Goes over all lines the table holds, so lines left blank or left over from an earlier report
// show up in a comparison.
QStringList column(const TReportTab& t, int col) {
    QStringList c;
    for (size_t i = 0; i < t.Lines.size(); ++i) c << t.Cell(int(i), col);
    return c;
}

// What the chart windows were asked for.
struct TFakeCharts : IReportCharts {
    // Keeps a copy of the input, so a test can look at it after the window's call has returned.
    void Refresh(bool threeD, const TReportChartInput& in) override {
        calls << QString("refresh %1").arg(threeD ? 3 : 2);
        input = in;
    }
    void Show(bool threeD) override { calls << QString("show %1").arg(threeD ? 3 : 2); }
    // Writes no file and returns the preset error, where an empty one means success. Only the file
    // name is recorded, because the temporary folder differs from run to run.
    QString SaveToBitmap(bool threeD, const QString& file) override {
        calls << QString("save %1 %2").arg(threeD ? 3 : 2).arg(QFileInfo(file).fileName());
        existedAtSave = QFile::exists(file);
        return error;
    }
    QStringList calls;
    TReportChartInput input;
    QString error;
    // Starts as true, so that false can only come from a save that found the file gone.
    bool existedAtSave = true;
};

// The window's logic reads global settings: the configuration folder, the report type, the
// by-hours switch and the two day lists. SetUp saves them and TearDown puts them back, so a test
// may set them freely without affecting the next one. The window w_ is new for each test, but
// inside a test it keeps its state from case to case unless the test replaces it.
class ReportWebBroTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedDir_ = CfgDirLo;
        savedType_ = DaySet.ReportType;
        savedAfterHours_ = ReportBasicAfterHours;
        savedOd_ = lstDayListOd, savedDo_ = lstDayListDo;
        // Templates are then looked for in the temporary folder. The slash at the end is needed
        // because file names are appended directly.
        CfgDirLo = tmp_.path() + "/";
        InstallReportCharts(&charts_);
    }
    void TearDown() override {
        // The installed pointer refers to a member of this fixture, so it has to be withdrawn
        // before the fixture is destroyed.
        InstallReportCharts(nullptr);
        CfgDirLo = savedDir_;
        DaySet.ReportType = savedType_;
        ReportBasicAfterHours = savedAfterHours_;
        lstDayListOd = savedOd_, lstDayListDo = savedDo_;
    }
    void writeTemplate(const QString& name, const std::string& body) {
        // A failed assertion here leaves only this helper. The calling test is marked as failed
        // but runs on.
        ASSERT_TRUE(testsupport::writeBytes(CfgDirLo + name, testsupport::iniBytes(body)));
    }
    QTemporaryDir tmp_;
    TFakeCharts charts_;
    TReportWebBro w_;
    QString savedDir_;
    AnsiString savedType_;
    bool savedAfterHours_ = false;
    TDayList savedOd_, savedDo_;
};

TEST_F(ReportWebBroTest, TheTableIsReadLineByLineWithMarkersFromTheHeaderLine) {
    DaySet.ReportType = "ReportBySummaryDetail";  // no default axes to get in the way
    struct Case {
        const char* name;
        TReportRows rows;
        int hedLine;
        QStringList markers;
        QStringList column1;
    };
    TReportRows gap = table(5, 3);
    // Six rows, five of them with cells. The empty one is passed over without using up a number,
    // so r2c1 gets marker 2 and the spare sixth line stays blank at the end.
    gap.insert(gap.begin() + 2, std::vector<QString>{});  // a row without cells
    const Case cases[] = {
        {"header line 2 of ten rows", table(10, 3), 2,
         {"-", "-", "No.", "1", "2", "3", "4", "5", "6", "7"},
         {"H1", "r1c1", "r2c1", "r3c1", "r4c1", "r5c1", "r6c1", "r7c1", "r8c1", "r9c1"}},
        {"a row without cells takes no line", gap, 0,
         {"No.", "1", "2", "3", "4", ""},
         {"H1", "r1c1", "r2c1", "r3c1", "r4c1", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be set before the read, because the markers are worked out from it while the
        // table is filled.
        w_.S.HedLine = c.hedLine;
        EXPECT_EQ(w_.PrepDataProc(&c.rows), "");
        EXPECT_EQ(column(w_.S.Tab, 0), c.markers);
        EXPECT_EQ(column(w_.S.Tab, 1), c.column1);
        EXPECT_TRUE(w_.S.DataReady);
    }
}

TEST_F(ReportWebBroTest, TheGridGrowsToTheWidestRowAndNeverShrinks) {
    DaySet.ReportType = "ReportBySummaryDetail";
    w_.S.Tab.Resize(3, 5);
    const TReportRows five = table(3, 5);
    EXPECT_EQ(w_.PrepDataProc(&five), "");
    EXPECT_EQ(w_.S.Tab.ColCount, 6) << "rows of 5 cells and the marker column";
    const TReportRows three = table(4, 3);
    EXPECT_EQ(w_.PrepDataProc(&three), "");
    // Three cells and the marker need four columns, yet the width stays at 6. The number of lines
    // does follow the new report, from 3 to 4. Columns 4 and 5 are now spare, and the last check
    // makes sure that the old H4 is gone from them.
    EXPECT_EQ(w_.S.Tab.ColCount, 6);
    EXPECT_EQ(w_.S.Tab.Lines.size(), 4u);
    EXPECT_EQ(w_.S.Axes[AxVY].Items, (QStringList{"[0] No.", "[1] H1", "[2] H2", "[3] H3"}))
        << "the columns of the narrower report only";
    EXPECT_EQ(w_.S.Tab.Cell(0, 4), "") << "no header left from the wider report";
}

TEST_F(ReportWebBroTest, ANarrowerReportAfterAWiderOneWithHeadersBelowTheTitleIsRead) {
    // The header line is not line 0: the wider report's extra columns have no header there.
    DaySet.ReportType = "ReportByActivities";
    w_.S.HedLine = 2;
    // Builds a report whose first rows are shorter than the rest: a title of one cell, a group row
    // of two, then the headers Sl1, Sl2 and so on in row 2. The width therefore cannot be taken
    // from the first row.
    auto titled = [](int cols) {
        TReportRows t = table(6, cols);
        t[0] = {u8("Sestava po aktivitách")};
        t[1] = {"P.", ""};
        for (int j = 0; j < cols; ++j) t[2][size_t(j)] = QString("Sl%1").arg(j + 1);
        return t;
    };
    const TReportRows wide = titled(9), narrow = titled(7);
    // The wide report has to come first, since only then does the narrow one meet columns left
    // from an earlier read.
    EXPECT_EQ(w_.PrepDataProc(&wide), "");
    // Nine headers and the marker column make ten entries; the narrow report below gives seven and
    // one.
    EXPECT_EQ(w_.S.Axes[AxVXa].Items.size(), 10);
    EXPECT_EQ(w_.PrepDataProc(&narrow), "");
    EXPECT_EQ(w_.S.Axes[AxVXa].Items.size(), 8);
    EXPECT_EQ(w_.S.Axes[AxVXa].Items.last(), "[7] Sl7");
    EXPECT_EQ(w_.S.Axes[AxVXa].Index, 2);
    // The default Y column 6 still fits the narrow report, whose columns run from 0 to 7, so no
    // axis is lost.
    EXPECT_EQ(w_.S.Axes[AxVY].Index, 6);
    EXPECT_EQ(w_.S.Axes[AxVZa].Index, 3);
    EXPECT_EQ(column(w_.S.Tab, 0), (QStringList{"-", "-", "No.", "1", "2", "3"}));
}

TEST_F(ReportWebBroTest, AFailedReadSaysWhy) {
    DaySet.ReportType = "ReportBasic";
    const TReportRows none;
    TReportRows firstCellEmpty = table(3, 8);
    // Only the first data cell is emptied and the headers stay. The number that ends the message
    // tells the two cases apart: 2 for this one, 3 for a missing header.
    firstCellEmpty[1][0] = "";
    TReportRows noHeader = table(3, 8);
    // Cell 3 of a row is column 4 of the data table, because of the marker column. That is why the
    // list checked at the end stops at "[3] H3".
    noHeader[0][3] = "";
    struct Case {
        const TReportRows* rows;
        const char* error;
    } cases[] = {
        {nullptr, "Chyba přístupu do tabulky sestava není zobrazena"},
        {&none, "Špatná délka tabulky 0"},
        {&firstCellEmpty, "Chyba při nastavení garafu Tabulka je prázdná 2"},
        {&noHeader, "Chyba při nastavení garafu Tabulka je prázdná 3"},
    };
    // The order of the cases matters: the axis list checked after the loop is the one left by the
    // last case, the missing header.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // The second argument appears only in the message for a null table. A table without rows
        // is reported by its length, 0, instead.
        EXPECT_EQ(w_.PrepDataProc(c.rows, u8("sestava není zobrazena")), u8(c.error));
    }
    EXPECT_EQ(w_.S.Axes[AxVXa].Items, (QStringList{"[0] No.", "[1] H1", "[2] H2", "[3] H3"}))
        << "the columns before the one without a header stay listed";
}

TEST_F(ReportWebBroTest, EachReportTypeGetsItsDefaultAxesOrTheErrorOfTheLastMissingColumn) {
    // Expected indexes are columns of the data table, with 0 for the markers and -1 for no choice.
    // A row of 5 cells gives columns 0 to 5, so for ReportBasic X at 5 just fits, while Y at 7
    // does not and becomes -1 with an error. With 6 cells, column 7 is still out of reach. Where
    // several columns are missing, as for ReportByIdentAndBreak with 3 cells, X, Y and Z all stay
    // at -1 but only one message comes back. A type without a default for an axis gives -1 and no
    // error.
    struct Case {
        const char* type;
        bool afterHours;
        int cols;  // cells per row
        int x, y, z;
        bool cheZb;
        int zb;
        bool cheZc;
        int zc;
        const char* error;
    } cases[] = {
        {"ReportBasic", true, 9, 2, 7, 5, false, -1, false, -1, ""},
        {"ReportBasic", false, 9, 5, 7, 1, false, -1, false, -1, ""},
        {"ReportBasic", false, 5, 5, -1, 1, false, -1, false, -1, "Chyba pži přiřazení indexu Základ, Cykly"},
        {"ReportBasic", false, 6, 5, -1, 1, false, -1, false, -1, "Chyba pži přiřazení indexu Základ, Cykly"},
        {"ReportShiftPlace", false, 9, 5, 7, 1, true, 2, true, -1, ""},
        {"ReportByMinutes", false, 9, 0, 7, -1, false, -1, false, -1, ""},
        {"RepWPlaceBreakTotalSum", false, 3, 2, -1, 1, false, -1, false, -1,
         "Chyba pži přiřazení indexu Po prpacovištích, Cykly"},
        {"ReportByActivities", false, 9, 2, 6, 3, false, -1, false, -1, ""},
        {"ReportByPlaceAndActiv", false, 2, 2, -1, -1, false, -1, false, -1,
         "Chyba pži přiřazení indexu Po pracovišťích a aktivitách, Cykly"},
        {"ReportBySummaryDetail", false, 9, -1, -1, -1, false, -1, false, -1, ""},
        {"ReportByIdentAndBreak", false, 9, 4, 6, 5, true, 3, true, 1, ""},
        {"ReportByIdentAndBreak", false, 3, -1, -1, -1, true, 3, true, 1,
         "Chyba pži přiřazení indexu Identy a prostoje, Identy"},
        {"ReportByIdentAndPlan", false, 9, 4, 6, 5, true, 3, true, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.cols));
        DaySet.ReportType = c.type;
        ReportBasicAfterHours = c.afterHours;
        // A new window for each case, so that an axis left from the case before cannot pass for a
        // default.
        w_ = TReportWebBro();
        // Both X join boxes are checked beforehand to show that the read clears them. Unchecked
        // from the start, they would prove nothing.
        w_.S.CheXb = w_.S.CheXc = true;
        const TReportRows rows = table(4, c.cols);
        const QString err = w_.PrepDataProc(&rows);
        // PrepDataProc puts its own prefix before the axis error; without an error the result is
        // wholly empty.
        EXPECT_EQ(err, c.error[0] ? u8("Chyba při nastavení garafu ") + u8(c.error) : QString());
        const TReportWebBroState& s = w_.S;
        EXPECT_EQ(s.Axes[AxVXa].Index, c.x);
        EXPECT_EQ(s.Axes[AxVY].Index, c.y);
        EXPECT_EQ(s.Axes[AxVZa].Index, c.z);
        EXPECT_EQ(s.CheZb, c.cheZb);
        EXPECT_EQ(s.Axes[AxVZb].Index, c.zb);
        EXPECT_EQ(s.CheZc, c.cheZc);
        EXPECT_EQ(s.Axes[AxVZc].Index, c.zc);
        EXPECT_FALSE(s.CheXb || s.CheXc);
        EXPECT_EQ(s.Axes[AxVXb].Index, -1);
    }
}

TEST_F(ReportWebBroTest, TheReportTypeSetsTitleOptionsChartAndTemplates) {
    // Of these four files only two may be offered. Template_Filtr.ini has no [ChartSet] section
    // and Jiny.ini lacks the Template_ prefix. Template_Aktivity.ini counts although [ChartSet] is
    // not its first section. The list holds the names without prefix and extension, with Aktivity
    // before Cykly although it was written later.
    writeTemplate("Template_Cykly.ini", "[ChartSet]\nGrXD=3\n");
    writeTemplate("Template_Filtr.ini", "[Filter]\nSelDayMode=1\n");
    writeTemplate("Jiny.ini", "[ChartSet]\nGrXD=2\n");
    writeTemplate("Template_Aktivity.ini", "[Glob]\n[ChartSet]\nNdxY=6\n");
    // Both lists hold the same two days. The from-day stays at entry 0, so to-day entry 0 means
    // one day and entry 1 means two. For ReportBasic two days call for the 3D chart, and so does
    // the by-hours switch; one day without it gives 2D.
    lstDayListOd.Items = lstDayListDo.Items = {"Log240313.tvkd", "Log240314.tvkd"};
    struct Case {
        const char* type;
        bool afterHours;
        int toDay;  // the to-day list's entry (the from-day list has entry 0)
        const char* title;
        int hedLine;
        bool sumOnly, sumSkip, yPlusOnly, threeD;
    } cases[] = {
        {"ReportBasic", true, 0, "Základní univerzální sestava", 0, false, false, false, true},
        {"ReportBasic", false, 0, "Základní univerzální sestava", 0, false, false, false, false},
        {"ReportBasic", false, 1, "Základní univerzální sestava", 0, false, false, false, true},
        {"ReportByMinutes", false, 0, "Základní sestava - po minutách", 0, false, false, false, false},
        {"RepWPlaceBreakTotalSum", false, 0, "Sestava po pracovištích, s prostoji a celkovými součty", 2, false, true, false, true},
        {"ReportByActivities", false, 0, "Sestava po aktivitách, s celkovými součty", 2, true, false, false, true},
        {"ReportByIdentAndPlan", false, 0, "Sestava podle aktivit typu Ident, obsahující čísla plánů", 1, false, false, true, true},
        {"NicTakoveho", false, 0, "??????", 0, false, false, false, true},  // the chart stays as it was
    };
    // The window is kept from case to case on purpose. The unknown type in the last case expects
    // the 3D chart that the case before it has set, so the order of the cases must stay.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.afterHours ? " by hours" : "") + " to " + std::to_string(c.toDay));
        DaySet.ReportType = c.type;
        ReportBasicAfterHours = c.afterHours;
        lstDayListOd.ItemIndex = 0;
        lstDayListDo.ItemIndex = c.toDay;
        // Leaves settings and an axis behind as if from an earlier report, so the checks below
        // show that DefaultForReport really resets them.
        w_.S.YMinAsHod = true;
        w_.S.Axes[AxVY] = {{"[0] No."}, 0};
        w_.DefaultForReport("Datum 15.3.2024");
        const TReportWebBroState& s = w_.S;
        EXPECT_EQ(s.Title, u8(c.title));
        EXPECT_EQ(s.Period, "Datum 15.3.2024");
        EXPECT_EQ(s.HedLine, c.hedLine);
        EXPECT_EQ(s.HedLineText, QString::number(c.hedLine));
        EXPECT_EQ(s.SumOnly, c.sumOnly);
        EXPECT_EQ(s.SumSkip, c.sumSkip);
        EXPECT_TRUE(s.XZTextOnly);
        EXPECT_EQ(s.YPlusOnly, c.yPlusOnly);
        EXPECT_FALSE(s.YMinAsHod);
        EXPECT_EQ(s.ThreeD, c.threeD);
        EXPECT_TRUE(s.Axes[AxVY].Items.isEmpty() && s.Axes[AxVY].Index == -1);
        EXPECT_EQ(s.Templates, (QStringList{"Aktivity", "Cykly"}));
    }
}

TEST_F(ReportWebBroTest, ThePeriodLineJoinsTheMainWindowsCaptionsAndEdits) {
    // The double space inside the caption is passed through as it is, and four spaces part the
    // date from the time.
    EXPECT_EQ(ReportPeriodText(u8("Datum"), "15.3.2024", u8("Čas  od"), "6:00", "do", "14:00", "hh:mm"),
              u8("Datum 15.3.2024    Čas  od 6:00 do 14:00 hh:mm"));
}

TEST_F(ReportWebBroTest, AChartTemplateSetsTheChoicesAndLeavesOutIndexesTheTableLacks) {
    DaySet.ReportType = "ReportBasic";
    ReportBasicAfterHours = false;
    const TReportRows rows = table(5, 7);  // 8 columns with the markers
    // The table must be read before the template is applied, because the template's indexes are
    // checked against its columns.
    ASSERT_EQ(w_.PrepDataProc(&rows), "");
    // The table has columns 0 to 7. NdxZb=7 is the last that fits, NdxZc=8 is the first that does
    // not, and NdxY=9 lies further out; the last two end up as -1.
    writeTemplate("Template_A.ini",
                  "[ChartSet]\nGrXD=3\nHedLine=1\nSumOnly=1\nSumSkip=0\nXZTextOnly=0\nYPlusOnly=1\nYMinAsHod=1\n"
                  "NdxXa=3\nCheXb=1\nNdxXb=4\nCheXc=0\nNdxXc=-1\nNdxY=9\nNdxZa=2\nCheZb=1\nNdxZb=7\nCheZc=1\nNdxZc=8\n");
    EXPECT_TRUE(w_.ChartSetApply(CfgDirLo + "Template_A.ini"));
    // A reference and not a copy, so the checks after the second template see the new state.
    const TReportWebBroState& s = w_.S;
    EXPECT_TRUE(s.ThreeD);
    EXPECT_EQ(s.HedLine, 1);
    EXPECT_EQ(s.HedLineText, "1");
    EXPECT_TRUE(s.SumOnly && !s.SumSkip && !s.XZTextOnly && s.YPlusOnly && s.YMinAsHod);
    EXPECT_EQ(s.Axes[AxVXa].Index, 3);
    EXPECT_TRUE(s.CheXb && !s.CheXc);
    EXPECT_EQ(s.Axes[AxVXb].Index, 4);
    EXPECT_EQ(s.Axes[AxVXc].Index, -1);
    EXPECT_EQ(s.Axes[AxVY].Index, -1) << "column 9 of a table of 8";
    EXPECT_EQ(s.Axes[AxVZa].Index, 2);
    EXPECT_EQ(s.Axes[AxVZb].Index, 7);
    EXPECT_EQ(s.Axes[AxVZc].Index, -1);

    // A template of nothing but the chart kind: the edit keeps its line, the rest is off.
    writeTemplate("Template_B.ini", "[ChartSet]\nGrXD=2\n");
    EXPECT_TRUE(w_.ChartSetApply(CfgDirLo + "Template_B.ini"));
    EXPECT_FALSE(s.ThreeD);
    EXPECT_EQ(s.HedLine, 1);
    EXPECT_FALSE(s.SumOnly || s.YPlusOnly || s.YMinAsHod || s.CheXb || s.CheZb);
    // An index the template does not name becomes -1; the 3 from the first template does not stay.
    EXPECT_EQ(s.Axes[AxVXa].Index, -1);
    // There is no such file, which the return value reports.
    EXPECT_FALSE(w_.ChartSetApply(CfgDirLo + "Template_Nic.ini"));
}

TEST_F(ReportWebBroTest, SwitchingTheChartKindRestoresTheDefaultAxes) {
    DaySet.ReportType = "ReportByIdentAndBreak";
    const TReportRows rows = table(5, 9);
    ASSERT_EQ(w_.PrepDataProc(&rows), "");
    // The chart has to be 3D first, so that the switch further down is a real change of kind.
    w_.ThreeDChosen(true);
    // There is no GrXD line here, and the chart stays 3D, as the check on ZEnabled confirms. The
    // three axes differ from the defaults of this report type, so it can be seen whether they were
    // dropped.
    writeTemplate("Template_A.ini", "[ChartSet]\nNdxXa=1\nNdxY=2\nNdxZa=3\n");
    w_.ChartSetApply(CfgDirLo + "Template_A.ini");
    ASSERT_TRUE(w_.S.ZEnabled());
    w_.ThreeDChosen(false);
    EXPECT_FALSE(w_.S.ZEnabled());
    EXPECT_EQ(w_.S.Axes[AxVXa].Index, 4) << "the template's choice is dropped";
    EXPECT_EQ(w_.S.Axes[AxVY].Index, 6);
}

TEST_F(ReportWebBroTest, TheHeaderLineEditTakesWholeLineNumbersOnly) {
    for (const char* bad : {"", "x", "1,5", "-1"}) {
        // A valid number is entered before each bad one, so the expected 2 does not rest on the
        // pass before.
        w_.HedLineEdited("2");
        w_.HedLineEdited(bad);
        EXPECT_EQ(w_.S.HedLine, 2) << bad;
        // The edit keeps what was typed even when it is no line number. Only the number in use is
        // held back.
        EXPECT_EQ(w_.S.HedLineText, bad);
    }
}

TEST_F(ReportWebBroTest, TheChartIsDrawnFromTheChoicesThatApplyToItsKind) {
    DaySet.ReportType = "ReportByIdentAndPlan";
    const TReportRows rows = table(4, 9);
    // This read also sets the default axes: X 4, Y 6 and Z 5, with 3 and 1 joined to Z. The
    // expected values below come from there, apart from the X joins set by hand.
    ASSERT_EQ(w_.PrepDataProc(&rows), "");
    w_.S.Title = "T", w_.S.Period = "P";
    w_.S.Axes[AxVXb].Index = 2;  // join box unchecked: not used
    w_.S.CheXc = true, w_.S.Axes[AxVXc].Index = 3;
    w_.S.YMinAsHod = w_.S.SumSkip = true;
    for (bool threeD : {false, true}) {
        // Set directly and not through ThreeDChosen, which restores the default axes on a change
        // of kind and would drop the X choices made above.
        w_.S.ThreeD = threeD;
        charts_.calls.clear();
        w_.ChartRefreshShow();
        // The chart has to be refreshed before it is shown, and both calls must go to the same
        // kind.
        EXPECT_EQ(charts_.calls, (QStringList{QString("refresh %1").arg(threeD ? 3 : 2), QString("show %1").arg(threeD ? 3 : 2)}));
        const TReportChartInput& in = charts_.input;
        EXPECT_EQ(in.Table.size(), 4u);
        // The chart gets the table with its marker column, so index 5 holds H5 and the axis
        // indexes can be used on it as they are.
        EXPECT_EQ(in.Table[0][5], "H5");
        EXPECT_EQ(in.Xa, 4);
        EXPECT_EQ(in.Xb, -1);
        EXPECT_EQ(in.Xc, 3);
        EXPECT_EQ(in.XaText, "[4] H4");
        EXPECT_EQ(in.XcText, "[3] H3");
        EXPECT_EQ(in.Y, 6);
        EXPECT_EQ(in.YText, "[6] H6");
        // In 2D the Z columns are passed as -1 although the window still holds its choices. The
        // second pass gets them back without a new read.
        EXPECT_EQ(in.Za, threeD ? 5 : -1);
        EXPECT_EQ(in.Zb, threeD ? 3 : -1);
        EXPECT_EQ(in.Zc, threeD ? 1 : -1);
        EXPECT_TRUE(in.YMinAsHod && in.SumSkip && !in.SumOnly);
        EXPECT_EQ(in.Title + in.Period, "TP");
    }
}

TEST_F(ReportWebBroTest, ThePictureReplacesAnOlderFileUnlessAnotherProgramHoldsIt) {
    const QString file = CfgDirLo + "graf.bmp";
    w_.S.ThreeD = true;
    EXPECT_EQ(w_.ChartSaveToBitmap(file), "");
    EXPECT_EQ(charts_.calls, QStringList{"save 3 graf.bmp"});

    ASSERT_TRUE(testsupport::writeBytes(file, "old"));
    charts_.calls.clear();
    EXPECT_EQ(w_.ChartSaveToBitmap(file), "");
    EXPECT_FALSE(charts_.existedAtSave) << "the older picture is deleted first";

    // The save before has deleted the file and the fake charts write none, so it has to be made
    // again.
    ASSERT_TRUE(testsupport::writeBytes(file, "old"));
    {
        // Holds the file open only within this block. Once it is released, the last save below can
        // delete the file and get as far as the charts.
        plat::ExclusiveFile held;
        ASSERT_EQ(held.openExisting(file), plat::ExclusiveFile::Status::Ok);
        charts_.calls.clear();
        // The prefix tells the step that failed: e1 for deleting the older file, e3 for an error
        // the charts returned.
        EXPECT_EQ(w_.ChartSaveToBitmap(file), "e1 Nelze odstranit");
        EXPECT_TRUE(charts_.calls.isEmpty()) << "no picture";
        EXPECT_EQ(testsupport::readBytes(file), "old");
    }
    charts_.error = "disk full";
    w_.S.ThreeD = false;
    EXPECT_EQ(w_.ChartSaveToBitmap(file), "e3 disk full");
    EXPECT_EQ(charts_.calls.last(), "save 2 graf.bmp");
}

// The report window as the automatic export drives it.
struct TRecordingWindow : IReportWindow {
    // Records the bare file name, while the save below records the path exactly as it was given.
    void ChartSetApply(const QString& f) override { calls << "apply " + QFileInfo(f).fileName(); }
    QString PrepData() override {
        calls << "prep";
        return prepError;
    }
    void ChartRefreshShow() override { calls << "refresh"; }
    QString ChartSaveToBitmap(const QString& f) override {
        calls << "save " + f;
        return saveError;
    }
    QStringList calls;
    QString prepError, saveError;
};

TEST_F(ReportWebBroTest, TheExportDrawsAndSavesThePictureEvenWhenTheTableCouldNotBeRead) {
    // The template is applied only after a read without error. After a failed read it is left out,
    // but the chart is still refreshed and saved. The errors come back in the order of the steps,
    // the read's before the picture's, and empty ones are not listed.
    struct Case {
        const char* prepError;
        const char* saveError;
        QStringList calls;
        QStringList errors;
    } cases[] = {
        {"", "", {"prep", "apply Template_A.ini", "refresh", "save g.bmp"}, {}},
        {"Špatná délka tabulky 0", "e3 x", {"prep", "refresh", "save g.bmp"}, {u8("Špatná délka tabulky 0"), "e3 x"}},
    };
    for (const Case& c : cases) {
        TRecordingWindow w;
        w.prepError = u8(c.prepError), w.saveError = c.saveError;
        EXPECT_EQ(ReportChartExport(w, "/t/Template_A.ini", "g.bmp"), c.errors);
        EXPECT_EQ(w.calls, c.calls);
    }
    TRecordingWindow w;
    ReportChartExport(w, "", "g.bmp");
    EXPECT_EQ(w.calls, (QStringList{"prep", "refresh", "save g.bmp"})) << "no template chosen";
}

TEST_F(ReportWebBroTest, ClearingKeepsTheHeadersAndMarkersAndDisablesTheChart) {
    DaySet.ReportType = "ReportBySummaryDetail";
    const TReportRows rows = table(3, 2);
    ASSERT_EQ(w_.PrepDataProc(&rows), "");
    w_.ReportClear();
    EXPECT_FALSE(w_.S.DataReady);
    EXPECT_EQ(w_.S.Tab.Lines[0], (QStringList{"No.", "H1", "H2"}));
    EXPECT_EQ(w_.S.Tab.Lines[1], (QStringList{"1", "", ""}));
    // The first data cell is now empty, hence number 2. The message lacks the prefix seen in other
    // tests, since that one is added by PrepDataProc and the axes are set directly here.
    EXPECT_EQ(w_.DefaultGrafAxesSet(), u8("Tabulka je prázdná 2"));
}

}  // namespace
