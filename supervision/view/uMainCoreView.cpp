/*
 * Builds and drives the viewer's main window. The constructor creates the widgets, wires the
 * buttons and registers the window as the IInspektorView at the very end; FormShow then reads the
 * saved settings, starts supervision and shows the page for the current mode. From there the
 * supervision step calls the overrides, which copy shared Inspektor_ and View_ globals into
 * labels, the counter page or the coloured screen log. ViewScrMode picks the page: 1 the counters,
 * 2 the log, while 0 leaves the current page in place. Added lines only raise trim flags; TrimStep
 * shortens the logs afterwards.
 */
#include "supervision/view/uMainCoreView.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uVersionUtils.h"
#include "supervision/uCoreViewModel.h"
#include "supervision/uInspektorProc.h"
#include "supervision/udmInspCliSock.h"
#include "supervision/view/uCoreStateWindows.h"
#include "supervision/view/uCoreViewAlert.h"
#include "supervision/view/uCoreViewDebug.h"
#include "supervision/view/uCoreViewSet.h"
#include "supervision/view/uServiceLog.h"
#include "supervision/view/uViewWidgets.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

// Set once the constructor has built everything and cleared by the destructor, so code that finds
// it non-null meets a fully built window.
TMainCoreView* MainCoreView = nullptr;

namespace {

QString W(const char* utf8) { return QString::fromUtf8(utf8); }
const QColor kYellow(0xC0, 0xA0, 0x00), kGreen(0, 128, 0), kRed(255, 0, 0), kBlack(0, 0, 0);
constexpr QSize kDesignSize(760, 520);

// A screen-log colour (0xBBGGRR) on the screen.
QColor screenColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// A dash stands for a value not known yet: empty text here, a negative number in the overload
// below. Zero is a real count and is shown as 0.
QString counterText(const AnsiString& v) { return v.empty() ? QStringLiteral("-") : Wi(v); }
QString counterText(int32_t v) { return v < 0 ? QStringLiteral("-") : QString::number(v); }

}  // namespace

