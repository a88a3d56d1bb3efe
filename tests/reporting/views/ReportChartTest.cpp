// The report charts without a window: which table lines become points, their values and labels,
// the series and categories of the 3D chart, the titles, the view, and cells that hold no number.
#include "platform/FormatSettings.h"
#include "reporting/views/uReportGraf.h"

#include <gtest/gtest.h>

namespace {

// Builds small report tables in memory, passes them to the 2D and 3D chart builders and compares
// the points, categories, series and titles that come back. identTable supplies a table together
// with a default choice of columns, and each test adjusts that input before building. A point's X
// is an index into the chart's Categories, so the two have to be checked together. Number parsing
// depends on the process-wide format settings, which the fixture switches to Czech for each test
// and then restores.
QString U(const char* s) { return QString::fromUtf8(s); }

class ReportChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old settings must be saved before the switch, otherwise TearDown would restore the
        // Czech ones and later tests in the same process would inherit them.
        saved_ = plat::DefaultFormatSettings();
        plat::SetDefaultFormatSettings(plat::FormatSettings::Czech());
    }
    void TearDown() override { plat::SetDefaultFormatSettings(saved_); }

    // A table of the Ident report's shape: header on line 0, then numbered lines of
    // date, workplace, operator, product and cycles.
    static TReportChartInput identTable(std::initializer_list<QStringList> lines) {
        TReportChartInput in;
        in.Table.push_back({"No.", "Datum", U("Pracoviště"), "Obsluha", "Ident", "Cykly"});
        int n = 1;
        // The running number goes in front as column 0, which is what makes a line count as data.
        // It also shifts the caller's fields by one, so the first field given is column 1.
        for (const QStringList& l : lines) in.Table.push_back(QStringList{QString::number(n++)} + l);
        // Column choices are indexes into the whole line including the number: 3 is the operator,
        // 5 the cycles and 4 the product that splits the 3D series.
        in.Xa = 3, in.XaText = "[3] Obsluha";
        in.Y = 5, in.YText = "[5] Cykly";
        in.Za = 4;
        in.Title = "Identy", in.Period = "Datum 15.03.2024";
        return in;
    }
    static std::vector<double> ys(const TReportChartSeries& s) {
        std::vector<double> v;
        for (const TReportChartPoint& p : s.Points) v.push_back(p.Y);
        return v;
    }
    static std::vector<double> xs(const TReportChartSeries& s) {
        std::vector<double> v;
        for (const TReportChartPoint& p : s.Points) v.push_back(p.X);
        return v;
    }
    plat::FormatSettings saved_;
};

TEST_F(ReportChartTest, CellsAreRealNumbersInTheLocalesForm) {
    struct Case {
        const char* cell;
        std::optional<double> value;
    };
    // Comma and point both work as the decimal sign, and ordinary or no-break spaces are ignored,
    // so " 1 234 " gives 1234. The whole cell must be a number: "12,5 %" is refused rather than
    // read as 12.5. The no-break space literal is split before the 7 because the hex escape would
    // otherwise take the 7 as another digit.
    const Case cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {"42", 42}, {" 1 234 ", 1234}, {"\xC2\xA0" "7", 7}, {"-3,25", -3.25},
        {"", std::nullopt}, {"1:30", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt},
        {"12,5 %", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"-", std::nullopt}, {"3-4", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ChartCellNumber(U(c.cell)), c.value) << c.cell;
}

