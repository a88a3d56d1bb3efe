#pragma once
// The identifier dialog without widgets: a named barcode that additionally determines an
// activity. The values of its controls, the copy from a record and back, and the checks of "Ok".
#include "configuration/uSetModel.h"

#include <QStringList>

struct TBarMarkDlgState {
    bool cbActive = true;
    QString eName;
    QString edtBarCode;
    QStringList cbbActNameItems;  // the activities' names in list order
    QString cbbActName;           // the activity box's text
    // The names of the other identifiers (a name may not be taken twice).
    QStringList fNames;
};

// A new identifier: active, no name, code or activity.
TBarMarkDlgState NewBarMarkDialog(const TSetData& d);
// The identifier at row. Its activity shows as the box's item of that name, letter case
// ignored, or as typed text when the list has no such activity.
TBarMarkDlgState BarMarkDialogFromNode(const TSetData& d, int row);
// The checks of "Ok", each line ended by a line break; empty when the dialog may close.
QString BarMarkDialogRefusal(const TBarMarkDlgState& s);
// "Ok": the dialog into the node (record and check box).
void BarMarkDialogToNode(const TBarMarkDlgState& s, TSetNode<TvstBarMarkRec>& node);
