/*
 * Edits one activity and can also write a single begin or end record for it by hand. Most controls
 * are tied through b_ to the fields of edit_.F; sync() stores them and then refreshes the texts
 * that TActivityEdit derives from the form. The groups take another path: clicks and buttons
 * change edit_ directly and showGroups() redraws the list from it. The record page is filled once
 * from the form and is read back only by SaveRecord(). During construction loading_ holds sync()
 * off, so a half-filled dialog is never stored over the form.
 */
#include "configuration/app/ufActivitySet.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "platform/DateTime.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

using S = TActivityForm;

// The page the dialog opens on: the count evaluation.
constexpr int kFirstPage = 2;

}  // namespace

TfActivitySet::TfActivitySet(QWidget* parent, const TSetModel& m, int row, TdmDbAdoGlob* db)
    : TSetDialog(parent, "fActivitySet", u8("Nastavení aktivity na pracovišťích")), m_(m), db_(db), edit_(m, row) {
    pgc_ = new QTabWidget(this);
    pgc_->setObjectName("pgc1");
    Body()->addWidget(pgc_);
    buildMain(pgc_);
    buildGroups(pgc_);
    buildCount(pgc_);
    buildSpeed(pgc_);
    buildRecord(pgc_);
    resize(800, 470);
    Translate();

    // Filling the edits raises textChanged, which is connected to sync(). The loading_ flag makes
    // those calls return at once; otherwise the first filled edit would cause the still empty ones
    // to be stored over their fields.
    b_.Load(edit_.F);
    showGroups();
    {
        QSignalBlocker g(cbbAddGr_);
        // Adding items to an empty combo box selects the first of them. Index -1 takes that back,
        // so the add button does not start out with a group nobody picked.
        cbbAddGr_->addItems(edit_.GroupChoices());
        cbbAddGr_->setCurrentIndex(-1);
    }
    cbbPracoviste_->addItems(edit_.F.Workplaces);
    // Workplace is an index into Workplaces, so the list must be filled before it is set.
    cbbPracoviste_->setCurrentIndex(edit_.F.Workplace);
    // RecDate and RecTime are separate values: only the date of the first and only the time of the
    // second is shown.
    dtpDate_->setDate(DateTimeToQDateTime(edit_.F.RecDate).date());
    dtpTime_->setTime(DateTimeToQDateTime(edit_.F.RecTime).time());
    // From here on the controls and the form agree, and edits may be stored. The sync() that
    // follows is needed because the derived labels were left out during loading.
    loading_ = false;
    sync();
    pgc_->setCurrentIndex(kFirstPage);
}

