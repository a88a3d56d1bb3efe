/*
 * Finds the shift whose start and end hours match the selected range of minutes, or -1 when the
 * two ends match no shift or different ones.
 */
#include "reporting/views/uShiftUtils.h"

#include "reporting/data/uSumArrMon.h"

int MinOdDoShiftNo() {
    const TDaySettings& s = DaySet;
    // Hours by truncating division, as the filter gives them; later matches override earlier ones.
    const int from = SelMinFrom / 60;
    const int to = SelMinTo / 60;
    const bool twoShifts = s.Shift3From == s.Shift3To + 1;
    int sFrom = -1, sTo = -1;
    // A start on the previous day is negative: -120 / 60 = -2 matches a first shift starting at
    // 22, as 22 - 24 = -2.
    if (from == s.Shift1From - 24 && SelMinFrom < 0) sFrom = 1;
    if (from == s.Shift1From && SelMinFrom >= 0) sFrom = 1;
    if (from == s.Shift2From) sFrom = 2;
    if (!twoShifts && from == s.Shift3From) sFrom = 3;

    if (to == s.Shift1To) sTo = 1;
    if (to == s.Shift2To && (!twoShifts || to < 24)) sTo = 2;
    if (twoShifts) {
        if (to == s.Shift2To + 24 && to > 23) sTo = 2;
    } else {
        if (to == s.Shift3To && to < 24) sTo = 3;
        if (to == s.Shift3To + 24 && to > 23) sTo = 3;
    }
    return sFrom != -1 && sFrom == sTo ? sFrom : -1;
}
