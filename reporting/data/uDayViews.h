#pragma once
// What the day loading asks of the reporting program's windows, which live above this library:
// the progress of a long read with its break button, the busy cursor, the activity view's
// grids and the widths and sizes of the main grids. The program installs one object; without
// one (tests, benchmarks) every call does nothing and a load runs to its end.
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

    // Activity view: shown, and its grids to size and repaint after a load.
    virtual bool ActivityViewVisible() { return false; }
    virtual void ActivityGridsRefresh() {}

    // Main hour grid: its width in pixels, then the widths of its 25 columns (0 the names,
    // 1..24 the hours; 0 hides a column) and the sizes of the main grids.
    virtual int HourGridWidth() { return 0; }
    virtual void HourGridColumns(const std::vector<int>& widths) { (void)widths; }
    virtual void HourSumGridsSize() {}

private:
    ILoadProgress noProgress_;
};

// The installed windows, or an object that does nothing.
IDayViews& DayViews();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallDayViews(IDayViews* views);
