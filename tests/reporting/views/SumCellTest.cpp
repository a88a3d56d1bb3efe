// A workplace's summary cell over the chosen window: its content as the cell model (read by the
// web status files) and as drawn, in shift-target mode and in share mode. Drawn cells are 156
// pixels wide with a 36-pixel percentage box, so the bar area is 120 pixels; c = 22.
#include "reporting/views/uPeriod.h"
#include "tests/reporting/views/CellTestSupport.h"

using namespace celltest;

namespace {

// Half of the cell height of 44: the pieces are drawn above this line and the minutes below it.
constexpr int kC = 22;
const AnsiString kW = "Lis 1";

// The day of a workplace as the cases below set it.
struct TDay {
    int from = 0, to = 1439;  // the window; 0..479 is exactly shift 1
    bool record = true;       // a record in slot 2, inside any window here
    // The slot decides whether the window sees the record at all; the targets and the colour
    // switch are read from it.
    int recordSlot = 2;
    int colorSw = 0;
    bool minOrCycl = false;
    int target = 480, red = 50;
    double count = 0;
    int worked = 0, monitored = 0, code = 0, errors = 0, alarms = 0, alarmMinutes = 0, barCodes = 0, colorPerc = -1;
    bool band = false;
    int crosPerc = 0;
};

class SumCellTest : public CellTest {
protected:
    // Sets up one workplace from the case: the window, its evaluation, its settings and, if
    // wanted, one hour record. It returns the row, counted from 1. It does not clear what an
    // earlier call left, so tests that build more than once reset the day model in between.
    static int build(const TDay& d) {
        SelMinFrom = d.from, SelMinTo = d.to;
        const int row = showRow(kW);
        TTvk_E_valDayRec& e = evalOf(row);
        e.E_In1CntSumR = d.count;
        e.E_In2StatSum = d.worked;
        e.E_InXConOkSum = d.monitored;
        e.E_ColorOkRG = d.code;
        e.E_ColorPerc = d.colorPerc;
        e.E_InXErrorSum = d.errors;
        e.E_In3AlarmCnt = d.alarms;
        e.E_In3AlarmStt = d.alarmMinutes;
        e.E_BarCodeCnt = d.barCodes;
        TTvk_S_etDayRec& s = settings(kW);
        s.S_ShiftCrosSw = d.band;
        s.S_ShiftCrosPerc = d.crosPerc;
        // Without a record the sums above still stand in the evaluation, which is how a case can
        // show that the cell does not print them.
        if (d.record) {
            TTvk_H_ourSumRec& r = hour(d.recordSlot, kW);
            r.H_ColorSw = d.colorSw;
            r.H_MinOrCycl = d.minOrCycl;
            // Index 0 is unused, and shifts 1 to 3 get the same target, so a case does not depend
            // on which shift its window matches.
            r.H_Shift100perc = {0, d.target, d.target, d.target};
            r.H_ShiftRedPerc = d.red;
        }
        return row;
    }
    static void cell(QPainter& p, int row) { DrawTvkSumCell(p, 0, row, QRect(0, 0, 156, 44), 36); }
};

TEST_F(SumCellTest, CellModelOfThePeriod) {
    struct Case {
        const char* what;
        TDay day;
        TSumDrawRectRec expected;
    };
    // Builds an expected cell. Errors, alarms and bar codes keep their defaults, since most cases
    // have none; the cases that do are completed after the table.
    auto rec = [](int barMode, int limit, int progres, bool minOrCycl, const char* cnt, int cntColor, const char* min,
                  int minColor, const char* perc, TColor percColor, TColor percBack, bool bold, TColor main, TColor line,
                  int stt) {
        TSumDrawRectRec r;
        r.D_TvkName = Wi(kW);
        r.D_BarMode = barMode, r.D_BarLimit = limit, r.D_BarProgres = progres, r.D_MinOrCycl = minOrCycl;
        r.D_In1CntText = QString::fromUtf8(cnt), r.D_In1CntColor = cntColor;
        r.D_In2MinText = QString::fromUtf8(min), r.D_In2MinColor = minColor;
        r.D_PercTextStr = perc, r.D_PercTextColor = percColor, r.D_PercBackColor = percBack, r.D_PercTextBolt = bold;
        r.D_MainColor = main, r.D_LineColor = line, r.D_ColorStt = stt;
        return r;
    };
    const int W = 0xFFFFFF;
    TDay share;
    // The switch alone is not enough for the target mode: the window also has to be exactly one
    // shift. Here the bar shows 300 of 400 monitored minutes, 75 %, against the general limit of
    // 50.
    share.colorSw = 1;  // own targets, but the whole day is no single shift
    share.count = 1234.5, share.worked = 300, share.monitored = 400, share.code = 1;
    share.errors = 3, share.alarms = 2, share.alarmMinutes = 5, share.barCodes = 4;
    TDay pieces;
    // The window is exactly shift 1, so the target counts: 300 of 400 pieces is 75 %, below the
    // limit of 80, which gives a red box.
    pieces.from = 0, pieces.to = 479, pieces.colorSw = 1, pieces.minOrCycl = true, pieces.target = 400, pieces.red = 80;
    pieces.count = 300, pieces.worked = 200, pieces.monitored = 480, pieces.code = 2;
    TDay minutes = pieces;
    // The same window judged by time: 300 of 240 minutes is 125 %. The text shows the full
    // percentage, while the bar stops at 100, and the target now stands beside the minutes instead
    // of the pieces.
    minutes.minOrCycl = false, minutes.target = 240, minutes.worked = 300, minutes.code = 1;
    TDay zero = pieces;
    // There is nothing to divide by: the percentage is given as -100% and the bar stays empty.
    zero.target = 0;
    TDay huge = pieces;
    // 150 of 10 pieces is 1500 %. The text is longer than usual and so not bold, and the bar again
    // stops at 100.
    huge.target = 10, huge.count = 150;
    TDay noRecord = share;
    // Without a record and without monitored time there is no bar, and all three texts are dashes,
    // although the evaluation holds a count and minutes.
    noRecord.record = false, noRecord.monitored = 0;
    TDay afterWindow = pieces;
    // With no record in view the target is unknown, so the cell falls back to the share: 200 of
    // 480 minutes is 41.7, rounded to 42. The texts stay dashes.
    afterWindow.recordSlot = 9;  // the window 0..479 looks at slots 0..8
    TDay stood = share;
    // Here the record exists, so the count and 0:00 are shown; only the percentage has no base and
    // becomes a dash.
    stood.monitored = 0, stood.worked = 0, stood.code = 0;

    const TColor pg = clCellPaleGreen, po = clCellPaleOrange, sg = clCellStripGreen, so = clCellStripOrange;
    Case cases[] = {
        {"share of the monitored time", share,
         rec(2, 50, 75, false, "1234,5", 0, "5:00", 0, "75%", 0, -1, true, pg, sg, 1)},
        {"shift target in pieces, missed", pieces,
         rec(1, 80, 75, true, "300 z 400", W, "3:20", 0, "75%", W, clCellBarRed, true, po, so, 2)},
        {"shift target in minutes, passed", minutes,
         rec(1, 80, 100, false, "300", 0, "5:00 z 4:00", W, "125%", W, clCellBarGreen, true, pg, sg, 1)},
        {"zero target", zero, rec(1, 80, 0, true, "300 z 0", W, "3:20", 0, "-100%", W, clCellBarRed, true, po, so, 2)},
        {"1000 % and more is not bold", huge,
         rec(1, 80, 100, true, "150 z 10", W, "3:20", 0, "1500%", W, clCellBarGreen, false, po, so, 2)},
        {"no record in the window", noRecord, rec(-1, -1, -1, false, "-", 0, "-", 0, "-", 0, -1, true, pg, sg, 1)},
        {"a record after the window is not the window's", afterWindow,
         rec(2, 50, 42, false, "-", 0, "-", 0, "-", 0, -1, true, po, so, 2)},
        {"nothing monitored", stood, rec(-1, -1, -1, false, "1234,5", 0, "0:00", 0, "-", 0, -1, true, clBtnFace, clGray, 0)},
    };
    // Cases 0, 5 and 7 are the ones built from share, with its 3 errors, 2 alarms of 5 minutes and
    // 4 bar codes. The numbers are positions in the table, so they have to follow when a case is
    // inserted or moved.
    cases[0].expected.D_InXErrorSum = 3, cases[0].expected.D_In3AlarmStr = "2/5", cases[0].expected.D_BarCodeCnt = 4;
    cases[5].expected.D_InXErrorSum = 3, cases[5].expected.D_In3AlarmStr = "2/5", cases[5].expected.D_BarCodeCnt = 4;
    cases[7].expected.D_InXErrorSum = 3, cases[7].expected.D_In3AlarmStr = "2/5", cases[7].expected.D_BarCodeCnt = 4;
    for (const Case& c : cases) {
        // Otherwise the record of the case before would still be there, and the case without a
        // record would find it.
        DayModelReset();
        const int row = build(c.day);
        TSumDrawRectRec got;
        // The row counts from 1 and the table from 0. The entry is the position in the evaluation,
        // which is what the fill function expects.
        TvkSumRectFill(aTvk_RowNdx[static_cast<size_t>(row - 1)], got);
        const TSumDrawRectRec& x = c.expected;
        EXPECT_EQ(got.D_TvkName, x.D_TvkName) << c.what;
        EXPECT_EQ(got.D_BarMode, x.D_BarMode) << c.what;
        EXPECT_EQ(got.D_BarLimit, x.D_BarLimit) << c.what;
        EXPECT_EQ(got.D_BarProgres, x.D_BarProgres) << c.what;
        EXPECT_EQ(got.D_MinOrCycl, x.D_MinOrCycl) << c.what;
        EXPECT_EQ(got.D_In1CntText, x.D_In1CntText) << c.what;
        EXPECT_EQ(got.D_In1CntColor, x.D_In1CntColor) << c.what;
        EXPECT_EQ(got.D_In2MinText, x.D_In2MinText) << c.what;
        EXPECT_EQ(got.D_In2MinColor, x.D_In2MinColor) << c.what;
        EXPECT_EQ(got.D_PercTextStr, x.D_PercTextStr) << c.what;
        EXPECT_EQ(got.D_PercTextColor, x.D_PercTextColor) << c.what;
        EXPECT_EQ(got.D_PercBackColor, x.D_PercBackColor) << c.what;
        EXPECT_EQ(got.D_PercTextBolt, x.D_PercTextBolt) << c.what;
        EXPECT_EQ(got.D_MainColor, x.D_MainColor) << c.what;
        EXPECT_EQ(got.D_LineColor, x.D_LineColor) << c.what;
        EXPECT_EQ(got.D_ColorStt, x.D_ColorStt) << c.what;
        EXPECT_EQ(got.D_InXErrorSum, x.D_InXErrorSum) << c.what;
        EXPECT_EQ(got.D_In3AlarmStr, x.D_In3AlarmStr) << c.what;
        EXPECT_EQ(got.D_BarCodeCnt, x.D_BarCodeCnt) << c.what;
    }
}

TEST_F(SumCellTest, CellModelOfAnIndexOutsideTheEvaluationIsLeftAlone) {
    build(TDay{});
    TSumDrawRectRec cell;
    cell.D_TvkName = "kept";
    cell.D_BarMode = 7;
    // One workplace is built, so 0 is the only valid index; these are its neighbours on both
    // sides.
    for (int i : {-1, 1}) {
        TvkSumRectFill(i, cell);
        EXPECT_EQ(cell.D_TvkName, "kept");
        EXPECT_EQ(cell.D_BarMode, 7);
    }
}

TEST_F(SumCellTest, ShiftTargetBarAndPercentageBox) {
    struct Case {
        const char* what;
        TDay day;
        int greenTo;  // the progress bar is green left of this x and red right of it
        bool upper;
        TColor box, lowerBackground;
    };
    TDay pieces;
    pieces.from = 0, pieces.to = 479, pieces.colorSw = 1, pieces.minOrCycl = true, pieces.target = 400, pieces.red = 80;
    pieces.count = 300, pieces.monitored = 480, pieces.code = 2;
    TDay band = pieces;
    // 75 % misses the limit of 80 by 5, which is inside a band of 20, so the box turns amber
    // instead of red.
    band.band = true, band.crosPerc = 20;
    TDay minutes = pieces;
    // 440 of 400 minutes is 110 %, which fills all 120 pixels. The cell stays pale orange, because
    // its background follows the evaluation's code of 2 and not the target.
    minutes.minOrCycl = false, minutes.worked = 440, minutes.target = 400;
    TDay zero = pieces;
    zero.target = 0;
    const Case cases[] = {
        {"75 % of the pieces, limit 80", pieces, 90, true, clCellBarRed, clCellPaleOrange},
        {"inside the tolerance band: amber box, yellow cell", band, 90, true, clCellAmber, clCellPaleYellow},
        {"minutes fill the lower half, 110 % fills it all", minutes, 120, false, clCellBarGreen, clCellPaleOrange},
        {"zero target: all red", zero, 0, true, clCellBarRed, clCellPaleOrange},
    };
    for (const Case& c : cases) {
        DayModelReset();
        const int row = build(c.day);
        const QImage img = drawn([&](QPainter& p) { cell(p, row); }, {156, 44});
        // A row of pixels inside the half that holds the progress bar: the upper one for pieces,
        // the lower one for minutes.
        const int y = c.upper ? 8 : 35;
        // The colours are sampled 3 pixels to each side of the edge, for 75 % at x = 87 and 93. A
        // full or an empty bar has only one side, so the other sample is left out.
        if (c.greenTo > 4) {
            EXPECT_EQ(img.pixelColor(c.greenTo - 3, y), col(clCellBarGreen)) << c.what;
        }
        if (c.greenTo < 117) {
            EXPECT_EQ(img.pixelColor(c.greenTo + 3, y), col(clCellBarRed)) << c.what;
        }
        EXPECT_EQ(img.pixelColor(150, 3), col(c.box)) << c.what;
        EXPECT_EQ(img.pixelColor(5, c.upper ? 35 : 8), col(c.lowerBackground)) << c.what << ": the other half";
        // 80 % of the 120-pixel bar is x = 96. All cases share this limit, so the marker is at the
        // same place in each.
        const int limit = 80 * 120 / 100;
        EXPECT_EQ(img.pixelColor(limit, c.upper ? kC - 3 : kC + 3), col(clGray)) << c.what << ": limit marker";
    }
}

TEST_F(SumCellTest, ShareBarIsHatchedByTheGeneralLimit) {
    TDay above;
    // No colour switch is set, so the bar shows the share of the monitored time.
    above.worked = 300, above.monitored = 400;  // 75 %: done up to x = 90
    TDay below = above;
    below.worked = 100;  // 25 %: up to x = 30
    // The two areas lie left of x = 30 and right of x = 90, so in both cases the first is in the
    // done part and the second in the rest.
    const QRect lowDone(4, kC + 7, 20, 12), highRest(95, kC + 7, 20, 12);
    {
        const QImage img = drawn([&](QPainter& p) { cell(p, build(above)); }, {156, 44});
        // Each area has 20 * 12 = 240 pixels. More than 100 of one colour stands for a solid fill,
        // while more than 10 is enough for the lines of a hatch.
        EXPECT_GT(countColour(img, highRest, clCellPaleOrange), 100) << "rest solid pale orange";
        EXPECT_EQ(countColour(img, lowDone, clCellPaleGreen), 0) << "done part only hatched";
        EXPECT_GT(countColour(img, lowDone, clCellPaleOrange), 10);
        EXPECT_EQ(img.pixelColor(60, kC + 3), col(clGray)) << "limit marker at 50 %";
    }
    // The second build uses the same workplace and has to start from an empty model.
    DayModelReset();
    {
        const QImage img = drawn([&](QPainter& p) { cell(p, build(below)); }, {156, 44});
        EXPECT_GT(countColour(img, lowDone, clCellPaleGreen), 100) << "done part solid pale green";
        EXPECT_EQ(countColour(img, highRest, clCellPaleOrange), 0) << "rest only hatched";
        EXPECT_GT(countColour(img, highRest, clCellPaleGreen), 10);
    }
}

TEST_F(SumCellTest, TextsAndBadges) {
    TDay d;
    d.from = 0, d.to = 479, d.colorSw = 1, d.minOrCycl = true, d.target = 400, d.red = 80;
    d.count = 300, d.worked = 200, d.monitored = 480, d.code = 2, d.errors = 3, d.alarms = 2, d.alarmMinutes = 5;
    d.barCodes = 4;
    const int row = build(d);
    const auto ops = texts([&](QPainter& p) { cell(p, row); });
    // The texts come in the order of drawing: pieces, minutes, percentage, then the badges for
    // errors, alarms and bar codes. The checks below rely on these positions.
    EXPECT_EQ(textList(ops), QStringList({"300 z 400", "3:20", "75%", "3", "2/5", "4"}));
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_EQ(ops[0].color, col(clWhite)) << "the judged quantity";
    EXPECT_EQ(ops[0].top(), 1);
    EXPECT_FALSE(ops[0].font.bold()) << "wider than half the bar in bold";
    EXPECT_TRUE(ops[1].font.bold());
    EXPECT_EQ(ops[0].font.pointSize(), 10);
    EXPECT_EQ(ops[0].font.family(), "Ariel");
    EXPECT_EQ(ops[1].color, col(clBlack));
    EXPECT_EQ(ops[2].color, col(clWhite));
    // The box runs from x = 120 to 156, so its centre is 138. One pixel is allowed for halving an
    // odd text width.
    EXPECT_NEAR(ops[2].x() + ops[2].width() / 2, 156 - 18, 1) << "centred in the box";
    // Badges: errors top right, alarms bottom right, bar codes right of the bar.
    EXPECT_EQ(ops[3].x() + ops[3].width(), 155);
    EXPECT_EQ(ops[3].top(), 0);
    EXPECT_EQ(ops[4].color, col(clWhite));
    EXPECT_EQ(ops[4].x() + ops[4].width(), 155);
    // One pixel right of the bar, which ends at x = 120.
    EXPECT_EQ(ops[5].x(), 121);
    EXPECT_EQ(ops[5].font.pointSize(), 8);
}

TEST_F(SumCellTest, InvalidRowSetsTheFontAndDrawsNothing) {
    QFont font;
    const QImage img = drawn([&](QPainter& p) {
        // No workplace is built, so row 3 does not exist.
        DrawTvkSumCell(p, 0, 3, QRect(0, 0, 156, 44), 36);
        // The font is copied while the painter is still active, because it can be asked for only
        // inside the callback.
        font = p.font();
    }, {156, 44});
    EXPECT_EQ(font.family(), "Ariel");
    QImage white(img.size(), img.format());
    // A white image of the same size and format, so the comparison finds even a single drawn
    // pixel.
    white.fill(Qt::white);
    EXPECT_EQ(img, white);
}

TEST_F(SumCellTest, ShiftOfTheWindow) {
    struct Case {
        const char* what;
        int s1f, s1t, s2f, s2t, s3f, s3t;
        int from, to, expected;
    };
    // Shifts are given in hours and their last hour counts in full: 6 to 13 is 360 to 13 * 60 + 59
    // = 839. A shift over midnight may start on the chosen day, 22 to 5 as 1320 to 1799, or on the
    // day before, as -120 to 359. A third shift that ends one hour before it starts stands for
    // none. The result is -1 when the window is no single shift.
    const Case cases[] = {
        {"exactly shift 1", 6, 13, 14, 21, 22, 5, 360, 839, 1},
        {"past its end", 6, 13, 14, 21, 22, 5, 360, 900, -1},
        {"night shift into the next day", 6, 13, 14, 21, 22, 5, 1320, 1799, 3},
        {"shift 1 from the day before", 22, 5, 6, 13, 14, 21, -120, 359, 1},
        {"two shifts: the third is never one", 6, 13, 14, 21, 22, 21, 1320, 1379, -1},
        {"two shifts: the second into the next day", 6, 17, 18, 5, 6, 5, 1080, 1779, 2},
        {"the whole day", 0, 7, 8, 16, 17, 23, 0, 1439, -1},
    };
    for (const Case& c : cases) {
        // The function reads the shifts and the window from globals. Each case sets all eight
        // values, so nothing is carried over from the one before.
        DaySet.Shift1From = c.s1f, DaySet.Shift1To = c.s1t;
        DaySet.Shift2From = c.s2f, DaySet.Shift2To = c.s2t;
        DaySet.Shift3From = c.s3f, DaySet.Shift3To = c.s3t;
        SelMinFrom = c.from, SelMinTo = c.to;
        EXPECT_EQ(MinOdDoShiftNo(), c.expected) << c.what;
    }
}

}  // namespace
