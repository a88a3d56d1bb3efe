#pragma once
// Shift 1 (6:00 to 13:59) of 15 March 2024 chosen and shown on an empty day model and on-line
// state: what the web status file is written for.
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"

inline void ShowShift1Of15March2024() {
    DayModelReset();
    OnlineStateReset();
    DaySet.Shift1From = 6, DaySet.Shift1To = 13;
    DaySet.Shift2From = 14, DaySet.Shift2To = 21;
    DaySet.Shift3From = 22, DaySet.Shift3To = 5;
    lstDayList1.Items = {"Log240315.tvkd"};
    lstDayList1.ItemIndex = 0;
    SelDayFiName = "Log240315.tvkd";
    FtrMinFrom = 360, FtrMinTo = 839;
}
