#pragma once
// The logic of the collector's main window without widgets: the screen-log columns and header
// line, the status text, the flush of the screen-line queue into a control behind IScrLogView,
// the tab stops, the placement and the counters' texts. The main window (uMainCore, window
// library) and the console build (collector/console) both use it.
#include "collector/devices/uCoreScrLine.h"
#include "platform/AnsiCodec.h"
#include "platform/IniFile.h"

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// ---- Screen-log columns (the table aScrCol of uCoreScrLine) ----
// Captions in force, set from the language at start-up.
extern std::array<AnsiString, ScrColCount> ScrColCaption;
// Switches from [LogToScreen] (default 1 each).
void ScrColSwitchesRead(const plat::IniFile& kordel);
// Captions from the loaded language (the fixed caption of InOutColor stays).
void ScrColCaptionsFromLanguage();
// The header line: each switched-on caption cut to its column's width + TAB, then "Raw hodnota"
// cut to 12 + TAB.
AnsiString ScrHeaderLineText();
// Queues the header line (black, tab flag 1) and writes it to the start journal.
void ScrHeaderLineAdd();

// ---- Logic of the window, without widgets ----

// The status text after "Právě probíhá:"; set by monitoring start and stop, shown by the
// counters' refresh. Lock: inside.
void ScrStateTextSet(const QString& text);
QString ScrStateTextGet();

// Lines the control shows: Round(clientHeight / (fontHeight + 3)) - 2, half to even.
int ScrVisibleLines(int clientHeight, int fontHeight);
// How a flush treats `taken` lines on a control that holds `inControl` of at most `visible`:
// the first `skip` taken lines are not drawn, the first `deleteFirst` lines of the control go.
struct TScrFlushPlan {
    int skip = 0;
    int deleteFirst = 0;
};
TScrFlushPlan ScrFlushPlanMake(int taken, int visible, int inControl);
// The ten tab stops in points: running over the columns, a switched-on column advances the
// position by 4 points per character; stop i is the position reached at column i. Stops of
// switched-off columns keep their previous value.
void ScrTabStopsUpdate(std::array<int, ScrColCount>& stops, const std::array<TScrColRec, ScrColCount>& cols);

// Where a laid-out line's raw value begins, in points: the last tab stop of the switched-on
// columns.
int ScrRawValueStartPoints(const std::array<TScrColRec, ScrColCount>& cols);
// The size the window opens at without a stored placement: the designed size, widened so that a
// detail line of `lineWidth` pixels fits, but never wider than the desktop's `available` width.
QSize ScrDefaultSize(QSize designed, int lineWidth, QRect available);

// The window's place from Quillon.ini [MainForm] (null: defaults): size from Width and Height
// (default the designed size), Top and Left from their keys (default centred on the desktop by
// (desktop top + desktop height - height) div 2 and likewise for Left); when no monitor contains
// the top-left corner, it is centred the same way.
QRect ScrPlacementMake(const plat::IniFile* quillon, QSize designed, QRect desktop, const std::vector<QRect>& monitors);

// The close question of the main window.
QString MainCoreCloseQuestion();

// The counters' texts from top to bottom: status text, workplaces, connected, worked on, all
// activities, the four type counts joined by ",", speed, clients, active clients, working set.
std::vector<QString> ScrCountersTexts();

// The control the flush writes into.
class IScrLogView {
public:
    virtual ~IScrLogView() = default;
    virtual int ClientHeight() const = 0;
    virtual int FontHeight() const = 0;  // absolute, in pixels
    virtual int LineCount() const = 0;
    virtual void DeleteFirstLines(int n) = 0;
    // Tab stops in points for the lines appended from now on.
    virtual void SetTabStops(const std::array<int, ScrColCount>& points) = 0;
    virtual void AppendLine(const QString& text, int32_t color) = 0;
    virtual void SetRedraw(bool on) = 0;
    // Scrolls to the end once the redraw has resumed (a queued request).
    virtual void ScrollToEndLater() = 0;
};
// The flush of the screen-line queue into `view` (null: no main window, the queue is emptied).
// Guards against re-entry and a busy control; failures go to ScrErrMsg.
void ScrLogFlushTo(IScrLogView* view);
