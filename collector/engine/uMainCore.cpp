/*
 * Builds the main window in code and joins it to the engine: summary counters, the screen log
 * under its fixed header line, the status windows and the shutdown. The engine reaches the window
 * through the methods of TfMainCore or through free routines that test fMainCore and cope with a
 * missing window. In the other direction, the mode and status buttons raise request flags such as
 * ScrModeReqGo, and methods like ScrModeShow change the display when called later. build must run
 * first, as the other methods use its widgets. Closing passes through closeEvent, FormCloseQuery
 * and FormClose, which saves the placement and releases the engine.
 */
#include "uMainCore.h"

#include "collector/engine/uCoreActRun.h"
#include "collector/engine/uCoreDebug.h"
#include "collector/engine/uCoreEvtStt.h"
#include "collector/engine/uCoreHttpCli.h"
#include "collector/engine/uCoreInfo.h"
#include "collector/engine/uCoreInspektor.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uErrLog.h"
#include "common/uKordelIni.h"
#include "common/uLanguageForms.h"
#include "common/uTvgGlob.h"
#include "common/uVersionUtils.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>

TfMainCore* fMainCore = nullptr;

namespace {

// Colours hold red in the lowest byte, then green, then blue: 0x0000FF is pure red and 0xFF0000
// pure blue.
QColor scrColor(int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// ---- The detail page's control ----

class TfMainCore::LogView final : public IScrLogView {
public:
    // The control is borrowed and belongs to its parent page, so a view must not be used once that
    // page is destroyed.
    explicit LogView(QTextEdit* edit) : edit_(edit) {}
    int ClientHeight() const override { return edit_->viewport()->height(); }
    // Qt gives -1 here for a font sized in points. The log controls set theirs in pixels, so the
    // value can be used as a height.
    int FontHeight() const override { return edit_->font().pixelSize(); }
    // A fresh document holds one empty block that is no line yet; an empty line is one.
    int LineCount() const override { return empty_ ? 0 : edit_->document()->blockCount(); }
    void DeleteFirstLines(int n) override {
        const int count = LineCount();
        if (n <= 0 || count == 0) return;
        // A text document keeps one block even when it is emptied, so removing everything goes
        // through clear and empty_. LineCount then gives 0, and the next AppendLine fills the
        // remaining block.
        if (n >= count) {
            edit_->clear();
            empty_ = true;
            return;
        }
        QTextCursor c(edit_->document());
        c.movePosition(QTextCursor::Start);
        // Selects from the start of the document to the start of line n, line ends included: of 10
        // lines with n = 3, the first three go and 7 stay.
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, n);
        c.removeSelectedText();
    }
    void SetTabStops(const std::array<int, ScrColCount>& points) override {
        // Points become pixels at the control's resolution: 36 points are 48 pixels at 96 dpi.
        // Stops of 0 are dropped and equal ones merged. The result reaches only lines appended
        // afterwards; lines already in the document keep their stops.
        const double perPoint = edit_->logicalDpiX() / 72.0;
        std::vector<int> px;
        for (int p : points)
            if (p > 0) px.push_back(static_cast<int>(std::lround(p * perPoint)));
        std::sort(px.begin(), px.end());
        px.erase(std::unique(px.begin(), px.end()), px.end());
        tabs_.clear();
        for (int p : px) tabs_.append(QTextOption::Tab(p, QTextOption::LeftTab));
    }
    void AppendLine(const QString& text, int32_t color) override {
        QTextCursor c(edit_->document());
        c.movePosition(QTextCursor::End);
        QTextBlockFormat bf;
        bf.setTabPositions(tabs_);
        // The first line takes over the block the document already has, as inserting one would
        // leave a blank line on top. empty_ is cleared even for an empty text, so that such a line
        // counts.
        if (empty_)
            c.setBlockFormat(bf);
        else
            c.insertBlock(bf);
        empty_ = false;
        QTextCharFormat cf;
        cf.setForeground(scrColor(color));
        c.insertText(text, cf);
    }
    void SetRedraw(bool on) override { edit_->setUpdatesEnabled(on); }
    void ScrollToEndLater() override {
        // The scroll waits in the event queue and so uses the range as it stands after the current
        // batch of lines. The guarded pointer turns null if the control is destroyed before that.
        QPointer<QTextEdit> e = edit_;
        QMetaObject::invokeMethod(
            edit_,
            [e] {
                if (e) e->verticalScrollBar()->setValue(e->verticalScrollBar()->maximum());
            },
            Qt::QueuedConnection);
    }

private:
    QTextEdit* edit_;
    QList<QTextOption::Tab> tabs_;
    bool empty_ = true;
};

// ---- The window ----

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

}  // namespace

