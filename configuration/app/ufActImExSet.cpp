/*
 * Builds a modal dialog for export and import settings: two tabs generated from CSV column tables
 * and one of common choices. Making the controls also fills bindings_ with pairs of functions that
 * copy values from the settings to the screen and back. FormShow keeps a copy of the settings and
 * runs the show halves; Taken starts from that copy and runs the take halves, so FormShow has to
 * come first. Run ties these together and saves an accepted result.
 */
#include "configuration/app/ufActImExSet.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// The record type of a column table selects the defaults it edits: TTvkImportRec gives
// TvkImportDef and every other type falls to ActImportDef, so a third record type would need its
// own branch.
template <typename Def>
Def& defaults(TActImExSettings& s) {
    if constexpr (std::is_same_v<Def, TTvkImportRec>) return s.TvkImportDef;
    else return s.ActImportDef;
}
template <typename Def>
const Def& defaults(const TActImExSettings& s) {
    return defaults<Def>(const_cast<TActImExSettings&>(s));
}

// Gives the start of the switch array, which callers index with a column's Slot. The bare pointer
// carries no length, so a Slot must lie within the array of its kind.
bool* switches(TActImExSettings& s, bool activities) {
    return activities ? s.ActivityExportCols.data() : s.WorkPlaceExportCols.data();
}

// A row of radios in a box of its own, so that each row is exclusive by itself.
std::vector<QRadioButton*> radioRow(QWidget* parent, const char* names, const char* captions) {
    auto* box = new QWidget(parent);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    const QStringList n = QString(names).split('|');
    const QStringList c = u8(captions).split('|');
    std::vector<QRadioButton*> out;
    for (qsizetype i = 0; i < n.size(); ++i) {
        // Three names with two captions leave the third radio without text. The returned order
        // follows the names, and callers pair it with c.Values by index.
        auto* r = NamedRadio(box, n[i].toLatin1().constData(), i < c.size() ? c[i] : QString());
        h->addWidget(r);
        out.push_back(r);
    }
    h->addStretch(1);
    return out;
}

}  // namespace

TfActImExSet::TfActImExSet(QWidget* parent)
    : TSetDialog(parent, "fActImExSet", u8("Nastavení exportu a importu")) {
    StornoButton()->setObjectName("btnCancel");
    pages_ = new QTabWidget(this);
    pages_->setObjectName("pgcMain");
    Body()->addWidget(pages_);
    // The order matters: workplaces become tab 0 and activities tab 1, the indexes that FormShow
    // selects.
    columnPage(UnitCsvColumns(), false);
    columnPage(ActivityCsvColumns(), true);
    commonPage();
    resize(820, 640);
    Translate();
}

