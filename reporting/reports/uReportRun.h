#pragma once
// The report run over the days of the filter's from-to lists: the day writer of the report type
// after each day's load, the totals at the end, and the main timer's step that selects the next
// day (or shift) and asks for its load. Main thread only.
#include "platform/AnsiCodec.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The entry of the filter's day lists the run is at (the lists are newest first, so it counts
// down), and the shift of the shift-wise types (0 start, 1..3).
extern int32_t FromToRepDayNdx;
extern int32_t FromToRepShift;

// The day files of the running report's range, taken from the from-day list when it started,
// and the index of its last (to) day there. A day list refilled during the run (a fetch, the
// midnight) would otherwise shift the days the run loads.
extern QStringList FromToRepDays;
extern int32_t FromToRepToNdx;

// The day writer, respectively the totals writer, of a report type; nothing for another name.
// A writer that throws ends its step with an alert: the day stays out of the report and the run
// goes on.
void ReportDayWrite(const AnsiString& reportType);
void ReportEndWrite(const AnsiString& reportType);

// The filter window's two progress bars: days of the range, lines of the open page.
struct TReportBars {
    int RangeMax = 0, RangePos = 0;
    int PageMax = 0, PagePos = 0;
};
extern TReportBars ReportBars;

// What the run changes in the windows above this library; without an installed object nothing.
class IReportRunViews {
public:
    virtual ~IReportRunViews() = default;
    // The report window becomes the window reports are shown in.
    virtual void ReportHostSelect() {}
};
IReportRunViews& ReportRunViews();
void InstallReportRunViews(IReportRunViews* views);

// Builds the type's stylesheet in the report folder when it is missing or out of date: the
// report writers' own, unless a test installs another (nullptr: the writers' own again).
using TStylesheetWriter = std::function<void(const AnsiString& reportType)>;
void InstallReportStylesheetWriter(TStylesheetWriter writer);

// The filter window's start: a run of DaySet.ReportType over the from-to days chosen. The totals
// are emptied, the type's document (the per-minute pages) deleted, the start button disabled and
// the main timer takes over. False, with nothing changed, for a value that names no report type
// or a from-to choice without both days.
bool FiltrExecProc();
// Stops a running report: nothing more is loaded or written and no report is shown; the start
// button is enabled again.
void ReportRunStop();
bool ReportRunning();

// One step of a running report, once per timer tick.
struct TReportStep {
    bool ended = false;    // the last day was written: the totals are written, show the report
    int32_t progress = -1; // days done so far for the progress bar; -1 when nothing moved
};
TReportStep ReportRunStep();

// The end of a run as the main window shows it: the bars reset, the start button back, and the
// file to show (the document, or the first page of the per-minute report; empty for none).
QString ReportRunFinish();

// Installs the filter's day lists and selection and the report's day writer as the day
// loading's filter (reporting/data IDayFilter). The program calls it once at start.
void InstallReportDayFilter();