TfMainCore::TfMainCore(QWidget* parent) : QWidget(parent) {
    setObjectName("fMainCore");
    // build comes before fMainCore is set, so the free routines below cannot meet a half-built
    // window.
    build();
    fMainCore = this;
}

TfMainCore::~TfMainCore() {
    // Both globals are cleared only while they still point here, so the end of one window does not
    // cut off another that has taken its place.
    if (fMainCore == this) fMainCore = nullptr;
    if (CoreWindows == this) CoreWindows = nullptr;
}

void TfMainCore::build() {
    const QString u = QString();
    setWindowTitle(QString::fromUtf8("Quillon - Sledování HW Tarvexů a ukládání dat"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    setMinimumSize(400, 200);
    resize(kDesignWidth, kDesignHeight);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    // Top bar.
    pnl14 = new QFrame(this);
    pnl14->setObjectName("pnl14");
    pnl14->setFrameShape(QFrame::StyledPanel);
    auto* bar = new QHBoxLayout(pnl14);
    bar->setContentsMargins(4, 4, 4, 4);
    btnStt = button(pnl14, "btnStt", QString::fromUtf8("Systémové stavy a akce"));
    btnAct = button(pnl14, "btnAct", QString::fromUtf8("Probíhající aktivity"));
    btn4 = button(pnl14, "btn4", QString::fromUtf8("HTTP klienti"));
    btn3 = button(pnl14, "btn3", QString::fromUtf8("Kontrolní programy"));
    btn1 = button(pnl14, "btn1", QStringLiteral("Err"));
    btn2 = button(pnl14, "btn2", QStringLiteral("On"));
    btn1->hide();
    btn2->hide();
    pnl2 = label(pnl14, "pnl2", QStringLiteral("-"));
    QFont bold = pnl2->font();
    bold.setBold(true);
    pnl2->setFont(bold);
    pnl2->setFrameShape(QFrame::Panel);
    pnl2->setFrameShadow(QFrame::Sunken);
    pnl2->setMinimumWidth(60);
    pnl2->setAlignment(Qt::AlignCenter);
    pnl1 = label(pnl14, "pnl1", u);
    pnl1->setFrameShape(QFrame::Panel);
    pnl1->setFrameShadow(QFrame::Sunken);
    pnl1->setFixedWidth(12);
    for (QWidget* w : std::initializer_list<QWidget*>{btnStt, btnAct, btn4, btn3, btn1, btn2}) bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(pnl2);
    bar->addWidget(pnl1);
    top->addWidget(pnl14);

    // Language generator (hidden).
    pnlLngGen = new QFrame(this);
    pnlLngGen->setObjectName("pnlLngGen");
    auto* shp1 = new QFrame(pnlLngGen);
    shp1->setObjectName("shp1");
    shp1->setStyleSheet(QStringLiteral("background-color: red;"));
    auto* lng = new QHBoxLayout(shp1);
    btnLngGen = button(shp1, "btnLngGen", QStringLiteral("LngGen"));
    btnLngLoad = button(shp1, "btnLngLoad", QStringLiteral("LngLoad"));
    lng->addWidget(btnLngGen);
    lng->addWidget(btnLngLoad);
    (new QHBoxLayout(pnlLngGen))->addWidget(shp1);
    pnlLngGen->hide();
    top->addWidget(pnlLngGen);

    // Mode bar.
    pnl3 = new QFrame(this);
    pnl3->setObjectName("pnl3");
    auto* modes = new QHBoxLayout(pnl3);
    modes->setContentsMargins(4, 2, 4, 2);
    modes->addWidget(label(pnl3, "lbl1", QString::fromUtf8("Způsoby zobrazení:")));
    rbSum = new QRadioButton(QString::fromUtf8("souhrnný"), pnl3);
    rbSum->setObjectName("rbSum");
    rbDetail = new QRadioButton(QString::fromUtf8("detailní"), pnl3);
    rbDetail->setObjectName("rbDetail");
    rbNic = new QRadioButton(QString::fromUtf8("zastavení aktualizací"), pnl3);
    rbNic->setObjectName("rbNic");
    modes->addWidget(rbSum);
    modes->addWidget(rbDetail);
    modes->addWidget(rbNic);
    modes->addStretch(1);
    top->addWidget(pnl3);

    // Pages, their tabs hidden.
    pgc1 = new QTabWidget(this);
    pgc1->setObjectName("pgc1");
    // With the tabs hidden the user cannot change pages directly; ScrFormInit and ScrModeShow
    // select ts1 for the summary or ts2 for the log.
    pgc1->tabBar()->hide();
    pgc1->setDocumentMode(true);
    ts1 = new QWidget();
    ts1->setObjectName("ts1");
    ts2 = new QWidget();
    ts2->setObjectName("ts2");
    pgc1->addTab(ts1, QString());
    pgc1->addTab(ts2, QString());
    top->addWidget(pgc1, 1);

    // Summary page.
    scrlbx1 = new QScrollArea(ts1);
    scrlbx1->setObjectName("scrlbx1");
    scrlbx1->setWidgetResizable(true);
    auto* inner = new QWidget();
    inner->setObjectName("pnlSum");
    auto* grid = new QGridLayout(inner);
    int row = 0;
    grid->addWidget(label(inner, "lblStt", QString::fromUtf8("Právě probíhá:")), row, 0);
    QLabel* state = label(inner, "lblSttVal", u);
    grid->addWidget(state, row++, 1);
    // values_ is filled in the order of the rows: the state first, then one label for each entry
    // of captions. ScrCountersShow matches them to the texts of ScrCountersTexts by position
    // alone, so a new row needs its text at the same place there.
    values_.push_back(state);
    grid->addWidget(label(inner, "lblHead",
                          QString::fromUtf8("Následující informace se aktualizují  jednou za minutu:")),
                    row++, 0, 1, 2);
    static const char* const captions[][2] = {
        {"lblTvkAll", "Celkový počet pracovišť"},
        {"lblTvkCon", "Počet pracovišť ke kterým se podařilo připojit"},
        {"lblTvkRun", "Počet pracovišť na kterých se právě pracuje"},
        {"lblActAll", "Celkový počet právě přihlášených aktivit"},
        {"lblActTyp", "Počet přihlášených aktivit typu Neurčeno, Obsluha, Ident, Prostoj"},
        {"lblActSpd", "Počet přihlášených aktivit u kterých je sledována rychlost"},
        {"lblTvjAll", "Celkový počet klientů - programů Tarvex"},
        {"lblTvjRun", "Počet klientů aktivních v poslední minutě (právě aktivních)"},
        {"lblMemAll", "Paměť obsazená programem Quillon (Working Set v KB)"},
    };
    for (const auto& c : captions) {
        grid->addWidget(label(inner, c[0], QString::fromUtf8(c[1])), row, 0);
        // The value label is named after its caption with "Val" added, for example lblTvkAllVal,
        // and shows dashes until ScrCountersShow fills it.
        QLabel* v = label(inner, (QByteArray(c[0]) + "Val").constData(), QStringLiteral("---"));
        grid->addWidget(v, row++, 1);
        values_.push_back(v);
    }
    grid->addWidget(label(inner, "lblExe", QString::fromUtf8("Kde je program Quillon uložen :")), row, 0);
    lblExePath = label(inner, "lblExePath", u);
    grid->addWidget(lblExePath, row++, 1);
    grid->addWidget(label(inner, "lblData", QString::fromUtf8("Data se ukládají do složky :")), row, 0);
    lblDataDir = label(inner, "lblDataDir", u);
    grid->addWidget(lblDataDir, row++, 1);
    // The empty row below the last entry takes up the spare height, so the lines stay together at
    // the top when the window grows.
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    scrlbx1->setWidget(inner);
    (new QVBoxLayout(ts1))->addWidget(scrlbx1);
    ts1->layout()->setContentsMargins(0, 0, 0, 0);

    // Detail page: the screen log under a header line that never scrolls away (the header line
    // of the log itself is gone after a screenful, or was never queued while the summary page
    // was shown).
    QFont arial(QStringLiteral("Arial"));
    arial.setPixelSize(11);
    // Header and log come from the same lambda so that font, margins and wrapping agree; a
    // difference would shift the captions away from their columns.
    auto logControl = [&](const char* name) {
        auto* e = new QTextEdit(ts2);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setTextInteractionFlags(Qt::NoTextInteraction);
        e->setFocusPolicy(Qt::NoFocus);
        e->setLineWrapMode(QTextEdit::NoWrap);
        e->setAcceptRichText(false);
        e->setFont(arial);
        e->document()->setDefaultFont(arial);
        // The TAB that ends every line lies past the last column's stop: one blank wide rather
        // than the default 80 pixels, so that a whole line fits the window.
        e->setTabStopDistance(QFontMetrics(arial).horizontalAdvance(QChar(' ')));
        return e;
    };
    re1Head = logControl("re1Head");
    // Hiding the bars does not disable them: the horizontal one still holds a value, and the
    // connection made below moves the header through it.
    re1Head->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    re1Head->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for one line: with a line spacing of 14, a document margin of 4 and a frame of 1, the
    // height is 14 + 8 + 2 = 24 pixels.
    re1Head->setFixedHeight(QFontMetrics(arial).lineSpacing() +
                            2 * static_cast<int>(std::ceil(re1Head->document()->documentMargin())) +
                            2 * re1Head->frameWidth());
    re1 = logControl("re1");
    auto* detail = new QVBoxLayout(ts2);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->setSpacing(0);
    detail->addWidget(re1Head);
    detail->addWidget(re1, 1);
    headView_ = std::make_unique<LogView>(re1Head);
    view_ = std::make_unique<LogView>(re1);
    // The header follows the log's horizontal scrolling, so its captions stay over their cells.
    connect(re1->horizontalScrollBar(), &QScrollBar::valueChanged, re1Head->horizontalScrollBar(),
            &QScrollBar::setValue);
    // Needs headView_ and both log controls, so it cannot stand earlier in build.
    ShowHeader();

    connect(btnStt, &QPushButton::clicked, this, &TfMainCore::btnSttClick);
    connect(btnAct, &QPushButton::clicked, this, &TfMainCore::btnActClick);
    connect(btn4, &QPushButton::clicked, this, &TfMainCore::btn4Click);
    connect(btn3, &QPushButton::clicked, this, &TfMainCore::btn3Click);
    connect(btn1, &QPushButton::clicked, this, &TfMainCore::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &TfMainCore::btn2Click);
    connect(btnLngGen, &QPushButton::clicked, this, &TfMainCore::btnLngGenClick);
    connect(btnLngLoad, &QPushButton::clicked, this, &TfMainCore::btnLngLoadClick);
    // Qt sends clicked for an action of the user but not for setChecked, so ScrModeShow can set
    // these buttons without raising a new mode request.
    connect(rbSum, &QRadioButton::clicked, this, [this] { rbMouseUp(1); });
    connect(rbDetail, &QRadioButton::clicked, this, [this] { rbMouseUp(2); });
    connect(rbNic, &QRadioButton::clicked, this, [this] { rbMouseUp(0); });
    // A frame and a label have no clicked signal, so their mouse events are caught in eventFilter.
    pnl14->installEventFilter(this);
    pnl1->installEventFilter(this);
}

// ---- ICoreWindows ----

void TfMainCore::ShowExePath(const QString& path) { lblExePath->setText(path); }
void TfMainCore::ShowLogDataDir(const QString& dir) { lblDataDir->setText(dir); }
void TfMainCore::LoadPlacement() { ScrFormInit(); }
void TfMainCore::ScrColumnsFromLanguage() {
    ScrColCaptionsFromLanguage();
    ShowHeader();
}

void TfMainCore::ReadLogToScreen(const plat::IniFile& kordel) {
    ScrColSwitchesRead(kordel);
    ShowHeader();
}

void TfMainCore::ShowHeader() {
    std::array<int, ScrColCount> stops{};
    ScrTabStopsUpdate(stops, aScrCol);
    // The old line has to go, because new stops do not reach a line already in the document. For
    // the same reason the stops are set before the captions are appended.
    headView_->DeleteFirstLines(headView_->LineCount());
    headView_->SetTabStops(stops);
    headView_->AppendLine(Wi(ScrHeaderLineText()), clScrBlack);
}

int TfMainCore::DetailLineWidth() const {
    // The pixel width a full log line needs: the start of the raw value, converted from points
    // (540 points are 720 pixels at 96 dpi), plus ScrRawWidth digits in the log's font. Margins,
    // frame and the vertical scroll bar are added because they take room from the text.
    const double perPoint = re1->logicalDpiX() / 72.0;
    const int cells = static_cast<int>(std::lround(ScrRawValueStartPoints(aScrCol) * perPoint)) +
                      QFontMetrics(re1->font()).horizontalAdvance(QString(ScrRawWidth, QChar('0')));
    const int margins = 2 * static_cast<int>(std::ceil(re1->document()->documentMargin())) + 2 * re1->frameWidth() +
                        re1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return cells + margins;
}

void TfMainCore::InfoAdd(const QString& line) {
    if (fCoreInfo) fCoreInfo->Add(line);
}

void TfMainCore::InfoShow() {
    if (!fCoreInfo) return;
    fCoreInfo->show();
    fCoreInfo->raise();
}

void TfMainCore::SetStatusText(const QString& text) { ScrStateTextSet(text); }
void TfMainCore::ScrHeaderLine() {
    // The captions go into the scrolling log, and the fixed header is redrawn too, so that both
    // show the same state of the columns.
    ScrHeaderLineAdd();
    ShowHeader();
}

// The leading :: in the call picks the free routine of the same name; without it the method would
// call itself without end.
void TfMainCore::ScrModulLine(int ndx, bool useClone, char kind, int32_t color, const AnsiString& text,
                              int32_t counter, uint8_t newState, uint8_t oldState, uint16_t input) {
    ::ScrModulLine(ndx, useClone, kind, color, text, counter, newState, oldState, input);
}

// ---- Routines of the window ----

void TfMainCore::ScrFormInit() {
    // A fallback for a start without a primary screen, so that the placement still has a rectangle
    // to work with.
    QRect desktop(0, 0, 1024, 768);
    std::vector<QRect> monitors;
    if (QScreen* s = QGuiApplication::primaryScreen()) desktop = s->virtualGeometry();
    for (QScreen* s : QGuiApplication::screens()) monitors.push_back(s->geometry());
    QRect available = desktop;
    if (QScreen* s = QGuiApplication::primaryScreen()) available = s->availableVirtualGeometry();
    // Without a stored size the window opens wide enough for every column of the detail page.
    const QSize size = ScrDefaultSize(QSize(kDesignWidth, kDesignHeight), DetailLineWidth(), available);
    const QRect r = ScrPlacementMake(IniFiCore.get(), size, desktop, monitors);
    // resize sets the size without the window frame, move the position including it. FormClose
    // stores the same pair, so the window does not creep a little further at each start.
    resize(r.size());
    move(r.topLeft());

    // Without the ini file or a stored value, mode 1, the summary, applies. Mode 0 checks its
    // button but selects no page.
    const int mode = IniFiCore ? IniFiCore->ReadInteger("Glob", "ScrMode", 1) : 1;
    ScrMode = mode;
    rbNic->setChecked(mode == 0);
    rbSum->setChecked(mode == 1);
    rbDetail->setChecked(mode == 2);
    pgc1->tabBar()->hide();
    if (mode == 1) {
        pgc1->setCurrentWidget(ts1);
        NextInspCountTime = Now();
    } else if (mode == 2) {
        pgc1->setCurrentWidget(ts2);
    }

    if (Language) Language->RewriteForm(this);
    // Stands after RewriteForm, so that the caption with the version number has the last word.
    SetMainFormCaption(this, QStringLiteral("%s v.%d.%d.%d.%d"));
}

void TfMainCore::ScrCountersShow() {
    const std::vector<QString> t = ScrCountersTexts();
    // Stops at the end of the shorter list; a label without a text keeps what it shows.
    for (size_t i = 0; i < values_.size() && i < t.size(); ++i) values_[i]->setText(t[i]);
}

void TfMainCore::ScrModeShow(int mode) {
    if (mode == 0) rbNic->setChecked(true);
    if (mode == 1) rbSum->setChecked(true);
    if (mode == 2) rbDetail->setChecked(true);
    // Mode 0 switches no page, so the one in view stays.
    if (mode == 1) pgc1->setCurrentWidget(ts1);
    if (mode == 2) pgc1->setCurrentWidget(ts2);
    QWidget* vp = scrlbx1->viewport();
    QPalette p = vp->palette();
    // A dark summary page is the sign of mode 0. The inner widget lies over the viewport, so both
    // need the palette and the background filling, or the colour would show only in part.
    p.setColor(QPalette::Window, palette().color(mode == 0 ? QPalette::Dark : QPalette::Button));
    vp->setPalette(p);
    vp->setAutoFillBackground(true);
    if (QWidget* inner = scrlbx1->widget()) {
        inner->setPalette(p);
        inner->setAutoFillBackground(true);
    }
}

void TfMainCore::LogMsgToRichEdit() { ScrLogFlushTo(view_.get()); }

void TfMainCore::ShowCommAlive(const QString& text) { pnl2->setText(text); }

void TfMainCore::OnExtAppWantCloseMessage() {
    // The flag must be set before close, because FormCloseQuery reads it to let the window go
    // without asking the user.
    AppClosing = true;
    close();
}

// ---- Handlers ----

bool TfMainCore::FormCloseQuery() {
    if (AppClosing) return true;
    if (plat::AskYesNo(Application_NameStr, MainCoreCloseQuestion(), plat::PromptIcon::Warning, true)) return true;
    // A refused close minimizes the window, and the false makes closeEvent ignore the event, so
    // the program keeps running.
    showMinimized();
    return false;
}

void TfMainCore::FormClose() {
    if (IniFiCore) {
        const QRect g = geometry();
        const QPoint pos = this->pos();
        bool ok = false;
        try {
            // The placement is stored before the engine is released. A write that returns false
            // and one that throws end alike, with a red line, a beep and a higher FatalErrCnt;
            // neither stops the shutdown.
            ok = IniFiCore->Modify([&](plat::IniDocument& d) {
                d.setValue("MainForm", "Top", std::to_string(pos.y()));
                d.setValue("MainForm", "Left", std::to_string(pos.x()));
                d.setValue("MainForm", "Width", std::to_string(g.width()));
                d.setValue("MainForm", "Height", std::to_string(g.height()));
            });
        } catch (...) {
            ok = false;
        }
        if (!ok) {
            AddLiToScr(L_Pozor + " - " + L_NeZapsSoubor + "Quillon.ini", clScrRed, false);
            QApplication::beep();
            ++FatalErrCnt;
        }
    }
    CoreTimerThrOn = false;
    // Threads first, then the engine's objects; the timer thread is awaited inside.
    AppCore_Free();
}

void TfMainCore::closeEvent(QCloseEvent* event) {
    // A further close event after the first accepted one passes straight through. Without
    // closing_, the user could be asked again and FormClose would release the engine a second
    // time.
    if (closing_) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    closing_ = true;
    FormClose();
    event->accept();
    // Closing the main window ends the program, whatever other windows are open.
    QCoreApplication::exit(0);
}

bool TfMainCore::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnl14 && event->type() == QEvent::MouseButtonPress) {
        // The debug window opens on a press with Ctrl on the top bar, or when the mouse button is
        // released over pnl1. Both events still go on to the base class and are not swallowed.
        if (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ControlModifier) {
            ShowDebugWindow();
        }
    } else if (watched == pnl1 && event->type() == QEvent::MouseButtonRelease) {
        ShowDebugWindow();
    }
    return QWidget::eventFilter(watched, event);
}