TEST_F(ReportChartTest, MinutesAsHoursAndMinutes) {
    // Minutes have two digits and the sign stands in front of the hours. 59.999 minutes must be
    // rounded before hours and minutes are separated: it becomes 60, which then gives 1:00.
    const std::pair<double, const char*> cases[] = {{1.5, "1:30"}, {2.5, "2:30"}, {0, "0:00"}, {10 + 5.0 / 60, "10:05"},
                                                    {-1.5, "-1:30"}, {59.999 / 60, "1:00"}};  // never "0:60"
    for (const auto& [hours, label] : cases) EXPECT_EQ(HoursLabel(hours), label) << hours;

    TReportChartInput in = identTable({{"15.3.", "Lis 1", "Novak", "A1", "90"}});
    // The cell is taken as minutes and divided by 60, so 90 becomes 1.5. The left title changes to
    // "Hodiny" as well, replacing the column's own text.
    in.YMinAsHod = true;
    for (bool threeD : {false, true}) {
        const TReportChart c = ReportChart(threeD, in, TReportChartKind::Bar);
        ASSERT_EQ(c.Series.size(), 1u);
        ASSERT_EQ(c.Series[0].Points.size(), 1u);
        EXPECT_DOUBLE_EQ(c.Series[0].Points[0].Y, 1.5);
        EXPECT_EQ(c.Series[0].Points[0].Label, "1:30");
        EXPECT_EQ(c.LeftTitle, "Hodiny");
    }
}

TEST_F(ReportChartTest, TitlesAndTheViewOfEachKind) {
    TReportChartInput in = identTable({{"15.3.", "Lis 1", "Novak", "A1", "5"}});
    // The extra columns are chosen against the table's order, 3 then 2 then 1, so the joined title
    // and category below prove that the order of choice decides.
    in.Xb = 2, in.XbText = U("[2] Pracoviště");
    in.Xc = 1, in.XcText = "[1] Datum";
    for (int k = 0; k < ReportChartKindNames().size(); ++k) {
        const TReportChartKind kind = ReportChartKindOf(ReportChartKindNames()[k]);
        // A kind's position in the name list has to equal its enum value. A new kind must
        // therefore be inserted at the same place in both.
        EXPECT_EQ(static_cast<int>(kind), k);
        const TReportChart c = ReportChart2D(in, kind);
        const bool pie = kind == TReportChartKind::Pie;
        EXPECT_EQ(c.Orthogonal, !pie) << k;
        EXPECT_EQ(c.Perspective, pie ? 0 : 11);
        EXPECT_EQ(c.Elevation, pie ? 315 : 0);
        EXPECT_EQ(c.Rotation, pie ? 360 : 0);
        EXPECT_EQ(c.Title, QStringList({"Identy", "Datum 15.03.2024"}));
        EXPECT_EQ(c.LeftTitle, "[5] Cykly");
        EXPECT_EQ(c.BottomTitle, U("[3] Obsluha [2] Pracoviště [1] Datum"));
        EXPECT_EQ(c.Categories, QStringList({"Novak Lis 1 15.3."}));
        // A pie names its slices; other kinds leave the label to the axis.
        EXPECT_EQ(c.Series[0].Points[0].Label, pie ? "Novak Lis 1 15.3." : "");
    }
    // A name outside the list falls back to the bar chart instead of failing.
    EXPECT_EQ(ReportChartKindOf("Bubble"), TReportChartKind::Bar);
}

