/*
 * Edits the user menu: its caption, its item count, and the name, order and command of the items.
 * The item combo box is the working copy of the name list, and its order is the menu order;
 * adding, moving and renaming change only that copy until save passes it to ExtProgSaveSettings.
 * The position combo box follows it, with index n in both meaning the same item. Only the path of
 * the item on display is held, so a changed path has to be saved before another item is chosen.
 */
#include "reporting/app/ufExtProgSet.h"

#include "common/uAnsiCompat.h"
#include "common/uNameCheck.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "reporting/app/ufNamed.h"
#include "reporting/views/uExtProg.h"
#include "reporting/views/uTarvexIni.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TfExtProgSet::TfExtProgSet(QWidget* parent) : QDialog(parent) {
    setObjectName("fExtProgSet");
    setWindowTitle(u("Spouštění dalších programů"));
    resize(560, 360);
    auto* v = new QVBoxLayout(this);

    auto* menu = named<QGroupBox>(this, "gbMenu", u("Nastavení menu"));
    auto* mf = new QFormLayout(menu);
    edtExecMainItem_ = named<QLineEdit>(menu, "edtExecMainItem");
    cbbExecItemList_ = named<QComboBox>(menu, "cbbExecItemList");
    edtExecItemLen_ = named<QLineEdit>(menu, "edtExecItemLen");
    auto* add = named<QPushButton>(menu, "btn3", u("Přidat novou prázdnou položku na konec seznamu"));
    mf->addRow(u("Název menu"), edtExecMainItem_);
    mf->addRow(u("Výběr položky k editaci"), cbbExecItemList_);
    mf->addRow(u("Počet položek v menu"), edtExecItemLen_);
    mf->addRow(QString(), add);
    v->addWidget(menu);

    auto* item = named<QGroupBox>(this, "gbItem", u("Nastavení jednotlivých položek - programů"));
    auto* itf = new QFormLayout(item);
    edtExecMenuName_ = named<QLineEdit>(item, "edtExecMenuName");
    cbbExecMenuPos_ = named<QComboBox>(item, "cbbExecMenuPos");
    edtExecPath_ = named<QLineEdit>(item, "edtExecPath");
    auto* browse = named<QPushButton>(item, "btn1", "...");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edtExecPath_, 1);
    pathRow->addWidget(browse);
    itf->addRow(u("Jméno položky v menu"), edtExecMenuName_);
    itf->addRow(u("Pořadí položky v menu"), cbbExecMenuPos_);
    itf->addRow(u("Jméno programu / Příkazová řádka / Http get"), pathRow);
    itf->addRow(named<QLabel>(item, "lbl7", u("Je třeba postupně uložit všechny položky")));
    v->addWidget(item);

    lbl8_ = named<QLabel>(this, "lbl8");
    v->addWidget(lbl8_);
    auto* row = new QHBoxLayout;
    auto* saveBtn = named<QPushButton>(this, "btn2", u("Uložit nastavení"));
    auto* close = named<QPushButton>(this, "btnClose", u("Zavřít okno"));
    row->addStretch(1);
    row->addWidget(saveBtn);
    row->addWidget(close);
    v->addLayout(row);

    // activated is emitted only for a choice by the user, not for setCurrentIndex, so the slots
    // can move both combo boxes without calling each other.
    connect(cbbExecItemList_, &QComboBox::activated, this, &TfExtProgSet::itemChosen);
    connect(cbbExecMenuPos_, &QComboBox::activated, this, &TfExtProgSet::positionChosen);
    connect(edtExecMenuName_, &QLineEdit::textEdited, this, &TfExtProgSet::nameTyped);
    connect(add, &QPushButton::clicked, this, &TfExtProgSet::addItem);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, windowTitle());
        if (!f.isEmpty()) edtExecPath_->setText(f);
    });
    connect(saveBtn, &QPushButton::clicked, this, &TfExtProgSet::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    Language->RewriteForm(this);
}

// Each opening reloads the lists from the globals, so edits that were not saved are dropped.
void TfExtProgSet::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    edtExecMainItem_->setText(Wi(ExecMainItem));
    edtExecItemLen_->setText(QString::number(ExecItemLen));
    cbbExecItemList_->clear();
    cbbExecItemList_->addItems(ExecItemNames);
    // Must come after the item list is filled, because the number of positions is taken from its
    // count.
    positionsFill(0);
    if (ExecItemNames.isEmpty()) {
        edtExecMenuName_->clear();
        edtExecPath_->clear();
    } else {
        cbbExecItemList_->setCurrentIndex(0);
        edtExecMenuName_->setText(ExecItemNames[0]);
        pathOf(ExecItemNames[0]);
    }
    lbl8_->clear();
}

