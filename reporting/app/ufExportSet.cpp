/*
 * Builds a settings dialog in which one of nine report types is picked and the options belonging
 * to it are set. Opening it loads the current options through ReportOptionsNow into the controls.
 * A click on a type writes DaySet.ReportType at once and switches the heading texts and the option
 * page, while the options wait in the controls until save hands them to ReportOptionsSave. The rb_
 * array runs parallel to kReportTypes, so an index found in one is used directly in the other.
 */
#include "reporting/app/ufExportSet.h"

#include "common/uAnsiCompat.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uExportSet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Adds a page to the stack and moves the given widgets onto it, top to bottom. The edits and check
// boxes were created with the group box as parent, so setParent takes them over. Pages are later
// addressed by the order of these calls, not by name.
QWidget* page(QStackedWidget* s, const char* name, std::initializer_list<QWidget*> children) {
    auto* p = named<QWidget>(s, name);
    auto* v = new QVBoxLayout(p);
    for (QWidget* c : children) {
        c->setParent(p);
        v->addWidget(c);
    }
    // The stretch takes the spare height, so a page with few controls keeps them at the top.
    v->addStretch(1);
    s->addWidget(p);
    return p;
}

QLabel* note(const char* text) {
    auto* l = new QLabel(u(text));
    l->setWordWrap(true);
    return l;
}

}  // namespace

TfExportSet::TfExportSet(QWidget* parent) : TSettingsDialog(parent) {
    setObjectName("fExportSet");
    setWindowTitle(u("Nastavení sestavy pro filtraci a export"));
    setWindowFlag(Qt::Tool);
    resize(412, 521);
    auto* v = new QVBoxLayout(this);
    v->addWidget(note("Při výběru ve Filtraci - Datum - Od - Do - se přejde do zobrazení dat pomocí tabulky"));
    v->addWidget(note("Obsah tabulky lze zvolit následujícím výběrem."));
    v->addWidget(note("Tabulka se naplní podle nastavení filtrů."));

    auto* types = named<QGroupBox>(this, "gbTypes", u("Výběr sestavy"));
    auto* tv = new QVBoxLayout(types);
    // Button i stands for kReportTypes[i], while the object names count from one: i = 0 gives rb1.
    // The lambda copies i because the loop variable is gone when a click comes.
    for (int i = 0; i < 9; ++i) {
        const std::string name = "rb" + std::to_string(i + 1);
        rb_[i] = named<QRadioButton>(types, name.c_str(), u(kReportTypes[i].Caption));
        tv->addWidget(rb_[i]);
        connect(rb_[i], &QRadioButton::clicked, this, [this, i] { typeChosen(i); });
    }
    v->addWidget(types);

    auto* head = named<QGroupBox>(this, "gbHead", u("Hlavička sestavy :"));
    auto* hv = new QVBoxLayout(head);
    lbl2_ = named<QLabel>(head, "lbl2");
    lbl2_->setWordWrap(true);
    lbl4_ = named<QLabel>(head, "lbl4");
    lbl4_->setWordWrap(true);
    hv->addWidget(lbl2_);
    hv->addWidget(lbl4_);
    v->addWidget(head);

    auto* special = named<QGroupBox>(this, "gbSpecial", u("Speciální nastavení sestavy"));
    auto* sv = new QVBoxLayout(special);
    pgc1_ = named<QStackedWidget>(special, "pgc1");
    edt1_ = named<QLineEdit>(special, "edt1");
    edt2_ = named<QLineEdit>(special, "edt2");
    edt3x_ = named<QLineEdit>(special, "edt3x");
    chk1_ = named<QCheckBox>(special, "chk1", u("Celkový součet prostojů"));
    chk2_ = named<QCheckBox>(special, "chk2", u("Exportovat také poznámky"));
    chk3_ = named<QCheckBox>(special, "chk3", u("Hledat souběžné obsluhy více pracovišť"));
    chk4_ = named<QCheckBox>(special, "chk4", u("Přidat sloupec s ID aktivity typu Obsluha"));
    chk5_ = named<QCheckBox>(special, "chk5", u("Přidat sloupec s ID souběžné Obsluhy více pracovišť"));
    chk6_ = named<QCheckBox>(special, "chk6", u("Do sestavy přidat také chybné a neúplné záznamy"));
    chk7_ = named<QCheckBox>(special, "chk7", u("Po hodinách"));
    chk8_ = named<QCheckBox>(special, "chk8", u("Přidat sloupec s délkami aktivit"));
    // The order of these six calls fixes the stack indexes that typeChosen relies on:
    // ReportOptionsPage 1 means ts1 at index 0, and 6 means ts6 at index 5. A page inserted
    // between them would shift those after it.
    page(pgc1_, "ts1", {note("bez speciálního nastavení")});
    minutePage_ = page(pgc1_, "ts2",
                       {note("Maximální počet řádek zobrazené sestavy"), edt1_, chk2_,
                        note("U velkých sestav ovlivní rychlost zobrazení"), note("Nastavení nemá vliv na export sestav")});
    page(pgc1_, "ts3",
         {chk1_, note("Sloupce pouze se součty"), edt2_, note("Sloupce s četností a se součty"), edt3x_,
          note("Zadejte jména aktivit oddělená čárkou")});
    page(pgc1_, "ts4", {chk3_, chk4_, chk5_, chk6_});
    page(pgc1_, "ts5", {chk7_});
    page(pgc1_, "ts6", {chk8_});
    sv->addWidget(pgc1_);
    v->addWidget(special, 1);
    v->addLayout(SaveCloseButtons([this] { save(); }));

    // textEdited and clicked are not emitted by setText and setChecked, so loading the controls in
    // showEvent does not count as a change.
    for (QLineEdit* e : {edt1_, edt2_, edt3x_}) connect(e, &QLineEdit::textEdited, this, [this] { EnableSave(); });
    for (QCheckBox* c : {chk1_, chk2_, chk3_, chk4_, chk5_, chk6_, chk7_, chk8_})
        connect(c, &QCheckBox::clicked, this, [this] { EnableSave(); });
}