void TfActivitySet::buildMain(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsMain", u8("Vlastnosti aktivity"));
    QWidget* page = pages->widget(pages->count() - 1);
    auto* f = new QFormLayout;
    QCheckBox* active = NamedCheck(page, "cbActive", u8("Aktivní"));
    eName_ = NamedEdit(page, "eName", 360);
    eGroups_ = NamedEdit(page, "eGroups", 360);
    // The text is derived from the groups and is not registered in b_; it changes only through the
    // groups page.
    eGroups_->setReadOnly(true);
    eGroups_->setToolTip(u8("Dvojklik otevře přiřazení do skupin"));
    // A line edit has no signal for a double click, so it is caught in eventFilter().
    eGroups_->installEventFilter(this);
    QLineEdit* begin = NamedEdit(page, "eBeginCode", 360);
    QLineEdit* end = NamedEdit(page, "eEndCode", 360);
    QCheckBox* autoEnd = NamedCheck(page, "chkAutoEnd",
                                    u8("Automaticky ukončit, když na pracovišti začne jiná aktivita"));
    QLineEdit* begTOut = NamedEdit(page, "eBegTOut", 80);
    QLineEdit* endTOut = NamedEdit(page, "eEndTOut", 80);
    f->addRow("", active);
    f->addRow(u8("Název aktivity :"), eName_);
    f->addRow(u8("Skupiny :"), eGroups_);
    f->addRow(u8("Kód pro začátek :"), begin);
    f->addRow(u8("Kód pro konec :"), end);
    f->addRow("", autoEnd);
    f->addRow(u8("Opakovaný začátek je neplatný do (minut) :"), begTOut);
    f->addRow(u8("Začátek bez konce je neplatný po (hodinách) :"), endTOut);
    v->addLayout(f);

    QGroupBox* cre = NamedGroup(page, "gbActTypCre", u8(" Typ aktivity "));
    auto* creRow = new QHBoxLayout(cre);
    // Choice receives just this list and an int field, so the position of a button is its link to
    // the number in TypCre. Inserting or moving a button changes the meaning of stored activities.
    // The same holds for srvButtons and TypSrv.
    std::vector<QAbstractButton*> creButtons{NamedRadio(cre, "rbActTyp1", u8("Neurčeno")),
                                             NamedRadio(cre, "rbActTypCre", u8("Výrobní")),
                                             NamedRadio(cre, "rbActTypDis",
                                                        u8("Nevýrobní (porucha, oprava, údržba, ...)"))};
    for (QAbstractButton* b : creButtons) creRow->addWidget(b);
    creRow->addStretch(1);
    QGroupBox* srv = NamedGroup(page, "gbActTypSrv", u8(" Druh aktivity "));
    auto* srvRow = new QHBoxLayout(srv);
    std::vector<QAbstractButton*> srvButtons{
        NamedRadio(srv, "rbActTyp2", u8("Neurčeno")), NamedRadio(srv, "rbActTypSrv", u8("Obsluha (člověk)")),
        NamedRadio(srv, "rbActTypIdent", u8("Ident (výrobek) ")), NamedRadio(srv, "rbActTypDownTi", u8("Prostoj"))};
    for (QAbstractButton* b : srvButtons) srvRow->addWidget(b);
    srvRow->addStretch(1);
    v->addWidget(cre);
    v->addWidget(srv);
    v->addStretch(1);

    b_.Tick(active, [](S& s) -> bool& { return s.Active; });
    b_.Text(eName_, [](S& s) -> QString& { return s.Name; });
    b_.Text(begin, [](S& s) -> QString& { return s.BeginCode; });
    b_.Text(end, [](S& s) -> QString& { return s.EndCode; });
    b_.Tick(autoEnd, [](S& s) -> bool& { return s.AutoEnd; });
    b_.Text(begTOut, [](S& s) -> QString& { return s.BegTOut; });
    b_.Text(endTOut, [](S& s) -> QString& { return s.EndTOut; });
    b_.Choice(creButtons, [](S& s) -> int& { return s.TypCre; });
    b_.Choice(srvButtons, [](S& s) -> int& { return s.TypSrv; });
    // These edits are stored at each keystroke to keep the derived texts current. The check boxes
    // and radio buttons of this page wait for the next sync(), at the latest the one in Refusal().
    for (QLineEdit* e : {eName_, begin, end, begTOut, endTOut}) connect(e, &QLineEdit::textChanged, this, [this] { sync(); });
}

void TfActivitySet::buildGroups(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsGroups", u8("Přiřazení do skupin"));
    QWidget* page = pages->widget(pages->count() - 1);
    // The list has no entry in b_: its content belongs to edit_.F.Groups, and the widget is only a
    // view of it.
    chklGroups_ = new QListWidget(page);
    chklGroups_->setObjectName("chklGroups");
    cbbAddGr_ = NamedCombo(page, "cbbAddGr", {}, true);
    cbbAddGr_->setMinimumWidth(260);
    QPushButton* add = NamedButton(page, "btnAddGr", u8("OK - Přidat"));
    QPushButton* del = NamedButton(page, "btnDelGr", u8("OK - Smazat"));
    lblGroup_ = NamedLabel(page, "lblGroup", "---");
    v->addWidget(chklGroups_, 1);
    v->addLayout(WidgetLine({NamedLabel(page, "lblAddGr", u8("Nová skupina :")), cbbAddGr_, add}));
    v->addLayout(WidgetLine({NamedLabel(page, "lblDelGr", u8("Vybraná skupina :")), lblGroup_, del}));

    connect(add, &QPushButton::clicked, this, [this] {
        // AddGroup answers with the reason of a refusal, or with an empty text when there is none.
        // The list is redrawn in both cases.
        const QString why = edit_.AddGroup(cbbAddGr_->currentText());
        if (!why.isEmpty()) ShowRefusal(why + "\n");
        showGroups();
    });
    connect(del, &QPushButton::clicked, this, [this] {
        edit_.DeleteGroup();
        showGroups();
    });
    // Two signals are needed: itemChanged reports a changed tick, itemClicked also a click on the
    // text that leaves the tick alone. A click on the check box raises both, and the second call
    // passes the tick as showGroups() left it.
    connect(chklGroups_, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { groupItemChanged(chklGroups_->row(item)); });
    connect(chklGroups_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { groupItemChanged(chklGroups_->row(item)); });
}

