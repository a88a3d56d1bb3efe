/*
 * Builds the main window and carries out what the logic asks of it through the view interfaces
 * that the constructor installs. A timer drives the monitor object mon_, clicks and menu items go
 * to mon_ or open dialogs, and the interface methods bring the results back into the grids, texts,
 * status pictures and progress bars. Work that should not run inside the caller, such as the
 * automatic start, is posted to the event loop. ApplyPlacement restores the stored positions,
 * closeEvent collects them again, and the destructor withdraws the interfaces while the widgets
 * still exist.
 */
#include "reporting/app/ufMainMonitor.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uLanguageForms.h"
#include "common/uErrLog.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "reporting/app/ufAbout.h"
#include "reporting/app/ufAlarm.h"
#include "reporting/app/ufAppMonStart.h"
#include "reporting/app/ufActivityMon.h"
#include "reporting/app/ufAutoStart.h"
#include "reporting/app/ufEmlSet.h"
#include "reporting/app/ufDetailWindows.h"
#include "reporting/app/ufHodFok.h"
#include "reporting/app/ufMinFok.h"
#include "reporting/app/ufMonActRun.h"
#include "reporting/app/ufCurSelRep.h"
#include "reporting/app/ufDetail.h"
#include "reporting/app/ufExportSet.h"
#include "reporting/app/ufExtProgRes.h"
#include "reporting/app/ufExtProgSet.h"
#include "reporting/app/ufUserAuth.h"
#include "reporting/app/ufFiEvents.h"
#include "reporting/app/ufMainGrids.h"
#include "reporting/app/ufMonCorePath.h"
#include "reporting/app/ufMonFiltr.h"
#include "reporting/app/ufNamed.h"
#include "reporting/app/ufPrintSet.h"
#include "reporting/app/ufReportGraf.h"
#include "reporting/app/ufReportWebBro.h"
#include "reporting/app/ufWebBroView.h"
#include "reporting/app/ufSqlDbSet.h"
#include "reporting/data/uWebThread.h"
#include "reporting/app/ufTemplate.h"
#include "reporting/app/ufViewSet.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uReportWriters.h"
#include "reporting/views/uAutoExport.h"
#include "reporting/views/uReportCsv.h"
#include "reporting/views/uMainGrids.h"
#include "reporting/views/uMainMenus.h"
#include "reporting/views/uPeriod.h"
#include "reporting/views/uWebBro.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QFileDialog>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {


// The six pictures of the status images: no data, data arriving (two blink phases), file mode,
// database not connected, database connected.
void statusPictures(QPixmap (&il1)[6]) {
    // Only the first three pictures take their colour from here, by their own index; 4 and 5 share
    // one drawing and differ in the brush. StatusImages picks by these indexes, so the order has
    // to stay.
    const QColor colours[] = {QColor(200, 60, 50), QColor(0, 170, 0), QColor(150, 225, 150)};
    for (int i = 0; i < 6; ++i) {
        il1[i] = QPixmap(16, 16);
        // Filled before the painter starts: a new pixmap has undefined content, and fill must not
        // be called while it is being painted on.
        il1[i].fill(Qt::transparent);
        QPainter p(&il1[i]);
        p.setRenderHint(QPainter::Antialiasing);
        if (i <= 2) {
            p.setBrush(colours[i]);
            p.setPen(QPen(Qt::darkGray, 1));
            p.drawEllipse(2, 2, 12, 12);
        } else if (i == 3) {
            p.setBrush(QColor(90, 130, 200));
            p.setPen(QPen(QColor(40, 60, 120), 1));
            p.drawRect(3, 1, 10, 14);
            p.drawLine(5, 5, 11, 5);
            p.drawLine(5, 8, 11, 8);
        } else {
            p.setBrush(i == 5 ? QColor(0, 160, 0) : QColor(210, 50, 40));
            p.setPen(QPen(Qt::darkGray, 1));
            p.drawRect(3, 4, 10, 9);
            p.drawEllipse(3, 1, 10, 6);
            p.drawEllipse(3, 10, 10, 5);
        }
    }
}

QRect screenRect(const QRect& r) { return r; }
// The last two members are width and height, not the right and bottom edges; ApplyPlacement passes
// them to setGeometry in the same sense.
TRectI rectI(const QRect& r) { return TRectI{r.left(), r.top(), r.width(), r.height()}; }

}  // namespace

// The day-file progress (pb1) with the break button; pending events run between the blocks.
class TfMainMonitor::TProgress final : public ILoadProgress {
public:
    explicit TProgress(TfMainMonitor& w) : w_(w) {}
    void Position(int percent) override {
        w_.pb1_->setValue(percent);
        // While a load runs, the bar is repainted and a click on btnBreak arrives only because
        // events are handled here. Timer ticks and other input are delivered too, so whatever they
        // start may run in the middle of a load.
        QApplication::processEvents();
    }
    // Reading does not reset the flag; BreakButtonShow does, so a press holds until its next call.
    bool BreakPressed() override { return w_.breakPressed_; }

private:
    TfMainMonitor& w_;
};