// Which lines a 2D chart takes under each option: totals, names that are no text, values of
// zero or less, and cells that hold no number (left out and counted in a note on the chart).
TEST_F(ReportChartTest, LinesOfThe2DChart) {
    // Each line is there for one filter: a zero, a dash as the name, a cell without a number, a
    // total, and a name with a leading space, which does not pass as text.
    const TReportChartInput base = identTable({
        {"15.3.", "Lis 1", "Novak", "A1", "12,5"},
        {"15.3.", "Lis 1", "Dvorak", "A1", "0"},
        {"15.3.", "Lis 1", "-", "A1", "3"},
        {"15.3.", "Lis 1", "Svoboda", "A1", "n/a"},
        {"Celkem", "", "Celkem", "", "20"},
        {"15.3.", "Lis 2", " Cerny", "B2", "4"},
    });
    struct Case {
        const char* what;
        bool sumOnly, sumSkip, textOnly, plusOnly;
        QStringList categories;
        std::vector<double> ys;
        int notNumber;
    };
    // With everything on, the total goes by SumSkip, the dash and " Cerny" by XZTextOnly and the
    // zero by YPlusOnly, which leaves Novak. Svoboda's "n/a" still counts as left out. It does not
    // count under totals only, because a line removed by the total filter never has its cell
    // judged.
    const Case cases[] = {
        {"all", false, false, false, false, {"Novak", "Dvorak", "-", "Celkem", " Cerny"}, {12.5, 0, 3, 20, 4}, 1},
        {"totals only", true, false, false, false, {"Celkem"}, {20}, 0},
        {"totals skipped", false, true, false, false, {"Novak", "Dvorak", "-", " Cerny"}, {12.5, 0, 3, 4}, 1},
        {"names only", false, false, true, false, {"Novak", "Dvorak", "Celkem"}, {12.5, 0, 20}, 1},
        {"above zero", false, false, false, true, {"Novak", "-", "Celkem", " Cerny"}, {12.5, 3, 20, 4}, 1},
        {"everything", false, true, true, true, {"Novak"}, {12.5}, 1},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the options of one case from leaking into the next.
        TReportChartInput in = base;
        in.SumOnly = c.sumOnly, in.SumSkip = c.sumSkip, in.XZTextOnly = c.textOnly, in.YPlusOnly = c.plusOnly;
        const TReportChart ch = ReportChart2D(in, TReportChartKind::Bar);
        ASSERT_EQ(ch.Series.size(), 1u) << c.what;
        EXPECT_EQ(ch.Categories, c.categories) << c.what;
        EXPECT_EQ(ys(ch.Series[0]), c.ys) << c.what;
        std::vector<double> numbers;
        // X values run 0, 1, 2 and so on over the lines that were kept, so a filtered line leaves
        // no gap on the axis.
        for (size_t i = 0; i < c.ys.size(); ++i) numbers.push_back(static_cast<double>(i));
        EXPECT_EQ(xs(ch.Series[0]), numbers) << c.what;
        EXPECT_EQ(ch.NotNumber, c.notNumber) << c.what;
        const QString note = U("Vynecháno buněk, které nejsou číslo: 1");
        // The note is a title line of its own and must be absent when nothing was left out, as in
        // the totals-only case.
        EXPECT_EQ(ch.Title.contains(note), c.notNumber == 1) << c.what;
    }
}

// Only numbered lines after the header line are data: the report's own headings, sub-headers
// and an empty marker are not.
TEST_F(ReportChartTest, OnlyNumberedLinesAfterTheHeader) {
    TReportChartInput in;
    in.Table = {{"-", "Sestava"}, {"-", ""}, {"No.", "Obsluha", "Cykly"}, {"1", "Novak", "5"},
                {"", "Mezisoucet", "7"}, {"x", "Dvorak", "8"}, {"2", "Cerny"}, {"3", "Bily", "9"}};
    in.HedLine = 2, in.Xa = 1, in.Y = 2;
    const TReportChart c = ReportChart2D(in, TReportChartKind::Line);
    EXPECT_EQ(c.Categories, QStringList({"Novak", "Bily"}));
    EXPECT_EQ(ys(c.Series[0]), std::vector<double>({5, 9}));
    EXPECT_EQ(c.NotNumber, 1) << "Cerny's line has no cycles cell";
    // Without a Y choice nothing is drawn and nothing is counted as left out.
    in.Y = -1;
    const TReportChart none = ReportChart2D(in, TReportChartKind::Line);
    // The single series exists even with no points, so code may index it. The title keeps just its
    // two lines, without the note.
    EXPECT_TRUE(none.Series[0].Points.empty());
    EXPECT_EQ(none.NotNumber, 0);
    EXPECT_EQ(none.Title.size(), 2);
}