void TfActivitySet::buildCount(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsCount", u8("Hodnocení počtu"));
    QWidget* page = pages->widget(pages->count() - 1);
    QCheckBox* own = NamedCheck(page, "cbColorSw", u8("Použít vlastní nastavení hodnocení aktivity"));
    QRadioButton* min = NamedRadio(page, "rbMin", u8("počet odpracovaných minut"));
    QRadioButton* cycl = NamedRadio(page, "rbCycl", u8("počet výrobků nebo cyklů"));
    QLineEdit* target = NamedEdit(page, "edtAct100perc", 90);
    QLineEdit* maxLen = NamedEdit(page, "edtActMaxLen", 90);
    QLineEdit* red = NamedEdit(page, "edtActRedPerc", 90);
    QCheckBox* ins = NamedCheck(page, "chkActInsSw", u8("Sledovat čas seřízení výrobku a využití času obsluhy"));
    QLineEdit* insLen = NamedEdit(page, "edtActInsLen", 90);
    QLineEdit* insPerc = NamedEdit(page, "edtActInsPerc", 90);
    // Both labels start empty; sync() fills them from TargetLabel() and MaxLenLabel().
    lblTarget_ = NamedLabel(page, "lblTarget");
    lblMaxLen_ = NamedLabel(page, "lblActMaxLen");

    v->addWidget(own);
    QGroupBox* what = NamedGroup(page, "gbMinOrCycl", u8(" Sledovaná hodnota "));
    auto* whatRow = new QHBoxLayout(what);
    whatRow->addWidget(min);
    whatRow->addWidget(cycl);
    whatRow->addStretch(1);
    v->addWidget(what);
    auto* g = new QGridLayout;
    g->addWidget(NamedLabel(page, "lblAct100", u8("Cílová hodnota (100 %) celé aktivity :")), 0, 0);
    g->addWidget(target, 0, 1);
    g->addWidget(lblTarget_, 0, 2);
    g->addWidget(NamedLabel(page, "lblMaxLenCap", u8("Maximální délka aktivity (minut) :")), 1, 0);
    g->addWidget(maxLen, 1, 1);
    g->addWidget(lblMaxLen_, 1, 2);
    g->addWidget(NamedLabel(page, "lblRedCap", u8("Barevné varování pod (% cílové hodnoty) :")), 2, 0);
    g->addWidget(red, 2, 1);
    g->addWidget(ins, 3, 0, 1, 3);
    g->addWidget(NamedLabel(page, "lblInsLenCap", u8("Čas na seřízení výrobku (minut) :")), 4, 0);
    g->addWidget(insLen, 4, 1);
    g->addWidget(NamedLabel(page, "lblInsPercCap", u8("Očekávané využití času obsluhy (%) :")), 5, 0);
    g->addWidget(insPerc, 5, 1);
    g->setColumnStretch(3, 1);
    v->addLayout(g);
    v->addStretch(1);

    b_.Tick(own, [](S& s) -> bool& { return s.ActEvalSw; });
    // Two radio buttons share the one flag Cycles.
    b_.Pair(min, cycl, [](S& s) -> bool& { return s.Cycles; });
    b_.Text(target, [](S& s) -> QString& { return s.Act100perc; });
    b_.Text(maxLen, [](S& s) -> QString& { return s.ActMaxLen; });
    b_.Text(red, [](S& s) -> QString& { return s.ActRedPerc; });
    b_.Tick(ins, [](S& s) -> bool& { return s.ActInsSw; });
    b_.Text(insLen, [](S& s) -> QString& { return s.ActInsLen; });
    b_.Text(insPerc, [](S& s) -> QString& { return s.ActInsPerc; });
    connect(maxLen, &QLineEdit::textChanged, this, [this] { sync(); });
    // One connection is enough for the pair: the buttons exclude each other, so choosing the
    // minutes switches this one off and raises toggled as well.
    connect(cycl, &QRadioButton::toggled, this, [this] { sync(); });
}

