/*
 * Turns one stored state into an edit form and back. The constructor builds the check lists and
 * the action list from the model, then marks what the stored record names; Record collects the
 * marked items into framed lists again. Names in the record that match no item of these lists are
 * therefore dropped when the state is stored. prev_ keeps the record as it was and supplies the
 * numbers whose boxes cannot be read. CheckClose has to be called before Apply, which checks
 * nothing itself.
 */
#include "configuration/uSetEvtStt.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

int intOr(const QString& text, int previous) {
    int v = 0;
    return AnTryStrToInt(An(text.trimmed()), v) ? v : previous;
}

}  // namespace

QStringList TEvtSttEdit::TypeNames() { return {u8("Nečinnost"), u8("Prostoj"), u8("Neaktivita")}; }

AnsiString TEvtSttEdit::TypeWord(int index) {
    if (index == 1) return "downtime";
    if (index == 2) return "inactivity";
    return "Idle";
}

int TEvtSttEdit::TypeIndex(const AnsiString& word) {
    if (word == "downtime") return 1;
    if (word == "inactivity") return 2;
    return 0;
}

QString TEvtSttEdit::CodeOf(const QString& item) {
    const qsizetype p = item.indexOf(QChar(kCodeItemSep));
    return p < 0 ? item : item.left(p);
}

AnsiString TEvtSttEdit::FramedList(const QStringList& texts) {
    AnsiString s = "|";
    for (const QString& t : texts) s += An(t) + "|";
    return s;
}

bool TEvtSttEdit::InFramedList(const AnsiString& list, const QString& text) {
    // The bars on both sides make the match exact: A1 is not found in |A10|B|. Letter case counts.
    return list.find("|" + An(text) + "|") != AnsiString::npos;
}

TEvtSttEdit::TEvtSttEdit(const TSetModel& m, int row) : m_(m), row_(row) {
    if (row >= static_cast<int>(m.D.EvtStt.size())) {
        valid_ = false;
        return;
    }
    // Index 0 is the empty item, which stands for no action; select below falls back to it.
    F.Actions << QString();
    for (const auto& a : m.D.DoIt) F.Actions << Wi(a.R.Name);
    for (const auto& u : m.D.Units) F.Workplaces.push_back({Wi(u.R.TvkName), false});
    for (const auto& a : m.D.Activity) {
        // The activity name is there for display. Only the code in front is stored, so CodeOf has
        // to cut at this same separator.
        const QString tail = QString(QChar(kCodeItemSep)) + "(" + Wi(a.R.Name) + ")";
        F.Codes.push_back({Wi(a.R.BeginCode) + tail, false});
        F.Codes.push_back({Wi(a.R.EndCode) + tail, false});
    }
    if (row < 0) return;  // the presets of a new state

    const TSetNode<TvstEvtSttRec>& n = m.D.EvtStt[static_cast<size_t>(row)];
    const TvstEvtSttRec& r = n.R;
    prev_ = r;
    F.Active = n.Checked;
    F.Name = Wi(r.Name);
    F.Type = TypeIndex(r.EvtActType);
    for (TCheckItem& w : F.Workplaces) w.Checked = InFramedList(r.EvtTvkWatchLi, w.Text);
    // The last item of the stored name, else the empty item: an action no longer in the list
    // is dropped when the state is confirmed.
    auto select = [&](const AnsiString& name) {
        const QString w = Wi(name);
        for (int i = static_cast<int>(F.Actions.size()); i-- > 0;)
            if (F.Actions[i] == w) return i;
        return 0;
    };
    F.BeginAct = select(r.EvtBeginPutAct);
    F.EndAct = select(r.EvtEndPutAct);
    // Matching is by code alone, so activities that share a code are checked together.
    for (TCheckItem& c : F.Codes) c.Checked = InFramedList(r.SwitchBarLi, CodeOf(c.Text));
    F.BegOffTi = QString::number(r.EvtSttBegTvkOffTi);
    F.EndOnTi = QString::number(r.EvtSttEndTvkOnTi);
    F.MaxCall = QString::number(r.MaxCallPutAct);
    F.ToutHoldOn = QString::number(r.SttToutHoldOn);
}

QStringList TEvtSttEdit::WatchedWorkplaces() const {
    QStringList out;
    for (const TCheckItem& w : F.Workplaces)
        if (w.Checked) out << w.Text;
    return out;
}

QStringList TEvtSttEdit::ChosenCodeItems() const {
    QStringList out;
    for (const TCheckItem& c : F.Codes)
        if (c.Checked) out << c.Text;
    return out;
}

// QStringList::value gives an empty text for an index outside the list, so no action is stored
// then.
QString TEvtSttEdit::BeginActionText() const { return F.Actions.value(F.BeginAct); }
QString TEvtSttEdit::EndActionText() const { return F.Actions.value(F.EndAct); }

QString TEvtSttEdit::CheckClose() const {
    if (F.Name.isEmpty()) return LngWi("NelzeZadatStavBez", "Nelze zadat systémovou událost nebo stav bez názvu");
    const QString bad = CheckEntityName(F.Name);
    if (!bad.isEmpty()) return bad;
    // The state's own row is passed along so that keeping its name is no clash.
    if (FindEntityName(m_.D, TSetList::EvtStt, An(F.Name), row_) >= 0)
        return LngWi("NelzeZadatDalsiSt", "Nelze zadat další systémovou událost nebo stav s názvem : ") + "\"" +
               F.Name + "\"";
    return {};
}

TvstEvtSttRec TEvtSttEdit::Record() const {
    TvstEvtSttRec r = prev_;
    r.Name = An(F.Name);
    r.EvtActType = TypeWord(F.Type);
    r.EvtTvkWatchLi = FramedList(WatchedWorkplaces());
    r.EvtBeginPutAct = An(BeginActionText());
    r.EvtEndPutAct = An(EndActionText());
    QStringList codes;
    for (const QString& item : ChosenCodeItems()) codes << CodeOf(item);
    r.SwitchBarLi = FramedList(codes);
    // A box without a number keeps the previous value. For a new state that is the value of a
    // default record, not the preset shown in the form.
    r.EvtSttBegTvkOffTi = intOr(F.BegOffTi, prev_.EvtSttBegTvkOffTi);
    r.EvtSttEndTvkOnTi = intOr(F.EndOnTi, prev_.EvtSttEndTvkOnTi);
    r.MaxCallPutAct = intOr(F.MaxCall, prev_.MaxCallPutAct);
    r.SttToutHoldOn = intOr(F.ToutHoldOn, prev_.SttToutHoldOn);
    return r;
}

int TEvtSttEdit::Apply(TSetModel& m) const {
    const int row = StoreNode(m.D.EvtStt, row_, Record(), F.Active);
    m.MarkSettingsChanged(4);
    return row;
}
