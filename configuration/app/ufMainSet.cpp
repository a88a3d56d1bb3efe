/*
 * Builds the main settings window around one TSetModel: six list pages, the option pages, the data
 * pages and a save area below them. The constructor prepares folders, language and widgets; Init
 * then loads the settings and restores pages and placement, so it has to follow construction.
 * Dialogs opened from the lists edit the model, whose changesMarked signal updates the save
 * buttons and the text naming the changed areas. A save starts from a button or from closeEvent,
 * and in both cases AfterSave runs only if SaveAllSettings reports completion.
 */
#include "configuration/app/ufMainSet.h"

#include "configuration/app/ufActRunsPage.h"
#include "configuration/app/ufActionSet.h"
#include "configuration/app/ufActivitySet.h"
#include "configuration/app/ufBarMarkSet.h"
#include "configuration/app/ufClientSet.h"
#include "configuration/app/ufDataPages.h"
#include "configuration/app/ufEventSet.h"
#include "configuration/app/ufSetOptions.h"
#include "configuration/app/ufSetStart.h"
#include "configuration/app/ufUnitSettings.h"
#include "configuration/app/ufVirtWpSet.h"

#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "common/uTvgLang.h"
#include "common/uVersionUtils.h"
#include "common/udmDbAdoGlob.h"
#include "configuration/uSetSave.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

constexpr const char* kMainForm = "MainForm";
const QSize kDesignSize(980, 640);

struct TPageDef {
    TSetList list;
    const char* object;  // page and list names of the design
    const char* view;
    const char* caption;
    const char* group;
};

// The order here is the order of the tabs, with "Celý provoz" and "Data" appended after them as
// indexes 6 and 7. The index of the open tab is stored in the ini file, so moving or inserting an
// entry makes a stored index open a different page.
const TPageDef kPages[] = {
    {TSetList::Units, "tsUnits", "vstUnits", "Pracovišťě", " Seznam pracovišť = HW Tarvexů "},
    {TSetList::Activity, "tsActivity", "vstActivity", "Aktivity", " Seznam aktivit "},
    {TSetList::EvtStt, "tsEvtStt", "vstEvtStt", "Systémové stavy", " Seznam systémových stavů "},
    {TSetList::DoIt, "tsDoIt", "vstDoIt", "Akce", " Seznam akcí "},
    {TSetList::BarMark, "tsBarMark", "vstBarMark", "Identifikátory", "Dodatečné určení aktivity pomocí čárového kódu."},
    {TSetList::Clients, "tsClients", "vstClients", "Terminály",
     " Seznam terminálů (klientů) nastavitelných centrálně pomocí databáze"},
};

const TPageDef& pageOf(TSetList list) {
    for (const auto& p : kPages)
        if (p.list == list) return p;
    // Falls back to the first entry so that the returned reference is valid for a list without a
    // page of its own.
    return kPages[0];
}

}  // namespace

