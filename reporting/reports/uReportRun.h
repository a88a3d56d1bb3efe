#pragma once
// The report run over the days of the filter's from-to lists: the day writer of the report type
// after each day's load, the totals at the end, and the main timer's step that selects the next
// day (or shift) and asks for its load. Main thread only.
#include "platform/AnsiCodec.h"

#include <cstdint>

// The entry of the filter's day lists the run is at (the lists are newest first, so it counts
// down), and the shift of the shift-wise types (0 start, 1..3).
extern int32_t FromToRepDayNdx;
extern int32_t FromToRepShift;

// The day writer, respectively the totals writer, of a report type; nothing for another name.
void ReportDayWrite(const AnsiString& reportType);
void ReportEndWrite(const AnsiString& reportType);

// One step of a running report, once per timer tick.
struct TReportStep {
    bool ended = false;    // the last day was written: the totals are written, show the report
    int32_t progress = -1; // days done so far for the progress bar; -1 when nothing moved
};
TReportStep ReportRunStep();

// Installs the filter's day lists and selection and the report's day writer as the day
// loading's filter (reporting/data IDayFilter). The program calls it once at start.
void InstallReportDayFilter();
