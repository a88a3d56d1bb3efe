// The main window's menus offscreen: every item in its menu, the hidden program starts, the
// print and view settings and the About box as dialogs, the printout of the window on PDF pages
// (looked at through pdftoppm), the browser's print command, the countdown dialog shown for a
// look, the filter that switches off-line; each kept as a picture.
#include "reporting/app/ufAbout.h"
#include "reporting/app/ufAutoStart.h"
#include "reporting/app/ufDetail.h"
#include "reporting/app/ufMainGrids.h"
#include "reporting/app/ufPrintSet.h"
#include "reporting/app/ufViewSet.h"
#include "platform/SpecialDirs.h"
#include "reporting/views/uViewSet.h"
#include "reporting/views/uWebBro.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using apptest::MainWindowTest;

namespace {

// Fixture with the window open on a configuration folder without a generated day. The tests
// trigger menu actions by object name; modal dialogs are answered by OnModal objects that must
// exist before the trigger.
class MenusWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QDir().mkpath(cfgDirLo());
        ASSERT_TRUE(open());
    }
    void TearDown() override {
        // These settings are globals that outlive the window, and the print and view tests change
        // them. They go back to the values the next test starts from.
        PrnFitMain = true, PrnFitDetail = false;
        dwGFixCoWi = 155, ExtDbToTvgCliWidth = 100;
        MainWindowTest::TearDown();
    }
    QAction* action(const char* name) {
        auto* a = win_->findChild<QAction*>(name);
        // A check that ends the function cannot stand in one that returns a value, so a missing
        // action is reported and null is returned. A caller that needs the action to go on has to
        // test it.
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // A menu of the bar opened, kept as a picture.
    void shootMenu(const char* name) {
        auto* m = win_->findChild<QMenu*>(name);
        ASSERT_NE(m, nullptr) << name;
        // popup() returns at once, unlike exec(), so the picture can be taken while the menu is
        // open; processEvents() lets it be laid out and painted first.
        m->popup(win_->mapToGlobal(QPoint(10, 30)));
        QApplication::processEvents();
        testsupport::SaveShot(*m, QString("tarvex-menu-") + name);
        m->hide();
    }
    // The window printed into a PDF file; the first page as a picture at 40 dpi, and the part of
    // it that is not white.
    QRect printedPart(QWidget& w, bool fit, const QString& name) {
        const QString pdf = tmp_.path() + name + ".pdf";
        QPrinter printer(QPrinter::HighResolution);
        // Format, file and page are set before painting starts, because QPrinter takes them over
        // when a painter begins on it.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        PaintWindowPage(printer, &w, fit);
        // With -singlefile pdftoppm writes exactly prefix + ".png" and adds no page number. It
        // does not create folders, so the screenshots folder is made first.
        const QString prefix = QString(VELKARO_BINARY_DIR) + "/screenshots/" + name;
        QDir().mkpath(QString(VELKARO_BINARY_DIR) + "/screenshots");
        EXPECT_EQ(QProcess::execute("pdftoppm", {"-r", "40", "-png", "-singlefile", pdf, prefix}), 0)
            << "pdftoppm (poppler-utils) turns the printout into a picture";
        const QImage page(prefix + ".png");
        EXPECT_FALSE(page.isNull());
        // Kept for the caller, which judges the printed width against the page; it describes the
        // page of the last call only.
        pageSize_ = page.size();
        // Starts as a null rectangle and grows by each pixel darker than 245, so nearly white
        // edges do not count and a blank page returns an empty rectangle. An A4 page on its side
        // at 40 dpi has only about 468 x 331 pixels, so reading each one is cheap.
        QRect ink;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 245) ink |= QRect(x, y, 1, 1);
        return ink;
    }
    QSize pageSize_;
    // tmp_ belongs to the base class and is therefore ready when this initializer runs. The
    // runtime folder lies inside the test's own temporary folder.
    testsupport::ScopedEnv runtime_{plat::kEnvRuntimeDir, tmp_.path() + "run"};
};

