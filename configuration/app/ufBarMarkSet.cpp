/*
 * Builds a one-page dialog for a named barcode and its activity, and opens it to add an entry or
 * edit one. Each control is bound once to a field of the dialog state; SetValues loads the
 * controls through these bindings and Values reads them back. The open functions fill the dialog
 * first, then hand it to RunEntityDialog with the function that turns the state into a node.
 */
#include "configuration/app/ufBarMarkSet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString u8(const char* text) { return QString::fromUtf8(text); }
using S = TBarMarkDlgState;
}  // namespace

TfBarMarkSet::TfBarMarkSet(QWidget* parent) : TSetDialog(parent, "fBarMarkSet", u8("Nastavení identifikátoru")) {
    auto* pages = new QTabWidget(this);
    pages->setObjectName("pgc1");
    Body()->addWidget(pages);
    QVBoxLayout* v = AddPage(pages, "tsMain", u8("Vlastnosti"));
    QWidget* page = pages->widget(0);
    auto* f = new QFormLayout;
    QCheckBox* active = NamedCheck(page, "cbActive", u8("Aktivní :"));
    eName_ = NamedEdit(page, "eName", 320);
    QLineEdit* code = NamedEdit(page, "edtBarCode", 320);
    QComboBox* act = NamedCombo(page, "cbbActName", {}, true);
    act->setMinimumWidth(320);
    f->addRow("", active);
    f->addRow(u8("Název identifikátoru :"), eName_);
    f->addRow(u8("Kód identifikátoru :"), code);
    f->addRow(u8("Jméno aktivity :"), act);
    v->addLayout(f);
    v->addStretch(1);

    b_.Tick(active, [](S& s) -> bool& { return s.cbActive; });
    b_.Text(eName_, [](S& s) -> QString& { return s.eName; });
    b_.Text(code, [](S& s) -> QString& { return s.edtBarCode; });
    b_.ComboText(act, [](S& s) -> QString& { return s.cbbActName; }, [](S& s) { return s.cbbActNameItems; });
    resize(520, 240);
    Translate();
}

void TfBarMarkSet::SetValues(const TBarMarkDlgState& s) {
    s_ = s;
    b_.Load(s);
    eName_->setFocus();
}

TBarMarkDlgState TfBarMarkSet::Values() const {
    // Starts from the state given to SetValues, so anything no control writes keeps its value;
    // Store then overwrites the bound fields.
    TBarMarkDlgState s = s_;
    b_.Store(s);
    return s;
}

bool AddBarMark(TSetModel& m, TSetListModel& list, QWidget* parent) {
    TfBarMarkSet dlg(parent);
    dlg.SetValues(NewBarMarkDialog(m.D));
    // Row -1 stands for a new entry; EditBarMark passes the real row.
    return RunEntityDialog<TvstBarMarkRec>(dlg, m, list, -1, BarMarkDialogToNode);
}

bool EditBarMark(TSetModel& m, TSetListModel& list, int row, QWidget* parent) {
    // A row outside the list returns before the dialog is built, so BarMarkDialogFromNode gets
    // only an existing row.
    if (row < 0 || row >= static_cast<int>(m.D.BarMark.size())) return false;
    TfBarMarkSet dlg(parent);
    dlg.SetValues(BarMarkDialogFromNode(m.D, row));
    return RunEntityDialog<TvstBarMarkRec>(dlg, m, list, row, BarMarkDialogToNode);
}
