/*
 * Adds the pages for data folders, database, servers, supervision and the administrator's mail to
 * a tab widget and ties them to the settings model. User changes go through page_, which holds the
 * rules, and Load fills the controls from the model. While Load runs, loading_ keeps the change
 * handlers from storing what was just shown. When the model reports a change and nothing is left
 * to save, the pages are loaded again. The database buttons either run the creation on the
 * connection or write the same job as an SQL script.
 */
#include "configuration/app/ufDataPages.h"

#include "common/uAnsiCompat.h"
#include "configuration/app/ufMailFields.h"
#include "configuration/app/ufSetDlg.h"
#include "configuration/uSetStart.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// The page comes without a layout; whoever fills it must set one.
QWidget* addPage(QTabWidget* tabs, const char* name, const char* caption) {
    auto* page = new QWidget(tabs);
    page->setObjectName(name);
    tabs->addTab(page, u8(caption));
    return page;
}

// Works on a copy of the label's own font, so family and size stay and only the weight changes.
void setBold(QLabel* l, bool bold) {
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
}

// Indexed by the number of a status colour, so the order must match that enumeration. The
// connection test uses the entries directly: 1 for an error, 2 for success.
const char* kStatusColour[] = {"color: black;", "color: #c00000;", "color: #007000;"};

// Mode names as they stand in LogDirModeStr, in the order of rbMode_. Load compares them with the
// model and the radio buttons pass them to SetFolderMode, so they are values, not captions to
// translate.
const char* const kModes[3] = {"Common", "Local", "Own"};

}  // namespace

