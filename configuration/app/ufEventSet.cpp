/*
 * Edits one system state on a working copy, edit_.F, shown in two groups of tabs: the common
 * properties and one page for each state type. The bindings in b_ load the copy into the controls,
 * and sync stores the controls back and rebuilds the lists and labels derived from them. Changes
 * to controls that feed such a derived view run sync at once; the others are picked up when
 * Refusal runs it before the closing check. Values then builds the resulting node from edit_.
 */
#include "configuration/app/ufEventSet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

using S = TEvtSttForm;

// What each type does, as the user reads it on the type's page.
const char* const kTypeHelp[3] = {
    "Začíná přerušením práce a končí úspěšným voláním akce nebo vyčerpáním pokusů. Akce se volá při "
    "začátku a při každém dalším pokusu, jeden pokus za minutu (např. SMS při zastavení stroje).",
    "Začíná přerušením práce a končí obnovením práce nebo po uplynutí časového limitu, který se počítá "
    "jako konec prostoje. Akce při začátku se volá při začátku, akce při konci při konci (např. kódy "
    "začátku a konce prostoje).",
    "Začíná přerušením práce. Končí bez volání akce příchodem některého z vybraných kódů aktivit nebo "
    "obnovením práce; po uplynutí časového limitu končí voláním akce při konci. Při začátku se žádná "
    "akce nevolá (např. e-mail, když pracoviště dlouho nepracuje)."};

// Rows are created in the order of items, which readChecks relies on. The list owns its rows, and
// their check states are set before the callers connect itemChanged, so filling triggers no sync.
QListWidget* checkList(QWidget* parent, const char* name, const std::vector<TCheckItem>& items) {
    auto* w = new QListWidget(parent);
    w->setObjectName(name);
    for (const TCheckItem& i : items) {
        auto* item = new QListWidgetItem(i.Text, w);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(i.Checked ? Qt::Checked : Qt::Unchecked);
    }
    return w;
}

// Matches rows to entries by position, so the list must not be sorted or filtered. An entry
// without a row keeps its earlier Checked value.
void readChecks(const QListWidget* w, std::vector<TCheckItem>& items) {
    for (size_t i = 0; i < items.size(); ++i)
        if (const QListWidgetItem* item = w->item(static_cast<int>(i)))
            items[i].Checked = item->checkState() == Qt::Checked;
}

// Puts the box text in unchanged, without parsing it: "15" gives "15 min", and an unfinished or
// invalid entry is shown as typed.
QString minutes(const QString& box) { return box + " min"; }
QString actionName(const QString& name) { return name.isEmpty() ? QString("---") : name; }

}  // namespace

// row selects the state to edit; AddSystemState passes -1 for a new one. edit_ is set up before
// the pages are built because they take their list and combo contents from edit_.F.
TfEventSet::TfEventSet(QWidget* parent, const TSetModel& m, int row)
    : TSetDialog(parent, "fEventSet", u8("Systémové stavy a systémové události")), edit_(m, row) {
    pgc1_ = new QTabWidget(this);
    pgc1_->setObjectName("pgc1");
    Body()->addWidget(pgc1_);
    buildCommon(pgc1_);
    buildTypes(pgc1_);
    resize(760, 480);
    Translate();

    // Load changes the controls one after another and their signals reach sync. While loading_ is
    // set, sync returns at once; otherwise it would store half-filled controls over values not yet
    // loaded. The flag is therefore cleared after Load, and one explicit sync then fills the
    // derived views.
    b_.Load(edit_.F);
    loading_ = false;
    sync();
    pgc1_->setCurrentIndex(0);
    pgc2_->setCurrentIndex(0);
    // Opens the page of the state's own type, since the tab order of pgc3_ equals the type index.
    // Changing the type later does not switch the tab; only the label below the tabs follows it.
    pgc3_->setCurrentIndex(edit_.F.Type);
    eName_->setFocus();
}