TfMainSet::TfMainSet(const TSetEnv& env, QWidget* parent) : QMainWindow(parent), env_(env) {
    setObjectName("fMainSet");
    setWindowTitle(u8("Monitor výroby - Nastavení"));
    // Registered before the folders are set up, so that code started from here on can already
    // reach the window. The destructor takes the registration back.
    InstallSetWindow(this);
    mainStartInfo_ = SetFormCreateFolders(model_, env_);
    SetApplyGlobals(model_);

    // Language: beside the program, else in ../Lang.
    LangFiName = FindLangFiName(model_.Dirs.AppExeFolder);
    // The folder ends with a slash, and cleanPath drops a trailing one, so it is added again:
    // "C:/App/" gives "C:/App/../Lang", then "C:/Lang" and finally "C:/Lang/".
    if (LangFiName.isEmpty()) LangFiName = FindLangFiName(QDir::cleanPath(model_.Dirs.AppExeFolder + "../Lang") + "/");
    if (!LangFiName.isEmpty() && Language) {
        // An unreadable language file does not stop the start. The message joins mainStartInfo_,
        // which the first paint shows.
        try {
            Language->LoadLngFile(LangFiName);
        } catch (const std::exception&) {
            mainStartInfo_ += u8("Nepodařilo se číst soubor ") + LangFiName + "\n";
        }
    }
    LoadGlobTexts();
    db_ = std::make_unique<TdmDbAdoGlob>();

    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    pgcMain_ = new QTabWidget(central);
    pgcMain_->setObjectName("pgcMain");
    top->addWidget(pgcMain_, 1);

    for (TSetList l : {TSetList::Units, TSetList::Activity, TSetList::EvtStt, TSetList::DoIt, TSetList::BarMark,
                       TSetList::Clients}) {
        // The four vectors are indexed with the numeric value of TSetList throughout this class,
        // so the order of this loop has to match the enum. They are filled completely before
        // listPage runs, because it writes into their slots by index.
        lists_.push_back(std::make_unique<TSetListModel>(model_, l, this));
        views_.push_back(nullptr);
        countLabels_.push_back({nullptr, nullptr, nullptr});
        editButtons_.push_back({nullptr, nullptr});
    }
    for (const auto& p : kPages) {
        QWidget* page = listPage(p.list, u8(p.group));
        if (p.list == TSetList::Activity) {
            // The activity list sits one level deeper than the others, in pgcAct_ next to the list
            // of events. The holder therefore carries the page name of the table, and the list
            // page itself gets none.
            auto* holder = new QWidget(pgcMain_);
            holder->setObjectName(p.object);
            auto* l = new QVBoxLayout(holder);
            pgcAct_ = new QTabWidget(holder);
            pgcAct_->setObjectName("pgcAct");
            pgcAct_->addTab(page, u8("Aktivity"));
            // The folder is passed as a function because it is read from the model when asked for;
            // at this point Init has not loaded the settings yet.
            pgcAct_->addTab(new TfActRunsPage(pgcAct_, [this] { return model_.Dirs.CfgGlobDirRef + "Data/"; }),
                            u8("Seznam událostí"));
            l->addWidget(pgcAct_);
            pgcMain_->addTab(holder, u8(p.caption));
        } else {
            page->setObjectName(p.object);
            pgcMain_->addTab(page, u8(p.caption));
        }
    }
    // The option pages are filled by their own editors.
    auto* provoz = new QWidget(pgcMain_);
    provoz->setObjectName("tsProvoz");
    pgcCePr_ = new QTabWidget(provoz);
    pgcCePr_->setObjectName("pgcCePr");
    (new QVBoxLayout(provoz))->addWidget(pgcCePr_);
    pgcMain_->addTab(provoz, u8("Celý provoz"));
    // Needs pgcCePr_ and pgcAct_, so it has to come after the loop that creates the activity page.
    options_ = new TOptionPages(model_, pgcCePr_, pgcAct_);
    connect(&model_, &TSetModel::listsReloaded, options_, &TOptionPages::Load);
    auto* data = new QWidget(pgcMain_);
    data->setObjectName("tsData");
    pgcData_ = new QTabWidget(data);
    pgcData_->setObjectName("pgcData");
    (new QVBoxLayout(data))->addWidget(pgcData_);
    pgcMain_->addTab(data, u8("Data"));
    dataPages_ = new TfDataPages(pgcData_, model_, db_.get());

    // The save area.
    auto* bottom = new QHBoxLayout;
    btnSaveAll_ = new QPushButton(u8("Uložit vše"), central);
    btnSaveAll_->setObjectName("btnSaveAll");
    btnSaveCh_ = new QPushButton(u8("Uložit změny v nastavení"), central);
    btnSaveCh_->setObjectName("btnSaveCh");
    pnl17_ = new QLabel(central);
    pnl17_->setObjectName("pnl17");
    pnl17_->setMinimumWidth(260);
    pb1_ = new QProgressBar(central);
    pb1_->setObjectName("pb1");
    pb1_->setTextVisible(false);
    pb1_->setValue(0);
    pb1_->setMaximumWidth(160);
    pb1_->setVisible(false);  // only while a save runs
    auto* close = new QPushButton(u8("Konec"), central);
    close->setObjectName("btnKonec");
    // Both stay disabled until showChanges asks the model. closeEvent relies on this state to tell
    // whether there is something to save.
    btnSaveAll_->setEnabled(false);
    btnSaveCh_->setEnabled(false);
    bottom->addWidget(btnSaveAll_);
    bottom->addWidget(btnSaveCh_);
    bottom->addWidget(pnl17_, 1);
    bottom->addWidget(pb1_);
    bottom->addWidget(close);
    top->addLayout(bottom);
    setCentralWidget(central);
    statusBar()->setObjectName("StatusBar1");

    connect(btnSaveAll_, &QPushButton::clicked, this, [this] { SaveClicked(true); });
    connect(btnSaveCh_, &QPushButton::clicked, this, [this] { SaveClicked(false); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(&model_, &TSetModel::changesMarked, this, &TfMainSet::showChanges);
    info_ = new TfSetInfo(this);
    resize(kDesignSize);
    // Comes last, when the pages, buttons and labels it is to work on exist.
    if (Language) Language->RewriteForm(this);
}

TfMainSet::~TfMainSet() {
    // Withdrawn first, so that nobody calls back into a window that is being taken down.
    InstallSetWindow(nullptr);
    // The option pages act on the model when a box loses the focus; the model goes before the
    // widgets do.
    delete options_;
}

// Builds the page of one list and stores its view, labels and buttons in the slot of that list.
// The workplace and activity lists get extra parts: search, counts, sorting by header and the
// import and export bar. The page has no parent yet; adding it to a tab widget gives it one.
QWidget* TfMainSet::listPage(TSetList list, const QString& groupCaption) {
    const size_t i = static_cast<size_t>(list);
    const TPageDef& def = pageOf(list);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* box = new QGroupBox(groupCaption, page);
    auto* boxLayout = new QVBoxLayout(box);
    auto* view = new QTreeView(box);
    view->setObjectName(def.view);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setAlternatingRowColors(true);
    // Must precede the connection to selectionModel() below, because setModel gives the view a new
    // selection model.
    view->setModel(lists_[i].get());
    // Header sections are not clickable by default, and without this sectionClicked would not be
    // emitted.
    view->header()->setSectionsClickable(true);
    view->header()->setDefaultSectionSize(150);
    views_[i] = view;
    boxLayout->addWidget(view, 1);

    // Search and count labels of the workplace and activity lists.
    if (list == TSetList::Units || list == TSetList::Activity) {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(box);
        auto* label = new QLabel("-", box);
        const bool units = list == TSetList::Units;
        edit->setObjectName(units ? "edtTvkSel" : "edtActSel");
        edit->setPlaceholderText(u8("Hledat"));
        edit->setMaximumWidth(220);
        // The filter lets Up and Down in the box step through the matches; see eventFilter.
        edit->installEventFilter(this);
        (units ? edtTvkSel_ : edtActSel_) = edit;
        (units ? lblTvkSel_ : lblActSel_) = label;
        row->addWidget(edit);
        row->addWidget(label);
        row->addStretch(1);
        // The label names follow the design: the first row is for workplaces, the second for
        // activities, and k is the position in CountTexts.
        const char* names[2][3] = {{"lbl81", "lbl82", "lbl83"}, {"lbl73", "lbl74", "lbl75"}};
        for (int k = 0; k < 3; ++k) {
            auto* c = new QLabel(box);
            c->setObjectName(names[units ? 0 : 1][k]);
            c->setMinimumWidth(110);
            countLabels_[i][static_cast<size_t>(k)] = c;
            row->addWidget(c);
        }
        boxLayout->addLayout(row);
        connect(edit, &QLineEdit::textChanged, this, [this, list] { searchChanged(list); });
        connect(lists_[i].get(), &TSetListModel::countsChanged, this, [this, list] { showCounts(list); });
        connect(view->header(), &QHeaderView::sectionClicked, this,
                [this, i](int column) { lists_[i]->HeaderClicked(column); });
    }
    layout->addWidget(box, 1);
    if (list == TSetList::Units || list == TSetList::Activity)
        layout->addWidget(new TfImExBar(model_, *lists_[i], view, imex_, page));

    // The page's actions.
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    if (list == TSetList::Units) {
        connect(button(u8("Přidat skutečné"), "btnUnitsAdd"), &QPushButton::clicked, this,
                [this] { AddNode(TSetList::Units, false); });
        connect(button(u8("Přidat virtuální"), "btnUnitsAddVirt"), &QPushButton::clicked, this,
                [this] { AddNode(TSetList::Units, true); });
    } else {
        connect(button(u8("Přidat"), QString(def.view) + "Add"), &QPushButton::clicked, this,
                [this, list] { AddNode(list, false); });
    }
    QPushButton* edit = button(u8("Editovat"), QString(def.view) + "Edit");
    QPushButton* remove = button(list == TSetList::Activity ? u8("Odebtat") : u8("Odebrat"), QString(def.view) + "Remove");
    buttons->addStretch(1);
    layout->addLayout(buttons);
    editButtons_[i] = {edit, remove};
    edit->setEnabled(false);
    remove->setEnabled(false);
    connect(edit, &QPushButton::clicked, this, [this, list, view] {
        if (view->currentIndex().isValid()) EditNode(list, view->currentIndex().row());
    });
    connect(remove, &QPushButton::clicked, this, [this, list] { RemoveFocused(list); });
    connect(view, &QTreeView::doubleClicked, this, [this, list](const QModelIndex& ix) { EditNode(list, ix.row()); });
    view->installEventFilter(this);
    // Edit and remove make sense with a current row only. The model signals are connected as well,
    // since a reset clears the current index without currentChanged being emitted, which would
    // leave the buttons enabled with no row.
    auto focusChanged = [this, i, view] {
        const bool on = view->currentIndex().isValid();
        editButtons_[i][0]->setEnabled(on);
        editButtons_[i][1]->setEnabled(on);
    };
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, focusChanged);
    connect(lists_[i].get(), &QAbstractItemModel::modelReset, this, focusChanged);
    connect(lists_[i].get(), &QAbstractItemModel::rowsRemoved, this, focusChanged);
    return page;
}

QString TfMainSet::AppIniPath() const { return model_.Dirs.AppExeFolder + KordelAppIniName; }

// Returns false at once if loading was refused, leaving the pages unfilled. Otherwise the whole
// window is set up, and the result of SetInit is returned at the end, so false can also come with
// a window that is ready.
bool TfMainSet::Init(const QStringList& arguments) {
    const bool ok = SetInit(model_);
    if (!model_.LoadingFinished()) return false;  // refused to start from a network drive
    if (model_.KordelIni) statusBar()->showMessage(LngWi("NastaveniUlozeno", "Nastavení uloženo v  ") +
                                                   model_.KordelIni->fileName());
    dataPages_->Load();
    // Set before the settings are read from it; the import and export bars hold a reference to
    // imex_ and see both values without being told.
    imex_.AppIni = AppIniPath();
    imex_.Settings = LoadActImExSettings(imex_.AppIni);
    options_->Load();
    restorePages(arguments);
    SetMainFormCaption(this, "%s v.%d.%d.%d.%d");
    restorePlacement();
    // The labels otherwise change on countsChanged alone, so they are filled once here.
    for (TSetList l : {TSetList::Units, TSetList::Activity}) showCounts(l);
    showChanges();
    return ok;
}

// Reopens the tabs that writeWindowState stored under the object names of the tab widgets. A
// stored index may no longer fit, so it is checked against the present tabs.
void TfMainSet::restorePages(const QStringList& arguments) {
    plat::IniFile app(AppIniPath());
    const int main = app.ReadInteger(kMainForm, "pgcMain", 0);
    // A negative, too large or hidden index opens the first tab instead.
    pgcMain_->setCurrentIndex(main >= 0 && main < pgcMain_->count() && pgcMain_->isTabVisible(main) ? main : 0);
    // A first argument of "*P" takes precedence over the stored main page and opens "Celý provoz".
    // Entry 0 of the list is the program itself, hence the test for more than one.
    if (arguments.size() > 1 && arguments[1] == "*P") pgcMain_->setCurrentWidget(pgcMain_->findChild<QWidget*>("tsProvoz"));
    for (QTabWidget* t : {pgcAct_, pgcCePr_, pgcData_}) {
        const int p = app.ReadInteger(kMainForm, t->objectName().toStdString(), 0);
        if (p >= 0 && p < t->count()) t->setCurrentIndex(p);
    }
}

void TfMainSet::restorePlacement() {
    plat::IniFile app(AppIniPath());
    const QRect desk = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 1280, 800);
    const int w = app.ReadInteger(kMainForm, "Width", kDesignSize.width());
    const int h = app.ReadInteger(kMainForm, "Height", kDesignSize.height());
    // Without stored values the window is centred: a desktop of 1280 x 800 at 0,0 and the size 980
    // x 640 give top (800 - 640) / 2 = 80 and left (1280 - 980) / 2 = 150.
    int top = app.ReadInteger(kMainForm, "Top", (desk.top() + desk.height() - h) / 2);
    int left = app.ReadInteger(kMainForm, "Left", (desk.left() + desk.width() - w) / 2);
    // A position on a monitor that is no longer attached opens the window centred.
    if (!QGuiApplication::screenAt(QPoint(left, top))) {
        top = (desk.top() + desk.height() - h) / 2;
        left = (desk.left() + desk.width() - w) / 2;
    }
    resize(w, h);
    move(left, top);
}

