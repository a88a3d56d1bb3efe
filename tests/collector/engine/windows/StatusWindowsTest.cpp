// The status windows of the collector (system states and actions, running activities, HTTP
// clients) and the debug window: their rows from the engine's tables, the cells that stand out,
// and the windows themselves opened from the main window and refilled by the main timer's tick.
#include "collector/engine/uCoreActRun.h"
#include "collector/engine/uCoreDebug.h"
#include "collector/engine/uCoreEvtStt.h"
#include "collector/engine/uCoreHttpCli.h"
#include "collector/engine/uCoreStatusRows.h"
#include "collector/engine/uMainCore.h"
#include "collector/engine/udmMainTimer.h"
#include "tests/collector/engine/EngineTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/WindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using enginetest::WindowTest;

namespace {


TSttWorkType stt(const char* tvk, const char* name, bool on, bool toOn, bool toOff, int cnt, TDateTime cha) {
    TSttWorkType s;
    s.TvkName = AnU8(tvk);
    s.SttName = AnU8(name);
    s.FromBegToEndOn = on;
    s.SwapToOn = toOn;
    s.SwapToOff = toOff;
    s.SwapCnt = cnt;
    s.SttShowCha = cha;
    return s;
}

TAonWorkRec aon(const char* tvk, const char* stt, const char* name, int calls, int res, const char* info,
                TDateTime cha) {
    TAonWorkRec a;
    a.TvkName = AnU8(tvk);
    a.SttName = AnU8(stt);
    a.AonName = AnU8(name);
    a.AonCallCnt = calls;
    a.AonResNo = res;
    a.AonInfoStr = AnU8(info);
    a.AonShowCha = cha;
    return a;
}

TActWorkRec run(int id, int workId, const char* act, const char* tvk, bool free, bool begSw) {
    TActWorkRec w;
    w.W_ActID = id;
    w.W_WorkID = workId;
    w.ActName = AnU8(act);
    w.TvkName = AnU8(tvk);
    w.BeginTime = EncodeDateTime(2024, 3, 15, 6, 0, 0, 0);
    w.TOutEndTime = EncodeDateTime(2024, 3, 15, 14, 0, 0, 0);
    w.TOutBegTime = EncodeDateTime(2024, 3, 15, 6, 30, 0, 0);
    w.TOutBegSw = begSw;
    w.RecFree = free;
    return w;
}

// A client whose last request began at `begin`: still running, or ended at `end` well or not.
THttpGetCliRec client(const char* ip, const char* get, TDateTime begin, bool running, bool ok = false,
                      TDateTime end = 0.0, int equal = 1, int refused = 0) {
    THttpGetCliRec c;
    c.IpAdr = ip;
    c.LastGet = get;
    c.LGetTime = begin;
    c.LGetRun = running;
    c.LGetRes = ok;
    c.GetTiEnd = end;
    c.EqGetCntX = equal;
    c.RunBreak = refused;
    return c;
}

std::vector<std::vector<std::string>> asStrings(const std::vector<TStatusRow>& rows) {
    return {rows.begin(), rows.end()};
}

// Pixels of the colour inside one cell of a grid, in the window's picture.
int pixelsInCell(const QImage& img, QWidget& window, QTableView* grid, int row, int col,
                 const std::function<bool(QColor)>& match) {
    const QRect cell = grid->visualRect(grid->model()->index(row, col));
    return testsupport::PixelsIn(img, QRect(grid->viewport()->mapTo(&window, cell.topLeft()), cell.size()), match);
}

bool skyBlue(QColor c) { return c.red() == 166 && c.green() == 202 && c.blue() == 240; }
bool silverText(QColor c) { return c.red() >= 150 && c.red() <= 200 && c.red() == c.green() && c.green() == c.blue(); }
bool blackText(QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }

// ---- Rows and looks without windows ----

class StatusRowsTest : public WindowTest {};

TEST_F(StatusRowsTest, RunsAndClientsAreNumberedWithWhatTellsThemApart) {
    {
        std::lock_guard g(csRunTables);
        aActWork = {run(3, -1, "Drill", "Lis 1", false, true), run(4, 0, "Drill", "Lis 1", true, false),
                    run(5, 2, "Ident", "Lis 2", false, false)};
    }
    EXPECT_EQ(asStrings(ActRunStatusRows()),
              (std::vector<std::vector<std::string>>{
                  {"1", "3", "Drill", "Lis 1", "2024-03-15 06:00:00", "2024-03-15 14:00:00", "2024-03-15 06:30:00"},
                  {"2", "5/2", "Ident", "Lis 2", "2024-03-15 06:00:00", "2024-03-15 14:00:00", "-"}}));

    const TDateTime now = Now();
    {
        std::lock_guard g(csHttpGetCli);
        const TDateTime begin = now - 10 * OneSecond;
        aHttpGetCli = {client("127.0.0.5", "name=Log240315.tvkd&size=0", now - 61250 * OneMillisecond, true, false, 0.0, 2),
                       client("127.0.0.5", "name=Log240315.tvkd&size=0", begin, false, true, begin + 40 * OneMillisecond)};
    }
    // A running request shows how long it runs in the locale's time and again in seconds.
    EXPECT_EQ(asStrings(HttpCliStatusRows(now)),
              (std::vector<std::vector<std::string>>{
                  {"1", "127.0.0.5", "15.03.2024 7:14:00", "run 0:01:01 01.250/Eq:2", "name=Log240315.tvkd&size=0"},
                  {"2", "127.0.0.5", "15.03.2024 7:14:52", "OK 00.040", "name=Log240315.tvkd&size=0"}}));
}

TEST_F(StatusRowsTest, SwitchCellsThatAreOnLightUpAndIdleRowsFade) {
    struct Case {
        TStatusRow row;
        int col;
        bool lit, faded;
    } cases[] = {
        {{"Lis 1", "Porucha", "", "0", "1", "0", "7:15:02"}, 4, true, false},
        {{"Lis 1", "Porucha", "", "0", "1", "0", "7:15:02"}, 3, false, false},
        {{"Lis 1", "Porucha", "1", "1", "0", "0", "7:15:02"}, 2, false, false},  // a count of 1 is no switch
        {{"Lis 1", "Porucha", "1", "1", "0", "0", "7:15:02"}, 3, true, false},
        {{"Lis 1", "Porucha", "", "0", "0", "0", "7:14:32"}, 6, false, true},
        {{"", "", "", "", "", "", ""}, 4, false, false},  // the empty row of an empty grid
    };
    for (const Case& c : cases) {
        const TStatusCellLook l = SttCellLook(c.row, c.col);
        EXPECT_EQ(l.lit, c.lit) << c.row[1] << " col " << c.col;
        EXPECT_EQ(l.faded, c.faded) << c.row[1] << " col " << c.col;
    }
    EXPECT_TRUE(AonCellLook({"Lis 1", "Porucha", "SMS", "Off", "OK", "", "7:14:52"}, 0).faded);
    EXPECT_FALSE(AonCellLook({"Lis 1", "Porucha", "SMS", "2", "OK", "", "7:14:52"}, 0).faded);
    EXPECT_FALSE(AonCellLook({"Lis 1", "Porucha", "SMS", "2", "OK", "", "7:14:52"}, 0).lit);
}

TEST_F(StatusRowsTest, TheDebugThresholdTakesOnlyWholeNumbers) {
    DebugMinTic = 10000000;
    for (const char* bad : {"", "abc", "12ms", "1.5"}) {
        DebugMinTicFromText(bad);
        EXPECT_EQ(DebugMinTic, 10000000) << bad;
    }
    DebugMinTicFromText("25");
    EXPECT_EQ(DebugMinTic, 25);
    DebugMinTic = 10000000;
}

// ---- The windows, as the program creates them ----

class StatusWindowsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        EvtSttUpdateGo = ActRunUpdateGo = HttpCliUpdateGo = false;
        DebugMinTic = 10000000;
        MonitorStt = 2;
        main_ = std::make_unique<TfMainCore>();
        CoreWindows = main_.get();
        main_->resize(TfMainCore::kDesignWidth, TfMainCore::kDesignHeight);
        main_->show();
        timer_ = std::make_unique<TdmMainTimer>();
        evtStt_ = new TfCoreEvtStt(main_.get());
        actRun_ = new TfCoreActRun(main_.get());
        httpCli_ = new TfCoreHttpCli(main_.get());
        debug_ = new TfCoreDebug(main_.get());
    }
    void TearDown() override {
        timer_.reset();
        CoreWindows = &win_;
        main_.reset();  // its status windows go with it
        EvtSttUpdateGo = ActRunUpdateGo = HttpCliUpdateGo = false;
        DebugMinTic = 10000000;
        WindowTest::TearDown();
    }
    void tick() {
        clock_.advanceMs(300);
        timer_->UdmTimProc();
        QApplication::processEvents();
    }
    static QStringList texts(const TStatusGridModel* m, int row) {
        QStringList out;
        for (int c = 0; c < m->columnCount(); ++c) out << m->Text(row, c);
        return out;
    }
    static QStringList headings(const TStatusGridModel* m) {
        QStringList out;
        for (int c = 0; c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }

    std::unique_ptr<TfMainCore> main_;
    std::unique_ptr<TdmMainTimer> timer_;
    TfCoreEvtStt* evtStt_ = nullptr;
    TfCoreActRun* actRun_ = nullptr;
    TfCoreHttpCli* httpCli_ = nullptr;
    TfCoreDebug* debug_ = nullptr;
};

