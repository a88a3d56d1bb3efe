// The evaluation rules: second states, work states from counts, shifts, hour colours, virtual
// workplaces and activities over their minutes.
#include "reporting/data/uDayEval.h"
#include "tests/reporting/data/DayTestSupport.h"

using namespace daytest;

namespace {

// Tests here fill the hour records directly, so each evaluation step runs without a log being
// parsed first.
class EvalTest : public DayModelTest {
protected:
    TTvk_H_ourSumRec& add(int h, const AnsiString& name) {
        // The index is used unchecked, so the call has to create the record when the slot has
        // none. Group "G" is what the virtual workplace is later expected to take over.
        const int i = TvkHodRecNdx(h, name, "G", "", -1, false);
        return aTvk_Hod[h][static_cast<size_t>(i)];
    }
};

TEST_F(EvalTest, SecondsOfInputTwoAreCompletedFromTheKnownOnes) {
    TTvk_H_ourSumRec& r = add(8, "Lis 1");
    r.H_In2StatSec[0][10] = 1;  // on at second 10, off at 31
    r.H_In2StatSec[0][31] = 0;
    r.H_In2StatMin[1] = 255;    // a minute with no known second
    r.H_In2StatSec[2][59] = 0;  // off at its end only: off all minute
    EvalMinutePrep(r);
    // Seconds before the first known one take its value, later ones keep the last known: 0..9
    // follow second 10, 10..30 are on, and 31..59 are off.
    for (int s = 0; s < 60; ++s) EXPECT_EQ(r.H_In2StatSec[0][s], s <= 30 ? 1 : 0) << s;
    for (int s = 0; s < 60; ++s) EXPECT_EQ(r.H_In2StatSec[1][s], 1);
    for (int s = 0; s < 60; ++s) EXPECT_EQ(r.H_In2StatSec[2][s], 0);
    // Minute 0 gives seconds 0..30, which is 31, and minute 1 gives 60. The minute sum stays 1,
    // because only minute 1 was set as an on minute.
    EXPECT_EQ(r.H_In2StatSecSum, 31 + 60);
    EXPECT_EQ(r.H_In2StatMinSum, 1);
    EXPECT_TRUE(r.H_In2StatMinSumOK);
}

TEST_F(EvalTest, WorkStateFromCounts) {
    // The last counted minute is itself the first of the run-on: with the last count at 11 and a
    // run-on of 5 the state holds to 11 + 5 - 1 = 15. With two thresholds, 3 switches on, 1.5
    // keeps it on, 0.5 switches off, and the same 1.5 at minute 13 is not enough to switch on
    // again.
    struct Case {
        const char* what;
        int mode, delOff;
        std::vector<std::pair<int, double>> counts;  // minute, count
        std::vector<int> onMinutes;
    } cases[] = {
        {"run-on 1", 1, 1, {{10, 3}, {11, 2}, {12, 0}, {13, 0}}, {10, 11}},
        {"run-on 5", 1, 5, {{10, 3}, {11, 2}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}}, {10, 11, 12, 13, 14, 15}},
        {"two thresholds 1.0 and 2.0", 2, 1, {{10, 3}, {11, 1.5}, {12, 0.5}, {13, 1.5}}, {10, 11}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh record, otherwise the counts and states of the case before would
        // remain in the slot.
        aTvk_Hod[8].clear();
        TTvk_H_ourSumRec& r = add(8, "Lis 1");
        // Minute 40 proves that a minute without a count is not overwritten. It is left out of the
        // list below and adds one minute to the expected seconds, so run-on 5 gives 60 * (6 + 1) =
        // 420.
        r.H_In2StatMin[40] = 255;  // no count: the minute stays as read
        for (auto [m, v] : c.counts) r.H_In1CntMinR[static_cast<size_t>(m)] = v;
        TTvk_S_etDayRec s = DefaultTvkSettings("Lis 1");
        s.S_No012WorkMode = 2;  // from input 1
        s.S_In12WorkMode = c.mode;
        s.S_In12WorkDelOff = c.delOff;
        EvalInputRules(r, 8, s);
        std::vector<int> on;
        for (int m = 0; m < 60; ++m)
            if (r.H_In2StatMin[static_cast<size_t>(m)] && m != 40) on.push_back(m);
        EXPECT_EQ(on, c.onMinutes) << c.what;
        EXPECT_EQ(r.H_In2StatMin[40], 255) << c.what;
        EXPECT_EQ(r.H_In2StatSecSum, 60 * (static_cast<int>(c.onMinutes.size()) + 1)) << c.what;
    }
    // The memory runs on into the next hour.
    aTvk_Hod[8].clear();
    // A count at 8:59 with a run-on of 3 covers 8:59, 9:00 and 9:01, so hour 9 begins with two on
    // minutes. Hour 8 has to be evaluated before hour 9 for this to carry over.
    TTvk_S_etDayRec s = DefaultTvkSettings("Lis 1");
    s.S_No012WorkMode = 1;  // from input 2's counts
    s.S_In12WorkMode = 1;
    s.S_In12WorkDelOff = 3;
    TTvk_H_ourSumRec& a = add(8, "Lis 1");
    a.H_In2CntMinY[59] = 4;
    EvalInputRules(a, 8, s);
    TTvk_H_ourSumRec& b = add(9, "Lis 1");
    // The zeros are written out because a minute without any count would keep its state as read
    // and show nothing about the run-on.
    for (size_t m = 0; m < 5; ++m) b.H_In2CntMinY[m] = 0;
    EvalInputRules(b, 9, s);
    EXPECT_EQ((std::vector<int>{b.H_In2StatMin[0], b.H_In2StatMin[1], b.H_In2StatMin[2], b.H_In2StatMin[3]}),
              (std::vector<int>{255, 255, 0, 0}));
}

TEST_F(EvalTest, InputOneOnlyWhileInputTwoIsOn) {
    // Minute 1 has pieces while input 2 is off and is set to 0; minute 2 keeps its 5. Minute 3
    // stays at -1, so a missing count is not turned into a real zero.
    TTvk_H_ourSumRec& r = add(8, "Lis 1");
    r.H_In1CntMinR[1] = 5;
    r.H_In1CntMinR[2] = 5;
    r.H_In2StatMin[2] = 255;
    TTvk_S_etDayRec s = DefaultTvkSettings("Lis 1");
    s.S_In1ifIn2on = true;
    EvalInputRules(r, 8, s);
    EXPECT_EQ(r.H_In1CntMinR[1], 0.0);
    EXPECT_EQ(r.H_In1CntMinR[2], 5.0);
    EXPECT_EQ(r.H_In1CntMinR[3], -1.0);
}

TEST_F(EvalTest, VirtualFunctions) {
    // Case and blanks in the formula do not matter, and for AND and OR any nonzero operand is
    // true, so 1 AND 3 gives 1. An operand of -1 means no value and the formula is refused, yet a
    // negative result such as B-A = -2 is valid.
    struct Case {
        const char* f;
        double a, b;
        bool ok;
        double v;
    } cases[] = {
        {"a - b", 5, 3, true, 2}, {"B-A", 5, 3, true, -2}, {"A+B", 5, 3, true, 8}, {"b+a", 5, 3, true, 8},
        {"A", 5, 3, true, 5},     {"B", 5, 3, true, 3},    {"A*B", 5, 3, false, 0}, {"AANDB", 0, 3, true, 0},
        {"A and B", 1, 3, true, 1}, {"A OR B", 0, 3, true, 1}, {"BORA", 0, 0, true, 0}, {"A+B", -1, 3, false, 0},
        {"", 1, 1, false, 0},     {"AB", 1, 1, false, 0},
    };
    for (const auto& c : cases) {
        // No case expects -99, so a call that reports success without writing its result is
        // noticed. After a refusal the value is not checked.
        double v = -99;
        EXPECT_EQ(VirtFuncCalc(c.f, c.a, c.b, v), c.ok) << c.f;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.f;
        }
    }
}

