/*
 * Turns the minute data in the hour slots aTvk_Hod into hour sums, hour colours and the evaluation
 * rows of workplaces and activities. EvalMinutePrep and then EvalInputRules settle the states of
 * input 2, EvalWorkplaceSums adds the hours to the rows, and EvalHourColour reads the sums they
 * leave. Virtual workplaces get their minutes from two other workplaces in EvalVirtualHours before
 * EvalVirtualRows can sum them. Activity rows collect from the same minutes through the row
 * numbers stored there. The shift functions rest on the hours in DaySet, and a negative count
 * means "no value" throughout.
 */
#include "reporting/data/uDayEval.h"

#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/AnsiCodec.h"

#include <algorithm>
#include <cmath>

namespace {
// Minute states are written here as 0 or 255, so a test for 1 would miss them. In the seconds
// arrays 255 means "unknown" until EvalMinutePrep has filled them.
bool on(uint8_t v) { return v != 0; }

// A minute's input-1 count into the hour's sum, its validity and its largest minute.
void addHourCount(TTvk_H_ourSumRec& r, double c) {
    // A minute without a value leaves the validity flag alone, so an hour made only of such
    // minutes stays "not OK" instead of showing a true zero.
    if (c < 0) return;
    r.H_In1CntSumR += c;
    r.H_In1CntSumOkR = true;
    if (c > r.H_In1CntMinMaxH) r.H_In1CntMinMaxH = c;
}
}  // namespace

TPeriodWindow TPeriodWindow::Current() {
    TPeriodWindow w;
    w.MinFrom = FtrMinFrom;
    w.MinTo = FtrMinTo;
    w.HodFirst = std::max(HodSlotFirst, FtrMinFrom / 60);
    // A part hour at the end rounds up: FtrMinTo 850 gives 14 + 1 = 15, limited by HodSlotLast.
    // The hour range is only a coarse bound, so loops over it must still ask minute(h, m) for each
    // minute.
    w.HodLast = std::min(HodSlotLast, FtrMinTo / 60 + (FtrMinTo % 60 > 0 ? 1 : 0));
    return w;
}

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// ---- Shifts ----

int ShiftLenHod(int shift) {
    int from, to;
    switch (shift) {
        case 1: from = DaySet.Shift1From, to = DaySet.Shift1To; break;
        case 2: from = DaySet.Shift2From, to = DaySet.Shift2To; break;
        case 3: from = DaySet.Shift3From, to = DaySet.Shift3To; break;
        default: return -1;
    }
    // An hour of -1 marks a shift that is not set; it has no length.
    if (from == -1 || to == -1) return -1;
    int len = to - from;
    // Both ends are hours of the shift, hence the extra 1. A shift 6 to 13 has 7 + 1 = 8 hours;
    // one from 22 to 5 has -17 + 24 + 1 = 8.
    if (len < 0) len += 24;
    len += 1;
    if (len > 23) len -= 24;
    return len;
}

int HodNdxToShiftNo(int h) {
    // Hours here run over three days, negative for the day before. A first shift that crosses
    // midnight starts on the previous day: from 22 to 5 gives a = -2.
    const int a = DaySet.Shift1To < DaySet.Shift1From ? DaySet.Shift1From - 24 : DaySet.Shift1From;
    const int b = DaySet.Shift2From, c = DaySet.Shift3From;
    struct Span {
        int from, to, shift;
    };
    // Each span runs from one shift's start up to the next one's, so an hour between two shifts
    // belongs to the earlier shift. With starts 6, 14 and 22, hour -1 falls in -2..6 and hour 25
    // in 22..30, both shift 3. Hours before a - 24 or from a + 48 on give -1.
    const Span spans[] = {{a - 24, b - 24, 1}, {b - 24, c - 24, 2}, {c - 24, a, 3},      {a, b, 1},          {b, c, 2},
                          {c, a + 24, 3},      {a + 24, b + 24, 1}, {b + 24, c + 24, 2}, {c + 24, a + 48, 3}};
    for (const Span& s : spans)
        if (h >= s.from && h < s.to) return s.shift;
    return -1;
}