// Each button opens its own window; the next tick fills that one only, and a window that is not
// shown is left as it was.
TEST_F(StatusWindowsTest, EachButtonOpensItsWindowAndTheNextTickFillsIt) {
    {
        std::lock_guard g(csRunTables);
        aSttWork = {stt("Lis 1", "Porucha", true, false, false, 0, Now())};
        aActWork = {run(7, -1, "Drill", "Lis 1", false, false)};
    }
    {
        std::lock_guard g(csHttpGetCli);
        aHttpGetCli = {client("127.0.0.9", "name=Ostiva.ini", Now(), false)};
    }
    struct Case {
        const char* button;
        QWidget* window;
        const TStatusGridModel* model;
        QString firstCell;  // of the first row once filled
    } cases[] = {
        {"btnStt", evtStt_, evtStt_->SttModel(), "Lis 1"},
        {"btnAct", actRun_, actRun_->Model(), "1"},
        {"btn4", httpCli_, httpCli_->Model(), "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.model->rowCount(), 1);
        EXPECT_EQ(c.model->Text(0, 0), "") << c.button;
    }
    for (const Case& c : cases) {
        auto* b = main_->findChild<QPushButton*>(c.button);
        ASSERT_NE(b, nullptr) << c.button;
        b->click();
        QApplication::processEvents();
        EXPECT_TRUE(c.window->isVisible()) << c.button;
        EXPECT_EQ(c.model->Text(0, 0), "") << c.button;  // filled by the tick, not the click
        // The other windows' requests, raised while they are hidden, are dropped.
        EvtSttUpdateGo = ActRunUpdateGo = HttpCliUpdateGo = true;
        tick();
        EXPECT_EQ(c.model->Text(0, 0), c.firstCell) << c.button;
        EXPECT_FALSE(EvtSttUpdateGo || ActRunUpdateGo || HttpCliUpdateGo);
        c.window->hide();
    }
    EXPECT_EQ(texts(evtStt_->AonModel(), 0), QStringList(7, QString()));  // nothing was called

    // A hidden window keeps what it showed; in display mode 0 the requests wait.
    {
        std::lock_guard g(csRunTables);
        aActWork.clear();
    }
    ActRunUpdateGo = true;
    tick();
    EXPECT_EQ(actRun_->Model()->Text(0, 2), "Drill");
    actRun_->ShowOnMain();
    ScrMode = 0;
    ActRunUpdateGo = true;
    tick();
    EXPECT_TRUE(ActRunUpdateGo);
    ScrMode = 2;
    tick();
    EXPECT_EQ(texts(actRun_->Model(), 0), QStringList(7, QString()));  // no run: one empty row
}

TEST_F(StatusWindowsTest, StatesAndActionsWindowFilledWithRows) {
    const TDateTime now = Now();
    {
        std::lock_guard g(csRunTables);
        aSttWork = {stt("Lis 1", "Porucha", true, false, false, 0, now - 3600 * OneSecond),
                    stt("Lis 2", "Odpočet", false, false, true, 3, now - 20 * OneSecond),
                    stt("Lis 3", "Konec", false, false, false, 0, now - 30 * OneSecond),
                    stt("Lis 4", "Dávno", false, false, false, 0, now - 61 * OneSecond)};
        aAonWork = {aon("Lis 1", "Porucha", "SMS mistrovi", 2, 0, "odesláno", now - 3600 * OneSecond),
                    aon("Lis 1", "Porucha", "E-mail", 0, 1, "server neodpovídá", now - 10 * OneSecond),
                    aon("Lis 1", "Porucha", "Stará", 0, 0, "", now - 61 * OneSecond)};
    }
    main_->findChild<QPushButton*>("btnStt")->click();
    tick();
    const TStatusGridModel* s = evtStt_->SttModel();
    const TStatusGridModel* a = evtStt_->AonModel();
    EXPECT_EQ(headings(s), (QStringList{U("Jméno pracoviště"), U("Jméno stavu"), U("Odpočet"), "Off >>> On",
                                        "=== On ===", "On >>> Off", U("Změna v")}));
    EXPECT_EQ(headings(a), (QStringList{U("Jméno pracoviště"), U("Jméno stavu"), U("Jméno akce"), U("Čítač"),
                                        U("Výsledek"), U("Popis akce"), U("Změna v")}));
    ASSERT_EQ(s->rowCount(), 3);  // the state that ended over a minute ago is gone
    EXPECT_EQ(texts(s, 1), (QStringList{"Lis 2", U("Odpočet"), "3", "1", "0", "0", "7:14:42"}));
    ASSERT_EQ(a->rowCount(), 2);
    EXPECT_EQ(texts(a, 1), (QStringList{"Lis 1", "Porucha", "E-mail", "Off", "Err", U("server neodpovídá"), "7:14:52"}));

    evtStt_->resize(900, 440);
    const QImage img = testsupport::SaveShot(*evtStt_, "status-states-and-actions");
    // The running state's "=== On ===" cell is sky blue, its "Off >>> On" cell is not.
    EXPECT_GT(pixelsInCell(img, *evtStt_, evtStt_->sgStt, 0, 4, skyBlue), 100);
    EXPECT_EQ(pixelsInCell(img, *evtStt_, evtStt_->sgStt, 0, 3, skyBlue), 0);
    // The state with nothing going on and the action without calls are written in silver.
    EXPECT_GT(pixelsInCell(img, *evtStt_, evtStt_->sgStt, 2, 0, silverText), 5);
    EXPECT_EQ(pixelsInCell(img, *evtStt_, evtStt_->sgStt, 2, 0, blackText), 0);
    EXPECT_GT(pixelsInCell(img, *evtStt_, evtStt_->sgAon, 0, 2, blackText), 5);
    EXPECT_GT(pixelsInCell(img, *evtStt_, evtStt_->sgAon, 1, 2, silverText), 5);
    EXPECT_EQ(pixelsInCell(img, *evtStt_, evtStt_->sgAon, 1, 2, blackText), 0);
}

TEST_F(StatusWindowsTest, RunsAndClientsWindowsFilledWithRows) {
    const TDateTime now = Now();
    {
        std::lock_guard g(csRunTables);
        aActWork = {run(3, -1, "Vrtání", "Lis 1", false, true), run(4, 1, "Obsluha", "Lis 2", false, false),
                    run(5, -1, "Seřízení", "Lis 3", false, false)};
    }
    {
        std::lock_guard g(csHttpGetCli);
        const TDateTime begin = now - 30 * OneSecond;
        aHttpGetCli = {client("127.0.0.5", "name=Log240315.tvkd&size=16384", now - 1500 * OneMillisecond, true),
                       client("127.0.0.6", "name=Kordel.ini", begin, false, false, begin + 20 * OneSecond, 1, 2)};
    }
    main_->findChild<QPushButton*>("btnAct")->click();
    main_->findChild<QPushButton*>("btn4")->click();
    tick();

    EXPECT_EQ(headings(actRun_->Model()), (QStringList{"", "ID", "Aktivita", U("Pracoviště"), U("Začátek"),
                                                       "Max.Konec", U("Min.Začátek")}));
    ASSERT_EQ(actRun_->Model()->rowCount(), 3);
    EXPECT_EQ(texts(actRun_->Model(), 1), (QStringList{"2", "4/1", "Obsluha", "Lis 2", "2024-03-15 06:00:00",
                                                       "2024-03-15 14:00:00", "-"}));
    EXPECT_EQ(headings(httpCli_->Model()), (QStringList{"", "Ip adresa", U("čas dotazu"), "stav", "HTTP Get"}));
    ASSERT_EQ(httpCli_->Model()->rowCount(), 2);
    EXPECT_EQ(texts(httpCli_->Model(), 0), (QStringList{"1", "127.0.0.5", "15.03.2024 7:15:00", "run 0:00:01 01.800",
                                                        "name=Log240315.tvkd&size=16384"}));
    EXPECT_EQ(httpCli_->Model()->Text(1, 3), "err 20.000/Br:2");

    // Every cell can be read whole at the window's size.
    for (auto [window, grid, name] : {std::tuple<QWidget*, QTableView*, const char*>{actRun_, actRun_->sg2, "status-running-activities"},
                                      {httpCli_, httpCli_->sg1, "status-http-clients"}}) {
        const QImage img = testsupport::SaveShot(*window, name);
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QString text = m->data(m->index(r, c)).toString();
                EXPECT_LE(grid->fontMetrics().horizontalAdvance(text) + 8, grid->columnWidth(c)) << name << " " << r << ":" << c;
            }
        const QRect last = grid->visualRect(m->index(m->rowCount() - 1, m->columnCount() - 1));
        EXPECT_LE(grid->viewport()->mapTo(window, last.bottomRight()).x(), img.width()) << name;
        EXPECT_GT(pixelsInCell(img, *window, grid, 0, 2, blackText), 5) << name;
    }
}

