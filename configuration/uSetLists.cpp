/*
 * Supplies the six configuration lists to Qt views: cell texts, captions, check boxes, sorting,
 * removal and a name search. TSetListModel holds no records of its own; it reaches the node vector
 * that list_ selects in the shared TSetModel, mostly through withList. An edit or removal is
 * announced to the views, marked as a change area and followed by countsChanged. Sorting reorders
 * the stored vector itself. TListSearch keeps a count and a choice and reads names through NameAt,
 * so TextChanged has to run before the arrow methods.
 */
#include "configuration/uSetLists.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"

#include <algorithm>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Every switched-on name is followed by a comma, the last one too: A on, B off, C on gives "A,C,".
QString groupsOn(const std::vector<TGroups>& groups) {
    QString t;
    for (const auto& g : groups)
        if (g.OnOf) t += Wi(g.Text) + ",";
    return t;
}

// PvGroup counts only while Groups is empty. Once there are entries, a record with all of them off
// shows an empty text, not PvGroup.
QString unitGroupText(const TvstTVKonRec& r) { return r.Groups.empty() ? Wi(r.PvGroup) : groupsOn(r.Groups); }

QString activityGroupText(const TvstActivityRec& r) {
    return r.Groups.empty() ? LngWi("Nezarazene", "Nezařazené") : groupsOn(r.Groups);
}

QString codesText(const TvstActivityRec& r) {
    return Wi(r.BeginCode) + (r.EndCode.empty() ? QString() : "/" + Wi(r.EndCode));
}

// Element 0 of HodShiftNo is not used here; elements 1 to 3 holding 100, 90 and 80 give
// "100,90,80".
QString shiftMinimums(const TvstTVKonRec& r) {
    if (!r.HodColorSw) return " - ";
    return QString("%1,%2,%3").arg(r.HodShiftNo[1]).arg(r.HodShiftNo[2]).arg(r.HodShiftNo[3]);
}

// Compares UTF-16 code values, not by language rules, so "Č" sorts after "Z", and so does "a".
int cmp(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive); }
template <typename T>
int cmpNum(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Calls f with the node vector of a list.
template <typename F>
decltype(auto) withList(TSetData& d, TSetList list, F&& f) {
    // All returns must deduce the same type, so f has to give one result type for all six vectors.
    // Clients leaves the switch and uses the last return, which gives every path a result.
    switch (list) {
        case TSetList::Units: return f(d.Units);
        case TSetList::Activity: return f(d.Activity);
        case TSetList::EvtStt: return f(d.EvtStt);
        case TSetList::DoIt: return f(d.DoIt);
        case TSetList::BarMark: return f(d.BarMark);
        case TSetList::Clients: break;
    }
    return f(d.Clients);
}

QString columnText(const TvstTVKonRec& r, int c) { return UnitColumnText(r, c); }
QString columnText(const TvstActivityRec& r, int c) { return ActivityColumnText(r, c); }
QString columnText(const TvstEvtSttRec& r, int c) { return EvtSttColumnText(r, c); }
QString columnText(const TvstDoItRec& r, int c) { return DoItColumnText(r, c); }
QString columnText(const TvstBarMarkRec& r, int c) { return BarMarkColumnText(r, c); }
QString columnText(const TvstClientsRec& r, int c) { return ClientColumnText(r, c); }

struct TColumn {
    const char* key;   // language key; null for a fixed caption
    const char* text;  // built-in text
    const char* suffix = "";
};

// The position of a caption is its column number, and columnCount() is the size of the table.
// Adding or moving an entry therefore needs the same change in the matching column text function
// and, for workplaces and activities, in the comparison.
const std::vector<TColumn>& columnsOf(TSetList list) {
    static const std::vector<TColumn> units{{"NazevPracoviste", "Název pracoviště"},
                                            {"Skupina", "Skupina"},
                                            {"IPadresa", "IP adresa"},
                                            {"Port", "Port"},
                                            {nullptr, "---"},
                                            {nullptr, "Změněno"}};
    static const std::vector<TColumn> acts{{"NazevAktivity", "Název aktivity"},
                                           {"Skupina", "Skupina"},
                                           {"IdentKod", "Identifikační kód"},
                                           {"CasLimit", "Časový limit"},
                                           {nullptr, "Změněno"}};
    static const std::vector<TColumn> states{{"NazevStavu", "Název stavu"},
                                             {"TypSystStavu", "Typ systémového stavu"},
                                             {"SledovanaPracov", "Sledovaná pracoviště"},
                                             {"VolaneAkce", "Volané akce"}};
    static const std::vector<TColumn> actions{{"NazevAkce", "Název akce"},
                                              {"Typ", "Typ"},
                                              {"Parametr", "Parametr", " 1"},
                                              {"Parametr", "Parametr", " 2"}};
    static const std::vector<TColumn> marks{
        {"NazevIdentifik", "Název identifikátoru"}, {"Kód", "Kód"}, {"Aktivita", "Aktivita"}};
    static const std::vector<TColumn> clients{
        {"NazevTerminalu", "název terminálu"}, {"Typ", "typ"}, {"VybrPracoviste", "zobrazená pracoviště"}};
    switch (list) {
        case TSetList::Units: return units;
        case TSetList::Activity: return acts;
        case TSetList::EvtStt: return states;
        case TSetList::DoIt: return actions;
        case TSetList::BarMark: return marks;
        case TSetList::Clients: break;
    }
    return clients;
}

const char* removalKey(TSetList list, const char*& text) {
    switch (list) {
        case TSetList::Activity: text = "Chcete skutečně odebrat aktivitu s názvem"; return "ChceteOdebrAkti";
        case TSetList::EvtStt: text = "Chcete skutečně odebrat stav s názvem"; return "ChceteOdebrStav";
        case TSetList::DoIt: text = "Chcete skutečně odebrat akci s názvem"; return "ChceteOdebrAkci";
        case TSetList::Clients: text = "Chcete skutečně odebrat nastavení klienta s názvem"; return "ChceteSkutecneOd1";
        case TSetList::BarMark: text = "Chcete skutečně odebrat identifikátor s názvem"; return "ChceteOdebrIdtf";
        case TSetList::Units: break;
    }
    text = "Chcete skutečně odebrat HW Tarvex s názvem";
    return "ChceteSkutecneOd";
}

}  // namespace

