// The user menu of the main window with its results window, its settings dialog and the user
// rights window, offscreen: a real program run from the menu, what the windows show, and their
// pictures.
#include "reporting/app/ufExtProgRes.h"
#include "reporting/app/ufExtProgSet.h"
#include "reporting/app/ufUserAuth.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uTarvexIni.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/support/EventLoop.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// These tests write ini files, open the main window over them and then drive the user menu, its
// settings dialog and the rights window by object name. What the windows do is checked both in
// their widgets and in the globals behind them, such as the item names and the workplace
// restriction. The ini files must exist before open(). Since those globals are shared by the whole
// process, the teardown puts them back.
class ExtProgWindowTest : public apptest::MainWindowTest {
protected:
    // The window is destroyed first, so it is no longer there when the lists and passwords are
    // emptied. The UserRestrSet call lifts the restriction which the rights test leaves switched
    // on.
    void TearDown() override {
        win_.reset();
        ExecItemNames.clear();
        ExecItemLen = 0;
        ExecMainItem.clear();
        UserRestrPass.clear();
        UserRestrSw = false;
        UserRestrSet(false, {});
        MainWindowTest::TearDown();
    }
    // The check is non-fatal because gtest's fatal assertions need a function returning void. On a
    // wrong name the result is therefore null, and callers that use it directly would crash after
    // the message.
    QAction* action(const char* name) {
        auto* a = win_->findChild<QAction*>(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
};

TEST_F(ExtProgWindowTest, AProgramOfTheUserMenuShowsItsOutput) {
    QDir().mkpath(tmp_.path() + "bin");
    // The script prints two fixed lines with CR LF ends and then echoes its first two arguments,
    // so the results window reveals both the text decoding and the arguments passed.
    const QString prog = tmp_.path() + "bin/shift.sh";
    QFile f(prog);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // "Směna 1: 412 ks" and "Lis č. 2: stojí" in windows-1250.
    f.write("#!/bin/sh\nprintf 'Sm\\354na 1: 412 ks\\r\\nLis \\350. 2: stoj\\355\\r\\n'\necho \"$1 $2\"\n");
    f.close();
    // The owner's execute right is needed for the file to be started as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Three names are listed but ExecItemLen is 2, so the third must stay hidden. The path of an
    // item sits in a section that repeats its full name, including the ampersand.
    tarvexIni("[Glob]\nExecMainItem=Nástroje\nExecItemLen=2\n[ExecItemList]\nI0=Směna & výkon\nI1=Web\nI2=Skrytá\n"
              "[ExecItem - Směna & výkon]\nExecPath=" +
              prog.toStdString() + "\n");
    ASSERT_TRUE(open());

    QMenu* user = win_->findChild<QMenu*>("miUser");
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->menuAction()->isVisible());
    EXPECT_EQ(user->title(), QString::fromUtf8("Nástroje"));
    // Qt reads a single & in an action text as a shortcut mark, so the menu doubles it. The window
    // title further down keeps the single one.
    EXPECT_EQ(action("miU1")->text(), QString::fromUtf8("Směna && výkon"));
    EXPECT_TRUE(action("miU2")->isVisible());
    EXPECT_FALSE(action("miU3")->isVisible()) << "only ExecItemLen items";

    // This state becomes the arguments: the day comes from the log name, 240315 giving 2024-03-15,
    // and the minutes count from midnight, 360 / 60 giving 06:00 and 839 = 13 * 60 + 59 giving
    // 13:59.
    FtrDayMode = 1;
    lstDayList1.Items = {"Log240315.tvkd"};
    lstDayList1.ItemIndex = 0;
    FtrMinFrom = 360;
    FtrMinTo = 839;
    action("miU1")->trigger();
    // The item is locked while its program runs, and is checked to be enabled again once the
    // output has ended.
    EXPECT_FALSE(action("miU1")->isEnabled());
    TfExtProgRes& res = win_->ExtProgResWindow();
    auto* memo = res.findChild<QPlainTextEdit*>("mmo1");
    ASSERT_NE(memo, nullptr);
    // The program runs alongside the event loop, so the loop is kept turning until the closing "<|
    // ." line arrives. Comparing the text earlier could catch half of the output.
    ASSERT_TRUE(testsupport::spinUntil([&] { return memo->toPlainText().endsWith("<| ."); }));
    EXPECT_TRUE(res.isVisible());
    EXPECT_EQ(res.windowTitle(), QString::fromUtf8("Tarvex - Směna & výkon"));
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8(">| ") + prog +
                                       QString::fromUtf8(" from=2024-03-15T06:00 to=2024-03-15T13:59\n"
                                                         "<| Směna 1: 412 ks\n<| Lis č. 2: stojí\n"
                                                         "<| from=2024-03-15T06:00 to=2024-03-15T13:59\n<| ."));
    EXPECT_FALSE(res.findChild<QWidget*>("pnl4")->isVisible());
    EXPECT_TRUE(action("miU1")->isEnabled());
    testsupport::SaveShot(res, "ExtProgRes");
}

