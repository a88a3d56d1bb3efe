/*
 * Edits a workplace that is derived from two others, with plain controls on one page and the
 * evaluation controls on another. The constructor builds the widgets and ties them through b_ to
 * fields of TVirtDlgState. SetValues then fills the boxes and loads the fields, and Values reads
 * the controls back into a copy. The two free functions prepare the state, run the dialog and pass
 * on VirtDialogToNode for the way back to a node.
 */
#include "configuration/app/ufVirtWpSet.h"

#include "configuration/app/ufEvalPages.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString u8(const char* text) { return QString::fromUtf8(text); }
using S = TVirtDlgState;
}  // namespace

TfVirtWpSet::TfVirtWpSet(QWidget* parent, const TSetGlob& glob)
    : TSetDialog(parent, "fVirtWpSet", u8("Nastavení virtuálního pacoviště")) {
    pgc1_ = new QTabWidget(this);
    pgc1_->setObjectName("pgc1");
    Body()->addWidget(pgc1_);

    QVBoxLayout* v = AddPage(pgc1_, "tsMain", u8("Vlastnosti"));
    QWidget* page = pgc1_->widget(0);
    auto* f = new QFormLayout;
    QCheckBox* active = NamedCheck(page, "cbActive", u8("Aktivní :"));
    eName_ = NamedEdit(page, "eName", 320);
    QComboBox* a = NamedCombo(page, "cbb1", {}, false);
    QComboBox* b = NamedCombo(page, "cbb2", {}, false);
    a->setMinimumWidth(320);
    b->setMinimumWidth(320);
    QLineEdit* cnt = NamedEdit(page, "edt1", 320);
    QLineEdit* stt = NamedEdit(page, "edt2", 320);
    f->addRow("", active);
    f->addRow(u8("Název pracoviště :"), eName_);
    f->addRow(u8("Pracoviště  A"), a);
    f->addRow(u8("Pracoviště  B"), b);
    f->addRow(u8("Vzorec pro výpočet počtu cyklů"), cnt);
    f->addRow(u8("Vzorec pro určení stavu"), stt);
    v->addLayout(f);
    v->addWidget(new QLabel(u8("Vzorce počítá program pro sběr dat z hodnot pracovišť A a B."), page));
    v->addStretch(1);

    auto* holder = new QWidget(pgc1_);
    holder->setObjectName("tsEval");
    pgc1_->addTab(holder, u8("Hodnocení pracoviště"));
    eval_ = new TEvalPages(holder, glob, {"edt3", "lbl10", "lbl46", false, false});
    (new QVBoxLayout(holder))->addWidget(eval_);

    // Each accessor returns a reference, so the same lambda can serve Load and Store. A value
    // control without a binding would be shown, but its input would not reach Values.
    b_.Tick(active, [](S& s) -> bool& { return s.cbActive; });
    b_.Text(eName_, [](S& s) -> QString& { return s.eName; });
    b_.ComboIndex(a, [](S& s) -> int& { return s.cbb1; });
    b_.ComboIndex(b, [](S& s) -> int& { return s.cbb2; });
    b_.Text(cnt, [](S& s) -> QString& { return s.edt1; });
    b_.Text(stt, [](S& s) -> QString& { return s.edt2; });
    eval_->Bind(b_, [](S& s) -> TEvalDlgValues& { return s.eval; });
    resize(640, 420);
    Translate();
}

void TfVirtWpSet::SetValues(const TVirtDlgState& s) {
    // Kept whole because Values starts from it: a field that no control is bound to, such as
    // realNames, comes back unchanged.
    s_ = s;
    // The items go in before Load, since an empty box has no index to select; clear keeps a second
    // call from doubling the names.
    for (const char* name : {"cbb1", "cbb2"}) {
        auto* box = findChild<QComboBox*>(name);
        box->clear();
        box->addItems(s.realNames);
    }
    b_.Load(s);
    eval_->RedThresholdChanged();
    eval_->SetLblMinCycl();
    eval_->setCurrentIndex(0);
    pgc1_->setCurrentIndex(0);
    eName_->setFocus();
}

TVirtDlgState TfVirtWpSet::Values() const {
    TVirtDlgState s = s_;
    b_.Store(s);
    return s;
}

bool AddVirtUnit(TSetModel& m, TSetListModel& list, QWidget* parent) {
    TfVirtWpSet dlg(parent, m.D.Glob);
    dlg.SetValues(NewVirtDialog(m.D));
    return RunEntityDialog<TvstTVKonRec>(dlg, m, list, -1, VirtDialogToNode);
}

bool EditVirtUnit(TSetModel& m, TSetListModel& list, int row, QWidget* parent) {
    // With 3 units, rows 0 to 2 pass; -1 and 3 return false before a dialog is built.
    if (row < 0 || row >= static_cast<int>(m.D.Units.size())) return false;
    TfVirtWpSet dlg(parent, m.D.Glob);
    dlg.SetValues(VirtDialogFromNode(m.D, row));
    return RunEntityDialog<TvstTVKonRec>(dlg, m, list, row, VirtDialogToNode);
}