// ---- Column texts ----

QString UnitColumnText(const TvstTVKonRec& r, int column) {
    // A mobile workplace shows placeholders for address and port; the stored values remain in the
    // record and are what CompareUnits sorts by.
    const bool mobile = r.ApiMode == 2;
    switch (column) {
        case 0: return Wi(r.TvkName);
        case 1: return r.IsVirtual() ? QString() : unitGroupText(r);
        case 2: return r.IsVirtual() ? QString() : (mobile ? QString(" - . - . - . -") : Wi(r.IpAdr));
        case 3: return r.IsVirtual() ? QString() : (mobile ? QString(" - ") : QString::number(r.IpPort));
        case 4: return r.IsVirtual() ? "*" + Wi(r.VirtNameA) : shiftMinimums(r);
        case 5: return r.AnyChSave ? "OK" : QString();
    }
    return {};
}

QString ActivityColumnText(const TvstActivityRec& r, int column) {
    switch (column) {
        case 0: return Wi(r.Name);
        case 1: return activityGroupText(r);
        case 2: return codesText(r);
        case 3: return QString::number(r.EndTOut) + " hod.";
        case 4: return r.AnyChSave ? "OK" : QString();
    }
    return {};
}

QString EvtSttColumnText(const TvstEvtSttRec& r, int column) {
    switch (column) {
        case 0: return Wi(r.Name);
        case 1:
            if (r.EvtActType == "Idle") return LngWi("Necinnost", "Nečinnost");
            if (r.EvtActType == "downtime") return LngWi("Prostoj", "Prostoj");
            if (r.EvtActType == "inactivity") return "Neaktivita";
            return "??? (" + Wi(r.EvtActType) + ")";
        case 2: {
            // One bar is dropped at each end before the inner ones become commas: "|A|B|" turns
            // into "A|B" and then "A,B".
            QString t = Wi(r.EvtTvkWatchLi);
            if (t.endsWith('|')) t.chop(1);
            if (t.startsWith('|')) t.remove(0, 1);
            return t.replace('|', ',');
        }
        case 3: {
            QString t = Wi(r.EvtBeginPutAct);
            if (!r.EvtEndPutAct.empty()) t += "," + Wi(r.EvtEndPutAct);
            if (t.startsWith(',')) t.remove(0, 1);
            return t;
        }
    }
    return {};
}

QString DoItColumnText(const TvstDoItRec& r, int column) {
    const int mode = r.PutMode == "PutSMS" ? 0 : (r.PutMode == "PutBarCode" ? 1 : (r.PutMode == "PutEmail" ? 2 : -1));
    switch (column) {
        case 0: return Wi(r.Name);
        case 1: return mode == 0 ? "SMS" : (mode == 1 ? "BarCode" : (mode == 2 ? "E-Mail" : "???"));
        case 2: return mode == 0 ? Wi(r.PutTelNo) : (mode == 1 ? Wi(r.PutBarAct) : (mode == 2 ? Wi(r.EmlTo) : "???"));
        case 3:
            return mode == 0 ? Wi(r.PutTextSMS) : (mode == 1 ? Wi(r.PutBarCode) : (mode == 2 ? Wi(r.EmlSubj) : "???"));
    }
    return {};
}