TfMainMonitor::TfMainMonitor(TMonEnv env, QWidget* parent)
    : QMainWindow(parent), mon_(std::move(env)), progress_(std::make_unique<TProgress>(*this)) {
    setObjectName("fMainMonitor");
    setWindowTitle(u("Monitor výroby - Provoz strojů"));
    statusPictures(il1_);
    InstallMainWindow(this);
    InstallDayViews(this);
    InstallFetchViews(this);
    InstallFilterViews(this);
    InstallReportRunViews(this);
    InstallMainMenus(this);
    // The interfaces are installed by now, but the child windows, panels and menus are made
    // further down, so nothing called from here may reach for them.
    mon_.FormCreate();

    start_ = std::make_unique<TAppMonStart>();
    events_ = std::make_unique<TfFiEvents>();
    filter_ = std::make_unique<TfMonFiltr>();
    // The function reads the top panel at the moment the report window asks for the period, not
    // now. It must not be called before buildTopPanel has run, because the edit fields do not
    // exist until then.
    reportWebBro_ = std::make_unique<TfReportWebBro>([this] {
        // Other windows of the main window have labels of these names too: the top panel's.
        const QWidget* top = findChild<QWidget*>("pnlTop");
        auto caption = [top](const char* name) {
            const QLabel* l = top ? top->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly) : nullptr;
            return l ? l->text() : QString();
        };
        return ReportPeriodText(caption("lbl3"), edtDatum_->text(), caption("lbl2"), edtOd_->text(), caption("lbl4"),
                                edtDo_->text(), caption("lbl5"));
    });
    // Without this, the report window left open would keep the application running after the main
    // window has closed.
    reportWebBro_->setAttribute(Qt::WA_QuitOnClose, false);
    autoStart_ = std::make_unique<TfAutoStart>(mon_, this);
    emlSet_ = std::make_unique<TEmlSetWindows>(*autoStart_, this);
    // Made before the activity view, which takes its MinFok window from here.
    details_ = std::make_unique<TDetailWindows>();
    InstallDetailWindows(details_.get());
    activityMon_ = std::make_unique<TfActivityMon>(details_->MinFok());
    monActRun_ = std::make_unique<TfMonActRun>();
    connect(activityMon_.get(), &TfActivityMon::ChartWanted, this,
            [this](int actNdx, bool odDo, const QString& name, const QString& od, const QString& doStr) {
                // The run is read when the chart is asked for, so the chart gets the start and end
                // that the from-to window shows at that moment.
                const TActOdDoTexts& run = activityMon_->OdDoFok().Shown;
                details_->GrafShow(odDo, actNdx, name, od, doStr, run.ActFOd, run.ActFDo);
            });
    activityList_ = std::make_unique<TfActivityList>();
    // These windows too must not keep the application alive once the main window is closed.
    for (QWidget* w : std::initializer_list<QWidget*>{activityMon_.get(), monActRun_.get(), activityList_.get()})
        w->setAttribute(Qt::WA_QuitOnClose, false);
    curSelRep_ = std::make_unique<TfCurSelRep>();
    curSelRep_->setAttribute(Qt::WA_QuitOnClose, false);
    InstallCurSelRepView(curSelRep_.get());
    new TReportChartWindows(this);  // the report's chart windows, driven by the report window
    alarms_ = std::make_unique<TAlarmWindows>(*this);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(2, 2, 2, 2);
    v->addWidget(buildTopPanel());
    pgcDayMode_ = named<QTabWidget>(central, "pgcDayMode");
    auto* ts1den = named<QWidget>(pgcDayMode_, "ts1den");
    auto* grids = new QHBoxLayout(ts1den);
    grids->setContentsMargins(0, 0, 0, 0);
    grids->setSpacing(0);
    hodModel_ = new TMainGridModel(false, this);
    sumModel_ = new TMainGridModel(true, this);
    dwgHod_ = new TMainGridView(hodModel_, ts1den);
    dwgSum_ = new TMainGridView(sumModel_, ts1den);
    // The summary grid keeps its width, and the hour grid with the stretch factor takes all that
    // remains.
    dwgSum_->setFixedWidth(146);
    dwgHod_->verticalHeader()->setFixedWidth(DaySet.FixColWidthUsed);
    MainGridsLink(dwgHod_, dwgSum_);
    grids->addWidget(dwgHod_, 1);
    grids->addWidget(dwgSum_);
    pgcDayMode_->addTab(ts1den, u("1 den"));
    auto* tsOdDo = named<QWidget>(pgcDayMode_, "tsOdDo");
    auto* odDo = new QVBoxLayout(tsOdDo);
    odDo->setContentsMargins(0, 0, 0, 0);
    webBro_ = new TWebBroView(tsOdDo);
    odDo->addWidget(webBro_);
    InstallWebBroHost(WebBroMain, webBro_);
    pgcDayMode_->addTab(tsOdDo, u("Od - Do"));
    v->addWidget(pgcDayMode_, 1);
    v->addWidget(buildBottomPanel());
    setCentralWidget(central);
    // This also makes miExport_ and userAuth_, so DayPageFirst, ReportShow and miAccountClick must
    // not be called earlier.
    buildMenus();

    // Only prepared here: no tick reaches mon_ until StartTimer is called.
    tmr1_ = new QTimer(this);
    tmr1_->setObjectName("tmr1");
    tmr1_->setInterval(400);
    connect(tmr1_, &QTimer::timeout, this, [this] { mon_.tmr1Timer(); });
    // Comes after the panels and menus, so that their texts exist when the language is applied.
    Language->RewriteForm(this);
    resize(1180, 720);
}

TfMainMonitor::~TfMainMonitor() {
    // Stopped first, so that no tick enters mon_ while the programs and fetch threads below are
    // being ended.
    tmr1_->stop();
    ExtProgShutdown();
    // A transfer is cut short at once; a merge into the mirror or a copy from the shared folder
    // is let finish.
    if (!WebThreadsEnd(10000)) AddStrToLogFi("Tarvex: a fetch thread still runs at the close of the main window");
    // The interfaces are withdrawn after the wait for the fetch threads and before the members are
    // destroyed, so that a later call of the logic does not reach a window that is going away.
    InstallMainMenus(nullptr);
    InstallWebBroHost(WebBroMain, nullptr);
    InstallCurSelRepView(nullptr);
    InstallDetailWindows(nullptr);
    InstallReportRunViews(nullptr);
    InstallFilterViews(nullptr);
    InstallFetchViews(nullptr);
    InstallDayViews(nullptr);
    InstallMainWindow(nullptr);
}