void TfExportSet::showEvent(QShowEvent* e) {
    const TReportOptions o = ReportOptionsNow();
    edt1_->setText(o.BroMaxLi);
    edt2_->setText(o.IdentHedSum);
    edt3x_->setText(o.IdentHedCntSum);
    chk1_->setChecked(o.IdentSumCol);
    chk2_->setChecked(o.NoteToo);
    chk3_->setChecked(o.ParIndepWPlac);
    chk4_->setChecked(o.AddColIdAct);
    chk5_->setChecked(o.AddColParAct);
    chk6_->setChecked(o.AddLiActTypeErr);
    chk7_->setChecked(o.BasicAfterHours);
    chk8_->setChecked(o.ByActAddDuration);
    // A type missing from the table gives an index below 0 and the first button is checked; that
    // alone leaves DaySet.ReportType as it is.
    const int i = ReportTypeIndex(DaySet.ReportType);
    rb_[i < 0 ? 0 : i]->setChecked(true);
    // setChecked emits no clicked signal, so the texts and the page are refreshed here; -1 means
    // that no new type is chosen.
    typeChosen(-1);
    TSettingsDialog::showEvent(e);
}

void TfExportSet::typeChosen(int index) {
    if (index >= 0) {
        // The type is in force at once, also when the dialog is closed without saving.
        DaySet.ReportType = kReportTypes[index].Value;
        EnableSave();
    }
    const AnsiString& type = DaySet.ReportType;
    lbl2_->setText(ReportColumnsPreview(type));
    lbl4_->setText(ReportColumnsNote(type));
    pgc1_->setCurrentIndex(ReportOptionsPage(type) - 1);
    // Disabling the page disables the controls on it, so the row limit and the notes option can be
    // edited only while this type is chosen.
    minutePage_->setEnabled(type == "ReportByMinutes");
}

// Collects the options of all pages, not just the visible one, so those of the other types are
// passed on as loaded or edited.
void TfExportSet::save() {
    int checked = 0;
    // Radio buttons in one group box exclude each other, so at most one matches; with none
    // checked, index 0 stands.
    for (int i = 0; i < 9; ++i)
        if (rb_[i]->isChecked()) checked = i;
    TReportOptions o;
    o.BroMaxLi = edt1_->text();
    o.IdentHedSum = edt2_->text();
    o.IdentHedCntSum = edt3x_->text();
    o.IdentSumCol = chk1_->isChecked();
    o.NoteToo = chk2_->isChecked();
    o.ParIndepWPlac = chk3_->isChecked();
    o.AddColIdAct = chk4_->isChecked();
    o.AddColParAct = chk5_->isChecked();
    o.AddLiActTypeErr = chk6_->isChecked();
    o.BasicAfterHours = chk7_->isChecked();
    o.ByActAddDuration = chk8_->isChecked();
    ReportOptionsSave(kReportTypes[checked].Value, o);
}