// Offers the positions 1 to the item count, while selected is counted from zero. With no items the
// box stays empty and nothing is selected.
void TfExtProgSet::positionsFill(int selected) {
    cbbExecMenuPos_->clear();
    for (int i = 1; i <= cbbExecItemList_->count(); ++i) cbbExecMenuPos_->addItem(QString::number(i));
    cbbExecMenuPos_->setCurrentIndex(selected);
}

// The path is looked up by item name. When reading fails, the user is told which ini file was
// concerned, and the field still gets replaced, so the path of the previous item does not linger
// under the new name.
void TfExtProgSet::pathOf(const QString& name) {
    QString path;
    if (!ExtProgReadPath(name, path))
        QMessageBox::critical(this, "Tarvex", Wi(L_NeCistSoubor) + "\r" + TarvexIniPath());
    edtExecPath_->setText(path);
}

void TfExtProgSet::itemChosen(int index) {
    if (index < 0) return;
    edtExecMenuName_->setText(cbbExecItemList_->itemText(index));
    cbbExecMenuPos_->setCurrentIndex(index);
    pathOf(cbbExecItemList_->itemText(index));
}

// The new item has an empty name until nameTyped fills it in. With three items present it gets
// index 3 and is shown at position 4.
void TfExtProgSet::addItem() {
    cbbExecItemList_->addItem(QString());
    cbbExecItemList_->setCurrentIndex(cbbExecItemList_->count() - 1);
    edtExecMenuName_->clear();
    edtExecPath_->clear();
    positionsFill(cbbExecItemList_->count() - 1);
}

// Moving an item swaps it with the one at the chosen place; those between keep theirs. With A, B,
// C and A selected, position 3 gives C, B, A. The selection follows the moved item, so the name
// and path fields still belong to it and are left alone.
void TfExtProgSet::positionChosen(int pos) {
    const int item = cbbExecItemList_->currentIndex();
    const int n = cbbExecItemList_->count();
    if (item < 0 || pos < 0 || item >= n || pos >= n || item == pos) return;
    const QString a = cbbExecItemList_->itemText(item), b = cbbExecItemList_->itemText(pos);
    cbbExecItemList_->setItemText(item, b);
    cbbExecItemList_->setItemText(pos, a);
    cbbExecItemList_->setCurrentIndex(pos);
}

// Copies each keystroke into the list, so save finds the new name there. The shown position counts
// from one, so "3" addresses index 2; an empty box converts to 0, gives -1 and is ignored.
void TfExtProgSet::nameTyped() {
    const int p = cbbExecMenuPos_->currentText().toInt() - 1;
    if (p < 0 || p >= cbbExecItemList_->count()) return;
    cbbExecItemList_->setItemText(p, edtExecMenuName_->text());
    cbbExecItemList_->setCurrentIndex(p);
}

void TfExtProgSet::save() {
    const QString name = edtExecMenuName_->text();
    const QString quoted = "\"" + name + "\"";
    QString wrong = CheckSettingsName(name);
    QStringList names;
    // The names are gathered in list order. Every one of them is checked, because the whole list
    // is written, but only the first complaint is kept for the message.
    for (int i = 0; i < cbbExecItemList_->count(); ++i) {
        names << cbbExecItemList_->itemText(i);
        if (wrong.isEmpty()) wrong = CheckSettingsName(names.back());
    }
    bool ok = wrong.isEmpty();
    // Nothing is written when a name was refused. A failed write brings up a message box with the
    // ini path, while a refused name is explained only in the label below.
    if (ok) {
        ok = ExtProgSaveSettings(edtExecMainItem_->text(), names, edtExecItemLen_->text(), name, edtExecPath_->text());
        if (!ok) QMessageBox::critical(this, "Tarvex", Wi(L_NeZapsSoubor) + "\r" + TarvexIniPath());
    }
    lbl8_->setStyleSheet(ok ? "color: green;" : "color: red;");
    const QString why = wrong.isEmpty() ? QString() : ": " + wrong;
    lbl8_->setText(ok ? u("Nastavení položky ") + quoted + u(" uloženo")
                      : u("Nepodařilo se uložit nastavení položky ") + quoted + why);
}
