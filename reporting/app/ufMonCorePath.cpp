/*
 * Lets the user choose how production data reach the program and where the files lie, and writes
 * the choice back. Values travel in one form record: it is read when the dialog is shown and
 * spread over the widgets, and on saving a fresh record is read, overwritten from the widgets and
 * stored. The handlers that enable saving hang mostly on signals that only the user's own actions
 * raise, so that filling the widgets does not count as an edit. The database connection has a
 * dialog of its own, opened from here.
 */
#include "reporting/app/ufMonCorePath.h"

#include "common/uLanguage.h"
#include "reporting/app/ufNamed.h"
#include "reporting/app/ufSqlDbSet.h"
#include "reporting/views/uMonCorePath.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


// The folder is kept just to be passed on to the database dialog.
TfMonCorePath::TfMonCorePath(const QString& appExeFolder, QWidget* parent) : TSettingsDialog(parent), folder_(appExeFolder) {
    setObjectName("fMonCorePath");
    setWindowTitle(u("Monitor výroby - Umístění dat"));
    auto* v = new QVBoxLayout(this);

    auto* mode = named<QGroupBox>(this, "pnlMode", u("Způsob přenosu dat a jejich umístění :"));
    auto* gm = new QGridLayout(mode);
    // The three radio buttons share the parent mode, and Qt makes radio buttons of one parent
    // exclude each other, so no button group is needed. A button moved to another parent would
    // drop out of that.
    rbCliMonReadDB_ = named<QRadioButton>(mode, "rbCliMonReadDB", u("Ve společné databázi - další nastavení v okně :"));
    auto* btnSqlDbSet = named<QPushButton>(mode, "btnSqlDbSet", u("Nastavení připojení k databázi"));
    rbCliMonReadFi_ = named<QRadioButton>(mode, "rbCliMonReadFi", u("V souborech. Přenos všech dat ze serveru pomocí HTTP Get"));
    rbCliMonShareFi_ = named<QRadioButton>(
        mode, "rbCliMonShareFi",
        u("V souborech. Přenos pomocí sdílené složky. Poslední minuta a poznámky přenos pomocí HTTP Get."));
    gm->addWidget(rbCliMonReadDB_, 0, 0);
    gm->addWidget(btnSqlDbSet, 0, 1);
    gm->addWidget(rbCliMonReadFi_, 1, 0, 1, 2);
    gm->addWidget(rbCliMonShareFi_, 2, 0, 1, 2);

    auto* http = named<QGroupBox>(this, "gbHttp", u("URL - Cesta k programu Quillon (stálá část příkazu HTTP Get)"));
    auto* gh = new QGridLayout(http);
    edtCmdLiToCore_ = named<QLineEdit>(http, "edtCmdLiToCore");
    auto* btn1 = named<QPushButton>(http, "btn1", u("Vložit výchozí nastavení"));
    lbl2_ = named<QLabel>(http, "lbl2");
    // The block size is handled as plain text here, with no validator; lbl7 below tells the user
    // that -1 means the file comes in one piece.
    edt1_ = named<QLineEdit>(http, "edt1");
    edt1_->setMaximumWidth(80);
    gh->addWidget(edtCmdLiToCore_, 0, 0, 1, 3);
    gh->addWidget(named<QLabel>(http, "lbl1",
                                u("Výchozí nastavení pro server Quillon a client Tarvex na jednom počítači je:")),
                  1, 0, 1, 2);
    gh->addWidget(lbl2_, 1, 2);
    gh->addWidget(btn1, 2, 2);
    gh->addWidget(named<QLabel>(http, "lbl5", u("Maximální velikost stahovaného bloku dat:")), 3, 0);
    gh->addWidget(edt1_, 3, 1);
    gh->addWidget(named<QLabel>(http, "lbl6", u("kB (1024 byte)")), 3, 2);
    gh->addWidget(named<QLabel>(http, "lbl7", u("Výchozí nastavení -1 = přenese soubor najednou bez rozdělení na části")),
                  4, 0, 1, 3);

    auto* own = named<QGroupBox>(this, "gbOwn", u("Umístění souborů s nastavením"));
    auto* go = new QGridLayout(own);
    lbl3_ = named<QLabel>(own, "lbl3");
    chkUserDataSw_ = named<QCheckBox>(own, "chkUserDataSw", u("Použít vlastní nastavení složky"));
    edtUserDataDir_ = named<QLineEdit>(own, "edtUserDataDir");
    btnUserDataDir_ = named<QPushButton>(own, "btnUserDataDir", "...");
    chkUserDataNotGet_ = named<QCheckBox>(
        own, "chkUserDataNotGet", u("K aktualizaci dat nevyužívat HTTP Get, složku s daty pouze sledovat a číst."));
    go->addWidget(lbl3_, 0, 0, 1, 2);
    go->addWidget(named<QLabel>(own, "lbl8", u("Vlastní nastavení složky, kde jsou uložena data")), 1, 0, 1, 2);
    go->addWidget(chkUserDataSw_, 2, 0, 1, 2);
    go->addWidget(edtUserDataDir_, 3, 0);
    go->addWidget(btnUserDataDir_, 3, 1);
    go->addWidget(chkUserDataNotGet_, 4, 0, 1, 2);

    auto* share = named<QGroupBox>(this, "gbShare", u("Nastavení pro přenos dat pomocí sdílené složky"));
    auto* gsh = new QGridLayout(share);
    edtShareDataDir_ = named<QLineEdit>(share, "edtShareDataDir");
    btnShareDataDir_ = named<QPushButton>(share, "btnShareDataDir", "...");
    gsh->addWidget(named<QLabel>(share, "lbl9", u("Lokální umístění nasdílené složky")), 0, 0, 1, 2);
    gsh->addWidget(edtShareDataDir_, 1, 0);
    gsh->addWidget(btnShareDataDir_, 1, 1);
    gsh->addWidget(named<QLabel>(share, "lbl10",
                                 u("Složka musí obsahovat také soubory Kordel.ini (nastavení) a Ostiva.ini (seznam souborů)")),
                   2, 0, 1, 2);
    gsh->addWidget(named<QLabel>(share, "lbl11",
                                 u("Složku pro zálohování a sdílení dat nastavíte v konfiguračním programu Kordel.")),
                   3, 0, 1, 2);

    for (QWidget* w : std::initializer_list<QWidget*>{mode, http, own, share}) v->addWidget(w);
    v->addLayout(SaveCloseButtons([this] {
        // Starts from the stored values, so the fields that are not overwritten below, such as
        // lbl2, lbl3 and OwnEnabled, keep what MonCorePathShow gave them.
        TMonCorePathForm f = MonCorePathShow();
        // 1 is the database, 2 the shared folder and 0 files over HTTP. showEvent turns the number
        // back into a button, so both places must change together: shared folder checked gives 2,
        // and 2 checks rbCliMonShareFi_ again.
        f.Mode = rbCliMonReadDB_->isChecked() ? 1 : rbCliMonShareFi_->isChecked() ? 2 : 0;
        f.edtCmdLiToCore = edtCmdLiToCore_->text();
        f.edt1 = edt1_->text();
        f.chkUserDataSw = chkUserDataSw_->isChecked();
        f.edtUserDataDir = edtUserDataDir_->text();
        f.chkUserDataNotGet = chkUserDataNotGet_->isChecked();
        f.edtShareDataDir = edtShareDataDir_->text();
        MonCorePathSave(f);
    }));

    auto enableSave = [this] { EnableSave(); };
    // lbl2_ holds the default address that showEvent put there. Its setText enables saving by way
    // of textChanged, which is why that edit is not wired to textEdited like the others.
    connect(btn1, &QPushButton::clicked, this, [this] { edtCmdLiToCore_->setText(lbl2_->text()); });
    // The dialog is a temporary that lives until exec returns, so it is built anew at each click.
    connect(btnSqlDbSet, &QPushButton::clicked, this, [this] { TfSqlDbSet(folder_, this).exec(); });
    auto chooseFolder = [this, enableSave](QLineEdit* edit) {
        // The chooser opens in the folder now entered if it exists; otherwise the start is left
        // empty for Qt to decide.
        const QString start = QFileInfo(edit->text()).isDir() ? edit->text() : QString();
        const QString dir = QFileDialog::getExistingDirectory(this, u("Vyberte složku pro data"), start);
        // An empty result means the user cancelled; the edit keeps its text and saving is not
        // enabled.
        if (dir.isEmpty()) return;
        edit->setText(dir);
        // Needed explicitly, because setText does not raise textEdited. This is also how a shared
        // folder picked with the button enables saving.
        enableSave();
    };
    connect(btnUserDataDir_, &QPushButton::clicked, this, [this, chooseFolder] { chooseFolder(edtUserDataDir_); });
    connect(btnShareDataDir_, &QPushButton::clicked, this, [this, chooseFolder] { chooseFolder(edtShareDataDir_); });
    // A change of the shared-folder edit alone does not enable "Uložit".
    connect(edtCmdLiToCore_, &QLineEdit::textChanged, this, enableSave);
    // textEdited comes from typing and not from setText, so the fill in showEvent leaves this
    // handler quiet. The clicked signals below are chosen for the same reason: setChecked does not
    // raise them.
    connect(edt1_, &QLineEdit::textEdited, this, enableSave);
    connect(edtUserDataDir_, &QLineEdit::textEdited, this, enableSave);
    connect(chkUserDataSw_, &QCheckBox::clicked, this, enableSave);
    connect(chkUserDataNotGet_, &QCheckBox::clicked, this, enableSave);
    for (QRadioButton* rb : {rbCliMonReadDB_, rbCliMonReadFi_, rbCliMonShareFi_})
        connect(rb, &QRadioButton::clicked, this, enableSave);
    Language->RewriteForm(this);
    resize(660, 560);
}

