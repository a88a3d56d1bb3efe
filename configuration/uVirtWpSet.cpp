/*
 * Carries a virtual workplace from its record into a dialog state without widgets and back again.
 * A state begins with presets or with an existing node, is checked as text lines, and is then
 * written to a node. While the dialog is open the two source workplaces are indexes into
 * realNames; in the record they are names, so the write-back needs the same list that the indexes
 * were made from.
 */
#include "configuration/uVirtWpSet.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "configuration/uSetDlg.h"

namespace {

// Row -1 matches no index, so a new workplace is compared with the names of all units.
QStringList otherNames(const TSetData& d, int row) {
    QStringList names;
    for (size_t i = 0; i < d.Units.size(); ++i)
        if (static_cast<int>(i) != row) names << Wi(d.Units[i].R.TvkName);
    return names;
}

// An index outside the list, such as -1, gives an empty text: the refusal check turns it into a
// message, and the write-back would store it as an empty name.
QString chosen(const TVirtDlgState& s, int index) {
    return index >= 0 && index < s.realNames.size() ? s.realNames[index] : QString();
}

}  // namespace

QStringList VirtDialogFillLists(const TSetData& d) {
    QStringList names;
    for (const auto& n : d.Units)
        if (!n.R.IsVirtual()) names << Wi(n.R.TvkName);
    return names;
}

TVirtDlgState NewVirtDialog(const TSetData& d) {
    TVirtDlgState s;
    s.realNames = VirtDialogFillLists(d);
    s.fNames = otherNames(d, -1);
    s.edt1 = "A + B";
    s.edt2 = "A or B";
    s.eval = NewEvalValues();
    return s;
}

TVirtDlgState VirtDialogFromNode(const TSetData& d, int row) {
    const TSetNode<TvstTVKonRec>& node = d.Units.at(static_cast<size_t>(row));
    const TvstTVKonRec& r = node.R;
    TVirtDlgState s;
    s.realNames = VirtDialogFillLists(d);
    // The row's own name is left out, otherwise keeping the name unchanged would count as a
    // duplicate.
    s.fNames = otherNames(d, row);
    s.cbActive = node.Checked;
    s.eName = Wi(r.TvkName);
    s.cbb1 = static_cast<int>(s.realNames.indexOf(Wi(r.VirtNameA)));
    s.cbb2 = static_cast<int>(s.realNames.indexOf(Wi(r.VirtNameB)));
    s.edt1 = Wi(r.VirtFuncCnt);
    s.edt2 = Wi(r.VirtFuncStt);
    s.eval = EvalFromRecord(r);
    return s;
}

QString VirtDialogRefusal(const TVirtDlgState& s) {
    QString lines = RefuseEntityName(s.eName, s.fNames, LngWi("NeniZadanNazev", "Není zadán název."));
    if (chosen(s, s.cbb1).isEmpty()) lines += QString::fromUtf8("Není vybráno pracoviště A") + "\n";
    if (chosen(s, s.cbb2).isEmpty()) lines += QString::fromUtf8("Není vybráno pracoviště B") + "\n";
    return lines + RefusePerHourBoxes(s.eval.edtWrShiftNo);
}

void VirtDialogToNode(const TVirtDlgState& s, TSetNode<TvstTVKonRec>& node) {
    TvstTVKonRec& r = node.R;
    node.Checked = s.cbActive;
    r.AnyChSave = true;
    r.TvkName = An(s.eName);
    r.TvkCode.clear();
    r.VirtNameA = An(chosen(s, s.cbb1));
    r.VirtNameB = An(chosen(s, s.cbb2));
    r.VirtFuncCnt = An(s.edt1);
    r.VirtFuncStt = An(s.edt2);
    EvalToRecord(s.eval, r);
}
