/*
 * Builds the dialog for the two database links and moves its values between the controls and a
 * TSqlDbSetForm. showEvent fills the controls from SqlDbSetShow; the callback given to
 * SaveCloseButtons reads the form again, puts the controls' values over it and passes it to
 * SqlDbSetSave. The test buttons try the file named in their edit, saved or not. One lambda,
 * linkGroup, builds both groups, and the constructor then adds a further row to each.
 */
#include "reporting/app/ufSqlDbSet.h"

#include "common/uDataLink.h"
#include "common/uLanguage.h"
#include "platform/Prompt.h"
#include "reporting/app/ufNamed.h"
#include "reporting/views/uSqlDbSet.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


TfSqlDbSet::TfSqlDbSet(const QString& appExeFolder, QWidget* parent) : TSettingsDialog(parent), folder_(appExeFolder) {
    setObjectName("fSqlDbSet");
    setWindowTitle(u("Připojení k databázi"));
    auto* v = new QVBoxLayout(this);

    // The two data links, each with its create, choose and test buttons.
    struct TLinkNames {
        const char *group, *caption, *cre, *lbl, *edt, *opDi, *test;
    };
    // lbl and edt are references to the class members, so the call itself sets the member pointers
    // that showEvent and the save callback use later.
    auto linkGroup = [this](const TLinkNames& n, QLabel*& lbl, QLineEdit*& edt) {
        auto* g = named<QGroupBox>(this, n.group, u(n.caption));
        auto* grid = new QGridLayout(g);
        auto* cre = named<QPushButton>(g, n.cre, u("vytvořit nový konfigurační soubor :"));
        lbl = named<QLabel>(g, n.lbl);
        edt = named<QLineEdit>(g, n.edt);
        auto* opDi = named<QPushButton>(g, n.opDi, "...");
        auto* test = named<QPushButton>(g, n.test, u("Nastavení a test připojení pomocí konfiguračního souboru"));
        grid->addWidget(cre, 0, 0);
        grid->addWidget(lbl, 0, 1, 1, 2);
        grid->addWidget(edt, 1, 0, 1, 2);
        grid->addWidget(opDi, 1, 2);
        grid->addWidget(test, 2, 0, 1, 3);
        // n.group is a char pointer; through QByteArray the texts are compared, not the addresses.
        const bool external = QByteArray(n.group) == "gbExt";
        QLabel* label = lbl;
        QLineEdit* edit = edt;
        // The path is read at the click, because the label gets its text only in showEvent.
        connect(cre, &QPushButton::clicked, this, [label, external] { CreateUdlFile(label->text(), true, external); });
        connect(opDi, &QPushButton::clicked, this, [this, edit] {
            const QString f = QFileDialog::getOpenFileName(this, QString(), folder_, "*.udl");
            // A cancelled file dialog returns an empty string, and the edit then keeps its text.
            if (!f.isEmpty()) edit->setText(f);
        });
        connect(test, &QPushButton::clicked, this, [this, edit] { this->test(edit); });
        // The caller needs the grid to add its own row 3 below the rows 0 to 2 filled here.
        return std::pair{g, grid};
    };
    auto [sys, gs] = linkGroup({"gbLog", "Nastavení připojení k databázi pro čtení záznamů o provedené práci a zápis poznámek",
                                "btnLogCre", "lblLogFiName", "edtCfgNameDB", "btnLogOpDi", "btnLogTest"},
                               lblLogFiName_, edtCfgNameDB_);
    chkNoteToDb_ = named<QCheckBox>(sys, "chkNoteToDb", u("Ukládat poznámky také do databáze"));
    gs->addWidget(chkNoteToDb_, 3, 0, 1, 3);
    auto [ext, ge] = linkGroup({"gbExt", "Nastavení připojení k externí databázi pro čtení doplňujících informací",
                                "btnExtCre", "lblExtFiName", "edtExtDbToTvgCliName", "btnExtOpDi", "btnExtTest"},
                               lblExtFiName_, edtExtDbToTvgCliName_);
    edtExtDbToTvgCliTable_ = named<QLineEdit>(ext, "edtExtDbToTvgCliTable");
    ge->addWidget(named<QLabel>(ext, "lblExtTable", u("Název tabulky :")), 3, 0);
    ge->addWidget(edtExtDbToTvgCliTable_, 3, 1, 1, 2);

    auto* note = named<QLabel>(this, "lblNote", u("Po ukončení konfigurace připojení k databázi, před uložením nastavení,  "
                                                  "nastavete oprávnění pro běžný provoz."));
    note->setWordWrap(true);
    v->addWidget(sys);
    v->addWidget(ext);
    v->addWidget(note);
    v->addLayout(SaveCloseButtons([this] {
        // Starting from a fresh read keeps the form's fields that are not taken from a control,
        // such as the two file name labels.
        TSqlDbSetForm f = SqlDbSetShow(folder_);
        f.chkNoteToDb = chkNoteToDb_->isChecked();
        f.edtCfgNameDB = edtCfgNameDB_->text();
        f.edtExtDbToTvgCliName = edtExtDbToTvgCliName_->text();
        f.edtExtDbToTvgCliTable = edtExtDbToTvgCliTable_->text();
        SqlDbSetSave(f);
    }));

    // A change of the table name alone does not enable "Uložit".
    connect(edtCfgNameDB_, &QLineEdit::textEdited, this, &TfSqlDbSet::EnableSave);
    // textEdited and clicked come from the user only; the setText and setChecked calls in
    // showEvent do not send them, so filling the dialog does not enable saving.
    connect(edtExtDbToTvgCliName_, &QLineEdit::textEdited, this, &TfSqlDbSet::EnableSave);
    connect(chkNoteToDb_, &QCheckBox::clicked, this, &TfSqlDbSet::EnableSave);
    // Called after the last widget is made, as it is handed only the dialog and can reach just
    // what exists by then.
    Language->RewriteForm(this);
    resize(620, 380);
}

// Reads the settings again at each show, so edits left unsaved from an earlier showing are
// replaced.
void TfSqlDbSet::showEvent(QShowEvent* e) {
    const TSqlDbSetForm f = SqlDbSetShow(folder_);
    lblLogFiName_->setText(f.lblLogFiName);
    chkNoteToDb_->setChecked(f.chkNoteToDb);
    edtCfgNameDB_->setText(f.edtCfgNameDB);
    lblExtFiName_->setText(f.lblExtFiName);
    edtExtDbToTvgCliName_->setText(f.edtExtDbToTvgCliName);
    edtExtDbToTvgCliTable_->setText(f.edtExtDbToTvgCliTable);
    TSettingsDialog::showEvent(e);
}

void TfSqlDbSet::test(QLineEdit* edit) {
    // An empty text means the connection worked; otherwise it holds the reason, shown below the
    // file name.
    const QString err = SqlDbSetTest(edit->text());
    if (err.isEmpty())
        plat::ShowMessage(windowTitle(), u("Připojen k databázi"), plat::PromptIcon::Information);
    else
        plat::ShowMessage(windowTitle(), u("Chyba při otevírání souboru") + "\r" + edit->text() + "\r" + err,
                          plat::PromptIcon::Error);
}