int HodToShiftNo(int h) {
    const TDaySettings& d = DaySet;
    // Hours before the first shift count as the tail of the night shift. Unlike HodNdxToShiftNo,
    // the tests below use the inclusive end hours, so a gap between shifts gives -1.
    if (h < d.Shift1From) return 3;
    if (d.Shift1From <= h && h <= d.Shift1To) return 1;
    if (d.Shift2From <= h && h <= d.Shift2To) return 2;
    if (d.Shift3From <= h && h <= d.Shift3To) return 3;
    // A third shift from 22 to 5 fails the plain range test above for hour 23, because its end is
    // smaller than its start.
    if (d.Shift3To < d.Shift3From && h >= d.Shift3From) return 3;
    return -1;
}

// Tells which shift the selected period covers: its first hour must be the start and its last hour
// the end of the same shift, else the result is -1. Only whole hours are compared.
int MinOdDoShiftNo() {
    const TDaySettings& d = DaySet;
    const int from = FtrMinFrom / 60, to = FtrMinTo / 60;
    int sFrom = -1, sTo = -1;
    if (from == d.Shift1From - 24 && FtrMinFrom < 0) sFrom = 1;
    if (from == d.Shift1From && FtrMinFrom >= 0) sFrom = 1;
    if (from == d.Shift2From) sFrom = 2;
    if (to == d.Shift1To) sTo = 1;
    // A third shift that starts one hour after its own end is left out of the comparison, so the
    // result can then only be 1, 2 or -1.
    if (d.Shift3From == d.Shift3To + 1) {
        if (to == d.Shift2To && to < 24) sTo = 2;
        if (to == d.Shift2To + 24 && to > 23) sTo = 2;
    } else {
        if (from == d.Shift3From) sFrom = 3;
        if (to == d.Shift2To) sTo = 2;
        if (to == d.Shift3To && to < 24) sTo = 3;
        // An end on the next day is counted on past 23. With a third shift from 22 to 5, the
        // period 1320 to 1799 gives hours 22 and 29 = 5 + 24, so shift 3.
        if (to == d.Shift3To + 24 && to > 23) sTo = 3;
    }
    return sFrom != -1 && sFrom == sTo ? sFrom : -1;
}

QStringList ShiftLabelTexts() {
    const int from[] = {DaySet.Shift1From, DaySet.Shift2From, DaySet.Shift3From};
    const int to[] = {DaySet.Shift1To, DaySet.Shift2To, DaySet.Shift3To};
    return ShiftLabelsSetTexts(from, to);
}

// ---- Virtual workplaces ----

bool VirtFuncCalc(const AnsiString& func, double a, double b, double& value) {
    // Without both inputs there is no result; value is left as it was whenever false is returned.
    if (a < 0 || b < 0) return false;
    AnsiString f;
    // Keeps only the characters that the known formulas use, in upper case, so "a and b" and "(A
    // AND B)" both become "AANDB".
    for (char c : plat::AnsiUpper(func))
        if (c == '+' || c == '-' || c == 'A' || c == 'B' || c == 'D' || c == 'N' || c == 'O' || c == 'R') f += c;
    if (f.size() != 1 && f.size() != 3 && f.size() != 4 && f.size() != 5) return false;
    if (f == "A+B" || f == "B+A") value = a + b;
    else if (f == "A-B") value = a - b;
    else if (f == "B-A") value = b - a;
    else if (f == "A") value = a;
    else if (f == "B") value = b;
    else if (f == "AANDB" || f == "BANDA") value = (a > 0 && b > 0) ? 1 : 0;
    else if (f == "AORB" || f == "BORA") value = (a > 0 || b > 0) ? 1 : 0;
    else return false;
    return true;
}

// ---- Minute preparation, input rules, sums ----

