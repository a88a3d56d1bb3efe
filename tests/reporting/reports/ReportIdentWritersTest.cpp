// The Ident report writers: a real run over generated days writes one pass per shift, whose rows
// are the operator-and-product runs the generator wrote; hand-made days show the columns the
// options switch, the stand-ins and parallel operators of the plan report, names that are no
// XML names, and rows that start in the same minute.
#include "reporting/reports/uCurSelRep.h"
#include "reporting/reports/uReportIdentWriters.h"
#include "reporting/reports/uReportWriters.h"
#include "tests/reporting/reports/IdentReportRunSupport.h"
#include "tests/reporting/reports/IdentTabTestSupport.h"

#include <functional>

namespace {

using reptest::TAttrs;
using reptest::TIdentDocRow;

// Takes a minute of the day and pads both parts to two digits, so 485 gives "08:05", the form in
// which the rows write their start.
QString hhmm(int minute) { return QString("%1:%2").arg(minute / 60, 2, 10, QChar('0')).arg(minute % 60, 2, 10, QChar('0')); }
// A name the run never met counts as 0. The map is const, so the lookup goes through find and adds
// no entry.
int at(const std::map<AnsiString, int>& m, const AnsiString& k) {
    const auto it = m.find(k);
    return it == m.end() ? 0 : it->second;
}

class ReportIdentRunTest : public reptest::IdentReportRunTest {};

// Two days, records of the first in shift 2 only, of the second in shift 3 only: six passes, the
// rows of each the generator's runs of its day and shift, grouped by workplace; each pass has
// its own totals, also a pass without rows.
TEST_F(ReportIdentRunTest, EachShiftPassHoldsTheRunsTheGeneratorWrote) {
    // The hour ranges fit the shift windows used below: 8 * 60 = 480 opens shift 2, and 17 * 60 =
    // 1020 opens shift 3. The choice of the shift that holds the runs relies on this.
    const auto& d14 = identDay("Log240314.tvkd", 8, 16, 21);
    const auto& d15 = identDay("Log240315.tvkd", 17, 23, 22);
    // Guards against an empty comparison: with no generated runs, the row loop below would have
    // nothing to check.
    ASSERT_GT(d14.identRuns.size(), 5u);
    ASSERT_GT(d15.identRuns.size(), 5u);
    // Pause has only a length column, while Cleaning has a count and a length column, so the
    // cleaning name is kept without a suffix and gets both later.
    const QString pause = Wi(Pause()) + "-len", cleaning = Wi(Cleaning());

    using TRuns = std::vector<const daylog::TIdentRunTruth*>;
    // The break columns of a row, or of the totals (always the break totals there).
    auto breakColumns = [&](TAttrs& a, const TRuns& runs, bool totals) {
        // len and cnt add up every break of the given runs; p, cc and cl pick out the two breaks
        // that have columns of their own. Minutes and stretches are separate maps: one break of
        // five minutes adds 5 to len and 1 to cnt.
        int len = 0, cnt = 0, p = 0, cc = 0, cl = 0;
        for (const auto* t : runs) {
            for (const auto& [name, n] : t->breakMinutes) len += n;
            for (const auto& [name, n] : t->breakStretches) cnt += n;
            p += at(t->breakMinutes, Pause());
            cc += at(t->breakStretches, Cleaning()), cl += at(t->breakMinutes, Cleaning());
        }
        // A row without break minutes lacks both attributes altogether, whereas the totals carry
        // them even as "0".
        if (totals || len > 0) a["break-cnt"] = QString::number(cnt), a["break-len"] = QString::number(len);
        // The columns of a single break are left out when they have no minutes, in the totals too,
        // so an empty pass shows break-cnt and break-len but neither of these.
        if (p > 0) a[pause] = QString::number(p);
        if (cl > 0) a[cleaning + "-cnt"] = QString::number(cc), a[cleaning + "-len"] = QString::number(cl);
    };
    struct TCase {
        const char* type;
        const char* oper;  // attribute of the operator
        // Adds the attributes that only this report has. It is called with one run for a row and
        // with all runs of the pass for the totals.
        std::function<void(TAttrs&, const TRuns&, bool totals)> more;
    };
    const TCase cases[] = {
        {"ReportByIdentAndBreak", "man", breakColumns},
        {"ReportByIdentAndPlan", "oper",
         [](TAttrs& a, const TRuns&, bool totals) { a["plan"] = totals ? "0" : ""; }},  // no plan prefixes: no plans
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.type);
        runReport(c.type, "Log240314.tvkd", "Log240315.tvkd");
        std::vector<TAttrs> passes;
        // Rows and passes come back as two lists in document order. The row list also holds the
        // totals row that closes each pass, recognised by "-" as shift and workplace.
        const std::vector<TIdentDocRow> rows = reptest::IdentDocRows(docOf(c.type), &passes);
        // First and last minute of each shift, both inclusive: shift 1 ends at 479 and shift 2
        // starts at 480, so no minute falls between two passes or into both.
        const int windows[3][2] = {{0, 479}, {480, 1019}, {1020, 1439}};
        ASSERT_EQ(passes.size(), 6u);
        // Runs on through all six passes and is not reset, so a row too many or too few in one
        // pass shifts the comparison of those after it, and the check after the loop catches
        // leftovers.
        size_t next = 0;
        for (int pi = 0; pi < 6; ++pi) {
            const QString day = pi < 3 ? "2024-03-14" : "2024-03-15";
            // The passes go day by day and shift by shift: pass 4 belongs to the second day, and 4
            // % 3 + 1 makes it shift 2.
            const int shift = pi % 3 + 1;
            const QString from = QString::number(windows[shift - 1][0]);
            SCOPED_TRACE((day + " shift " + QString::number(shift)).toStdString());
            EXPECT_EQ(passes[static_cast<size_t>(pi)],
                      (TAttrs{{"day-from", day + " " + from}, {"day", day}, {"from", from},
                              {"to", QString::number(windows[shift - 1][1])}, {"shift", QString::number(shift)}}));
            // The generator's runs of the pass, grouped by workplace in the order first met.
            const auto& truth = (pi < 3 ? d14 : d15).identRuns;
            // Stays empty for the four passes whose shift has no records; these must still yield
            // their totals row, with zeros.
            TRuns want;
            if (shift == (pi < 3 ? 2 : 3)) {
                std::vector<AnsiString> places;
                for (const auto& t : truth)
                    if (std::find(places.begin(), places.end(), t.workplace) == places.end()) places.push_back(t.workplace);
                // Takes the places in the order first met and, inside each, keeps the generator's
                // order: runs at L1, L2, L1 are expected as L1, L1, L2.
                for (const AnsiString& place : places)
                    for (const auto& t : truth)
                        if (t.workplace == place) want.push_back(&t);
            }
            int len = 0, wrk = 0;
            double cnt = 0;
            for (const daylog::TIdentRunTruth* t : want) {
                ASSERT_LT(next, rows.size());
                const TIdentDocRow& r = rows[next++];
                EXPECT_EQ(r.pass["from"], from);
                EXPECT_EQ(r.shift, QString::number(shift));
                EXPECT_EQ(r.place, Wi(t->workplace));
                // A copy, because take both reads and removes an attribute. What can't be foretold
                // exactly is taken out first, and the rest must then equal the expected set, so a
                // surplus attribute fails too.
                TAttrs got = r.at;
                EXPECT_FALSE(got.take("row").isEmpty());
                // The generator's truth is not asked for work minutes, so they are only bounded by
                // the length of the run; their sum is still checked exactly against the totals
                // row.
                const int w = got.take("wrk").toInt();
                EXPECT_LE(w, t->minutes) << "work minutes are minutes of the run";
                wrk += w;
                cnt += got.take("cnt").replace(',', '.').toDouble();
                TAttrs a{{"from", day + " " + hhmm(t->firstMinute)}, {c.oper, Wi(t->oper)}, {"ident", Wi(t->prod)},
                         {"len", QString::number(t->minutes)}};
                c.more(a, {t}, false);
                EXPECT_EQ(got, a) << "run from minute " << t->firstMinute;
                len += t->minutes;
            }
            ASSERT_LT(next, rows.size());
            const TIdentDocRow& total = rows[next++];
            EXPECT_EQ(total.shift, "-");
            EXPECT_EQ(total.place, "-");
            TAttrs got = total.at;
            // Compared with a tolerance because the sum is built from decimal texts in floating
            // point.
            EXPECT_NEAR(got.take("cnt").replace(',', '.').toDouble(), cnt, 1e-6);
            // In the totals row the ident column holds the number of rows of the pass, not a
            // product.
            TAttrs a{{"from", "-"}, {c.oper, "-"}, {"ident", QString::number(want.size())},
                     {"wrk", QString::number(wrk)}, {"len", QString::number(len)}};
            c.more(a, want, true);
            EXPECT_EQ(got, a);
        }
        EXPECT_EQ(next, rows.size());
    }
}

