#pragma once
// The activity period detail: one run of one activity at one workplace, from its begin to its
// end. Its window shows the run and draws the period bar from these two values.
#include "reporting/data/uSumArrMon.h"

// Evaluation of the shown run.
extern TAct_eValDayRec ActOdDoEval;
// Index of the activity's entry in aAct_Set; -1 when it has none.
extern int ActOdDoSetNdx;