void TfEventSet::buildCommon(QTabWidget* pages) {
    auto* holder = new QWidget(pages);
    holder->setObjectName("tsCommon");
    pages->addTab(holder, u8("Společné vlastnosti"));
    pgc2_ = new QTabWidget(holder);
    pgc2_->setObjectName("pgc2");
    (new QVBoxLayout(holder))->addWidget(pgc2_);

    // Main settings.
    QVBoxLayout* v = AddPage(pgc2_, "tsMainSet", u8("Hlavní nastavení"));
    // AddPage returns the layout, so the page itself is fetched as the last tab. This must come
    // before the next AddPage call.
    QWidget* page = pgc2_->widget(pgc2_->count() - 1);
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    QCheckBox* active = NamedCheck(page, "cbActive", u8("Aktivní :"));
    eName_ = NamedEdit(page, "eName");
    eName_->setMinimumWidth(340);
    QComboBox* type = NamedCombo(page, "cbbEventType", TEvtSttEdit::TypeNames(), false);
    type->setMinimumWidth(200);
    QLineEdit* tout = NamedEdit(page, "edtToutHoldOn", 80);
    f->addRow("", active);
    f->addRow(u8("Název :"), eName_);
    f->addRow(u8("Typ systémového stavu :"), type);
    f->addRow(u8("Časový limit - nejdelší trvání stavu (minut, 0 = bez limitu) :"), tout);
    v->addLayout(f);
    v->addStretch(1);

    // Watched workplaces.
    v = AddPage(pgc2_, "tsTvk", u8("Sledovaná pracoviště"));
    page = pgc2_->widget(pgc2_->count() - 1);
    chlEvtTvkLi_ = checkList(page, "chlEvtTvkLi", edit_.F.Workplaces);
    // Display only: sync clears this list and refills it with the ticked workplaces, so nothing is
    // read back from it.
    lstEvtTvkLi_ = new QListWidget(page);
    lstEvtTvkLi_->setObjectName("lstEvtTvkLi");
    auto* g = new QGridLayout;
    g->addWidget(NamedLabel(page, "lblAllTvk", u8("Všechna pracoviště :")), 0, 0);
    g->addWidget(NamedLabel(page, "lblWatchedTvk", u8("Sledovaná pracoviště :")), 0, 1);
    g->addWidget(chlEvtTvkLi_, 1, 0);
    g->addWidget(lstEvtTvkLi_, 1, 1);
    v->addLayout(g, 1);

    // System events.
    v = AddPage(pgc2_, "tsEvents", u8("Systémové události"));
    page = pgc2_->widget(pgc2_->count() - 1);
    f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    QLineEdit* off = NamedEdit(page, "edtIdBegOffTi", 80);
    QLineEdit* on = NamedEdit(page, "edtEndOnTi", 80);
    f->addRow(u8("Přerušení práce - pracoviště nepracuje déle než (minut) :"), off);
    f->addRow(u8("Obnovení práce - pracoviště opět pracuje déle než (minut) :"), on);
    v->addLayout(f);
    v->addStretch(1);

    // Actions.
    v = AddPage(pgc2_, "tsActions", u8("Akce"));
    page = pgc2_->widget(pgc2_->count() - 1);
    f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // Both combos are filled from the same action list and bound by index, so BeginAct and EndAct
    // are positions in edit_.F.Actions; its order must not change while the dialog is open.
    QComboBox* begin = NamedCombo(page, "cbbEvtBeginPut", edit_.F.Actions, false);
    QComboBox* end = NamedCombo(page, "cbbEvtEndPut", edit_.F.Actions, false);
    begin->setMinimumWidth(300);
    end->setMinimumWidth(300);
    f->addRow(u8("Akce při začátku stavu :"), begin);
    f->addRow(u8("Akce při konci stavu :"), end);
    v->addLayout(f);
    v->addStretch(1);

    // Each binding names the field of the form that its control loads from and stores to. A new
    // control needs a binding here, and also a connection to sync if another page mirrors its
    // value.
    b_.Tick(active, [](S& s) -> bool& { return s.Active; });
    b_.Text(eName_, [](S& s) -> QString& { return s.Name; });
    b_.ComboIndex(type, [](S& s) -> int& { return s.Type; });
    b_.Text(tout, [](S& s) -> QString& { return s.ToutHoldOn; });
    b_.Text(off, [](S& s) -> QString& { return s.BegOffTi; });
    b_.Text(on, [](S& s) -> QString& { return s.EndOnTi; });
    b_.ComboIndex(begin, [](S& s) -> int& { return s.BeginAct; });
    b_.ComboIndex(end, [](S& s) -> int& { return s.EndAct; });
    // The name and the active tick have no connection, because no mirrored label shows them; the
    // sync in Refusal collects them.
    for (QLineEdit* e : {tout, off, on}) connect(e, &QLineEdit::textChanged, this, [this] { sync(); });
    for (QComboBox* c : {type, begin, end})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { sync(); });
    connect(chlEvtTvkLi_, &QListWidget::itemChanged, this, [this] { sync(); });
}