// ---- Hand-made days ----

class ReportIdentHandTest : public identtest::IdentTabTest {
protected:
    // The writers work on globals, so each one changed here is saved first and put back in
    // TearDown; otherwise the options of one test would leak into the next.
    void SetUp() override {
        IdentTabTest::SetUp();
        savedDir_ = CfgDirLo;
        CfgDirLo = tmp_.path();
        // The order must match the std::tie in TearDown. All five are bool, so a swapped pair
        // would compile and restore the wrong options.
        saved_ = {ReportIdentSumCol, ReportParIndepWPlac, ReportAddColIdAct, ReportAddColParAct, ReportAddLiActTypeErr};
        savedSum_ = aIdentHedSum, savedCntSum_ = aIdentHedCntSum;
        savedFilter_ = {FtrMinFrom, FtrMinTo, RepMinTo};
        savedPlaces_ = SelPlaceList;
        savedDay_ = SelDayFiName;
        SelDayFiName = p.DayFiName;
        SelPlaceList = {{"L1", "1"}, {"L2", "1"}, {"L3", "1"}};
        CurSelRepState = {};
        // The default is the window of shift 2, which is why the tests below look up their pass by
        // "480".
        window(480, 1019);
    }
    void TearDown() override {
        CfgDirLo = savedDir_;
        std::tie(ReportIdentSumCol, ReportParIndepWPlac, ReportAddColIdAct, ReportAddColParAct, ReportAddLiActTypeErr) = saved_;
        aIdentHedSum = savedSum_, aIdentHedCntSum = savedCntSum_;
        std::tie(FtrMinFrom, FtrMinTo, RepMinTo) = savedFilter_;
        SelPlaceList = savedPlaces_;
        SelDayFiName = savedDay_;
        IdentTabTest::TearDown();
    }
    // RepMinTo has to move along with the filter's upper end, so tests set the three together
    // through this helper rather than one by one.
    static void window(int from, int to) { FtrMinFrom = from, FtrMinTo = to, RepMinTo = to; }
    // The rows of a pass of the document, each as (workplace, attributes).
    std::vector<std::pair<QString, TAttrs>> passRows(const char* type, const QString& from) {
        std::vector<std::pair<QString, TAttrs>> out;
        for (const TIdentDocRow& r : reptest::IdentDocRows(CfgDirLo + ReportTypeFiles(type).Document))
            if (r.pass["from"] == from) out.push_back({r.place, r.at});
        return out;
    }

