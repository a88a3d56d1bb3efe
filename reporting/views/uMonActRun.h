#pragma once
// The running activities (TfMonActRun) and the list of activity runs of a date range
// (TfActivityList) without widgets: their rows and the dates of the list's quick buttons.
#include "common/uSumArrGlob.h"
#include "platform/DateTime.h"

#include <QStringList>

#include <vector>

// The head row, then one row per activity whose last record is less than 300 s before now;
// one empty row when there is none.
std::vector<QStringList> MonActRunRows(TDateTime now);

// The head row, then one row per run (workplace, activity, begin, end or "-"); one empty row
// when there is none.
std::vector<QStringList> ActivityListRows(const TActToTvkArr& runs);

// The quick buttons of the begin date, from now (the time of day stays): back to this week's
// Monday, the Monday a week before, the first of this month, the first of the month before.
TDateTime BeginThisWeek(TDateTime now);
TDateTime BeginLastWeek(TDateTime now);
TDateTime BeginThisMonth(TDateTime now);
TDateTime BeginLastMonth(TDateTime now);

// The runs the activity list shows, as its last scan found them.
extern TActToTvkArr aActList;
