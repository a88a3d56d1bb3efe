/*
 * Keeps track of which parts of the configuration changed and looks up entities by name. List
 * models pass the number from ListArea to MarkSettingsChanged, which does nothing until
 * SetLoadingFinished has been called, so filling the lists does not count as an edit. After that
 * each mark enables saving, rebuilds the text of changed areas and emits changesMarked; AfterSave
 * clears the marks and emits it again.
 */
#include "configuration/uSetModel.h"

#include "common/uLanguage.h"
#include "common/uNameCheck.h"

// Clients and BarMark do not follow the enum order (6 and 7), so the number cannot be computed
// from the enum value.
int ListArea(TSetList list) {
    switch (list) {
        case TSetList::Units: return 2;
        case TSetList::Activity: return 3;
        case TSetList::EvtStt: return 4;
        case TSetList::DoIt: return 5;
        case TSetList::Clients: return 6;
        case TSetList::BarMark: return 7;
    }
    return 0;
}

QString CheckEntityName(const QString& name) { return CheckSettingsName(name); }

namespace {
template <typename Rec>
int findName(const std::vector<TSetNode<Rec>>& list, const std::string& key, int skipRow) {
    // skipRow lets a record being edited keep its own name; the default -1 equals no index and
    // skips nothing.
    for (size_t i = 0; i < list.size(); ++i)
        if (static_cast<int>(i) != skipRow && plat::AnsiUpper(RecName(list[i].R)) == key) return static_cast<int>(i);
    return -1;
}
}  // namespace

int FindEntityName(const TSetData& d, TSetList list, const AnsiString& name, int skipRow) {
    const std::string key = plat::AnsiUpper(name);
    switch (list) {
        case TSetList::Units: return findName(d.Units, key, skipRow);
        case TSetList::Activity: return findName(d.Activity, key, skipRow);
        case TSetList::EvtStt: return findName(d.EvtStt, key, skipRow);
        case TSetList::DoIt: return findName(d.DoIt, key, skipRow);
        case TSetList::BarMark: return findName(d.BarMark, key, skipRow);
        case TSetList::Clients: return findName(d.Clients, key, skipRow);
    }
    return -1;
}

TSetModel::TSetModel() = default;
TSetModel::~TSetModel() = default;

void TSetModel::SetLoadingFinished() { loadingFinished_ = true; }

void TSetModel::MarkSettingsChanged(int area) {
    if (!loadingFinished_) return;
    saveEnabled_ = true;
    if (area >= 1 && area <= 8) {
        areas_[area] = true;
        if (area == 8) areas_[1] = true;
    }
    rebuildText();
    emit changesMarked();
}

void TSetModel::rebuildText() {
    // The table order is the display order, with area 1 last: areas 1, 3 and 5 give
    // "Aktivit,Akcí,Společném". Area 8 has no entry and shows through area 1, which is marked with
    // it.
    static const struct {
        int area;
        const char* text;
    } names[] = {{2, "Pracovišť,"}, {3, "Aktivit,"}, {4, "Stavů,"},       {5, "Akcí,"},
                 {6, "Klientů,"},   {7, "Identifikátorů,"}, {1, "Společném,"}};
    QString t;
    for (const auto& n : names)
        if (areas_[n.area]) t += QString::fromUtf8(n.text);
    if (!t.isEmpty()) t.chop(1);
    changedText_ = t;
}

void TSetModel::PrepareSaveAll() {
    for (int a = 1; a <= 8; ++a) areas_[a] = true;
    ChangesOnly = false;
}

void TSetModel::PrepareSaveChanges() { ChangesOnly = true; }

void TSetModel::AfterSave() {
    areas_.fill(false);
    saveEnabled_ = false;
    changedText_ = "---";
    Dirs.GlobDirChanged = false;
    emit changesMarked();
}

std::array<QString, 3> TSetModel::CheckedCountTexts(int total, int checked) {
    return {LngWi("Celkem", "Celkem") + " " + QString::number(total),
            LngWi("Zatrzeno", "Zatrženo") + " " + QString::number(checked),
            LngWi("Nezatrzeno", "Nezatrženo") + " " + QString::number(total - checked)};
}
