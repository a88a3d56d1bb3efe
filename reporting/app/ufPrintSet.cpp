/*
 * Offers two independent choices, each between fitting a print to the page and keeping its screen
 * size. The constructor builds one radio pair per choice, and saving passes the checked states to
 * PrintSetSave. Each show reads the stored state again through PrintSetShow, so a choice that was
 * cancelled is gone the next time.
 */
#include "reporting/app/ufPrintSet.h"

#include "common/uLanguage.h"
#include "reporting/views/uViewSet.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

TfPrintSet::TfPrintSet(QWidget* parent) : TSettingsDialog(parent) {
    setObjectName("fPrintSet");
    setWindowTitle(u("Nastavení tisků"));
    auto* v = new QVBoxLayout(this);
    // Each group is a radio group of its own: fit the page, or keep the size on the screen.
    auto group = [&](const char* name, const char* caption, const char* fitName, const char* keepName,
                     QRadioButton*& fit, QRadioButton*& keep) {
        auto* g = named<QGroupBox>(this, name, u(caption));
        auto* gv = new QVBoxLayout(g);
        fit = named<QRadioButton>(g, fitName, u("přizpůsobit velikosti tiskárny"));
        keep = named<QRadioButton>(g, keepName, u("zachovat velikost podle obrazovky"));
        gv->addWidget(fit);
        gv->addWidget(keep);
        v->addWidget(g);
        // clicked comes from the user and not from setChecked, so loading the state in showEvent
        // does not count as a change.
        for (QRadioButton* rb : {fit, keep}) connect(rb, &QRadioButton::clicked, this, [this] { EnableSave(); });
    };
    group("gbMain", "Hlavní okno a okno aktivit", "rb1", "rb2", rb1_, rb2_);
    group("gbDetail", "Okna detailů a grafů", "rbA", "rbB", rbA_, rbB_);
    v->addStretch(1);
    v->addLayout(SaveCloseButtons([this] { PrintSetSave(TPrintSetForm{rb1_->isChecked(), rbA_->isChecked()}); }));
    Language->RewriteForm(this);
    resize(360, 240);
}

void TfPrintSet::showEvent(QShowEvent* e) {
    const TPrintSetForm f = PrintSetShow();
    (f.rb1 ? rb1_ : rb2_)->setChecked(true);
    (f.rbA ? rbA_ : rbB_)->setChecked(true);
    // The base class disables the save button, so it runs after the radio buttons are set.
    TSettingsDialog::showEvent(e);
}