TMainCoreView::TMainCoreView(QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainCoreView");
    setWindowTitle(W("QuillonView - Sledování ukládání dat systému Tarvex"));
    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);

    // Top bar.
    auto* bar = new QHBoxLayout;
    // Each row holds the address of a button member, so the loop below can create the button and
    // store it in that member. The members have no initial value, so this must run before the
    // connect calls further down.
    struct B {
        QPushButton** target;
        const char* name;
        const char* caption;
    } buttons[] = {{&btnStart, "btnStart", "Spustit sledování"}, {&btnStop, "btnStop", "Ukončit sledování"},
                   {&btnStt, "btnStt", "Systémové stavy a akce"}, {&btnAct, "btnAct", "Probíhající aktivity"},
                   {&btn6, "btn6", "HTTP klienti"},           {&btn7, "btn7", "Servisní záznamy"},
                   {&btn3, "btn3", "Nastavení"}};
    for (const B& b : buttons) {
        *b.target = ViewNamed(new QPushButton(W(b.caption), central), b.name);
        bar->addWidget(*b.target);
    }
    // The stretch takes the spare width, which keeps the buttons on the left and the seconds field
    // on the right edge.
    bar->addStretch();
    pnl4 = ViewNamed(new QLabel("--", central), "pnl4");
    pnl4->setFrameShape(QFrame::Panel);
    pnl4->setFrameShadow(QFrame::Sunken);
    pnl4->setMinimumWidth(36);
    pnl4->setAlignment(Qt::AlignCenter);
    bar->addWidget(pnl4);
    top->addLayout(bar);

    // View bar.
    auto* view = new QHBoxLayout;
    view->addWidget(new QLabel(W("Způsoby zobrazení:"), central));
    // The three radio buttons share one parent, and Qt makes radio buttons of the same parent
    // exclusive, so no button group is needed.
    rbSum = ViewNamed(new QRadioButton(W("souhrnný"), central), "rbSum");
    rbDetail = ViewNamed(new QRadioButton(W("detailní"), central), "rbDetail");
    rbNic = ViewNamed(new QRadioButton(W("zastavení aktualizací"), central), "rbNic");
    view->addWidget(rbSum);
    view->addWidget(rbDetail);
    view->addWidget(rbNic);
    view->addStretch();
    top->addLayout(view);

    // Pages: counters and the screen log.
    pgc1 = ViewNamed(new QStackedWidget(central), "pgc1");
    ts1 = ViewNamed(new QWidget(pgc1), "ts1");
    {
        auto* l = new QVBoxLayout(ts1);
        scrlbx1 = ViewNamed(new QScrollArea(ts1), "scrlbx1");
        scrlbx1->setWidgetResizable(true);
        scrlbx1->setAutoFillBackground(true);
        auto* inner = new QWidget(scrlbx1);
        auto* g = new QGridLayout(inner);
        g->addWidget(new QLabel(W("Informace se aktualizují jednou za minutu.\nZobrazují se souhrnné informace o sledování "
                                  "pracovišť."),
                                inner),
                     0, 0, 1, 2);
        // Captions, names and the values in refreshCounters run in the same order and must be
        // changed together. SecondStep and MinuteStep also rely on it: they write index 0 (lbl12)
        // and index 1 (lbl24) directly.
        const char* captions[11] = {"Aktuální počet záznamů v poslední minutě",
                                    "Celkový počet záznamů v předchozí minutě",
                                    "Celkový počet pracovišť",
                                    "Počet pracovišť ke kterým se podařilo připojit",
                                    "Počet pracovišť na kterých se právě pracuje",
                                    "Celkový počet právě přihlášených aktivit",
                                    "Počet přihlášených aktivit typu Neurčeno, Obsluha, Ident, Prostoj",
                                    "Počet přihlášených aktivit u kterých je sledována rychlost",
                                    "Celkový počet klientů - programů Tarvex",
                                    "Počet klientů aktivních v poslední minutě (právě aktivních)",
                                    "Paměť obsazená programem Quillon (Working Set v KB)"};
        const char* names[11] = {"lbl12", "lbl24", "lbl13", "lbl14", "lbl15", "lbl16",
                                 "lbl17", "lbl18", "lbl19", "lbl20", "lbl21"};
        // Row 0 holds the introductory text, so counter i sits in row i + 1 and the eleven
        // counters fill rows 1 to 11.
        for (int i = 0; i < 11; ++i) {
            g->addWidget(new QLabel(W(captions[i]), inner), i + 1, 0);
            counters[static_cast<size_t>(i)] = ViewNamed(new QLabel("-", inner), names[i]);
            QFont f = counters[static_cast<size_t>(i)]->font();
            f.setBold(true);
            counters[static_cast<size_t>(i)]->setFont(f);
            g->addWidget(counters[static_cast<size_t>(i)], i + 1, 1);
        }
        // Row 12 and column 2 are empty and absorb the spare space, so the counters stay packed at
        // the top left.
        g->setRowStretch(12, 1);
        g->setColumnStretch(2, 1);
        scrlbx1->setWidget(inner);
        l->addWidget(scrlbx1);
    }
    ts2 = ViewNamed(new QWidget(pgc1), "ts2");
    {
        auto* l = new QVBoxLayout(ts2);
        reLog = ViewNamed(new QTextEdit(ts2), "reLog");
        reLog->setReadOnly(true);
        // Not disabled: a disabled view would grey out the colours of the lines.
        reLog->setTextInteractionFlags(Qt::NoTextInteraction);
        reLog->setLineWrapMode(QTextEdit::NoWrap);
        reLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QFont f("Arial");
        f.setPixelSize(11);
        reLog->setFont(f);
        // The lines kept follow the view's own height, known once its page is shown.
        logViewport_ = reLog->viewport();
        // eventFilter recomputes visibleScreenLines_ from this viewport's Resize and Show events;
        // until the first of them the count keeps its initial 20.
        logViewport_->installEventFilter(this);
        l->addWidget(reLog);
    }
    pgc1->addWidget(ts1);
    pgc1->addWidget(ts2);
    top->addWidget(pgc1, 1);

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(W("Sledovaný program:"), central));
    lblApNm = ViewNamed(new QLabel(central), "lblApNm");
    lblCnSt = ViewNamed(new QLabel(W("odpojen"), central), "lblCnSt");
    btnCon = ViewNamed(new QPushButton(W("Připojit"), central), "btnCon");
    btnDcn = ViewNamed(new QPushButton(W("Odpojit"), central), "btnDcn");
    bottom->addWidget(lblApNm);
    bottom->addWidget(lblCnSt);
    bottom->addWidget(btnCon);
    bottom->addWidget(btnDcn);
    bottom->addStretch();
    bottom->addWidget(new QLabel(W("Hlavní kontrolní program :"), central));
    lbl25x = ViewNamed(new QLabel(W("Nezjištěn"), central), "lbl25x");
    bottom->addWidget(lbl25x);
    pnl2 = ViewNamed(new QLabel("*", central), "pnl2");
    pnl2->setFrameShape(QFrame::Panel);
    pnl2->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the mouse release on this field is caught in eventFilter,
    // which opens the debug window.
    pnl2->installEventFilter(this);
    bottom->addWidget(pnl2);
    top->addLayout(bottom);
    setCentralWidget(central);
    stat1 = ViewNamed(new QStatusBar(this), "stat1");
    setStatusBar(stat1);
    // Matches the connection label's first text, "odpojen": only connecting is offered until
    // ConnState reports something else.
    btnDcn->setEnabled(false);

    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnStop, &QPushButton::clicked, this, [this] { btnStopClick(); });
    connect(btnCon, &QPushButton::clicked, this, [this] { btnConClick(); });
    connect(btnDcn, &QPushButton::clicked, this, [this] { btnDcnClick(); });
    // Sends the query line first, then raises the window that belongs to it. The connections below
    // capture this lambda by copy, because the local variable is gone once the constructor
    // returns.
    auto query = [](const char* line, QWidget* window) {
        ViewSend(line);
        ViewToFront(window);
    };
    connect(btnStt, &QPushButton::clicked, this, [query] { query(QueSst, fCoreEvtStt); });
    connect(btnAct, &QPushButton::clicked, this, [query] { query(QuePpa, fCoreActRun); });
    connect(btn6, &QPushButton::clicked, this, [query] { query(QueHtk, fCoreHttpCli); });
    connect(btn7, &QPushButton::clicked, this, [] { ViewToFront(fServiceLog); });
    connect(btn3, &QPushButton::clicked, this, [] {
        // The settings page is refilled from the globals on each opening, before the window is
        // raised, and the first tab is selected again.
        if (!fCoreViewSet) return;
        fCoreViewSet->FormShow();
        fCoreViewSet->pgc1->setCurrentIndex(0);
        ViewToFront(fCoreViewSet);
    });
    // The clicked signal comes from the user, not from setChecked. FormShow and ScrModePushed can
    // therefore set the radio buttons without running SetViewMode and raising its flag.
    connect(rbSum, &QRadioButton::clicked, this, [this] { SetViewMode(1); });
    connect(rbDetail, &QRadioButton::clicked, this, [this] { SetViewMode(2); });
    connect(rbNic, &QRadioButton::clicked, this, [this] { SetViewMode(0); });

    // FormCreate.
    Inspektor_Create();
    SetMainFormCaption(this, "%s v.%d.%d.%d.%d");
    ViewScrMode = 1;
    resize(kDesignSize);
    if (Language) Language->RewriteForm(this);
    MainCoreView = this;
    // Registered last, because the view calls use the widget pointers without checking them; they
    // must all be set before the supervision step can reach this window.
    InspektorViewSet(this);
}

