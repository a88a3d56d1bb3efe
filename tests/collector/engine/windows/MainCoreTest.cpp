/*
 * Tests the collector's main window against the engine's global state: the flush of the screen
 * log, the log columns, placement and display mode, the ways to close, the hidden buttons and the
 * language file. Log text travels from AddLiToScr through a queue that LogMsgToRichEdit or
 * ScrLogFlushTo draws, or that CoreLmScr_Take empties so a test can look at it. The fixture builds
 * a new window for each test and puts the column tables back afterwards, because they are globals
 * that tests change through Kordel.ini. Pure calculations such as tab stops, visible lines and
 * placement are tested without the fixture.
 */
#include "collector/engine/uMainCore.h"

#include "collector/engine/uCoreInfo.h"
#include "collector/engine/uCoreInspektor.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/uCoreUtil.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/ProcessIdentity.h"
#include "tests/collector/engine/EngineTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>

using enginetest::EngineTest;
using enginetest::WindowTest;
using enginetest::FakeThread;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Owns the window under test and the state that has to be undone after it. SetUp runs the base
// class first and builds the window last; TearDown goes the other way, so the window is gone
// before the column tables are restored and before the base class cleans up.
class MainCoreTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // ReadLogToScreen and ScrColCaptionsFromLanguage work on these globals, so without the
        // copies a test that switches a column off would change the expected header and tab stops
        // of the tests after it.
        savedCols_ = aScrCol;
        savedCaptions_ = ScrColCaption;
        InspTickStopOn = false;
        {
            // ScrErrMsg is shared between threads and is touched only under its lock here. It
            // starts empty so that the text found after a failed draw comes from that draw.
            std::lock_guard g(csScrErrMsg);
            ScrErrMsg.clear();
        }
        win_ = std::make_unique<TfMainCore>();
        CoreWindows = win_.get();
    }
    void TearDown() override {
        win_.reset();
        aScrCol = savedCols_;
        ScrColCaption = savedCaptions_;
        InspTickStopOn = false;
        WindowTest::TearDown();
    }

    // A timer thread that records being ended.
    void fakeTimerThread() { CoreTimerThr = std::make_unique<FakeThread>("timer", log_); }
    // Ending the thread takes both steps, the request to stop and the wait for it. A terminate
    // without a wait does not count as ended.
    bool timerThreadEnded() const { return log_.has("timer.terminate") && log_.has("timer.wait"); }
    // Counts the waits because log_ keeps growing within a test. A test that closes several
    // windows compares the count before and after each close instead of asking only whether a wait
    // ever happened.
    long timerThreadWaits() const {
        const auto calls = log_.get();
        return std::count(calls.begin(), calls.end(), std::string("timer.wait"));
    }

    // Looks a widget up by object name and type. A wrong name is recorded as a failure but null is
    // still returned, since the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    template <typename T>
    T* child(const char* name) const {
        T* w = win_->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // Returns one string per text block. A Qt document has at least one block, so an empty log
    // gives one empty string and not an empty list; a test that needs to tell an empty log from a
    // drawn empty line has to add a second line.
    QStringList logLines() const {
        QStringList out;
        for (QTextBlock b = win_->LogControl()->document()->begin(); b.isValid(); b = b.next()) out << b.text();
        return out;
    }
    // The order matters for anything measured afterwards: size, page, show, then one round of
    // events so that the layout is done and the log's viewport has its real height and width.
    void showDetail() {
        win_->resize(TfMainCore::kDesignWidth, TfMainCore::kDesignHeight);
        win_->ScrModeShow(2);
        win_->show();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TfMainCore> win_;

private:
    std::array<TScrColRec, ScrColCount> savedCols_;
    std::array<AnsiString, ScrColCount> savedCaptions_;
};

// ---- The flush into the detail page ----

TEST_F(MainCoreTest, FlushDrawsOnlyTheLastScreenfulAndKeepsTheLogBounded) {
    showDetail();
    std::vector<AnsiString> mirrored;
    enginetest::FakeInspLink link;
    link.onLine = [&](const AnsiString& text, int32_t, bool) { mirrored.push_back(text); };
    // Has to be read after showDetail, because it depends on the laid out viewport. The rest of
    // the test is written relative to this number, so it does not depend on the platform's fonts
    // or frame sizes.
    const int visible = ScrVisibleLines(win_->LogControl()->viewport()->height(), 11);
    ASSERT_GT(visible, 5);

    // An empty line is a line of its own.
    AddLiToScr("", clScrBlack, false);
    LogMsgToRichEdit();
    AddLiToScr("after the empty one", clScrBlack, false);
    LogMsgToRichEdit();
    EXPECT_EQ(logLines(), (QStringList{"", "after the empty one"}));

    // Queues far more than one screen before a single flush, so that the flush has to skip lines
    // and not just append them.
    for (int i = 0; i < 500; ++i) AddLiToScr("line " + std::to_string(i), clScrBlack, false);
    LogMsgToRichEdit();
    // The last `visible` lines are drawn; of the two before, only the newer one stays.
    QStringList lines = logLines();
    ASSERT_EQ(lines.size(), visible + 1);
    EXPECT_EQ(lines[0], "after the empty one");
    EXPECT_EQ(lines[1], QString("line %1").arg(500 - visible));
    EXPECT_EQ(lines.back(), "line 499");
    // Only the drawn lines reach the viewer.
    ASSERT_EQ(mirrored.size(), static_cast<size_t>(visible) + 2);
    // Entries 0 and 1 are the two lines flushed one by one above, so entry 2 is the first line
    // drawn from the burst.
    EXPECT_EQ(mirrored[2], "line " + std::to_string(500 - visible));

    // Later flushes drop the oldest lines: the control never grows past one screen.
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 3; ++i) AddLiToScr("more " + std::to_string(round * 3 + i), clScrBlack, false);
        LogMsgToRichEdit();
    }
    // Five rounds of three lines make "more 0" to "more 14". They must be the last 15 lines in
    // order, whatever older lines are still above them.
    lines = logLines();
    EXPECT_LE(lines.size(), visible + 1);
    ASSERT_GE(lines.size(), 15);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(lines[lines.size() - 15 + k], QString("more %1").arg(k));
    EXPECT_TRUE(CoreLmScr_Take().empty());
}