QWidget* TfMainMonitor::buildTopPanel() {
    auto* pnl = named<QWidget>(this, "pnlTop");
    auto* h = new QHBoxLayout(pnl);
    h->setContentsMargins(4, 2, 4, 2);
    // The fields are for reading only: buttons and the filter change the choice, and OdDoSetText
    // and MainGridsSetRows write the result here.
    auto edit = [&](const char* name, int width) {
        auto* e = named<QLineEdit>(pnl, name);
        e->setReadOnly(true);
        e->setFixedWidth(width);
        return e;
    };
    edtSelGroup_ = edit("edtSelGroup", 150);
    edtDatum_ = edit("edtDatum", 150);  // room for a from-to "d.m.20YY..d.m.20YY"
    edtOd_ = edit("edtOd", 56);
    edtDo_ = edit("edtDo", 56);
    lblDeyName_ = named<QLabel>(pnl, "lblDeyName");
    h->addWidget(named<QLabel>(pnl, "lbl1", u("Skupina")));
    h->addWidget(edtSelGroup_);
    h->addSpacing(8);
    h->addWidget(named<QLabel>(pnl, "lbl3", u("Datum")));
    h->addWidget(edtDatum_);
    lblVceraDnes_ = named<QLabel>(pnl, "lblVceraDnes");
    h->addWidget(lblVceraDnes_);
    h->addWidget(lblDeyName_);
    h->addSpacing(8);
    h->addWidget(named<QLabel>(pnl, "lbl2", u("Čas  od")));
    h->addWidget(edtOd_);
    h->addWidget(named<QLabel>(pnl, "lbl4", u("do")));
    h->addWidget(edtDo_);
    h->addWidget(named<QLabel>(pnl, "lbl5", u("hh:mm")));
    h->addStretch(1);
    lbl14_ = named<QLabel>(pnl, "lbl14");
    lbl15_ = named<QLabel>(pnl, "lbl15");
    pb1_ = named<QProgressBar>(pnl, "pb1");
    pb2Main_ = named<QProgressBar>(pnl, "pb2Main");
    pb3_ = named<QProgressBar>(pnl, "pb3");
    for (QProgressBar* pb : {pb1_, pb2Main_, pb3_}) {
        pb->setFixedWidth(70);
        pb->setTextVisible(false);
    }
    btnBreak_ = named<QPushButton>(pnl, "btnBreak", u("Přerušit"));
    btnBreak_->hide();
    pb1_->hide();      // shown with the break button while a day file is read
    pb2Main_->hide();  // shown while a list of files or a table is read
    pb3_->hide();      // shown while a file comes in blocks
    // The click only sets a flag; a running load learns of it when it asks
    // TProgress::BreakPressed.
    connect(btnBreak_, &QPushButton::clicked, this, [this] { breakPressed_ = true; });
    img1_ = named<QLabel>(pnl, "img1");
    img2_ = named<QLabel>(pnl, "img2");
    lbl6_ = named<QLabel>(pnl, "lbl6");
    lbl6_->setMinimumWidth(36);
    pnl5_ = named<QLabel>(pnl, "pnl5");
    pnl5_->setFixedWidth(18);
    pnl5_->setAlignment(Qt::AlignCenter);
    // This list decides the order on the panel, which differs from the order in which the widgets
    // were made.
    for (QWidget* w : std::initializer_list<QWidget*>{lbl14_, lbl15_, pb1_, btnBreak_, pb2Main_, pb3_, pnl5_, lbl6_,
                                                      img1_, img2_})
        h->addWidget(w);
    // The narrow panel at the right end: a click makes the automatic export due now.
    auto* pnl3 = named<QPushButton>(pnl, "pnl3");
    pnl3->setFlat(true);
    pnl3->setFixedWidth(10);
    pnl3->setFocusPolicy(Qt::NoFocus);
    connect(pnl3, &QPushButton::clicked, this, [] { pnl3Click(Now()); });
    h->addWidget(pnl3);
    // The translators' buttons, never shown.
    auto* lng = named<QWidget>(pnl, "pnlLngGen");
    auto* lh = new QHBoxLayout(lng);
    auto* gen = named<QPushButton>(lng, "btnLngGen", "LngGen");
    auto* load = named<QPushButton>(lng, "btnLngLoad", "LngLoad");
    lh->addWidget(gen);
    lh->addWidget(load);
    lng->hide();
    h->addWidget(lng);
    connect(gen, &QPushButton::clicked, this, [] { GenerateLngFile("LngMonitor_new.xml"); });
    connect(load, &QPushButton::clicked, this, [this] {
        // A language file that fails to load skips the rewriting, so the window keeps its present
        // texts and the user gets a warning.
        try {
            Language->LoadLngFile("LngMonitor.xml");
            Language->RewriteForm(this);
        } catch (const ELanguageError& e) {
            plat::ShowWarning("Tarvex", e.Message(), false);
        }
    });
    return pnl;
}