TEST_F(ExtProgWindowTest, TheSettingsDialogAddsAnItemToTheMenu) {
    tarvexIni("[Glob]\nExecMainItem=Nástroje\nExecItemLen=1\n[ExecItemList]\nI0=První\n"
              "[ExecItem - První]\nExecPath=/opt/p\n");
    ASSERT_TRUE(open());
    testsupport::OnModal<TfExtProgSet> answer([](TfExtProgSet& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("edtExecPath")->text(), "/opt/p");
        d.findChild<QPushButton*>("btn3")->click();
        auto* name = d.findChild<QLineEdit*>("edtExecMenuName");
        // setText() does not emit textEdited, so the typing is imitated by emitting the signal.
        name->setText(QString::fromUtf8("Druhá"));
        emit name->textEdited(name->text());
        d.findChild<QLineEdit*>("edtExecPath")->setText("https://127.0.0.1/plan");
        // The count has to grow from 1 to 2 along with the new item; a name beyond ExecItemLen is
        // not shown in the menu.
        d.findChild<QLineEdit*>("edtExecItemLen")->setText("2");
        d.findChild<QPushButton*>("btn2")->click();
        EXPECT_EQ(d.findChild<QLabel*>("lbl8")->text(), QString::fromUtf8("Nastavení položky \"Druhá\" uloženo"));
        testsupport::SaveShot(d, "ExtProgSet");
        // The item was already stored by btn2, so leaving through reject() must not take it back.
        d.reject();
    });
    action("mniExtProg")->trigger();
    EXPECT_EQ(answer.met, 1);
    EXPECT_EQ(ExecItemNames, (QStringList{QString::fromUtf8("První"), QString::fromUtf8("Druhá")}));
    // The same main window is still open here: the new item has to appear without a restart.
    EXPECT_TRUE(action("miU2")->isVisible());
    EXPECT_EQ(action("miU2")->text(), QString::fromUtf8("Druhá"));
}

TEST_F(ExtProgWindowTest, TheUserRightsWindowLocksTheWorkplaces) {
    QDir().mkpath(cfgDirLo() + "LocalSet");
    // The three names in this list become the three rows of the workplace list, so the file is
    // written before the window opens.
    ASSERT_TRUE(testsupport::writeBytes(cfgDirLo() + "LocalSet/Kordel.ini",
                                        testsupport::iniBytes("[ModuleNameList]\nA0=Lis 1\nA1=Pila\nA2=Vrtačka\n")));
    ASSERT_TRUE(open());
    action("miAccount")->trigger();
    TfUserAuth& w = win_->UserAuth();
    ASSERT_TRUE(w.isVisible());
    auto* list = w.findChild<QListWidget*>("chliUserSelWorkPlace");
    ASSERT_EQ(list->count(), 3);
    auto* edit = w.findChild<QLineEdit*>("edtRestrPass");
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    edit->setText("Tajne");
    emit edit->textEdited(edit->text());
    w.findChild<QPushButton*>("btnSavePass")->click();
    list->item(1)->setCheckState(Qt::Checked);
    // click() does nothing on a disabled button, so the state is checked first; otherwise a
    // failure would show up later as a missing restriction.
    ASSERT_TRUE(w.findChild<QPushButton*>("btnOnRestr")->isEnabled());
    w.findChild<QPushButton*>("btnOnRestr")->click();
    EXPECT_TRUE(UserRestrActive);
    // Rows count from zero, so the ticked item(1) is A1, "Pila".
    EXPECT_EQ(UserSelWorkPlaceLi, QStringList{"Pila"});
    EXPECT_EQ(w.findChild<QLabel*>("lbl3")->text(), QString::fromUtf8("Omezení uživatele ZAPNUTO."));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    testsupport::SaveShot(w, "UserAuth");
}

}  // namespace
