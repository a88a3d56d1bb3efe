#pragma once
// The summary detail of a workplace over the chosen window (TfSumFok) and the properties of a
// workplace from its settings (TfPracFok), computed from the day model for the windows.
#include "reporting/data/uSumArrMon.h"

#include <QPainter>
#include <QSize>
#include <QString>

struct TSumFokTexts {
    int Row = 0;  // the summary grid's row, drawn large (img1)
    QString lbl10a, lbl10b, lbl10c, lbl10d, lbl10e, lbl10f, lbl11x, edt12;
    QString lbl13a, lbl13b, lbl13e, lbl13c, lbl13d, lbl13h, lbl13f, lbl13g, lbl13i;
    QString UnitHod, UnitMin, UnitSec;  // lbl19b/lbl5, lbl19d/lbl6, lbl11/lbl15
    QString lbl14a, lbl14b, lbl14e, lbl14c, lbl14d;
    QString lbl15a, lbl15b, lbl16, lbl17, lbl18a, lbl18bx, lbl18c;
};
// The summary detail of summary-grid row `row`; false when it shows no workplace.
bool SumFokFill(int row, TSumFokTexts& t);
// The percent ruler above the large summary cell or period bar (Img2): 100% at the width less
// the percentage box, falling to the left.
void DrawPercentRuler(QPainter& p, QSize size);

struct TPracFokTexts {
    QString lbl11, edt12;
    bool HasSettings = false;
    int RealPage = -1;  // pgc2: 0 "Skutečné", 1 "Virtuální"
    QString lbl43, lbl1, lbl4, lbl45, lbl47, lbl48, lbl49, lbl60, lbl62;  // real
    QString lbl54, lbl55, lbl56, lbl57;                                   // virtual
    int EvalPage = -1;  // pgc1: 0 "Společné", 1 "Vlastní", 2 "Nenastaveno"
    QString lbl38, lbl10, lbl16, lbl19, lbl20, lbl24, lbl25, lbl26, lbl14, lbl29, lbl63;
};
// The properties of the workplace of hour-grid row `row`; false when it shows none.
bool PracFokFill(int row, TPracFokTexts& t);

// The target text and the warning-limit text of one shift (1..3) of a workplace's settings.
QString HodCntOrMinText(const TTvk_S_etDayRec& set, int shiftNo);
QString HodUnderLimitText(const TTvk_S_etDayRec& set, int shiftNo);
