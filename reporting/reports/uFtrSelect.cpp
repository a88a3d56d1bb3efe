// The workplace and activity choice of the filter: the check lists filled from the day model,
// their ticks from Tarvex.ini, group choices turned into item choices, and the rows the main
// grids and the activity view show.
#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"

#include <QCollator>

#include <algorithm>
#include <cmath>

namespace {

QString tarvexIni() { return CfgDirLo + "Tarvex.ini"; }

// Searches from the end, so the last entry of a repeated name decides. The pointer leads into the
// list itself and must not be used after an entry has been appended.
const AnsiString* valueOf(const TNameValues& list, const AnsiString& name) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->first == name) return &it->second;
    return nullptr;
}
// Exactly "1" counts as chosen; a missing name, an empty value or "0" does not.
bool chosen(const TNameValues& list, const AnsiString& name) {
    const AnsiString* v = valueOf(list, name);
    return v && *v == "1";
}
// Changes an existing entry in place and appends otherwise, so a list that holds each name once
// stays that way.
void setValue(TNameValues& list, const AnsiString& name, const AnsiString& v) {
    for (auto& [n, val] : list)
        if (n == name) {
            val = v;
            return;
        }
    list.emplace_back(name, v);
}

bool has(const TCheckList& l, const AnsiString& text) {
    return std::any_of(l.begin(), l.end(), [&](const TCheckItem& i) { return i.Text == text; });
}
void addOnce(TCheckList& l, const AnsiString& text) {
    if (!has(l, text)) l.push_back({text, false, false});
}
// The tick comes from the given selection, while addOnce adds its entries unticked. Repeated names
// are not filtered out here.
void addItem(TCheckList& l, const AnsiString& text, const TNameValues& sel) {
    l.push_back({text, chosen(sel, text), false});
}
void sortItems(TCheckList& l) {
    std::stable_sort(l.begin(), l.end(), [](const TCheckItem& a, const TCheckItem& b) { return a.Text < b.Text; });
}

void setAll(TCheckList& l, bool checked) {
    for (TCheckItem& i : l) i.Checked = checked;
}
void grey(TCheckList& l, bool on) {
    for (TCheckItem& i : l) i.Grey = on;
}

// Ticks without ever clearing, so several chosen groups add up to the union of their members. The
// caller clears the list first with setAll.
void check(TCheckList& items, const AnsiString& name) {
    for (TCheckItem& i : items)
        if (i.Text == name) i.Checked = true;
}

// The check lists must already be filled, because ticks are set on their present entries. Without
// a stored mode the current mode stays and the items are all ticked, whatever the item section
// holds.
void readTicks(const char* modeKey, const char* groupSection, const char* itemSection, int32_t& mode, TCheckList& groups,
               TCheckList& items, TNameValues& sel, bool stripEq) {
    const plat::IniDocument doc = plat::IniFile(tarvexIni()).Snapshot();
    const int m = doc.readInteger("Glob", modeKey, -1);
    std::string probe;
    const bool present = doc.readValue("Glob", modeKey, probe);
    if (present) mode = m;
    for (TCheckItem& g : groups) {
        if (g.Text.empty()) continue;
        // An equals sign ends a key in an INI file, so "=Cre1" is looked up as "Cre1".
        const AnsiString key = stripEq && g.Text[0] == '=' ? g.Text.substr(1) : g.Text;
        g.Checked = doc.readInteger(groupSection, key, 0) > 0;
    }
    // Takes over the whole section, including names the check list lacks at the moment, so their
    // choice stays in memory too.
    sel.clear();
    for (const std::string& k : doc.sectionKeys(itemSection)) sel.emplace_back(k, doc.readString(itemSection, k, ""));
    for (TCheckItem& i : items) i.Checked = chosen(sel, i.Text) || !present;
}