// Pixels of the rendered detail page: each line in its colour, the second cell on the first tab
// stop (the date column: 25 characters of 4 points).
TEST_F(MainCoreTest, DetailPageShowsColouredLinesOnTheirTabStops) {
    showDetail();
    // The wide letters give each cell enough solid pixels to find by colour, and the different
    // colours tell the two lines apart without reading any text.
    AddLiToScr("MMMM\tWWWW", clScrRed, true);
    AddLiToScr("MMMMMMMM", clScrNavy, false);
    LogMsgToRichEdit();
    QCoreApplication::processEvents();
    const QImage img = win_->LogControl()->viewport()->grab().toImage();
    ASSERT_FALSE(img.isNull());

    // The limits are loose on purpose: smoothed glyph edges blend with the background, so an exact
    // colour match would miss much of the text.
    auto isRed = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    auto isNavy = [](QColor c) { return c.blue() > 80 && c.red() < 60 && c.green() < 60; };
    // The start values lie outside the picture, so a colour that is never found leaves redBottom
    // at -1 or navyTop at the image height, which the two assertions below catch.
    int redTop = img.height(), redBottom = -1, navyTop = img.height();
    std::vector<int> redXs;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (isRed(c)) {
                redTop = std::min(redTop, y);
                redBottom = std::max(redBottom, y);
                redXs.push_back(x);
            }
            if (isNavy(c)) navyTop = std::min(navyTop, y);
        }
    ASSERT_GE(redBottom, 0) << "no red text drawn";
    ASSERT_LT(navyTop, img.height()) << "no navy text drawn";
    EXPECT_LT(redBottom, navyTop) << "the red line stands above the navy one";

    const double margin = win_->LogControl()->document()->documentMargin();
    // Tab stops are in points and the picture is in pixels, hence the factor dpi / 72. With a
    // margin of 4 at 96 dpi the stop is 4 + 133.3, cut to 137.
    const int stop = static_cast<int>(margin + 100 * win_->LogControl()->logicalDpiX() / 72.0);
    bool firstCell = false, secondCell = false, between = false;
    // Sorts the red pixels into three bands. With a margin of 4 and a stop at 137, the first cell
    // must show left of 44, the second from 136 to 176, and 65 to 133 must stay empty. Pixels 134
    // and 135 count for neither side, which leaves room for smoothing at the edge of the letter.
    for (int x : redXs) {
        if (x < margin + 40) firstCell = true;
        if (x >= stop - 1 && x < stop + 40) secondCell = true;
        if (x > margin + 60 && x < stop - 3) between = true;
    }
    EXPECT_TRUE(firstCell);
    EXPECT_TRUE(secondCell) << "the cell after the TAB starts at " << stop;
    EXPECT_FALSE(between) << "nothing drawn between the first cell and the tab stop";
}

