/*
 * Lets the user edit the viewer's own settings and the service's switches, and shows the shared
 * settings and the collector's reports. FormShow loads the own page from globals and FillShared
 * reads the service's ini file; btn1Click and btn9Click gather the controls and pass them to the
 * save routines. Edit handlers test input at once and leave their verdict in labels and in
 * IntInspAutoRestartTime, which later steps read back. Buttons that ask the collector send a
 * request and return; the answer is shown by ShowCmdAnswers or ShowSysInfo.
 */
#include "supervision/view/uCoreViewSet.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "supervision/uCoreViewModel.h"
#include "supervision/uInspektorProc.h"
#include "supervision/uInspektorUtils.h"
#include "supervision/udmInspCliSock.h"
#include "supervision/view/uCoreViewDebug.h"
#include "supervision/view/uServiceLog.h"
#include "supervision/view/uViewWidgets.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfCoreViewSet* fCoreViewSet = nullptr;

namespace {

// Source literals with Czech letters are UTF-8 and have to be decoded as such.
QString W(const char* utf8) { return QString::fromUtf8(utf8); }
const QColor kGreen(0, 128, 0), kRed(255, 0, 0), kMaroon(128, 0, 0), kBlack(0, 0, 0);

// The object name lets a label be found by name, as the other controls can be.
QLabel* label(const char* name, const QString& text, QWidget* parent) { return ViewNamed(new QLabel(text, parent), name); }

}  // namespace