void TfMonCorePath::showEvent(QShowEvent* e) {
    // Read again at each showing, so edits that were not saved are replaced by the stored values.
    // A Mode other than 1 or 2 falls to files over HTTP.
    const TMonCorePathForm f = MonCorePathShow();
    (f.Mode == 2 ? rbCliMonShareFi_ : f.Mode == 1 ? rbCliMonReadDB_ : rbCliMonReadFi_)->setChecked(true);
    edtCmdLiToCore_->setText(f.edtCmdLiToCore);
    edt1_->setText(f.edt1);
    lbl2_->setText(f.lbl2);
    lbl3_->setText(f.lbl3);
    chkUserDataSw_->setChecked(f.chkUserDataSw);
    edtUserDataDir_->setText(f.edtUserDataDir);
    chkUserDataNotGet_->setChecked(f.chkUserDataNotGet);
    edtShareDataDir_->setText(f.edtShareDataDir);
    // The own folder and the shared folder are locked or freed together by OwnEnabled; the mode,
    // the address and the block size stay editable. The list type is spelled out because the
    // pointers are of different widget classes.
    for (QWidget* w : std::initializer_list<QWidget*>{chkUserDataSw_, edtUserDataDir_, btnUserDataDir_,
                                                      chkUserDataNotGet_, edtShareDataDir_, btnShareDataDir_})
        w->setEnabled(f.OwnEnabled);
    // Comes after the fill, whose setText on the address may already have called EnableSave
    // through textChanged.
    TSettingsDialog::showEvent(e);
}