TEST_F(MenusWindowTest, EveryItemLiesInItsMenuAndTheProgramStartsStayHidden) {
    // Object names, not captions. The loop tests that an item belongs to its menu; neither the
    // order nor further items are checked, except that Sestavy1 has to come first.
    const struct {
        const char* menu;
        std::vector<const char*> items;
    } menus[] = {
        {"miSoubor", {"miExport", "mniSendEml", "miTisk", "miEnd"}},
        {"miZobrazeni",
         {"Sestavy1", "Novudlosti1", "mniAktivity", "mniAktivityOdDo", "mniSelReport", "mniMonActRun",
          "Automatickodesln1"}},
        {"miSettings",
         {"Cestakdatm1", "mniDbSet", "mniExpSet", "ablony1", "miAccount", "mniEml", "mniPrnSet", "mniExtProg",
          "mniViewSet"}},
        {"miNastroje", {"miSet", "miCore"}},
        {"miNapoveda", {"mniNic1"}},
    };
    for (const auto& m : menus) {
        auto* menu = win_->findChild<QMenu*>(m.menu);
        ASSERT_NE(menu, nullptr) << m.menu;
        for (const char* name : m.items) {
            QAction* a = action(name);
            ASSERT_NE(a, nullptr);
            EXPECT_TRUE(menu->actions().contains(a)) << name << " in " << m.menu;
        }
    }
    EXPECT_EQ(action("Sestavy1")->text(), "Sestavy");
    EXPECT_EQ(win_->findChild<QMenu*>("miZobrazeni")->actions().first(), action("Sestavy1"));
    // The menu is hidden through its menuAction(), while its actions stay alive: the test of the
    // hidden tools triggers miSet and miCore directly.
    EXPECT_FALSE(win_->findChild<QMenu*>("miNastroje")->menuAction()->isVisible());
    EXPECT_FALSE(child<QWidget>("pnlLngGen")->isVisible());
    EXPECT_EQ(action("miSet")->text(), "Nastavení - Kordel.exe");
    EXPECT_EQ(action("mniNic1")->text(), "O programu");
    testsupport::SaveShot(*win_, "tarvex-main-menubar");
    for (const char* m : {"miSoubor", "miZobrazeni", "miSettings"}) shootMenu(m);
}

TEST_F(MenusWindowTest, ThePrintSettingsSaveOnlyAfterAChange) {
    PrnFitMain = true, PrnFitDetail = false;
    testsupport::OnModal<TfPrintSet> untouched([](TfPrintSet& d) {
        EXPECT_TRUE(d.findChild<QRadioButton*>("rb1")->isChecked());
        EXPECT_TRUE(d.findChild<QRadioButton*>("rbB")->isChecked());
        EXPECT_FALSE(d.findChild<QPushButton*>("btnSave")->isEnabled());
        testsupport::SaveShot(d, "tarvex-print-settings");
        d.findChild<QPushButton*>("btnClose")->click();
    });
    // trigger() returns only after the dialog has closed, so the checks in the handler have run by
    // the time met is read.
    action("mniPrnSet")->trigger();
    EXPECT_EQ(untouched.met, 1);
    // Either the file is missing or it lacks the key; other settings may have created it. The &&
    // keeps the ini file from being opened when it does not exist.
    EXPECT_FALSE(QFile::exists(cfgDirLo() + "Tarvex.ini") &&
                 plat::IniFile(cfgDirLo() + "Tarvex.ini").ValueExists("Glob", "PrnFitMain"));

    testsupport::OnModal<TfPrintSet> changed([](TfPrintSet& d) {
        // Both choices are turned round from the state seen above, rb1 to rb2 and rbB to rbA. Main
        // must therefore be stored as "0" and detail as "1", and neither can pass on its starting
        // value.
        d.findChild<QRadioButton*>("rb2")->click();
        d.findChild<QRadioButton*>("rbA")->click();
        auto* save = d.findChild<QPushButton*>("btnSave");
        EXPECT_TRUE(save->isEnabled());
        save->click();
    });
    action("mniPrnSet")->trigger();
    EXPECT_EQ(changed.met, 1);
    EXPECT_FALSE(PrnFitMain);
    EXPECT_TRUE(PrnFitDetail);
    const plat::IniFile ini(cfgDirLo() + "Tarvex.ini");
    EXPECT_EQ(ini.ReadString("Glob", "PrnFitMain", ""), "0");
    EXPECT_EQ(ini.ReadString("Glob", "PrnFitDetail", ""), "1");
}

