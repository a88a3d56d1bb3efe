#pragma once
// How the chosen minute window (SelMinFrom .. SelMinTo) relates to the three shifts of the
// configuration (DaySet.Shift1From .. Shift3To).

// The shift 1, 2 or 3 that the minute window covers exactly, else -1. In two-shift operation
// (the third shift starts right after it ends) the third shift is never the answer.
int MinOdDoShiftNo();
