#pragma once
// The virtual workplace dialog without widgets: a workplace that the collector derives from
// two real workplaces A and B by two formulas. The values of its controls, the presets of a new
// one, the copy from a record and back, and the checks of "Ok".
#include "configuration/uUnitSettings.h"

#include <QStringList>


struct TVirtDlgState {
    bool cbActive = true;
    QString eName;
    QStringList realNames;  // the items of both lists: the real workplaces in list order
    int cbb1 = -1;          // the chosen workplace A (-1 none)
    int cbb2 = -1;          // the chosen workplace B
    QString edt1;           // formula of the cycle count
    QString edt2;           // formula of the state
    TEvalDlgValues eval;  // its threshold box is edt3
    // The names of all other workplaces, real and virtual: a virtual workplace has a section of
    // the same kind as a real one, so it may not take a real one's name either.
    QStringList fNames;
};

// The names of the real workplaces (VirtNameA empty), in list order.
QStringList VirtDialogFillLists(const TSetData& d);
// A new virtual workplace: "A + B", "A or B", the per-hour and shift presets.
TVirtDlgState NewVirtDialog(const TSetData& d);
// The dialog filled from the virtual workplace at row; a workplace A or B that no longer exists
// leaves its list without a choice.
TVirtDlgState VirtDialogFromNode(const TSetData& d, int row);
// The checks of "Ok", each line ended by a line break; empty when the dialog may close.
QString VirtDialogRefusal(const TVirtDlgState& s);
// "Ok": the dialog's values into the node; the record's other fields (group, connection,
// inputs) stay as they are, the code is emptied.
void VirtDialogToNode(const TVirtDlgState& s, TSetNode<TvstTVKonRec>& node);
