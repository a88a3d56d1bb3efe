// The e-mail settings dialog offscreen: what a save writes and the next start shows again (the
// password masked until "zobrazit"), the test of the automatic start refused while changes are
// unsaved, and the countdown dialog opened from the menu for viewing only.
#include "platform/IniFile.h"
#include "reporting/app/ufAutoStart.h"
#include "reporting/app/ufEmlSet.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/reporting/views/EmlTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

using apptest::MainWindowTest;
using testsupport::writeBytes;

namespace {


// These tests open the main window over a prepared configuration directory, trigger a menu action
// and work in the dialog through an OnModal callback. The callback has to be registered before the
// menu action, and its met counter proves afterwards that it ran. In the restart test the values
// travel from the widgets to the ini file and from there into the globals and widgets of a second
// window, so saving, clearing the globals and reopening must keep that order.
class EmlSetWindowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        emltest::resetExportState();
        QDir().mkpath(cfgDirLo());
        // This template has a [ChartSet] section while the next one has just [Glob]; the template
        // counts of 2 and then 1 checked below rest on that difference.
        writeBytes(cfgDirLo() + "Template_Ranni.ini", "[Glob]\r\nSelDayMode=2\r\n[ChartSet]\r\nGrXD=2\r\n");
        writeBytes(cfgDirLo() + "Template_Filtr.ini", "[Glob]\r\nSelDayMode=1\r\n");
        // The templates are already on disk when the window opens. A failure here is fatal, so the
        // test body is skipped instead of using a missing window.
        ASSERT_TRUE(open());
    }
    // The export state is global and outlives the window, so it is reset on both sides of a test.
    void TearDown() override {
        emltest::resetExportState();
        MainWindowTest::TearDown();
    }
    // setText() emits textChanged but not textEdited, which Qt reserves for typing by the user, so
    // the signal is emitted by hand. A missing field ends just this helper; the test itself goes
    // on.
    static void type(TfEmlSet& d, const char* name, const QString& text) {
        auto* e = d.findChild<QLineEdit*>(name);
        ASSERT_NE(e, nullptr) << name;
        e->setText(text);
        emit e->textEdited(text);
    }
    void menu(const char* name) {
        auto* a = win_->findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        a->trigger();
    }
};

