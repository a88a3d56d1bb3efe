/*
 * Binds the controls of the settings pages to fields of the settings and keeps the shift hours in
 * step with each other. A control's name leads to one row of a table, whose member pointers say
 * which field is read to show the control and which is written when it changes. The shift hours
 * take another route, through six steps that each pair an hour with the one bordering on it.
 * Stored changes go straight into the model's data, followed or preceded by the mark for area 1.
 */
#include "configuration/uSetOptions.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "configuration/uSetDlg.h"

namespace {

using G = TSetGlob;

// The true in fourth place only fills radioValue, which matters for radio buttons alone.
TGlobOption check(const char* object, const char* caption, bool G::*flag) {
    return {object, caption, TOptKind::Check, flag, true, nullptr};
}
TGlobOption radio(const char* object, const char* caption, bool G::*flag, bool value) {
    return {object, caption, TOptKind::Radio, flag, value, nullptr};
}
// With a null flag, OptionTicked answers false and OptionClicked does nothing for this row. Rows
// without text are likewise passed over by OptionEdited.
TGlobOption edit(const char* object, AnsiString G::*text) {
    return {object, "", TOptKind::Edit, nullptr, true, text};
}

// The hours of the ring: from and to of shifts 1, 2, 3.
struct TRingStep {
    TUpDownId id;
    int G::*stored;
    int G::*neighbour;
    bool start;  // a start moves the previous shift's end, an end the next shift's start
};
// Each of the six hours occurs once as stored and once as neighbour, which closes the ring: the
// end of shift 3 borders on the start of shift 1.
const TRingStep kRing[] = {
    {TUpDownId::OdS1, &G::Shift1From, &G::Shift3To, true}, {TUpDownId::DoS1, &G::Shift1To, &G::Shift2From, false},
    {TUpDownId::OdS2, &G::Shift2From, &G::Shift1To, true}, {TUpDownId::DoS2, &G::Shift2To, &G::Shift3From, false},
    {TUpDownId::OdS3, &G::Shift3From, &G::Shift2To, true}, {TUpDownId::DoS3, &G::Shift3To, &G::Shift1From, false},
};

}  // namespace

const std::vector<TGlobOption>& GlobOptions() {
    // Built at the first call and constant afterwards, so the pointers FindGlobOption hands out
    // stay valid. Two radio rows on one flag need opposite values, or both would show as ticked
    // together.
    static const std::vector<TGlobOption> options{
        // "Ukončení aktivit"
        radio("rbMultiAct", "Na jednom pracovišti může současně běžet více aktivit", &G::Act1OnTvkSw, false),
        radio("rbOneAct", "Nová aktivita ukončí běžící aktivitu (na pracovišti běží nejvýše jedna)", &G::Act1OnTvkSw,
              true),
        radio("rbTypNil0", "Umožnit souběh", &G::Act1TypNilSw, false),
        radio("rbTypNil1", "Nová aktivita ukončí předchozí", &G::Act1TypNilSw, true),
        radio("rbTypSrv0", "Umožnit souběh", &G::Act1TypSrvSw, false),
        radio("rbTypSrv1", "Nová aktivita ukončí předchozí", &G::Act1TypSrvSw, true),
        radio("rbTypIdent0", "Umožnit souběh", &G::Act1TypIdentSw, false),
        radio("rbTypIdent1", "Nová aktivita ukončí předchozí", &G::Act1TypIdentSw, true),
        radio("rbTypDownTi0", "Umožnit souběh", &G::Act1TypDownTiSw, false),
        radio("rbTypDownTi1", "Nová aktivita ukončí předchozí", &G::Act1TypDownTiSw, true),
        // "Speciální kódy"
        check("chkBarAsNoteSw", "Čárový kód začínající předponou uložit jako poznámku", &G::BarAsNoteSw),
        edit("edtBarAsNotePre", &G::BarAsNotePre),
        edit("edtBarAsNoteCut", &G::BarAsNoteCut),
        check("chkNoteAsPlanSw", "Poznámka začínající předponou označuje plán", &G::NoteAsPlanSw),
        edit("edtNoteAsPlanPre", &G::NoteAsPlanPre),
        check("chkNotePreDeleteToReport", "Při zápisu plánu do sestavy předponu odstranit", &G::NotePreDeleteToReport),
        check("chkNoteToEmlSw", "Poznámku začínající předponou odeslat e-mailem", &G::NoteToEmlSw),
        edit("edtNoteToEmlPre", &G::NoteToEmlPre),
        check("chkOperAnyEndSw", "Povolit pro typ Obsluha", &G::OperAnyEndSw),
        edit("edtOperAnyEndStr", &G::OperAnyEndStr),
        check("chkIdentAnyEndSw", "Povolit pro typ IDENT", &G::IdentAnyEndSw),
        edit("edtIdentAnyEndStr", &G::IdentAnyEndStr),
        check("chkIdleAnyEndSw", "Povolit pro typ Prostoj", &G::IdleAnyEndSw),
        edit("edtIdleAnyEndStr", &G::IdleAnyEndStr),
        // "Další možnosti"
        radio("rbIpAddr", "Statické IP adresy podle nastavení pracovišť", &G::IpOrMac, true),
        radio("rbMacAddr", "IP adresy aktualizovat podle MAC adres pracovišť", &G::IpOrMac, false),
        // Activities, "Automatické přidání"
        check("chkAutoActAdd", "Automaticky přidat aktivitu, když přijde nový kód s počáteční předponou",
              &G::AutoActAdd),
        edit("edtAutoActPreBegin", &G::AutoActPreBegin),
        edit("edtAutoActPreEnd", &G::AutoActPreEnd),
    };
    return options;
}

