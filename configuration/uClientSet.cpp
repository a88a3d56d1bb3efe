/*
 * Holds the logic of the client terminal dialog on a TClientDlgState. The builders copy the
 * terminal's entries and add the workplaces it lacks; selecting, typing, ticking and moving then
 * change that copy. MeasureNdx ties the list to the efficiency box, so code that reorders entries
 * has to move it along. ClientDialogToNode finally writes the copy into the record.
 */
#include "configuration/uClientSet.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "configuration/uSetDlg.h"

#include <algorithm>

namespace {

QStringList otherNames(const TSetData& d, int row) {
    QStringList names;
    for (size_t i = 0; i < d.Clients.size(); ++i)
        if (static_cast<int>(i) != row) names << Wi(d.Clients[i].R.Name);
    return names;
}

// Also covers the empty list: MeasureNdx starts at 0, which is no valid entry when there are none.
bool selected(const TClientDlgState& s) {
    return s.MeasureNdx >= 0 && s.MeasureNdx < static_cast<int>(s.entries.size());
}

}  // namespace

const QStringList& ClientModes() {
    static const QStringList modes{"panel", "Tarvex"};
    return modes;
}

void CompleteTerminalList(std::vector<TTVkToTerm>& entries, const TSetData& d) {
    for (const auto& unit : d.Units) {
        // Names are compared exactly. Entries appended in this loop are searched as well, so two
        // units of the same name add one entry.
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [&](const TTVkToTerm& e) { return e.Name == unit.R.TvkName; });
        if (!listed) entries.push_back({false, unit.R.TvkName, 0});
    }
}

TClientDlgState NewClientDialog(const TSetData& d) {
    TClientDlgState s;
    // With 2 terminals this proposes "panel3". The name may already be in use, which the check in
    // ClientDialogRefusal then finds.
    s.eName = "panel" + QString::number(d.Clients.size() + 1);
    s.edtTitle = QString::fromUtf8("Pracoviště,Ef.teoretická");
    s.fNames = otherNames(d, -1);
    CompleteTerminalList(s.entries, d);
    return s;
}

TClientDlgState ClientDialogFromNode(const TSetData& d, int row) {
    const TvstClientsRec& r = d.Clients.at(static_cast<size_t>(row)).R;
    TClientDlgState s;
    s.eName = Wi(r.Name);
    s.edtTitle = Wi(r.Title);
    // The comparison respects letter case. A replaced type is not only shown: "Ok" writes it to
    // the record.
    s.cbb1 = ClientModes().contains(Wi(r.Mode)) ? Wi(r.Mode) : ClientModes().first();
    s.entries = r.TVkOn;
    s.fNames = otherNames(d, row);
    CompleteTerminalList(s.entries, d);
    return s;
}

void ClientSelect(TClientDlgState& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.entries.size())) return;
    s.MeasureNdx = index;
    s.edt1 = QString::number(s.entries[static_cast<size_t>(index)].C1);
}

void ClientEfficiencyTyped(TClientDlgState& s, const QString& text) {
    // The text stays as typed, even when it is no number; only the entry's figure keeps its old
    // value.
    s.edt1 = text;
    if (!selected(s)) return;
    int32_t& c1 = s.entries[static_cast<size_t>(s.MeasureNdx)].C1;
    c1 = BoxIntOr(text, c1);
}

void ClientCheckAll(TClientDlgState& s) {
    for (TTVkToTerm& e : s.entries) e.Che = true;
}

bool ClientMoveUp(TClientDlgState& s) {
    if (!selected(s) || s.MeasureNdx == 0) return false;
    const size_t i = static_cast<size_t>(s.MeasureNdx);
    // With entries A, B, C and index 2 the result is A, C, B and index 1, so the index still
    // points at C.
    std::swap(s.entries[i - 1], s.entries[i]);
    --s.MeasureNdx;
    return true;
}

bool ClientMoveDown(TClientDlgState& s) {
    if (!selected(s) || s.MeasureNdx >= static_cast<int>(s.entries.size()) - 1) return false;
    const size_t i = static_cast<size_t>(s.MeasureNdx);
    std::swap(s.entries[i], s.entries[i + 1]);
    ++s.MeasureNdx;
    return true;
}

QString ClientDialogRefusal(const TClientDlgState& s) {
    return RefuseEntityName(s.eName, s.fNames, LngWi("NeniZadanNazevKlienta", "Není zadán název klienta."));
}

void ClientDialogToNode(const TClientDlgState& s, TSetNode<TvstClientsRec>& node) {
    TvstClientsRec& r = node.R;
    r.Name = An(s.eName);
    r.Mode = An(s.cbb1);
    r.Title = An(s.edtTitle);
    // Unticked entries are stored too, which preserves their place and efficiency for the next
    // opening.
    r.TVkOn = s.entries;
}