QString BarMarkColumnText(const TvstBarMarkRec& r, int column) {
    switch (column) {
        case 0: return Wi(r.Name);
        case 1: return Wi(r.MarkBarCode);
        case 2: return Wi(r.ActName);
    }
    return {};
}

QString ClientColumnText(const TvstClientsRec& r, int column) {
    switch (column) {
        case 0: return Wi(r.Name);
        case 1: return Wi(r.Mode);
        case 2: {
            QString t;
            for (const auto& w : r.TVkOn)
                if (w.Che) t += Wi(w.Name) + ", ";
            return t;
        }
    }
    return {};
}

// ---- Sorting ----

int CompareUnits(const TvstTVKonRec& a, const TvstTVKonRec& b, int column) {
    switch (column) {
        case 0: return cmp(Wi(a.TvkName), Wi(b.TvkName));
        case 1: return cmp(unitGroupText(a), unitGroupText(b));
        case 2: return cmp(Wi(a.IpAdr), Wi(b.IpAdr));
        case 3: return cmpNum(a.IpPort, b.IpPort);
        case 4: return cmp(shiftMinimums(a), shiftMinimums(b));
    }
    // Column 5 has no comparison: everything counts as equal, and the stable sort leaves the order
    // alone.
    return 0;
}

int CompareActivities(const TvstActivityRec& a, const TvstActivityRec& b, int column) {
    switch (column) {
        case 0: return cmp(Wi(a.Name), Wi(b.Name));
        case 1: return cmp(activityGroupText(a), activityGroupText(b));
        case 2: return cmp(codesText(a), codesText(b));
        case 3: return cmpNum(a.EndTOut, b.EndTOut);
    }
    return 0;
}

// ---- The list model ----

TSetListModel::TSetListModel(TSetModel& model, TSetList list, QObject* parent)
    : QAbstractTableModel(parent), m_(model), list_(list) {
    // m_ is kept as a reference, so the TSetModel must outlive this object. NotifyListsReloaded()
    // reaches Reload() through this connection.
    connect(&m_, &TSetModel::listsReloaded, this, &TSetListModel::Reload);
}

int TSetListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return withList(m_.D, list_, [](const auto& v) { return static_cast<int>(v.size()); });
}

int TSetListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnsOf(list_).size());
}

QVariant TSetListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The return type is spelled out because the branches yield a text, a check state, a number or
    // nothing, and withList needs one type for all lists.
    return withList(m_.D, list_, [&](const auto& v) -> QVariant {
        const auto& node = v[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole) return columnText(node.R, index.column());
        if (role == Qt::CheckStateRole && index.column() == 0 && HasCheckBox())
            return node.Checked ? Qt::Checked : Qt::Unchecked;
        // Tested at compile time: only workplace and activity records have ImpTyp, and for the
        // other lists the access would not compile.
        if constexpr (requires { node.R.ImpTyp; })
            if (role == ImportStateRole) return static_cast<int>(node.R.ImpTyp);
        return {};
    });
}

QVariant TSetListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const auto& cols = columnsOf(list_);
    if (section < 0 || section >= static_cast<int>(cols.size())) return {};
    const TColumn& c = cols[static_cast<size_t>(section)];
    return (c.key ? LngWi(c.key, c.text) : u8(c.text)) + c.suffix;
}

Qt::ItemFlags TSetListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0 && HasCheckBox()) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool TSetListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || !HasCheckBox()) return false;
    withList(m_.D, list_, [&](auto& v) {
        auto& node = v[static_cast<size_t>(index.row())];
        node.Checked = value.toInt() == Qt::Checked;
        // The switch is part of what "Uložit změny v nastavení" must write for this record.
        if constexpr (requires { node.R.AnyChSave; }) node.R.AnyChSave = true;
        return 0;
    });
    // The whole row is announced, because setting AnyChSave also changes the "OK" cell in the last
    // column of workplaces and activities.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    m_.MarkSettingsChanged(ListArea(list_));
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit countsChanged();
    return true;
}

QString TSetListModel::NameAt(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return withList(m_.D, list_, [&](const auto& v) { return Wi(RecName(v[static_cast<size_t>(row)].R)); });
}

QString TSetListModel::RemovalQuestion(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    const QString name = NameAt(row);
    // The list test must come first: row was checked against this model's list and is a valid
    // index into Units only when that is the list.
    if (list_ == TSetList::Units && m_.D.Units[static_cast<size_t>(row)].R.IsVirtual())
        return u8("Chcete skutečně odebrat virtuální pracoviště s názvem ") + "\"" + name + "\" ?";
    const char* text = nullptr;
    // Called in a statement of its own, since it sets text, which LngWi reads next; within one
    // argument list the order would not be fixed.
    const char* key = removalKey(list_, text);
    return LngWi(key, text) + " \"" + name + "\" ?";
}