// The grids open with their designed column widths (a refill widens a column only for a text
// that would not fit).
TEST_F(StatusWindowsTest, GridsOpenWithTheirDesignedColumnWidths) {
    struct Case {
        const char* name;
        QTableView* grid;
        std::vector<int> widths;
    } cases[] = {{"sg2", actRun_->sg2, {38, 39, 110, 110, 110, 110, 109}},
                 {"sg1", httpCli_->sg1, {64, 88, 108, 119, 346}}};
    for (const Case& c : cases) {
        std::vector<int> got;
        for (int i = 0; i < c.grid->model()->columnCount(); ++i) got.push_back(c.grid->columnWidth(i));
        EXPECT_EQ(got, c.widths) << c.name;
    }
}

// Ctrl+click on the top bar opens the debug window; from then on, while "sledovat" is ticked,
// each tick writes its figures and the memo collects the sections as long as the threshold.
TEST_F(StatusWindowsTest, DebugWindowShowsTheTicksWhileWatched) {
    QWidget* bar = main_->findChild<QWidget*>("pnl14");
    ASSERT_NE(bar, nullptr);
    QMouseEvent plain(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &plain);
    EXPECT_FALSE(debug_->isVisible());
    QMouseEvent ctrl(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::ControlModifier);
    QApplication::sendEvent(bar, &ctrl);
    ASSERT_TRUE(debug_->isVisible());
    EXPECT_EQ(DebugMinTic, 10);  // the edit's value once shown

    // The flush of the screen log takes 15 ms of the tick: one line each time, drawn on the
    // detail page and handed to the viewer's mirror on its way.
    main_->ScrModeApply(2);
    enginetest::FakeInspLink link;
    link.onLine = [this](const AnsiString&, int32_t, bool) { clock_.advanceMs(15); };
    AddLiToScr("line", clScrBlack, false);
    tick();
    EXPECT_EQ(debug_->lbl1->text(), "");  // not watched yet
    debug_->chk1->setChecked(true);
    tick();
    EXPECT_TRUE(debug_->lbl1->text().endsWith("|0|")) << debug_->lbl1->text().toStdString();
    EXPECT_EQ(debug_->lbl4->text(), "0|0|0|");  // no device threads
    EXPECT_TRUE(debug_->mmo1x->toPlainText().isEmpty());  // nothing took 10 ms
    AddLiToScr("line", clScrBlack, false);
    tick();
    EXPECT_TRUE(debug_->lbl1->text().endsWith("|15|LogMsgToRichEdit")) << debug_->lbl1->text().toStdString();
    EXPECT_EQ(debug_->mmo1x->toPlainText(), "15 LogMsgToRichEdit");
    debug_->edt1->setText("x");
    EXPECT_EQ(DebugMinTic, 10);
    debug_->edt1->setText("20");
    AddLiToScr("line", clScrBlack, false);
    tick();
    EXPECT_EQ(debug_->mmo1x->toPlainText(), "15 LogMsgToRichEdit");  // shorter than 20 ms now
    debug_->edt1->setText("15");
    AddLiToScr("line", clScrBlack, false);
    tick();
    EXPECT_EQ(debug_->mmo1x->toPlainText(), "15 LogMsgToRichEdit\n15 LogMsgToRichEdit");
    testsupport::SaveShot(*debug_, "debug-window");

    debug_->btn1->click();
    EXPECT_TRUE(debug_->mmo1x->toPlainText().isEmpty());
    debug_->chk1->setChecked(false);
    const QString before = debug_->lbl1->text();
    tick();
    EXPECT_TRUE(debug_->mmo1x->toPlainText().isEmpty());
    EXPECT_EQ(debug_->lbl1->text(), before);
}

}  // namespace
