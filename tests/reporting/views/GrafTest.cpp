// The summary chart by hours: the hours a window or a run draws, their labels, the minutes and
// counts of a workplace or of an activity, the divisions and the units.
#include "reporting/views/uGraf.h"
#include "tests/reporting/views/CellTestSupport.h"

namespace {

class GrafTest : public celltest::CellTest {};

TEST_F(GrafTest, HoursOfTheWindowOrTheRun) {
    struct Case {
        bool odDo;
        int from, to;
        int first, count;
    };
    const Case cases[] = {
        {false, 360, 840, 6, 9},   // 06:00 - 14:00
        {false, 360, 870, 6, 10},  // ending 14:30: hour 15 too
        {true, -180, 60, -3, 5},   // a run from 21:00 of the day before
        {true, 1380, 1530, 23, 4},
    };
    for (const Case& c : cases) {
        FtrMinFrom = c.from, FtrMinTo = c.to;
        TGrafIn in{c.odDo, -1, "Lis 1", "od", "do", c.from, c.to, 0};
        const TGrafData g = GrafFill(in);
        ASSERT_EQ(static_cast<int>(g.Points.size()), c.count) << c.to;
        EXPECT_EQ(g.Points.front().Hour, c.first);
    }
    FtrMinFrom = -180, FtrMinTo = 1530;
    const TGrafData g = GrafFill({false, -1, "Lis 1", "a", "b", 0, 0, 0});
    EXPECT_EQ(g.Points[0].Label, "21") << "hour -3";
    EXPECT_EQ(g.Points[28].Label, "1") << "hour 25";
    EXPECT_EQ(g.Title, QStringList({QString::fromUtf8("Název pracoviště : Lis 1"), QString::fromUtf8("Časový úsek od: a do: b")}));
    EXPECT_EQ(g.Unit, "???");
}

TEST_F(GrafTest, AWorkplaceByItsHourSums) {
    FtrMinFrom = 360, FtrMinTo = 479;
    TTvk_H_ourSumRec& r = hour(7, "Lis 1");
    r.H_In2StatMinSum = 45, r.H_In1CntSumR = 7200;
    settings("Lis 1").S_In1unit = "ks";
    struct Case {
        int divide;
        double count;
    };
    for (const Case c : {Case{0, 7200}, Case{1, 120}, Case{2, 2}}) {
        const TGrafData g = GrafFill({false, -1, "Lis 1", "", "", 0, 0, c.divide});
        ASSERT_EQ(g.Points.size(), 3u) << "6:00 - 7:59 draws hour 8 too";
        EXPECT_EQ(g.Points[0].Minutes, 0) << "hour 6 has no record";
        EXPECT_EQ(g.Points[1].Minutes, 45);
        EXPECT_EQ(g.Points[1].Count, c.count);
        EXPECT_EQ(g.Unit, "ks");
    }
    const TGrafData run = GrafFill({true, -1, "Lis 1", "", "", 360, 479, 0});
    for (const TGrafPoint& p : run.Points) EXPECT_EQ(p.Minutes + p.Count, 0) << "a workplace over a run has no bars";
}

TEST_F(GrafTest, AnActivityOverItsWorkplaces) {
    FtrMinFrom = 600, FtrMinTo = 659;
    const int a = showActivity("A") - 1;
    for (const char* name : {"Lis 1", "Lis 2", "Lis 3"}) hour(10, name);
    TTvk_H_ourSumRec &p1 = aTvk_Hod[10][0], &p2 = aTvk_Hod[10][1], &p3 = aTvk_Hod[10][2];
    runs(p1, a, 0, 9);
    runs(p2, a, 5, 9);
    runs(p3, a + 1, 0, 59);  // another activity
    for (int m = 0; m < 10; ++m) {
        p1.H_In2StatMin[static_cast<size_t>(m)] = 255, p1.H_In1CntMinR[static_cast<size_t>(m)] = 3;
        p2.H_In1CntMinR[static_cast<size_t>(m)] = -1;
    }
    settings("Lis 1").S_In1unit = "ks";
    settings("Lis 2").S_In1unit = "m";
    const TGrafData g = GrafFill({false, a, "A", "", "", 0, 0, 0});
    ASSERT_EQ(g.Points.size(), 2u);
    EXPECT_EQ(g.Points[0].Minutes, 10);
    EXPECT_EQ(g.Points[0].Count, 30);
    EXPECT_EQ(g.Unit, "ks,m");
    EXPECT_TRUE(g.Title[0].startsWith(QString::fromUtf8("Název aktivity : A")));
}

}  // namespace