void EvalMinutePrep(TTvk_H_ourSumRec& r) {
    r.H_In2StatMinSum = static_cast<int32_t>(std::count_if(r.H_In2StatMin.begin(), r.H_In2StatMin.end(), on));
    r.H_In2StatMinSumOK = true;
    // Clears the colour of an earlier evaluation; EvalHourColour sets it once the sums are
    // complete.
    r.H_ColorOkRG = 0;
    r.H_ColorPerc = -1;
    int secOn = 0;
    for (int m = 0; m < 60; ++m) {
        auto& sec = r.H_In2StatSec[static_cast<size_t>(m)];
        // Most minutes know no second (input 2 did not change in them): one state for all.
        if (std::all_of(sec.begin(), sec.end(), [](uint8_t v) { return v == 255; })) {
            const bool minuteOn = on(r.H_In2StatMin[static_cast<size_t>(m)]);
            sec.fill(minuteOn ? 1 : 0);
            secOn += minuteOn ? 60 : 0;
            continue;
        }
        // Known seconds carry forward until the next known one, and the first known state also
        // fills the seconds before it. With second 20 on and second 45 off, seconds 0 to 44 become
        // on and 45 to 59 off, which adds 45.
        int first = -1;
        uint8_t last = 255;
        for (int s = 0; s < 60; ++s) {
            if (sec[static_cast<size_t>(s)] != 255) {
                if (first < 0) first = s;
                last = sec[static_cast<size_t>(s)];
            } else if (first >= 0) {
                sec[static_cast<size_t>(s)] = last;
            }
        }
        if (first < 0) sec.fill(on(r.H_In2StatMin[static_cast<size_t>(m)]) ? 1 : 0);
        else std::fill(sec.begin(), sec.begin() + first, sec[static_cast<size_t>(first)]);
        secOn += static_cast<int>(std::count(sec.begin(), sec.end(), 1));
    }
    r.H_In2StatSecSum = secOn;
}

namespace {
// The seconds, minute sum and second sum of input 2 from its minute states.
void secondsFromMinutes(TTvk_H_ourSumRec& r) {
    int minutes = 0;
    for (size_t m = 0; m < 60; ++m) {
        const bool isOn = on(r.H_In2StatMin[m]);
        minutes += isOn ? 1 : 0;
        r.H_In2StatSec[m].fill(isOn ? 1 : 0);
    }
    r.H_In2StatMinSum = minutes;
    r.H_In2StatMinSumOK = true;
    r.H_In2StatSecSum = minutes * 60;
}
}  // namespace

void EvalInputRules(TTvk_H_ourSumRec& r, int h, TTvk_S_etDayRec& s) {
    // Drops input-1 counts in minutes where input 2 is off. This has to use the states as read,
    // before the rule below replaces them.
    if (s.S_In1ifIn2on)
        for (size_t m = 0; m < 60; ++m)
            if (!on(r.H_In2StatMin[m]) && r.H_In1CntMinR[m] > 0) r.H_In1CntMinR[m] = 0;
    // The derived state needs both modes set to 1 or 2: S_No012WorkMode picks the input whose
    // count is used, S_In12WorkMode the way it becomes on or off.
    if ((s.S_No012WorkMode != 1 && s.S_No012WorkMode != 2) || (s.S_In12WorkMode != 1 && s.S_In12WorkMode != 2)) return;
    for (int m = 0; m < 60; ++m) {
        const size_t mm = static_cast<size_t>(m);
        const double count = s.S_No012WorkMode == 1 ? r.H_In2CntMinY[mm] : r.H_In1CntMinR[mm];
        if (count < 0) continue;  // no value: the minute stays as read
        const int i = 60 * h + m;
        // Mode 1 switches on at any count and off after S_In12WorkDelOff minutes without one. With
        // a delay of 5 and the last count in minute 100, minutes 101 to 104 stay on and 105 goes
        // off. State and last minute live in s across hours, so a workplace's hours must be passed
        // in ascending order.
        if (s.S_In12WorkMode == 1) {
            if (count > 0) {
                s.S_In12WorkLaStt = true;
                s.S_In12WorkHodMinOn = i;
            } else if (s.S_In12WorkLaStt && s.S_In12WorkHodMinOn < i && i - s.S_In12WorkHodMinOn >= s.S_In12WorkDelOff) {
                s.S_In12WorkLaStt = false;
            }
        } else {
            // Mode 2 has two limits; a count between them keeps the last state. With off at 2 and
            // on at 5, a count of 6 switches on, 3 changes nothing and 1 switches off.
            if (count < s.S_In12WorkCntOff) s.S_In12WorkLaStt = false;
            if (count > s.S_In12WorkCntOn) s.S_In12WorkLaStt = true;
        }
        r.H_In2StatMin[mm] = s.S_In12WorkLaStt ? 255 : 0;
    }
    // The minute states were replaced, so the seconds and sums from EvalMinutePrep no longer match
    // them and are rebuilt.
    secondsFromMinutes(r);
}