TEST_F(MenusWindowTest, TheViewOptionsSaveWithoutAChangeAndWidenTheNameColumn) {
    testsupport::OnModal<TfViewSet> dialog([](TfViewSet& d) {
        EXPECT_TRUE(d.findChild<QPushButton*>("btnSave")->isEnabled()) << "saved also without a change";
        EXPECT_EQ(d.findChild<QLineEdit*>("edtdwGFixCoWix")->text(), "155");
        d.findChild<QLineEdit*>("edtdwGFixCoWix")->setText("190");
        d.findChild<QCheckBox*>("chkExtDbToTvgCli")->setChecked(true);
        d.findChild<QCheckBox*>("chkFiltLiOptSortTvk")->setChecked(true);
        testsupport::SaveShot(d, "tarvex-view-settings");
        d.findChild<QPushButton*>("btnSave")->click();
    });
    action("mniViewSet")->trigger();
    EXPECT_EQ(dialog.met, 1);
    EXPECT_EQ(dwGFixCoWi, 190);
    EXPECT_TRUE(FiltLiOptSortTvk);
    // The typed 190 plus ExtDbToTvgCliWidth, 100 by default, which is added because the external
    // column was ticked in the dialog.
    EXPECT_EQ(win_->HourGrid()->verticalHeader()->width(), 290) << "with the external column's 100";
    EXPECT_EQ(plat::IniFile(cfgDirLo() + "Tarvex.ini").ReadString("Glob", "dwGFixCoWi", ""), "190");
    // TearDown() does not reset these two switches, so the test clears them itself; left on, they
    // would reach the tests that follow in the same process.
    DaySet.ExtDbToTvgCliSw = false;
    FiltLiOptSortTvk = false;
}

TEST_F(MenusWindowTest, TheAboutBoxShowsTheVersion) {
    testsupport::OnModal<TfAbout> about([](TfAbout& d) {
        EXPECT_EQ(d.windowTitle(), "About");
        EXPECT_EQ(d.findChild<QLabel*>("lVersion")->text(), AboutVersionText());
        EXPECT_NE(AboutVersionText(), "1.0.0.0");
        testsupport::SaveShot(d, "tarvex-about");
        d.accept();
    });
    action("mniNic1")->trigger();
    EXPECT_EQ(about.met, 1);
}

TEST_F(MenusWindowTest, ThePrintoutFitsThePageOrKeepsTheScreenSize) {
    // The main window is wider than the page: it fits either way, whole.
    const QRect main = printedPart(*win_, true, "tarvex-print-main");
    ASSERT_FALSE(main.isEmpty());
    // The page is about 468 pixels wide at 40 dpi, so the print has to cover roughly 397 of them.
    EXPECT_GT(main.width(), pageSize_.width() * 85 / 100);

    // A small window keeps its size on the screen, or grows to the page.
    TfAbout small;
    // The About box serves only as a small widget of known size, 320 x 180, or 16:9.
    small.resize(320, 180);
    small.show();
    QApplication::processEvents();
    const QRect kept = printedPart(small, false, "tarvex-print-kept");
    const QRect fitted = printedPart(small, true, "tarvex-print-fit");
    // 320 px at the screen's dpi, on a page seen at 40 dpi.
    const int screenWide = 320 * 40 / small.logicalDpiX();
    EXPECT_NEAR(kept.width(), screenWide, 3);
    EXPECT_GT(fitted.width(), 3 * kept.width());
    // The proportion 320:180 multiplied crosswise, which avoids a division. The tolerance of 320 *
    // 4 stands for four pixels of height.
    EXPECT_NEAR(fitted.height() * 320, fitted.width() * 180, 320 * 4) << "in proportion";
}

