// One workplace x hour cell: its background by evaluation and tolerance band, the minute strip,
// activity and bar-code marks, the hatching outside the chosen window, texts, run counter and
// borders, drawn from small hand-built day models. The cells are 120 pixels wide, so minute o
// covers x = 2o and 2o + 1; c = 22 is the middle.
#include "tests/reporting/views/CellTestSupport.h"

using namespace celltest;

namespace {

// The cells here are 44 pixels high, so row 22 starts the lower half and row 43 is the bottom
// border. Probes are given as distances from this row.
constexpr int kC = 22;
const AnsiString kW = "Lis 1";

class HourCellTest : public CellTest {
protected:
    // The hour cell of slot h in grid column h + 1 (offset 0), as the main grid draws it.
    static void cell(QPainter& p, int row, int h, QRect r = QRect(0, 0, 120, 44), bool detail = false) {
        // Column 0 holds the workplace names, so the slot is column - 1 + offset. With offset 0,
        // slot 5 is column 6. A slot of the day before is reached with column 1 and a negative
        // offset, as the tests further down do.
        DrawTvkHodCell(p, h + 1, row, 0, r, detail);
    }
};

// Each case gives one mix of evaluation code, data flags and band settings, and the background is
// read back from a single pixel. Where the band is on and the code is not 0, the percentage
// decides the colour and can overrule the code.
TEST_F(HourCellTest, BackgroundFollowsTheEvaluationAndTheToleranceBand) {
    // `code` is the evaluation given to the record: 1 met, 2 missed, 0 nothing judged. `perc` is
    // the hour's percentage. The band comes from `crosPerc`, and `red` is the target, which is 50
    // except where the workplace has its own.
    struct Case {
        const char* what;
        int code;
        bool data, isVirtual;
        bool band;
        int crosPerc, perc, colorSw, red;
        TColor expected;
    };
    // With target 50 and crosPerc 20, 45 is yellow while 35 and 65 are already outside. Both are
    // 15 away from 50, so the band does not reach 20 to each side. 65 is above a target of 50 but
    // below the own target of 80, hence orange in spite of code 1.
    const Case cases[] = {
        {"met", 1, true, false, false, 0, 0, 0, 50, clCellPaleGreen},
        {"missed", 2, true, false, false, 0, 0, 0, 50, clCellPaleOrange},
        {"nothing to judge", 0, true, false, false, 0, 0, 0, 50, clBtnFace},
        {"only settings records: not judged", 1, false, false, false, 0, 0, 0, 50, clBtnFace},
        {"a virtual workplace is judged", 1, false, true, false, 0, 0, 0, 50, clCellPaleGreen},
        {"inside the band", 1, true, false, true, 20, 45, 0, 50, clCellPaleYellow},
        {"below the band, although met", 1, true, false, true, 20, 35, 0, 50, clCellPaleOrange},
        {"above the band, although missed", 2, true, false, true, 20, 65, 0, 50, clCellPaleGreen},
        {"a band under 1 % has no yellow", 1, true, false, true, 1, 50, 0, 50, clCellPaleGreen},
        {"own target decides last", 1, true, false, true, 20, 65, 1, 80, clCellPaleOrange},
        {"no band without a code", 0, true, false, true, 20, 45, 0, 50, clBtnFace},
    };
    for (const Case& c : cases) {
        // The model is global and outlives a case, so it is emptied before the row, settings and
        // hour of the next case are built. The row number must be asked for after the reset.
        DayModelReset();
        const int row = showRow(kW);
        TTvk_S_etDayRec& s = settings(kW);
        s.S_ShiftCrosSw = c.band;
        s.S_ShiftCrosPerc = c.crosPerc;
        s.S_ColorSw = c.colorSw;
        s.S_ShiftRedPerc = c.red;
        TTvk_H_ourSumRec& r = hour(5, kW, c.code);
        // These flags replace what hour() put into the record. Code 1 with both flags false must
        // stay grey, and with the virtual flag alone it is coloured.
        r.H_AnyLogDataLi = c.data;
        r.H_Virtual = c.isVirtual;
        r.H_ColorPerc = c.perc;
        const QImage img = drawn([&](QPainter& p) { cell(p, row, 5); });
        // Pixel (3, 3) lies in minute 1 near the top, away from the strip around the middle and
        // from the centred texts, so it shows the plain background.
        EXPECT_EQ(img.pixelColor(3, 3), col(c.expected)) << c.what;
    }
}

// Each case sets inputs of minute 5 only and probes pixels above, on and below the expected mark.
// The probes with `is` false fix where the mark ends, so a bar that is one row too high fails too.
TEST_F(HourCellTest, MinuteStripShowsEachInputAtItsHeight) {
    struct Probe {
        int dy;  // from c, or from the top when `fromTop`
        TColor colour;
        bool is;  // the pixel has the colour (true) or not
        bool fromTop = false;
    };
    struct Case {
        const char* what;
        int code;
        // Changes the fresh record that hour() returned, before the cell is drawn. A case thus
        // names only the inputs it is about.
        std::function<void(TTvk_H_ourSumRec&)> set;
        std::vector<Probe> probes;
    };
    // Minute 5 covers x = 10 and 11, far enough from the borders and from the centred texts.
    constexpr int o = 5;
    // The count bar scales with the hour's maximum. Counted down to c + 1, 10 of 10 gives 8 rows
    // (-6 to 1) and 5 of 10 gives 4 rows (-2 to 1). The maximum has two special values: 0 draws
    // the full height instead of dividing by it, and -1 draws nothing. The connection strip takes
    // rows 0 to 4, the work of input 2 rows 3 to 6.
    const Case cases[] = {
        {"connection, met", 1, [](auto& r) { r.H_InXConOk[o] = 255; },
         {{0, clCellStripGreen, true}, {4, clCellStripGreen, true}, {5, clCellStripGreen, false}, {-1, clCellStripGreen, false}}},
        {"connection, nothing judged", 0, [](auto& r) { r.H_InXConOk[o] = 255; }, {{1, clSilver, true}}},
        {"connection error: no strip", 1, [](auto& r) { r.H_InXConOk[o] = 255, r.H_InXError[o] = 255; },
         {{1, clCellStripGreen, false}}},
        {"count at the hour's maximum: full bar", 1, [](auto& r) { r.H_In1CntMinR[o] = 10, r.H_In1CntMinMaxH = 10; },
         {{-6, clCellBarGreen, true}, {1, clCellBarGreen, true}, {-7, clCellBarGreen, false}}},
        {"half the maximum: half the height", 2, [](auto& r) { r.H_In1CntMinR[o] = 5, r.H_In1CntMinMaxH = 10; },
         {{-2, clCellBarRed, true}, {-3, clCellBarRed, false}}},
        {"maximum 0: full height", 1, [](auto& r) { r.H_In1CntMinR[o] = 3, r.H_In1CntMinMaxH = 0; },
         {{-6, clCellBarGreen, true}}},
        {"no maximum known: no height", 1, [](auto& r) { r.H_In1CntMinR[o] = 3, r.H_In1CntMinMaxH = -1; },
         {{1, clCellBarGreen, false}, {-6, clCellBarGreen, false}}},
        {"nothing judged: no bars", 0, [](auto& r) { r.H_In1CntMinR[o] = 10, r.H_In1CntMinMaxH = 10, r.H_In2StatMin[o] = 255; },
         {{-6, clCellBarGreen, false}, {4, clCellBarGreen, false}}},
        {"error minute: silver bar", 1,
         [](auto& r) { r.H_In1CntMinR[o] = 10, r.H_In1CntMinMaxH = 10, r.H_InXError[o] = 255; }, {{-6, clSilver, true}}},
        {"input 2 works", 1, [](auto& r) { r.H_In2StatMin[o] = 255; },
         {{3, clCellBarGreen, true}, {6, clCellBarGreen, true}, {7, clCellBarGreen, false}, {2, clBtnFace, true}}},
        {"input 1 on beside work", 1, [](auto& r) { r.H_In2StatMin[o] = 255, r.H_In1SttMin[o] = 1; },
         {{-4, clCellBarGreen, true}, {-3, clCellBarGreen, true}, {-5, clCellBarGreen, false}}},
        {"alarm count: the whole height", 1, [](auto& r) { r.H_In3AlarmCnt[o] = 1; },
         {{5, clRed, true, true}, {40, clRed, true, true}}},
        {"alarm state: two short marks", 1, [](auto& r) { r.H_In3AlarmStt[o] = 255; },
         {{12, clRed, true, true}, {30, clRed, true, true}, {5, clRed, false, true}}},
    };
    for (const Case& c : cases) {
        DayModelReset();
        const int row = showRow(kW);
        c.set(hour(5, kW, c.code));
        const QImage img = drawn([&](QPainter& p) { cell(p, row, 5); });
        for (const Probe& pr : c.probes) {
            const int y = pr.fromTop ? pr.dy : kC + pr.dy;
            // Both pixel columns of the minute are checked, so a mark that is one pixel narrow or
            // shifted fails.
            for (int x : {2 * o, 2 * o + 1})
                EXPECT_EQ(img.pixelColor(x, y) == col(pr.colour), pr.is)
                    << c.what << " at (" << x << ", " << y << "): " << img.pixelColor(x, y).name().toStdString();
        }
    }
}

// The run covers minutes 21 to 40. Its begin mark stands in minute 20, one before the run, and its
// end mark belongs to minute 40, the last one. Both appear at the top and again at the bottom of
// the cell.
TEST_F(HourCellTest, ActivityMarksStandBeforeAndAtTheEndOfARunAndBarCodesTick) {
    const int row = showRow(kW);
    TTvk_H_ourSumRec& r = hour(5, kW);
    showActivity("Seřízení");
    runs(r, 0, 21, 40);
    // One bar code in minute 10, which is x = 20. It lies outside the run, so its ticks cannot be
    // mistaken for activity marks.
    r.H_ActBarCnt[10] = 1;
    const QImage img = drawn([&](QPainter& p) { cell(p, row, 5); });
    const QColor blue = col(clBlue);
    // Begin triangles open to the right of minute 20, end triangles to the left of minute 40.
    EXPECT_EQ(img.pixelColor(2 * 20 + 1, 0), blue);
    // Row 42 is the last one above the bottom border in row 43.
    EXPECT_EQ(img.pixelColor(2 * 20 + 1, 42), blue);
    EXPECT_EQ(img.pixelColor(2 * 40 - 1, 0), blue);
    EXPECT_EQ(img.pixelColor(2 * 40 - 1, 42), blue);
    // The middle of the run has no mark, as only its two ends are drawn.
    EXPECT_NE(img.pixelColor(2 * 30, 0), blue);
    EXPECT_NE(img.pixelColor(2 * 20 - 1, 0), blue) << "a begin mark opens to the right";
    // Four ticks of a bar code at minute 10.
    for (int y : {0, 3, 13, 16, 27, 30, 39, 42}) EXPECT_EQ(img.pixelColor(20, y), blue) << y;
    // Rows between the ticks must stay free, otherwise a solid line would pass the check above.
    for (int y : {5, 12, 20}) EXPECT_NE(img.pixelColor(20, y), blue) << y;
}

// The window is given in minutes of the day, so 5 * 60 + 30 = 330 falls in the middle of slot 5.
// The silver mark stands at the window's end inside the hour, and the hatching fills the side
// beyond it.
TEST_F(HourCellTest, PartOfTheHourOutsideTheWindowIsHatched) {
    struct Case {
        const char* what;
        int from, to;
        int markX;  // -1 none
        bool leftHatched, rightHatched;
    };
    // A window from minute 30 is marked at x = 2 * 30 = 60, the first pixel inside. A window to
    // minute 40 still includes that minute, so its mark is at x = 2 * 41 = 82. Limits at minute 0
    // and minute 59 leave the whole hour inside, so nothing is drawn.
    const Case cases[] = {
        {"window starts at minute 30", 5 * 60 + 30, 1439, 60, true, false},
        {"window ends at minute 40", 0, 5 * 60 + 40, 82, false, true},
        {"both ends inside the hour: only the end", 5 * 60 + 10, 5 * 60 + 40, 82, false, true},
        {"minute 0 and minute 59 mark nothing", 5 * 60, 5 * 60 + 59, -1, false, false},
    };
    for (const Case& c : cases) {
        DayModelReset();
        const int row = showRow(kW);
        hour(5, kW);
        FtrMinFrom = c.from, FtrMinTo = c.to;
        const QImage img = drawn([&](QPainter& p) { cell(p, row, 5); });
        if (c.markX >= 0) {
            EXPECT_EQ(img.pixelColor(c.markX, kC - 4), col(clSilver)) << c.what;
        }
        // Hatching is lines with gaps, so silver pixels are counted in a rectangle instead of
        // testing one point. More than 20 counts as hatched, which leaves room for a few stray
        // pixels. The two rectangles keep to the upper corners, clear of both marks.
        EXPECT_EQ(countColour(img, QRect(2, 2, 45, 12), clSilver) > 20, c.leftHatched) << c.what;
        EXPECT_EQ(countColour(img, QRect(88, 2, 28, 12), clSilver) > 20, c.rightHatched) << c.what;
    }
}

TEST_F(HourCellTest, RightEdgeIsDottedBlackWhereAShiftEnds) {
    const int row = showRow(kW);
    // Shift2To names the last hour of the shift, not the first one after it: the edge is expected
    // on slot 16 - 24 = -8, which is hour 16 of the day before.
    DaySet.Shift2To = 16;
    hour(16 - 24, kW);  // the last hour of shift 2 on the day before
    hour(5, kW);
    // Draws slot h through column 1, since column 1 with offset h gives slot h, and returns how
    // many pixels of the right edge are black and how many are not.
    auto edge = [&](int h) {
        const QImage img = drawn([&](QPainter& p) { DrawTvkHodCell(p, 1, row, h, QRect(0, 0, 120, 44), false); });
        int black = 0, other = 0;
        // The conditional picks one of the two counters and the increment applies to that one. Row
        // 43 is left out because it belongs to the bottom border, which is black in plain hours
        // too and would spoil the zero expected there.
        for (int y = 0; y < 43; ++y) (img.pixelColor(119, y) == col(clBlack) ? black : other)++;
        EXPECT_EQ(img.pixelColor(60, 43), col(clBlack)) << "bottom edge";
        return std::make_pair(black, other);
    };
    const auto shiftEnd = edge(16 - 24);
    EXPECT_GT(shiftEnd.first, 10);
    EXPECT_GT(shiftEnd.second, 10) << "dotted, not solid";
    const auto plain = edge(5);
    EXPECT_EQ(plain.first, 0);
}

// A missing record has two explanations: the neighbouring day was not loaded, or it was loaded and
// the workplace wrote nothing.
TEST_F(HourCellTest, HourWithoutRecordsSaysWhy) {
    struct Case {
        const char* what;
        int h;
        bool prevLoaded, nextLoaded;
        QString first, second;
    };
    // Slots below 0 belong to the day before and slots from 24 to the day after. In the third case
    // the day after is missing, yet slot -3 still says there are no records, so a slot asks about
    // its own day and not about the other one.
    const Case cases[] = {
        {"the workplace wrote nothing", 5, true, true, "žádné", "záznamy"},
        {"the day before has no file", -3, false, true, "soubor", "neexistuje"},
        {"the day before has a file", -3, true, false, "žádné", "záznamy"},
        {"the day after has no file", 30, true, false, "soubor", "neexistuje"},
    };
    for (const Case& c : cases) {
        DayModelReset();
        const int row = showRow(kW);
        // The slot gets a record of another workplace, so it is not empty as a whole. The message
        // must come from the search for this workplace, not from an empty list.
        hour(c.h, "Jiné pracoviště");
        // Index 0 is the day before and index 2 the day after.
        DayRangeLoaded[0] = c.prevLoaded;
        DayRangeLoaded[2] = c.nextLoaded;
        const auto ops = texts([&](QPainter& p) { DrawTvkHodCell(p, 1, row, c.h, QRect(0, 0, 120, 44), false); });
        // The checks below index both texts, so a wrong count has to stop the test here.
        ASSERT_EQ(ops.size(), 2u) << c.what;
        EXPECT_EQ(ops[0].text, c.first) << c.what;
        EXPECT_EQ(ops[1].text, c.second) << c.what;
        for (const TTextOp& t : ops) {
            EXPECT_EQ(t.color, col(clSilver)) << c.what;
            // Halving the text width can round by half a pixel, hence the tolerance of 1.
            EXPECT_NEAR(t.x() + t.width() / 2, 60, 1) << c.what << ": centred";
        }
        EXPECT_EQ(ops[1].top(), kC + 1) << c.what;
    }
}

// Each case states the whole list of texts in drawing order, so a text too many fails as well as a
// missing one. Position, colour and underline are then checked by index.
TEST_F(HourCellTest, TextsOfTheHour) {
    struct Case {
        const char* what;
        double count;
        bool countOk;
        int minutes, seconds;
        int colorSw;
        bool minOrCycl, averageShown;
        QStringList expected;  // count, worked time, [cycle time]
        int underlined;        // index of the underlined text, -1 none
    };
    // The cycle time is worked seconds per piece: 37 * 60 / 12.5 = 177.6, shown as 177,60. A count
    // of 0 gives a dash instead of a division by zero. Seconds show only when the time is not
    // whole minutes, so 2225 seconds become 37:05. With H_ColorSw 1, H_MinOrCycl decides whether
    // the count or the time is underlined.
    const Case cases[] = {
        {"count and whole minutes", 12.5, true, 37, 37 * 60, 0, false, false, {"12,5", "37"}, -1},
        {"seconds that are not whole minutes", 12.5, true, 37, 37 * 60 + 5, 0, false, false, {"12,5", "37:05"}, -1},
        {"count not valid", 3, false, 37, 37 * 60, 0, false, false, {"-", "37"}, -1},
        {"cycle time beside the worked time", 12.5, true, 37, 37 * 60, 0, false, true, {"12,5", "37", "177,60"}, -1},
        {"zero count has no cycle time", 0, true, 37, 37 * 60, 0, false, true, {"0", "37", "-"}, -1},
        {"count is the judged quantity", 12.5, true, 37, 37 * 60, 1, true, false, {"12,5", "37"}, 0},
        {"minutes are the judged quantity", 12.5, true, 37, 37 * 60, 1, false, false, {"12,5", "37"}, 1},
    };
    for (const Case& c : cases) {
        DayModelReset();
        const int row = showRow(kW);
        TTvk_H_ourSumRec& r = hour(5, kW);
        r.H_In1CntSumR = c.count;
        r.H_In1CntSumOkR = c.countOk;
        r.H_In2StatMinSum = c.minutes;
        r.H_In2StatSecSum = c.seconds;
        r.H_In2StatMinSumOK = true;
        r.H_ColorSw = c.colorSw;
        r.H_MinOrCycl = c.minOrCycl;
        // This switch is a global of the view and not part of the record, so each case sets it
        // explicitly.
        WinMainAverHodShow = c.averageShown;
        const auto ops = texts([&](QPainter& p) { cell(p, row, 5); });
        EXPECT_EQ(textList(ops), c.expected) << c.what;
        // The comparison above has already reported a wrong list. Skipping the rest of the case
        // avoids reading past its end while the following cases still run.
        if (ops.size() < 2) continue;
        EXPECT_EQ(ops[0].color, col(clGray)) << c.what;
        EXPECT_EQ(ops[0].top(), 1) << c.what;
        EXPECT_EQ(ops[0].font.pointSize(), 8) << c.what;
        for (int i = 0; i < static_cast<int>(ops.size()); ++i)
            EXPECT_EQ(ops[static_cast<size_t>(i)].font.underline(), i == c.underlined ||
                                                                        (i == 2 && c.underlined == 1))
                << c.what << " text " << i;
        // With the cycle time shown, the two lower texts share the line and split at x = 60.
        // Without it the worked time is centred on the whole cell.
        if (c.averageShown) {
            EXPECT_LT(ops[1].x() + ops[1].width(), 61) << c.what << ": worked time in the left half";
            EXPECT_GT(ops[2].x(), 59) << c.what << ": cycle time in the right half";
            EXPECT_EQ(ops[2].color, col(clBlack)) << c.what;
        } else {
            EXPECT_NEAR(ops[1].x() + ops[1].width() / 2, 60, 1) << c.what;
        }
    }
}

TEST_F(HourCellTest, RunCounterCountsIntoThePreviousHour) {
    // The counter is optional and has to be switched on before drawing.
    In2OnMinCntShow = true;
    const int row = showRow(kW);
    TTvk_H_ourSumRec& before = hour(4, kW);
    TTvk_H_ourSumRec& r = hour(5, kW);
    // Three minutes at the end of hour 4 and three at the start of hour 5 form one run of 6. The
    // run at 27 to 29 lies inside the hour and counts 3. Expecting "6" proves that the count goes
    // back over the hour boundary.
    for (int o : {57, 58, 59}) before.H_In2StatMin[static_cast<size_t>(o)] = 255;
    for (int o : {0, 1, 2, 27, 28, 29}) r.H_In2StatMin[static_cast<size_t>(o)] = 255;
    const auto ops = texts([&](QPainter& p) { cell(p, row, 5); });
    const TTextOp* across = textOf(ops, "6");
    // On failure the texts that were drawn are printed. The pointer refers into `ops`, which must
    // stay alive while it is used.
    ASSERT_NE(across, nullptr) << textList(ops).join('|').toStdString();
    EXPECT_EQ(across->x() + across->width(), 2 * 3) << "right-aligned at minute 3";
    EXPECT_EQ(across->top(), kC + 7 - 1);
    EXPECT_EQ(across->color, col(clGray));
    // A run that ends near the middle moves left, clear of the texts there.
    const TTextOp* middle = textOf(ops, "3");
    ASSERT_NE(middle, nullptr);
    // The run ends before minute 30, so its number would end at x = 60. It is moved 10 pixels left
    // and ends at x = 50.
    EXPECT_EQ(middle->x() + middle->width(), 2 * 30 - 10);
}

// The cell is 3605 pixels wide: 3600 for the seconds, one pixel each, and 5 kept free at the
// right. In this mode input 2 is read from the values per second, not from those per minute.
TEST_F(HourCellTest, DetailModeDrawsInputTwoPerSecondAndEndsBeforeTheEdge) {
    const int row = showRow(kW);
    TTvk_H_ourSumRec& r = hour(5, kW);
    for (auto& m : r.H_In2StatSec) m.fill(1);
    // The input is on for the whole hour except seconds 30 to 59 of minute 0. Pixel 10 is thus in
    // a working second and pixel 40 in a standing one, though both belong to the same minute.
    for (int s = 30; s < 60; ++s) r.H_In2StatSec[0][static_cast<size_t>(s)] = 0;
    // The image has to be as wide as the cell, otherwise the probes near the right end would lie
    // outside it.
    const QImage img = drawn([&](QPainter& p) { cell(p, row, 5, QRect(0, 0, 3605, 44), true); }, {3605, 44});
    const QColor bar = col(clCellBarGreen);
    EXPECT_EQ(img.pixelColor(10, kC + 4), bar);
    EXPECT_NE(img.pixelColor(40, kC + 4), bar) << "the second half of minute 0 stood";
    EXPECT_EQ(img.pixelColor(3599, kC + 4), bar);
    EXPECT_NE(img.pixelColor(3601, kC + 4), bar) << "the strip ends 5/3605 before the edge";
}

TEST_F(HourCellTest, CellsOutsideTheModelDrawNothing) {
    const int row = showRow(kW);
    hour(5, kW);
    // Grid rows 2 and 3 now exist but point to evaluations -1 and 7, while there is one
    // evaluation. Grid row 4 has no entry at all.
    aTvk_RowNdx.push_back(-1);
    aTvk_RowNdx.push_back(7);
    struct Case {
        const char* what;
        int col, row, offset;
    };
    // Column 6 is slot 5, which has a record, so the row cases can stay blank only because of the
    // row. The slot limits are just crossed: 24 - 1 + 25 = 48 and 1 - 1 - 25 = -25.
    const Case cases[] = {
        {"name column", 0, row, 0},          {"header row", 6, 0, 0},
        {"row past the grid", 6, 4, 0},      {"negative row index", 6, 2, 0},
        {"row index past the evaluation", 6, 3, 0}, {"slot past 47", 24, row, 25},
        {"slot before -24", 1, row, -25},
    };
    for (const Case& c : cases) {
        const QImage img = drawn([&](QPainter& p) { DrawTvkHodCell(p, c.col, c.row, c.offset, QRect(0, 0, 120, 44), false); });
        // The reference takes size and format from the drawn image, so the comparison depends on
        // the pixels alone. Even one border pixel would make it fail.
        QImage white(img.size(), img.format());
        white.fill(Qt::white);
        EXPECT_EQ(img, white) << c.what;
    }
}

// Drawing may remember where a workplace's record lies in a slot. Two codes with different
// backgrounds show whether the record found really belongs to the workplace of the row.
TEST_F(HourCellTest, IndexFollowsRecordsThatMovedOrWereReplaced) {
    const int a = showRow("A");
    const int b = showRow("B");
    hour(5, "A", 1);
    hour(5, "B", 2);
    auto background = [&](int row) { return drawn([&](QPainter& p) { cell(p, row, 5); }).pixelColor(3, 3); };
    EXPECT_EQ(background(a), col(clCellPaleGreen));
    EXPECT_EQ(background(b), col(clCellPaleOrange));
    // The same records in the other order, the model not told: a position is checked before use.
    std::swap(aTvk_Hod[5][0], aTvk_Hod[5][1]);
    EXPECT_EQ(background(a), col(clCellPaleGreen));
    EXPECT_EQ(background(b), col(clCellPaleOrange));
    // Refilled with another workplace of the same count, as a load does.
    aTvk_Hod[5].clear();
    // After a refill the model has to be told. The slot will again hold two records, so their
    // number alone would not reveal the change.
    DayModelChanged();
    const int c = showRow("C");
    hour(5, "A", 2);
    hour(5, "C", 1);
    EXPECT_EQ(background(a), col(clCellPaleOrange));
    EXPECT_EQ(background(c), col(clCellPaleGreen));
    EXPECT_EQ(background(b), col(clBtnFace)) << "B has no record now";
}

}  // namespace