void EvalWorkplaceSums(TTvk_H_ourSumRec& r, int h, TTvk_E_valDayRec& row, const TPeriodWindow& w) {
    // The hour's sum starts anew, but the row's totals are only added to. The caller must clear
    // the row before its first hour, or a second run doubles them.
    r.H_In1CntSumR = 0;
    r.H_In1CntSumOkR = false;
    for (int m = 0; m < 60; ++m) {
        if (!w.minute(h, m)) continue;
        const size_t mm = static_cast<size_t>(m);
        const double c = r.H_In1CntMinR[mm];
        addHourCount(r, c);
        if (c > 0) row.E_In1CntSumR += c;
        if (on(r.H_In2StatMin[mm])) ++row.E_In2StatSum;
        if (on(r.H_InXConOk[mm])) ++row.E_InXConOkSum;
        if (on(r.H_InXError[mm])) ++row.E_InXErrorSum;
        if (!r.H_Virtual) {
            if (r.H_In3AlarmCnt[mm] > 0) {
                // Overwritten by each later alarm minute, so the row ends with the last one
                // visited.
                row.E_In3AlarmTime = {h, m};
                row.E_In3AlarmCnt += r.H_In3AlarmCnt[mm];
            }
            if (on(r.H_In3AlarmStt[mm])) ++row.E_In3AlarmStt;
            if (r.H_ActBarCnt[mm] >= 1) row.E_BarCodeCnt += r.H_ActBarCnt[mm];
        }
    }
}

// ---- Virtual workplaces ----

namespace {
int lastInSlot(int h, const AnsiString& name) {
    return LastByName(aTvk_Hod[h], &TTvk_H_ourSumRec::H_TvkName, name);
}
// Naming a workplace A is what makes a row virtual; B may be absent.
bool isVirtualRow(const TTvk_E_valDayRec& v) { return !v.E_IfVirtThenRealA.empty(); }
}  // namespace