TMainCoreView::~TMainCoreView() {
    // Withdrawn first, while the widgets still exist. The base class deletes them after this body,
    // and a view call arriving then would use dead pointers.
    InspektorViewSet(nullptr);
    // The global is cleared only if it still points to this window; a window created later would
    // have replaced it and must stay reachable.
    if (MainCoreView == this) MainCoreView = nullptr;
}

bool TMainCoreView::eventFilter(QObject* watched, QEvent* e) {
    // Both events count: Resize follows the height, and Show covers the moment when the log page
    // first appears. The event is not consumed, so the viewport still handles it itself.
    if (watched == logViewport_ && (e->type() == QEvent::Resize || e->type() == QEvent::Show))
        visibleScreenLines_ = VisibleLineCount(logViewport_->height(), QFontMetrics(reLog->font()).height());
    // The release is consumed only when there is a debug window to raise; otherwise it goes on to
    // the base class.
    if (watched == pnl2 && e->type() == QEvent::MouseButtonRelease && fCoreViewDebug) {
        ViewToFront(fCoreViewDebug);
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TMainCoreView::FormShow() {
    const QString ini = QuillonViewIniPath();
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 1024);
    // The default place centres the design size in the usable screen area. With the fallback of
    // 1280 x 1024, left is (1280 - 760) / 2 = 260 and top is (1024 - 520) / 2 = 252. The screen's
    // own left and top are added, since a taskbar or a second monitor can shift them from zero.
    TWindowPlace def;
    def.width = kDesignSize.width();
    def.height = kDesignSize.height();
    def.left = screen.left() + (screen.width() - def.width) / 2;
    def.top = screen.top() + (screen.height() - def.height) / 2;
    const TWindowPlace p = ReadWindowPlace(ini, QuillonViewIni::MainForm::Section, def);
    ViewPlaceOnScreen(this, QRect(p.left, p.top, p.width, p.height));
    CoreViewReadIni(ini);
    // Must come after CoreViewReadIni, because the settings window fills its own page from the
    // globals.
    if (fCoreViewSet) {
        fCoreViewSet->FillShared();
        fCoreViewSet->FormShow();
    }
    Inspektor_Init();
    // The radio buttons and the page are brought in line with ViewScrMode only now, after the
    // settings have been read and supervision initialised.
    rbSum->setChecked(ViewScrMode == 1);
    rbDetail->setChecked(ViewScrMode == 2);
    rbNic->setChecked(ViewScrMode == 0);
    showPage();
    // Without connecting at start, the socket is put into its inactive state and the status bar
    // says so, rather than staying blank.
    if (!InspIfAppStartThenSockConect) {
        if (dmInspCliSock) dmInspCliSock->SockActive_False();
        stat1->showMessage(W("Odpojeno"));
    }
    bool missing = false;
    ViewColored(lblApNm, ViewProgramLabel(missing), missing ? kRed : kBlack);
}

void TMainCoreView::placeAuxWindows() {
    const QString ini = QuillonViewIniPath();
    const QRect g = geometry();
    // The fields are visible, top, left, width, height. By default the service log opens visible,
    // touching the main window's right edge, and the debug window hidden, 20 pixels further right
    // and lower. With the main window at left 260, top 252 and width 760, that gives left 1020 and
    // top 252 for the log, 1040 and 272 for the debug window.
    TWindowPlace logDef{true, g.top(), g.left() + g.width(), 520, 360};
    TWindowPlace dbgDef{false, g.top() + 20, g.left() + g.width() + 20, 560, 320};
    if (fServiceLog) {
        const TWindowPlace p = ReadWindowPlace(ini, "fServiceLog", logDef);
        ViewPlaceOnScreen(fServiceLog, QRect(p.left, p.top, p.width, p.height));
        fServiceLog->setVisible(p.visible);
    }
    if (fCoreViewDebug) {
        const TWindowPlace p = ReadWindowPlace(ini, "fCoreViewDebug", dbgDef);
        ViewPlaceOnScreen(fCoreViewDebug, QRect(p.left, p.top, p.width, p.height));
        fCoreViewDebug->setVisible(p.visible);
    }
}

void TMainCoreView::SavePlacements() {
    const QString ini = QuillonViewIniPath();
    // Visibility is taken along with the geometry, because placeAuxWindows uses it to show or hide
    // the two auxiliary windows again. This has to run while the windows still have the state that
    // should be remembered.
    auto place = [](const QWidget* w) {
        const QRect g = w->geometry();
        return TWindowPlace{w->isVisible(), g.top(), g.left(), g.width(), g.height()};
    };
    WriteWindowPlace(ini, QuillonViewIni::MainForm::Section, place(this), false);
    if (fServiceLog) WriteWindowPlace(ini, "fServiceLog", place(fServiceLog), true);
    if (fCoreViewDebug) WriteWindowPlace(ini, "fCoreViewDebug", place(fCoreViewDebug), true);
}

void TMainCoreView::closeEvent(QCloseEvent* e) {
    // Saved before the base class handles the closing, while the window is still visible and its
    // geometry current.
    SavePlacements();
    QMainWindow::closeEvent(e);
}

void TMainCoreView::paintEvent(QPaintEvent* e) {
    QMainWindow::paintEvent(e);
    if (!firstPaint_) return;
    // Cleared before the call, so a repaint caused by placing the other windows cannot place them
    // a second time. Waiting for the first paint means the main window already has its geometry,
    // from which the defaults are derived.
    firstPaint_ = false;
    placeAuxWindows();
}


// ---- Buttons ----

void TMainCoreView::btnStartClick() {
    // When supervision is already running, a second Inspektor_Init is avoided; a line goes to the
    // log and the service log is raised so the user sees why nothing started.
    if (Inspektor_TickOK) {
        Inspektor_AddLiToLogFiOrView(W("Probíhá sledování - spuštěno už bylo."));
        ViewToFront(fServiceLog);
        return;
    }
    Inspektor_Init();
}

void TMainCoreView::btnStopClick() { Inspektor_SuspendProc(); }
void TMainCoreView::btnConClick() {
    if (dmInspCliSock) dmInspCliSock->SockActive_True();
}
void TMainCoreView::btnDcnClick() {
    if (dmInspCliSock) dmInspCliSock->SockActive_False();
    // Marks a disconnect made with the button; the one in FormShow leaves this flag alone.
    ConnAfterBtnDisconnect = true;
}

void TMainCoreView::SetViewMode(int mode) {
    // Only the mode and the flag change here. The page follows when ScrModeSetByUser is called,
    // which runs showPage.
    ViewScrMode = mode;
    Inspektor_AfterSetScrMode = true;
}

void TMainCoreView::showPage() {
    // Mode 0 matches neither branch, so the page shown last stays.
    if (ViewScrMode == 1) pgc1->setCurrentWidget(ts1);
    else if (ViewScrMode == 2) pgc1->setCurrentWidget(ts2);
    // The summary page turns dark in mode 0 to show that updating is stopped, and returns to the
    // button colour in the other modes. The tint is visible because the scroll area fills its own
    // background.
    QPalette p = scrlbx1->palette();
    p.setColor(QPalette::Window, ViewScrMode == 0 ? palette().color(QPalette::Dark) : palette().color(QPalette::Button));
    scrlbx1->setPalette(p);
}

// An empty QTextDocument still has one block, so blockCount alone would report 1 line for an empty
// log.
int TMainCoreView::ScreenLines() const { return reLog->document()->isEmpty() ? 0 : reLog->document()->blockCount(); }

void TMainCoreView::refreshCounters() {
    // The order must match the captions in the constructor, since values are assigned to the
    // labels by index.
    const QString values[11] = {counterText(Inspektor_TickMinWriCnt), counterText(Inspektor_LastMinWriSum),
                                counterText(Inspektor_Tvk_All),       counterText(Inspektor_Tvk_Con),
                                counterText(Inspektor_Tvk_Run),       counterText(Inspektor_Act_All),
                                counterText(Inspektor_Act_Typ),       counterText(Inspektor_Act_Spd),
                                counterText(Inspektor_Tvj_All),       counterText(Inspektor_Tvj_Run),
                                counterText(Inspektor_Mem_All)};
    for (size_t i = 0; i < counters.size(); ++i) counters[i]->setText(values[i]);
}

void TMainCoreView::setConnLabel(const QString& text, const QColor& color) { ViewColored(lblCnSt, text, color); }

// ---- What the supervision step shows ----

void TMainCoreView::LogLineAdd(const QString& line) {
    // A line that arrives while no service-log window exists is dropped, not queued.
    if (fServiceLog) fServiceLog->AddLine(line);
}
void TMainCoreView::LogTextAppend(const QString& text) {
    if (fServiceLog) fServiceLog->AppendToLast(text);
}
void TMainCoreView::StatusText(const QString& text) { stat1->showMessage(text); }
void TMainCoreView::DebugAdd(const AnsiString& line) {
    if (fCoreViewDebug) fCoreViewDebug->Add(Wi(line));
}

void TMainCoreView::ConnState(char letter) {
    // The letter sets the label first, then the buttons. A and C allow only disconnecting; E, X
    // and D allow connecting again. V changes the label but leaves both buttons alone, so after C
    // and then V the text is "odpojen" while btnDcn stays enabled. An unknown letter returns early
    // and changes nothing.
    switch (letter) {
        case 'A': setConnLabel(W("připojuje se"), kYellow); break;
        case 'C': setConnLabel(W("připojen"), kGreen); break;
        case 'E':
        case 'X': setConnLabel(W("chyba"), kRed); break;
        case 'D':
        case 'V': setConnLabel(W("odpojen"), kBlack); break;
        default: return;
    }
    if (letter == 'A' || letter == 'C') {
        btnCon->setEnabled(false);
        btnDcn->setEnabled(true);
    } else if (letter != 'V') {
        btnCon->setEnabled(true);
        btnDcn->setEnabled(false);
    }
}

void TMainCoreView::LineReceived(const AnsiString& line) {
    // An empty text means the line has nothing for the status bar, and the previous message stays.
    if (const QString text = Inspektor_LineStatusText(line); !text.isEmpty()) stat1->showMessage(text);
}
void TMainCoreView::AnswerParsed() { refreshCounters(); }
// Padded to two digits, so 7 is shown as 07 and the field keeps its width.
void TMainCoreView::TickShown(int sec) { pnl4->setText(QString::number(sec).rightJustified(2, '0')); }

void TMainCoreView::ReportLine() {
    // The flag marks one pending line in View_text. Clearing it first means a repeated call
    // without a new line adds nothing.
    if (!View_text_add) return;
    View_text_add = false;
    // Tab stops are kept in tabs_ and rebuilt only for the first line or when View_tab differs
    // from its last value.
    if (tabsFirst_ || View_tab != View_tab_Last) {
        tabsFirst_ = false;
        std::array<bool, 10> on;
        on.fill(true);
        // ViewTabStops gives points, of which 72 make an inch, while Qt wants pixels. At 96 dpi
        // the factor is 96 / 72 = 1.33, so a stop at 30 points lands at pixel 40. Stops at zero or
        // below are skipped.
        const double perPoint = reLog->logicalDpiX() / 72.0;
        tabs_.clear();
        for (int pt : ViewTabStops(on))
            if (pt > 0) tabs_.append(QTextOption::Tab(std::lround(pt * perPoint), QTextOption::LeftTab));
    }
    QTextCursor c(reLog->document());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat bf;
    if (View_tab) bf.setTabPositions(tabs_);
    // The first line reuses the block an empty document already has; insertBlock would leave a
    // blank line above it.
    if (reLog->document()->isEmpty()) c.setBlockFormat(bf);
    else c.insertBlock(bf);
    QTextCharFormat cf;
    cf.setForeground(screenColor(View_color));
    c.insertText(Wi(View_text), cf);
    reLog->moveCursor(QTextCursor::End);
    // Trimming is left to TrimStep, so adding a line stays cheap.
    screenTrim_ = true;
}

void TMainCoreView::StateListInit(int tag) {
    // The tag selects the window whose list is started anew; a tag without an existing window is
    // ignored. StateListAdd uses the same mapping for the rows.
    if (tag == itSst && fCoreEvtStt) fCoreEvtStt->Init();
    if (tag == itPpa && fCoreActRun) fCoreActRun->Init();
    if (tag == itHtk && fCoreHttpCli) fCoreHttpCli->Init();
}

void TMainCoreView::StateListAdd(int tag, const AnsiString& line) {
    if (tag == itSst && fCoreEvtStt) fCoreEvtStt->AddRecvLi(line);
    if (tag == itPpa && fCoreActRun) fCoreActRun->AddRecvLi(line);
    if (tag == itHtk && fCoreHttpCli) fCoreHttpCli->AddRecvLi(line);
}

void TMainCoreView::SecondStep() {
    // Only this counter is refreshed here; the full set is rewritten in AnswerParsed. Outside
    // summary mode the label keeps its old value.
    if (ViewScrMode == 1) counters[0]->setText(counterText(Inspektor_TickMinWriCnt));
}

void TMainCoreView::MinuteStep() {
    if (ViewScrMode == 1) counters[1]->setText(counterText(Inspektor_LastMinWriSum));
}

void TMainCoreView::TrimStep() {
    if (screenTrim_) {
        screenTrim_ = false;
        // The flag is already cleared, so when nothing has to go, the log is not measured again
        // until ReportLine adds another line.
        const int n = ScreenLinesToTrim(ScreenLines(), visibleScreenLines_);
        if (n > 0) {
            QTextCursor c(reLog->document());
            c.beginEditBlock();
            c.movePosition(QTextCursor::Start);
            // Moving n blocks down ends at the start of the first line to keep. With n = 3 the
            // first three lines go together with their line breaks, and the fourth becomes the top
            // line. The edit block makes it a single change to the document.
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, n);
            c.removeSelectedText();
            c.endEditBlock();
            screenTrim_ = true;  // asked again after each removal pass
        }
    }
    // The result of Delete becomes the new request: after a removal the next step checks again,
    // and false ends the trimming until new text arrives.
    if (fServiceLog && fServiceLog->TrimRequested) fServiceLog->TrimRequested = fServiceLog->Delete();
    if (fCoreViewDebug && fCoreViewDebug->TrimRequested) fCoreViewDebug->TrimRequested = fCoreViewDebug->Delete();
}