TEST_F(EmlSetWindowTest, TheSettingsSurviveARestart) {
    testsupport::OnModal<TfEmlSet> first([&](TfEmlSet& d) {
        auto* save = d.findChild<QPushButton*>("btnSave");
        EXPECT_FALSE(save->isEnabled());
        type(d, "edtHost", "smtp.plant.test");
        EXPECT_TRUE(save->isEnabled());
        type(d, "edtPort", "587");
        type(d, "edtUser", "tarvex");
        type(d, "edtPass", U("Tajné-heslo"));
        type(d, "edtFrom", "tarvex@plant.test");
        type(d, "edtTo", "vedouci@plant.test");
        type(d, "edtSubj", U("Výkaz směny"));
        type(d, "edtBody", U("V příloze výkaz za včerejšek."));
        type(d, "edtPrepExp", "/srv/export/vykaz.csv");
        auto* templ = d.findChild<QComboBox*>("cbbEmlTempl");
        // With a data path alone both Ranni and Filtr are offered. Adding the picture path on the
        // next line leaves Ranni, the one with a chart part.
        EXPECT_EQ(templ->count(), 2) << "a filter part is enough while no picture is asked for";
        type(d, "edtGrafExp", "/srv/export/graf.png");
        EXPECT_EQ(templ->count(), 1) << "a picture needs a chart part";
        EXPECT_EQ(d.findChild<QLabel*>("lbl9")->text(), "1");
        EXPECT_EQ(d.findChild<QLabel*>("lblAttach")->text(), "/srv/export/vykaz.csv\n/srv/export/graf.png");
        templ->setEditText("Ranni");
        EXPECT_EQ(d.findChild<QLabel*>("lbl8")->text(), U("Šablona obsahuje nastavení Filtrace a Grafu sestavy"));
        d.findChild<QTimeEdit*>("dtpEmlTime")->setTime(QTime(5, 45, 0));
        d.findChild<QCheckBox*>("chkEmlAuto")->setChecked(true);

        // Unsaved changes: the test of the automatic start only warns.
        d.findChild<QPushButton*>("btn2")->click();
        EXPECT_FALSE(win_->AutoStart().isVisible());

        auto* pass = d.findChild<QLineEdit*>("edtPass");
        EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
        testsupport::SaveShot(d, "tarvex-emlset");
        save->click();
    });
    menu("mniEml");
    ASSERT_EQ(first.met, 1);
    // back() on an empty list is undefined, hence the fatal check first. It also means that the
    // warning must be the last prompt: saving may not ask anything after it.
    ASSERT_FALSE(prompt_.asked().empty());
    EXPECT_EQ(prompt_.asked().back().text, U("Před testem automatického odeslání uložte nastavení"));
    const plat::IniDocument ini = plat::IniFile(cfgDirLo() + "Tarvex.ini").Snapshot();
    EXPECT_EQ(ini.readString("Eml", "EmlTime", ""), "05:45:00");
    // The search uses the plain ASCII tail of the password, so the result does not depend on how
    // the accented letter is encoded in the file.
    EXPECT_EQ(testsupport::readBytes(cfgDirLo() + "Tarvex.ini").find("heslo"), std::string::npos);

    // The program ends and starts again.
    win_.reset();
    // These globals survive the destroyed window. Without clearing them the second dialog could
    // show leftovers from memory and the test would pass without the file being read.
    EmlServerName.clear(), EmlPassword.clear(), EmlTempl.clear();
    EmlAuto = false;
    ASSERT_TRUE(open());
    testsupport::OnModal<TfEmlSet> second([&](TfEmlSet& d) {
        EXPECT_EQ(d.findChild<QLineEdit*>("edtHost")->text(), "smtp.plant.test");
        EXPECT_EQ(d.findChild<QLineEdit*>("edtPort")->text(), "587");
        auto* pass = d.findChild<QLineEdit*>("edtPass");
        EXPECT_EQ(pass->text(), U("Tajné-heslo"));
        EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
        d.findChild<QCheckBox*>("chkView")->click();
        EXPECT_EQ(pass->echoMode(), QLineEdit::Normal) << "zobrazit";
        EXPECT_EQ(d.findChild<QComboBox*>("cbbEmlTempl")->currentText(), "Ranni");
        EXPECT_EQ(d.findChild<QTimeEdit*>("dtpEmlTime")->time(), QTime(5, 45, 0));
        EXPECT_TRUE(d.findChild<QCheckBox*>("chkEmlAuto")->isChecked());
        // Filling the fields from the stored settings must not count as a change.
        EXPECT_FALSE(d.findChild<QPushButton*>("btnSave")->isEnabled());
        d.findChild<QPushButton*>("btnClose")->click();
    });
    menu("mniEml");
    EXPECT_EQ(second.met, 1);
    EXPECT_DOUBLE_EQ(AutoExpNextTime, EncodeTime(5, 45, 0, 0));
}

TEST_F(EmlSetWindowTest, TheMenuShowsTheCountdownDialogForViewingOnly) {
    testsupport::OnModal<TfAutoStart> dialog([&](TfAutoStart& d) {
        // With the three buttons disabled the dialog offers no action on the countdown, so the
        // test closes it with reject().
        for (const char* b : {"btn1", "btn2", "btn3"}) EXPECT_FALSE(d.findChild<QPushButton*>(b)->isEnabled()) << b;
        EXPECT_EQ(d.findChild<QLabel*>("lbl6")->text(), "---");
        d.reject();
    });
    menu("Automatickodesln1");
    EXPECT_EQ(dialog.met, 1);
}

}  // namespace