// Builds one page per type with its help text, read-only copies of the common values that matter
// to that type, and the settings it alone has. The pages exist whichever type is selected.
void TfEventSet::buildTypes(QTabWidget* pages) {
    auto* holder = new QWidget(pages);
    holder->setObjectName("tsTypes");
    pages->addTab(holder, u8("Nastavení typů systémových stavů"));
    auto* hv = new QVBoxLayout(holder);
    pgc3_ = new QTabWidget(holder);
    pgc3_->setObjectName("pgc3");
    hv->addWidget(pgc3_, 1);
    lblType_ = NamedLabel(holder, "lblSelType");
    hv->addWidget(lblType_);

    // These arrays, kTypeHelp, TypeNames and mirror_ all share the type index t: 0 idle, 1
    // downtime, 2 inactivity. Reordering one means reordering all of them.
    const char* names[3] = {"tsIdle", "tsDownTime", "tsInactivity"};
    const char* prefix[3] = {"Idle", "Down", "Inact"};
    for (int t = 0; t < 3; ++t) {
        QVBoxLayout* v = AddPage(pgc3_, names[t], TEvtSttEdit::TypeNames()[t]);
        QWidget* page = pgc3_->widget(t);
        QLabel* help = NamedLabel(page, (QByteArray("lblHelp") + prefix[t]).constData(), u8(kTypeHelp[t]));
        help->setWordWrap(true);
        v->addWidget(help);
        auto* f = new QFormLayout;
        TMirror& mi = mirror_[t];
        // Adds one caption and value row to the current page and returns the value label, which
        // stays empty until sync. The lambda captures this pass's locals by reference, so it must
        // not outlive the pass.
        auto mirrorLabel = [&](const char* what, const char* caption) {
            QLabel* l = NamedLabel(page, (QByteArray("lbl") + prefix[t] + what).constData());
            f->addRow(u8(caption), l);
            return l;
        };
        mi.off = mirrorLabel("Off", "Přerušení práce delší než :");
        // The conditions choose the rows by type. Type 0 gets the interruption, the start action
        // and the attempt count; type 1 all five mirrored values; type 2 the same without the
        // start action. Labels not created must stay null, because sync tests them.
        if (t > 0) {
            mi.on = mirrorLabel("On", "Obnovení práce delší než :");
            mi.tout = mirrorLabel("Tout", "Časový limit :");
        }
        if (t < 2) mi.begAct = mirrorLabel("BegAct", "Akce při začátku :");
        if (t > 0) mi.endAct = mirrorLabel("EndAct", "Akce při konci :");
        if (t == 0) {
            QLineEdit* maxCall = NamedEdit(page, "edtIdMaxCall", 80);
            f->addRow(u8("Nejvyšší počet pokusů o volání akce :"), maxCall);
            // Bound but not connected to sync, as no label repeats the attempt count; the value
            // reaches edit_.F at the next sync.
            b_.Text(maxCall, [](S& s) -> QString& { return s.MaxCall; });
        }
        v->addLayout(f);
        // Only inactivity ends on activity codes, so the check list, the combo of chosen codes and
        // their count are on this page alone.
        if (t == 2) {
            chlEvtBarLi_ = checkList(page, "chlEvtBarLi", edit_.F.Codes);
            cbbEvtBarLi_ = NamedCombo(page, "cbbEvtBarLi", {}, false);
            cbbEvtBarLi_->setMinimumWidth(300);
            lblBarCount_ = NamedLabel(page, "lblBarCount");
            v->addWidget(NamedLabel(page, "lblBarCap", u8("Kódy aktivit, které ukončí neaktivitu :")));
            v->addWidget(chlEvtBarLi_, 1);
            auto* row = new QHBoxLayout;
            row->addWidget(NamedLabel(page, "lblBarChosen", u8("Vybrané kódy :")));
            row->addWidget(cbbEvtBarLi_);
            row->addWidget(lblBarCount_);
            row->addStretch(1);
            v->addLayout(row);
            connect(chlEvtBarLi_, &QListWidget::itemChanged, this, [this] { sync(); });
        } else {
            v->addStretch(1);
        }
    }
}