// x() and y() include the window frame, as move() expects, and width() and height() exclude it, as
// resize() expects. Storing other geometry would make the window drift or grow with each start.
// The result tells closeEvent whether the file could be written.
bool TfMainSet::writeWindowState() {
    plat::IniFile app(AppIniPath());
    return app.Modify([&](plat::IniDocument& d) {
        d.setValue(kMainForm, "Top", std::to_string(y()));
        d.setValue(kMainForm, "Left", std::to_string(x()));
        d.setValue(kMainForm, "Width", std::to_string(width()));
        d.setValue(kMainForm, "Height", std::to_string(height()));
        for (QTabWidget* t : {pgcMain_, pgcAct_, pgcCePr_, pgcData_})
            d.setValue(kMainForm, t->objectName().toStdString(), std::to_string(t->currentIndex()));
    });
}

void TfMainSet::showChanges() {
    btnSaveAll_->setEnabled(model_.SaveButtonsEnabled());
    btnSaveCh_->setEnabled(model_.SaveButtonsEnabled());
    pnl17_->setText(model_.ChangedAreasText());
}

void TfMainSet::showCounts(TSetList list) {
    const auto texts = lists_[static_cast<size_t>(list)]->CountTexts();
    auto& labels = countLabels_[static_cast<size_t>(list)];
    for (size_t k = 0; k < 3; ++k)
        if (labels[k]) labels[k]->setText(texts[k]);
}