void EvalVirtualHours(const TPeriodWindow& w) {
    for (int h = w.HodFirst; h <= w.HodLast; ++h) {
        // The rows are chosen before any virtual record is added to this slot, so a record created
        // below does not bring in further rows for the same hour.
        std::vector<size_t> rows;
        for (size_t v = 0; v < aTvk_Eval.size(); ++v)
            if (isVirtualRow(aTvk_Eval[v]) && lastInSlot(h, aTvk_Eval[v].E_IfVirtThenRealA) >= 0) rows.push_back(v);
        for (size_t v : rows) {
            const TTvk_E_valDayRec& V = aTvk_Eval[v];
            // Indexes, not references: adding X may move the slot's records.
            const int xi = TvkHodRecNdx(h, V.E_TvkName, "", "", -1, true);
            const int ai = lastInSlot(h, V.E_IfVirtThenRealA);
            const int bi = lastInSlot(h, V.E_IfVirtThenRealB);
            if (xi < 0 || ai < 0) continue;
            auto& slot = aTvk_Hod[h];
            TTvk_H_ourSumRec& X = slot[static_cast<size_t>(xi)];
            const TTvk_H_ourSumRec& A = slot[static_cast<size_t>(ai)];
            const TTvk_H_ourSumRec* B = bi >= 0 ? &slot[static_cast<size_t>(bi)] : nullptr;
            X.H_GroupName = A.H_GroupName;
            X.H_IpAdresa = A.H_IpAdresa;
            X.H_EthPort = A.H_EthPort;
            X.H_AnyLogLi = A.H_AnyLogLi;
            X.H_AnyLogDataLi = A.H_AnyLogDataLi;
            X.H_AnyLogCfgLi = A.H_AnyLogCfgLi;
            X.H_AnyLogErrLi = A.H_AnyLogErrLi;
            X.H_In1CntSumR = 0;
            X.H_In1CntSumOkR = false;
            X.H_In2StatSecSum = 0;
            X.H_In2StatMinSum = 0;
            X.H_In2StatMinSumOK = false;
            for (int m = 0; m < 60; ++m) {
                if (!w.minute(h, m)) continue;
                const size_t mm = static_cast<size_t>(m);
                X.H_In1SttMin[mm] = A.H_In1SttMin[mm];
                double v = 0;
                // Without B in this slot, or with a formula VirtFuncCalc rejects, the count
                // becomes 0 and not a negative "no value", so EvalVirtualRows takes the minute as
                // a real zero.
                if (B && VirtFuncCalc(V.E_VirtFuncCnt, A.H_In1CntMinR[mm], B->H_In1CntMinR[mm], v)) {
                    X.H_In1CntMinR[mm] = v;
                    addHourCount(X, v);
                } else {
                    X.H_In1CntMinR[mm] = 0;
                    X.H_In1CntSumOkR = false;
                }
                // States enter as 0 or 1 and any positive result means on. "A+B" is therefore on
                // when either is, and "A-B" only when A is on and B is off.
                if (B && VirtFuncCalc(V.E_VirtFuncStt, on(A.H_In2StatMin[mm]) ? 1 : 0, on(B->H_In2StatMin[mm]) ? 1 : 0, v)) {
                    X.H_In2StatMin[mm] = v > 0 ? 255 : 0;
                    if (v > 0) ++X.H_In2StatMinSum;
                    X.H_In2StatMinSumOK = true;
                }
                X.H_In2CntMinY[mm] = A.H_In2CntMinY[mm];
                const bool xOn = on(X.H_In2StatMin[mm]);
                // No seconds are combined: a virtual minute is on or off as a whole and counts 60
                // or 0 seconds.
                X.H_In2StatSec[mm].fill(xOn ? 1 : 0);
                if (xOn) X.H_In2StatSecSum += 60;
                X.H_In3AlarmCnt[mm] = 0;
                X.H_In3AlarmStt[mm] = 0;
                X.H_InXConOk[mm] = A.H_InXConOk[mm];
                X.H_InXError[mm] = 0;
            }
            const int s = TvkSetNdx(X.H_TvkName);
            // The colour rules come from the virtual workplace's own settings, not from those of
            // A.
            if (s >= 0) {
                const TTvk_S_etDayRec& set = aTvk_Set[static_cast<size_t>(s)];
                X.H_ColorSw = set.S_ColorSw;
                X.H_MinOrCycl = set.S_MinOrCyclx;
                X.H_WrShiftNo = set.S_WrShiftNo;
                X.H_ShiftRedPerc = set.S_ShiftRedPerc;
                X.H_Shift100perc = set.S_Shift100perc;
            }
        }
    }
}

void EvalVirtualRows(const TPeriodWindow& w) {
    for (int h = w.HodFirst; h <= w.HodLast; ++h) {
        for (TTvk_E_valDayRec& V : aTvk_Eval) {
            if (!isVirtualRow(V)) continue;
            for (TTvk_H_ourSumRec& X : aTvk_Hod[h]) {
                if (X.H_TvkName != V.E_TvkName) continue;
                X.H_In1CntSumR = 0;
                X.H_In1CntSumOkR = false;
                for (int m = 0; m < 60; ++m) {
                    if (!w.minute(h, m)) continue;
                    const size_t mm = static_cast<size_t>(m);
                    const double c = X.H_In1CntMinR[mm];
                    addHourCount(X, c);
                    V.E_In1CntSumR += c;  // "A-B" may give a negative count
                    if (on(X.H_In2StatMin[mm])) ++V.E_In2StatSum;
                    if (on(X.H_InXConOk[mm])) ++V.E_InXConOkSum;
                    if (on(X.H_InXError[mm])) ++V.E_InXErrorSum;
                }
                // Worked out again after each hour from the running totals, so the last hour's
                // result stands. 45 on minutes of 60 connected give 75, which is colour 1 only if
                // the limit is below 75.
                if (V.E_InXConOkSum > 0) {
                    const int p = RoundHalfEven(V.E_In2StatSum * 100.0 / V.E_InXConOkSum);
                    V.E_ColorOkRG = p > DaySet.NoteColorStat ? 1 : 2;
                    V.E_ColorPerc = std::clamp(p, 0, 100);
                }
            }
        }
    }
}