QWidget* TfMainMonitor::buildBottomPanel() {
    auto* pnl = named<QWidget>(this, "pnlBottom");
    auto* h = new QHBoxLayout(pnl);
    h->setContentsMargins(4, 2, 4, 2);
    const QString hod = LngWi("Hod", "hod."), den = LngWi("Den", "den").toLower();
    // The slot has a generic type because each lambda passed in has a type of its own. The caption
    // comes ready made, as some are put together from translated words, while the hint is still
    // converted here.
    auto button = [&](const char* name, const QString& caption, const char* hint, auto slot) {
        auto* b = named<QPushButton>(pnl, name, caption);
        b->setToolTip(u(hint));
        connect(b, &QPushButton::clicked, this, slot);
        h->addWidget(b);
        return b;
    };
    button("btnHoDec", "<- " + hod, "Posunout začátek dne o hodinu", [this] { mon_.btnHoDecClick(); });
    button("btnHoInc", hod + " +>", "Posunout konec dne o hodinu", [this] { mon_.btnHoIncClick(); });
    h->addSpacing(12);
    button("btnDecDay", "<- " + den, "Přejít na předchozí den", [this] { mon_.btnDecDayClick(); });
    button("btnIncDay", den + " +>", "Přejít na následující den", [this] { mon_.btnIncDayClick(); });
    h->addSpacing(12);
    button("btnDnes", u("Dnes"), "Vybrat aktuální den", [this] { mon_.btnDnesClick(); });
    button("btnActual", u("Aktuální směna"), "Vybrat aktuální směnu", [this] { mon_.btnActualClick(); });
    h->addSpacing(12);
    rbOnLine_ = named<QRadioButton>(pnl, "rbOnLine", "on-line");
    rbOffLine_ = named<QRadioButton>(pnl, "rbOffLine", "off-line");
    // clicked is sent for the user's click and for click(), but not for setChecked. So
    // OnLineModeShow can move the dot without starting a change of mode, while FiltrShowProc,
    // which uses click(), does start one.
    connect(rbOnLine_, &QRadioButton::clicked, this, [this] { mon_.rbOnLineClick(); });
    connect(rbOffLine_, &QRadioButton::clicked, this, [this] { mon_.rbOffLineClick(); });
    h->addWidget(rbOnLine_);
    h->addWidget(rbOffLine_);
    h->addStretch(1);
    button("btnFiltr", u("Filtr"), "Vybrat pracoviště, den a směnu nebo časové rozmezí", [this] { FiltrShowProc(); });
    return pnl;
}

void TfMainMonitor::buildMenus() {
    QMenu* file = menuBar()->addMenu(u("Soubor"));
    file->setObjectName("miSoubor");
    QMenu* view = menuBar()->addMenu(u("Zobrazení"));
    view->setObjectName("miZobrazeni");
    QMenu* set = menuBar()->addMenu(u("Nastavení"));
    set->setObjectName("miSettings");
    QAction* corePath = set->addAction(u("Umístění dat"));
    corePath->setObjectName("Cestakdatm1");
    connect(corePath, &QAction::triggered, this, [this] { MsgCorePathShow(); });
    QAction* sql = set->addAction(u("Připojení k databázi"));
    sql->setObjectName("mniDbSet");
    connect(sql, &QAction::triggered, this, [this] { TfSqlDbSet(mon_.Env().AppExeFolder, this).exec(); });
    QAction* reports = set->addAction(u("Nastavení sestav pro filtraci a export"));
    reports->setObjectName("mniExpSet");
    connect(reports, &QAction::triggered, this, [this] { TfExportSet(this).exec(); });
    QAction* templates = set->addAction(u("Šablony"));
    templates->setObjectName("ablony1");
    connect(templates, &QAction::triggered, this, [this] { TfTemplate(this).exec(); });
    QAction* ev = view->addAction(u("Nové události"));
    ev->setObjectName("Novudlosti1");
    connect(ev, &QAction::triggered, this, [this] { events_->ShowOn(this); });
    QAction* act = view->addAction(u("Provoz podle aktivit"));
    act->setObjectName("mniAktivity");
    connect(act, &QAction::triggered, this, [this] { ProvozPodleAktivit(); });
    // Both lists open centred on the main window.
    auto centred = [this](QWidget* w) {
        // The centre of rect() is the offset from the window's corner to its middle: with the main
        // window centred at (700, 400), a list of 401 by 201 goes to (500, 300).
        w->move(geometry().center() - w->rect().center());
        w->show();
        w->raise();
    };
    QAction* list = view->addAction(u("Seznam aktivit od - do"));
    list->setObjectName("mniAktivityOdDo");
    // The helper is captured by value, because the local variable is gone by the time the item is
    // chosen.
    connect(list, &QAction::triggered, this, [this, centred] { centred(activityList_.get()); });
    QAction* selReport = view->addAction(u("Právě vybrané jako sestava"));
    selReport->setObjectName("mniSelReport");
    connect(selReport, &QAction::triggered, this, [this] {
        curSelRep_->show();
        curSelRep_->raise();
    });
    QAction* running = view->addAction(u("Probíhající aktivity"));
    running->setObjectName("mniMonActRun");
    connect(running, &QAction::triggered, this, [this, centred] { centred(monActRun_.get()); });
    miExport_ = file->addAction(u("Export do souboru"));
    miExport_->setObjectName("miExport");
    connect(miExport_, &QAction::triggered, this, [this] {
        // The dialog offers the export file of the e-mail settings first.
        const QString offered =
            EmlAttach1.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : EmlAttach1;
        QString path = QFileDialog::getSaveFileName(this, u("Export do souboru"), offered,
                                                    "Csv files (*.csv);;Any files (*)");
        if (path.isEmpty()) return;
        // Only a name without an extension gets one: "week" becomes "week.csv", while "week.txt"
        // stays as typed.
        if (QFileInfo(path).suffix().isEmpty()) path += ".csv";
        // The maximum grows with the page if the known page count is too low. With a count of 10,
        // page 3 shows the bar at 3 of 10; page 10 reaches the end, and FileProgressBar hides the
        // bar.
        const auto page = [this](int p) { FileProgressBar(1, std::max(p, PageBrowserCnt), p); };
        const bool ok = ExportReportToCsv(path, page);
        // An empty range hides the bar, also when the export failed before its last page.
        FileProgressBar(0, 0, 0);
        if (!ok) QMessageBox::warning(this, "Tarvex", u("Export se nezdařil") + "\n" + path);
    });
    // The user menu with the results window of its programs, and the user rights.
    extProgRes_ = std::make_unique<TfExtProgRes>();
    extProgRes_->setAttribute(Qt::WA_QuitOnClose, false);
    userAuth_ = std::make_unique<TfUserAuth>();
    userAuth_->setAttribute(Qt::WA_QuitOnClose, false);
    new TUserMenuBar(menuBar());
    buildMoreMenus(file, view, set);
}