// First brings edit_.F up to date from the bindings and both check lists, then rebuilds the views
// from it; the order matters because the texts are computed from edit_. The widgets refilled here
// have no connection back to sync, so it does not call itself again.
void TfEventSet::sync() {
    if (loading_) return;
    b_.Store(edit_.F);
    readChecks(chlEvtTvkLi_, edit_.F.Workplaces);
    readChecks(chlEvtBarLi_, edit_.F.Codes);

    lstEvtTvkLi_->clear();
    lstEvtTvkLi_->addItems(edit_.WatchedWorkplaces());
    const QStringList codes = edit_.ChosenCodeItems();
    cbbEvtBarLi_->clear();
    cbbEvtBarLi_->addItems(codes);
    // Shows the last chosen code: with three codes the index is 2. With none it is -1, which
    // leaves the combo without a selection.
    cbbEvtBarLi_->setCurrentIndex(static_cast<int>(codes.size()) - 1);
    lblBarCount_->setText(QString::number(codes.size()));

    for (TMirror& mi : mirror_) {
        // The interruption label exists for every type and needs no test; the other four depend on
        // the type.
        mi.off->setText(minutes(edit_.F.BegOffTi));
        if (mi.on) mi.on->setText(minutes(edit_.F.EndOnTi));
        if (mi.tout) mi.tout->setText(minutes(edit_.F.ToutHoldOn));
        if (mi.begAct) mi.begAct->setText(actionName(edit_.BeginActionText()));
        if (mi.endAct) mi.endAct->setText(actionName(edit_.EndActionText()));
    }
    lblType_->setText(u8("Vybraný typ systémového stavu : ") + edit_.TypeText());
}

QString TfEventSet::Refusal() {
    sync();
    return RefusalLine(edit_.CheckClose());
}

// Reads edit_ as the last sync left it and does not sync itself, so Refusal has to run before it.
TSetNode<TvstEvtSttRec> TfEventSet::Values() const { return EditedNode<TvstEvtSttRec>(edit_); }

// The row -1 stands for a state not yet in the list; otherwise adding and editing take the same
// path.
bool AddSystemState(TSetModel& m, TSetListModel& list, QWidget* parent) {
    return RunNodeDialog<TvstEvtSttRec, TfEventSet>(m, list, -1, parent);
}

bool EditSystemState(TSetModel& m, TSetListModel& list, int row, QWidget* parent) {
    return RunNodeDialog<TvstEvtSttRec, TfEventSet>(m, list, row, parent);
}