TEST_F(EvalTest, ShiftsOfHours) {
    // The last hour belongs to the shift: 0..7 is 8 hours, 8..16 is 9 and 17..23 is 7. Shift
    // numbers start at 1, so 0 gives -1.
    EXPECT_EQ((std::vector<int>{ShiftLenHod(1), ShiftLenHod(2), ShiftLenHod(3), ShiftLenHod(0)}),
              (std::vector<int>{8, 9, 7, -1}));
    DaySet.Shift1From = 6, DaySet.Shift1To = 13;
    DaySet.Shift2From = 14, DaySet.Shift2To = 21;
    // This shift runs over midnight: 22, 23 and 0..5 make 8 hours.
    DaySet.Shift3From = 22, DaySet.Shift3To = 5;
    EXPECT_EQ(ShiftLenHod(3), 8);
    // Slots of the neighbouring days fold back by 24: 30 is hour 6, 38 is hour 14 and -2 is hour
    // 22. Slot -24 is already outside the range and has no shift, although it would fold to hour
    // 0.
    struct Case {
        int h, shift;
    } cases[] = {{23, 3}, {3, 3}, {30, 1}, {-2, 3}, {6, 1}, {13, 1}, {14, 2}, {21, 2}, {-24, -1}, {47, 3}, {38, 2}};
    for (const auto& c : cases) EXPECT_EQ(HodNdxToShiftNo(c.h), c.shift) << c.h;
    DaySet.Shift1From = 22, DaySet.Shift1To = 5;  // shift 1 begins the evening before
    // Shift 3 still ends at 5, so hour 23 lies in both 22..5 and 14..5; shift 1 is the one
    // expected.
    DaySet.Shift2From = 6, DaySet.Shift3From = 14;
    EXPECT_EQ(HodNdxToShiftNo(23), 1);
    EXPECT_EQ(HodNdxToShiftNo(-1), 1);
    EXPECT_EQ(HodNdxToShiftNo(6), 2);
    // A shift over the whole day gives length 0, not 24, and this differs from the -1 of an unset
    // shift. Code that divides by the length has to handle it.
    DaySet.Shift1From = 0, DaySet.Shift1To = 23;
    EXPECT_EQ(ShiftLenHod(1), 0) << "all 24 hours";
    DaySet.Shift2To = -1;
    EXPECT_EQ(ShiftLenHod(2), -1);
    // Back to the default shifts. The labels show the last hour up to its 59th minute, so an end
    // of 7 reads 07:59.
    DaySet = TDaySettings{};
    EXPECT_EQ(ShiftLabelTexts(), (QStringList{QString::fromUtf8("1 - od 00:00 do 07:59 hod:min"),
                                              QString::fromUtf8("2 - od 08:00 do 16:59 hod:min"),
                                              QString::fromUtf8("3 - od 17:00 do 23:59 hod:min")}));
}

