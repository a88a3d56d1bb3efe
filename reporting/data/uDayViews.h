#pragma once
// What the day loading asks of the reporting program's windows, which live above this library:
// the progress of a long read with its break button, and the filter, grids, activity view and
// report writers that a finished load refreshes. The program installs one object; without one
// (tests, benchmarks) every call does nothing and a load runs to its end.
#include "platform/AnsiCodec.h"

#include <QString>

#include <vector>

// Progress and break of one long read (a day file, a day of table `log`, a scan over days).
class ILoadProgress {
public:
    virtual ~ILoadProgress() = default;
    // Position 0..100 of the read; pending window messages run here, so the user can press
    // the break button between two blocks.
    virtual void Position(int percent) { (void)percent; }
    // The user pressed the break button: the read stops after the block it has.
    virtual bool BreakPressed() { return false; }
};

class IDayViews {
public:
    virtual ~IDayViews() = default;

    // Main window: the progress bar and break button of day files (pb1, btnBreak), and the
    // label and bar of table reads (lbl15, pb2Main; an empty text clears them).
    virtual ILoadProgress& FileProgress() { return noProgress_; }
    virtual void BreakButtonShow(bool visible) { (void)visible; }
    virtual void DbProgress(const QString& text, int percent) { (void)text, (void)percent; }
    // The hourglass while a load runs.
    virtual void BusyCursor(bool on) { (void)on; }

    // Filter window: the day list of one day (lstDayList1): its entry count and the selected
    // entry, a day file name (empty when none is selected).
    virtual int DayListCount() { return 0; }
    virtual QString DayListSelected() { return QString(); }
    // Check lists of the workplaces and their saved ticks, then the shown rows (aTvk_RowNdx and,
    // with the activity view, aAct_RowNdx).
    virtual void LoadDay1Tvk() {}
    virtual void ReadTvkTarvoIni() {}
    virtual void FtrSelectionApply() {}
    virtual void LoadDay1Act() {}
    virtual void ReadActTarvoIni() {}

    // Activity view: shown, and its grids to size and repaint after a load.
    virtual bool ActivityViewVisible() { return false; }
    virtual void ActivityGridsRefresh() {}

    // Main hour grid: its width in pixels, then the widths of its 25 columns (0 the names,
    // 1..24 the hours; 0 hides a column) and the sizes of the main grids.
    virtual int HourGridWidth() { return 0; }
    virtual void HourGridColumns(const std::vector<int>& widths) { (void)widths; }
    virtual void HourSumGridsSize() {}

    // The day writer of a from-to report of the named type, after the day is loaded.
    virtual void ReportDayWrite(const AnsiString& reportType) { (void)reportType; }

private:
    ILoadProgress noProgress_;
};

// Null: no windows. Set once by the program before its first load.
extern IDayViews* DayViews;
// The installed object, or one that does nothing.
IDayViews& Views();
