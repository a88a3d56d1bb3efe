/*
 * Lets the user edit and test the settings for sending exports by e-mail, and gives the export
 * code access to these windows. Each showing loads the stored settings through EmlSetShow and
 * fill; form collects the controls again for saving and for the two tests. User edits enable the
 * Save button, and the test of the automatic start demands that they be saved first.
 * TEmlSetWindows owns the dialog and registers itself for the export, while the TfAutoStart dialog
 * is borrowed by both classes and must outlive them.
 */
#include "reporting/app/ufEmlSet.h"

#include "common/uLanguage.h"
#include "platform/Process.h"
#include "platform/Prompt.h"
#include "reporting/app/ufAutoStart.h"
#include "reporting/views/uEmlSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Converts the time part, a fraction of a day, to the nearest millisecond: 0.25 gives 21,600,000
// ms, which is 06:00. A fraction just below 1 can round up to 86,400,000, which is no valid QTime,
// so it is held at 23:59:59.999.
QTime qtimeOf(TDateTime t) {
    const int ms = static_cast<int>(TimeOf(t) * MSecsPerDay + 0.5);
    return QTime::fromMSecsSinceStartOfDay(std::min(ms, static_cast<int>(MSecsPerDay) - 1));
}

// The reverse of qtimeOf: 06:00 is 21,600,000 of 86,400,000 ms and gives 0.25. The cast makes it a
// floating-point division; with whole numbers the result would be 0.
TDateTime timeOf(const QTime& t) { return static_cast<double>(t.msecsSinceStartOfDay()) / MSecsPerDay; }

}  // namespace