void TfMainCore::btnSttClick() {
    if (fCoreEvtStt) fCoreEvtStt->ShowOnMain();
    // The flag asks for fresh content and is raised even if the window does not exist. The
    // handlers of btnAct and btn4 work the same way with their own flags.
    EvtSttUpdateGo = true;
}

void TfMainCore::btnActClick() {
    if (fCoreActRun) fCoreActRun->ShowOnMain();
    ActRunUpdateGo = true;
}

void TfMainCore::btn4Click() {
    if (fCoreHttpCli) fCoreHttpCli->ShowOnMain();
    HttpCliUpdateGo = true;
}

void TfMainCore::ShowDebugWindow() {
    if (fCoreDebug) fCoreDebug->ShowOnMain();
}

namespace {

QWidget* statusWindow(TCoreStatusWindow window) {
    switch (window) {
        case TCoreStatusWindow::EvtStt: return fCoreEvtStt;
        case TCoreStatusWindow::ActRun: return fCoreActRun;
        case TCoreStatusWindow::HttpCli: return fCoreHttpCli;
    }
    // Reached only with a value outside the listed cases. As the switch has no default, a compiler
    // can warn when the enumeration grows and no case is added here.
    return nullptr;
}

}  // namespace

bool TfMainCore::StatusWindowShown(TCoreStatusWindow window) const {
    const QWidget* w = statusWindow(window);
    // A window that was not created counts as not shown, while one merely covered by other windows
    // still counts as visible.
    return w && w->isVisible();
}