// The indexes of the named records, sorted by name in the locale's order without regard to case.
template <typename Rec>
std::vector<int32_t> sortedRows(const std::vector<Rec>& recs, AnsiString Rec::*name, const std::vector<bool>& shown) {
    // The shown vector needs one entry per record. Names are converted once before sorting, and
    // records whose names compare equal keep their array order.
    QCollator coll;
    coll.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<std::pair<QString, int32_t>> rows;
    for (size_t i = 0; i < recs.size(); ++i)
        if (shown[i]) rows.emplace_back(Wi(recs[i].*name), static_cast<int32_t>(i));
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return coll.compare(a.first, b.first) < 0; });
    std::vector<int32_t> out;
    for (const auto& r : rows) out.push_back(r.second);
    return out;
}

// A named and chosen workplace is shown unless a switched-on option takes it away. One fitting
// state record is enough for the first two options; a workplace without state records fails both.
bool workplaceShown(const TTvk_E_valDayRec& e, TDateTime now) {
    if (e.E_TvkName.empty() || !chosen(SelPlaceList, e.E_TvkName)) return false;
    auto state = [&](auto pred) {
        return std::any_of(aTvk_QStt.begin(), aTvk_QStt.end(),
                           [&](const TTvk_Q_State& q) { return q.Q_TvkName == e.E_TvkName && pred(q); });
    };
    if (WinMainShowRunTvk && !state([&](const TTvk_Q_State& q) { return q.Q_LastWork > now; })) return false;
    if (WinMainShowConTvk && !state([&](const TTvk_Q_State& q) { return q.Q_In12TOut > now; })) return false;
    if (WinMainHidePickTvk && std::any_of(aTvk_Set.begin(), aTvk_Set.end(), [&](const TTvk_S_etDayRec& s) {
            return s.S_TvkName == e.E_TvkName && s.S_ConMode == 2 && s.S_ApiMode == 1;
        }))
        return false;
    return true;
}

bool activityShown(const TAct_eValDayRec& v, TDateTime now) {
    if (v.V_ActName.empty() || !chosen(SelActList, v.V_ActName)) return false;
    if (!WinActShowRunAct) return true;
    // The last state record of the name decides alone. Date-times count in days, so 120.0 /
    // 86400.0 is two minutes. An activity with no state record is hidden.
    for (auto it = aAct_MStt.rbegin(); it != aAct_MStt.rend(); ++it)
        if (it->M_ActName == v.V_ActName) return it->M_LastTime > now - 120.0 / 86400.0;
    return false;
}

}  // namespace

// Rebuilds both lists with the groups unticked, so ReadTvkTarvoIni has to run afterwards to
// restore the group ticks. Groups come from the day's workplaces even when the items come from the
// settings.
void LoadDay1Tvk() {
    chklSelTvk.clear();
    chklGrpTvk.clear();
    for (TTvk_E_valDayRec& e : aTvk_Eval) {
        addOnce(chklGrpTvk, e.E_GroupName);
        const int s = TvkSetNdx(e.E_TvkName);
        if (s >= 0)
            for (const AnsiString& g : aTvk_Set[s].S_GroupsNames) addOnce(chklGrpTvk, g);
        if (e.E_InXConOkSum > 0) {
            // With 45 of 60 the percentage is 75: a NoteColorStat of 70 gives 1, one of 75 or more
            // gives 2. The comparison uses the unclamped value, and a zero denominator leaves both
            // fields as they were.
            const int p = static_cast<int>(std::nearbyint(e.E_In2StatSum * 100.0 / e.E_InXConOkSum));
            e.E_ColorOkRG = p > DaySet.NoteColorStat ? 1 : 2;
            e.E_ColorPerc = std::clamp(p, 0, 100);
        }
        if (!FiltLiOptShowAllTvk && !e.E_TvkName.empty()) addItem(chklSelTvk, e.E_TvkName, SelPlaceList);
    }
    // These items may include workplaces with no row in the day model.
    if (FiltLiOptShowAllTvk)
        for (const TTvk_S_etDayRec& s : aTvk_Set)
            if (!s.S_TvkName.empty() && TvkNameAllowed(s.S_TvkName)) addItem(chklSelTvk, s.S_TvkName, SelPlaceList);
    if (FiltLiOptSortTvk) sortItems(chklSelTvk);
}

