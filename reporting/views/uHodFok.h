#pragma once
// The detail windows the main grids open with a double click: the hour detail of a workplace
// with its notes and bar codes, the properties of a workplace (a name cell) and the summary
// detail of a row. Everything a detail window shows is computed here from the day model; the
// windows (reporting/app) install IDetailWindows and only show these texts.
#include "platform/DateTime.h"
#include "reporting/views/uSumFok.h"

#include <QPainter>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

// ---- Hour detail of a workplace ----

// One activity line under the minute scale: minute m, position j in the minute's list (the
// line's height from the bottom), and the colour index i of its activity in the list (lb1).
struct THodFokLine {
    int Minute = 0;
    int Slot = 0;
    int Activity = 0;
};

struct THodFokTexts {
    int Col = 0, Row = 0; // the grid cell, drawn large (img1)
    int HodX = 0;         // hour slot -24..47
    int TvkY = -1;        // the workplace's record in that slot; -1 none
    QString FiNameS;      // the day file the hour belongs to
    QStringList Scale;    // hh:00, hh:15, hh:30, hh:45, hh+1:00; empty without a record
    QString lbl10, lbl10a, lbl10b, lbl10c, lbl10d, lbl11, edt12;
    QString lbl13a, lbl13c, lbl13e, lbl14, lbl15, lbl16, lbl17, lbl20a, lbl20c, lbl20e;
    QString UnitHod, UnitMin, UnitSec;  // lbl19b/lbl20b, lbl19d/lbl20d, lbl19f/lbl20f
    QStringList NotePresets;            // cbbNote's items
    QStringList Activities;             // lb1
    std::vector<THodFokLine> Lines;
    bool BarCodes = false;              // btn2 shown
};
// The hour detail of grid row `row` (from 1) and hour column `col` (from 1); false when the row
// shows no workplace.
bool HodFokFill(int col, int row, THodFokTexts& t);
// An hour's time scale (the five texts hh:00 .. hh+1:00, or none), its coloured lines stacked
// from the bottom, and the minute ticks, on the button-face colour.
struct TScaleLine {
    int Minute = 0, Slot = 0;
    QColor Color;
};
void DrawHourScale(QPainter& p, QSize size, const QStringList& scale, const std::vector<TScaleLine>& lines);
// The minute scale and the activity lines of the hour detail (Img2).
void DrawHodFokScale(QPainter& p, QSize size, const THodFokTexts& t);
// Pen colour of activity i in the list and its lines: blue, fuchsia, green, red by i mod 4.
QColor HodFokActColor(int i);

// The hour the shown detail belongs to (the window's HodX, TvkY, FiNameS); a note is filed there.
struct THodFokSel {
    int HodX = 0;
    int TvkY = -1;
    QString FiNameS;
    QString TvkName;  // lbl11
};
extern THodFokSel HodFokSel;

// The notes grid of the shown hour: the header row, then the notes newest first ("n", text,
// time of storing); one row "-" when there is none. With stamp, a note without a time of
// storing gets `now` first.
std::vector<QStringList> NoteGridRows(bool stamp, TDateTime now);
// Sends the text as a note of the shown hour; returns the state text (lblNoteStt).
QString NoteSend(const QString& text);

// The bar codes of hour slot hodX of record pracY: the header row, then one row per code.
std::vector<QStringList> BarFokRows(int hodX, int pracY);

// ---- Windows ----

// What a double click opens. Without an installed object nothing opens.
class IDetailWindows {
public:
    virtual ~IDetailWindows() = default;
    virtual void HodFokShow(const THodFokTexts& t) { (void)t; }
    virtual void PracFokShow(const TPracFokTexts& t) { (void)t; }
    virtual void SumFokShow(const TSumFokTexts& t) { (void)t; }
};
IDetailWindows& DetailWindows();
// nullptr puts back the silent default. The caller keeps the object alive while installed.
void InstallDetailWindows(IDetailWindows* windows);

// Grid column col (0 the name column) and grid row row of the hour grid.
void HodFokShow(int col, int row);
// Grid row row of the summary grid.
void SumFokShow(int row);