// Each stop is the running sum of the widths of the columns switched on so far. The third column
// adds nothing, so 180 appears twice even with everything on.
TEST(ScrTabStops, SwitchedOnColumnsAdvanceAndSwitchedOffStopsKeepTheirPlace) {
    std::array<TScrColRec, ScrColCount> cols = aScrCol;
    for (auto& c : cols) c.Sw = true;
    std::array<int, ScrColCount> stops{};
    ScrTabStopsUpdate(stops, cols);
    EXPECT_EQ(stops, (std::array<int, ScrColCount>{100, 180, 180, 300, 400, 472, 512, 544, 592, 752}));

    // InCount off: its stop is left as it was, the following one moves left by its width.
    cols[8].Sw = false;
    // Reuses the filled array, which is why 592 is still at index 8. That column is 592 - 544 = 48
    // wide, so the next stop moves from 752 to 704.
    ScrTabStopsUpdate(stops, cols);
    EXPECT_EQ(stops, (std::array<int, ScrColCount>{100, 180, 180, 300, 400, 472, 512, 544, 592, 704}));
    // A zeroed array makes the skipped stops visible as 0. Column 4 is 100 wide, so the stops
    // after it drop by 100 (472 to 372), and the last one also by the 48 of column 8: 752 - 148 =
    // 604.
    std::array<int, ScrColCount> fresh{};
    cols[4].Sw = false;  // GroupName too
    ScrTabStopsUpdate(fresh, cols);
    EXPECT_EQ(fresh, (std::array<int, ScrColCount>{100, 180, 180, 300, 0, 372, 412, 444, 0, 604}));
}

// For font height 11 the cases fit a line height of 14 with two lines taken off after rounding: 49
// / 14 = 3.5 rounds to 4 and gives 2. A height of 0 gives -2, so a caller must expect a negative
// count.
TEST(ScrVisibleLines, RoundsHalfToEven) {
    struct Case {
        int height, font, lines;
    } cases[] = {
        {35, 11, 0},    // 2.5 -> 2
        {49, 11, 2},    // 3.5 -> 4
        {420, 11, 28},  // 30
        {427, -11, 28}, // 30.5 -> 30; the height's sign does not matter
        {0, 11, -2},
    };
    for (const Case& c : cases) EXPECT_EQ(ScrVisibleLines(c.height, c.font), c.lines) << c.height;
}

// The view the flush writes into, failing or re-entering on request.
class ScriptedView final : public IScrLogView {
public:
    int ClientHeight() const override { return 14 * 12; }  // 10 lines
    int FontHeight() const override { return 11; }
    int LineCount() const override { return static_cast<int>(lines.size()); }
    // Requires n to be no larger than LineCount(), as erasing past the end of a vector is
    // undefined.
    void DeleteFirstLines(int n) override { lines.erase(lines.begin(), lines.begin() + n); }
    void SetTabStops(const std::array<int, ScrColCount>&) override {}
    void AppendLine(const QString& text, int32_t) override {
        // Throws before the line is stored, so a failed line never shows up in lines.
        if (fail) throw std::runtime_error("draw");
        lines.push_back(text);
        if (reenter) {
            // Cleared before the nested flush, so that the view re-enters once only and a nested
            // flush that did draw would not recurse without end.
            reenter = false;
            AddLiToScr("queued meanwhile", clScrBlack, false);
            ScrLogFlushTo(this);
        }
    }
    void SetRedraw(bool on) override { redraw = on; }
    void ScrollToEndLater() override {}
    std::vector<QString> lines;
    bool fail = false, reenter = false, redraw = true;
};