void TfActivitySet::buildSpeed(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsSpeed", u8("Hodnocení rychlosti"));
    QWidget* page = pages->widget(pages->count() - 1);
    QCheckBox* che = NamedCheck(page, "chkSpeed", u8("Sledovat rychlost výroby"));
    QLineEdit* req = NamedEdit(page, "edtSpeedReq", 90);
    QLineEdit* interval = NamedEdit(page, "edtSpeedInt", 90);
    // The text is a mere marker; sync() shows or hides it after SpeedWarning().
    lblSpeedWarn_ = WarningLabel(page, "lblSpeedWarn", "???");
    v->addWidget(che);
    auto* g = new QGridLayout;
    g->addWidget(NamedLabel(page, "lblSpeedReqCap", u8("Požadovaná (minimální) rychlost (kusů za minutu) :")), 0, 0);
    g->addWidget(req, 0, 1);
    g->addWidget(lblSpeedWarn_, 0, 2);
    g->addWidget(NamedLabel(page, "lblSpeedIntCap",
                            u8("Klouzavé okno hodnocení (minut; 0 = od začátku aktivity) :")), 1, 0);
    g->addWidget(interval, 1, 1);
    g->setColumnStretch(3, 1);
    v->addLayout(g);
    v->addStretch(1);
    b_.Tick(che, [](S& s) -> bool& { return s.SpeedChe; });
    b_.Text(req, [](S& s) -> QString& { return s.SpeedReq; });
    b_.Text(interval, [](S& s) -> QString& { return s.SpeedInt; });
    // Only the required speed is followed at each keystroke. The check box and the interval are
    // stored with the next sync() and do not move the warning by themselves.
    connect(req, &QLineEdit::textChanged, this, [this] { sync(); });
}

void TfActivitySet::buildRecord(QTabWidget* pages) {
    QVBoxLayout* v = AddPage(pages, "tsRecord", u8("Přidat záznam o aktivitě"));
    QWidget* page = pages->widget(pages->count() - 1);
    // Created empty; the constructor adds the workplaces. None of the controls on this page is
    // registered in b_.
    cbbPracoviste_ = NamedCombo(page, "cbbPracoviste", {}, false);
    cbbPracoviste_->setMinimumWidth(260);
    dtpDate_ = new QDateEdit(page);
    dtpDate_->setObjectName("dtpDate");
    dtpDate_->setCalendarPopup(true);
    dtpDate_->setDisplayFormat("yyyy-MM-dd");
    dtpTime_ = new QTimeEdit(page);
    dtpTime_->setObjectName("dtpTime");
    dtpTime_->setDisplayFormat("HH:mm:ss");
    // The texts are translated, so SaveRecord() goes by the position: 0 is the begin, 1 the end.
    // The order must stay.
    cbbBegEnd_ = NamedCombo(page, "cbbBegEnd",
                            {LngWi("Zacatek", "Začátek"), LngWi("Konec", "Konec")}, false);
    cbbBegEnd_->setCurrentIndex(0);
    QPushButton* save = NamedButton(page, "btnSaveRec", u8("Uložit záznam do databáze"));
    lblRecResult_ = NamedLabel(page, "lblRecResult");
    lblRecResult_->setWordWrap(true);
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    dtpDate_->setMinimumWidth(140);
    dtpTime_->setMinimumWidth(110);
    cbbBegEnd_->setMinimumWidth(140);
    f->addRow(u8("Pracoviště :"), cbbPracoviste_);
    f->addRow(u8("Datum :"), dtpDate_);
    f->addRow(u8("Čas :"), dtpTime_);
    f->addRow(u8("Záznam :"), cbbBegEnd_);
    v->addLayout(f);
    v->addLayout(WidgetLine({save}));
    v->addWidget(lblRecResult_);
    v->addStretch(1);
    connect(save, &QPushButton::clicked, this, [this] { SaveRecord(); });
}

void TfActivitySet::sync() {
    if (loading_) return;
    // Store comes first, because all the texts below are worked out from the form. Setting them
    // starts no second round: the groups edit is not connected to sync().
    b_.Store(edit_.F);
    eGroups_->setText(edit_.GroupsText());
    lblTarget_->setText(edit_.TargetLabel());
    lblMaxLen_->setText(edit_.MaxLenLabel());
    lblSpeedWarn_->setVisible(edit_.SpeedWarning());
}

