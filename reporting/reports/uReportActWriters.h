#pragma once
// The activity reports: runs of activities per day with their figures and operator time, by
// activity (with totals per activity and workplace) or by workplace (with its idle time and the
// share of it used for setting up). The writers are declared in uReportWriters.h.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

// A duration given in days as h:mm:ss, the hours not limited to a day ("123:04:05").
AnsiString DurToHodMinSecStr(TDateTime duration);

AnsiString ReportByActivitiesXslText();
AnsiString ReportByPlaceAndActivXslText();