TEST_F(EvalTest, HourColours) {
    // Without a shift target the percentage is worked by monitored minutes, 29 of 60 = 48. With
    // one, the hour's target is the shift target divided by the shift's length in whole numbers:
    // 480 div 8 = 60, so 45 gives 75. 90 pieces against 60 are capped at 100. A target of 7 div 8
    // = 0 leaves no percentage, and the hour counts as met.
    struct Case {
        const char* what;
        int colorSw;
        bool byCount;
        int worked, monitored;
        double pieces;
        int shift100;
        int hour;
        int colour, perc;
    } cases[] = {
        {"no monitored minute", 0, false, 0, 0, 0, 480, 2, 0, -1},
        {"half of monitored, limit 50: met", 0, false, 30, 60, 0, 480, 2, 1, 50},
        {"below the limit", 0, false, 29, 60, 0, 480, 2, 2, 48},
        {"a half goes to the even: 2.5 -> 2", 0, false, 1, 40, 0, 480, 2, 2, 2},
        {"a half goes to the even: 7.5 -> 8", 0, false, 3, 40, 0, 480, 2, 2, 8},
        {"shift target by minutes, 45 of 60", 1, false, 45, 60, 0, 480, 2, 1, 75},
        {"shift target by minutes, 20 of 60", 1, false, 20, 60, 0, 480, 2, 2, 33},
        {"shift target by count", 1, true, 10, 60, 90, 480, 2, 1, 100},
        {"by count below the hour target", 1, true, 10, 60, 20, 480, 2, 2, 33},
        {"a 9-hour shift: target 480 div 9 = 53", 1, false, 53, 60, 0, 480, 10, 1, 100},
        {"zero shift target: no percentage", 1, false, 45, 60, 0, 7, 2, 1, -1},
    };
    for (const auto& c : cases) {
        aTvk_Hod[c.hour].clear();
        TTvk_H_ourSumRec& r = add(c.hour, "Lis 1");
        // Monitored minutes are set one by one because they are counted from this array, whereas
        // the worked minutes and pieces are given as finished sums.
        for (int m = 0; m < c.monitored && m < 60; ++m) r.H_InXConOk[static_cast<size_t>(m)] = 255;
        r.H_In2StatMinSum = c.worked;
        r.H_In1CntSumR = c.pieces;
        r.H_ColorSw = c.colorSw;
        r.H_MinOrCycl = c.byCount;
        // Index 0 is a placeholder, as shifts are numbered from 1. Hour 2 falls in the 8-hour
        // shift 1 and hour 10 in the 9-hour shift 2.
        r.H_Shift100perc = {0, c.shift100, c.shift100, c.shift100};
        EvalHourColour(r, c.hour);
        EXPECT_EQ(r.H_ColorOkRG, c.colour) << c.what;
        EXPECT_EQ(r.H_ColorPerc, c.perc) << c.what;
    }
}

