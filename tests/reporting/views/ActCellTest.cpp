// Activity cells: an activity's hour over the workplaces that ran it, its summary cell, and the
// bar of one run against the activity's own target. Hour cells are 120 pixels wide (minute o at
// x = 2o), summary cells 156 with a 36-pixel percentage box; c = 22.
#include "tests/reporting/views/CellTestSupport.h"

using namespace celltest;

namespace {

constexpr int kC = 22;

class ActCellTest : public CellTest {
protected:
    static void hourCell(QPainter& p, int row, int h, const std::string& tvk = "<+>") {
        DrawActHodCell(p, h + 1, row, 0, QRect(0, 0, 120, 44), false, tvk);
    }
    // Two workplaces running the activity in minutes 21..40 of hour 5: A with 2 pieces a minute
    // and work in 21..30, judged missed; B after it with 1 piece a minute and work throughout, met.
    static int twoWorkplaces() {
        const int row = showActivity("Výroba A7");
        hour(5, "Lis A", 2);
        hour(5, "Lis B", 1);
        hour(5, "Lis C");  // ran something else
        TTvk_H_ourSumRec& a = aTvk_Hod[5][0];
        TTvk_H_ourSumRec& b = aTvk_Hod[5][1];
        for (int o = 21; o <= 40; ++o) {
            a.H_In1CntMinR[static_cast<size_t>(o)] = 2;
            b.H_In1CntMinR[static_cast<size_t>(o)] = 1;
            b.H_In2StatMin[static_cast<size_t>(o)] = 255;
            if (o <= 30) a.H_In2StatMin[static_cast<size_t>(o)] = 255;
        }
        a.H_In1CntMinMaxH = b.H_In1CntMinMaxH = 2;
        runs(a, 0, 21, 40);
        runs(b, 0, 21, 40);
        return row;
    }
};

TEST_F(ActCellTest, HourAddsUpTheWorkplacesThatRanIt) {
    struct Case {
        const char* what;
        std::string tvk;
        QStringList texts;
    };
    const Case cases[] = {
        {"all workplaces", "<+>", {"60", "30"}},
        {"one workplace chosen", "Lis A", {"40", "10"}},
        {"a workplace that did not run it", "Lis C", {"žádné", "záznamy"}},
    };
    for (const Case& c : cases) {
        DayModelReset();
        const int row = twoWorkplaces();
        EXPECT_EQ(textList(texts([&](QPainter& p) { hourCell(p, row, 5, c.tvk); })), c.texts) << c.what;
        // The background is the last running record's, whichever workplace is shown.
        EXPECT_EQ(drawn([&](QPainter& p) { hourCell(p, row, 5, c.tvk); }).pixelColor(3, 3), col(clCellPaleGreen))
            << c.what;
    }
}

TEST_F(ActCellTest, HourStripAndMarksOfTheRun) {
    const int row = twoWorkplaces();
    const QImage img = drawn([&](QPainter& p) { hourCell(p, row, 5); });
    const QColor blue = col(clBlue);
    // Begin marks at the minute before the run, end marks at its last minute, with the two ticks.
    EXPECT_EQ(img.pixelColor(2 * 20 + 1, 0), blue);
    EXPECT_EQ(img.pixelColor(2 * 20, 14), blue);
    EXPECT_EQ(img.pixelColor(2 * 20 + 1, 42), blue);
    EXPECT_EQ(img.pixelColor(2 * 40 - 1, 0), blue);
    EXPECT_EQ(img.pixelColor(2 * 40, 28), blue);
    // B (met, drawn last) covers A: green work bar throughout, full count bars of 1 of 2 pieces.
    EXPECT_EQ(img.pixelColor(2 * 35, kC + 4), col(clCellBarGreen));
    EXPECT_EQ(img.pixelColor(2 * 35, kC - 2), col(clCellBarGreen));
    // Outside the run nothing is drawn.
    EXPECT_EQ(img.pixelColor(2 * 10, kC + 4), col(clCellPaleGreen));
}

TEST_F(ActCellTest, CountBarWithoutAPositiveMaximumIsEmpty) {
    struct Case {
        const char* what;
        double max;
        int filledFrom;  // top row of the bar; kC + 2: none
    };
    const Case cases[] = {
        {"maximum twice the count", 10, kC - 2},
        {"maximum 0", 0, kC + 2},
        {"no maximum known", -1, kC + 2},
    };
    for (const Case& c : cases) {
        DayModelReset();
        const int row = showActivity("Výroba A7");
        TTvk_H_ourSumRec& r = hour(5, "Lis A");
        r.H_In1CntMinR[10] = 5;
        r.H_In1CntMinMaxH = c.max;
        runs(r, 0, 0, 59);
        const QImage img = drawn([&](QPainter& p) { hourCell(p, row, 5); });
        for (int y = kC - 7; y < kC + 2; ++y)
            EXPECT_EQ(img.pixelColor(20, y) == col(clCellBarGreen), y >= c.filledFrom) << c.what << " row " << y;
    }
}

TEST_F(ActCellTest, SummaryShowsTheShareWithoutABox) {
    const int row = showActivity("Výroba A7");
    TAct_eValDayRec& v = aAct_Eval[0];
    v.V_In1CntSumR = 812.5, v.V_In2StatSum = 300, v.V_InXConOkSum = 400, v.V_InXErrorSum = 2, v.V_In3AlarmStt = 4;
    const auto ops = texts([&](QPainter& p) { DrawActSumCell(p, 0, row, QRect(0, 0, 156, 44), 36); });
    EXPECT_EQ(textList(ops), QStringList({"812,5", "5:00", "75%", "2", "0/4"}));
    ASSERT_EQ(ops.size(), 5u);
    EXPECT_EQ(ops[2].color, col(clBlack));
    EXPECT_TRUE(ops[2].font.bold());
    const QImage img = drawn([&](QPainter& p) { DrawActSumCell(p, 0, row, QRect(0, 0, 156, 44), 36); }, {156, 44});
    EXPECT_EQ(img.pixelColor(10, 35), col(clCellPaleGreen)) << "done";
    EXPECT_EQ(img.pixelColor(110, 35), col(clCellPaleOrange)) << "rest";
    EXPECT_EQ(img.pixelColor(60, kC + 3), col(clGray)) << "limit marker";
    EXPECT_EQ(img.pixelColor(123, 10), col(clBtnFace)) << "no percentage box";
    EXPECT_EQ(img.pixelColor(10, 8), col(clBtnFace));

    v.V_InXConOkSum = 0, v.V_InXErrorSum = 0, v.V_In3AlarmStt = 0;
    EXPECT_EQ(textList(texts([&](QPainter& p) { DrawActSumCell(p, 0, row, QRect(0, 0, 156, 44), 36); })),
              QStringList({"812,5", "5:00", "-"}));
    aAct_RowNdx[0] = 5;
    EXPECT_TRUE(texts([&](QPainter& p) { DrawActSumCell(p, 0, row, QRect(0, 0, 156, 44), 36); }).empty());
}

TEST_F(ActCellTest, RunBarAgainstTheActivitysTarget) {
    struct Case {
        const char* what;
        bool hasSettings, evalSw, minOrCycl;
        int target, red;
        double count;
        int worked;
        QStringList texts;
        TColor box;  // -1: no box
        bool percentBold;
        int greenTo;  // the target bar green up to this x; -1: no target bar
        bool upper;
    };
    const Case cases[] = {
        {"150 % of the pieces fills the bar", true, true, true, 100, 80, 150, 30, {"150 z 100", "0:30", "150%"},
         clCellBarGreen, true, 120, true},
        {"1000 % is drawn in normal weight", true, true, true, 10, 80, 100, 30, {"100 z 10", "0:30", "1000%"},
         clCellBarGreen, false, 120, true},
        {"90 % of the minutes, below the limit", true, true, false, 60, 95, 7, 54, {"7", "0:54 z 1:00", "90%"},
         clCellBarRed, true, 108, false},
        {"zero target: empty bar, the worked share", true, true, true, 0, 80, 7, 30, {"7 z 0", "0:30", "50%"}, -1, true,
         0, true},
        {"not judged: the share", true, false, true, 100, 80, 7, 30, {"7", "0:30", "50%"}, -1, true, -1, true},
        {"no settings entry: the share", false, true, true, 100, 80, 7, 30, {"7", "0:30", "50%"}, -1, true, -1, true},
    };
    for (const Case& c : cases) {
        DayModelReset();
        showActivity("Výroba A7");
        TAct_S_etDayRec& s = aAct_Set[0];
        s.S_ActEvalSw = c.evalSw, s.S_MinOrCycl = c.minOrCycl, s.S_Act100perc = c.target, s.S_ActRedPerc = c.red;
        ActOdDoSetNdx = c.hasSettings ? 0 : -1;
        ActOdDoEval = TAct_eValDayRec{};
        ActOdDoEval.V_In1CntSumR = c.count, ActOdDoEval.V_In2StatSum = c.worked, ActOdDoEval.V_InXConOkSum = 60;
        auto draw = [](QPainter& p) { DrawActOdDoBar(p, 0, 0, QRect(0, 0, 156, 44), 36); };
        const auto ops = texts(draw);
        EXPECT_EQ(textList(ops), c.texts) << c.what;
        if (ops.size() == 3) {
            EXPECT_EQ(ops[2].color, col(c.box == -1 ? clBlack : clWhite)) << c.what;
            EXPECT_EQ(ops[2].font.bold(), c.percentBold) << c.what;
        }
        const QImage img = drawn(draw, {156, 44});
        EXPECT_EQ(img.pixelColor(123, 10), c.box == -1 ? col(clBtnFace) : col(c.box)) << c.what;
        const int y = c.upper ? 8 : 38;
        if (c.greenTo > 4) {
            EXPECT_EQ(img.pixelColor(c.greenTo - 3, y), col(clCellBarGreen)) << c.what;
        }
        if (c.greenTo >= 0 && c.greenTo < 117) {
            EXPECT_EQ(img.pixelColor(c.greenTo + 3, y), col(clCellBarRed)) << c.what;
        }
        if (c.greenTo < 0) {
            EXPECT_NE(img.pixelColor(10, 8), col(clCellBarGreen)) << c.what << ": no target bar";
        }
    }
}

}  // namespace
