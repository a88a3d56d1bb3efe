/*
 * Builds the dialog in which a filter template is named, looked into, written or deleted; the
 * files themselves are handled by the functions of uTemplate. The text of the name box drives the
 * rest: nameChanged() runs on each change of it and, for an existing template, fills the switches
 * and the list of parts, whose selection in turn makes partChosen() fill the table. save() goes
 * the other way and packs the switches into a TTemplateParts. The switches exclude one another
 * through the user's clicks only, so values loaded from a template are shown exactly as they are.
 */
#include "reporting/app/ufTemplate.h"

#include "common/uTvgGlob.h"
#include "platform/Prompt.h"
#include "reporting/app/ufNamed.h"
#include "reporting/data/uDayViews.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uTemplate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfTemplate::TfTemplate(QWidget* parent) : QDialog(parent) {
    setObjectName("fTemplate");
    setWindowTitle(u("Monitor výroby - Šablony"));
    resize(720, 480);
    auto* v = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(u("Výběr šablony uložené v souboru"), this), 0, 0);
    cbbTempIni_ = named<QComboBox>(this, "cbbTempIni");
    // Editable, because typing a name that is not in the list is how a new template is made.
    cbbTempIni_->setEditable(true);
    cbbTempIni_->addItems(TemplateNames());
    // Adding items to an empty combo box selects the first one; -1 takes that back, so the dialog
    // opens without a name.
    cbbTempIni_->setCurrentIndex(-1);
    top->addWidget(cbbTempIni_, 0, 1);
    lbl4_ = named<QLabel>(this, "lbl4", u("Jméno nesmí obsahovat znaky  \" ' * / : < > ? \\ |  ani .."));
    lbl4_->setStyleSheet("color: red;");
    lbl4_->hide();
    lbl5_ = named<QLabel>(this, "lbl5", u("Vyberte jméno nebo zadejte text"));
    lbl12_ = named<QLabel>(this, "lbl12");
    top->addWidget(lbl4_, 1, 1);
    top->addWidget(lbl5_, 2, 0, 1, 2);
    top->addWidget(lbl12_, 3, 0, 1, 2);
    v->addLayout(top);

    auto* mid = new QHBoxLayout;
    auto* holds = named<QGroupBox>(this, "pgc2", u("Šablona v souboru obsahuje části:"));
    auto* hv = new QVBoxLayout(holds);
    lbl8_ = named<QLabel>(holds, "lbl8");
    cbb1_ = named<QComboBox>(holds, "cbb1");
    sg1_ = named<QTableWidget>(holds, "sg1");
    sg1_->setColumnCount(2);
    sg1_->setHorizontalHeaderLabels({u("Název"), u("Stav")});
    sg1_->verticalHeader()->hide();
    sg1_->horizontalHeader()->setStretchLastSection(true);
    hv->addWidget(lbl8_);
    hv->addWidget(new QLabel(u("Zobrazit vybranou část šablony do tabulky :"), holds));
    hv->addWidget(cbb1_);
    hv->addWidget(sg1_, 1);
    mid->addWidget(holds, 1);

    auto* sw = named<QGroupBox>(this, "pgc3", u("Do souboru uloží zatržené části formuláře Filtrace"));
    auto* sv = new QGridLayout(sw);
    chk1denDate_ = named<QCheckBox>(sw, "chk1denDate", u("1 den    datum"));
    chk1denRelat_ = named<QCheckBox>(sw, "chk1denRelat", u("1 den"));
    cbb1DenRelat_ = named<QComboBox>(sw, "cbb1DenRelat");
    // save() passes on the position in this list as Day1RelatNdx and nameChanged() sets it back, 0
    // for "dnes" and 1 for "včera", so the entries must keep their order.
    cbb1DenRelat_->addItems({u("dnes"), u("včera")});
    chkOdDoDate_ = named<QCheckBox>(sw, "chkOdDoDate", u("Od - Do    datum"));
    chkOdDoRelat_ = named<QCheckBox>(sw, "chkOdDoRelat", u("Od - Do"));
    cbbOdDoRelat_ = named<QComboBox>(sw, "cbbOdDoRelat");
    cbbOdDoRelat_->addItems({u("dnes"), u("včera"), u("tento týden"), u("minulý týden"), u("tento měsíc"),
                             u("minulý měsíc"), u("tento rok"), u("minulý rok")});
    // Index 2 preselects "tento týden". save() passes the index on whether or not chkOdDoRelat_ is
    // ticked.
    cbbOdDoRelat_->setCurrentIndex(2);
    chkCas_ = named<QCheckBox>(sw, "chkCas", u("Čas - 24h/směna/časový úsek"));
    chkTvkSel_ = named<QCheckBox>(sw, "chkTmpTvkSel", u("Výběr pracovišť - jednotlivě"));
    chkTvkGrp_ = named<QCheckBox>(sw, "chkTmpTvkGrp", u("Výběr pracovišť - po skupinách"));
    chkActSel_ = named<QCheckBox>(sw, "chkTmpActSel", u("Výběr aktivit - jednotlivě"));
    chkActGrp_ = named<QCheckBox>(sw, "chkTmpActGrp", u("Výběr aktivit - po skupinách"));
    sv->addWidget(chk1denDate_, 0, 0, 1, 2);
    sv->addWidget(chk1denRelat_, 1, 0);
    sv->addWidget(cbb1DenRelat_, 1, 1);
    sv->addWidget(chkOdDoDate_, 2, 0, 1, 2);
    sv->addWidget(chkOdDoRelat_, 3, 0);
    sv->addWidget(cbbOdDoRelat_, 3, 1);
    sv->addWidget(chkCas_, 4, 0, 1, 2);
    sv->addWidget(chkTvkSel_, 5, 0, 1, 2);
    sv->addWidget(chkTvkGrp_, 6, 0, 1, 2);
    sv->addWidget(chkActSel_, 7, 0, 1, 2);
    sv->addWidget(chkActGrp_, 8, 0, 1, 2);
    mid->addWidget(sw);
    v->addLayout(mid, 1);

    auto* bottom = new QHBoxLayout;
    auto* del = named<QPushButton>(this, "btn11", u("Smazat vybranou šablonu"));
    lbl13_ = named<QLabel>(this, "lbl13");
    btnSave_ = named<QPushButton>(this, "btnTemplSave", u("Uložit"));
    btnSave_->setEnabled(false);
    bottom->addWidget(del);
    bottom->addStretch(1);
    bottom->addWidget(lbl13_);
    bottom->addWidget(btnSave_);
    v->addLayout(bottom);

    // The start switches: today's filter with its day, time and workplaces one by one.
    chk1denDate_->setChecked(true);
    chkCas_->setChecked(true);
    chkTvkSel_->setChecked(true);
    // Read once, when the dialog is built; a later change of the activity view does not alter the
    // tick.
    const bool act = DayViews().ActivityViewVisible();
    chkActSel_->setChecked(act);

    // The signals are connected only now, when the widgets that the handlers touch exist and the
    // first filling of the boxes is over.
    connect(cbbTempIni_, &QComboBox::editTextChanged, this, [this] { nameChanged(); });
    connect(cbb1_, &QComboBox::currentIndexChanged, this, [this] { partChosen(); });
    // clicked comes from the user, unlike toggled, so the setChecked() calls in daySwitch() and
    // nameChanged() do not start this handler again.
    for (QCheckBox* c : {chk1denDate_, chk1denRelat_, chkOdDoDate_, chkOdDoRelat_})
        connect(c, &QCheckBox::clicked, this, [this, c] { daySwitch(c); });
    // After a click at most one of the two is on: ticking one clears the other, while unticking
    // one leaves the other alone, so both may be off.
    auto pair = [this](QCheckBox* a, QCheckBox* b) {
        connect(a, &QCheckBox::clicked, this, [b](bool on) {
            if (on) b->setChecked(false);
        });
        connect(b, &QCheckBox::clicked, this, [a](bool on) {
            if (on) a->setChecked(false);
        });
    };
    pair(chkTvkSel_, chkTvkGrp_);
    pair(chkActSel_, chkActGrp_);
    connect(btnSave_, &QPushButton::clicked, this, [this] { save(); });
    connect(del, &QPushButton::clicked, this, [this] {
        TemplateDelete(name());
        plat::ShowMessage(windowTitle(), u("Šablona odstraněna"), plat::PromptIcon::Information);
        // The list is read again so that it matches the files. Emptying the text of the box also
        // runs nameChanged(), which clears the parts and the table of the template that was shown.
        cbbTempIni_->clear();
        cbbTempIni_->addItems(TemplateNames());
        cbbTempIni_->setCurrentIndex(-1);
    });
}