    testsupport::TempDir tmp_;

private:
    QString savedDir_, savedDay_;
    std::tuple<bool, bool, bool, bool, bool> saved_;
    std::tuple<int32_t, int32_t, int32_t> savedFilter_;
    std::vector<AnsiString> savedSum_, savedCntSum_;
    TNameValues savedPlaces_;
};

using identtest::T;

// Break columns by the options; names that are no XML names become attribute names that are;
// a value with a control character; two records of one workplace whose rows start in the same
// minute keep a row each; a pass without rows still has its totals.
TEST_F(ReportIdentHandTest, BreakRows) {
    // The literal of snack is split after \x01 because the c that follows is a hex digit and would
    // be read as part of the escape. In oper2 the r is no hex digit, so no split is needed.
    const AnsiString lunch = "Obed pauza", snack = "Sva\x01" "cina", oper2 = "Dvo\x02rak";
    act(lunch, identtest::Down);
    act(snack, identtest::Down);
    act(oper2, identtest::Oper);
    // Both ends of a run are inclusive: 8:00 to 8:29 makes the 30 minutes expected as len.
    run("L1", "Novak", 1, T(8, 0), T(8, 29));
    run("L1", "Kolo", 2, T(8, 0), T(8, 29));
    // A count of 1.5 for each of the ten minutes 8:00 to 8:09 gives cnt 15 and wrk 10.
    work("L1", T(8, 0), T(8, 9), 1.5);
    run("L1", lunch, 3, T(8, 10), T(8, 14));
    // Two stretches of the same break, of 2 minutes and 1 minute: together snack has count 2 and
    // length 3.
    run("L1", snack, 4, T(8, 20), T(8, 21));
    run("L1", snack, 5, T(8, 24), T(8, 24));
    // A second record of L1 in hour 8, built under another name first.
    run("LX", oper2, 6, T(8, 0), T(8, 4));
    run("LX", "Hridel", 7, T(8, 0), T(8, 4));
    // Renaming the records of hour 8 is enough, since the LX runs end at 8:04. Now two records
    // share the name L1 and the start minute 8:00.
    for (TTvk_H_ourSumRec& r : aTvk_Hod[8])
        if (r.H_TvkName == "LX") r.H_TvkName = "L1";
    run("L2", "Novak", 8, T(10, 0), T(10, 9));
    run("L2", "Hridel", 9, T(10, 0), T(10, 9));
    run("L2", "Porucha", 10, T(10, 5), T(10, 6));  // a break of no column of its own
    // A name in aIdentHedSum gets a length column only; one in aIdentHedCntSum gets a count and a
    // length column. Porucha is in neither list, so its two minutes can show only in the break
    // totals.
    aIdentHedSum = {lunch};
    aIdentHedCntSum = {snack};
    const QString lunchLen = "Obed_x0020_pauza-len", snackCnt = "Sva_x0001_cina-cnt", snackLen = "Sva_x0001_cina-len";

    for (const bool sumCol : {true, false}) {
        SCOPED_TRACE(sumCol ? "with the break totals" : "without the break totals");
        ReportIdentSumCol = sumCol;
        // Each day call adds its pass to the document already there, so the file of the previous
        // round has to go first.
        QFile::remove(CfgDirLo + "ReportByIdentAndBreak.xml");
        // No run lies before 8:00, so this window makes the pass without rows.
        window(0, 479);
        ReportByIdentAndBreak_DayToXml();
        window(480, 1019);
        ReportByIdentAndBreak_DayToXml();
        ReportByIdentAndBreak_TotalToXml();
        auto withBreaks = [&](TAttrs a, const char* cnt, const char* len) {
            if (sumCol) a["break-cnt"] = cnt, a["break-len"] = len;
            return a;
        };
        using TRows = std::vector<std::pair<QString, TAttrs>>;
        EXPECT_EQ(passRows("ReportByIdentAndBreak", "0"),
                  (TRows{{"-", withBreaks({{"from", "-"}, {"man", "-"}, {"ident", "0"}, {"cnt", "0"}, {"wrk", "0"},
                                           {"len", "0"}}, "0", "0")}}));
        // The breaks inside the row are lunch with 5 minutes and snack with 2 and 1: three
        // stretches, 8 minutes.
        TAttrs first = withBreaks({{"row", "1"}, {"from", "2024-03-15 08:00"}, {"man", "Novak"}, {"ident", "Kolo"},
                                   {"cnt", "15"}, {"wrk", "10"}, {"len", "30"}}, "3", "8");
        first[lunchLen] = "5", first[snackCnt] = "2", first[snackLen] = "3";
        // Three rows with 30 + 5 + 10 = 45 minutes; the breaks are 3 + 1 = 4 stretches and 8 + 2 =
        // 10 minutes, Porucha included.
        TAttrs total = withBreaks({{"from", "-"}, {"man", "-"}, {"ident", "3"}, {"cnt", "15"}, {"wrk", "10"},
                                   {"len", "45"}}, "4", "10");
        total[lunchLen] = "5", total[snackCnt] = "2", total[snackLen] = "3";
        // The second L1 row has no break, so it lacks the break totals under either option. In its
        // operator's value the control character becomes a space, while in attribute names it is
        // encoded as _x0001_.
        EXPECT_EQ(passRows("ReportByIdentAndBreak", "480"),
                  (TRows{{"L1", first},
                         {"L1", {{"row", "2"}, {"from", "2024-03-15 08:00"}, {"man", "Dvo rak"}, {"ident", "Hridel"},
                                 {"cnt", "0"}, {"wrk", "0"}, {"len", "5"}}},
                         {"L2", withBreaks({{"row", "3"}, {"from", "2024-03-15 10:00"}, {"man", "Novak"},
                                            {"ident", "Hridel"}, {"cnt", "0"}, {"wrk", "0"}, {"len", "10"}}, "1", "2")},
                         {"-", total}}));
    }
}