TEST_F(EvalTest, VirtualWorkplaceFromTwoSources) {
    // Minutes 480..539 of the day are exactly hour 8. The bounds are set before the window is
    // taken from them.
    FtrMinFrom = 480, FtrMinTo = 539;
    const TPeriodWindow w = TPeriodWindow::Current();
    TTvk_H_ourSumRec& a = add(8, "A");
    a.H_In1CntMinR[0] = 5, a.H_In1CntMinR[1] = 2, a.H_In1CntMinR[2] = 4;
    a.H_In2StatMin[0] = 255, a.H_In2StatMin[1] = 255;
    // Only A is monitored, yet the virtual row ends with 60 monitored minutes.
    a.H_InXConOk.fill(255);
    TTvk_H_ourSumRec& b = add(8, "B");
    b.H_In1CntMinR[0] = 3, b.H_In1CntMinR[1] = 3;  // minute 2 has no value
    b.H_In2StatMin[0] = 255;
    TTvk_S_etDayRec vs = DefaultTvkSettings("V");
    vs.S_ColorSw = 1;
    vs.S_ShiftRedPerc = 60;
    aTvk_Set.push_back(vs);
    TTvk_E_valDayRec row;
    row.E_TvkName = "V";
    row.E_IfVirtThenRealA = "A", row.E_IfVirtThenRealB = "B";
    row.E_VirtFuncCnt = "A-B", row.E_VirtFuncStt = "A AND B";
    aTvk_Eval.push_back(row);

    // The hours come first: this call creates V's hour record, which the row evaluation then adds
    // up.
    EvalVirtualHours(w);
    EXPECT_FALSE(hod(8, "V").H_In1CntSumOkR) << "a minute without a value";
    EvalVirtualRows(w);
    TTvk_H_ourSumRec& x = hod(8, "V");
    EXPECT_TRUE(x.H_Virtual);
    EXPECT_EQ(x.H_GroupName, "G");
    EXPECT_EQ(x.H_In1CntMinR[0], 2.0);
    EXPECT_EQ(x.H_In1CntMinR[1], -1.0) << "A-B may be negative";
    EXPECT_EQ(x.H_In1CntMinR[2], 0.0) << "no value of B: 0";
    EXPECT_EQ((std::vector<int>{x.H_In2StatMin[0], x.H_In2StatMin[1]}), (std::vector<int>{255, 0}));
    EXPECT_EQ(x.H_In2StatSecSum, 60);
    EXPECT_EQ(x.H_ColorSw, 1) << "from the virtual workplace's settings";
    EXPECT_EQ(x.H_ShiftRedPerc, 60);
    const TTvk_E_valDayRec& v = aTvk_Eval[0];
    // The -1 of minute 1 is a true difference of 2 - 3 here, not a missing value, so it lowers the
    // sum to 1.
    EXPECT_EQ(v.E_In1CntSumR, 2.0 - 1.0 + 0.0 + 57 * 0.0);
    EXPECT_EQ(v.E_In2StatSum, 1);
    EXPECT_EQ(v.E_InXConOkSum, 60);
    // One worked minute of 60 is 1.67, rounded to 2 percent and far below the limit.
    EXPECT_EQ(v.E_ColorOkRG, 2);
    EXPECT_EQ(v.E_ColorPerc, 2);

    // 30 of 60 with NoteColorStat 50: an hour is met (not below), a virtual row is not (not above).
    aTvk_Hod[8].clear();
    // Puts back the row without sums, so nothing from the first half enters the second.
    aTvk_Eval[0] = row;
    add(8, "A");
    add(8, "B");
    TTvk_H_ourSumRec& a2 = hod(8, "A");
    a2.H_InXConOk.fill(255);
    for (size_t m = 0; m < 30; ++m) a2.H_In2StatMin[m] = 255;
    aTvk_Eval[0].E_VirtFuncStt = "A";
    EvalVirtualHours(w);
    EvalVirtualRows(w);
    EXPECT_EQ(aTvk_Eval[0].E_ColorOkRG, 2);
    EXPECT_EQ(aTvk_Eval[0].E_ColorPerc, 50);
    TTvk_H_ourSumRec& hourA = hod(8, "A");
    // The virtual evaluation does not need A's own sum, and EvalMinutePrep was not run, so the 30
    // minutes are set by hand for the hour's colour.
    hourA.H_In2StatMinSum = 30;
    EvalHourColour(hourA, 8);
    EXPECT_EQ(hourA.H_ColorOkRG, 1);
}

