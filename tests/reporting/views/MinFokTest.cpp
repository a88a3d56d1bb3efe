// The minute detail on hand-made hours: values and marks of the short form, the full form's
// rows, the activity mode over several workplaces, the bars and their colours, the units.
#include "reporting/views/uMinFok.h"
#include "tests/reporting/views/CellTestSupport.h"

namespace {

// Fills hour records and unit settings in shared state, lets MinFill turn them into texts and bar
// heights, and compares the result. Records, settings and the window start must be in place before
// the call, because MinFill takes only the selection as its argument. Columns holds one text list
// per minute, whose entries run parallel to Labels. Bars and InWindow are indexed by minute in the
// same way.
class MinFokTest : public celltest::CellTest {
protected:
    static TMinFokIn workplace(int h, int k) { return TMinFokIn{-1, AnsiString(), "Lis 1", "15.3.2024 10h", k, h}; }
};

TEST_F(MinFokTest, ShortFormValuesAndMarks) {
    TTvk_H_ourSumRec& r = hour(10, "Lis 1");
    // 255 marks all minutes as connected. Without it the values below would show the not-connected
    // mark instead, as minute 3 does once its flag is cleared.
    r.H_InXConOk.fill(255);
    r.H_In1CntMinR[0] = 0;     // a real zero is a value
    r.H_In1CntMinR[1] = 12.5;
    r.H_In1CntMinR[2] = -1;    // none
    r.H_InXConOk[3] = 0;       // not connected
    r.H_In1CntMinR[3] = 4;
    r.H_InXError[4] = 255;     // an error
    r.H_In1CntMinR[4] = 4;
    // Counted in minutes of the day: 10 * 60 + 2 = 602. Minutes 0 and 1 fall outside, yet their
    // values still appear in the columns; only InWindow changes.
    FtrMinFrom = 602;          // the window starts at 10:02
    settings("Lis 1").S_In1unit = "ks";
    const TMinFokOut out = MinFill(workplace(10, 0), false, false);
    EXPECT_EQ(out.Title, "Lis 1   15.3.2024 10h");
    EXPECT_EQ(out.Labels, QStringList({"Minuty", "Hodnoty"}));
    const char* expected[] = {"0", "12,5", "-", "_", "!"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(out.Columns[static_cast<size_t>(i)], QStringList({QString::number(i), expected[i]})) << i;
    }
    EXPECT_EQ(out.Bars[1], 12.5);
    EXPECT_EQ(out.Bars[2], 0) << "no value, no bar";
    EXPECT_FALSE(out.InWindow[1]) << "before 10:02: silver";
    EXPECT_TRUE(out.InWindow[2]);
    EXPECT_EQ(out.AxisTitle, "ks");
    EXPECT_EQ(MinFill(workplace(10, 0), true, false).Bars[1], 12.5 / 60) << "Sekundy: averages per second";
    EXPECT_EQ(MinFill(workplace(10, 0), true, false).lbl2, QString::fromUtf8("vyneseny jsou průměry po minutách"));
}

TEST_F(MinFokTest, FullFormRowsOfAMinute) {
    TTvk_H_ourSumRec& r = hour(10, "Lis 1");
    r.H_InXConOk[7] = 255;
    r.H_In1CntMinR[7] = 3;
    r.H_In1SttMin[7] = 1;
    r.H_In2CntMinY[7] = 2;
    r.H_In2StatMin[7] = 255;
    r.H_In3AlarmCnt[7] = 1;
    r.H_ActBarCnt[7] = 2;
    r.H_ActBarList.push_back({7, "A", "1", "Begin", 0, 1});
    r.H_ActBarList.push_back({7, "A", "1", "End", -1, 1});
    r.H_ActID.edit(7) = {4, 9};
    const TMinFokOut out = MinFill(workplace(10, 0), false, true);
    ASSERT_EQ(out.Labels.size(), 11);
    EXPECT_EQ(out.Labels[1], "In1-Val");
    // Both flags stored as 255 come out as "1", while the counts keep their numbers and the two
    // activity ids are joined by a comma.
    EXPECT_EQ(out.Columns[7], QStringList({"7", "3", "1", "2", "1", "1", "0", "2MS", "1", "0", "4,9"}));
    // Nothing was written for minute 8. The full form gives a dash for its missing value and
    // leaves the missing connection to a row of its own, where the short form would put "_".
    EXPECT_EQ(out.Columns[8], QStringList({"8", "-", "-", "-", "0", "0", "0", "-", "0", "0", ""}));
    EXPECT_EQ(out.AxisTitle, "???") << "no settings, no unit";
}

TEST_F(MinFokTest, ActivityModeAddsTheWorkplacesThatRanIt) {
    const int act = showActivity("A") - 1;
    hour(10, "Lis 1"), hour(10, "Lis 2");
    // The references are taken after both workplaces have been added, so adding the second cannot
    // invalidate a reference to the first.
    TTvk_H_ourSumRec &a = aTvk_Hod[10][0], &b = aTvk_Hod[10][1];
    for (TTvk_H_ourSumRec* r : {&a, &b}) r->H_InXConOk.fill(255);
    a.H_In1CntMinR[5] = 2, b.H_In1CntMinR[5] = 3;
    // The first workplace runs the activity in minute 5 only, the second in minutes 5 and 6.
    // Minute 5 therefore adds 2 + 3, and minute 4 has no run at all.
    runs(a, act, 5, 5);
    runs(b, act, 5, 6);
    settings("Lis 1").S_In1unit = "ks";
    settings("Lis 2").S_In1unit = "m";
    TMinFokIn in{act, "<+>", "A", "15.3.2024 10h", -1, 10};
    TMinFokOut out = MinFill(in, false, false);
    EXPECT_EQ(out.Columns[5][1], "5") << "both workplaces";
    EXPECT_EQ(out.Columns[4], QStringList({"4", "?"})) << "the activity did not run";
    EXPECT_EQ(out.AxisTitle, "ks,m");
    EXPECT_EQ(out.TvkY, -1) << "minute 59: nobody ran it";
    // Naming one workplace in place of "<+>" narrows both the sum and the units: minute 5 falls
    // from 5 to 3 and "ks" disappears.
    in.ActTvkName = "Lis 2";
    out = MinFill(in, false, false);
    EXPECT_EQ(out.Columns[5][1], "3");
    EXPECT_EQ(out.AxisTitle, "m");
}

}  // namespace