// The plan report by activity runs: a stand-in marked by the role it stands in for, plan numbers,
// the operator's run and the parallel runs under their options; by name without the ID columns.
TEST_F(ReportIdentHandTest, PlanRows) {
    // Novak runs at L1 and L2 at once from 8:20 to 8:39, under the IDs 11 and 12, so each run is
    // parallel to the other.
    run("L1", "Novak", 11, T(8, 0), T(8, 59));
    run("L1", "Kolo", 21, T(8, 0), T(8, 59));
    work("L1", T(8, 0), T(8, 59), 2);
    note("L1", 8, "#P-7");
    run("L2", "Novak", 12, T(8, 20), T(8, 39));
    run("L2", "Hridel", 31, T(8, 20), T(8, 39));
    // At L3 each pair lacks one role: Dvorak has no product beside him, so Serizeni takes its
    // place and is marked !I!; later Kolo has no operator, so Uklid stands in and is marked !O!.
    run("L3", "Dvorak", 13, T(10, 0), T(10, 9));
    run("L3", "Serizeni", 41, T(10, 0), T(10, 9));
    run("L3", "Uklid", 42, T(11, 40), T(11, 44));
    run("L3", "Kolo", 22, T(11, 40), T(11, 44));
    ReportAddLiActTypeErr = true;
    struct TCase {
        const char* what;
        bool par, idCol, parCol;
    } const cases[] = {
        {"by runs, both ID columns", true, true, true},
        {"by runs, no ID columns", true, false, false},
        {"by name: the ID options do nothing", false, true, true},
    };
    using TRows = std::vector<std::pair<QString, TAttrs>>;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ReportParIndepWPlac = c.par, ReportAddColIdAct = c.idCol, ReportAddColParAct = c.parCol;
        QFile::remove(CfgDirLo + "ReportByIdentAndPlan.xml");
        ReportByIdentAndPlan_DayToXml();
        auto row = [](const char* n, const char* from, const char* oper, const char* ident, const char* cnt,
                      const char* wrk, const char* len, const char* plan) {
            return TAttrs{{"row", n},    {"from", from}, {"oper", oper}, {"ident", ident},
                          {"cnt", cnt},  {"wrk", wrk},   {"len", len},   {"plan", plan}};
        };
        TRows want;
        if (c.par) {
            TAttrs l1 = row("1", "2024-03-15 08:00", "Novak", "Kolo", "120", "60", "60", "P-7");
            TAttrs l2 = row("2", "2024-03-15 08:20", "Novak", "Hridel", "0", "0", "20", "");
            TAttrs l3a = row("3", "2024-03-15 10:00", "Dvorak", "Serizeni !I!", "0", "0", "10", "");
            TAttrs l3b = row("4", "2024-03-15 11:40", "Uklid !O!", "Kolo", "0", "0", "5", "");
            if (c.idCol) l1["OperID"] = "11", l2["OperID"] = "12", l3a["OperID"] = "13", l3b["OperID"] = "42";
            // The parallel IDs cross over between L1 and L2. The L3 rows have no parallel run and
            // lack the attribute rather than carry an empty one.
            if (c.parCol) l1["ParOperID"] = "12", l2["ParOperID"] = "11";
            want = {{"L1", l1}, {"L2", l2}, {"L3", l3a}, {"L3", l3b}};
        } else {
            want = {{"L1", row("1", "2024-03-15 08:00", "Novak", "Kolo", "120", "60", "60", "P-7")},
                    {"L2", row("2", "2024-03-15 08:20", "Novak", "Hridel", "0", "0", "20", "")}};
        }
        const size_t n = want.size();
        int len = 0;
        // Adds up the expected rows: 60 + 20 + 10 + 5 = 95 by runs, 60 + 20 = 80 by name. The
        // count and work minutes come from L1 alone in both modes.
        for (const auto& w : want) len += w.second["len"].toInt();
        want.push_back({"-", {{"from", "-"}, {"oper", "-"}, {"ident", QString::number(n)}, {"cnt", "120"},
                              {"wrk", "60"}, {"len", QString::number(len)}, {"plan", "1"}}});
        EXPECT_EQ(passRows("ReportByIdentAndPlan", "480"), want);
    }
}