void LoadDay1Act() {
    chklSelAct.clear();
    chklGrpAct.clear();
    for (TAct_eValDayRec& v : aAct_Eval) {
        const int s = LastByName(aAct_Set, &TAct_S_etDayRec::S_ActName, v.V_ActName);
        if (s >= 0) {
            const TAct_S_etDayRec& set = aAct_Set[s];
            for (const AnsiString& g : set.S_ActGroups) addOnce(chklGrpAct, g);
            // These entries stand for a type from the settings, not for a named group; readTicks
            // drops the "=" when it looks up their keys.
            if (set.S_ActTypCre == 1) addOnce(chklGrpAct, "=Cre1");
            if (set.S_ActTypCre == 2) addOnce(chklGrpAct, "=Cre2");
            if (set.S_ActTypSrv == 1) addOnce(chklGrpAct, "=Srv1");
            if (set.S_ActTypSrv == 2) addOnce(chklGrpAct, "=Srv2");
        }
        if (FiltLiOptShowAllAct || v.V_ActName.empty()) continue;
        const AnsiString* was = valueOf(SelActList, v.V_ActName);
        // An activity stored as "0" is switched on once: with the flag cleared, unticking it later
        // is not overruled here. A name with no entry is left alone. If the write fails, the
        // choice still holds in memory.
        if (DaySet.AutoAddNewToFilter && was && *was == "0" && v.V_NewToAutoOn) {
            v.V_NewToAutoOn = false;
            setValue(SelActList, v.V_ActName, "1");
            if (!plat::IniFile(tarvexIni()).WriteString("SelectedActivity", v.V_ActName, "1"))
                plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + tarvexIni(), plat::PromptIcon::Error);
        }
        // Must follow the change above, because the tick is read from SelActList.
        addItem(chklSelAct, v.V_ActName, SelActList);
    }
    if (FiltLiOptShowAllAct)
        for (const TAct_S_etDayRec& s : aAct_Set)
            if (!s.S_ActName.empty()) addItem(chklSelAct, s.S_ActName, SelActList);
    if (FiltLiOptSortAct) sortItems(chklSelAct);
}

void ReadTvkTarvoIni() {
    readTicks("SelPlaceMode", "SelectedGroup", "SelectedPlace", FtrPlaceMode, chklGrpTvk, chklSelTvk, SelPlaceList, false);
}

void ReadActTarvoIni() {
    readTicks("SelActivityMode", "SelectedActGroup", "SelectedActivity", FtrActMode, chklGrpAct, chklSelAct, SelActList, true);
}

void FtrSelectionApply() { FtrSelectionApply(TFtrSender::None); }

