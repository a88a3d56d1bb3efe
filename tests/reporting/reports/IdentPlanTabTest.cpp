// The plan table of report type 9: plan numbers from the notes of the hours a run touches, the
// rows by name (IdentPlanTabFill) and the rows by activity run with the parallel operators
// (IdentPlanParTabFill).
#include "tests/reporting/reports/IdentTabTestSupport.h"

#include <functional>
#include <string>

using namespace identtest;

namespace {

using Plans = std::vector<AnsiString>;

// Each test lays activity runs, work input and notes into the shared day model, calls one of the
// two fill functions with the fixture's parameters p, and reads the rows from aIdentAndPlan and
// the totals from aIdentAndPlanSum. Both results are globals, so a check must come before the next
// fill. The fixture starts with the note prefix "#", cut from the number, and with L1 to L3
// selected.
class IdentPlanTabTest : public IdentTabTest {};

TEST_F(IdentPlanTabTest, PlanNumbersFromNotesByPrefix) {
    struct Case {
        const char* name;
        std::vector<AnsiString> prefixes;
        bool cut;
        std::vector<AnsiString> notes;
        Plans want;
    };
    // With "#" and "#P" both matching "#P15", the later list entry decides what is cut: "#P"
    // leaves 15, "#" leaves P15. "x#12" gives nothing because the prefix is not at its start.
    const std::vector<Case> cases = {
        {"the prefix cut, each number once", {"#"}, true, {"#4711", "#4711", "x#12"}, {"4711"}},
        {"the prefix kept", {"#"}, false, {"#4711", "#4711", "x#12"}, {"#4711"}},
        {"the last matching prefix counts", {"#", "#P"}, true, {"#P15"}, {"15"}},
        {"the last matching prefix counts, other order", {"#P", "#"}, true, {"#P15"}, {"P15"}},
        {"a bare prefix and an empty note give nothing", {"#"}, true, {"#", ""}, {}},
        {"prefixes compare with case", {"P"}, true, {"p12", "P12"}, {"12"}},
        {"no prefixes, no plan numbers", {}, true, {"#1"}, {}},
    };
    for (const Case& c : cases) {
        // TearDown has to come first: SetUp saves the current prefix settings, so without it the
        // previous case's values would be saved as the originals and restored at the end of the
        // test.
        TearDown();
        SetUp();
        // Set after SetUp, which puts back the prefix "#" and the cutting.
        NoteAsPlanPreArr = c.prefixes;
        NotePreDeleteToReport = c.cut;
        // Operator and product share the minutes 10:00 to 10:04, so there is one row, and it lies
        // in the hour that holds the notes.
        run("L1", "Novak", 1, T(10, 0), T(10, 4));
        run("L1", "Kolo", 2, T(10, 0), T(10, 4));
        for (const AnsiString& n : c.notes) note("L1", 10, n);
        IdentPlanTabFill(p);
        ASSERT_EQ(aIdentAndPlan.size(), 1u) << c.name;
        EXPECT_EQ(aIdentAndPlan[0].Planx, c.want) << c.name;
    }
}

TEST_F(IdentPlanTabTest, RowsByNameTakeTheNotesOfEveryHourTheyTouch) {
    // Both Novak runs carry the id 1, yet the rows by name still split at the gap from 10:11 to
    // 10:19.
    run("L1", "Novak", 1, T(9, 50), T(10, 10));
    run("L1", "Novak", 1, T(10, 20), T(10, 25));
    run("L1", "Kolo", 2, T(9, 50), T(10, 25));
    work("L1", T(9, 50), T(9, 59), 1);
    note("L1", 9, "#900");   // entered before the run began
    note("L1", 10, "#1000");
    note("L1", 11, "#1100");  // an hour the run never reaches
    note("L2", 10, "#2000");  // another workplace
    IdentPlanTabFill(p);
    ASSERT_EQ(aIdentAndPlan.size(), 2u) << "the interruption ends the first row";
    const TIdentAndPlan& a = aIdentAndPlan[0];
    EXPECT_EQ(a.ActOperName, "Novak");
    EXPECT_EQ(a.ActIdentName, "Kolo");
    // Rows by name carry no run id, although the runs were entered with 1 and 2.
    EXPECT_EQ(a.ActOperID, 0);
    EXPECT_EQ(a.ActTypeErr, 0);
    // Both end minutes count: 09:50 to 10:10 is 10 minutes in hour 9 and 11 in hour 10.
    EXPECT_EQ(a.CntBegEnd, 21);
    EXPECT_EQ(a.CntWork, 10);
    EXPECT_EQ(a.Planx, (Plans{"900", "1000"}));
    // The second row lies wholly in hour 10, so the note of hour 9 is not repeated here.
    EXPECT_EQ(aIdentAndPlan[1].Planx, (Plans{"1000"}));
    EXPECT_EQ(aIdentAndPlan[1].CntBegEnd, 6);
    EXPECT_EQ(aIdentAndPlan[1].Ndx, 2);
    // The totals keep every row's plan numbers, repeats too, and mark their identities -1.
    EXPECT_EQ(aIdentAndPlanSum.Planx, (Plans{"900", "1000", "1000"}));
    EXPECT_EQ(aIdentAndPlanSum.CntBegEnd, 27);
    EXPECT_EQ(aIdentAndPlanSum.CntWork, 10);
    // Ten working minutes of one cycle each.
    EXPECT_DOUBLE_EQ(aIdentAndPlanSum.TvkCyclR, 10.0);
    EXPECT_EQ(aIdentAndPlanSum.ActOperID, -1);
    EXPECT_EQ(aIdentAndPlanSum.ActIdentID, -1);
    EXPECT_EQ(aIdentAndPlanSum.ActTypeErr, -1);
    EXPECT_EQ(aIdentAndPlanSum.Ndx, 0);
}

// An expected row of the table by activity run. The kind is compared with ActTypeErr: 0 for an
// operator with a product, 1 when another activity fills the operator's place, 2 when it fills the
// product's. The length counts minutes, not the span from start to end.
struct TParWant {
    const char* tvk;
    const char* oper;
    int32_t operId;
    const char* ident;
    int32_t identId;
    int kind;
    int hodS, minS, len;
};

TEST_F(IdentPlanTabTest, RowsByActivityRun) {
    struct Case {
        const char* name;
        std::function<void(IdentTabTest&)> setup;
        std::vector<TParWant> rows;
    };
    const std::vector<Case> cases = {
        {"an interruption of ten minutes stays one row of the minutes both ran",
         [](IdentTabTest& t) {
             // Both pieces have the run id 1, so they join: 10 + 10 = 20 minutes, although the
             // product ran for 30.
             t.run("L1", "Novak", 1, T(10, 0), T(10, 9));
             t.run("L1", "Novak", 1, T(10, 20), T(10, 29));
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 29));
         },
         {{"L1", "Novak", 1, "Kolo", 2, 0, 10, 0, 20}}},
        {"the same operator begun twice gives two rows",
         [](IdentTabTest& t) {
             // The pieces touch without a gap, so it is the change of id from 1 to 5 that splits
             // the rows.
             t.run("L1", "Novak", 1, T(10, 0), T(10, 9));
             t.run("L1", "Novak", 5, T(10, 10), T(10, 19));
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 19));
         },
         {{"L1", "Novak", 1, "Kolo", 2, 0, 10, 0, 10}, {"L1", "Novak", 5, "Kolo", 2, 0, 10, 10, 10}}},
        {"without incomplete records an operator alone adds nothing",
         [](IdentTabTest& t) {
             t.run("L1", "Novak", 1, T(10, 0), T(10, 9));
             t.run("L1", "Serizeni", 9, T(10, 0), T(10, 9));
         },
         {}},
        {"an unrelated activity stands in for the product",
         [](IdentTabTest& t) {
             t.p.AddLiActTypeErr = true;
             t.run("L1", "Novak", 1, T(10, 0), T(10, 9));
             t.run("L1", "Serizeni", 9, T(10, 0), T(10, 9));
         },
         {{"L1", "Novak", 1, "Serizeni", 9, 2, 10, 0, 10}}},
        {"an unrelated activity stands in for the operator",
         [](IdentTabTest& t) {
             t.p.AddLiActTypeErr = true;
             t.run("L1", "Serizeni", 9, T(10, 0), T(10, 4));
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 4));
         },
         {{"L1", "Serizeni", 9, "Kolo", 2, 1, 10, 0, 5}}},
        {"an activity without settings stands in too",
         [](IdentTabTest& t) {
             t.p.AddLiActTypeErr = true;
             t.act("Xyz", Srv0, 0, false);
             t.run("L1", "Novak", 1, T(10, 0), T(10, 4));
             t.run("L1", "Xyz", 9, T(10, 0), T(10, 4));
         },
         {{"L1", "Novak", 1, "Xyz", 9, 2, 10, 0, 5}}},
        {"the product run of an earlier workplace is never carried to the next",
         [](IdentTabTest& t) {
             // L2 has no product and must show Serizeni, not Kolo from L1. L3 has an operator with
             // nothing to stand in for the product, so it gives no row even with incomplete
             // records on.
             t.p.AddLiActTypeErr = true;
             t.run("L1", "Novak", 1, T(10, 0), T(10, 4));
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 4));
             t.run("L2", "Dvorak", 3, T(10, 0), T(10, 4));
             t.run("L2", "Serizeni", 9, T(10, 0), T(10, 4));
             // The activity must be added before its run, because run() looks the name up with
             // at(), which throws for an unknown one.
             t.act("Horak", Oper);
             t.run("L3", "Horak", 7, T(10, 0), T(10, 4));
         },
         {{"L1", "Novak", 1, "Kolo", 2, 0, 10, 0, 5}, {"L2", "Dvorak", 3, "Serizeni", 9, 2, 10, 0, 5}}},
        {"a run over midnight is one row of the day it began",
         [](IdentTabTest& t) {
             // The window is stretched past midnight, where minutes go on counting as hour 24;
             // 23:50 to 24:10 is 21 minutes.
             t.p.MinTo = T(24, 59);
             t.run("L1", "Novak", 1, T(23, 50), T(24, 10));
             t.run("L1", "Kolo", 2, T(23, 50), T(24, 10));
         },
         {{"L1", "Novak", 1, "Kolo", 2, 0, 23, 50, 21}}},
        {"a shift window starts a run over the shift border at the border",
         [](IdentTabTest& t) {
             // Of 07:50 to 08:10 the window keeps 08:00 to 08:10, which is 11 minutes.
             t.p.MinFrom = T(8, 0), t.p.MinTo = T(16, 59);
             t.run("L1", "Novak", 1, T(7, 50), T(8, 10));
             t.run("L1", "Kolo", 2, T(7, 50), T(8, 10));
         },
         {{"L1", "Novak", 1, "Kolo", 2, 0, 8, 0, 11}}},
        {"in concurrency mode the smaller name is the operator, the runs keep their roles",
         [](IdentTabTest& t) {
             // Names and ids part here: the row shows Kolo as operator by name order, but with id
             // 1 from Novak's run, which has the operator role.
             t.p.Concurrent = true;
             t.run("L1", "Kolo", 2, T(10, 0), T(10, 4));
             t.run("L1", "Novak", 1, T(10, 0), T(10, 4));
         },
         {{"L1", "Kolo", 1, "Novak", 2, 0, 10, 0, 5}}},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Runs after SetUp, which would otherwise reset the parameters and the model that the case
        // has just changed.
        c.setup(*this);
        IdentPlanParTabFill(p);
        // A wrong count leaves the whole test, so the loop below cannot index past the rows and
        // later cases do not run.
        ASSERT_EQ(aIdentAndPlan.size(), c.rows.size()) << c.name;
        int len = 0;
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const TIdentAndPlan& r = aIdentAndPlan[i];
            const TParWant& w = c.rows[i];
            SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(i));
            EXPECT_EQ(r.Ndx, static_cast<int>(i) + 1);
            EXPECT_EQ(r.TvkName, w.tvk);
            EXPECT_EQ(r.ActOperName, w.oper);
            EXPECT_EQ(r.ActOperID, w.operId);
            EXPECT_EQ(r.ActIdentName, w.ident);
            EXPECT_EQ(r.ActIdentID, w.identId);
            EXPECT_EQ(r.ActTypeErr, w.kind);
            EXPECT_EQ(r.HodS, w.hodS);
            EXPECT_EQ(r.MinS, w.minS);
            // The date stays the selected day, also for the run that ends after midnight.
            EXPECT_DOUBLE_EQ(r.Date, day);
            EXPECT_EQ(r.CntBegEnd, w.len);
            // No case has one operator on two workplaces, so the parallel list stays empty.
            EXPECT_TRUE(r.ParOperID.empty());
            len += w.len;
        }
        // For the case without rows this also checks that the total is zero.
        EXPECT_EQ(aIdentAndPlanSum.CntBegEnd, len) << c.name;
    }
}