// ---- Hour colours ----

void EvalHourColour(TTvk_H_ourSumRec& r, int h) {
    // Percentages are measured against connected minutes, so an hour without connection gets no
    // colour and -1.
    const int con = static_cast<int>(std::count_if(r.H_InXConOk.begin(), r.H_InXConOk.end(), on));
    if (con == 0) {
        r.H_ColorOkRG = 0;
        r.H_ColorPerc = -1;
        return;
    }
    const int p = RoundHalfEven(r.H_In2StatMinSum * 100.0 / con);
    r.H_ColorPerc = p;
    if (r.H_ColorSw != 1) {
        r.H_ColorOkRG = p < DaySet.NoteColorStat ? 2 : 1;
        return;
    }
    // This stands for hours outside the shifts; for the others the shift's own limits replace it
    // below.
    r.H_ColorOkRG = p < r.H_ShiftRedPerc ? 2 : 1;
    const int s = HodNdxToShiftNo(h);
    if (s < 1 || s > 3) return;
    const int w = r.H_WrShiftNo[static_cast<size_t>(s)];
    int n = ShiftLenHod(s);
    // Catches unset shifts (-1) and a length of 0 as well, which keeps the division below defined.
    if (n < 3 || n > 14) n = 8;
    // The colour compares the hour with w, the percentage with this share of the shift target. A
    // target of 400 over 8 hours is 50 an hour, so a value of 45 gives 90 percent, and with w = 40
    // the colour is 1.
    const int target = r.H_Shift100perc[static_cast<size_t>(s)] / n;
    double value;
    if (r.H_MinOrCycl) {
        r.H_ColorOkRG = r.H_In1CntSumR >= w ? 1 : 2;
        value = r.H_In1CntSumR;
    } else {
        r.H_ColorOkRG = r.H_In2StatMinSum < w ? 2 : 1;
        value = r.H_In2StatMinSum;
    }
    // A shift target below the shift's length in hours leaves no hour target to measure against.
    r.H_ColorPerc = target == 0 ? -1 : std::clamp(RoundHalfEven(value * 100.0 / target), 0, 100);
}

// ---- Activities ----

void ActEvalRecInit(TAct_eValDayRec& v) {
    v.V_In1CntSumR = 0;
    v.V_In2StatSum = v.V_In3AlarmCnt = v.V_In3AlarmStt = v.V_InXConOkSum = v.V_InXErrorSum = 0;
    v.V_SpeedCntSumR = 0;
    v.V_SpeedUseInt = 0;
    v.V_ActDuration = 0;
    // -1 means no speed is measured, 0 that minutes of any age count, and a positive value limits
    // their age in minutes. V_ActName must be set before the call, as both lookups use it.
    v.V_SpeedMaxInt = -1;
    const int s = LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, v.V_ActName);
    if (s >= 0 && aAct_Set[static_cast<size_t>(s)].S_ActSpeedChe) v.V_SpeedMaxInt = aAct_Set[static_cast<size_t>(s)].S_ActSpeedInt;
    v.V_ActOnID = -1;
    const int q = LastByName(aAct_QBar, &TAct_Q_BarSttRec::Q_ActName, v.V_ActName);
    if (q >= 0) v.V_ActOnID = aAct_QBar[static_cast<size_t>(q)].Q_ActID;
}