void FtrSelectionApply(TFtrSender sender) {
    using S = TFtrSender;
    // The list that was touched settles whether items or groups rule; TFtrSender::None keeps both
    // modes.
    if (sender == S::ChklSelTvk) FtrPlaceMode = 1;
    if (sender == S::ChklGrpTvk) FtrPlaceMode = 0;
    if (sender == S::ChklSelAct) FtrActMode = 1;
    if (sender == S::ChklGrpAct) FtrActMode = 0;

    FtrSelGroupText.clear();
    if (FtrPlaceMode == 1) {
        grey(chklGrpTvk, true);
    } else {
        grey(chklGrpTvk, false);
        // Group mode rebuilds the item ticks from nothing, so ticks set by hand are dropped.
        setAll(chklSelTvk, false);
        QStringList names;
        for (const TCheckItem& g : chklGrpTvk) {
            if (!g.Checked) continue;
            names << Wi(g.Text);
            // A workplace can belong to a group through the day's record or through its settings.
            // Both sources count, and a name outside the check list has no effect.
            for (const TTvk_E_valDayRec& e : aTvk_Eval)
                if (e.E_GroupName == g.Text) check(chklSelTvk, e.E_TvkName);
            for (const TTvk_S_etDayRec& s : aTvk_Set)
                if (std::find(s.S_GroupsNames.begin(), s.S_GroupsNames.end(), g.Text) != s.S_GroupsNames.end())
                    check(chklSelTvk, s.S_TvkName);
        }
        FtrSelGroupText = names.join(",");
    }
    // Must come before the rows are worked out, since workplaceShown reads SelPlaceList and not
    // the check list. Names missing from the check list keep their stored value.
    for (const TCheckItem& i : chklSelTvk)
        if (!i.Text.empty()) setValue(SelPlaceList, i.Text, i.Checked ? "1" : "0");

    // While the activity view is hidden, its ticks, selection and rows stay as they are, though
    // FtrActMode may already have changed.
    const bool act = DayViews().ActivityViewVisible();
    if (act) {
        if (FtrActMode == 1) {
            grey(chklGrpAct, true);
        } else {
            // The type groups ("=...") name no group of an activity, so they choose nothing.
            grey(chklGrpAct, false);
            setAll(chklSelAct, false);
            for (const TCheckItem& g : chklGrpAct) {
                if (!g.Checked) continue;
                for (const TAct_S_etDayRec& s : aAct_Set)
                    if (std::find(s.S_ActGroups.begin(), s.S_ActGroups.end(), g.Text) != s.S_ActGroups.end())
                        check(chklSelAct, s.S_ActName);
            }
        }
        for (const TCheckItem& i : chklSelAct)
            if (!i.Text.empty()) setValue(SelActList, i.Text, i.Checked ? "1" : "0");
    }

    // One time is taken for all rows, so they are judged against the same moment.
    const TDateTime now = Now();
    std::vector<bool> shown(aTvk_Eval.size());
    for (size_t i = 0; i < aTvk_Eval.size(); ++i) shown[i] = workplaceShown(aTvk_Eval[i], now);
    aTvk_RowNdx = sortedRows(aTvk_Eval, &TTvk_E_valDayRec::E_TvkName, shown);
    if (act) {
        std::vector<bool> on(aAct_Eval.size());
        for (size_t i = 0; i < aAct_Eval.size(); ++i) on[i] = activityShown(aAct_Eval[i], now);
        aAct_RowNdx = sortedRows(aAct_Eval, &TAct_eValDayRec::V_ActName, on);
    }
    FilterViews().MainGridsSetRows();
    // Sets the due time one second ahead, 1000 of the day's 86400000 milliseconds; another call
    // within that second moves it further.
    if (DaySet.WebJsonToFile) WebJsonDueTime = now + 1000.0 / 86400000.0;
}

// With byGroup, the workplace ticks set here are cleared again in FtrSelectionApply and derived
// from the groups, so selecting all leaves a workplace in no listed group unticked. Saving comes
// last, after the selection lists have been updated.
void FtrSelectAll(bool activities, bool byGroup, bool all) {
    TCheckList& items = activities ? chklSelAct : chklSelTvk;
    TCheckList& groups = activities ? chklGrpAct : chklGrpTvk;
    int32_t& mode = activities ? FtrActMode : FtrPlaceMode;
    mode = byGroup ? 0 : 1;
    if (byGroup) setAll(groups, all);
    grey(groups, !byGroup);
    setAll(items, all);
    FtrSelectionApply(activities ? (byGroup ? TFtrSender::ChklGrpAct : TFtrSender::ChklSelAct)
                                 : (byGroup ? TFtrSender::ChklGrpTvk : TFtrSender::ChklSelTvk));
    FtrOld_SaveToIni();
}

// Range mode ignores the day passed in and fills the date text alone, as the two selected days
// joined by "..".
TMainDayTexts MainDayTexts(const QString& day) {
    TMainDayTexts t;
    if (FtrDayMode == 2) {
        t.Datum = FiNameToDateStr(lstDayListOd.Selected()) + ".." + FiNameToDateStr(lstDayListDo.Selected());
        return t;
    }
    t.Datum = FiNameToDateStr(day);
    if (day.isEmpty()) return t;
    t.DayName = FiNameToDayName(day);
    // The day is recognised by its file name, which may be of either kind, day log or CSV log.
    // Other days leave this text unset.
    if (day == TodayDayLogName() || day == TodayCsvLogName())
        t.VceraDnes = LngWi("dnes", "dnes");
    else if (day == YesterdayDayLogName() || day == YesterdayCsvLogName())
        t.VceraDnes = LngWi("vcera", "včera");
    return t;
}
