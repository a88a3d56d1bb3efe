/*
 * Converts an identifier between its list node and the plain values of its dialog. The two
 * builders fill the state together with the name lists it needs, BarMarkDialogRefusal checks the
 * name against them, and BarMarkDialogToNode writes the state back.
 */
#include "configuration/uBarMarkSet.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "configuration/uSetDlg.h"

namespace {

QStringList activityNames(const TSetData& d) {
    QStringList names;
    for (const auto& n : d.Activity) names << Wi(n.R.Name);
    return names;
}

// The row being edited is left out, so that keeping its own name is no duplicate. Row -1 matches
// no index and gives all names.
QStringList otherNames(const TSetData& d, int row) {
    QStringList names;
    for (size_t i = 0; i < d.BarMark.size(); ++i)
        if (static_cast<int>(i) != row) names << Wi(d.BarMark[i].R.Name);
    return names;
}

}  // namespace

TBarMarkDlgState NewBarMarkDialog(const TSetData& d) {
    TBarMarkDlgState s;
    s.cbbActNameItems = activityNames(d);
    s.fNames = otherNames(d, -1);
    return s;
}

TBarMarkDlgState BarMarkDialogFromNode(const TSetData& d, int row) {
    // at throws for a row outside the list; a negative row becomes a huge index and throws too.
    const TSetNode<TvstBarMarkRec>& node = d.BarMark.at(static_cast<size_t>(row));
    TBarMarkDlgState s;
    s.cbbActNameItems = activityNames(d);
    s.fNames = otherNames(d, row);
    s.cbActive = node.Checked;
    s.eName = Wi(node.R.Name);
    s.edtBarCode = Wi(node.R.MarkBarCode);
    const QString act = Wi(node.R.ActName);
    // An exact match first, then one with letter case ignored, as the box's own search finds it.
    qsizetype item = s.cbbActNameItems.indexOf(act);
    // Runs only when the exact search gave -1 and stops at the first hit. A record with "weld" and
    // a list with "Weld" shows "Weld", and "Ok" then stores that spelling.
    for (qsizetype i = 0; item < 0 && i < s.cbbActNameItems.size(); ++i)
        if (s.cbbActNameItems[i].compare(act, Qt::CaseInsensitive) == 0) item = i;
    s.cbbActName = item >= 0 ? s.cbbActNameItems[item] : act;
    return s;
}

QString BarMarkDialogRefusal(const TBarMarkDlgState& s) {
    return RefuseEntityName(s.eName, s.fNames, LngWi("NeniZadanNazev", "Není zadán název."));
}

// Only these four values are replaced; whatever else the node holds stays.
void BarMarkDialogToNode(const TBarMarkDlgState& s, TSetNode<TvstBarMarkRec>& node) {
    node.Checked = s.cbActive;
    node.R.Name = An(s.eName);
    node.R.MarkBarCode = An(s.edtBarCode);
    node.R.ActName = An(s.cbbActName);
}
