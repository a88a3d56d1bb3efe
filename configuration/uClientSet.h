#pragma once
// The client terminal dialog without widgets: a display terminal that shows a chosen set of
// workplaces in a chosen order, each with a shift-efficiency figure. The dialog works on a copy
// of the terminal's record: its order, ticks and efficiencies reach the list only through "Ok".
#include "configuration/uSetModel.h"

#include <QStringList>

struct TClientDlgState {
    QString eName;
    QString cbb1 = "panel";  // terminal type: one of ClientModes()
    QString edtTitle;        // the table header (hidden box)
    // The shown workplaces in order: name, tick of the check list, efficiency.
    std::vector<TTVkToTerm> entries;
    // The entry whose efficiency the box edt1 shows and edits.
    int MeasureNdx = 0;
    QString edt1;
    // The names of the other terminals (a name may not be taken twice).
    QStringList fNames;
};

// The items of the type box.
const QStringList& ClientModes();

// A new terminal: "panel" + the number its node will have, the default header, type "panel".
TClientDlgState NewClientDialog(const TSetData& d);
// The terminal at row; a type the box does not offer shows "panel".
TClientDlgState ClientDialogFromNode(const TSetData& d, int row);
// Appends an entry, unticked with efficiency 0, for every workplace that the terminal does not
// list yet; entries of workplaces that no longer exist stay.
void CompleteTerminalList(std::vector<TTVkToTerm>& entries, const TSetData& d);

// Selecting an item of the list: the box shows its efficiency. An index outside the list (no
// item selected) changes nothing.
void ClientSelect(TClientDlgState& s, int index);
// Typing in the efficiency box: the selected entry takes the number; a text that is no number
// keeps its previous figure.
void ClientEfficiencyTyped(TClientDlgState& s, const QString& text);
// "Zatrhnout všechny".
void ClientCheckAll(TClientDlgState& s);
// "Vybrané nahoru" / "Vybrané dolu": the selected entry changes places with its neighbour and
// stays selected; its tick and efficiency go with it. False when it cannot move.
bool ClientMoveUp(TClientDlgState& s);
bool ClientMoveDown(TClientDlgState& s);

// The checks of "Ok", each line ended by a line break; empty when the dialog may close.
QString ClientDialogRefusal(const TClientDlgState& s);
// "Ok": the dialog into the terminal's record.
void ClientDialogToNode(const TClientDlgState& s, TSetNode<TvstClientsRec>& node);
