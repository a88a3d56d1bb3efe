// Kordel's main window under the offscreen platform, with the demo's configuration loaded: what
// it shows (a screenshot to look at), removal, search and saving from its controls, and the
// close question with the window's own state in KordelApp.ini.
#include "common/uDataLink.h"
#include "configuration/app/ufMainSet.h"
#include "configuration/app/ufSetStart.h"
#include "platform/IniFile.h"
#include "platform/ProcessIdentity.h"
#include "tests/configuration/app/DialogTestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QKeyEvent>
#include <QTreeView>

using settest::SetTest;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

class MainWindowTest : public settest::MainWindowFixture {
protected:
    template <typename T>
    T* child(const char* name) {
        return settest::Child<T>(*win, name);
    }
};

}  // namespace

TEST_F(MainWindowTest, DemoConfigurationAsTheUserSeesIt) {
    openDemo();
    QTreeView* units = win->ListView(TSetList::Units);
    ASSERT_EQ(units->model()->rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < units->model()->columnCount(); ++c) headers << units->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{QString::fromUtf8("Název pracoviště"), "Skupina", "IP adresa", "Port", "---",
                                    QString::fromUtf8("Změněno")}));
    EXPECT_EQ(units->model()->index(2, 1).data().toString(), "Lisovna");
    EXPECT_EQ(units->model()->index(2, 2).data().toString(), "127.0.0.4");
    EXPECT_EQ(child<QLabel>("lbl81")->text(), "Celkem 4");
    EXPECT_EQ(child<QLabel>("lbl82")->text(), QString::fromUtf8("Zatrženo 4"));
    EXPECT_EQ(child<QLabel>("lbl73")->text(), "Celkem 3");
    // Without QuillonService.ini the next save creates it: the buttons are on at once.
    EXPECT_TRUE(child<QPushButton>("btnSaveAll")->isEnabled());
    EXPECT_EQ(child<QLabel>("pnl17")->text(), QString::fromUtf8("Společném"));
    EXPECT_TRUE(win->windowTitle().startsWith(QString::fromUtf8("Monitor výroby - Nastavení v.")));
    EXPECT_FALSE(child<QPushButton>("vstUnitsEdit")->isEnabled());
    // The captions of the identifier and terminal pages.
    auto caption = [&](TSetList list) { return qobject_cast<QGroupBox*>(win->ListView(list)->parentWidget())->title(); };
    EXPECT_EQ(caption(TSetList::BarMark), QString::fromUtf8("Dodatečné určení aktivity pomocí čárového kódu."));
    EXPECT_EQ(caption(TSetList::Clients),
              QString::fromUtf8(" Seznam terminálů (klientů) nastavitelných centrálně pomocí databáze"));

    units->setCurrentIndex(units->model()->index(1, 0));
    EXPECT_TRUE(child<QPushButton>("vstUnitsRemove")->isEnabled());
    EXPECT_FALSE(settest::SaveShot(*win, "kordel-main").isNull());
    win->MainPages()->setCurrentWidget(win->MainPages()->findChild<QWidget*>("tsClients"));
    EXPECT_FALSE(settest::SaveShot(*win, "kordel-terminals").isNull());
}

