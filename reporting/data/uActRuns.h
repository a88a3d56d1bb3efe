#pragma once
// Activity runs of the loaded days and the minute marks of every workplace hour: an activity
// runs on a workplace from its bar-code "Begin" to its "End"; a "Mark" inside a run names a
// second activity that accompanies it. Runs only while the activity view is shown.
#include "reporting/data/uDayEval.h"
#include "reporting/data/uSumArrMon.h"

// Rebuilds aActToTvk from the merged events of the load (and the activities running on-line
// without a "Begin" in them), gives every activity met a row of aAct_Eval, rebuilds the
// activity settings, marks the minutes of every workplace hour with the activities running in
// them, and evaluates the activities over the window.
void ActRunsAndMarks(const TAct_Events& events, const TPeriodWindow& w, int nowMinOfDay);
// The marking step alone (after the runs and rows exist).
void ActMinuteMarks();
