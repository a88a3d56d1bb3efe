/*
 * Shows a terminal's name, type and workplace list, and keeps the edited state in s_. Ticks,
 * selection, moves and efficiency go into s_ as they happen, while name, type and header stay in
 * their controls until Values collects them. After a change made in s_ the list or the efficiency
 * field is filled again from it. During such filling showing_ is set, so the handlers don't take
 * the controls' signals for user input.
 */
#include "configuration/app/ufClientSet.h"

#include "common/uAnsiCompat.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString u8(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TfClientSet::TfClientSet(QWidget* parent) : TSetDialog(parent, "fClientSet", u8("Nastavení klienta")) {
    QGroupBox* box = NamedGroup(this, "gb1", u8("Nastavení pro vybraný terminál"));
    Body()->addWidget(box);
    auto* g = new QGridLayout(box);
    eName_ = NamedEdit(box, "eName", 260);
    cbb1_ = NamedCombo(box, "cbb1", ClientModes(), false);
    chklst1_ = new QListWidget(box);
    chklst1_->setObjectName("chklst1");
    chklst1_->setMinimumSize(260, 240);
    edt1_ = NamedEdit(box, "edt1", 80);
    QPushButton* che = NamedButton(box, "btnChe", u8("Zatrhnout všechny"));
    QPushButton* up = NamedButton(box, "btnUp", u8("Vybrané nahoru"));
    QPushButton* dn = NamedButton(box, "btnDn", u8("Vybrané dolu"));
    edtTitle_ = NamedEdit(box, "edtTitle", 260);
    QLabel* title = NamedLabel(box, "lblTitle", u8("Hlavička tabulky - sloupky oddělit čárkou"));
    // The header is kept but not edited here.
    edtTitle_->setVisible(false);
    title->setVisible(false);

    g->addWidget(NamedLabel(box, "lblName", u8("Název klienta")), 0, 0);
    g->addWidget(eName_, 0, 1);
    g->addWidget(NamedLabel(box, "lblType", u8("Typ terminálu")), 1, 0);
    g->addWidget(cbb1_, 1, 1, Qt::AlignLeft);
    g->addWidget(NamedLabel(box, "lblList", u8("Seznam zobrazených pracovišť")), 2, 0, 1, 2);
    g->addWidget(chklst1_, 3, 0, 1, 2);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {che, up, dn}) {
        b->setMinimumWidth(150);
        side->addWidget(b);
    }
    side->addSpacing(24);
    side->addWidget(NamedLabel(box, "lblEff", u8("Směnová efektivita")));
    side->addWidget(edt1_);
    side->addStretch(1);
    g->addLayout(side, 3, 2);
    g->addWidget(title, 4, 0, 1, 2);
    g->addWidget(edtTitle_, 5, 0, 1, 2);
    g->setColumnStretch(1, 1);

    // List row n is s_.entries[n], since showList adds the items in that order. The signal also
    // comes while showList sets the ticks, hence the check of showing_.
    connect(chklst1_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (showing_) return;
        const int row = chklst1_->row(item);
        if (row >= 0 && row < static_cast<int>(s_.entries.size()))
            s_.entries[static_cast<size_t>(row)].Che = item->checkState() == Qt::Checked;
    });
    // The efficiency field belongs to the selected workplace: ClientSelect updates s_ first, then
    // its edt1 text is shown.
    connect(chklst1_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (showing_) return;
        ClientSelect(s_, row);
        showEfficiency();
    });
    connect(edt1_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!showing_) ClientEfficiencyTyped(s_, t);
    });
    connect(che, &QPushButton::clicked, this, [this] {
        ClientCheckAll(s_);
        showList();
    });
    // A refused move returns false and the list is left as it is.
    connect(up, &QPushButton::clicked, this, [this] {
        if (ClientMoveUp(s_)) showList();
    });
    connect(dn, &QPushButton::clicked, this, [this] {
        if (ClientMoveDown(s_)) showList();
    });
    resize(560, 420);
    Translate();
}

void TfClientSet::SetValues(const TClientDlgState& s) {
    s_ = s;
    showing_ = true;
    eName_->setText(s.eName);
    // A type missing from ClientModes gives index -1, which max raises to 0, so the first type is
    // shown and Values returns that one.
    cbb1_->setCurrentIndex(std::max<qsizetype>(0, ClientModes().indexOf(s.cbb1)));
    edtTitle_->setText(s.edtTitle);
    edt1_->setText(s.edt1);
    showing_ = false;
    showList();
    // No workplace is selected at the start. If this changes the current row, the handler runs
    // with -1, because showing_ is already off.
    chklst1_->setCurrentRow(-1);
    eName_->setFocus();
}

TClientDlgState TfClientSet::Values() const {
    TClientDlgState s = s_;
    s.eName = eName_->text();
    s.cbb1 = cbb1_->currentText();
    // The field is hidden, so this gives back the header that SetValues put in.
    s.edtTitle = edtTitle_->text();
    return s;
}

void TfClientSet::showList() {
    showing_ = true;
    // Read before clear(), which drops the selection. With row 2 current before and MeasureNdx 1
    // after a move, row 1 becomes current; with nothing selected, nothing is.
    const int current = chklst1_->currentRow();
    chklst1_->clear();
    for (const TTVkToTerm& e : s_.entries) {
        auto* item = new QListWidgetItem(Wi(e.Name), chklst1_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.Che ? Qt::Checked : Qt::Unchecked);
    }
    // After a move the moved entry stays the selected one.
    if (current >= 0) chklst1_->setCurrentRow(s_.MeasureNdx);
    showing_ = false;
}

void TfClientSet::showEfficiency() {
    showing_ = true;
    edt1_->setText(s_.edt1);
    showing_ = false;
}

bool AddClient(TSetModel& m, TSetListModel& list, QWidget* parent) {
    TfClientSet dlg(parent);
    dlg.SetValues(NewClientDialog(m.D));
    return RunEntityDialog<TvstClientsRec>(dlg, m, list, -1, ClientDialogToNode);
}

bool EditClient(TSetModel& m, TSetListModel& list, int row, QWidget* parent) {
    // Checked before the dialog is built, so a wrong row shows nothing and counts as not edited.
    if (row < 0 || row >= static_cast<int>(m.D.Clients.size())) return false;
    TfClientSet dlg(parent);
    dlg.SetValues(ClientDialogFromNode(m.D, row));
    return RunEntityDialog<TvstClientsRec>(dlg, m, list, row, ClientDialogToNode);
}
