/*
 * Builds the dialog of view options from a table and moves the values between its widgets and a
 * TViewSetForm. The table kSwitches links each check box, by its object name, to a bool of the
 * form, so loading and saving are the same loop run in opposite directions; the two width edits
 * are handled beside it. showEvent() loads the values when the dialog appears, and the callback of
 * the save button fills a new form and passes it to ViewSetSave().
 */
#include "reporting/app/ufViewSet.h"

#include "common/uLanguage.h"
#include "reporting/views/uViewSet.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The switches in the order of the dialog, each with the member of the form it shows.
struct TSwitch {
    // The object name under which check() finds the box again, so it must be unique among the
    // boxes of the dialog.
    const char* name;
    const char* caption;
    // A pointer to a member, bound to no particular form: f.*s.value picks this bool in whichever
    // form f is.
    bool TViewSetForm::*value;
};
// The constructor addresses these entries by index: 0 alone, 1 to 7, the pairs 8 with 9 and 10
// with 11, then 12 to 14. An entry inserted in the middle shifts those after it, so the table and
// the constructor must be changed together.
const TSwitch kSwitches[] = {
    {"chkActToMain", "V hlavním okně zobrazit pod grafem také jméno aktivity", &TViewSetForm::chkActToMain},
    {"chkWinActOnTop", "Okno aktivit vždy nahoře", &TViewSetForm::chkWinActOnTop},
    {"chkAutoAddNewToFilter", "Automaticky přidat nové aktivity", &TViewSetForm::chkAutoAddNewToFilter},
    {"chkWinActShowRunAct", "V okně aktivit zobrazit pouze právě probíhající aktivity",
     &TViewSetForm::chkWinActShowRunAct},
    {"chkWinMainShowRunTvk", "V hlavním okně zobrazit pouze pracoviště, na kterých se právě pracuje",
     &TViewSetForm::chkWinMainShowRunTvk},
    {"chkWinMainShowConTvk", "V hlavním okně zobrazit pouze pracoviště, odpovídající na dotazy Quillon",
     &TViewSetForm::chkWinMainShowConTvk},
    {"chkWinMainHidePickTvk", "V hlavním okně nezobrazovat sběrné pracoviště komunikující přes XML API",
     &TViewSetForm::chkWinMainHidePickTvk},
    {"chkWinMainAverHodShow", "V hlavním okně ukazovat průměrnou dobu cyklu", &TViewSetForm::chkWinMainAverHodShow},
    {"chkFiltLiOptShowAllTvk", "Nabízet všechny existující možnosti", &TViewSetForm::chkFiltLiOptShowAllTvk},
    {"chkFiltLiOptSortTvk", "Setřídit seznam", &TViewSetForm::chkFiltLiOptSortTvk},
    {"chkFiltLiOptShowAllAct", "Nabízet všechny existující možnosti", &TViewSetForm::chkFiltLiOptShowAllAct},
    {"chkFiltLiOptSortAct", "Setřídit seznam", &TViewSetForm::chkFiltLiOptSortAct},
    {"chkWebJsonToFile", "Vytvářet data pro webový server", &TViewSetForm::chkWebJsonToFile},
    {"chkIn2OnMinCnt", "V grafu průběžně vypisovat počet minut souvislého běhu stroje", &TViewSetForm::chkIn2OnMinCnt},
    {"chkExtDbToTvgCli", "Použít externí databázi pro doplnění informacíd do hlavního okna",
     &TViewSetForm::chkExtDbToTvgCli},
};

}  // namespace

TfViewSet::TfViewSet(QWidget* parent) : TSettingsDialog(parent) {
    setObjectName("fViewSet");
    setWindowTitle(u("Možnosti zobrazení"));
    auto* g = new QGridLayout;
    int row = 0;
    // The helpers share row and move it on after each finished line: entry 0 takes row 0, the
    // first width row 1, entries 1 to 7 rows 2 to 8, the filter lists rows 9 and 10, entries 12 to
    // 14 rows 11 to 13, and the second width row 14.
    auto line = [&](QWidget* w) { g->addWidget(w, row++, 0, 1, 3); };
    auto sw = [&](int i) { return named<QCheckBox>(this, kSwitches[i].name, u(kSwitches[i].caption)); };
    auto width = [&](const char* lblName, const char* caption, const char* name) {
        auto* e = named<QLineEdit>(this, name);
        e->setFixedWidth(60);
        g->addWidget(named<QLabel>(this, lblName, u(caption)), row, 0, 1, 2);
        g->addWidget(e, row++, 2);
        return e;
    };
    line(sw(0));
    edtdwGFixCoWix_ = width("lbldwGFixCoWi", "Šířka sloupce se jménem pracoviětě nebo aktivity :", "edtdwGFixCoWix");
    for (int i = 1; i <= 7; ++i) line(sw(i));
    // The two lines of the filter lists: a caption, then its two switches.
    for (int i : {8, 10}) {
        auto* caption = named<QLabel>(this, i == 8 ? "lblFiltTvk" : "lblFiltAct",
                                      u(i == 8 ? "Ve filtrech v seznamech pracovišť" : "Ve filtrech v seznamech aktivit"));
        // The column is made as wide as the longer of the two captions plus 8 pixels, so the
        // second pass may widen it but not narrow it.
        g->setColumnMinimumWidth(0, std::max(g->columnMinimumWidth(0), caption->sizeHint().width() + 8));
        g->addWidget(caption, row, 0);
        g->addWidget(sw(i), row, 1);
        g->addWidget(sw(i + 1), row++, 2);
    }
    for (int i = 12; i <= 14; ++i) line(sw(i));
    edtExtDbToTvgCli_ = width("lblExtDbToTvgCli", "Šířka sloupce, přidaného do pole se jménem pracoviště :",
                              "edtExtDbToTvgCli");
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(SaveCloseButtons([this] {
        TViewSetForm f;
        // f is new, so an option covered by neither the table nor the two edits would reach
        // ViewSetSave() without the value loaded in showEvent().
        for (const TSwitch& s : kSwitches) f.*s.value = check(s.name)->isChecked();
        f.edtdwGFixCoWix = edtdwGFixCoWix_->text();
        f.edtExtDbToTvgCli = edtExtDbToTvgCli_->text();
        ViewSetSave(f);
    }));
    Language->RewriteForm(this);
}

// Gives null for an unknown name, and the callers use the result at once; each name in kSwitches
// therefore needs a box made in the constructor.
QCheckBox* TfViewSet::check(const char* name) const { return findChild<QCheckBox*>(name); }

// Loading here and not in the constructor lets a reopened dialog show the current options and
// forget changes that were not saved.
void TfViewSet::showEvent(QShowEvent* e) {
    const TViewSetForm f = ViewSetShow();
    for (const TSwitch& s : kSwitches) check(s.name)->setChecked(f.*s.value);
    edtdwGFixCoWix_->setText(f.edtdwGFixCoWix);
    edtExtDbToTvgCli_->setText(f.edtExtDbToTvgCli);
    // The base handler runs before EnableSave(), so that the latter has the last word on the
    // button.
    TSettingsDialog::showEvent(e);
    // Saved also without a change.
    EnableSave();
}