TfEmlSet::TfEmlSet(TfAutoStart& autoStart, QWidget* parent) : TSettingsDialog(parent), autoStart_(autoStart) {
    setObjectName("fEmlSet");
    setWindowTitle(u("Monitor výroby - odesílání dat e-mailem"));
    auto* v = new QVBoxLayout(this);

    auto* account = named<QGroupBox>(this, "gbAccount", u("Účet pro odesílání"));
    auto* ga = new QGridLayout(account);
    // Puts a caption in column 0 and its field in column 1. A span of 2 lets the field run into
    // column 2; rows with a further control there keep the default of 1.
    auto row = [](QGridLayout* g, int r, QWidget* parent, const char* lblName, const char* caption, QWidget* field,
                  int span = 1) {
        g->addWidget(named<QLabel>(parent, lblName, u(caption)), r, 0);
        g->addWidget(field, r, 1, 1, span);
    };
    edtHost_ = named<QLineEdit>(account, "edtHost");
    edtPort_ = named<QLineEdit>(account, "edtPort");
    edtPort_->setMaximumWidth(80);
    edtUser_ = named<QLineEdit>(account, "edtUser");
    edtPass_ = named<QLineEdit>(account, "edtPass");
    edtPass_->setEchoMode(QLineEdit::Password);
    chkView_ = named<QCheckBox>(account, "chkView", u("zobrazit"));
    chkAuthOn_ = named<QCheckBox>(account, "chkAuthOn", u("Vyžaduje ověření (Autentizaci)"));
    chkSslOn_ = named<QCheckBox>(account, "chkSslOn", u("Vyžaduje zabezpečení SSL/TSL"));
    row(ga, 0, account, "lblHost", "Server odchozí pošty (SMTP) :", edtHost_, 2);
    row(ga, 1, account, "lblPort", "TCP port :", edtPort_);
    row(ga, 2, account, "lblUser", "Uživatelské jméno e-mailu :", edtUser_, 2);
    row(ga, 3, account, "lblPass", "Heslo pro ověření :", edtPass_);
    ga->addWidget(chkView_, 3, 2);
    ga->addWidget(chkAuthOn_, 4, 1);
    ga->addWidget(chkSslOn_, 4, 2);

    auto* message = named<QGroupBox>(this, "gbMessage", u("Zpráva"));
    auto* gm = new QGridLayout(message);
    edtFrom_ = named<QLineEdit>(message, "edtFrom");
    edtTo_ = named<QLineEdit>(message, "edtTo");
    edtSubj_ = named<QLineEdit>(message, "edtSubj");
    edtBody_ = named<QLineEdit>(message, "edtBody");
    row(gm, 0, message, "lblFrom", "Od koho (From) :", edtFrom_, 2);
    row(gm, 1, message, "lblTo", "Komu (To) :", edtTo_, 2);
    row(gm, 2, message, "lblSubj", "Předmět (Subject) :", edtSubj_, 2);
    row(gm, 3, message, "lblBody", "Text (Body) :", edtBody_, 2);
    edtPrepExp_ = named<QLineEdit>(message, "edtPrepExp");
    edtGrafExp_ = named<QLineEdit>(message, "edtGrafExp");
    auto* btn1 = named<QPushButton>(message, "btn1", "...");
    auto* btn3 = named<QPushButton>(message, "btn3", "...");
    row(gm, 4, message, "lblPrepExp", "Export připravit do souboru :", edtPrepExp_);
    gm->addWidget(btn1, 4, 2);
    auto* lblGraf = named<QLabel>(message, "lblGrafExp",
                                  u("Graf připravit do souboru : (do šablony filtru uložte také nastavení grafu ze sestavy)"));
    lblGraf->setWordWrap(true);
    gm->addWidget(lblGraf, 5, 0, 1, 3);
    gm->addWidget(edtGrafExp_, 6, 1);
    gm->addWidget(btn3, 6, 2);
    lblAttach_ = named<QLabel>(message, "lblAttach");
    // Keeps room for two lines, so the layout doesn't move when the text changes between none, one
    // and two lines.
    lblAttach_->setMinimumHeight(2 * lblAttach_->fontMetrics().lineSpacing() + 2);
    lblAttach_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    gm->addWidget(named<QLabel>(message, "lblAttachCap", u("Přílohy :")), 7, 0);
    gm->addWidget(lblAttach_, 7, 1, 1, 2);
    gm->setColumnStretch(1, 1);

    auto* automatic = named<QGroupBox>(this, "gbAuto", u("Automatický export"));
    auto* gt = new QGridLayout(automatic);
    cbbEmlTempl_ = named<QComboBox>(automatic, "cbbEmlTempl");
    cbbEmlTempl_->setEditable(true);
    lbl8_ = named<QLabel>(automatic, "lbl8");
    lbl9_ = named<QLabel>(automatic, "lbl9");
    dtpEmlTime_ = named<QTimeEdit>(automatic, "dtpEmlTime");
    dtpEmlTime_->setDisplayFormat("HH:mm:ss");
    chkEmlAuto_ = named<QCheckBox>(automatic, "chkEmlAuto", u("Zapnout automatické odesílání"));
    row(gt, 0, automatic, "lblTempl", "Použít šablonu :", cbbEmlTempl_);
    gt->addWidget(lbl9_, 0, 2);
    gt->addWidget(lbl8_, 1, 1, 1, 2);
    row(gt, 2, automatic, "lblTime", "Každý den v : ", dtpEmlTime_);
    gt->addWidget(chkEmlAuto_, 2, 2);
    gt->setColumnStretch(1, 1);

    auto* tests = new QHBoxLayout;
    auto* btnTestSetd = named<QPushButton>(this, "btnTestSetd", u("Testovací odeslání"));
    auto* btnTestExport = named<QPushButton>(this, "btnTestExport", u("Testovací export"));
    auto* btn2 = named<QPushButton>(this, "btn2", u("Test automatického spouštění"));
    for (QPushButton* b : {btnTestSetd, btnTestExport, btn2}) tests->addWidget(b);
    mmo1_ = named<QPlainTextEdit>(this, "mmo1");
    mmo1_->setReadOnly(true);
    mmo1_->setPlaceholderText(u("Výsledek testu exportu nebo odeslání e-mailu"));
    mmo1_->setMaximumHeight(110);

    v->addWidget(account);
    v->addWidget(message);
    v->addWidget(automatic);
    v->addLayout(tests);
    v->addWidget(mmo1_);
    // The lambda calls form at the moment of saving, so it takes the values then on the screen.
    v->addLayout(SaveCloseButtons([this] { EmlSetSave(form()); }));

    // textEdited reports typing and not setText, so loading these fields in fill doesn't count as
    // a change.
    for (QLineEdit* e : {edtHost_, edtPort_, edtUser_, edtPass_, edtFrom_, edtTo_, edtSubj_, edtBody_})
        connect(e, &QLineEdit::textEdited, this, &TfEmlSet::EnableSave);
    // The two file names also determine the attachment text, and the chart's name the list of
    // templates, so both are rebuilt while the user types.
    for (QLineEdit* e : {edtPrepExp_, edtGrafExp_})
        connect(e, &QLineEdit::textEdited, this, [this] {
            EnableSave();
            attachChanged();
        });
    connect(dtpEmlTime_, &QTimeEdit::userTimeChanged, this, &TfEmlSet::EnableSave);
    // clicked is not raised by setChecked, so fill can set these boxes without enabling Save.
    for (QCheckBox* c : {chkAuthOn_, chkSslOn_, chkEmlAuto_}) connect(c, &QCheckBox::clicked, this, &TfEmlSet::EnableSave);
    // Unlike textEdited, this signal also comes when code changes the text, which is why
    // attachChanged blocks it while it rebuilds the list.
    connect(cbbEmlTempl_, &QComboBox::editTextChanged, this, [this] {
        EnableSave();
        templInfo();
    });
    connect(chkView_, &QCheckBox::toggled, this,
            [this](bool on) { edtPass_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    // Shared by both "..." buttons. A cancelled dialog returns an empty name and the old one
    // stays. setText raises no textEdited, so the two steps that typing would trigger are called
    // here by hand.
    auto saveAs = [this](QLineEdit* edit) {
        const QString f = QFileDialog::getSaveFileName(this, QString(), edit->text());
        if (f.isEmpty()) return;
        edit->setText(f);
        EnableSave();
        attachChanged();
    };
    connect(btn1, &QPushButton::clicked, this, [saveAs, this] { saveAs(edtPrepExp_); });
    connect(btn3, &QPushButton::clicked, this, [saveAs, this] { saveAs(edtGrafExp_); });
    // Both tests work with the values on the screen, saved or not.
    connect(btnTestSetd, &QPushButton::clicked, this, [this] {
        for (const QString& line : EmlSetTestMail(form())) MemoAdd(line);
    });
    connect(btnTestExport, &QPushButton::clicked, this, [this] {
        const QString failed = EmlSetTestExport(form());
        // An empty answer means there is nothing to report and adds no line.
        if (!failed.isEmpty()) MemoAdd(failed);
    });
    connect(btn2, &QPushButton::clicked, this, [this] { testAutoStart(); });
    Language->RewriteForm(this);
    resize(660, 740);
}

void TfEmlSet::MemoAdd(const QString& line) { mmo1_->appendPlainText(line); }

// Takes a snapshot of the controls without checking them; the port, for example, is passed on as
// the text typed.
TEmlSetForm TfEmlSet::form() const {
    TEmlSetForm f;
    f.edtHost = edtHost_->text();
    f.edtPort = edtPort_->text();
    f.edtUser = edtUser_->text();
    f.edtPass = edtPass_->text();
    f.edtFrom = edtFrom_->text();
    f.edtTo = edtTo_->text();
    f.edtSubj = edtSubj_->text();
    f.edtBody = edtBody_->text();
    f.edtPrepExp = edtPrepExp_->text();
    f.edtGrafExp = edtGrafExp_->text();
    f.chkAuthOn = chkAuthOn_->isChecked();
    f.chkSslOn = chkSslOn_->isChecked();
    f.cbbEmlTempl = cbbEmlTempl_->currentText();
    f.dtpEmlTime = timeOf(dtpEmlTime_->time());
    f.chkEmlAuto = chkEmlAuto_->isChecked();
    return f;
}

void TfEmlSet::fill(const TEmlSetForm& f) {
    edtHost_->setText(f.edtHost);
    edtPort_->setText(f.edtPort);
    edtUser_->setText(f.edtUser);
    edtPass_->setText(f.edtPass);
    edtFrom_->setText(f.edtFrom);
    edtTo_->setText(f.edtTo);
    edtSubj_->setText(f.edtSubj);
    edtBody_->setText(f.edtBody);
    edtPrepExp_->setText(f.edtPrepExp);
    edtGrafExp_->setText(f.edtGrafExp);
    chkAuthOn_->setChecked(f.chkAuthOn);
    chkSslOn_->setChecked(f.chkSslOn);
    dtpEmlTime_->setTime(qtimeOf(f.dtpEmlTime));
    chkEmlAuto_->setChecked(f.chkEmlAuto);
    // Needs edtGrafExp_ filled, since the template list depends on it. It also puts back the
    // template text it finds, so the stored template is set after it.
    attachChanged();
    cbbEmlTempl_->setEditText(f.cbbEmlTempl);
    // Called explicitly because setEditText raises no signal when the text is already the same,
    // and the information must still be refreshed.
    templInfo();
}

// Rebuilds what depends on the file names: the attachment text, the template list with its count,
// and the information on the chosen template.
void TfEmlSet::attachChanged() {
    const TEmlSetForm f = form();
    // The lines come separated by '\r', which is turned into the '\n' that a QLabel breaks at.
    lblAttach_->setText(EmlSetAttachText(f).replace('\r', '\n'));
    // clear also empties the edit field, so the typed text is saved here and put back once the
    // list is filled.
    const QString typed = cbbEmlTempl_->currentText();
    // Without the block, clear and setEditText would raise editTextChanged, enable Save and ask
    // for information on a half-built state. The block lasts to the end of the method, hence the
    // direct call of templInfo there.
    const QSignalBlocker quiet(cbbEmlTempl_);
    cbbEmlTempl_->clear();
    // Whether a chart file is named decides which templates are asked for.
    const QStringList names = EmlSetTemplates(!f.edtGrafExp.isEmpty());
    cbbEmlTempl_->addItems(names);
    cbbEmlTempl_->setEditText(typed);
    lbl9_->setText(QString::number(names.size()));
    templInfo();
}

void TfEmlSet::templInfo() { lbl8_->setText(EmlSetTemplInfo(cbbEmlTempl_->currentText())); }

void TfEmlSet::testAutoStart() {
    // An enabled Save button stands for unsaved edits. The test is refused then, as it is meant to
    // run with the stored settings.
    if (btnSave_->isEnabled()) {
        plat::ShowMessage(windowTitle(), u("Před testem automatického odeslání uložte nastavení"), plat::PromptIcon::Error);
        return;
    }
    // A dialog already on the screen, such as a running countdown, is just brought to the front;
    // TestMode would change its buttons and its line.
    if (autoStart_.isVisible()) {
        autoStart_.raise();
        return;
    }
    // Set before exec, which doesn't return until the dialog closes, so the flag is already up
    // when "Spustit teď" is pressed.
    EmlTestAutoExpRun = true;
    autoStart_.TestMode();
    autoStart_.exec();
}

void TfEmlSet::showEvent(QShowEvent* e) {
    chkView_->setChecked(false);
    // setChecked raises toggled only on a change, so the password is masked here explicitly,
    // whatever state the box was in.
    edtPass_->setEchoMode(QLineEdit::Password);
    mmo1_->clear();
    // Runs before the base class handler. A new template text set in fill raises editTextChanged
    // and so EnableSave, and the base handler then meets a dialog already filled.
    fill(EmlSetShow());
    TSettingsDialog::showEvent(e);
}

// ---- The export's views ----

TEmlSetWindows::TEmlSetWindows(TfAutoStart& autoStart, QWidget* parent)
    : autoStart_(autoStart), dialog_(std::make_unique<TfEmlSet>(autoStart, parent)) {
    // Returns an empty text when the process was started, else the system's message, such as "No
    // such file or directory" for error 2. Just the start is judged; a later failure of xdg-open
    // itself isn't reported.
    Opener = [](const QString& path) {
        int error = 0;
        if (plat::SpawnProcess("/usr/bin/xdg-open", {path}, QString(), &error) > 0) return QString();
        return QString::fromLocal8Bit(std::strerror(error));
    };
    // Comes last, because the methods called through the registration use dialog_, which has to
    // exist by then.
    InstallAutoExportViews(this);
}

// The body runs before the members are destroyed, so the registration ends while dialog_ still
// exists.
TEmlSetWindows::~TEmlSetWindows() { InstallAutoExportViews(nullptr); }

void TEmlSetWindows::Show() { dialog_->exec(); }

void TEmlSetWindows::AutoStartView() {
    // The same guard as in testAutoStart: ViewOnly would disable the buttons of a countdown in
    // progress.
    if (autoStart_.isVisible()) {
        autoStart_.raise();
        return;
    }
    autoStart_.ViewOnly();
    autoStart_.exec();
}

void TEmlSetWindows::AutoStartLine(const QString& text) { autoStart_.Line(text); }
void TEmlSetWindows::AutoStartExportEnded() { autoStart_.raise(); }
bool TEmlSetWindows::EmlSetVisible() { return dialog_->isVisible(); }
// The line is added even while the dialog is closed, but the next showing clears the memo.
void TEmlSetWindows::EmlSetMemoAdd(const QString& line) { dialog_->MemoAdd(line); }
void TEmlSetWindows::EmlSetToFront() {
    dialog_->raise();
    dialog_->activateWindow();
}
// With no Opener set the answer is empty, the same as after a successful start.
QString TEmlSetWindows::OpenFile(const QString& path) { return Opener ? Opener(path) : QString(); }