TEST_F(ReportChartTest, SeriesPerZTextOverDistinctXTexts) {
    TReportChartInput in = identTable({
        {"15.3.", "Lis 1", "A", "P1", "5"},
        {"15.3.", "Lis 1", "B", "P1", "7"},
        {"15.3.", "Lis 1", "A", "P2", "9"},
        {"15.3.", "Lis 1", "C", "P2", "0"},    // dropped with YPlusOnly, C stays a category
        {"15.3.", "Lis 1", "B", "P2", "x"},    // no number
        {"-", "Lis 1", "D", "P3", "4"},        // a ruled line: never drawn, no category
        {"Celkem", "", "E", "P4", "21"},
        {"15.3.", "Lis 1", "F", "", "2"},      // no Z text
    });
    // Stays on for all the cases, so C's zero is never drawn. C still takes up category 2, which
    // puts E at 3 and F at 4.
    in.YPlusOnly = true;
    struct Case {
        const char* what;
        bool sumOnly, sumSkip, textOnly;
        QStringList categories;
        QStringList series;
        std::vector<std::vector<double>> xs, ys;
        int notNumber;
    };
    // In the plain case A and B of P1 give X 0 and 1, and A of P2 reuses 0 because categories are
    // distinct. Names only drops the series without a title but keeps F as a category, so
    // categories do not depend on the Z text. Skipping totals removes E altogether and F moves
    // from 4 to 3.
    const Case cases[] = {
        {"plain", false, false, false, {"A", "B", "C", "E", "F"}, {"P1", "P2", "P4", ""},
         {{0, 1}, {0}, {3}, {4}}, {{5, 7}, {9}, {21}, {2}}, 1},
        {"names only", false, false, true, {"A", "B", "C", "E", "F"}, {"P1", "P2", "P4"},
         {{0, 1}, {0}, {3}}, {{5, 7}, {9}, {21}}, 1},
        {"totals skipped", false, true, false, {"A", "B", "C", "F"}, {"P1", "P2", ""},
         {{0, 1}, {0}, {3}}, {{5, 7}, {9}, {2}}, 1},
        {"totals only", true, false, false, {"E"}, {"P4"}, {{0}}, {{21}}, 0},
    };
    for (const Case& c : cases) {
        in.SumOnly = c.sumOnly, in.SumSkip = c.sumSkip, in.XZTextOnly = c.textOnly;
        for (TReportChartKind kind : {TReportChartKind::Bar, TReportChartKind::Line}) {
            const TReportChart ch = ReportChart3D(in, kind);
            EXPECT_EQ(ch.Categories, c.categories) << c.what;
            EXPECT_EQ(ch.BarLayoutSide, kind == TReportChartKind::Bar);
            // The count is asserted, not just expected, because the loop below indexes the
            // expected lists by the chart's series number.
            ASSERT_EQ(ch.Series.size(), c.series.size()) << c.what;
            for (size_t s = 0; s < ch.Series.size(); ++s) {
                EXPECT_EQ(ch.Series[s].Title, c.series[static_cast<int>(s)]) << c.what;
                EXPECT_EQ(xs(ch.Series[s]), c.xs[s]) << c.what << " " << s;
                EXPECT_EQ(ys(ch.Series[s]), c.ys[s]) << c.what << " " << s;
            }
            EXPECT_EQ(ch.NotNumber, c.notNumber) << c.what;
        }
    }
}

TEST_F(ReportChartTest, JoinedZColumnsAndNoZColumn) {
    TReportChartInput in = identTable({
        {"15.3.", "Lis 1", "A", "P1", "5"},
        {"16.3.", "Lis 1", "A", "P1", "6"},
    });
    in.XZTextOnly = true;
    // Za is still 4 from identTable, so the series title joins product, workplace and date. The
    // lines differ only in date, which is enough to split them into two series over the single
    // category A.
    in.Zb = 2, in.Zc = 1;
    const TReportChart joined = ReportChart3D(in, TReportChartKind::Point);
    ASSERT_EQ(joined.Series.size(), 2u);
    EXPECT_EQ(joined.Series[0].Title, "P1 Lis 1 15.3.");
    EXPECT_EQ(joined.Series[1].Title, "P1 Lis 1 16.3.");
    EXPECT_EQ(joined.Categories, QStringList({"A"}));
    // Without a Z column the lines make one series rather than none.
    in.Za = in.Zb = in.Zc = -1;
    // XZTextOnly is still on, yet both lines survive: having no Z column chosen is not the same as
    // an empty Z text, which that option drops. The two points share category A and stay separate
    // instead of being summed.
    const TReportChart one = ReportChart3D(in, TReportChartKind::Point);
    ASSERT_EQ(one.Series.size(), 1u);
    EXPECT_EQ(ys(one.Series[0]), std::vector<double>({5, 6}));
}

}  // namespace
