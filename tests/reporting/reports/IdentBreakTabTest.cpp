// The break table of report type 8: operator-and-product runs by name from the minutes of the
// day model, and the break activities counted into them.
#include "tests/reporting/reports/IdentTabTestSupport.h"

#include <functional>
#include <string>

using namespace identtest;

namespace {

// Checks how IdentBreakTabFill turns recorded activity minutes into rows and totals. The tests
// place runs, work and breaks on workplaces, set the window, selection and break columns in p,
// call the fill and then compare aIdentAndBreak and aIdentAndBreakSum. Both results are replaced
// by the next fill, so comparisons must come before it. Tests that loop over a list of cases
// rebuild the fixture for each case, so that neither minutes nor settings carry over to the next
// one.
struct TRowWant {
    const char* tvk;
    const char* oper;
    const char* prod;
    int dayOfs;  // Date - selected day, in days
    // hodDT is the clock hour and hodS the hour counted from the selected day's midnight: 17:00 on
    // the day before is 17 and -7, 0:05 on the day after is 0 and 24. len counts minutes with both
    // ends included, and shift is the one the row's first minute falls in.
    int hodDT, hodS, minS, len, shift;
};

// setup receives the fixture as its base class, so whatever a case touches through it, such as p
// and run, has to be public there; protected access through a base reference would not compile.
struct TRunCase {
    const char* name;
    std::function<void(IdentTabTest&)> setup;
    std::vector<TRowWant> rows;
};

class IdentBreakTabTest : public IdentTabTest {
protected:
    // Compares the rows in table order, with Ndx counting from 1. The size assertion keeps the
    // indexing in range, but it leaves only this helper: the caller still goes on to its totals
    // checks and the next case.
    void expectRows(const std::vector<TRowWant>& want, const char* name) {
        ASSERT_EQ(aIdentAndBreak.size(), want.size()) << name;
        for (size_t i = 0; i < want.size(); ++i) {
            const TIdentAndBreak& r = aIdentAndBreak[i];
            const TRowWant& w = want[i];
            SCOPED_TRACE(std::string(name) + " row " + std::to_string(i));
            EXPECT_EQ(r.Ndx, static_cast<int>(i) + 1);
            EXPECT_EQ(r.TvkName, w.tvk);
            EXPECT_EQ(r.ActSrvName, w.oper);
            EXPECT_EQ(r.ActIdName, w.prod);
            EXPECT_DOUBLE_EQ(r.Date, day + w.dayOfs);
            EXPECT_EQ(r.HodDT, w.hodDT);
            EXPECT_EQ(r.HodS, w.hodS);
            EXPECT_EQ(r.MinS, w.minS);
            EXPECT_EQ(r.CntBegEnd, w.len);
            EXPECT_EQ(r.Shift, w.shift);
        }
    }
};

TEST_F(IdentBreakTabTest, RunsOfOperatorAndProductPairs) {
    const std::vector<TRunCase> cases = {
        {"operator without product makes no row", [](IdentTabTest& t) { t.run("L1", "Novak", 1, T(10, 0), T(10, 30)); }, {}},
        {"no selected workplace",
         [](IdentTabTest& t) {
             // L9 has no minutes, while the complete pair on L1 lies outside the selection, so
             // neither gives a row.
             t.p.SelPlaces = {"L9"};
             t.run("L1", "Novak", 1, T(10, 0), T(10, 9));
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 9));
         },
         {}},
        {"empty window",
         [](IdentTabTest& t) {
             // The start lies one minute after the end, so the window holds no minute even though
             // the pair runs right across it.
             t.p.MinFrom = T(11, 0), t.p.MinTo = T(10, 59);
             t.run("L1", "Novak", 1, T(10, 0), T(11, 9));
             t.run("L1", "Kolo", 2, T(10, 0), T(11, 9));
         },
         {}},
        {"a run over an hour border is one row",
         [](IdentTabTest& t) {
             // The row covers only the minutes both activities share: 10:58 to 11:03 with both
             // ends counted is 6, although the product runs from 10:50 to 11:30.
             t.run("L1", "Novak", 1, T(10, 58), T(11, 3));
             t.run("L1", "Kolo", 2, T(10, 50), T(11, 30));
         },
         {{"L1", "Novak", "Kolo", 0, 10, 10, 58, 6, 2}}},
        {"an interruption of one minute makes two rows",
         [](IdentTabTest& t) {
             // The operator is missing only at 10:05, which splits the product's ten minutes into
             // rows of 5 and 4.
             t.run("L1", "Novak", 1, T(10, 0), T(10, 4));
             t.run("L1", "Novak", 1, T(10, 6), T(10, 9));
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 9));
         },
         {{"L1", "Novak", "Kolo", 0, 10, 10, 0, 5, 2}, {"L1", "Novak", "Kolo", 0, 10, 10, 6, 4, 2}}},
        {"a change of operator makes a new row",
         [](IdentTabTest& t) {
             t.run("L1", "Novak", 1, T(10, 0), T(10, 9));
             t.run("L1", "Dvorak", 3, T(10, 10), T(10, 19));
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 19));
         },
         {{"L1", "Novak", "Kolo", 0, 10, 10, 0, 10, 2}, {"L1", "Dvorak", "Kolo", 0, 10, 10, 10, 10, 2}}},
        {"over midnight the row keeps its start",
         [](IdentTabTest& t) {
             // Hours past 23 continue the same day, so the window must reach into hour 24 for the
             // run to stay whole: 10 minutes before midnight and 11 from it on make 21.
             t.p.MinTo = T(24, 59);
             t.run("L1", "Novak", 1, T(23, 50), T(24, 10));
             t.run("L1", "Kolo", 2, T(23, 50), T(24, 10));
         },
         {{"L1", "Novak", "Kolo", 0, 23, 23, 50, 21, 3}}},
        {"a night shift begun the day before",
         [](IdentTabTest& t) {
             // Minutes still count forward within a negative hour, so T(-7, 0) to T(-6, 59) is
             // 17:00 to 18:59 on the day before, 120 minutes.
             t.p.MinFrom = T(-7, 0);
             t.run("L1", "Novak", 1, T(-7, 0), T(-6, 59));
             t.run("L1", "Kolo", 2, T(-7, 0), T(-6, 59));
         },
         {{"L1", "Novak", "Kolo", -1, 17, -7, 0, 120, 3}}},
        {"a run on the day after",
         [](IdentTabTest& t) {
             t.p.MinTo = T(30, 0);
             t.run("L1", "Novak", 1, T(24, 5), T(24, 9));
             t.run("L1", "Kolo", 2, T(24, 5), T(24, 9));
         },
         {{"L1", "Novak", "Kolo", 1, 0, 24, 5, 5, 1}}},
        {"the operator listed later in the minute wins",
         [](IdentTabTest& t) {
             // Both operators share all five minutes, yet only one row is expected: the later
             // entry takes the operator's place instead of adding a second pair.
             t.run("L1", "Novak", 1, T(10, 0), T(10, 4));
             t.run("L1", "Dvorak", 3, T(10, 0), T(10, 4));
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 4));
         },
         {{"L1", "Dvorak", "Kolo", 0, 10, 10, 0, 5, 2}}},
        {"the window cuts the run",
         [](IdentTabTest& t) {
             t.p.MinFrom = T(10, 0), t.p.MinTo = T(10, 59);
             t.run("L1", "Novak", 1, T(9, 0), T(12, 0));
             t.run("L1", "Kolo", 2, T(9, 0), T(12, 0));
         },
         {{"L1", "Novak", "Kolo", 0, 10, 10, 0, 60, 2}}},
        {"a shift window starts a run that crossed the shift border anew",
         [](IdentTabTest& t) {
             // With the window opening at 8:00, the ten minutes before it drop out. The row starts
             // at 8:00 with 11 minutes and belongs to shift 2, unlike the next case, where the
             // same minutes stay one row of 21 in shift 1.
             t.p.MinFrom = T(8, 0), t.p.MinTo = T(16, 59);
             t.run("L1", "Novak", 1, T(7, 50), T(8, 10));
             t.run("L1", "Kolo", 2, T(7, 50), T(8, 10));
         },
         {{"L1", "Novak", "Kolo", 0, 8, 8, 0, 11, 2}}},
        {"a whole day keeps the run in the shift it began in",
         [](IdentTabTest& t) {
             t.run("L1", "Novak", 1, T(7, 50), T(8, 10));
             t.run("L1", "Kolo", 2, T(7, 50), T(8, 10));
         },
         {{"L1", "Novak", "Kolo", 0, 7, 7, 50, 21, 1}}},
        {"the same pair on two workplaces, an unselected one left out",
         [](IdentTabTest& t) {
             t.p.SelPlaces = {"L1", "L2"};
             // L4 gets the same minutes as the other two but is not selected, so it must add
             // neither a row nor anything to the total of 10.
             for (const char* w : {"L1", "L2", "L4"}) {
                 t.run(w, "Novak", 1, T(10, 0), T(10, 4));
                 t.run(w, "Kolo", 2, T(10, 0), T(10, 4));
             }
         },
         {{"L1", "Novak", "Kolo", 0, 10, 10, 0, 5, 2}, {"L2", "Novak", "Kolo", 0, 10, 10, 0, 5, 2}}},
    };
    for (const TRunCase& c : cases) {
        // All cases run inside one test, so the fixture is reset by hand. Without this, minutes
        // from earlier cases would join later ones, and a changed selection or window would stay
        // in force.
        TearDown();
        SetUp();
        c.setup(*this);
        IdentBreakTabFill(p);
        expectRows(c.rows, c.name);
        // The totals row exists with or without rows.
        int len = 0;
        // The expected total comes from the rows themselves, so a case without rows also demands a
        // total of 0.
        for (const TRowWant& w : c.rows) len += w.len;
        EXPECT_EQ(aIdentAndBreakSum.CntBegEnd, len) << c.name;
        EXPECT_TRUE(aIdentAndBreakSum.TvkName.empty()) << c.name;
    }
}