// The writers pair as the preview window shows: any two activities that run together while it is
// open with "souběhy 2 a více" checked, an operator with a product otherwise.
TEST_F(ReportIdentHandTest, ThePreviewsPairingModeHoldsForTheWriters) {
    // Neither activity is an operator or a product, so the usual pairing finds nothing here, and a
    // row can only come from the concurrent mode.
    run("L3", "Serizeni", 1, T(9, 0), T(9, 4));
    run("L3", "Uklid", 2, T(9, 0), T(9, 4));
    struct TCase {
        bool visible, concurrent;
        // Rows without the totals. Only an open window with the box checked gives one; either flag
        // alone is not enough.
        size_t rows;
    } const cases[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.visible) + std::to_string(c.concurrent));
        CurSelRepState = {c.visible, c.concurrent};
        for (const char* type : {"ReportByIdentAndBreak", "ReportByIdentAndPlan"}) {
            QFile::remove(CfgDirLo + ReportTypeFiles(type).Document);
            ReportDayWrite(type);
            const auto rows = passRows(type, "480");
            // One more for the totals row. It is an ASSERT because rows[0] is read below.
            ASSERT_EQ(rows.size(), c.rows + 1) << type;
            if (c.rows == 0) continue;
            // The first activity of the pair goes into the operator column, whose name differs
            // between the two reports; the second goes into ident.
            EXPECT_EQ(rows[0].second.value(std::string(type) == "ReportByIdentAndPlan" ? "oper" : "man"), "Serizeni");
            EXPECT_EQ(rows[0].second["ident"], "Uklid");
            EXPECT_EQ(rows[0].second["len"], "5");
        }
    }
    // TearDown does not put this global back, so it is cleared here.
    CurSelRepState = {};
}