// Drives ScrLogFlushTo with the scripted view in place of the window's own control, so that both
// the nested call and the exception happen at a known point, in the middle of drawing a line.
TEST_F(MainCoreTest, FlushSurvivesReentryAndDrawingFailures) {
    ScriptedView view;
    // A flush entered while one runs returns at once; the line queued meanwhile waits.
    view.reenter = true;
    AddLiToScr("first", clScrBlack, false);
    ScrLogFlushTo(&view);
    EXPECT_EQ(view.lines, std::vector<QString>{"first"});
    ScrLogFlushTo(&view);
    EXPECT_EQ(view.lines, (std::vector<QString>{"first", "queued meanwhile"}));

    // A drawing failure goes to ScrErrMsg for the error log; redrawing resumes; the next flush works.
    view.fail = true;
    AddLiToScr("lost", clScrBlack, false);
    ScrLogFlushTo(&view);
    // The flush has to switch redrawing back on even when AppendLine throws; otherwise the control
    // would stay frozen after one bad line.
    EXPECT_TRUE(view.redraw);
    {
        std::lock_guard g(csScrErrMsg);
        EXPECT_EQ(ScrErrMsg, cp("!!! Chyba při použití RichEdit "));
    }
    view.fail = false;
    AddLiToScr("again", clScrBlack, false);
    ScrLogFlushTo(&view);
    EXPECT_EQ(view.lines.back(), "again");

    // Without the main window the queue is only emptied.
    win_.reset();
    // The window is already destroyed here. The queue still has to be emptied, or it would grow
    // for as long as nobody draws it.
    AddLiToScr("nobody", clScrBlack, false);
    LogMsgToRichEdit();
    EXPECT_TRUE(CoreLmScr_Take().empty());
}

// ---- Columns ----

TEST_F(MainCoreTest, HeaderLineFollowsTheColumnSwitches) {
    ScrColCaptionsFromLanguage();
    struct Case {
        const char* kordel;
        const char* header;  // UTF-8
    } cases[] = {
        {"", "Datum a čas\tVysláno\\Přijato\tJméno modulu\tJméno skupiny\tIP Adresa\tPort\tVstup\tStav čítače\t"
             "Stav vstupu\tRaw hodnota\t"},
        {"[LogToScreen]\r\nInCount=0\r\nDateTime=0\r\n",
         "Vysláno\\Přijato\tJméno modulu\tJméno skupiny\tIP Adresa\tPort\tVstup\tStav vstupu\tRaw hodnota\t"},
    };
    for (const Case& c : cases) {
        // Each case rewrites Kordel.ini and reads it again. The empty file shows that columns
        // without a key are on; the second switches off the date and the counter column, and their
        // captions disappear together with their TABs.
        ASSERT_TRUE(writeBytes(CfgGlobDirX + "Kordel.ini", c.kordel));
        win_->ReadLogToScreen(plat::IniFile(CfgGlobDirX + "Kordel.ini"));
        // Empties the queue first, so that the single record found below is the header line.
        CoreLmScr_Take();
        win_->ScrHeaderLine();
        const std::vector<TCoreLmScrRec> q = CoreLmScr_Take();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].S, cp(c.header));
        EXPECT_TRUE(q[0].Tab);
        EXPECT_EQ(q[0].Color, clScrBlack);
        EXPECT_TRUE(contains(journal(), cp(c.header)));
    }
}