TEST_F(IdentBreakTabTest, WorkMinutesAndCyclesAddUpPerRowAndInTotals) {
    run("L1", "Novak", 1, T(10, 0), T(10, 9));
    run("L1", "Kolo", 2, T(10, 0), T(10, 9));
    run("L2", "Dvorak", 3, T(10, 0), T(10, 19));
    run("L2", "Hridel", 4, T(10, 0), T(10, 19));
    // Four minutes at 2.5 make 10.0 cycles. The two minutes that follow raise CntWork to 6 but
    // leave the cycles unchanged.
    work("L1", T(10, 2), T(10, 5), 2.5);
    work("L1", T(10, 6), T(10, 7));  // on, without a count
    // Start and end are the same minute, which still counts as one minute of work, and it
    // coincides with the first minute of the row.
    work("L2", T(10, 0), T(10, 0), 4);
    IdentBreakTabFill(p);
    ASSERT_EQ(aIdentAndBreak.size(), 2u);
    EXPECT_EQ(aIdentAndBreak[0].CntWork, 6);
    EXPECT_DOUBLE_EQ(aIdentAndBreak[0].TvkCyclR, 10.0) << "minutes without a count add nothing";
    EXPECT_EQ(aIdentAndBreak[1].CntWork, 1);
    EXPECT_DOUBLE_EQ(aIdentAndBreak[1].TvkCyclR, 4.0) << "the first minute's count counts";
    EXPECT_EQ(aIdentAndBreakSum.CntWork, 7);
    EXPECT_EQ(aIdentAndBreakSum.CntBegEnd, 30);
    EXPECT_DOUBLE_EQ(aIdentAndBreakSum.TvkCyclR, 14.0);

    // Every build starts from an empty table.
    p.SelPlaces = {};
    // An empty selection means no workplace rather than all of them. The recorded minutes are
    // still there, so the drop from two rows to none comes from the selection alone.
    IdentBreakTabFill(p);
    EXPECT_TRUE(aIdentAndBreak.empty());
    EXPECT_EQ(aIdentAndBreakSum.CntBegEnd, 0);
}

