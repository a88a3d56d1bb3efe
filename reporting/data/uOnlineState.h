#pragma once
// The live picture of the floor beside the day model: which workplace works now, its momentary
// input-1 count, its input-3 alarm, and which activities run (aTvk_QStt, aTvk_Alr, aAct_QBar,
// aAct_MStt). Fed by the newest records: today's day file while the day loading reads it, the
// lines the fetch appended to today's file, and new rows of table `log`. The arrays are never
// emptied during a run; their entries only grow and change. Main thread only.
//
// Minute index below: hour * 60 + minute of the record. The today flag is set while the day
// loading reads today's file into the model.
#include "reporting/data/uSumArrMon.h"

#include <QString>

// Set by the rules, cleared by the main timer once it has redrawn.
extern bool OnlineIn1Changed;
extern bool OnlineIn2Changed;
extern bool OnlineActChanged;
extern bool AlarmCheckWanted;  // an alarm entry changed: the main timer checks the alarms

// Appends an on-line entry; its index.
int TvkQStateAdd(const AnsiString& name, int32_t in2State, int32_t in1Cnt);

// An alarm count of input 3 (3 / 60, input 3, a count above 0) raises the workplace's alarm
// when it is newer than the one it has.
void OnlineIn3Alarm(const QString& fileName, const TCsvRecLi& rec, bool today);
// Input 3 switched on (3 / 31): restarts the count of input-2 records that ends an alarm.
void OnlineIn3State(const TCsvRecLi& rec, bool today);
// The working input (3 / 31, input 2): its state, and the end of an alarm at the third
// input-2 record after it.
void OnlineIn2State(const TCsvRecLi& rec, bool today);
// The per-minute count of input 1 (3 / 60), for workplaces that show it.
void OnlineIn1Count(const TCsvRecLi& rec);
// An activity bar code (2 / 0F) with an activity ID: "Begin" and "End".
void OnlineActBar(const QString& fileName, const TCsvRecLi& rec, bool today);
// The collector's periodic activity-running record (8).
void OnlineActRun(const QString& fileName, const TCsvRecLi& rec, bool today);

// The six rules in their order, without the today flag (lines of the fetch, table rows).
void CRLrecToOnlineArr(const QString& fileName, const TCsvRecLi& rec);
// The lines the fetch appended to today's file, while the selected day is another one.
void OnlineLinesAdd(const AnsiString& block);

// Back to the start of a run (tests).
void OnlineStateReset();
