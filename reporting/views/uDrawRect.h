#pragma once
// Owner-drawn cells of the workplace and activity grids, painted from the day model on any
// QPainter (the grids' delegates, the detail windows, a QImage in tests). The routines read the
// day model and the settings only.
#include <QPainter>
#include <QRect>
#include <QString>

#include <cstdint>
#include <string>

// A colour as the settings and the cell model keep it: 0x00BBGGRR, or a system colour.
using TColor = int32_t;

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

void DrawTvkHodCell(QPainter& canvas, int aCol, int aRow, int hourOffset, QRect rect, bool detailMode);
void DrawTvkSumCell(QPainter& canvas, int aCol, int aRow, QRect rect, int margin);
void TvkSumRectFill(int evalIndex, TSumDrawRectRec& cell);

void DrawActHodCell(QPainter& canvas, int aCol, int aRow, int hourOffset, QRect rect, bool detailMode,
                    const std::string& tvkName);
void DrawActSumCell(QPainter& canvas, int aCol, int aRow, QRect rect, int margin);
void DrawActOdDoBar(QPainter& canvas, int aCol, int aRow, QRect rect, int margin);