// Lays out one tab from a column table. A column without a default becomes a tick box on the
// Export sub-tab; one with a default becomes a row of the scrolled grid, with its switch, an
// editor and a description. The Import sub-tab only states the fixed rules as text.
template <typename Rec, typename Def>
void TfActImExSet::columnPage(const std::vector<TCsvColumn<Rec, Def>>& columns, bool activities) {
    QVBoxLayout* v = AddPage(pages_, activities ? "tsAct" : "tsTvk", activities ? u8("Aktivity") : u8("Pracoviště"));
    QWidget* page = pages_->widget(pages_->count() - 1);
    const QString prefix = activities ? "Act" : "Tvk";

    auto* sub = new QTabWidget(page);
    sub->setObjectName(activities ? "pgcAct" : "pgcTvk");
    QVBoxLayout* exp = AddPage(sub, activities ? "tsActExp" : "tsTvkExp", "Export");
    QVBoxLayout* imp = AddPage(sub, activities ? "tsActImp" : "tsTvkImp", "Import");
    // The third rule is for activities only; for workplaces it is null and the loop passes over
    // it.
    const char* rules[] = {
        activities ? "Název - pokud chybí bude Act a číslo řádku" : "Název - pokud chybí bude Prac a číslo řádku",
        "Skupiny - pokud chybí bude skupina \"Nezařazené\"",
        activities ? "Kód pro začátek - pokud chybí bude stejný jako název aktivity" : nullptr};
    for (const char* r : rules)
        if (r) imp->addWidget(new QLabel(u8(r), page));
    v->addWidget(sub);

    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    auto* table = new QWidget(scroll);
    auto* grid = new QGridLayout(table);
    const char* heads[] = {"Sloupec", "Export", "Výchozí hodnota pro import", "Popis"};
    for (int c = 0; c < 4; ++c) {
        auto* h = new QLabel("<b>" + u8(heads[c]) + "</b>", table);
        grid->addWidget(h, 0, c);
    }
    int row = 1;
    for (const auto& c : columns) {
        if (!c.Switch) continue;  // read by the import, never written: nothing to set
        const size_t slot = static_cast<size_t>(c.Slot);
        auto* check = NamedCheck(table, ("chk" + prefix + c.Key).toLatin1().constData(), QString());
        // These functions run after the loop has ended, so they capture the widget pointer and the
        // slot by value. The const_cast serves the shared helper; showing only reads the switch.
        bindings_.push_back({[check, slot, activities](const TActImExSettings& s) {
                                 check->setChecked(switches(const_cast<TActImExSettings&>(s), activities)[slot]);
                             },
                             [check, slot, activities](TActImExSettings& s) {
                                 switches(s, activities)[slot] = check->isChecked();
                             }});
        if (std::holds_alternative<std::monostate>(c.Default)) {
            // Name, groups and the begin code: exported or not, their import has fixed rules.
            check->setText(QString(c.Key) + " - " + u8(c.Description));
            // Adding the box to this layout moves it out of the grid's widget. The continue skips
            // the row count, so no empty grid row is left behind.
            exp->addWidget(check);
            continue;
        }
        grid->addWidget(new QLabel(c.Key, table), row, 0);
        grid->addWidget(check, row, 1);
        grid->addWidget(new QLabel(u8(c.Description), table), row, 3);
        // c.Default holds a pointer to a member of Def, whose type picks the editor: two radios
        // for bool, radios or a text box for int32_t, a text box for double and AnsiString.
        std::visit(
            [&](auto f) {
                using F = decltype(f);
                if constexpr (std::is_same_v<F, bool Def::*>) {
                    const auto r = radioRow(table, c.Controls, c.Captions);
                    grid->addWidget(r[0]->parentWidget(), row, 2);
                    bindings_.push_back({[r, f](const TActImExSettings& s) {
                                             const bool on = defaults<Def>(s).*f;
                                             r[0]->setChecked(on);
                                             // Both calls are needed: Qt does not let
                                             // setChecked(false) clear the ticked radio of an
                                             // exclusive row, so going from true to false works
                                             // only by ticking the other one.
                                             r[1]->setChecked(!on);
                                         },
                                         [r, f](TActImExSettings& s) { defaults<Def>(s).*f = r[0]->isChecked(); }});
                } else if constexpr (std::is_same_v<F, int32_t Def::*>) {
                    // A bar in the control names means a fixed choice with one radio for each
                    // name; a single name means a typed number.
                    if (QString(c.Controls).contains('|')) {
                        const auto r = radioRow(table, c.Controls, c.Captions);
                        grid->addWidget(r[0]->parentWidget(), row, 2);
                        const auto values = c.Values;
                        // The work modes (1 or 2) show any other value as 2 and keep it while
                        // neither is ticked; the other choices take 0 then.
                        const bool workMode = values[0] == 1 && values[1] == 2;
                        bindings_.push_back(
                            {[r, f, values, workMode](const TActImExSettings& s) {
                                 const int v = defaults<Def>(s).*f;
                                 bool any = false;
                                 for (size_t i = 0; i < r.size(); ++i) {
                                     r[i]->setChecked(values[i] == v);
                                     any = any || values[i] == v;
                                 }
                                 // With values 1 and 2, a stored 0 matches neither, so the second
                                 // radio is ticked and a later take stores 2.
                                 if (!any && workMode) r[1]->setChecked(true);
                             },
                             [r, f, values, workMode](TActImExSettings& s) {
                                 int32_t& v = defaults<Def>(s).*f;
                                 // Clearing first makes 0 the result when nothing is ticked, as
                                 // after showing a value that matches no radio in a new dialog.
                                 if (!workMode) v = 0;
                                 for (size_t i = 0; i < r.size(); ++i)
                                     if (r[i]->isChecked()) v = values[i];
                             }});
                    } else {
                        QLineEdit* e = NamedEdit(table, c.Controls, 160);
                        grid->addWidget(e, row, 2);
                        // Taken starts from the shown settings, so the value passed along with the
                        // text is the one the field had when shown.
                        bindings_.push_back(
                            {[e, f](const TActImExSettings& s) { e->setText(QString::number(defaults<Def>(s).*f)); },
                             [e, f](TActImExSettings& s) { defaults<Def>(s).*f = TakeIntText(e->text(), defaults<Def>(s).*f); }});
                    }
                } else if constexpr (std::is_same_v<F, double Def::*>) {
                    QLineEdit* e = NamedEdit(table, c.Controls, 160);
                    grid->addWidget(e, row, 2);
                    bindings_.push_back(
                        {[e, f](const TActImExSettings& s) { e->setText(Wi(AnFloatToStr(defaults<Def>(s).*f))); },
                         [e, f](TActImExSettings& s) { defaults<Def>(s).*f = TakeRealText(e->text(), defaults<Def>(s).*f); }});
                } else if constexpr (std::is_same_v<F, AnsiString Def::*>) {
                    QLineEdit* e = NamedEdit(table, c.Controls, 160);
                    grid->addWidget(e, row, 2);
                    // Unlike the number editors, this one replaces the field with the converted
                    // text without passing the old value along.
                    bindings_.push_back({[e, f](const TActImExSettings& s) { e->setText(Wi(defaults<Def>(s).*f)); },
                                         [e, f](TActImExSettings& s) { defaults<Def>(s).*f = An(e->text()); }});
                }
            },
            c.Default);
        ++row;
    }
    grid->setColumnStretch(3, 1);
    // row is now one past the last filled row, and stretching that empty row pushes the others up:
    // with rows 1 and 2 filled, row 3 takes the spare height.
    grid->setRowStretch(row, 1);
    exp->addStretch(1);
    imp->addStretch(1);
    scroll->setWidget(table);
    v->addWidget(scroll, 1);
}