TEST_F(EvalTest, ActivitiesOverTheirMinutes) {
    TAct_eValDayRec v;
    v.V_ActName = "A";
    aAct_Eval.push_back(v);
    TTvk_H_ourSumRec& r = add(14, "Lis 1");
    // Sixteen minutes, 14:15 to 14:30, with two pieces each. The stored 0 is the activity's
    // position in aAct_Eval and 77 the id of the running instance.
    for (size_t m = 15; m <= 30; ++m) {
        r.H_ActNameNdx.edit(m).push_back(0);
        r.H_ActID.edit(m).push_back(77);
        r.H_In1CntMinR[m] = 2;
        r.H_InXConOk[m] = 255;
    }
    r.H_In3AlarmCnt[20] = 3;
    // A running minute without pieces: it counts as time but adds nothing to the sum.
    r.H_In1CntMinR[16] = 0;

    TAct_eValDayRec e;
    // Minutes 0..100 end at 1:40, long before the run. The time 100:100 cannot occur in a day, so
    // it marks that there was none.
    ActEvalByIdMinRange(0, 0, 100, e);
    EXPECT_EQ(e.V_FirstTime, (THodMin{100, 100})) << "never runs in the range";
    EXPECT_EQ(e.V_In1CntSumR, 0.0);
    // Both ends belong to the range, so 14:16 to 14:25 is 10 minutes. Minute 16 has no pieces,
    // which leaves 9 * 2 = 18.
    ActEvalByIdMinRange(0, 14 * 60 + 16, 14 * 60 + 25, e);
    EXPECT_EQ(e.V_FirstTime, (THodMin{14, 16}));
    EXPECT_EQ(e.V_LastTime, (THodMin{14, 25}));
    EXPECT_EQ(e.V_In1CntSumR, 18.0);
    EXPECT_EQ(e.V_SpeedUseInt, 10);
    EXPECT_EQ(e.V_In3AlarmCnt, 3);
    EXPECT_EQ(e.V_In3AlarmTime, (THodMin{14, 20}));
    EXPECT_EQ(e.V_InXConOkSum, 10);

    // The speed counts the minutes of the running instance within its interval before the load.
    TAct_S_etDayRec s;
    s.S_ActName = "A";
    s.S_ActSpeedChe = true;
    s.S_ActSpeedInt = 10;
    aAct_Set.push_back(s);
    TAct_Q_BarSttRec q;
    q.Q_ActID = 77;
    q.Q_ActName = "A";
    aAct_QBar.push_back(q);
    // The settings and the running instance must be in place before this call, which takes the
    // speed interval from the first and the id from the second.
    ActEvalRecInit(aAct_Eval[0]);
    EXPECT_EQ(aAct_Eval[0].V_SpeedMaxInt, 10);
    EXPECT_EQ(aAct_Eval[0].V_ActOnID, 77);
    FtrMinFrom = 0, FtrMinTo = 1439;
    // With the load at 14:30 and an interval of 10, the speed covers 14:21 to 14:30, giving 10 * 2
    // = 20 pieces. The whole activity has 15 minutes with pieces, hence 30.
    EvalActivities(TPeriodWindow::Current(), 14 * 60 + 30);
    const TAct_eValDayRec& a = aAct_Eval[0];
    EXPECT_EQ(a.V_SpeedUseInt, 10) << "14:21 .. 14:30";
    EXPECT_EQ(a.V_SpeedCntSumR, 20.0);
    EXPECT_EQ(a.V_In1CntSumR, 30.0);
    EXPECT_EQ(a.V_TvkName, (std::vector<AnsiString>{"Lis 1"}));
    EXPECT_EQ(a.V_FirstTime, (THodMin{14, 15}));
}

}  // namespace