QString TfTemplate::name() const { return cbbTempIni_->currentText(); }

// Keeps the four day switches exclusive. The clicked box already has its new state here: ticking
// chkOdDoDate_ leaves it on and clears the other three, while unticking it makes "on" false and
// clears all four, so no day at all is a possible choice.
void TfTemplate::daySwitch(QCheckBox* chosen) {
    const bool on = chosen->isChecked();
    for (QCheckBox* c : {chk1denDate_, chk1denRelat_, chkOdDoDate_, chkOdDoRelat_}) c->setChecked(on && c == chosen);
}

// Runs for each keystroke, so it must cope with half-typed names. The parts and the table are
// emptied first, and an invalid name ends the method before a path is made from it.
void TfTemplate::nameChanged() {
    const QString n = name();
    const bool valid = TemplateNameValid(n);
    // The warning stays hidden for an empty box, where there is nothing yet to correct.
    lbl4_->setVisible(!n.isEmpty() && !valid);
    btnSave_->setEnabled(valid);
    cbb1_->clear();
    lbl8_->clear();
    sg1_->setRowCount(0);
    if (!valid) return;
    lbl12_->setText(u("Jméno souboru : ") + TemplatePath(n));
    const TTemplateInfo t = TemplateInfo(n);
    lbl5_->setText(t.Status);
    lbl13_->setText(t.Exists ? u("Přepsat vybraný soubor") : u("Vytvořit nový soubor"));
    // For a name without a file the switches keep their present ticks, so a choice made before
    // typing the name is not lost.
    if (!t.Exists) return;
    lbl8_->setText(t.Parts);
    // Filling the empty list selects its first part, which runs partChosen(), so the table shows
    // that part without a click.
    cbb1_->addItems(t.PartItems);
    const TTemplateParts& s = t.Switches;
    chk1denDate_->setChecked(s.Day1Date);
    chk1denRelat_->setChecked(s.Day1Relat);
    cbb1DenRelat_->setCurrentIndex(s.Day1RelatNdx);
    chkOdDoDate_->setChecked(s.OdDoDate);
    chkOdDoRelat_->setChecked(s.OdDoRelat);
    cbbOdDoRelat_->setCurrentIndex(s.OdDoRelatNdx);
    chkCas_->setChecked(s.Time);
    chkTvkSel_->setChecked(s.TvkSel);
    chkTvkGrp_->setChecked(s.TvkGrp);
    chkActSel_->setChecked(s.ActSel);
    chkActGrp_->setChecked(s.ActGrp);
}