namespace {
bool holds(const std::vector<int32_t>& list, int32_t v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// The sums every activity minute adds to a row, besides the times and the speed.
void addMinute(TAct_eValDayRec& V, const TTvk_H_ourSumRec& r, size_t m, int h) {
    if (on(r.H_In2StatMin[m])) ++V.V_In2StatSum;
    if (on(r.H_InXConOk[m])) ++V.V_InXConOkSum;
    if (on(r.H_InXError[m])) ++V.V_InXErrorSum;
    if (r.H_In3AlarmCnt[m] > 0) {
        V.V_In3AlarmTime = {h, static_cast<int32_t>(m)};
        V.V_In3AlarmCnt += r.H_In3AlarmCnt[m];
    }
    if (on(r.H_In3AlarmStt[m])) ++V.V_In3AlarmStt;
}
}  // namespace

void EvalActivities(const TPeriodWindow& w, int nowMinOfDay) {
    const int rows = static_cast<int>(aAct_Eval.size());
    for (int h = HodSlotFirst; h <= HodSlotLast; ++h) {
        for (const TTvk_H_ourSumRec& r : aTvk_Hod[h]) {
            for (int m = 0; m < 60; ++m) {
                if (!w.minute(h, m)) continue;
                const size_t mm = static_cast<size_t>(m);
                // A minute may belong to several activities and then adds its full values to each.
                // The stored numbers are positions in aAct_Eval, so reordering its rows would
                // credit the wrong activity.
                for (int32_t row : r.H_ActNameNdx[mm]) {
                    if (row < 0 || row >= rows) continue;
                    TAct_eValDayRec& V = aAct_Eval[static_cast<size_t>(row)];
                    if (V.V_FirstTime.Hod == NoTime) V.V_FirstTime = {h, m};
                    V.V_LastTime = {h, m};
                    if (std::find(V.V_TvkName.begin(), V.V_TvkName.end(), r.H_TvkName) == V.V_TvkName.end())
                        V.V_TvkName.push_back(r.H_TvkName);
                    const double c = r.H_In1CntMinR[mm];
                    if (c > 0) V.V_In1CntSumR += c;
                    // Speed uses only minutes that carry the ID from aAct_QBar and are recent
                    // enough. With a limit of 30 and now at 600, minute 571 counts and 570 does
                    // not. Minutes with a zero count are included, since they lower the speed.
                    if (c >= 0 && V.V_ActOnID >= 0 && holds(r.H_ActID[mm], V.V_ActOnID) &&
                        (V.V_SpeedMaxInt == 0 || (V.V_SpeedMaxInt > 0 && nowMinOfDay - (60 * h + m) < V.V_SpeedMaxInt))) {
                        V.V_SpeedCntSumR += c;
                        ++V.V_SpeedUseInt;
                    }
                    addMinute(V, r, mm, h);
                }
            }
        }
    }
}

void ActEvalByIdMinRange(int row, int from, int to, TAct_eValDayRec& E, const AnsiString* onlyTvk) {
    // Whatever the caller had in E is discarded; the result covers only this range.
    E = TAct_eValDayRec{};
    ActEvalRecInit(E);
    bool first = true;
    for (int h = HodSlotFirst; h <= HodSlotLast; ++h) {
        for (const TTvk_H_ourSumRec& r : aTvk_Hod[h]) {
            if (onlyTvk && r.H_TvkName != *onlyTvk) continue;
            for (int m = 0; m < 60; ++m) {
                const int i = 60 * h + m;
                const size_t mm = static_cast<size_t>(m);
                // Both ends belong to the range, in minutes from the selected day's midnight: -30
                // is slot -1, minute 30. The selected period plays no part here.
                if (i < from || i > to || !holds(r.H_ActNameNdx[mm], row)) continue;
                if (first) E.V_FirstTime = {h, m};
                first = false;
                E.V_LastTime = {h, m};
                const double c = r.H_In1CntMinR[mm];
                if (c > 0) E.V_In1CntSumR += c;
                // Here each matching minute with a value counts towards the speed, whatever its
                // age or ID, unlike in EvalActivities.
                if (c >= 0) {
                    E.V_SpeedCntSumR += c;
                    ++E.V_SpeedUseInt;
                }
                addMinute(E, r, mm, h);
            }
        }
    }
}