TEST_F(MainWindowTest, RemovalSearchAndSaveFromTheControls) {
    openDemo();
    QTreeView* units = win->ListView(TSetList::Units);
    units->setCurrentIndex(units->model()->index(3, 0));
    prompt.answers = {plat::PromptAnswer::No};
    child<QPushButton>("vstUnitsRemove")->click();
    EXPECT_EQ(units->model()->rowCount(), 4);
    EXPECT_TRUE(prompt.texts().contains(QString::fromUtf8("Chcete skutečně odebrat HW Tarvex s názvem \"Analog 1\" ?")));
    child<QPushButton>("vstUnitsRemove")->click();  // Yes
    ASSERT_EQ(units->model()->rowCount(), 3);
    EXPECT_EQ(units->currentIndex().row(), 2);  // the last one went: the one before it
    EXPECT_EQ(child<QLabel>("lbl81")->text(), "Celkem 3");
    EXPECT_EQ(child<QLabel>("pnl17")->text(), QString::fromUtf8("Pracovišť,Společném"));

    QLineEdit* search = child<QLineEdit>("edtTvkSel");
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(search, &in);
    search->setText("lis");
    EXPECT_EQ(units->currentIndex().row(), 0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(search, &down);
    EXPECT_EQ(units->currentIndex().row(), 2);

    child<QPushButton>("btnSaveAll")->click();
    EXPECT_FALSE(child<QPushButton>("btnSaveAll")->isEnabled());
    EXPECT_EQ(child<QLabel>("pnl17")->text(), "---");
    plat::IniFile ini(cfg() + "Kordel.ini");
    EXPECT_EQ(ini.ReadSectionValues("ModuleNameList").size(), 3u);
    EXPECT_TRUE(testsupport::fileExists(cfg() + "QuillonService.ini"));
}

// A collector reads its configuration at its start: after a save Kordel tells a running one
// (found by its window's pid file) to be started again, and says nothing when none runs.
TEST_F(MainWindowTest, SavingTellsARunningCollectorThatItNeedsARestart) {
    openDemo();
    struct Case {
        const char* running;  // window class of the collector held here, nullptr none
        const char* said;     // nullptr: no box
    } cases[] = {
        {nullptr, nullptr},
        {"TfMainCoreServer", "Pro použití provedených změn ukončete a znovu spusťte program QuillonServer."},
        {"TfMainCore", "Pro použití provedených změn ukončete a znovu spusťte program Quillon."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running ? c.running : "none");
        plat::ProcessIdentity collector;
        if (c.running) {
            ASSERT_TRUE(collector.Acquire(c.running));
        }
        prompt.asked.clear();
        win->Model().MarkSettingsChanged(2);
        click("btnSaveCh");
        ASSERT_FALSE(win->Model().AreaChanged(2));
        if (c.said) {
            ASSERT_EQ(prompt.asked.size(), 1u) << prompt.texts().toStdString();
            EXPECT_EQ(prompt.asked[0].text, QString::fromUtf8(c.said));
            EXPECT_EQ(prompt.asked[0].icon, plat::PromptIcon::Information);
        } else {
            EXPECT_TRUE(prompt.asked.empty()) << prompt.texts().toStdString();
        }
    }
}

TEST_F(MainWindowTest, ClosingAsksAboutUnsavedChangesAndKeepsTheWindowsState) {
    openDemo();
    win->MainPages()->setCurrentIndex(1);
    prompt.answers = {plat::PromptAnswer::Cancel};
    EXPECT_FALSE(win->close());
    EXPECT_TRUE(win->isVisible());
    prompt.answers = {plat::PromptAnswer::No};
    EXPECT_TRUE(win->close());
    plat::IniFile app(env.AppExeFolder + "KordelApp.ini");
    EXPECT_EQ(app.ReadInteger("MainForm", "pgcMain", -1), 1);
    EXPECT_EQ(app.ReadInteger("MainForm", "Width", -1), win->width());
    EXPECT_FALSE(testsupport::fileExists(cfg() + "QuillonService.ini"));  // "No" saved nothing
    win->Model().AfterSave();

    // "Yes" with a save that cannot reach Kordel.ini keeps the window and its changes.
    open();
    win->Model().MarkSettingsChanged(2);
    ASSERT_TRUE(QFile::remove(cfg() + "Kordel.ini"));
    ASSERT_TRUE(QDir().mkpath(cfg() + "Kordel.ini"));
    prompt.answers = {plat::PromptAnswer::Yes};
    EXPECT_FALSE(win->close());
    EXPECT_TRUE(win->Model().AreaChanged(2));
    ASSERT_TRUE(QDir(cfg() + "Kordel.ini").removeRecursively());
    writeKordel(settest::demoKordelIni(cfg()));
    win->Model().AfterSave();

    // The next start: the stored page, unless "*P" asks for the whole-operation page; a stored
    // position on no monitor opens the window centred.
    ASSERT_TRUE(app.WriteInteger("MainForm", "Left", -30000));
    open({"Kordel", "*P"});
    EXPECT_EQ(win->MainPages()->currentWidget()->objectName(), "tsProvoz");
    EXPECT_GT(win->x(), -30000);
}

TEST_F(MainWindowTest, SplashStandsInTheMiddleOfTheScreen) {
    TfSetStart splash;
    splash.show();
    QApplication::processEvents();
    const QPoint off = splash.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // Within the window frame's few pixels.
    EXPECT_LE(std::abs(off.x()), 5) << off.x();
    EXPECT_LE(std::abs(off.y()), 5) << off.y();
}

TEST_F(MainWindowTest, StartInformationIsShownInItsWindow) {
    // A first start where the common folder cannot take Ambrel.ini: a file stands in its place.
    QDir(env.CommonAppDataDir).removeRecursively();
    QDir().mkpath(tmp.path() + "common/Velkaro");
    ASSERT_TRUE(writeBytes(tmp.path() + "common/Velkaro/Tarvex", "x"));
    QDir(env.AppExeFolder).removeRecursively();
    ASSERT_TRUE(writeBytes(tmp.path() + "bin", "x"));
    win = std::make_unique<TfMainSet>(env);
    EXPECT_TRUE(win->MainStartInfo().contains("Ambrel.ini")) << win->MainStartInfo().toStdString();
    win->Init({"Kordel"});
    win->show();
    QApplication::processEvents();
    ASSERT_NE(win->InfoWindow(), nullptr);
    EXPECT_TRUE(win->InfoWindow()->isVisible());
    EXPECT_TRUE(win->InfoWindow()->Text().contains("Ambrel.ini"));
}