// Also runs when nameChanged() clears a filled list; the part's text is empty then, and
// nameChanged() sets the table to no rows afterwards.
void TfTemplate::partChosen() {
    const auto rows = TemplatePartRows(name(), cbb1_->currentText());
    // The rows must exist before setItem() can fill them. The table owns the items and deletes
    // those it replaces.
    sg1_->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        sg1_->setItem(static_cast<int>(r), 0, new QTableWidgetItem(rows[r].first));
        sg1_->setItem(static_cast<int>(r), 1, new QTableWidgetItem(rows[r].second));
    }
}

// Reached only through the button, which nameChanged() enables for valid names alone, so the name
// is not checked again here.
void TfTemplate::save() {
    TTemplateParts p;
    p.Day1Date = chk1denDate_->isChecked();
    p.Day1Relat = chk1denRelat_->isChecked();
    p.Day1RelatNdx = cbb1DenRelat_->currentIndex();
    p.OdDoDate = chkOdDoDate_->isChecked();
    p.OdDoRelat = chkOdDoRelat_->isChecked();
    p.OdDoRelatNdx = cbbOdDoRelat_->currentIndex();
    p.Time = chkCas_->isChecked();
    p.TvkSel = chkTvkSel_->isChecked();
    p.TvkGrp = chkTvkGrp_->isChecked();
    p.ActSel = chkActSel_->isChecked();
    p.ActGrp = chkActGrp_->isChecked();
    // On failure the dialog stays open with its switches untouched; only a successful save closes
    // it as accepted.
    if (!TemplateSaveFilter(name(), p)) return;
    plat::ShowMessage(windowTitle(), u("Šablona uložena"), plat::PromptIcon::Information);
    accept();
}