// Opened without a stored placement, the window shows every column of the detail page under
// the column header, also when it started on the summary page, where the header line of the
// log was never queued. (The suite's screen is a factory PC's 1920 x 1080.)
TEST_F(MainCoreTest, TheDetailPageShowsEveryColumnUnderItsHeader) {
    openQuillonIni();
    ScrColCaptionsFromLanguage();
    win_->LoadPlacement();
    ASSERT_EQ(ScrMode.load(), 1);
    win_->show();
    // Long names and a full length address make the module's lines wide, so the scroll bar check
    // below is made against demanding content and not a nearly empty page.
    TModulRec& r = aTvkCore.emplace_back();
    r.ModulName = cp("Lakovna - dlouhé jméno 12");
    r.GroupName = cp("Nezařazené");
    r.IpAdresa = "192.168.100.200";
    r.EthPort = 10001;
    win_->ScrHeaderLine();  // at the end of monitoring start, dropped on the summary page
    ScrMode = 2;
    win_->ScrModeShow(2);
    ScrModulLine(0, false, 'S', clScrGreen, "", -1, 1, 0, 2);
    ScrModulLine(0, false, 'A', clScrNavy, "4095 mA 4095 mA 4095 mA 4095", 123456, 1, 1, 3);
    LogMsgToRichEdit();
    QCoreApplication::processEvents();

    EXPECT_GT(win_->width(), TfMainCore::kDesignWidth);
    EXPECT_EQ(win_->width(), win_->DetailLineWidth());
    // A scroll range of 0 means that the drawn lines fit the viewport completely, which is the
    // real proof that the width from DetailLineWidth is enough.
    EXPECT_EQ(win_->LogControl()->horizontalScrollBar()->maximum(), 0) << "a column is cut off";
    EXPECT_TRUE(win_->HeaderControl()->isVisible());
    EXPECT_EQ(win_->HeaderControl()->toPlainText(), Wi(ScrHeaderLineText()));
    EXPECT_FALSE(logLines().join('\n').contains(QString::fromUtf8("Datum a čas")));
    EXPECT_FALSE(win_->grab().toImage().isNull());

    // Switched-off columns leave the header as they leave the lines.
    ASSERT_TRUE(writeBytes(CfgGlobDirX + "Kordel.ini", "[LogToScreen]\r\nInCount=0\r\n"));
    // Reading the switches has to refresh the header control by itself; no header line is queued
    // and no mode is changed in between.
    win_->ReadLogToScreen(plat::IniFile(CfgGlobDirX + "Kordel.ini"));
    EXPECT_FALSE(win_->HeaderControl()->toPlainText().contains(QString::fromUtf8("Stav čítače")));
}

// ---- Placement and display mode ----

TEST(ScrPlacement, TheDefaultSizeFitsADetailLineOnTheDesktop) {
    // Only the width adapts; the height stays at 423. The width is the line's, limited to the
    // desktop, but the designed 741 is the lower bound and wins even on a desktop 640 wide.
    const QSize designed(741, 423);
    struct Case {
        int line;
        QRect available;
        QSize expected;
    } cases[] = {
        {1177, QRect(0, 0, 1920, 1040), QSize(1177, 423)},
        {1177, QRect(0, 0, 1024, 738), QSize(1024, 423)},  // never wider than the desktop
        {600, QRect(0, 0, 1920, 1040), designed},           // never narrower than designed
        {1177, QRect(0, 0, 640, 480), designed},
    };
    for (const Case& c : cases) EXPECT_EQ(ScrDefaultSize(designed, c.line, c.available), c.expected) << c.line;
}

TEST(ScrPlacement, ReadKeysOrCentreOnTheDesktop) {
    testsupport::TempDir tmp;
    // Centring gives (1920 - 741) / 2 = 589 and (1080 - 423) / 2 = 328 with the halves cut off.
    // For the stored size 800 x 500 it gives 560 and 290. Note that QRect takes left before top,
    // while the ini text names Top first.
    const QRect desktop(0, 0, 1920, 1080);
    const std::vector<QRect> monitors{desktop};
    struct Case {
        const char* ini;
        QRect desktop;
        QRect expected;
    } cases[] = {
        {"", desktop, QRect(589, 328, 741, 423)},
        {"[MainForm]\r\nTop=20\r\nLeft=10\r\nWidth=800\r\nHeight=500\r\n", desktop, QRect(10, 20, 800, 500)},
        // Off every monitor: centred, with the stored size.
        {"[MainForm]\r\nTop=20\r\nLeft=5000\r\nWidth=800\r\nHeight=500\r\n", desktop, QRect(560, 290, 800, 500)},
        // A desktop that begins above the primary monitor: the formula as it stands.
        {"", QRect(0, -1080, 1920, 2160), QRect(589, 328, 741, 423)},
    };
    for (const Case& c : cases) {
        writeBytes(tmp.file("Quillon.ini"), c.ini);
        plat::IniFile ini(tmp.file("Quillon.ini"));
        EXPECT_EQ(ScrPlacementMake(&ini, QSize(741, 423), c.desktop, monitors), c.expected) << c.ini;
    }
    // Without an ini file at all the result is the same as with an empty one.
    EXPECT_EQ(ScrPlacementMake(nullptr, QSize(741, 423), desktop, monitors), QRect(589, 328, 741, 423));
}

