#pragma once
// The activity view without widgets: the widths of its hour columns, the drawing of its two
// grids, and what its three detail windows and the period detail of one run show. The windows
// (reporting/app) install IActivityWindows and show these texts.
#include "platform/DateTime.h"

#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

// The rows of the view: the activities of the period sorted by name (letter case ignored); with
// WinActShowRunAct only those whose running record is less than 120 s old.
void ActRowsApply();
// Widths of the 24 hour columns for the current window (dwgActSetOdDo); gridWidth is the hour
// grid's width, fixWidth its name column's (dwGFixCoWi).
std::vector<int> ActColumnWidths(int gridWidth, int fixWidth);

// The name cell of activity row r: the name, and with settings the speed bar and text.
struct TActNameCell {
    QString Name;
    bool Bar = false;      // the activity has settings
    QColor BarColor;       // red below the required speed, green else, the face without checking
    QString Speed;         // "prům.r.3.00 ks/min ~ 75%"; empty without speed checking
};
TActNameCell ActNameCellOf(int row);
// Paints one cell of each grid of the activity view.
void DrawActHodGridCell(QPainter& p, int col, int row, QRect rect);
void DrawActSumGridCell(QPainter& p, int col, int row, QRect rect);

// ---- Hour detail of an activity ----
struct TActHodLine {
    int Minute = 0, Slot = 0, Workplace = 0;
};
struct TActHodFokTexts {
    int Col = 0, Row = 0;  // the clicked cell, drawn large
    int ActNdx = -1, HodX = 0, MinX = 0, TvkY = -1;
    TDateTime SelDT = 0;
    QStringList Scale;     // H:00, H:15, H:30, H:45, H+1:00
    QString lbl10x, lbl10a, lbl10b, lbl10c, lbl11, edt12;
    QStringList Workplaces;  // lb1, and cbb1 after "Celkem"
    std::vector<TActHodLine> Lines;
};
// The detail of hour cell (col, row) clicked at x pixels from the left of a cell `cellWidth`
// wide; false when nothing opens (no activity, or nobody ran it in that hour).
bool ActHodFokFill(int col, int row, int x, int cellWidth, TActHodFokTexts& t);
// The evaluation captions for selector item `item` (0 the total, k the k-th workplace).
struct TActEvalCaptions {
    QString lbl10d, lbl13a, lbl14, lbl20a, lbl13c, lbl20c, lbl17, lbl15, lbl16;
};
bool CapEvalSet(int item, TActEvalCaptions& c);
// Line colour of the k-th workplace: blue, fuchsia, green, then red for all further ones.
QColor ActLineColor(int k);
// The time scale and the workplace lines (Img2).
void DrawActHodFokScale(QPainter& p, QSize size, const TActHodFokTexts& t);

// The per-workplace sums of the shown hour detail (the view's aTvkNc, aL_*, sL_*).
struct TActHodSums {
    int HodN = 0, TvkNx = -1;
    std::vector<int> aTvkNc, aL_Con, aL_Stt;
    std::vector<double> aL_CntR;
    int sL_Con = 0, sL_Stt = 0;
    double sL_CntR = 0;
};
extern TActHodSums ActHodSums;

// ---- Properties of an activity ----
struct TActPracFokTexts {
    QString lbl11, edt12, lbl20;
    int Page = 2;        // pgc1: 0 "Společné" (ts2), 1 "Vlastní" (ts1), 2 "Nenastaveno" (Chyba)
    bool SpeedPanel = false;  // pnl4
    QString lbl38, lbl10, lbl16x, lbl4x, lbl14, lbl43, lbl4, lbl17;
    QString lbl24, lbl26, lbl29, lbl45x;
};
bool ActPracFokFill(int row, TActPracFokTexts& t);

// ---- Summary detail of an activity ----
struct TActSumFokTexts {
    int Row = 0, ActNdx = -1;
    QString lbl10a, lbl10b, lbl10g, lbl10h, lbl10c, lbl10d, lbl10e, lbl10f, lbl11, edt12;
    QStringList Workplaces;  // lb1x
    QStringList Runs;        // cbb1: "i begin   end   workplace"
    QString lbl13b, lbl13c, lbl13d, lbl13f, lbl13g, lbl14b, lbl14c, lbl14d;
    bool SetUp = false;      // lbl8 and its companions shown
    QString lbl14h, lbl14i, lbl14j, lbl17, lbl18a, lbl18b;
};
bool ActSumFokFill(int row, TActSumFokTexts& t);
// The run index of a run entry of the summary detail; -1 when it names none.
int RunIndexOf(const QString& entry);

// ---- Period detail of one run ----
struct TActOdDoTexts {
    int FtrNdx = -1, ActNdx = -1;
    int ActFOd = 0, ActFDo = 0;  // minutes of the run's first day; an end on a later day lies beyond 1439
    QString lbl10a, lbl10b, lbl10g, lbl10h, lbl10c, lbl10d, lbl10e, lbl10f, lbl11, lbl4, edt12;
    bool Groups = false;  // edt12 is written
    QString lbl13b, lbl13c, lbl13d, lbl13f, lbl13g, lbl14b, lbl14c, lbl14d, lbl18a, lbl18b;
    QString lbl15, lbl16, lbl17, lbl18c;
};
// Evaluates run ftrNdx of aActToTvk into ActOdDoEval and ActOdDoSetNdx; false for no run.
bool ActOdDoFill(int ftrNdx, TActOdDoTexts& t);

// ---- Windows ----
class IActivityWindows {
public:
    virtual ~IActivityWindows() = default;
    virtual void ActHodFokShow(const TActHodFokTexts& t) { (void)t; }
    virtual void ActPracFokShow(const TActPracFokTexts& t) { (void)t; }
    virtual void ActSumFokShow(const TActSumFokTexts& t) { (void)t; }
};
IActivityWindows& ActivityWindows();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallActivityWindows(IActivityWindows* windows);

// The view's placement when it hides, in Tarvex.ini [fActivityMon]; a failed write is told in
// an error box with the file's path.
void ActViewPlacementSave(int top, int left, int width, int height);

// Double clicks of the view: an hour cell (col ≥ 1) or a name (col 0) at x pixels into a cell
// of the given width; a summary row.
void ActHodFokShow(int col, int row, int x, int cellWidth);
void ActSumFokShow(int row);