void TfActImExSet::commonPage() {
    QVBoxLayout* v = AddPage(pages_, "tsCommon", u8("Společné nastavení"));
    QWidget* page = pages_->widget(pages_->count() - 1);

    QGroupBox* exp = NamedGroup(page, "gbExport", "Export");
    auto* ev = new QVBoxLayout(exp);
    QRadioButton* all = NamedRadio(exp, "rbtHeAeAll", u8("exportovat všechny - zatržené i nezatržené záznamy"));
    QRadioButton* che = NamedRadio(exp, "rbtHeAeChe", u8("exportovat pouze vybrané (zatržené) záznamy"));
    ev->addWidget(all);
    ev->addWidget(che);
    v->addWidget(exp);

    QGroupBox* imp = NamedGroup(page, "gbImport", "Import");
    auto* iv = new QVBoxLayout(imp);
    QCheckBox* addNew = NamedCheck(imp, "chkHiAiAddNew", u8("Nově přidaný záznam při importu automaticky vybrat (zatrhnout)"));
    // This pair has another group box as parent than the export pair, so the two choices do not
    // untick each other.
    QRadioButton* duplAdd = NamedRadio(imp, "rbiDuplAdd", u8("záznam se stejným názvem přidat s názvem doplněným o \"-duplicita\""));
    QRadioButton* duplRepl = NamedRadio(imp, "rbiDuplRepl", u8("přepsat původní záznam importovaným záznamem"));
    QCheckBox* addDupl = NamedCheck(imp, "chkAddDupl", u8("Přidaný duplicitní záznam nevybírat (nezatrhnout)"));
    for (QWidget* w : std::initializer_list<QWidget*>{addNew, duplAdd, duplRepl, addDupl}) iv->addWidget(w);
    v->addWidget(imp);

    QGroupBox* legend = NamedGroup(page, "gbLegend", u8("Barvy importovaných záznamů"));
    auto* lv = new QVBoxLayout(legend);
    const struct {
        const char* text;
        uint8_t impTyp;
    } lines[] = {{"Nově přidané záznamy - zeleně", 1},
                 {"Záznamy se stejným názvem (duplicitní) - modře", 2},
                 {"Záznamy které byly při importu přenastaveny - hnědě", 3},
                 {"Potvrzením importu obarvení zmizí (text bude černě)", 0},
                 {"Zrušením importu budou nově přidané záznamy vymazány a přepsané vráceny do původního stavu", 0},
                 {"Uložit lze pouze potvrzené (černý text) záznamy", 0}};
    for (const auto& l : lines) {
        auto* label = new QLabel(u8(l.text), legend);
        // A style sheet colour needs six hex digits, so the number is padded with zeros: 255 would
        // become #0000ff. Lines with impTyp 0 keep the normal text colour.
        if (l.impTyp)
            label->setStyleSheet(QString("color: #%1; font-weight: bold;").arg(PendingRgb(l.impTyp), 6, 16, QChar('0')));
        lv->addWidget(label);
    }
    v->addWidget(legend);
    v->addStretch(1);

    // One entry serves the whole page. Of each radio pair only the first is read back, since the
    // pair is exclusive and the second is its opposite.
    bindings_.push_back({[=](const TActImExSettings& s) {
                             all->setChecked(s.AllOrChe);
                             che->setChecked(!s.AllOrChe);
                             addNew->setChecked(s.AddNewChe);
                             duplAdd->setChecked(s.DuplAddOrRepl);
                             duplRepl->setChecked(!s.DuplAddOrRepl);
                             addDupl->setChecked(s.AddDuplChe);
                         },
                         [=](TActImExSettings& s) {
                             s.AllOrChe = all->isChecked();
                             s.AddNewChe = addNew->isChecked();
                             s.DuplAddOrRepl = duplAdd->isChecked();
                             s.AddDuplChe = addDupl->isChecked();
                         }});
}

