#pragma once
// The chosen period as the main window shows it and the whole program relates it to the
// shifts: the from and to texts of the top panel, the rows of the filter's from-to grid and a
// workplace's group text. The shift of an hour (HodToShiftNo) and of the period
// (MinOdDoShiftNo) sit with the day model's shift rules, where the reports reach them too.
// Integer divisions truncate toward zero, as the minute indexes of the day model expect.
#include "reporting/data/uDayEval.h"  // HodToShiftNo, MinOdDoShiftNo

#include <QString>
#include <QStringList>

#include <vector>

// The period texts (OdDoSetText): the main window's from and to edits, grey (and wrapped into
// the day) for a time of the day before or after; the filter window's labels.
struct TOdDoTexts {
    QString Od, Do;
    bool OdGrey = false, DoGrey = false;
    QString Lbl4x;         // "od  <from>  do  <to>" of the raw minutes
    QString Lbl1x;         // the texts of both edits, for a window reaching past the day
    bool Lbl1xVisible = false;
};
TOdDoTexts OdDoTexts();

// The from-to grid's rows from the saved list ("name=from|to" lines): a mark ("1" valid, "0"
// invalid) and the two times; an empty list gives one empty invalid row.
std::vector<QStringList> FromToListToGrid(const QStringList& list);

// A workplace's groups (entry setNdx of aTvk_Set) joined by commas, its main group `text`
// first and not repeated; "Nezařazené" when it has none.
QString SetGroupsText(int setNdx, const QString& text);