// The break group heading spans the break columns; without any it is left out, never a span of
// no column.
TEST_F(ReportIdentHandTest, TheBreakGroupHeadingSpansTheBreakColumns) {
    // The title spans 9 fixed columns plus the break columns: 2 for the break totals, 1 for each
    // name in sum and 2 for each in cntSum. The first case has 2 + 1 + 2 * 2 = 7, hence 16; the
    // second has 2, hence 11.
    struct TCase {
        bool sumCol;
        std::vector<AnsiString> sum, cntSum;
        const char* title;
        const char* group;  // nullptr: none
    } const cases[] = {
        {true, {"A"}, {"B", "C"}, "<th colspan=\"16\">", "<th colspan=\"7\">Prostoje</th>"},
        {false, {}, {"B"}, "<th colspan=\"11\">", "<th colspan=\"2\">Prostoje</th>"},
        {false, {}, {}, "<th colspan=\"9\">", nullptr},
    };
    for (const TCase& c : cases) {
        ReportIdentSumCol = c.sumCol, aIdentHedSum = c.sum, aIdentHedCntSum = c.cntSum;
        const AnsiString xsl = ReportStylesheetText("ReportByIdentAndBreak");
        SCOPED_TRACE(xsl);
        EXPECT_NE(xsl.find(c.title + AnU8(kReportTypes[ReportTypeIndex("ReportByIdentAndBreak")].Caption)), AnsiString::npos);
        EXPECT_EQ(xsl.find("colspan=\"0\""), AnsiString::npos);
        // Checked in both directions: the heading must appear when there are break columns and be
        // absent when there are none.
        EXPECT_EQ(xsl.find("Prostoje") != AnsiString::npos, c.group != nullptr);
        if (c.group) {
            EXPECT_NE(xsl.find(c.group), AnsiString::npos);
        }
    }
}

// A character not allowed at its place becomes _xHHHH_ with its hex code, while letters such as ř
// stay. Name and suffix are encoded as one: with an empty name the hyphen of "-len" comes first,
// where XML forbids it, and turns into _x002D_.
TEST(ReportIdentAttrNameTest, NamesThatAreNoXmlNamesAreEncoded) {
    // The 5 is encoded only because it opens the name. A name already containing a full _x0020_
    // gets its underscore encoded as _x005F_, so it can't be confused with an encoded space; the
    // incomplete _x002 needs no such care.
    struct TCase {
        const char* name;  // UTF-8
        const char* suffix;
        const char* want;  // UTF-8
    } const cases[] = {
        {"Přestávka", "-len", "Přestávka-len"},
        {"Obed pauza", "-cnt", "Obed_x0020_pauza-cnt"},
        {"5S audit", "-len", "_x0035_S_x0020_audit-len"},
        {"a:b<c>\"d\"", "-len", "a_x003A_b_x003C_c_x003E__x0022_d_x0022_-len"},
        {"x_x0020_y", "-len", "x_x005F_x0020_y-len"},
        {"x_x002", "-len", "x_x002-len"},
        {"", "-len", "_x002D_len"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Wi(ReportIdentAttrName(AnU8(c.name), c.suffix)), QString::fromUtf8(c.want)) << c.name;
}

}  // namespace