void TfMainCore::StatusWindowUpdateRX(TCoreStatusWindow window) {
    switch (window) {
        case TCoreStatusWindow::EvtStt:
            if (fCoreEvtStt) fCoreEvtStt->UpdateRX();
            break;
        case TCoreStatusWindow::ActRun:
            if (fCoreActRun) fCoreActRun->UpdateRX();
            break;
        case TCoreStatusWindow::HttpCli:
            if (fCoreHttpCli) fCoreHttpCli->UpdateRX();
            break;
    }
}

bool TfMainCore::DebugWatching() const { return fCoreDebug && fCoreDebug->Watching(); }

void TfMainCore::DebugShow(const TCoreDebugReport& report) {
    if (fCoreDebug) fCoreDebug->ShowReport(report);
}

void TfMainCore::btn3Click() {
    if (!fCoreInspektor) return;
    fCoreInspektor->show();
    fCoreInspektor->raise();
}

void TfMainCore::btn1Click() {
    // The test raises on purpose; it is reported like any exception of the main loop.
    try {
        // Qt does not support exceptions thrown out of a slot, so the error is caught here and
        // handed to AppException directly, with "?" as its text when it is no std::exception.
        ErrorTestCmd("A");
    } catch (const std::exception& e) {
        TdmMainTimer::AppException(e.what(), "");
    } catch (...) {
        TdmMainTimer::AppException("?", "");
    }
}

