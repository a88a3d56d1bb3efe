#pragma once
// What the day loading and the fetch scheduler ask of the filter and the report run, which
// live above this library (reporting/reports installs them): the filter's day lists, the lists
// of workplaces and activities that a finished load refills, the rows it shows, and the day
// writer of a from-to report. Without an installed object the day list is empty, so a load does
// nothing; tests and benchmarks install their own.
#include "platform/AnsiCodec.h"

#include <QString>

class IDayFilter {
public:
    virtual ~IDayFilter() = default;

    // The day list of one day (lstDayList1): its entry count and the selected entry, a day file
    // name (empty when none is selected).
    virtual int DayListCount() { return 0; }
    virtual QString DayListSelected() { return QString(); }
    // The day lists refilled from the day files of LogDataDir, or from table `log` (true when
    // the table could be read).
    virtual void UpdateFiltrDateFile() {}
    virtual bool UpdateFiltrDateDB() { return false; }

    // Check lists of the workplaces and their saved ticks, then the shown rows (aTvk_RowNdx and,
    // with the activity view, aAct_RowNdx); the same for the activities.
    virtual void LoadDay1Tvk() {}
    virtual void ReadTvkTarvoIni() {}
    virtual void FtrSelectionApply() {}
    virtual void LoadDay1Act() {}
    virtual void ReadActTarvoIni() {}

    // The day writer of a from-to report of the named type, after the day is loaded.
    virtual void ReportDayWrite(const AnsiString& reportType) { (void)reportType; }
};

// The installed filter, or one without days.
IDayFilter& DayFilter();
// nullptr puts back the default. The caller keeps the object alive while installed.
void InstallDayFilter(IDayFilter* filter);