TEST_F(MenusWindowTest, PrintingOpensThePreviewOrSendsTheBrowsersCommand) {
    testsupport::OnModal<QPrintPreviewDialog> preview([](QPrintPreviewDialog& d) {
        testsupport::SaveShot(d, "tarvex-print-preview");
        d.reject();
    });
    action("miTisk")->trigger();
    EXPECT_EQ(preview.met, 1);

    // Records each command as "cmd/option" in place of a real browser, so the order and number of
    // commands can be compared as a list.
    struct TBrowser : IWebBroHost {
        void ExecCmd(int cmd, int option) override { got << QString("%1/%2").arg(cmd).arg(option); }
        QStringList got;
    } browser;
    InstallWebBroHost(WebBroMain, &browser);
    WebBroSetTarget(WebBroMain);
    auto* pages = child<QTabWidget>("pgcDayMode");
    // The current page decides where printing goes: the first trigger opened the preview, while
    // with tsOdDo in front the same action has to send the browser command 7 with option 2.
    pages->setCurrentWidget(pages->findChild<QWidget*>("tsOdDo"));
    // Stands by although no preview is expected: one that opened by mistake would be closed and
    // counted, and would not hold up the test.
    testsupport::OnModal<QPrintPreviewDialog> none([](QPrintPreviewDialog& d) { d.reject(); });
    action("miTisk")->trigger();
    // The host is a local object, so it is taken out before the test function ends and its address
    // becomes invalid.
    InstallWebBroHost(WebBroMain, nullptr);
    EXPECT_EQ(browser.got, QStringList{"7/2"});
    EXPECT_EQ(none.met, 0);
}

TEST_F(MenusWindowTest, TheCountdownDialogIsShownForALookOnly) {
    testsupport::OnModal<TfAutoStart> look([](TfAutoStart& d) {
        for (const char* b : {"btn1", "btn2", "btn3"}) EXPECT_FALSE(d.findChild<QPushButton*>(b)->isEnabled()) << b;
        EXPECT_EQ(d.findChild<QLabel*>("lbl6")->text(), "---");
        testsupport::SaveShot(d, "tarvex-autostart-look");
        // Leaves through reject(), as the three buttons are disabled in this view.
        d.reject();
    });
    action("Automatickodesln1")->trigger();
    EXPECT_EQ(look.met, 1);
}

TEST_F(MenusWindowTest, TheFilterButtonSwitchesOffLine) {
    click("btnActual");
    tick();
    ASSERT_EQ(OnLineMode, 1);
    click("btnFiltr");
    EXPECT_EQ(OnLineMode, 0);
    EXPECT_TRUE(child<QRadioButton>("rbOffLine")->isChecked());
    EXPECT_TRUE(win_->Filter().isVisible());
    // Hidden again so that the last check proves FiltrShowProc() opened the window anew, and does
    // not just see it still open from the button.
    win_->Filter().hide();
    click("btnActual");
    tick();
    FiltrShowProc();  // as another window asks for it
    EXPECT_EQ(OnLineMode, 0);
    EXPECT_TRUE(win_->Filter().isVisible());
}

TEST_F(MenusWindowTest, TheHiddenToolsStartKordelAndTheCollector) {
    for (const char* name : {"Kordel", "Quillon"}) {
        // Small programs under the expected names take the place of the real ones; each leaves its
        // arguments in a file called after it with .args.
        ASSERT_TRUE(testsupport::writeArgsEchoProgram(env_.ExeDir + name));
    }
    // Cleared first, so the later check shows that the triggers set it.
    win_->Monitor().ImgQuillonOnOf = false;
    action("miSet")->trigger();
    action("miCore")->trigger();
    EXPECT_TRUE(win_->Monitor().ImgQuillonOnOf);
    QElapsedTimer t;
    t.start();
    // The started programs run on their own, so the test waits for both files while serving events
    // in slices of up to 20 ms, and gives up after 10 seconds. Without the limit a failed start
    // would hang the run.
    while (!(QFile::exists(env_.ExeDir + "Kordel.args") && QFile::exists(env_.ExeDir + "Quillon.args")) &&
           t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(testsupport::readBytes(env_.ExeDir + "Kordel.args"), "*P\n");
    EXPECT_TRUE(QFile::exists(env_.ExeDir + "Quillon.args"));
}

TEST_F(MenusWindowTest, AMissingLanguageFileIsToldNotThrown) {
    // Opening the window may already have asked something, so only the increase counts. The ASSERT
    // on it also guards back(), which needs a list that is not empty.
    const size_t asked = prompt_.asked().size();
    child<QPushButton>("btnLngLoad")->click();
    ASSERT_EQ(prompt_.asked().size(), asked + 1) << "a missing language file is told, nothing breaks";
    EXPECT_TRUE(prompt_.asked().back().text.contains("LngMonitor.xml"));
}

}  // namespace