int TSetListModel::RemoveNode(int row) {
    const int n = rowCount();
    if (row < 0 || row >= n) return -1;
    // Qt requires the begin call before the vector changes and the end call after, so that views
    // and persistent indexes move along.
    beginRemoveRows(QModelIndex(), row, row);
    withList(m_.D, list_, [&](auto& v) {
        v.erase(v.begin() + row);
        return 0;
    });
    endRemoveRows();
    m_.MarkSettingsChanged(ListArea(list_));
    emit countsChanged();
    if (n == 1) return -1;
    // With n = 3, removing row 0 gives 0, where the next node now stands; removing row 2 gives 1.
    return row < n - 1 ? row : row - 1;
}

void TSetListModel::HeaderClicked(int column) {
    if (list_ != TSetList::Units && list_ != TSetList::Activity) return;
    // Must be worked out before sortColumn_ is overwritten. Clicking columns 0, 0, 2 in turn sorts
    // ascending, descending, ascending.
    sortAscending_ = column == sortColumn_ ? !sortAscending_ : true;
    sortColumn_ = column;
    const int sign = sortAscending_ ? 1 : -1;
    beginResetModel();
    if (list_ == TSetList::Units)
        std::stable_sort(m_.D.Units.begin(), m_.D.Units.end(), [&](const auto& a, const auto& b) {
            // The sign turns the order around without reversing ties: equal nodes give 0 either
            // way and keep their former order. Sorting by name and then by group thus leaves the
            // names sorted within each group.
            return sign * CompareUnits(a.R, b.R, column) < 0;
        });
    else
        std::stable_sort(m_.D.Activity.begin(), m_.D.Activity.end(), [&](const auto& a, const auto& b) {
            return sign * CompareActivities(a.R, b.R, column) < 0;
        });
    endResetModel();
}

std::array<QString, 3> TSetListModel::CountTexts() const {
    return withList(m_.D, list_, [](const auto& v) { return TSetModel::CheckedCountTexts(v); });
}

void TSetListModel::Reload() {
    // The nodes were replaced before this runs, so nothing stands between the two calls; they make
    // views drop old indexes and read everything again.
    beginResetModel();
    endResetModel();
    emit countsChanged();
}

void TSetListModel::NodeChanged(int row) {
    if (row < 0 || row >= rowCount()) return;
    // AnyChSave is shown as the caller left it; unlike setData(), this method does not set it.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    m_.MarkSettingsChanged(ListArea(list_));
    emit countsChanged();
}

// ---- Incremental search ----

int TListSearch::count(const TSetListModel& list, const QString& text) const {
    // contains() is true for an empty text, so without this test every name would match.
    if (text.isEmpty()) return 0;
    const QString want = text.toUpper();
    int c = 0;
    for (int r = 0; r < list.rowCount(); ++r) c += list.NameAt(r).toUpper().contains(want) ? 1 : 0;
    return c;
}

int TListSearch::choose(const TSetListModel& list, const QString& text) {
    if (!text.isEmpty()) {
        const QString want = text.toUpper();
        int seen = 0;
        for (int r = 0; r < list.rowCount(); ++r) {
            if (!list.NameAt(r).toUpper().contains(want)) continue;
            // SelId is the 1-based number of the match. With names Alfa, Beta, Gama, Delta and
            // text "ta", SelId 2 gives row 3 and, with SelCnt 2, the label "2 (^2ˇ)".
            if (++seen == SelId) {
                label_ = QString::number(SelCnt) + " (^" + QString::number(SelId) + QString::fromUtf8("ˇ)");
                return r;
            }
        }
    }
    label_ = "-";
    return -1;
}

int TListSearch::TextChanged(const TSetListModel& list, const QString& text) {
    SelCnt = count(list, text);
    // With SelId 3 and two matches left, the last one is chosen. A count of 0 leaves SelId as it
    // is, so the position is kept for a text that matches again.
    if (SelCnt > 0 && SelCnt < SelId) SelId = SelCnt;
    return choose(list, text);
}

int TListSearch::Up(const TSetListModel& list, const QString& text) {
    if (SelId > 1) --SelId;
    return choose(list, text);
}

int TListSearch::Down(const TSetListModel& list, const QString& text) {
    // SelCnt is the count from the last TextChanged(); the arrows do not count again and stop at
    // either end without wrapping.
    if (SelId < SelCnt) ++SelId;
    return choose(list, text);
}