TEST_F(IdentBreakTabTest, ConcurrencyModePairsAnyTwoActivitiesBySmallerName) {
    struct Case {
        // The order matters once three activities share a minute. The smaller name of the first
        // two stays and the third takes the other place: B, A, C gives A with C, while B, C, A
        // gives A with B.
        std::vector<const char*> acts;
        const char* oper;
        const char* prod;
    };
    // Activities without roles and without settings pair as well; the names compare as bytes,
    // so the cp1250 "Š" (0x8A) sorts after "Z".
    const std::vector<Case> cases = {
        {{"B", "A", "C"}, "A", "C"},
        {{"B", "C", "A"}, "A", "B"},
        {{"A"}, nullptr, nullptr},
        {{"Zed", "\x8aroub"}, "Zed", "\x8aroub"},
        {{"\x8aroub", "Zed"}, "Zed", "\x8aroub"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        p.Concurrent = true;
        act("A", Srv0, 0, false);
        // B and C do have roles, but this mode places them by name: in the case B, C, A the
        // operator B ends up in the product column.
        act("B", Oper);
        act("C", Prod);
        act("Zed", Srv0, 0, false);
        // The hex escape ends at the r only because r is not a hex digit; a name going on with a
        // letter from a to f would need the literal split.
        act("\x8aroub", Srv0, 0, false);
        int id = 10;
        for (const char* a : c.acts) run("L1", a, id++, T(10, 0), T(10, 2));
        IdentBreakTabFill(p);
        // The single-activity case has no second element, so the size is tested before acts[1] is
        // read.
        const std::string name = c.acts.size() > 1 ? std::string(c.acts[0]) + "," + c.acts[1] : c.acts[0];
        // A null oper marks a case that expects no row. Leaving here also keeps the null pointers
        // out of the name comparisons below.
        if (!c.oper) {
            EXPECT_TRUE(aIdentAndBreak.empty()) << name;
            continue;
        }
        ASSERT_EQ(aIdentAndBreak.size(), 1u) << name;
        EXPECT_EQ(aIdentAndBreak[0].ActSrvName, c.oper) << name;
        EXPECT_EQ(aIdentAndBreak[0].ActIdName, c.prod) << name;
        EXPECT_EQ(aIdentAndBreak[0].CntBegEnd, 3) << name;
    }
}

// The break columns of one row: totals, sum-only columns and count-and-sum columns.
struct TBreakWant {
    // These totals include breaks that have no column of their own, so they can exceed the sum of
    // the columns.
    int sumCnt, sumLen;
    std::vector<int> addLen;                  // per HedSum name
    std::vector<std::pair<int, int>> cntLen;  // per HedCntSum name
    // Start times of the stretches, one bracket each in order, with minutes not padded: 10:05
    // appears as [10:5].
    std::vector<const char*> psx;
};

TEST_F(IdentBreakTabTest, BreaksInsideARunCountIntoItsColumns) {
    struct Case {
        const char* name;
        std::function<void(IdentTabTest&)> setup;
        TBreakWant want;
    };
    // One run 10:00-10:59 on L1; sum columns Obed, Uklid; count-and-sum columns Obed, Porucha.
    const std::vector<Case> cases = {
        {"two stretches of one break",
         [](IdentTabTest& t) {
             // Stretches of 3 and 2 minutes give a count of 2 and a length of 5. Obed is named in
             // both lists, so the 5 minutes appear in its sum column and in its count-and-sum
             // column.
             t.run("L1", "Obed", 5, T(10, 5), T(10, 7));
             t.run("L1", "Obed", 6, T(10, 20), T(10, 21));
         },
         {2, 5, {5, 0}, {{2, 5}, {0, 0}}, {"[10:5][10:20]", ""}}},
        {"a break named in no list counts into the totals only",
         [](IdentTabTest& t) { t.run("L1", "Cisteni", 5, T(10, 5), T(10, 7)); },
         {1, 3, {0, 0}, {{0, 0}, {0, 0}}, {"", ""}}},
        {"a non-productive activity named only with a sum column counts there",
         [](IdentTabTest& t) { t.run("L1", "Uklid", 5, T(10, 30), T(10, 33)); },
         {1, 4, {0, 4}, {{0, 0}, {0, 0}}, {"", ""}}},
        {"a break where no pair runs counts for no row",
         [](IdentTabTest& t) { t.run("L1", "Obed", 5, T(11, 0), T(11, 10)); },
         {0, 0, {0, 0}, {{0, 0}, {0, 0}}, {"", ""}}},
        {"a break begun before the run counts from the run's first minute",
         [](IdentTabTest& t) { t.run("L1", "Porucha", 5, T(9, 55), T(10, 2)); },
         {1, 3, {0, 0}, {{0, 0}, {1, 3}}, {"", "[10:0]"}}},
        {"two breaks in one minute count both",
         [](IdentTabTest& t) {
             // Lengths add up per break, not per clock minute: two breaks over the same two
             // minutes give a total of 4.
             t.run("L1", "Obed", 5, T(10, 10), T(10, 11));
             t.run("L1", "Porucha", 6, T(10, 10), T(10, 11));
         },
         {2, 4, {2, 0}, {{1, 2}, {1, 2}}, {"[10:10]", "[10:10]"}}},
        {"a third break in the minute replaces the second",
         [](IdentTabTest& t) {
             // Porucha loses its place to Cisteni, so its column stays at zero. The totals still
             // show 2 breaks and 2 minutes, from Obed and Cisteni.
             t.run("L1", "Obed", 5, T(10, 10), T(10, 10));
             t.run("L1", "Porucha", 6, T(10, 10), T(10, 10));
             t.run("L1", "Cisteni", 7, T(10, 10), T(10, 10));
         },
         {2, 2, {1, 0}, {{1, 1}, {0, 0}}, {"[10:10]", ""}}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        p.HedSum = {"Obed", "Uklid"};
        p.HedCntSum = {"Obed", "Porucha"};
        run("L1", "Novak", 1, T(10, 0), T(10, 59));
        run("L1", "Kolo", 2, T(10, 0), T(10, 59));
        c.setup(*this);
        IdentBreakTabFill(p);
        // Unlike the assertion in expectRows, this one stands in the test body, so a failure ends
        // the test and the remaining cases do not run.
        ASSERT_EQ(aIdentAndBreak.size(), 1u) << c.name;
        // With a single row the totals must equal it, so both are held to the same numbers. Only
        // the start times are compared for the row alone.
        for (const TIdentAndBreak* r : {&aIdentAndBreak[0], &aIdentAndBreakSum}) {
            SCOPED_TRACE(std::string(c.name) + (r == &aIdentAndBreakSum ? " (totals)" : ""));
            EXPECT_EQ(r->SumCnt, c.want.sumCnt);
            EXPECT_EQ(r->SumLen, c.want.sumLen);
            EXPECT_EQ(r->AddActLen, c.want.addLen);
            ASSERT_EQ(r->AddActCntLen.size(), 2u);
            for (size_t k = 0; k < 2; ++k) {
                EXPECT_EQ(r->AddActCntLen[k].Cnt, c.want.cntLen[k].first) << k;
                EXPECT_EQ(r->AddActCntLen[k].Len, c.want.cntLen[k].second) << k;
                if (r == &aIdentAndBreak[0]) {
                    EXPECT_EQ(r->AddActCntLen[k].PSX, c.want.psx[k]) << k;
                }
            }
        }
    }
}

TEST_F(IdentBreakTabTest, BreakStretchesFollowTheMinutesOverMidnightAndStayWithTheirRun) {
    p.HedCntSum = {"Obed"};
    p.MinTo = T(24, 59);
    run("L1", "Novak", 1, T(23, 30), T(24, 30));
    run("L1", "Kolo", 2, T(23, 30), T(24, 30));
    // The break covers 23:58 to 24:02, which is 5 minutes. It has to remain one stretch with one
    // start time, although the date changes inside it.
    run("L1", "Obed", 5, T(23, 58), T(24, 2));
    // A second run of the same pair on the same workplace later: its break is its own.
    run("L1", "Novak", 1, T(24, 40), T(24, 45));
    // The pair is absent from 24:31 to 24:39, so these minutes form a second row, and the break at
    // 24:40 must not be added to the first.
    run("L1", "Kolo", 2, T(24, 40), T(24, 45));
    run("L1", "Obed", 6, T(24, 40), T(24, 40));
    IdentBreakTabFill(p);
    ASSERT_EQ(aIdentAndBreak.size(), 2u);
    EXPECT_EQ(aIdentAndBreak[0].AddActCntLen[0].Cnt, 1) << "one stretch over midnight";
    EXPECT_EQ(aIdentAndBreak[0].AddActCntLen[0].Len, 5);
    EXPECT_EQ(aIdentAndBreak[0].AddActCntLen[0].PSX, "[23:58]");
    EXPECT_EQ(aIdentAndBreak[1].AddActCntLen[0].Cnt, 1);
    EXPECT_EQ(aIdentAndBreak[1].AddActCntLen[0].Len, 1);
    // Start times keep the hour counted from the selected day, so 0:40 on the day after reads
    // 24:40.
    EXPECT_EQ(aIdentAndBreak[1].AddActCntLen[0].PSX, "[24:40]");
    EXPECT_EQ(aIdentAndBreakSum.AddActCntLen[0].Cnt, 2);
    EXPECT_EQ(aIdentAndBreakSum.SumLen, 6);
}

}  // namespace