// Redraws the groups from the form. Existing items are reused and only surplus ones deleted, since
// this also runs inside a signal of one of these items; clearing the list would destroy that item
// while Qt is still working with it. With 5 items and 4 groups, only the last item goes and the
// other 4 get new texts and ticks.
void TfActivitySet::showGroups() {
    {
        // Setting a text or a tick raises itemChanged, which would lead through groupItemChanged()
        // back into this method.
        QSignalBlocker g(chklGroups_);
        const auto& groups = edit_.F.Groups;
        while (chklGroups_->count() > static_cast<int>(groups.size())) delete chklGroups_->takeItem(chklGroups_->count() - 1);
        for (size_t i = 0; i < groups.size(); ++i) {
            QListWidgetItem* item = chklGroups_->item(static_cast<int>(i));
            if (!item) {
                // An item made with the list as its parent appends itself and belongs to the list,
                // so no add call is needed.
                item = new QListWidgetItem(chklGroups_);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            }
            item->setText(groups[i].Text);
            item->setCheckState(groups[i].Checked ? Qt::Checked : Qt::Unchecked);
        }
    }
    lblGroup_->setText(edit_.F.ChosenGroup);
    eGroups_->setText(edit_.GroupsText());
}

void TfActivitySet::groupItemChanged(int row) {
    QListWidgetItem* item = chklGroups_->item(row);
    // The row is -1 when the item is not in the list, and item() then gives null.
    if (!item) return;
    edit_.GroupClicked(row, item->checkState() == Qt::Checked);
    // The redraw makes the form decide: whatever GroupClicked made of the click replaces what the
    // widget shows.
    showGroups();
}

bool TfActivitySet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == eGroups_ && event->type() == QEvent::MouseButtonDblClick) {
        // The page is looked up by its object name, so it is found even if the order of the tabs
        // changes. The name must match the one given to AddPage in buildGroups().
        pgc_->setCurrentWidget(pgc_->findChild<QWidget*>("tsGroups"));
        // The double click ends here and does not reach the edit; other events go on to the base
        // class.
        return true;
    }
    return TSetDialog::eventFilter(watched, event);
}

QString TfActivitySet::Refusal() {
    // Brings in the controls that are not followed while typing, so that CheckClose sees the whole
    // dialog.
    sync();
    return RefusalLine(edit_.CheckClose());
}

// Being const it does not sync: what the controls gained after the last sync() is not in the
// result.
TSetNode<TvstActivityRec> TfActivitySet::Values() const { return EditedNode<TvstActivityRec>(edit_); }

// Writes the record at once, whether or not the dialog is later closed with "Ok". It uses the name
// and codes as they stand in the controls, hence the sync() at the start.
TActRecResult TfActivitySet::SaveRecord() {
    sync();
    const QDate d = dtpDate_->date();
    const QTime t = dtpTime_->time();
    // The date gives the whole days and the time the fraction of a day, so the sum is one moment:
    // 18:00:00 adds 0.75. Milliseconds are set to 0.
    const TDateTime when = EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), 0);
    const bool end = cbbBegEnd_->currentIndex() == 1;
    // The code has to match the kind of record: EndCode for an end, BeginCode for a begin.
    const TActRecResult r = WriteHandActRecord(m_, db_, An(cbbPracoviste_->currentText()), An(edit_.F.Name), end,
                                               An(end ? edit_.F.EndCode : edit_.F.BeginCode), when);
    // The label shows the outcome in either case, green or red; the message box comes only on a
    // failure.
    lblRecResult_->setText(r.Text());
    lblRecResult_->setStyleSheet(r.Ok() ? "color: #007000;" : "color: #c00000;");
    if (!r.Ok()) plat::ShowMessage(QApplication::applicationName(), r.Text(), plat::PromptIcon::Error);
    return r;
}

bool AddActivity(TSetModel& m, TSetListModel& list, TdmDbAdoGlob* db, QWidget* parent) {
    // Row -1 means a new activity. The database object goes through RunNodeDialog to the
    // constructor, and the dialog uses it only for the hand-written record.
    return RunNodeDialog<TvstActivityRec, TfActivitySet>(m, list, -1, parent, db);
}

bool EditActivity(TSetModel& m, TSetListModel& list, int row, TdmDbAdoGlob* db, QWidget* parent) {
    return RunNodeDialog<TvstActivityRec, TfActivitySet>(m, list, row, parent, db);
}