// A negative row clears the current entry, which in turn disables the edit and remove buttons.
void TfMainSet::focusRow(TSetList list, int row) {
    QTreeView* view = views_[static_cast<size_t>(list)];
    if (row < 0) {
        view->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex ix = lists_[static_cast<size_t>(list)]->index(row, 0);
    view->setCurrentIndex(ix);
    view->scrollTo(ix);
}

void TfMainSet::RemoveFocused(TSetList list) {
    QTreeView* view = views_[static_cast<size_t>(list)];
    if (!view->currentIndex().isValid()) return;
    TSetListModel& m = *lists_[static_cast<size_t>(list)];
    // The row is taken before the question and used for both the text and the removal, so what is
    // asked is what is removed.
    const int row = view->currentIndex().row();
    if (!plat::AskYesNo(QApplication::applicationName(), m.RemovalQuestion(row), plat::PromptIcon::Question, false))
        return;
    // RemoveNode returns the row to focus next; a negative one leaves nothing focused.
    focusRow(list, m.RemoveNode(row));
}

// virtualUnit matters for workplaces only, where it selects the dialog; the other lists ignore it.
void TfMainSet::AddNode(TSetList list, bool virtualUnit) {
    TSetListModel& m = ListModel(list);
    switch (list) {
        case TSetList::Units:
            if (virtualUnit)
                AddVirtUnit(model_, m, this);
            else
                AddUnit(model_, m, this);
            break;
        case TSetList::Activity: AddActivity(model_, m, db_.get(), this); break;
        case TSetList::EvtStt: AddSystemState(model_, m, this); break;
        case TSetList::DoIt: AddAction(model_, m, this); break;
        case TSetList::BarMark: AddBarMark(model_, m, this); break;
        case TSetList::Clients: AddClient(model_, m, this); break;
        default: break;
    }
}

// Reached from the button, a double click and the Enter key, all with a row of the view, which is
// also the row of the model because no proxy lies between them.
void TfMainSet::EditNode(TSetList list, int row) {
    TSetListModel& m = ListModel(list);
    switch (list) {
        case TSetList::Units: EditUnit(model_, m, row, this); break;
        case TSetList::Activity: EditActivity(model_, m, row, db_.get(), this); break;
        case TSetList::EvtStt: EditSystemState(model_, m, row, this); break;
        case TSetList::DoIt: EditAction(model_, m, row, this); break;
        case TSetList::BarMark: EditBarMark(model_, m, row, this); break;
        case TSetList::Clients: EditClient(model_, m, row, this); break;
        default: break;
    }
}

void TfMainSet::searchChanged(TSetList list) {
    const bool units = list == TSetList::Units;
    TListSearch& s = units ? tvkSearch_ : actSearch_;
    const int row = s.TextChanged(*lists_[static_cast<size_t>(list)], (units ? edtTvkSel_ : edtActSel_)->text());
    (units ? lblTvkSel_ : lblActSel_)->setText(s.Label());
    // With no match the focus stays where it was, and the label alone shows the outcome.
    if (row >= 0) focusRow(list, row);
}

// Serves two kinds of watched widgets: the search boxes, handled in the loop, and the list views
// below it. Returning true swallows the key; whatever is not handled goes on to its widget or to
// the base class.
bool TfMainSet::eventFilter(QObject* watched, QEvent* event) {
    for (TSetList list : {TSetList::Units, TSetList::Activity}) {
        const bool units = list == TSetList::Units;
        QLineEdit* edit = units ? edtTvkSel_ : edtActSel_;
        if (watched != edit) continue;
        TListSearch& s = units ? tvkSearch_ : actSearch_;
        // Entering the box resets nothing here itself but informs the search object; the event is
        // then passed on, so the box still receives its focus.
        if (event->type() == QEvent::FocusIn) s.Enter();
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
        TSetListModel& m = *lists_[static_cast<size_t>(list)];
        const int row = key == Qt::Key_Up ? s.Up(m, edit->text()) : s.Down(m, edit->text());
        (units ? lblTvkSel_ : lblActSel_)->setText(s.Label());
        if (row >= 0) focusRow(list, row);
        // The key is consumed even without a match, so the box does not act on it as well.
        return true;
    }
    // Enter in a list opens the focused entity, as a double click does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        for (size_t i = 0; i < views_.size(); ++i)
            if (watched == views_[i] && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                views_[i]->currentIndex().isValid()) {
                // The position of the view in views_ is its TSetList value, so the index can be
                // cast back.
                EditNode(static_cast<TSetList>(i), views_[i]->currentIndex().row());
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Runs a save from one of the two buttons. The prepare call tells the model whether everything or
// only the changes are to be written, and must come before SaveAllSettings.
void TfMainSet::SaveClicked(bool all) {
    if (saving_) return;  // a save runs: nothing may start another or change the lists
    saving_ = true;
    if (all)
        model_.PrepareSaveAll();
    else
        model_.PrepareSaveChanges();
    // Messages are processed while the save runs, so the window is disabled in addition to the
    // saving_ flag.
    setEnabled(false);
    pb1_->setVisible(true);
    // Determined before the save, since AfterSave may clear the marks. It is true if the chosen
    // core folder differs from the one in use or if one of the areas 1 to 8 is changed, and it
    // decides whether the restart notice is considered.
    bool touched = model_.Dirs.CoreDirSel != model_.Dirs.CfgGlobDirRef;
    for (int a = 1; a <= 8; ++a) touched = touched || model_.AreaChanged(a);
    const TSetSaveResult r = SaveAllSettings(model_, db_.get());
    pb1_->setVisible(false);
    setEnabled(true);
    saving_ = false;
    // A save that did not reach the file keeps its changes marked, so closing still asks.
    if (!r.Completed) return;
    model_.AfterSave();
    if (model_.KordelIni)
        statusBar()->showMessage(LngWi("NastaveniUlozeno", "Nastavení uloženo v  ") + model_.KordelIni->fileName());
    // The notice appears only if something relevant was touched and CollectorRestartText has a
    // text to show.
    if (const QString restart = touched ? CollectorRestartText() : QString(); !restart.isEmpty()) {
        plat::PromptRequest q;
        q.caption = QApplication::applicationName();
        q.text = restart;
        q.icon = plat::PromptIcon::Information;
        plat::prompt().ask(q);
    }
}

void TfMainSet::closeEvent(QCloseEvent* event) {
    // The enabled save button stands for unsaved changes. Cancel keeps the window open, No closes
    // it without saving, and Yes has to complete the save first.
    if (btnSaveAll_->isEnabled()) {
        plat::PromptRequest q;
        q.caption = windowTitle();
        q.text = LngWi("UloztZmenyPredUk", "Uložt změny před ukončením aplikace?");
        q.icon = plat::PromptIcon::Warning;
        q.buttons = plat::PromptButtons::YesNoCancel;
        const plat::PromptAnswer a = plat::prompt().ask(q);
        if (a == plat::PromptAnswer::Cancel) {
            event->ignore();
            return;
        }
        if (a == plat::PromptAnswer::Yes) {
            // As the last save button left the changes-only flag. A save that did not reach the
            // file keeps the window open, so that nothing is lost.
            const TSetSaveResult r = SaveAllSettings(model_, db_.get());
            if (!r.Completed) {
                event->ignore();
                return;
            }
            model_.AfterSave();
        }
    }
    // Failing to store position and tabs is reported but does not keep the window open, as no
    // settings depend on it.
    if (!writeWindowState()) {
        plat::PromptRequest e;
        e.caption = QApplication::applicationName();
        e.text = u8("Nelze zapisovat do souboru ") + AppIniPath();
        e.icon = plat::PromptIcon::Error;
        plat::prompt().ask(e);
    }
    event->accept();
}

void TfMainSet::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    if (!paint1_) return;
    // Cleared before anything is shown, so later paints skip this part and the start messages
    // appear once.
    paint1_ = false;
    if (mainStartInfo_.isEmpty()) return;
    info_->AddText(mainStartInfo_);
    info_->show();
}

// ---- ISetWindow ----

void TfMainSet::SplashText(const QString& text) {
    if (!splash_) return;
    splash_->setText(text);
    // Painted at once, because the caller may be busy for a while before the event loop runs
    // again.
    splash_->repaint();
}

// Lets painting and timers go on during long work, while clicks and keys stay queued and cannot
// start another action in the middle of it.
void TfMainSet::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// folder has to end with a separator, as the file name is appended directly. The name is thereby
// preselected, and a cancelled dialog returns an empty string.
QString TfMainSet::ChooseKordelIni(const QString& folder) {
    return QFileDialog::getOpenFileName(this, QString(), folder + "Kordel.ini", "Kordel.ini (Kordel.ini);;*.ini (*.ini)");
}

void TfMainSet::SaveProgress(int position, int maximum) {
    // At least 1, because a QProgressBar whose minimum and maximum are both 0 shows a busy
    // animation instead of a position.
    pb1_->setMaximum(std::max(1, maximum));
    pb1_->setValue(position);
    pb1_->repaint();
}