const TGlobOption* FindGlobOption(const QString& object) {
    // A linear search that respects letter case.
    for (const TGlobOption& o : GlobOptions())
        if (object == QLatin1String(o.object)) return &o;
    return nullptr;
}

bool OptionTicked(const TSetGlob& g, const TGlobOption& o) {
    if (!o.flag) return false;
    // With IpOrMac false, rbIpAddr compares false with true and is unticked, while rbMacAddr
    // compares false with false and is ticked.
    return o.kind == TOptKind::Radio ? g.*o.flag == o.radioValue : g.*o.flag;
}

QString OptionText(const TSetGlob& g, const TGlobOption& o) { return o.text ? Wi(g.*o.text) : QString(); }

void OptionClicked(TSetModel& m, const TGlobOption& o, bool ticked) {
    if (!o.flag) return;
    if (o.kind == TOptKind::Radio) {
        // Going on here would put this button's own radioValue over the one its partner stores, if
        // the partner's click came first.
        if (!ticked) return;
        m.D.Glob.*o.flag = o.radioValue;
    } else {
        m.D.Glob.*o.flag = ticked;
    }
    m.MarkSettingsChanged(1);
}

void OptionEdited(TSetModel& m, const TGlobOption& o, const QString& text) {
    if (!o.text) return;
    m.D.Glob.*o.text = An(text);
    m.MarkSettingsChanged(1);
}

// ---- Shifts ----

int& UpDownValue(TSetGlob& g, TUpDownId id) {
    for (const TRingStep& s : kRing)
        if (s.id == id) return g.*s.stored;
    // Idle has no step in the ring and ends up here, as would an id added to the enum without one.
    return g.NoteColorStat;
}

// The overload called only picks a reference and writes nothing, so the const settings stay
// untouched.
int UpDownValue(const TSetGlob& g, TUpDownId id) { return UpDownValue(const_cast<TSetGlob&>(g), id); }

// The remainder of a negative number is negative in C++, hence the added 24. For 22..5, -17 plus
// 24 is 7, and counting the first hour gives 8. For 6..5, -1 becomes 23, plus 1 is 24, and the
// last remainder makes it 0.
int ShiftLenHours(int from, int to) { return (((to - from) % 24 + 24) % 24 + 1) % 24; }

std::array<int, 3> ShiftLengths(const TSetGlob& g) {
    return {ShiftLenHours(g.Shift1From, g.Shift1To), ShiftLenHours(g.Shift2From, g.Shift2To),
            ShiftLenHours(g.Shift3From, g.Shift3To)};
}

std::array<QString, 3> ShiftLenTexts(const TSetGlob& g) {
    const auto len = ShiftLengths(g);
    std::array<QString, 3> out;
    for (size_t k = 0; k < 3; ++k) out[k] = QString::number(len[k]) + LngWi("Hodin", " hodin");
    return out;
}

QString ShiftSumWarning(const TSetGlob& g) {
    const auto len = ShiftLengths(g);
    const int sum = len[0] + len[1] + len[2];
    // A closed ring can still miss 24. With 6..13, 14..21 and 22..5, moving the start of shift 3
    // to 11 sets the end of shift 2 to 10, and the lengths become 8 + 21 + 19 = 48.
    if (sum == 24) return {};
    return "!!! " + LngWi("PozorCekHod", "pozor - celkem hodin") + " : " + QString::number(sum) + " !!!";
}

QStringList ShiftTimeTexts(const TSetGlob& g) {
    const int from[] = {g.Shift1From, g.Shift2From, g.Shift3From};
    const int to[] = {g.Shift1To, g.Shift2To, g.Shift3To};
    return ShiftLabelsSetTexts(from, to);
}

void SetShiftBoundary(TSetModel& m, TUpDownId id, int p) {
    // Comes before the range checks, so a position that is then rejected marks the area too.
    m.MarkSettingsChanged(1);
    TSetGlob& g = m.D.Glob;
    if (id == TUpDownId::Idle) {
        if (p >= UpDownMin(id) && p <= UpDownMax(id)) g.NoteColorStat = p;
        return;
    }
    if (p < 0 || p > 23) return;
    // Hours wrap at midnight: a start at 0 puts the previous end at 23, an end at 23 the next
    // start at 0.
    const int prev = p == 0 ? 23 : p - 1;
    const int next = p == 23 ? 0 : p + 1;
    for (const TRingStep& s : kRing) {
        if (s.id != id) continue;
        g.*s.stored = p;
        // Only the direct neighbour follows. OdS2 at 15 stores Shift2From 15 and Shift1To 14 and
        // leaves the other four hours alone.
        g.*s.neighbour = s.start ? prev : next;
    }
}

TUpDownEditStep UpDownEditApply(const QString& boxText, int keyCode, bool colourOn, int min, int max, int position) {
    TUpDownEditStep step;
    step.position = position;
    // The fallback 200 lies above both upper limits of UpDownMax, 23 and 100, so it counts as out
    // of range.
    const int v = BoxIntOr(boxText, 200);
    const bool inRange = v >= min && v <= max;
    if (keyCode == kKeyEnter) {
        step.setText = true;
        if (inRange) {
            step.apply = true;
            step.position = v;
            step.text = QString::number(v);
        } else {
            // A rejected entry is replaced by the position still in force, and apply stays false
            // so that nothing is stored.
            step.text = QString::number(position);
        }
        step.setColour = true;
        step.colour = TBoxColour::Normal;
    } else if (colourOn) {
        step.setColour = true;
        step.colour = inRange ? TBoxColour::Lime : TBoxColour::Red;
    }
    return step;
}