TEST_F(MainCoreTest, DisplayModeFromQuillonIni) {
    struct Case {
        const char* value;
        int mode;
        const char* checked;  // "" none
        const char* page;
    } cases[] = {
        {"0", 0, "rbNic", "ts1"},
        {"1", 1, "rbSum", "ts1"},
        {"2", 2, "rbDetail", "ts2"},
        // A mode the timers do not know: no button, the summary page.
        {"3", 3, "", "ts1"},
        {nullptr, 1, "rbSum", "ts1"},
    };
    for (const Case& c : cases) {
        win_ = std::make_unique<TfMainCore>();
        // A null value writes a file without the key, which tests the default, mode 1. The other
        // cases write the key itself.
        openQuillonIni(c.value ? std::string("[Glob]\r\nScrMode=") + c.value + "\r\n" : std::string("[Other]\r\n"));
        // A far future time serves as a marker: only a mode that asks for the counters replaces it
        // with the present time.
        NextInspCountTime = MaxDateTime;
        win_->LoadPlacement();
        EXPECT_EQ(ScrMode.load(), c.mode);
        for (const char* rb : {"rbNic", "rbSum", "rbDetail"})
            EXPECT_EQ(child<QRadioButton>(rb)->isChecked(), std::string(rb) == c.checked) << c.mode << " " << rb;
        EXPECT_EQ(child<QTabWidget>("pgc1")->currentWidget()->objectName(), c.page);
        // The summary asks the timer thread for the counters at once.
        EXPECT_EQ(NextInspCountTime.load() == Now(), c.mode == 1);
    }
    EXPECT_TRUE(win_->windowTitle().startsWith(QString::fromUtf8("Quillon - Sledování HW Tarvexů a ukládání dat v.")));
}

TEST_F(MainCoreTest, ModeButtonsRequestAndTheServerShowsTheMode) {
    // The click only leaves a request in ScrModeReq and ScrModeReqGo. The window shows a mode when
    // ScrModeApply is called, so a button and a request from elsewhere end in the same place.
    child<QRadioButton>("rbDetail")->click();
    EXPECT_EQ(ScrModeReq.load(), 2);
    EXPECT_TRUE(ScrModeReqGo.load());

    win_->ScrModeApply(0);
    EXPECT_TRUE(child<QRadioButton>("rbNic")->isChecked());
    // The background of the summary's scroll area follows the mode as well: the palette's dark
    // colour in mode 0 and the button colour in mode 2.
    QWidget* box = child<QScrollArea>("scrlbx1")->viewport();
    EXPECT_EQ(box->palette().color(QPalette::Window), win_->palette().color(QPalette::Dark));
    win_->ScrModeApply(2);
    EXPECT_TRUE(child<QRadioButton>("rbDetail")->isChecked());
    EXPECT_EQ(child<QTabWidget>("pgc1")->currentWidget()->objectName(), "ts2");
    EXPECT_EQ(box->palette().color(QPalette::Window), win_->palette().color(QPalette::Button));
}

TEST_F(MainCoreTest, CountersShowDashesUntilTheFirstRefresh) {
    EXPECT_EQ(child<QLabel>("lblTvkAllVal")->text(), "---");
    win_->SetStatusText(QString::fromUtf8("sledování běží"));
    InspTvkAll = 12;
    InspActTyp0 = 1;
    InspActTyp1 = 2;
    InspActTyp2 = 3;
    InspActTyp3 = 4;
    // Larger than a signed 32 bit integer can hold (2147483647), so the figure must stay 64 bits
    // wide all the way to the label.
    InspMemAll = 3000000000LL;
    ScrCountersGo = true;
    win_->ScrCountersUpdate();
    EXPECT_FALSE(ScrCountersGo.load());
    EXPECT_EQ(child<QLabel>("lblSttVal")->text(), QString::fromUtf8("sledování běží"));
    EXPECT_EQ(child<QLabel>("lblTvkAllVal")->text(), "12");
    EXPECT_EQ(child<QLabel>("lblActTypVal")->text(), "1,2,3,4");
    EXPECT_EQ(child<QLabel>("lblMemAllVal")->text(), "3000000000");
    // These counters are globals and outlive the window, so they go back to 0 for the tests that
    // follow.
    InspTvkAll = 0;
    InspActTyp0 = InspActTyp1 = InspActTyp2 = InspActTyp3 = 0;
    InspMemAll = 0;
}