void TfMainCore::btn2Click() { InspTickStopToggle(); }

void TfMainCore::ShowTickStop(bool on) { btn2->setText(on ? QStringLiteral("On") : QStringLiteral("Off")); }

void TfMainCore::btnLngGenClick() { GenerateLngFile(QStringLiteral("LngCore.xml")); }

void TfMainCore::btnLngLoadClick() {
    if (!Language) return;
    try {
        // If loading throws an ELanguageError, RewriteForm is not reached: the window keeps its
        // texts and the user gets a warning.
        Language->LoadLngFile(QStringLiteral("LngCore.xml"));
        Language->RewriteForm(this);
    } catch (const ELanguageError& e) {
        plat::ShowWarning(Application_NameStr, e.Message(), true);
    }
}

void TfMainCore::rbMouseUp(int mode) {
    QRadioButton* rb = mode == 1 ? rbSum : mode == 2 ? rbDetail : rbNic;
    if (!rb->isChecked()) return;
    // This is only a request; the page changes later through ScrModeShow. The mode is stored
    // before the flag is raised, so that whoever finds the flag also finds the new mode.
    ScrModeReq = mode;
    ScrModeReqGo = true;
}

// ---- Routines of the timers and the start-up ----

void ScrFormInit() {
    if (fMainCore) fMainCore->ScrFormInit();
}

void ScrCountersUpdate() {
    // Cleared before the texts are fetched, so that a request raised meanwhile stays for the next
    // round. Without a window the request is dropped.
    ScrCountersGo = false;
    if (fMainCore) fMainCore->ScrCountersShow();
}

void LogMsgToRichEdit() {
    // Without a window the flush still runs, with no view to write to, instead of being left out.
    if (fMainCore)
        fMainCore->LogMsgToRichEdit();
    else
        ScrLogFlushTo(nullptr);
}

void MainCoreScrModeShow(int mode) {
    if (fMainCore) fMainCore->ScrModeShow(mode);
}

void TfMainCore::ScrCountersUpdate() {
    ScrCountersGo = false;
    ScrCountersShow();
}

// Queued: the close releases the engine, and with it the main timer that asks.
void TfMainCore::CloseMainWindow() {
    // The guarded pointer leaves a window alone that was destroyed before the call had its turn.
    // close then takes the usual way through closeEvent, with the question to the user unless
    // AppClosing is set.
    QPointer<TfMainCore> w = this;
    QMetaObject::invokeMethod(
        this,
        [w] {
            if (w) w->close();
        },
        Qt::QueuedConnection);
}