void TfActImExSet::FormShow(const TActImExSettings& s, bool activityPage) {
    // Kept as the base for Taken, so settings that have no control here come back unchanged.
    shown_ = s;
    for (const auto& b : bindings_) b.show(s);
    pages_->setCurrentIndex(activityPage ? 1 : 0);
}

TActImExSettings TfActImExSet::Taken() const {
    TActImExSettings s = shown_;
    for (const auto& b : bindings_) b.take(s);
    // The workplace mode leaves here as 0, 1 or 2 whatever was shown or entered; 3 or -1 becomes
    // 0.
    if (s.TvkImportDef.No012WorkMode < 0 || s.TvkImportDef.No012WorkMode > 2) s.TvkImportDef.No012WorkMode = 0;
    return s;
}

// Returns whether the dialog was accepted, not whether the file was written. A cancel leaves s
// untouched. After acceptance s has the new values even if saving fails; the user then sees an
// error naming the file, and the result is still true.
bool TfActImExSet::Run(QWidget* parent, TActImExSettings& s, const QString& appIniPath, bool activityPage) {
    TfActImExSet d(parent);
    d.FormShow(s, activityPage);
    if (d.exec() != QDialog::Accepted) return false;
    s = d.Taken();
    if (!SaveActImExSettings(appIniPath, s)) {
        plat::PromptRequest e;
        e.caption = QApplication::applicationName();
        e.text = LngWi("NelzeZapisovatDo", "Nelze zapisovat do souboru ") + appIniPath;
        e.icon = plat::PromptIcon::Error;
        plat::prompt().ask(e);
    }
    return true;
}