void TMainCoreView::SummaryQuery() {
    // The counters are asked for only while the summary page is in use; modes 0 and 2 send
    // nothing.
    if (ViewScrMode == 1) ViewSend(QueSumAll);
}

void TMainCoreView::ScrModeSetByUser() { showPage(); }

void TMainCoreView::ScrModePushed() {
    // Here the mode was changed by something other than the radio buttons, so they must follow it
    // before the page does.
    rbSum->setChecked(ViewScrMode == 1);
    rbDetail->setChecked(ViewScrMode == 2);
    rbNic->setChecked(ViewScrMode == 0);
    showPage();
}

void TMainCoreView::ServiceStateArrived() {
    // The name doubles as the state: the text "Nil" means not running, an empty name not yet
    // known, and any name other than QuillonService shows as red question marks.
    const QString name = Wi(Inspektor_ServiceName);
    QString state;
    if (name == "QuillonService") {
        ViewColored(lbl25x, name, kGreen);
        if (InspIfCoreNotRunThenRestart) ViewToFront(fCoreViewAlert);
    } else if (name == "Nil") {
        ViewColored(lbl25x, W("Není spuštěn"), kBlack);
    } else if (name.isEmpty()) {
        ViewColored(lbl25x, W("Nezjištěn"), kBlack);
    } else {
        ViewColored(lbl25x, "??????", kRed);
    }
    // Runs after the label is set and passes its text on, so the settings window shows the same
    // wording as this one.
    if (fCoreViewSet) fCoreViewSet->ShowCollector(lbl25x->text());
}

void TMainCoreView::CmdAnswersArrived() {
    // Answers, like the program and system information below, are shown only in the settings
    // window; without that window the call does nothing.
    if (fCoreViewSet) fCoreViewSet->ShowCmdAnswers();
}
void TMainCoreView::AppInfoArrived() {
    if (fCoreViewSet) fCoreViewSet->ShowAppInfo();
}
void TMainCoreView::SysInfoArrived() {
    if (fCoreViewSet) fCoreViewSet->ShowSysInfo();
}