// The object is a child of the tab widget and is deleted with it. The model is used by reference
// and must live at least as long; db may be null, and then the database actions do no work on a
// server.
TfDataPages::TfDataPages(QTabWidget* pages, TSetModel& m, TdmDbAdoGlob* db)
    : QObject(pages), m_(m), page_(m), db_(db), tabs_(pages) {
    setObjectName("DataPages");
    // The handlers call the choosers through these members at the moment of the click, so a
    // chooser assigned later takes effect. An empty result means the user cancelled, and each
    // caller tests for it. DontConfirmOverwrite lets an existing file be picked without a
    // question.
    ChooseSaveFile = [this](const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(tabs_, QString(), proposed, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    ChooseOpenFile = [this](const QString& proposed, const QString& filter) {
        return QFileDialog::getOpenFileName(tabs_, QString(), proposed, filter);
    };
    ChooseFolder = [this](const QString& start) {
        return QFileDialog::getExistingDirectory(tabs_, u8("Vyberte složku"), start);
    };
    buildFolders(addPage(pages, "tsDataDir", "Umístění dat"));
    buildDatabase(addPage(pages, "tsDataBase", "Databáze"));
    buildServices(addPage(pages, "tsMoreSet", "Další možnosti"));
    buildSupervision(addPage(pages, "tsInsp", "Kontrola sběru dat"));
    QWidget* mailPage = addPage(pages, "tsAdminEml", "E-mail správce");
    mail_ = new TfMailFields(mailPage, m_.Dirs.AppExeFolder + KordelAppIniName);
    (new QVBoxLayout(mailPage))->addWidget(mail_);
    // Any change in the mail fields stores the whole set, not just the one that changed. Load
    // fills them too, so loading_ is tested here as in onChange.
    connect(mail_, &TfMailFields::changed, this, [this] {
        if (!loading_) page_.SetMail(mail_->Fields());
    });
    // A save may move the configuration to the chosen folder and take keys another program
    // wrote: the pages show what is in use afterwards.
    connect(&m_, &TSetModel::changesMarked, this, [this] {
        // Pages with unsaved changes are left alone: Load rewrites the fields, which would move
        // the cursor in the one being typed in, and it clears the database status lines.
        if (m_.LoadingFinished() && !m_.SaveButtonsEnabled()) Load();
    });
}

template <typename Signal, typename W, typename F>
void TfDataPages::onChange(W* w, Signal signal, F store) {
    // Whatever the signal carries is passed on to store: the text for textChanged, the new state
    // for clicked. loading_ is read when the signal arrives, not when it is connected, so the
    // handlers can be connected once and muted for each Load.
    connect(w, signal, this, [this, store](auto... args) {
        if (!loading_) store(args...);
    });
}

// ---- "Umístění dat" ----

void TfDataPages::buildFolders(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    QGroupBox* modes = NamedGroup(page, "gbLogDir", u8(" Umístění nastavení a dat "));
    auto* g = new QGridLayout(modes);
    // The three buttons stand in the order of kModes, because the loop below and Load pair them by
    // index.
    rbMode_[0] = NamedRadio(modes, "rbLogDirCommon",
                            u8("Složka společná pro všechny uživatele (nezávislá na uživateli) programů systému Tarvex"));
    rbMode_[1] = NamedRadio(modes, "rbLogDirLocal",
                            u8("Složka, kterou přidělí OS Windows podle uživatele. Uživatel je ten, kdo spustil program "
                               "Kordel nebo program pro sběr dat"));
    rbMode_[2] = NamedRadio(modes, "rbLogDirOwn",
                            u8("Vlastní nastavení - zvolte složku na lokálním pevném disku. Zkontrolujte, jestli je "
                               "nastaveno oprávnění pro zápis i čtení."));
    lblCommon_ = NamedLabel(modes, "lbl108");
    lblLocal_ = NamedLabel(modes, "lbl109");
    edtCoreDirOwn_ = NamedEdit(modes, "edtCoreDirOwn");
    QPushButton* own = NamedButton(modes, "btnCoreDirOwn", "...");
    own->setMaximumWidth(40);
    g->addWidget(rbMode_[0], 0, 0, 1, 2);
    g->addWidget(lblCommon_, 1, 0, 1, 2);
    g->addWidget(rbMode_[1], 2, 0, 1, 2);
    g->addWidget(lblLocal_, 3, 0, 1, 2);
    g->addWidget(rbMode_[2], 4, 0, 1, 2);
    g->addWidget(edtCoreDirOwn_, 5, 0);
    g->addWidget(own, 5, 1);
    g->setColumnStretch(0, 1);
    v->addWidget(modes);
    lblAmbrel_ = NamedLabel(page, "lbl111");
    v->addWidget(lblAmbrel_);
    QGroupBox* data = NamedGroup(page, "gbDataDir", u8(" Složka pro ukládání dat "));
    auto* dv = new QVBoxLayout(data);
    edtLogDataDir_ = NamedEdit(data, "edtLogDataDir");
    // The data folder follows from the chosen mode and is not typed here; showFolder writes it.
    edtLogDataDir_->setReadOnly(true);
    lblMove_ = WarningLabel(data, "lbl113", QString());
    lblDescr_ = NamedLabel(data, "lblDirDescr");
    lblDescr_->setWordWrap(true);
    dv->addWidget(edtLogDataDir_);
    dv->addWidget(lblMove_);
    dv->addWidget(lblDescr_);
    v->addWidget(data);
    chkBakData_ = NamedCheck(page, "chkBakData", u8("Kopírovat ukládaná data do složky :"));
    edtBakDataDir_ = NamedEdit(page, "edtBakDataDir");
    QPushButton* bak = NamedButton(page, "btnBakDataDir", "...");
    bak->setMaximumWidth(40);
    chkShareSetDir_ = NamedCheck(page, "chkShareSetDir",
                                 u8("Složka bude sdílena. Do složky umístit také soubory Kordel.ini (nastavení)  a "
                                    "Ostiva.ini  (seznam souborů)"));
    auto* bakRow = new QHBoxLayout;
    bakRow->addWidget(chkBakData_);
    bakRow->addWidget(edtBakDataDir_, 1);
    bakRow->addWidget(bak);
    v->addLayout(bakRow);
    v->addWidget(chkShareSetDir_);
    v->addStretch(1);

    for (int i = 0; i < 3; ++i) {
        // Each handler gets its own copy of the mode name. The signal is clicked, not toggled: it
        // comes once per choice, while toggled would also come from the button that loses its mark
        // and from setChecked in Load.
        const QString mode = kModes[i];
        connect(rbMode_[i], &QRadioButton::clicked, this, [this, mode] { folderMode(mode); });
    }
    // textEdited comes only from typing, not from setText, so Load needs no guard here. For the
    // same reason the folder button below must call OwnFolderChanged itself.
    connect(edtCoreDirOwn_, &QLineEdit::textEdited, this,
            [this](const QString& t) { showFolder(page_.OwnFolderChanged(t)); });
    connect(own, &QPushButton::clicked, this, [this] {
        const QString f = ChooseFolder(edtCoreDirOwn_->text());
        if (f.isEmpty()) return;
        edtCoreDirOwn_->setText(TDataPage::ChosenFolder(f));
        showFolder(page_.OwnFolderChanged(edtCoreDirOwn_->text()));
    });
    // No storing is needed here: setText raises textChanged, and its handler hands the folder to
    // page_. Cancelling keeps the old folder.
    connect(bak, &QPushButton::clicked, this, [this] {
        const QString f = ChooseFolder(edtBakDataDir_->text());
        if (!f.isEmpty()) edtBakDataDir_->setText(TDataPage::ChosenFolder(f));
    });
    onChange(edtBakDataDir_, &QLineEdit::textChanged, [this](const QString& t) { page_.SetBackupDir(t); });
    onChange(chkBakData_, &QCheckBox::clicked, [this](bool on) { page_.SetBakDataSw(on); });
    onChange(chkShareSetDir_, &QCheckBox::clicked, [this](bool on) { page_.SetShareDataSw(on); });
}

// The own folder text goes along with each mode, so choosing the own folder uses what already
// stands in the field.
void TfDataPages::folderMode(const QString& mode) { showFolder(page_.SetFolderMode(mode, edtCoreDirOwn_->text())); }

// Only shows a finished view and stores nothing. The mode buttons, the own folder field and Load
// all end here, so the bold path, the write lock, the warning and the description change together.
void TfDataPages::showFolder(const TDataFolderView& v) {
    setBold(lblCommon_, v.CommonBold);
    setBold(lblLocal_, v.LocalBold);
    edtCoreDirOwn_->setReadOnly(!v.OwnEditable);
    edtLogDataDir_->setText(v.LogDataDir);
    lblMove_->setText(v.MoveWarning);
    lblDescr_->setText(v.Description);
}

// ---- "Databáze" ----

void TfDataPages::buildDatabase(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    // Fields keep their own size instead of filling the row; the minimum width set below decides
    // how wide they are.
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    edtDBName_ = NamedEdit(page, "edtDBName");
    edtDBUser_ = NamedEdit(page, "edtDBUser");
    edtDBPass_ = NamedEdit(page, "edtDBPass");
    edtDBPass_->setEchoMode(QLineEdit::Password);
    for (QLineEdit* e : {edtDBName_, edtDBUser_, edtDBPass_}) e->setMinimumWidth(260);
    f->addRow(u8("Jméno databáze"), edtDBName_);
    f->addRow(u8("Jméno uživatele "), edtDBUser_);
    f->addRow(u8("Heslo"), edtDBPass_);
    v->addLayout(f);
    chkDataToDb_ = NamedCheck(page, "chkDataToDb",
                              u8("Ukládat záznamy o stavu a nastavení strojů, aktivit a celého provozu."));
    chkNoteToDb_ = NamedCheck(page, "chkNoteToDb",
                              u8("Ukládat záznamy o poznámce od klientů - SW Tarvexů (poznámku mohou klienti ukládat "
                                 "do databáze také sami - přímo)"));
    chkWorkRecToDB_ = NamedCheck(page, "chkWorkRecToDB",
                                 u8("Ukládat záznamy o výsledku práce kontrolované Docházkovým terminálem do databáze "
                                    "do tabulky \"WorkReports\""));
    for (QCheckBox* c : {chkDataToDb_, chkNoteToDb_, chkWorkRecToDB_}) v->addWidget(c);

    QGroupBox* link = NamedGroup(page, "gbUdl", u8(" Připojení k databázi "));
    auto* lv = new QVBoxLayout(link);
    edtCfgNameDB_ = NamedEdit(link, "edtCfgNameDB");
    QPushButton* pick = NamedButton(link, "btnCfgNameDB", "...");
    pick->setMaximumWidth(40);
    QPushButton* test = NamedButton(link, "btnUdlTest", u8("Nastavení a test připojení pomocí konfiguračního souboru"));
    lblUdlTest_ = NamedLabel(link, "lblUdlTest");
    QPushButton* create = NamedButton(link, "btnUdlCreate", u8("vytvořit nový konfigurační soubor :"));
    lblUdlDefault_ = NamedLabel(link, "lbl58");
    lv->addWidget(NamedLabel(link, "lblCfgNameDB", u8("Vybrat konfigurační soubor *.udl pro přístup do databáze :")));
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edtCfgNameDB_, 1);
    pathRow->addWidget(pick);
    lv->addLayout(pathRow);
    lv->addLayout(WidgetLine({test, lblUdlTest_}));
    lv->addLayout(WidgetLine({create, lblUdlDefault_}));
    v->addWidget(link);

    QGroupBox* make = NamedGroup(page, "gbDbCreate", u8(" Vytvoření databáze "));
    auto* mg = new QGridLayout(make);
    QPushButton* db = NamedButton(make, "btnDbCreate", u8("vytvořit novou databázi a uživatele"));
    QPushButton* dbScript =
        NamedButton(make, "btnDbScript", u8("vytvořit soubor s SQL příkazy pro vytvoření databáze a uživatele"));
    // Not stored in the model and not touched by Load. Its state is read when the database is
    // created or its script written, so the tick stays after a reload.
    chkWiderRights_ = NamedCheck(make, "chkDbWiderRights",
                                 u8("Uživatel smí také měnit tabulky databáze (role db_owner a db_ddladmin)"));
    QPushButton* wr = NamedButton(make, "btnWrCreate", u8("vytvořit novou tabulku") + " \"WorkReports\"");
    QPushButton* wrScript =
        NamedButton(make, "btnWrScript", u8("vytvořit soubor s SQL příkazem pro vytvoření tabulky"));
    mg->addWidget(db, 0, 0);
    mg->addWidget(dbScript, 0, 1);
    mg->addWidget(chkWiderRights_, 1, 0, 1, 2);
    mg->addWidget(wr, 2, 0);
    mg->addWidget(wrScript, 2, 1);
    for (int i = 0; i < 2; ++i) {
        // The two status lines take grid rows 3 and 4, below the buttons. showStatus picks between
        // them by the Label of a status.
        lblDbStatus_[i] = NamedLabel(make, i == 0 ? "lblDbStatus1" : "lblDbStatus2");
        lblDbStatus_[i]->setWordWrap(true);
        mg->addWidget(lblDbStatus_[i], 3 + i, 0, 1, 2);
    }
    // Column 2 is empty and takes the spare width, so the buttons in columns 0 and 1 are not
    // stretched.
    mg->setColumnStretch(2, 1);
    v->addWidget(make);
    v->addStretch(1);

    // Text fields store on textChanged, which also comes from setText. A path set by the file
    // button below is therefore stored without a further call, and Load has to mute these
    // handlers.
    onChange(edtDBName_, &QLineEdit::textChanged, [this](const QString& t) { page_.SetDBName(t); });
    onChange(edtDBUser_, &QLineEdit::textChanged, [this](const QString& t) { page_.SetDBUser(t); });
    onChange(edtDBPass_, &QLineEdit::textChanged, [this](const QString& t) { page_.SetDBPass(t); });
    onChange(edtCfgNameDB_, &QLineEdit::textChanged, [this](const QString& t) { page_.SetCfgNameDB(t); });
    onChange(chkDataToDb_, &QCheckBox::clicked, [this](bool on) { page_.SetDataToDB(on); });
    onChange(chkNoteToDb_, &QCheckBox::clicked, [this](bool on) { page_.SetNoteToDB(on); });
    onChange(chkWorkRecToDB_, &QCheckBox::clicked, [this](bool on) { page_.SetWorkRepToDB(on); });
    connect(pick, &QPushButton::clicked, this, [this] {
        const QString f = ChooseOpenFile(m_.Dirs.AppExeFolder, "*.udl (*.udl)");
        if (!f.isEmpty()) edtCfgNameDB_->setText(f);
    });
    // This system has no data-link editor: the button tests the connection the file describes.
    connect(test, &QPushButton::clicked, this, [this] {
        // An empty text means success. Without a connection object the text is "?", which is shown
        // in the error colour like a failure message.
        const QString err = db_ ? page_.TestConnection(*db_) : QString("?");
        lblUdlTest_->setText(err.isEmpty() ? u8("Připojen k databázi") : err);
        lblUdlTest_->setStyleSheet(kStatusColour[err.isEmpty() ? 2 : 1]);
    });
    connect(create, &QPushButton::clicked, this, [this] { page_.CreateDefaultUdl(); });
    connect(db, &QPushButton::clicked, this, &TfDataPages::CreateDatabase);
    connect(dbScript, &QPushButton::clicked, this, &TfDataPages::WriteCreateScript);
    connect(wr, &QPushButton::clicked, this, &TfDataPages::CreateWorkReports);
    connect(wrScript, &QPushButton::clicked, this, &TfDataPages::WriteWorkReportsScript);
}

// Label 0 opens an error box, 2 goes to the second line and other values to the first. Entries are
// shown in order, so a later one for the same line replaces the earlier text.
void TfDataPages::showStatus(const std::vector<TDbStatus>& list) {
    for (const TDbStatus& s : list) {
        if (s.Label == 0) {
            plat::ShowMessage(QApplication::applicationName(), s.Text, plat::PromptIcon::Error);
            continue;
        }
        QLabel* l = lblDbStatus_[s.Label == 2 ? 1 : 0];
        l->setText(s.Text);
        l->setStyleSheet(kStatusColour[static_cast<int>(s.Colour)]);
        // Draws at once instead of waiting for the event loop, so the line is up to date before a
        // later entry opens a box.
        l->repaint();
    }
}

// Does nothing without a connection object. SetApplyGlobals runs before the parameters are
// gathered and the creation starts; CreateWorkReports keeps the same order.
void TfDataPages::CreateDatabase() {
    if (!db_) return;
    SetApplyGlobals(m_);
    showStatus(RunDbCreate(*db_, page_.DbParams(chkWiderRights_->isChecked())));
}

void TfDataPages::CreateWorkReports() {
    if (!db_) return;
    SetApplyGlobals(m_);
    // The wider rights concern the database user, so creating the table passes false whatever the
    // tick says; the table script does likewise.
    showStatus(RunDbWorkReports(*db_, page_.DbParams(false)));
}

void TfDataPages::writeScript(const QString& proposed, const QByteArray& bytes) {
    // The name is joined to the folder without a separator, so AppExeFolder must end with one. The
    // script is already complete when the chooser opens, and cancelling writes nothing.
    const QString path = ChooseSaveFile(m_.Dirs.AppExeFolder + proposed, "*.sql (*.sql)");
    if (!path.isEmpty()) TDataPage::WriteSqlScript(path, bytes);
}

// Uses the same parameters as CreateDatabase, including the tick for wider rights, but needs no
// connection, so the script can be written even when db_ is null.
void TfDataPages::WriteCreateScript() {
    writeScript("SQLQueryCREATE.sql", DbCreateScript(page_.DbParams(chkWiderRights_->isChecked())));
}

void TfDataPages::WriteWorkReportsScript() {
    writeScript("SQLQueryCREATE_table_WorkReports.sql", DbWorkReportsScript(page_.DbParams(false)));
}

// ---- "Další možnosti" ----

void TfDataPages::buildServices(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    QGroupBox* api = NamedGroup(page, "gbApi", u8(" API server "));
    auto* af = new QFormLayout(api);
    chkApiSw_ = NamedCheck(api, "chkApiSw", u8("Povolit činnost API serveru"));
    edtApi_ = NamedEdit(api, "edtApi", 90);
    af->addRow(chkApiSw_);
    af->addRow(u8("TCP port API serveru programu Quillon"), WidgetLine({edtApi_, new QLabel(u8("Základní nastavení portu je: 10010"), api)}));
    v->addWidget(api);
    QGroupBox* udp = NamedGroup(page, "gbUdp", u8(" UDP server "));
    auto* uf = new QFormLayout(udp);
    chkUdpSw_ = NamedCheck(udp, "chkUdpSw", u8("Povolit činnost UDP serveru"));
    edtUdp_ = NamedEdit(udp, "edtUdp", 90);
    uf->addRow(chkUdpSw_);
    uf->addRow(u8("Udp port"), WidgetLine({edtUdp_}));
    v->addWidget(udp);
    QGroupBox* http = NamedGroup(page, "gbHttp", u8(" HTTP server "));
    auto* hf = new QFormLayout(http);
    edtHttpPort_ = NamedEdit(http, "edtHttpPort", 90);
    hf->addRow(u8("TCP port HTTP serveru programu Quillon"),
               WidgetLine({edtHttpPort_, new QLabel(u8("Základní nastavení je: 8181"), http)}));
    v->addWidget(http);
    QGroupBox* clients = NamedGroup(page, "gbHttpGet", u8(" Společné nastavení klientů - programů TarvexRX"));
    auto* cv = new QVBoxLayout(clients);
    edtHttpGet_ = NamedEdit(clients, "edtHttpGet");
    QPushButton* def = NamedButton(clients, "btnHttpGetDefault", u8("Nastavit výchozí možnost"));
    QPushButton* save = NamedButton(clients, "btnTarvoToCore", u8("Uložit nastavení do souboru TarvoToCore.ini"));
    cv->addWidget(edtHttpGet_);
    cv->addLayout(WidgetLine({def, save}));
    v->addWidget(clients);
    v->addStretch(1);

    onChange(chkApiSw_, &QCheckBox::clicked, [this](bool on) { page_.SetApiSw(on); });
    onChange(chkUdpSw_, &QCheckBox::clicked, [this](bool on) { page_.SetUdpSw(on); });
    // The member pointer names the field of TSetGlob to set, so one function serves the ports and
    // the start timeout alike. It is called on each change of the text: typing 8181 passes "8",
    // "81", "818" and "8181", so SetPort has to cope with partial and empty input.
    onChange(edtApi_, &QLineEdit::textChanged, [this](const QString& t) { page_.SetPort(&TSetGlob::ApiPort, t, 1); });
    onChange(edtUdp_, &QLineEdit::textChanged, [this](const QString& t) { page_.SetPort(&TSetGlob::UdpPort, t, 1); });
    onChange(edtHttpPort_, &QLineEdit::textChanged,
             [this](const QString& t) { page_.SetPort(&TSetGlob::HttpPort, t, 1); });
    onChange(edtHttpGet_, &QLineEdit::textChanged, [this](const QString& t) { page_.SetHttpGet(t); });
    connect(def, &QPushButton::clicked, this, [this] {
        loading_ = true;  // stored by DefaultHttpGet
        edtHttpGet_->setText(page_.DefaultHttpGet());
        loading_ = false;
    });
    connect(save, &QPushButton::clicked, this, [this] {
        // TarvoToCorePath is only the proposal; the file goes where the user chooses. An empty
        // result of the write means success and shows nothing.
        const QString path = ChooseSaveFile(page_.TarvoToCorePath(), "TarvoToCore.ini (TarvoToCore.ini);;*.ini (*.ini)");
        if (path.isEmpty()) return;
        const QString err = page_.WriteTarvoToCore(path);
        if (!err.isEmpty()) plat::ShowMessage(QApplication::applicationName(), err, plat::PromptIcon::Error);
    });
}

// ---- "Kontrola sběru dat" ----

void TfDataPages::buildSupervision(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    QGroupBox* which = NamedGroup(page, "gbSvcStart", u8(" Program pro sběr dat spouštěný službou QuillonService "));
    auto* wl = new QHBoxLayout(which);
    // Both buttons share one parent, so Qt lets only one of them be marked.
    rbSvcServer_ = NamedRadio(which, "rbSvcServer", "QuillonServer");
    rbSvcCore_ = NamedRadio(which, "rbSvcCore", "Quillon");
    wl->addWidget(rbSvcServer_);
    wl->addWidget(rbSvcCore_);
    wl->addStretch(1);
    v->addWidget(which);
    auto* f = new QFormLayout;
    f->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    edtInspPort_ = NamedEdit(page, "edtInspPort", 90);
    edtStartCoreTout_ = NamedEdit(page, "edtStartCoreTout", 90);
    f->addRow(u8("TCP port pro kontrolu programu pro sběr dat :"), edtInspPort_);
    f->addRow(u8("Po restartu vyčkat"),
              WidgetLine({edtStartCoreTout_,
                    new QLabel(u8("vteřin na detekci, jestli se sledování a ukládání dat rozběhlo správně."), page)}));
    v->addLayout(f);
    chkErrToAdmin_ = NamedCheck(page, "chkErrToAdmin", u8("Při neúspěšném restartu poslat e-mail správci"));
    v->addWidget(chkErrToAdmin_);
    v->addStretch(1);

    // A click leaves the clicked button marked, so on is true in both handlers. The first
    // therefore stores true and the second, negating it, false: two buttons for one switch.
    onChange(rbSvcServer_, &QRadioButton::clicked, [this](bool on) { page_.SetSvcStartServer(on); });
    onChange(rbSvcCore_, &QRadioButton::clicked, [this](bool on) { page_.SetSvcStartServer(!on); });
    onChange(edtInspPort_, &QLineEdit::textChanged,
             [this](const QString& t) { page_.SetPort(&TSetGlob::InspPort, t, 8); });
    // This value is a time in seconds, not a port, but it is stored through the same call.
    onChange(edtStartCoreTout_, &QLineEdit::textChanged,
             [this](const QString& t) { page_.SetPort(&TSetGlob::StartCoreTout, t, 8); });
    onChange(chkErrToAdmin_, &QCheckBox::clicked, [this](bool on) { page_.SetErrToAdminEml(on); });
}

// ---- Showing the model ----

void TfDataPages::Load() {
    // Set before the first control is filled and cleared after the last. Without it each setText
    // would raise textChanged and write back into the model while it is being shown. A return
    // added in between would leave the handlers muted and later input would be lost.
    loading_ = true;
    const TSetGlob& g = m_.D.Glob;
    const TSetFolders& d = m_.Dirs;
    lblCommon_->setText(d.CommonAppDataDir);
    lblLocal_->setText(d.LocalAppDataDir);
    // The folder must end with a separator, as the file name is simply appended.
    lblAmbrel_->setText(d.CommonAppDataDir + "Ambrel.ini");
    edtCoreDirOwn_->setText(d.CoreDirOwn);
    // Qt ignores setChecked(false) on the marked button of such a group; marking another one is
    // what clears it. Going from Common to Own, the first two passes change nothing and the third
    // marks Own and clears Common.
    for (int i = 0; i < 3; ++i) rbMode_[i]->setChecked(d.LogDirModeStr == kModes[i]);
    // The view is computed from the model's mode and own folder, so it does not depend on the
    // controls just filled.
    showFolder(CheckDataFolder(m_, d.LogDirModeStr, d.CoreDirOwn));
    chkBakData_->setChecked(g.BakDataSw);
    edtBakDataDir_->setText(Wi(g.BakDataDir));
    chkShareSetDir_->setChecked(g.ShareDataSw);

    edtDBName_->setText(Wi(g.DBName));
    edtDBUser_->setText(Wi(g.DBUser));
    edtDBPass_->setText(g.DBPass.Text);
    chkDataToDb_->setChecked(g.DataToDB);
    chkNoteToDb_->setChecked(g.NoteToDB);
    chkWorkRecToDB_->setChecked(g.WorkRepToDB);
    edtCfgNameDB_->setText(Wi(g.CfgNameDB));
    lblUdlDefault_->setText(page_.DefaultUdlPath());
    // Results of an earlier database creation are removed, since they say nothing about the
    // settings now shown.
    for (QLabel* l : lblDbStatus_) l->clear();

    chkApiSw_->setChecked(g.ApiSw);
    edtApi_->setText(QString::number(g.ApiPort));
    chkUdpSw_->setChecked(g.UdpSw);
    edtUdp_->setText(QString::number(g.UdpPort));
    edtHttpPort_->setText(QString::number(g.HttpPort));
    edtHttpGet_->setText(Wi(g.HttpGet));

    // Both buttons are set because unmarking alone has no effect: whichever gets true clears the
    // other.
    rbSvcServer_->setChecked(g.SvcStartServer);
    rbSvcCore_->setChecked(!g.SvcStartServer);
    edtInspPort_->setText(QString::number(g.InspPort));
    edtStartCoreTout_->setText(QString::number(g.StartCoreTout));
    chkErrToAdmin_->setChecked(g.ErrToAdminEml);
    // Must stay before loading_ is cleared, so that a change signal from the mail fields is not
    // stored as user input.
    mail_->SetFields(page_.Mail());
    loading_ = false;
}