// Each tab is built in a block of its own, so short local names can repeat. The widgets belong to
// their Qt parents, and the member pointers need no delete.
TfCoreViewSet::TfCoreViewSet(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("fCoreViewSet");
    setWindowTitle(W("QuillonView - nastavení"));
    auto* top = new QVBoxLayout(this);
    pgc1 = ViewNamed(new QTabWidget(this), "pgc1");
    top->addWidget(pgc1);

    // ---- ts1: own settings ----
    ts1 = ViewNamed(new QWidget(pgc1), "ts1");
    {
        auto* l = new QVBoxLayout(ts1);
        lbl21 = label("lbl21", QString(), ts1);
        l->addWidget(lbl21);
        auto* grp = ViewNamed(new QGroupBox(W("Sledovaný program"), ts1), "grpProgram");
        auto* g = new QHBoxLayout(grp);
        rb1 = ViewNamed(new QRadioButton("Quillon", grp), "rb1");
        rb2 = ViewNamed(new QRadioButton("QuillonServer", grp), "rb2");
        rb3 = ViewNamed(new QRadioButton(W("Nezadáno (vzdálená kontrola)"), grp), "rb3");
        g->addWidget(rb1);
        g->addWidget(rb2);
        g->addWidget(rb3);
        l->addWidget(grp);
        auto* pathRow = new QHBoxLayout;
        edt3 = ViewNamed(new QLineEdit(ts1), "edt3");
        btn6 = ViewNamed(new QPushButton("...", ts1), "btn6");
        btn7 = ViewNamed(new QPushButton(W("Výchozí nastavení cesty"), ts1), "btn7");
        lbl36 = label("lbl36", QString(), ts1);
        pathRow->addWidget(edt3, 1);
        pathRow->addWidget(btn6);
        pathRow->addWidget(btn7);
        pathRow->addWidget(lbl36);
        l->addLayout(pathRow);
        lbl55 = label("lbl55", QString(), ts1);
        // More than a notice: whether this label is hidden is the state LaunchCoreEnabled reads to
        // decide if the launch controls may be used. FillShared sets it.
        lbl54 = label("lbl54", W("Je možno použít pouze při funkčním spoečném nastavení"), ts1);
        ViewColored(lbl54, lbl54->text(), kMaroon);
        l->addWidget(lbl55);
        l->addWidget(lbl54);
        chk04 = ViewNamed(new QCheckBox(W("Spustit nebo restartovat sběr dat při spuštění QuillonView, při přerušení spojení "
                                      "nebo přerušení vysílání kontrolního signálu"),
                                    ts1),
                      "chk04");
        l->addWidget(chk04);
        auto* conn = ViewNamed(new QGroupBox(W("Připojení"), ts1), "grpConn");
        auto* f = new QFormLayout(conn);
        edt1 = ViewNamed(new QLineEdit(conn), "edt1");
        edt2 = ViewNamed(new QLineEdit(conn), "edt2");
        f->addRow(W("IP adresa"), edt1);
        f->addRow(W("TCP port"), edt2);
        chk01 = ViewNamed(new QCheckBox(W("Připojit se po spuštění programu"), conn), "chk01");
        chk02 = ViewNamed(new QCheckBox(W("Pokusit se o nové připojení, pokud nastane chyba spojení"), conn), "chk02");
        chk03 = ViewNamed(new QCheckBox(W("Pokusit se o nové připojení, pokud se server odpojí"), conn), "chk03");
        f->addRow(chk01);
        f->addRow(chk02);
        f->addRow(chk03);
        l->addWidget(conn);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        btn1 = ViewNamed(new QPushButton(W("Uložit"), ts1), "btn1");
        btn2 = ViewNamed(new QPushButton(W("Zrušit"), ts1), "btn2");
        buttons->addWidget(btn1);
        buttons->addWidget(btn2);
        l->addLayout(buttons);
        pgc1->addTab(ts1, W("Vlastní (View)"));
    }

    // ---- ts2: shared settings ----
    ts2 = ViewNamed(new QWidget(pgc1), "ts2");
    {
        auto* l = new QVBoxLayout(ts2);
        lbl15 = label("lbl15", QString(), ts2);
        lbl31 = label("lbl31", QString(), ts2);
        lbl31->setWordWrap(true);
        auto* g = new QGridLayout;
        g->addWidget(new QLabel(W("Maximální doba pro potvrzení, že je po restartu sběr dat obnoven"), ts2), 0, 0);
        lbl3 = label("lbl3", "---", ts2);
        g->addWidget(lbl3, 0, 1);
        g->addWidget(new QLabel(W("Spouštěný program"), ts2), 1, 0);
        lbl17 = label("lbl17", "---", ts2);
        g->addWidget(lbl17, 1, 1);
        chk1 = ViewNamed(new QCheckBox(W("Při neúspěšném restartu poslat e-mail správci"), ts2), "chk1");
        // Display only: it mirrors the switch that is edited as chkInspErrToAdminEml on the
        // service tab.
        chk1->setEnabled(false);
        lbl5 = label("lbl5", "---", ts2);
        l->addWidget(lbl15);
        l->addWidget(lbl31);
        l->addLayout(g);
        l->addWidget(chk1);
        l->addWidget(lbl5);
        auto* tests = new QHBoxLayout;
        btn3 = ViewNamed(new QPushButton("QuillonView", ts2), "btn3");
        btn4 = ViewNamed(new QPushButton("QuillonService", ts2), "btn4");
        lbl9 = label("lbl9", QString(), ts2);
        btn5 = ViewNamed(new QPushButton(W("Odeslat e-mail"), ts2), "btn5");
        lbl32 = label("lbl32", QString(), ts2);
        tests->addWidget(btn3);
        tests->addWidget(btn4);
        tests->addWidget(lbl9);
        tests->addStretch();
        tests->addWidget(new QLabel(W("E-mail odešle program"), ts2));
        lbl34 = label("lbl34", QString(), ts2);
        tests->addWidget(lbl34);
        tests->addWidget(btn5);
        tests->addWidget(lbl32);
        l->addLayout(tests);
        l->addStretch();
        pgc1->addTab(ts2, W("Společné"));
    }

    // ---- ts3: what the collector reports ----
    ts3 = ViewNamed(new QWidget(pgc1), "ts3");
    {
        auto* f = new QFormLayout(ts3);
        // Adds a captioned, initially empty value label and returns it, so that the Show methods
        // can fill it later.
        auto row = [&](const char* name, const char* caption) {
            QLabel* v = label(name, QString(), ts3);
            f->addRow(W(caption), v);
            return v;
        };
        lbl38 = row("lbl38", "Program :");
        lbl39 = row("lbl39", "Účet :");
        lbl40 = row("lbl40", "Kontrolní program :");
        lbl42 = row("lbl42", "Cesta :");
        lbl44 = row("lbl44", "Verze :");
        lbl35x = row("lbl35x", "Uživatel programu :");
        lbl65 = row("lbl65", "Příští automatický restart :");
        lbl30 = row("lbl30", "Počítač :");
        lbl51 = row("lbl51", "Výchozí složka dat :");
        lbl53 = row("lbl53", "Vlastní složka dat :");
        lbl47 = row("lbl47", "Spustil :");
        btn8 = ViewNamed(new QPushButton(W("Načíst"), ts3), "btn8");
        f->addRow(btn8);
        pgc1->addTab(ts3, W("Systémové"));
    }

    // ---- ts4: the service's switches ----
    ts4 = ViewNamed(new QWidget(pgc1), "ts4");
    {
        auto* l = new QVBoxLayout(ts4);
        auto* mail = ViewNamed(new QGroupBox(W("Odeslat e-mail správci :"), ts4), "grpMail");
        auto* m = new QVBoxLayout(mail);
        chkInspIdleCloseToAdminEml = ViewNamed(
            new QCheckBox(W("před automatickým ukončením sběru dat kvůli nečinnosti"), mail), "chkInspIdleCloseToAdminEml");
        chkInspIdleReOpenToAdminEml =
            ViewNamed(new QCheckBox(W("po potvrzení, že byl po restartu znovu zahájen sběr dat"), mail),
                  "chkInspIdleReOpenToAdminEml");
        chkInspErrToAdminEml = ViewNamed(new QCheckBox(W("při neřešitelné chybě - když se nepodaří restart"), mail),
                                     "chkInspErrToAdminEml");
        m->addWidget(chkInspIdleCloseToAdminEml);
        m->addWidget(chkInspIdleReOpenToAdminEml);
        m->addWidget(chkInspErrToAdminEml);
        l->addWidget(mail);
        auto* rst = ViewNamed(new QGroupBox(W("Nastavení automatického restartu sběru dat :"), ts4), "grpRestart");
        auto* r = new QHBoxLayout(rst);
        chkInspAutoRestartSw = ViewNamed(
            new QCheckBox(W("povolit restart sběru dat pravidelně, automaticky, každý den "), rst), "chkInspAutoRestartSw");
        edtInspAutoRestartHod = ViewNamed(new QLineEdit(rst), "edtInspAutoRestartHod");
        edtInspAutoRestartMin = ViewNamed(new QLineEdit(rst), "edtInspAutoRestartMin");
        edtInspAutoRestartHod->setMaximumWidth(40);
        edtInspAutoRestartMin->setMaximumWidth(40);
        lbl63 = label("lbl63", QString(), rst);
        r->addWidget(chkInspAutoRestartSw);
        r->addWidget(edtInspAutoRestartHod);
        r->addWidget(new QLabel(W("hod."), rst));
        r->addWidget(edtInspAutoRestartMin);
        r->addWidget(new QLabel(W("min."), rst));
        r->addWidget(lbl63);
        r->addStretch();
        l->addWidget(rst);
        // Holds the path of the service's ini file, and btn9Click takes its save target from this
        // text. Changing what the label shows changes where the page is written.
        lbl56 = label("lbl56", QString(), ts4);
        l->addWidget(lbl56);
        l->addStretch();
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        btn9 = ViewNamed(new QPushButton(W("Uložit"), ts4), "btn9");
        btn10 = ViewNamed(new QPushButton(W("Zrušit"), ts4), "btn10");
        buttons->addWidget(btn9);
        buttons->addWidget(btn10);
        l->addLayout(buttons);
        pgc1->addTab(ts4, W("Služba (Service)"));
    }

    // The clicked and textEdited signals come from the user and not from setChecked or setText.
    // Loading the page therefore triggers none of these handlers, and code that fills the controls
    // has to call the tests itself.
    for (QRadioButton* rb : {rb1, rb2, rb3}) connect(rb, &QRadioButton::clicked, this, [this] { rb123MouseUp(); });
    connect(edt3, &QLineEdit::textEdited, this, [this] { edt3Change(); });
    connect(edtInspAutoRestartHod, &QLineEdit::textEdited, this, [this] { edtInspAutoRestartHodChange(); });
    connect(edtInspAutoRestartMin, &QLineEdit::textEdited, this, [this] { edtInspAutoRestartHodChange(); });
    connect(btn6, &QPushButton::clicked, this, [this] { btn6Click(); });
    connect(btn7, &QPushButton::clicked, this, [this] { btn7Click(); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    // Closing saves nothing, but the edited values stay in the controls until FormShow loads them
    // again.
    connect(btn2, &QPushButton::clicked, this, [this] { close(); });
    connect(btn3, &QPushButton::clicked, this, [this] { btn3Click(); });
    connect(btn4, &QPushButton::clicked, this, [this] { btn4Click(); });
    connect(btn5, &QPushButton::clicked, this, [this] { btn5Click(); });
    connect(btn8, &QPushButton::clicked, this, [this] { btn8Click(); });
    connect(btn9, &QPushButton::clicked, this, [this] { btn9Click(); });
    connect(btn10, &QPushButton::clicked, this, [this] { close(); });
    resize(720, 520);
    // Runs after the last control is made and named, so the rewrite sees the whole form.
    if (Language) Language->RewriteForm(this);
    fCoreViewSet = this;
}

// Translates the radio buttons into the code that is stored and passed to the path functions: 1
// for Quillon, 0 for QuillonServer, 2 for no local program. With no button chosen it gives -1,
// which callers have to expect.
int TfCoreViewSet::SelectedDesktop() const {
    if (rb1->isChecked()) return 1;
    if (rb2->isChecked()) return 0;
    if (rb3->isChecked()) return 2;
    return -1;
}

// Loads the own page from the globals in use, not from the file. The tests at the end work on the
// controls, so they come after the values they read.
void TfCoreViewSet::FormShow() {
    lbl21->setText(W("Uloženo v souboru : ") + QuillonViewIniPath());
    lbl15->setText(W("Uloženo v souboru : ") + QuillonServiceIniPath(Inspektor_CfgGlobDir));
    lbl56->setText(QuillonServiceIniPath(Inspektor_CfgGlobDir));
    edt1->setText(InspIpAdr);
    edt2->setText(QString::number(InspCliPort));
    // The buttons exclude each other, so setting one clears the rest. If ViewStartDesktop is none
    // of the three codes, a choice made earlier stays, because Qt refuses to uncheck the chosen
    // button of such a group.
    rb1->setChecked(ViewStartDesktop == 1);
    rb2->setChecked(ViewStartDesktop == 0);
    rb3->setChecked(ViewStartDesktop == 2);
    edt3->setText(InspStartQuillonOrSrvPath);
    QuillonExecExistTest(SelectedDesktop(), edt3->text());
    chk01->setChecked(InspIfAppStartThenSockConect);
    chk02->setChecked(InspIfSockErrThenReConect);
    chk03->setChecked(InspIfSockDiscThenReConect);
    chk04->setChecked(InspIfCoreNotRunThenRestart);
    // RstTiUpd also writes the hour and minute boxes. The value -1 stands for "no valid time"
    // wherever IntInspAutoRestartTime is read.
    IntInspAutoRestartTime = RstTiUpd(InspAutoRestartTime) ? InspAutoRestartTime : -1;
    // Has to follow the setting of chk04 above, since it removes that tick again when launching is
    // not allowed. It relies on the state FillShared last gave lbl54.
    LaunchCoreEnabled();
}

// Puts every field to a default first and overwrites it only if the ini file gave a usable page,
// so values of an earlier read never remain. The default time is 3:10.
void TfCoreViewSet::FillShared() {
    lbl3->setText("---");
    lbl17->setText("---");
    lbl5->setText("---");
    for (QCheckBox* c : {chk1, chkInspErrToAdminEml, chkInspIdleCloseToAdminEml, chkInspIdleReOpenToAdminEml})
        c->setChecked(false);
    lbl31->clear();
    chkInspAutoRestartSw->setChecked(true);
    edtInspAutoRestartHod->setText("3");
    edtInspAutoRestartMin->setText("10");
    const TSharedPage p = ReadSharedPage(QuillonServiceIniPath(Inspektor_CfgGlobDir));
    if (p.usable) {
        lbl3->setText(p.startCoreTout);
        lbl17->setText(p.program);
        chk1->setChecked(p.values.ErrToAdminEml);
        chkInspErrToAdminEml->setChecked(p.values.ErrToAdminEml);
        chkInspIdleCloseToAdminEml->setChecked(p.values.IdleCloseToAdminEml);
        chkInspIdleReOpenToAdminEml->setChecked(p.values.IdleReOpenToAdminEml);
        chkInspAutoRestartSw->setChecked(p.values.InspAutoRestartSw);
        // The file keeps the time as minutes after midnight: 190 gives 190 / 60 = 3 hours and 190
        // % 60 = 10 minutes.
        edtInspAutoRestartHod->setText(QString::number(p.values.InspAutoRestartTime / 60));
        edtInspAutoRestartMin->setText(QString::number(p.values.InspAutoRestartTime % 60));
        // Carriage returns separate the lines of the summary, and the label needs line feeds to
        // break there.
        lbl5->setText(QString(p.mailSummary).replace('\r', '\n'));
    }
    ViewColored(lbl31, QString(p.message).replace('\r', '\n'), kMaroon);
    // A message from the read makes the notice on the own tab visible. The launch controls
    // themselves change at the next LaunchCoreEnabled.
    lbl54->setVisible(!p.message.isEmpty());
    // setText does not raise textEdited, so the minute value and its mark are brought up to date
    // by hand.
    edtInspAutoRestartHodChange();
}

// Applies the decision of the global function of the same name; without the leading colons the
// call would look up this method instead.
void TfCoreViewSet::LaunchCoreEnabled() {
    // isHidden tells whether the label itself was hidden. isVisible would also be false while the
    // window is closed or another tab is in front, and would give a wrong answer then.
    const bool on = ::LaunchCoreEnabled(rb3->isChecked(), !lbl54->isHidden());
    for (QWidget* w : std::initializer_list<QWidget*>{btn7, btn6, edt3, chk04}) w->setEnabled(on);
    // A disabled box can still be ticked, and btn1Click would save that tick.
    if (!on) chk04->setChecked(false);
}

// Shows a minute of the day in the two boxes and returns whether it lies from 0 up to, but not
// including, MinutesPerDay. A value out of range is still written to the boxes, with red question
// marks beside it. IntInspAutoRestartTime is left to the caller.
bool TfCoreViewSet::RstTiUpd(int minute) {
    const bool ok = minute >= 0 && minute < QuillonServiceIni::MinutesPerDay;
    if (ok) lbl63->clear();
    else ViewColored(lbl63, "???????", kRed);
    edtInspAutoRestartHod->setText(QString::number(minute / 60));
    edtInspAutoRestartMin->setText(QString::number(minute % 60));
    return ok;
}

// Serves both the hour and the minute box. A negative result means the two texts form no valid
// time; it is stored as it is, so the mark on screen and the value btn9Click saves agree.
void TfCoreViewSet::edtInspAutoRestartHodChange() {
    IntInspAutoRestartTime = RestartMinuteFromEdits(edtInspAutoRestartHod->text(), edtInspAutoRestartMin->text());
    if (IntInspAutoRestartTime >= 0) ViewColored(lbl63, "OK", kGreen);
    else ViewColored(lbl63, "???????", kRed);
}

// Runs the global test, shows its text in green or maroon, and returns true for Ok alone, so
// callers can use it as the condition for accepting a path.
bool TfCoreViewSet::QuillonExecExistTest(int code, const QString& path) {
    const TPathTest t = ::QuillonExecExistTest(code, path);
    ViewColored(lbl55, PathTestText(t), t == TPathTest::Ok ? kGreen : kMaroon);
    return t == TPathTest::Ok;
}

void TfCoreViewSet::rb123MouseUp() {
    // The choice of "no program" feeds into this decision, so the controls are switched first.
    LaunchCoreEnabled();
    // The path box names the program chosen, in the folder it named.
    if (const int d = SelectedDesktop(); d >= 0) edt3->setText(LaunchPathFor(d, edt3->text()));
    // The path was set from code, which raises no textEdited; the test has to be called here.
    edt3Change();
}

void TfCoreViewSet::edt3Change() { QuillonExecExistTest(SelectedDesktop(), edt3->text()); }

void TfCoreViewSet::btn6Click() {
    const QString want = rb2->isChecked() ? QStringLiteral("QuillonServer") : QStringLiteral("Quillon");
    // The dialog opens in the folder of the current path with the name of the chosen program
    // filled in.
    const QString file = QFileDialog::getOpenFileName(this, QString(), QFileInfo(edt3->text()).absolutePath() + "/" + want);
    if (file.isEmpty()) {
        QuillonExecExistTest(SelectedDesktop(), QString());
        return;
    }
    // The box takes the file only if it passes the test. Otherwise the old path stays and lbl55
    // says what was wrong with the chosen one.
    if (QuillonExecExistTest(SelectedDesktop(), file)) edt3->setText(file);
}

void TfCoreViewSet::btn7Click() {
    const int d = SelectedDesktop();
    const QString name = d == 0 ? QStringLiteral("QuillonServer") : d < 0 ? QStringLiteral("???") : QStringLiteral("Quillon");
    // The name is appended as it is, so AppExeDir must already end with a separator.
    const QString path = AppExeDir + name;
    // The default path replaces the current one only if the test accepts it; if not, lbl36 names
    // the program that was not found.
    if (QuillonExecExistTest(d, path)) {
        edt3->setText(path);
        lbl36->setText("OK");
    } else {
        lbl36->setText("Nenalezen " + name);
    }
}

// Passes the texts and ticks on unchecked: the port goes as typed and desktop may be -1, so
// judging them is left to CoreViewSaveOwn. That call may set drop, and the link is then closed
// after the save.
void TfCoreViewSet::btn1Click() {
    TViewOwnPage page;
    page.ip = edt1->text();
    page.port = edt2->text();
    page.desktop = SelectedDesktop();
    page.launchPath = edt3->text();
    page.connectAtStart = chk01->isChecked();
    page.reconnectOnError = chk02->isChecked();
    page.reconnectOnDisconnect = chk03->isChecked();
    page.startOrRestart = chk04->isChecked();
    bool drop = false;
    CoreViewSaveOwn(QuillonViewIniPath(), page, drop);
    if (drop && dmInspCliSock) dmInspCliSock->SockActive_False();
    close();
}

void TfCoreViewSet::btn3Click() {
    lbl9->setText("---");
    // The mail is sent within this handler, so the event loop cannot paint before it ends. An
    // immediate repaint puts the "---" on the screen for that time.
    repaint();
    // The debug window comes first and the service log after it, so the log ends up in front.
    if (fCoreViewDebug && fCoreViewDebug->isHidden()) ViewToFront(fCoreViewDebug);
    ViewToFront(fServiceLog);
    const bool ok = Inspektor_MailToAdmin(QStringLiteral("Test - e-mail odeslan z : QuillonView"), true);
    lbl9->setText(ok ? "OK" : "Err");
}

// Sends the request and returns. The "---" stays until ShowCmdAnswers brings the answer, in the
// same label btn3Click uses for its own result.
void TfCoreViewSet::btn4Click() {
    lbl9->setText("---");
    ViewSend(QueCmdSvcProc("eml"));
}

void TfCoreViewSet::btn5Click() {
    lbl32->setText("---");
    ViewSend(QueCmdEmlProc("0"));
}

void TfCoreViewSet::btn8Click() {
    // The four labels that ShowSysInfo fills are reset, so old values cannot pass for the new
    // answer.
    for (QLabel* l : {lbl30, lbl51, lbl53, lbl47}) l->setText("---");
    ViewSend(QueSys);
}

void TfCoreViewSet::btn9Click() {
    if (fServiceLog && fServiceLog->isHidden()) ViewToFront(fServiceLog);
    TQuillonServiceIni v;
    v.ErrToAdminEml = chkInspErrToAdminEml->isChecked();
    v.IdleCloseToAdminEml = chkInspIdleCloseToAdminEml->isChecked();
    v.IdleReOpenToAdminEml = chkInspIdleReOpenToAdminEml->isChecked();
    v.InspAutoRestartSw = chkInspAutoRestartSw->isChecked();
    // The time comes from the value the edit handler keeps, not from the boxes, and is -1 or
    // another negative number when their text is invalid. Unlike btn1Click, this leaves the window
    // open.
    v.InspAutoRestartTime = IntInspAutoRestartTime;
    CoreViewSaveServicePage(lbl56->text(), v);
}

// Shows the program's report and warns when the collector runs from another path than the one set
// for launching. An empty report gives no warning. The comparison is by exact text, so two
// spellings of one file count as different, and the five warning lines are written again at each
// call while the paths differ.
void TfCoreViewSet::ShowAppInfo() {
    const auto& a = Inspektor_AppInfoArr;
    lbl42->setText(Wi(a[0]));
    lbl44->setText(Wi(a[1]));
    lbl35x->setText(Wi(a[2]));
    lbl65->setText(Wi(a[3]));
    const QString reported = Wi(AnTrim(a[0]));
    if (reported.isEmpty() || reported == InspStartQuillonOrSrvPath) return;
    ViewToFront(fServiceLog);
    for (const QString& line : {W("!!! Pozor !!!"), W("Cesta pro spouštění sledování provozu:"), InspStartQuillonOrSrvPath,
                                W("se liší od cesty v \"Path : ...\""), W("Zkontrolujte jestli je nastavení v pořádku")})
        Inspektor_AddLiToLogFiOrView(line);
}

void TfCoreViewSet::ShowSysInfo() {
    const auto& s = Inspektor_SysInfoArr;
    lbl30->setText(Wi(s[0]));
    lbl51->setText(Wi(s[1]));
    lbl53->setText(Wi(s[2]));
    // Blanks alone count as no launcher, and the label then says it was not found out.
    const QString launcher = Wi(AnTrim(s[3]));
    lbl47->setText(launcher.isEmpty() ? W("nezjištěno") : launcher);
}

// An empty answer means nothing has come for that request, so its label keeps the "---" or the
// earlier result.
void TfCoreViewSet::ShowCmdAnswers() {
    if (!Inspektor_Cmd_Svc.empty()) lbl9->setText(Wi(Inspektor_Cmd_Svc));
    if (!Inspektor_Cmd_Eml.empty()) lbl32->setText(Wi(Inspektor_Cmd_Eml));
}

void TfCoreViewSet::ShowCollector(const QString& serviceState) {
    const QString exe = Wi(Inspektor_CoreExeName);
    // The same name is shown twice: on the shared tab as the program that sends the test mail, and
    // on the system tab as the one being watched.
    lbl34->setText(exe);
    lbl38->setText(exe);
    lbl39->setText(Wi(Inspektor_CoreUserName));
    lbl40->setText(serviceState);
}
