#pragma once
// The entity dialogs that work on an edit object of the configuration library (activities,
// system states, actions): the node that "Ok" gives back, and opening such a dialog for a new
// node or for the node at a row.
#include "configuration/app/ufSetDlg.h"

// The node of an edit object: its record and its "Aktivní" box.
template <typename Rec, typename Edit>
TSetNode<Rec> EditedNode(const Edit& e) {
    TSetNode<Rec> n;
    n.R = e.Record();
    n.Checked = e.F.Active;
    return n;
}

// Dlg(parent, m, row, args...) for the node at row, or a new node for row -1; nothing opens for
// a row outside the list. True on "Ok".
template <typename Rec, typename Dlg, typename... A>
bool RunNodeDialog(TSetModel& m, TSetListModel& list, int row, QWidget* parent, A&&... args) {
    if (row < -1 || row >= static_cast<int>(NodesOf<Rec>(m.D).size())) return false;
    Dlg dlg(parent, m, row, std::forward<A>(args)...);
    return RunEntityDialog<Rec>(dlg, m, list, row, [](const TSetNode<Rec>& v, TSetNode<Rec>& n) { n = v; });
}

// The refusal of an edit object's close check (one message, or none).
inline QString RefusalLine(const QString& why) { return why.isEmpty() ? QString() : why + "\n"; }
