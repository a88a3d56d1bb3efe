#pragma once
// The evaluation rules of the day model: the second states of input 2, the work state derived
// from counts, the sums of hours and evaluation rows over the period, virtual workplaces built
// from two real ones, the hour colours against the shift targets, and the activities over their
// minutes. The day loading applies them in the order of its steps.
//
// Colour codes: 0 nothing to judge, 1 target met, 2 target missed; a percentage of -1 means
// none. Percentages are the nearest integer, a half going to the even neighbour.
#include "reporting/data/uSumArrMon.h"

#include <QStringList>

// The minutes of the chosen period (FtrMinFrom..FtrMinTo, both included) and the hour slots it
// touches (an end inside an hour counts that hour too), limited to the slots -24..47.
struct TPeriodWindow {
    int MinFrom = 0, MinTo = 0;
    int HodFirst = 0, HodLast = -1;
    static TPeriodWindow Current();
    bool hour(int h) const { return h >= HodFirst && h <= HodLast; }
    bool minute(int h, int m) const { return MinFrom <= 60 * h + m && 60 * h + m <= MinTo; }
};

int RoundHalfEven(double v);

// Length of shift 1..3 in hours (a shift over midnight counts on; all 24 hours give 0); -1 for
// another number or a shift without bounds.
int ShiftLenHod(int shift);
// Shift 1..3 of an hour slot, or -1.
int HodNdxToShiftNo(int h);
// The shift of an hour of the day (0..23), -1 outside all shifts; an hour before shift 1
// counts as the night shift 3.
int HodToShiftNo(int hod);
// The shift (1, 2 or 3) that FtrMinFrom..FtrMinTo covers exactly, else -1; in two-shift
// operation (Shift3From = Shift3To + 1) never 3.
int MinOdDoShiftNo();
// The texts of the filter window's three shift labels, "1 - od 06:00 do 13:59 hod:min".
QStringList ShiftLabelTexts();

// The value of a virtual workplace from its sources by the function text ("A+B", "A-B", "B-A",
// "A", "B", "A AND B", "A OR B"; case and characters other than + - A B D N O R do not matter);
// false for a negative source or another function.
bool VirtFuncCalc(const AnsiString& func, double a, double b, double& value);

// ---- Steps of the day loading ----
// Input-2 minute sum and the 60 second states of every minute of one record.
void EvalMinutePrep(TTvk_H_ourSumRec& r);
// The work-state rules of a workplace's settings on one record of window hour h; the memory in
// the settings carries from one hour to the next.
void EvalInputRules(TTvk_H_ourSumRec& r, int h, TTvk_S_etDayRec& set);
// Hour sums of a real workplace's record and the window sums of its row.
void EvalWorkplaceSums(TTvk_H_ourSumRec& r, int h, TTvk_E_valDayRec& row, const TPeriodWindow& w);
// Records of the virtual workplaces in the window hours, then the sums and colours of their rows.
void EvalVirtualHours(const TPeriodWindow& w);
void EvalVirtualRows(const TPeriodWindow& w);
// Colour and percentage of one record of slot h.
void EvalHourColour(TTvk_H_ourSumRec& r, int h);

// ---- Activities ----
// Resets the sums of an activity row and takes its speed interval and running instance.
void ActEvalRecInit(TAct_eValDayRec& v);
// Every activity row over the window minutes marked with it; nowMinOfDay (hour * 60 + minute
// of the load's start) bounds the speed interval.
void EvalActivities(const TPeriodWindow& w, int nowMinOfDay);
// One activity (its row in aAct_Eval) over the minutes from..to of the whole period, on every
// workplace, or on the one workplace named: one run's figures are its own workplace's, whatever
// else runs the same activity at the same time.
void ActEvalByIdMinRange(int row, int from, int to, TAct_eValDayRec& out, const AnsiString* onlyTvk = nullptr);
