#pragma once
// The day model of the chosen period: the selected day of the filter's day list, with the day
// before or after it when the hour offset reaches there, read from the day files (or table
// `log`), evaluated, and handed to the windows and, in a from-to report, to the report's day
// writer. The main timer calls it on the main thread for pending reload requests.
#include "reporting/data/uSumArrMon.h"

// The report types whose day writer a from-to load runs.
bool IsReportType(const AnsiString& type);

// Builds the model; every failure inside ends the load with the alert "Any LoadDay error" and
// keeps what the steps before it built.
void LoadDay();