// The menu items beyond the windows above: mail, printing, the end, the report window, the
// automatic export's dialog, the other settings dialogs, the program starts and the About box.
void TfMainMonitor::buildMoreMenus(QMenu* file, QMenu* view, QMenu* set) {
    auto item = [this](QMenu* menu, const char* name, const char* caption, auto slot) {
        QAction* a = menu->addAction(u(caption));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // There is no export into a database.
    QAction* toDb = file->addAction(u("Export do databáze"));
    toDb->setObjectName("miExportDb");
    toDb->setEnabled(false);
    item(file, "mniSendEml", "Odeslat e-mailem", [this] { mniSendEmlClick(); });
    item(file, "miTisk", "Tisk", [this] { miTiskClick(); });
    file->addSeparator();
    item(file, "miEnd", "Konec", [this] { close(); });

    QAction* reports = item(view, "Sestavy1", "Sestavy", [this] {
        reportWebBro_->show();
        reportWebBro_->raise();
    });
    // The item already stands at the end of the menu; inserting an action that the menu holds
    // moves it, so it does not appear twice.
    view->insertAction(view->actions().value(0), reports);  // first
    item(view, "Automatickodesln1", "Automatické odesílání", [this] { Automatickodesln1Click(); });

    item(set, "miAccount", "Uživatelské oprávnění", [this] { miAccountClick(); });
    item(set, "mniEml", "Nastavení odesílání e-mailu", [this] { EmlSetShow(); });
    item(set, "mniPrnSet", "Nastavení tisku", [this] { TfPrintSet(this).exec(); });
    item(set, "mniExtProg", "Spolupracující programy", [this] { ExtProgSetShow(); });
    item(set, "mniViewSet", "Další možnosti", [this] { viewSetShow(); });

    // The program starts lie in a menu that is never shown.
    QMenu* tools = menuBar()->addMenu(u("Nástroje"));
    tools->setObjectName("miNastroje");
    // A menu is taken off the bar through its own action; the items in it keep existing under
    // their object names.
    tools->menuAction()->setVisible(false);
    item(tools, "miSet", "Nastavení - Kordel.exe", [this] { miSetClick(mon_.Env().ExeDir); });
    item(tools, "miCore", "Sledování čidel - Quillon.exe", [this] { CoreStart(); });

    QMenu* help = menuBar()->addMenu(u("Nápověda"));
    help->setObjectName("miNapoveda");
    item(help, "mniNic1", "O programu", [this] { TfAbout(this).exec(); });
}

void TfMainMonitor::FiltrShowProc() {
    // The filter takes over the choice: the main window stops following the clock.
    rbOffLine_->click();
    // Opened after the switch to off-line, so that the handler of that button has already run when
    // the filter appears.
    filter_->ShowOn(this);
}

// The :: is needed because the method of the same name hides the free function.
void TfMainMonitor::CoreStart() { ::CoreStart(mon_); }

void TfMainMonitor::miTiskClick() {
    // The page "Od - Do" shows a report in its browser: the browser prints it.
    if (pgcDayMode_->currentWidget()->objectName() == "tsOdDo")
        WebBroExecCmd(7, 2);
    else
        PrintWindow(this, PrnFitMain);
}

void TfMainMonitor::mniSendEmlClick() {
    // The free function of the same name does the work; its answer Settings means that the mail
    // settings are opened instead.
    if (::mniSendEmlClick() == TSendEmlResult::Settings) EmlSetShow();
}

// Shown for a look only: nothing to choose.
void TfMainMonitor::Automatickodesln1Click() { emlSet_->AutoStartView(); }

void TfMainMonitor::viewSetShow() {
    // A cancelled dialog leaves the grid as it is; after an accepted one the name column takes its
    // width from DaySet again and the cells are redrawn.
    if (TfViewSet(this).exec() != QDialog::Accepted) return;
    dwgHod_->verticalHeader()->setFixedWidth(DaySet.FixColWidthUsed);
    HourGridRepaint();
}

void TfMainMonitor::EmlSetShow() { emlSet_->Show(); }

void TfMainMonitor::miAccountClick() { userAuth_->Open(); }
void TfMainMonitor::ExtProgSetShow() { TfExtProgSet(this).exec(); }

void TfMainMonitor::ProvozPodleAktivit() {
    // Set before show, because changing a window flag hides a visible window. WinActOnTop is read
    // only here, so a change of it shows at the next opening.
    activityMon_->setWindowFlag(Qt::WindowStaysOnTopHint, WinActOnTop);
    activityMon_->show();
    activityMon_->raise();
    // The next tick loads the day again with the activity data.
    DayFiForceReload = true;
    // Added with "or", so that other reload bits already waiting are kept.
    ReloadBitsPending |= 4;
}

bool TfMainMonitor::MonActRunVisible() { return monActRun_->isVisible(); }
void TfMainMonitor::MonActRunUpdatex() { monActRun_->Updatex(); }

bool TfMainMonitor::ActivityViewVisible() { return activityMon_->isVisible(); }
void TfMainMonitor::ActivityGridsRefresh() { activityMon_->Refresh(); }

bool TfMainMonitor::Init() {
    // DaySet may have changed since the constructor. The width is set before mon_.Init, because
    // HourGridWidth counts the name column in.
    dwgHod_->verticalHeader()->setFixedWidth(DaySet.FixColWidthUsed);
    return mon_.Init();
}

void TfMainMonitor::StartTimer() {
    mon_.TimerProcRun = false;
    tmr1_->start();
}

// ---- Window messages ----

void TfMainMonitor::MsgCorePathShow() { TfMonCorePath(mon_.Env().AppExeFolder, this).exec(); }

void TfMainMonitor::MsgAutoStart() {
    // A dialog still open is closed with the result 0 and given the chance to finish; if it is
    // visible even then, this request is dropped instead of opening the dialog a second time.
    if (autoStart_->isVisible()) {
        autoStart_->done(0);
        QApplication::processEvents();
        if (autoStart_->isVisible()) return;
    }
    // The dialog is made ready and mon_ is told before exec, which returns only when the dialog
    // has closed; its result code then goes back to mon_.
    autoStart_->PrepareForCountdown();
    mon_.MsgAutoStartShowing();
    mon_.MsgAutoStartResult(autoStart_->exec());
}

void TfMainMonitor::MsgAutoExport() { ::MsgAutoExport(); }

// ---- Close and paint ----

void TfMainMonitor::closeEvent(QCloseEvent* e) {
    // No tick should change anything while the state is collected and saved.
    tmr1_->stop();
    TMainFormState s;
    s.Top = geometry().top(), s.Left = geometry().left();
    s.Width = width(), s.Height = height();
    // Stored grid positions count from 1: model column 5 at the left edge is stored as 6. An empty
    // grid answers -1, which gives 0 and is lifted to 1.
    s.dwgHodLeft = std::max(1, dwgHod_->columnAt(0) + 1);
    s.dwgHodTop = std::max(1, dwgSum_->rowAt(0) + 1);
    s.TimerLast = mon_.TimerLast;
    // The bar code list keeps its own size and widths, so they have to be added before FormClose
    // receives the state.
    details_->HodFok().BarFok().SavePlacement(s);
    mon_.FormClose(s);
    // These windows are made without the main window as parent, so its closing would not take them
    // off the screen.
    start_->hide();
    events_->hide();
    filter_->hide();
    reportWebBro_->hide();
    QMainWindow::closeEvent(e);
}

void TfMainMonitor::paintEvent(QPaintEvent* e) {
    // While Paint1 is set, both labels are emptied before FormPaint, so that a text written in
    // there is not wiped out again.
    if (mon_.Paint1) {
        lbl6_->clear();
        lbl15_->clear();
    }
    mon_.FormPaint();
    QMainWindow::paintEvent(e);
}

// ---- IMainWindow ----

void TfMainMonitor::DayPageFirst() {
    // Without the tab bar the user cannot change the page; which one shows is decided by the code.
    pgcDayMode_->tabBar()->hide();
    pgcDayMode_->setCurrentIndex(0);
    // Off until ReportShow announces a report.
    miExport_->setEnabled(false);
}

void TfMainMonitor::ApplyPlacement(const TTarvexIniStart& start) {
    std::vector<TRectI> screens;
    QRect desktop;
    for (QScreen* s : QApplication::screens()) {
        screens.push_back(rectI(s->geometry()));
        // The box around the usable areas of all screens: two screens side by side with 1920 by
        // 1040 usable give 3840 by 1040. The list above keeps the full geometry of each screen
        // instead.
        desktop = desktop.united(s->availableGeometry());
    }
    const TRectI r = MainFormPlacement(start, rectI(screenRect(geometry())), rectI(desktop), screens);
    setGeometry(r.left, r.top, r.width, r.height);
    // The activity view saves its frame's top-left when it hides, and gets it back so.
    const TRectI a = WinPlacement(start.ActivityMon, TRectI{activityMon_->x(), activityMon_->y(), activityMon_->width(),
                                                             activityMon_->height()},
                                  rectI(desktop), screens);
    activityMon_->resize(a.width, a.height);
    activityMon_->move(a.left, a.top);
    details_->HodFok().BarFok().RestorePlacement(start);
    // Only remembered here, as the grids may have no rows yet; applyGridPositions uses the two
    // values once rows exist. A missing value or one below 1 becomes 1.
    gridLeft_ = std::max(1, start.dwgHodLeft.value_or(1));
    gridTop_ = std::max(1, start.dwgHodTop.value_or(1));
}

void TfMainMonitor::SetCaption(const QString& caption) { setWindowTitle(caption); }

// Queued, so that the modal dialog opens from the event loop and does not hold up the caller.
void TfMainMonitor::PostCorePathShow() { QMetaObject::invokeMethod(this, &TfMainMonitor::MsgCorePathShow, Qt::QueuedConnection); }

void TfMainMonitor::EventsSourceText(const QString& text) { events_->SourceText(text); }

void TfMainMonitor::OnLineModeShow(int mode, const QString& text, bool keepRadio) {
    lbl14_->setText(text);
    // Any mode but 0 selects on-line; with keepRadio only the text beside it changes.
    if (!keepRadio) (mode != 0 ? rbOnLine_ : rbOffLine_)->setChecked(true);
}

void TfMainMonitor::CollectorHint(const QString& hint) { img1_->setToolTip(hint); }

void TfMainMonitor::StatusImages(int img1, int img2) {
    // An index outside 0 to 5 takes the nearest end instead of reading past the array: 7 shows
    // picture 5.
    img1_->setPixmap(il1_[std::clamp(img1, 0, 5)]);
    img2_->setPixmap(il1_[std::clamp(img2, 0, 5)]);
}

void TfMainMonitor::LastFetchText(const QString& text) {
    if (lbl6_->text() != text) lbl6_->setText(text);
}

void TfMainMonitor::FetchIndicator(const QString& caption, bool visible) {
    // The label is emptied rather than hidden, so it keeps its fixed width and its neighbours do
    // not move.
    pnl5_->setText(visible ? caption : QString());
}

void TfMainMonitor::FileProgressBar(int min, int max, int pos) {
    // The bar shows while the range is not empty and its end is not reached: (1, 10, 3) shows it,
    // (1, 10, 10) and (0, 0, 0) hide it. An empty range leaves the old limits, and a position
    // outside the limits is not set.
    pb2Main_->setVisible(min < max && pos < max);
    if (min < max) pb2Main_->setRange(min, max);
    if (pos >= pb2Main_->minimum() && pos <= pb2Main_->maximum() && pos != pb2Main_->value()) pb2Main_->setValue(pos);
}

// Follows the rules of FileProgressBar on a bar of its own, so the blocks of one file and the
// progress over several files can be seen together.
void TfMainMonitor::BlockProgressBar(int min, int max, int pos) {
    pb3_->setVisible(min < max && pos < max);
    if (min < max) pb3_->setRange(min, max);
    if (pos >= pb3_->minimum() && pos <= pb3_->maximum() && pos != pb3_->value()) pb3_->setValue(pos);
}

bool TfMainMonitor::EventsVisible() { return events_->isVisible(); }
void TfMainMonitor::EventsShow() { events_->ShowOn(this); }
void TfMainMonitor::EventsAddLines(const QStringList& lines) { events_->AddLines(lines); }

void TfMainMonitor::HourGridRepaint() {
    // The names are painted in the vertical header, a widget of its own, so updating the cells
    // alone would leave them unchanged.
    dwgHod_->viewport()->update();
    dwgHod_->verticalHeader()->viewport()->update();
}

void TfMainMonitor::ReportProgress(int position, bool autoExport) {
    // The position matters only for the automatic export, whose dialog shows it; otherwise the
    // filter window is refreshed if it is open.
    if (autoExport)
        autoStart_->Position(position);
    else if (filter_->isVisible())
        filter_->Refresh();  // the day being loaded is shown selected, with the bars
}

// Queued, so that the export step runs from the event loop and not inside the call that reports
// the end.
void TfMainMonitor::PostReportDone() { QMetaObject::invokeMethod(this, &TfMainMonitor::MsgAutoExport, Qt::QueuedConnection); }
void TfMainMonitor::ReportShow(const QString& path) {
    miExport_->setEnabled(true);
    if (filter_->isVisible()) filter_->Refresh();
    // Without a file the menu item and the filter are still brought up to date, but the report
    // window is not raised.
    if (path.isEmpty()) return;
    // The per-minute report is shown page by page, with the paging panel under the browser.
    const bool paged = DaySet.ReportType == "ReportByMinutes";
    if (paged) {
        WebBroPageInfoSet();
        WebBroMinPageShow(1);
    } else {
        WebBroNavigate(QUrl::fromLocalFile(path).toString());
    }
    reportWebBro_->show();
    reportWebBro_->raise();
    // Called for both kinds of report, because false has to take away the paging panel that an
    // earlier per-minute report left.
    WebBroPagePanelShow(paged);
}

void TfMainMonitor::ReportHostSelect() {
    // The target is switched first, so that the clearing and the defaults that follow already find
    // the report window selected.
    WebBroSetTarget(WebBroReport);
    reportWebBro_->ReportClear();
    reportWebBro_->DefaultForReport();
}

// Queued, because MsgAutoStart blocks in exec until its dialog is closed.
void TfMainMonitor::PostAutoStart() { QMetaObject::invokeMethod(this, &TfMainMonitor::MsgAutoStart, Qt::QueuedConnection); }
bool TfMainMonitor::AutoStartVisible() { return autoStart_->isVisible(); }
void TfMainMonitor::AutoStartRunBegins() { autoStart_->ButtonsEnabled(false); }
void TfMainMonitor::AutoStartRunning(const QString& lbl6, int days) { autoStart_->Progress(lbl6, days); }
void TfMainMonitor::AutoStartError(const QString& lbl6) { autoStart_->ErrorLook(lbl6); }
void TfMainMonitor::AutoStartClose() { autoStart_->done(0); }
void TfMainMonitor::AutoStartStatus(const QString& text) { autoStart_->Status(text); }

// ---- IDayViews ----

ILoadProgress& TfMainMonitor::FileProgress() { return *progress_; }

void TfMainMonitor::BreakButtonShow(bool visible) {
    // Reset on showing and on hiding alike, so that a press from an earlier load does not break
    // off the next one.
    breakPressed_ = false;
    btnBreak_->setVisible(visible);
    pb1_->setVisible(visible);
}

void TfMainMonitor::DbProgress(const QString& text, int percent) {
    lbl15_->setText(text);
    // This bar is shared with FileProgressBar, so the range is set back to percent each time. An
    // empty text ends the display.
    pb2Main_->setVisible(!text.isEmpty());
    pb2Main_->setRange(0, 100);
    pb2Main_->setValue(percent);
}

void TfMainMonitor::BusyCursor(bool on) {
    // Qt keeps override cursors on a stack, so each call with true needs one with false; a missing
    // one leaves the wait cursor on.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The width the columns share, the name column included, as the day loading divides it.
int TfMainMonitor::HourGridWidth() { return dwgHod_->verticalHeader()->width() + dwgHod_->viewport()->width(); }

void TfMainMonitor::HourGridColumns(const std::vector<int>& widths) { dwgHod_->SetColumnWidths(widths); }

void TfMainMonitor::HourSumGridsSize() {
    // Both grids get the same heights, which the linked scroll bars rely on. The stored position
    // follows last, since it can be applied only to rows that exist.
    const std::vector<int> heights = MainGridRowHeights();
    dwgHod_->SetRows(heights);
    dwgSum_->SetRows(heights);
    applyGridPositions();
}

void TfMainMonitor::applyGridPositions() {
    // The stored position is used once: after the first fill with rows both values are reset and
    // later calls end here, so a reload does not undo the user's scrolling.
    if (!gridLeft_ && !gridTop_) return;
    if (hodModel_->rowCount() > 0) {
        // The column's position is relative to the visible part, so the present scroll value is
        // added to get its place in the whole width: -130 with the bar at 400 gives 270.
        if (gridLeft_) dwgHod_->horizontalScrollBar()->setValue(dwgHod_->columnViewportPosition(*gridLeft_ - 1) +
                                                                dwgHod_->horizontalScrollBar()->value());
        // A row stored from a longer list than the present one is passed over. Scrolling the
        // summary grid moves the hour grid too, through their link.
        if (gridTop_ && *gridTop_ - 1 < sumModel_->rowCount())
            dwgSum_->scrollTo(sumModel_->index(*gridTop_ - 1, 0), QAbstractItemView::PositionAtTop);
        gridLeft_.reset();
        gridTop_.reset();
    }
}

// ---- IFetchViews ----

void TfMainMonitor::StartWinHide() { start_->hide(); }
void TfMainMonitor::StartWinShowCentred() { start_->ShowCentred(); }
void TfMainMonitor::StartWinToFront() {
    if (start_->isVisible()) start_->raise();
}
void TfMainMonitor::StartWinTexts(const QString& lbl2, const QString& lbl3) { start_->Texts(lbl2, lbl3); }
void TfMainMonitor::StartWinLine3(const QString& lbl3) { start_->Line3(lbl3); }
void TfMainMonitor::NoteState(const QString& text) { details_->HodFok().NoteState(text); }
void TfMainMonitor::NoteGridUpdate() { details_->HodFok().sgNoteUpdate(true); }

// ---- IFilterViews ----

void TfMainMonitor::OdDoSetText() {
    const TOdDoTexts t = OdDoTexts();
    // Weight and colour are both set on every call, so a field that was grey before becomes bold
    // and black again.
    auto show = [](QLineEdit* e, const QString& text, bool grey) {
        e->setText(text);
        QFont f = e->font();
        f.setBold(!grey);
        e->setFont(f);
        e->setStyleSheet(grey ? "color: gray;" : "color: black;");
    };
    show(edtOd_, t.Od, t.OdGrey);
    show(edtDo_, t.Do, t.DoGrey);
}

void TfMainMonitor::MainGridsSetRows() {
    HourSumGridsSize();
    // A day file named in SelDayFiName takes precedence over the one selected in the day list.
    const QString day = SelDayFiName.isEmpty() ? lstDayList1.Selected() : SelDayFiName;
    const TMainDayTexts t = MainDayTexts(day);
    edtDatum_->setText(t.Datum);
    lblVceraDnes_->setText(t.VceraDnes);
    lblDeyName_->setText(t.DayName);
    // The gap is wanted only when the label in front of it has a text.
    lblDeyName_->setContentsMargins(0, t.VceraDnes.isEmpty() ? 0 : 6, 0, 0);
    // With no group text the field shows the L_Vse text instead of staying blank.
    edtSelGroup_->setText(FtrSelGroupText.isEmpty() ? Wi(L_Vse) : FtrSelGroupText);
    HourGridRepaint();
    dwgSum_->viewport()->update();
}

// Counts from 1 like the stored position; an empty grid also gives 1.
int TfMainMonitor::HourGridLeftCol() { return std::max(1, dwgHod_->columnAt(0) + 1); }

int TfMainMonitor::HourGridVisibleCols() {
    const int w = dwgHod_->viewport()->width();
    int n = 0;
    for (int c = 0; c < 24; ++c) {
        // Only columns that fit whole are counted: with widths of 65, no scrolling and a viewport
        // of 200, those at 0, 65 and 130 count, while the one at 195 would end at 260. The result
        // is at least 1 even if none fits.
        const int x = dwgHod_->columnViewportPosition(c);
        if (!dwgHod_->isColumnHidden(c) && x >= 0 && x + dwgHod_->columnWidth(c) <= w) ++n;
    }
    return std::max(1, n);
}

// A column of 1 or less puts the bar at its start, one above 24 changes nothing, and for the
// others the bar keeps the value that scrollTo has given it.
void TfMainMonitor::HourGridSetLeftCol(int col) {
    if (col >= 1 && col <= 24) dwgHod_->scrollTo(hodModel_->index(0, col - 1), QAbstractItemView::PositionAtTop);
    dwgHod_->horizontalScrollBar()->setValue(col <= 1 ? 0 : dwgHod_->horizontalScrollBar()->value());
}

void TfMainMonitor::DayModeOne() { DayPageFirst(); }

void TfMainMonitor::FilterShow() {
    // The null test covers calls that come while the constructor is still running and the filter
    // window is not made yet.
    if (filter_ && filter_->isVisible()) filter_->Refresh();
}


bool TfMainMonitor::StartupRunning() { return mon_.InitRun; }

void TfMainMonitor::HourGridScrollToEnd() { dwgHod_->horizontalScrollBar()->setValue(dwgHod_->horizontalScrollBar()->maximum()); }