// ---- Closing ----

TEST_F(MainCoreTest, UserCloseAsksAndOnlyYesReleasesTheEngine) {
    Application_NameStr = "Quillon";
    // Answers no. A refused close must make close() return false, minimize the window and leave
    // the timer thread running.
    plat::RecordingPrompt no(false);
    {
        plat::ScopedPrompt answer(no);
        openQuillonIni();
        fakeTimerThread();
        win_->show();
        EXPECT_FALSE(win_->close());
    }
    // Puts the fixture's own prompt back for the second half, where the answer is yes.
    plat::setPrompt(&prompt_);
    ASSERT_EQ(no.asked().size(), 1u);
    EXPECT_EQ(no.asked()[0].caption, "Quillon");
    EXPECT_TRUE(no.asked()[0].text.startsWith(QString::fromUtf8("Opravdu chcete ukončit program Quillon?\n")));
    EXPECT_TRUE(no.asked()[0].systemModal);
    EXPECT_TRUE(win_->isMinimized());
    EXPECT_FALSE(timerThreadEnded());

    // Yes: the placement is saved and the engine released, timer thread first.
    win_->showNormal();
    win_->move(40, 30);
    win_->resize(700, 400);
    EXPECT_TRUE(win_->close());
    EXPECT_EQ(prompt_.asked().size(), 1u);
    EXPECT_TRUE(timerThreadEnded());
    // The ini object is released with the engine, so the saved values are checked through a new
    // one that reads the file from disk.
    EXPECT_EQ(IniFiCore, nullptr);
    plat::IniFile saved(CfgGlobDirX + "Quillon.ini");
    EXPECT_EQ(saved.ReadInteger("MainForm", "Left", -1), 40);
    EXPECT_EQ(saved.ReadInteger("MainForm", "Top", -1), 30);
    EXPECT_EQ(saved.ReadInteger("MainForm", "Width", -1), 700);
    EXPECT_EQ(saved.ReadInteger("MainForm", "Height", -1), 400);

    // The next start puts the window back where it was.
    win_ = std::make_unique<TfMainCore>();
    // Called without text, so the file written by the close above stays as it is and LoadPlacement
    // finds the saved position.
    openQuillonIni();
    win_->LoadPlacement();
    EXPECT_EQ(win_->geometry().size(), QSize(700, 400));
    EXPECT_EQ(win_->pos(), QPoint(40, 30));
}