TEST_F(IdentPlanTabTest, ParallelOperatorsOnOtherWorkplaces) {
    p.SelPlaces = {"L1", "L2", "L3"};
    run("L1", "Novak", 17, T(10, 0), T(10, 9));
    run("L1", "Kolo", 2, T(10, 0), T(10, 9));
    run("L2", "Novak", 23, T(10, 5), T(10, 14));
    run("L2", "Hridel", 4, T(10, 5), T(10, 14));
    // The same run on a third workplace is no parallel of itself.
    run("L3", "Novak", 17, T(10, 0), T(10, 2));
    run("L3", "Kolo", 5, T(10, 0), T(10, 2));
    // An unselected workplace still shows who works there; another operator's run does not count.
    run("L4", "Novak", 31, T(10, 0), T(10, 0));
    run("L4", "Dvorak", 40, T(10, 0), T(10, 9));
    note("L1", 10, "#P1");
    IdentPlanParTabFill(p);
    ASSERT_EQ(aIdentAndPlan.size(), 3u);
    EXPECT_EQ(aIdentAndPlan[0].TvkName, "L1");
    // L4 has run 31 at 10:00, and run 23 on L2 joins from 10:05, hence this order.
    EXPECT_EQ(aIdentAndPlan[0].ParOperID, (std::vector<int32_t>{31, 23})) << "in the order found, each once";
    EXPECT_EQ(aIdentAndPlan[0].Planx, (Plans{"P1"}));
    EXPECT_EQ(aIdentAndPlan[1].TvkName, "L3");
    // This row ends at 10:02, before run 23 begins on L2.
    EXPECT_EQ(aIdentAndPlan[1].ParOperID, (std::vector<int32_t>{31}));
    // L2 comes last because its row starts at 10:05, the other two at 10:00.
    EXPECT_EQ(aIdentAndPlan[2].TvkName, "L2");
    // From 10:05 on, run 31 is over and run 17 goes on at L1.
    EXPECT_EQ(aIdentAndPlan[2].ParOperID, (std::vector<int32_t>{17}));
    // Unlike plan numbers, parallel run ids are not gathered into the totals.
    EXPECT_TRUE(aIdentAndPlanSum.ParOperID.empty());
}

}  // namespace
