#pragma once
// Owner-drawn cells of the workplace and activity grids, painted from the day model on any
// QPainter (the grids' delegates, the detail windows, a QImage in tests). The routines read the
// day model and the settings only.
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>

// A colour as the settings and the cell model keep it: 0x00BBGGRR, or a system colour.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);  // the system's button face
// The cells' own colours.
constexpr TColor clCellPaleGreen = 0xE8FFE8;    // background: target met
constexpr TColor clCellPaleOrange = 0xCCE6FC;   // background: target missed
constexpr TColor clCellPaleYellow = 0x99FFFF;   // background: inside the tolerance band
constexpr TColor clCellStripGreen = 0x7BC4A0;   // connection strip and middle line: met
constexpr TColor clCellStripOrange = 0x489AEF;  // the same: missed
constexpr TColor clCellBarGreen = 0x008F00;     // count and work bars, progress, percentage: met
constexpr TColor clCellBarRed = 0x4478E7;       // the same: missed
constexpr TColor clCellAmber = 0x00B0EE;        // percentage box inside the tolerance band

// The colour on screen; clBtnFace is the application palette's button colour.
QColor TColorToQColor(TColor c);

// One summary cell, computed without drawing (the web status files are written from it).
struct TSumDrawRectRec {
    QString D_TvkName;
    TColor D_MainColor = 0;
    TColor D_LineColor = 0;
    bool D_MinOrCycl = false;
    int32_t D_BarMode = -1;
    int32_t D_BarLimit = -1;
    int32_t D_BarProgres = -1;
    QString D_In1CntText;
    int32_t D_In1CntColor = 0;
    QString D_In2MinText;
    TColor D_In2MinColor = 0;
    QString D_PercTextStr;
    TColor D_PercTextColor = 0;
    TColor D_PercBackColor = -1;
    bool D_PercTextBolt = false;
    int32_t D_InXErrorSum = -1;
    QString D_In3AlarmStr;
    int32_t D_BarCodeCnt = -1;
    int32_t D_ColorStt = 0;
};

// Workplace grids. A row r (from 1) shows aTvk_Eval[aTvk_RowNdx[r - 1]]; a row without one, a
// column below 1 and an hour slot outside -24..47 draw nothing.
//
// One workplace x hour cell for the hour slot aCol + hourOffset - 1: the evaluated background,
// the strip of the hour's minutes, activity and bar-code marks, the hatching outside the chosen
// window, count, worked and cycle time, and the borders. detailMode draws input 2 per second
// (the hour detail); the main grid passes FtrHourOfs and false.
void DrawTvkHodCell(QPainter& canvas, int aCol, int aRow, int hourOffset, QRect rect, bool detailMode);
// One workplace's summary cell of the chosen window; `margin` is the width of the percentage box
// at the right edge. aCol is not used.
void DrawTvkSumCell(QPainter& canvas, int aCol, int aRow, QRect rect, int margin);
// The summary cell of aTvk_Eval[evalIndex] as a record, without drawing; an index outside
// aTvk_Eval leaves `cell` as it was.
void TvkSumRectFill(int evalIndex, TSumDrawRectRec& cell);

// Activity grids. A row r (from 1) shows aAct_Eval[aAct_RowNdx[r - 1]].
//
// One activity x hour cell: the minute strips of the workplaces that ran it ("<+>" for all of
// them, or one workplace's name), its begin and end marks, its count and worked minutes.
void DrawActHodCell(QPainter& canvas, int aCol, int aRow, int hourOffset, QRect rect, bool detailMode,
                    const std::string& tvkName);
// One activity's summary cell: the worked share of the monitored time. aCol is not used.
void DrawActSumCell(QPainter& canvas, int aCol, int aRow, QRect rect, int margin);
// The bar of one activity run (ActOdDoEval against the settings entry ActOdDoSetNdx): progress
// towards the activity's own target, or the worked share. aCol and aRow are not used.
void DrawActOdDoBar(QPainter& canvas, int aCol, int aRow, QRect rect, int margin);