// SIGTERM is the supervisors' close request; the main timer closes the window once the program
// is to end. Both run the same orderly close as the window's, without the question.
TEST_F(MainCoreTest, CloseRequestAndTimerCloseRunTheOrderlyClose) {
    // Both ways start from the same state in the loop below and are judged by the same checks.
    const std::function<void()> ways[] = {
        [] {
            ASSERT_TRUE(plat::InstallTermHandler([] {
                if (fMainCore) fMainCore->OnExtAppWantCloseMessage();
            }));
            ::raise(SIGTERM);
        },
        [] {
            // Set before the close, since this flag is what tells the window that the program is
            // ending and that no question is to be asked.
            AppClosing = true;
            fMainCore->CloseMainWindow();
        },
    };
    for (const auto& way : ways) {
        win_ = std::make_unique<TfMainCore>();
        // The previous round left the flag set and a saved file behind. Clearing both ensures that
        // the flag and the MainForm keys checked below were set in this round.
        AppClosing = false;
        QFile::remove(CfgGlobDirX + "Quillon.ini");
        openQuillonIni();
        fakeTimerThread();
        const long waits = timerThreadWaits();
        win_->show();
        way();
        // The close may arrive through the event loop and not within way() itself. The loop ends
        // as soon as the window is hidden and gives up after 100 rounds of at most 10 ms each.
        for (int i = 0; i < 100 && win_->isVisible(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Removed in each round, so the handler does not outlive the window it closes.
        plat::RemoveTermHandler();

        EXPECT_FALSE(win_->isVisible());
        EXPECT_TRUE(AppClosing.load());
        EXPECT_TRUE(prompt_.asked().empty());
        EXPECT_EQ(timerThreadWaits(), waits + 1);
        EXPECT_TRUE(plat::IniFile(CfgGlobDirX + "Quillon.ini").ValueExists("MainForm", "Width"));
    }
}

TEST_F(MainCoreTest, UnwritableQuillonIniIsReportedAndTheCloseGoesOn) {
    // A path below a regular file cannot be created on any file system or with any rights, so the
    // write fails reliably, even for an administrator.
    ASSERT_TRUE(writeBytes(tmp_.path() + "afile", "x"));
    IniFiCore = std::make_unique<plat::IniFile>(tmp_.path() + "afile/Quillon.ini");
    fakeTimerThread();
    AppClosing = true;
    EXPECT_TRUE(win_->close());
    const std::vector<TCoreLmScrRec> q = CoreLmScr_Take();
    ASSERT_FALSE(q.empty());
    EXPECT_EQ(q.back().S, cp("Pozor! - Nepodařilo se zapsat do soubouQuillon.ini"));
    EXPECT_EQ(q.back().Color, clScrRed);
    EXPECT_FALSE(q.back().Tab);
    EXPECT_EQ(FatalErrCnt.load(), 1);
    // The failed save must not cut the close short: the steps after it, such as ending the timer
    // thread, still have to run.
    EXPECT_TRUE(timerThreadEnded());
}

// The hidden buttons: "Err" runs the error test "A" (reported like any exception of the main
// loop, and only where the tests are switched on); "On"/"Off" shows the tick stop, however it
// was toggled.
TEST_F(MainCoreTest, HiddenButtonsRunTheErrorTestAndShowTheTickStop) {
    QPushButton* err = child<QPushButton>("btn1");
    QPushButton* tick = child<QPushButton>("btn2");
    // The error test does nothing unless this switch is on, so it has to be set before the click.
    ErrTestSw = true;
    err->click();
    EXPECT_TRUE(contains(errLog(), "Access violation at address 00000000"));
    tick->click();
    EXPECT_TRUE(InspTickStopOn);
    EXPECT_EQ(tick->text(), "On");
    // Changes the flag without touching the button, which shows that the caption follows the flag
    // and not the click.
    ErrorTestCmd("!");  // a supervisor's test
    EXPECT_FALSE(InspTickStopOn);
    EXPECT_EQ(tick->text(), "Off");
}

// ---- Start-up information window and the language file buttons ----

TEST_F(MainCoreTest, SupervisionPortFailureShowsTheInformationWindow) {
    // Has the main window as parent but lives on the stack. It is destroyed at the end of the
    // test, before the fixture drops the main window, so the parent never deletes it.
    TfCoreInfo info(win_.get());
    registerModules({TCoreModuleId::InspSrv});
    InspPort = 8182;
    EXPECT_FALSE(MainCore_Init());
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.Memo()->toPlainText(),
              QString::fromUtf8("!!! Nelze spustit server pro kontrolu funkce programu 8182\n"
                                "!!! Zkontrolujte jestli není obsazen jiným programem."));
    MainCore_Failed();
    EXPECT_TRUE(log_.has("pause 5000"));
}

TEST_F(MainCoreTest, LanguageButtonsWriteAndLoadLngCore) {
    TLanguage lng;
    TLanguage* saved = Language;
    // Language is a global pointer and lng is local to this test, so the old pointer has to be
    // back in place before lng goes out of scope.
    Language = &lng;
    child<QPushButton>("btnLngGen")->click();
    const QString file = AppExeFolder + "/LngCore.xml";
    std::string xml = readBytes(file);
    EXPECT_TRUE(contains(xml, "<fMainCore")) << xml.substr(0, 200);
    // The file holds its text in the program's code page, so the caption is converted before the
    // search; the plain UTF-8 bytes would not match.
    const std::string caption = cp("Systémové stavy a akce");
    const size_t at = xml.find(caption);
    // Must stop the test here, because replace throws when it is given npos as a position.
    ASSERT_NE(at, std::string::npos);
    xml.replace(at, caption.size(), "States");
    ASSERT_TRUE(writeBytes(file, xml));

    // Loading has to change the text of a window that already exists, which is why the changed
    // caption is read from the button and not from the file.
    child<QPushButton>("btnLngLoad")->click();
    Language = saved;
    EXPECT_EQ(child<QPushButton>("btnStt")->text(), "States");
}

}  // namespace
