// The export, import and selection buttons of the workplace and activity pages on the demo's
// configuration, the pending entries as the user sees them (a screenshot), and the export and
// import settings dialog with what its "Ok" and "Storno" leave in KordelApp.ini.
#include "configuration/app/ufActImExSet.h"
#include "configuration/app/ufImExBar.h"
#include "platform/IniFile.h"
#include "tests/configuration/app/DialogTestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeView>

using settest::Child;
using settest::OnModal;
using settest::SaveShot;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Runs export, import and selection from the main window's buttons and checks the CSV file, the
// list's pending marks, the model and KordelApp.ini against each other. The file dialogs are
// replaced by a path set on the page's TfImExBar, which has to be done after openDemo, since the
// bar belongs to the window. An import first changes the list provisionally, and only the confirm
// or cancel button settles it. The settings dialog is driven as a modal one, with the driver built
// before the click that opens it.
class ImExWindowTest : public settest::MainWindowFixture {
protected:
    // A list other than Units gets the bar of the activity page.
    TfImExBar* bar(TSetList list) {
        return Child<TfImExBar>(*win, list == TSetList::Units ? "pnlTvkImEx" : "pnlActImEx");
    }
    // The file dialogs of a page answer with this path.
    void answerFiles(TSetList list, const QString& path) {
        // The bool argument is ignored, so export and import on this page use the same path. The
        // path is captured by value and outlives the caller's string.
        bar(list)->ChooseFile = [path](bool) { return path; };
    }
    QString appIni() const { return env.AppExeFolder + "KordelApp.ini"; }
};

}  // namespace

TEST_F(ImExWindowTest, ExportImportConfirmAndCancelFromTheButtons) {
    // The settings of KordelApp.ini are read at start: an existing name overwrites.
    ASSERT_TRUE(writeBytes(appIni(), "[WrplActImpExp]\r\nDuplAddOrRepl=0\r\n[WorkPlaceExport]\r\nTvkCode=0\r\n"));
    // Opened only after KordelApp.ini is written; a later write would not reach this window's
    // settings.
    openDemo();
    win->MainPages()->setCurrentIndex(0);
    const QString csv = tmp.file("units.csv");
    answerFiles(TSetList::Units, csv);
    win->findChild<QPushButton*>("btnTvkExport")->click();
    const std::string text = readBytes(csv);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Name;Group;ConMode;MacAdr;IPAdr;EthPort;ProductID;SerialNo;"
                                                   "ExtBarStrSw;ExtBarIpEdr;ExtBarPort;ApiMode;AutoEndIgnor;ColorSw;"
                                                   "MinOrCycl;WrShiftNo;ShiftRedPerc;Shift100Perc;In1ifIn2on;In1multi;"
                                                   "In1unit;In1PerMinShow;In1OnOff;SaveAutoNotify2;No012WorkMode;"
                                                   "In1WorkMode;In1WorkDelOff;In1WorkCntOff;In1WorkCntOn;In2WorkMode;"
                                                   "In2WorkDelOff;In2WorkCntOff;In2WorkCntOn;AlarmShow;AlarmStr;AlarmMode;"
                                                   "SaveAutoNotify3");
    // Five line ends: the header and the demo's four workplaces.
    EXPECT_EQ(testsupport::countOf(text, "\r\n"), 5u);

    // Replaces the exported file with two columns only. Lis 1 is already in the demo and gets a
    // new port, Lis 9 is new, so the four rows become five with one overwritten and one added.
    ASSERT_TRUE(writeBytes(csv, "Name;EthPort\r\nLis 1;10111\r\nLis 9;10119\r\n"));
    QTreeView* units = win->ListView(TSetList::Units);
    QPushButton* ok = Child<QPushButton>(*win, "btnTvkImpOk");
    EXPECT_FALSE(ok->isEnabled());
    click("btnTvkImport");
    ASSERT_EQ(units->model()->rowCount(), 5);
    EXPECT_TRUE(prompt.texts().contains(QString::fromUtf8("Z toho nových : 1 , duplicitních : 0 , přepsaných : 1")));
    // ImportStateRole gives 3 for an overwritten entry, 1 for a new one and 0 once nothing is
    // pending on it. Row 0 is Lis 1, row 4 the appended Lis 9.
    EXPECT_EQ(units->model()->index(0, 0).data(ImportStateRole).toInt(), 3);
    EXPECT_EQ(units->model()->index(4, 0).data(ImportStateRole).toInt(), 1);
    EXPECT_EQ(units->model()->index(4, 3).data().toString(), "10119");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(Child<QLabel>(*win, "lbl81")->text(), "Celkem 5");
    SaveShot(*win, "kordel-import-pending");

    // Cancel: the overwritten workplace is back as it was, the new one is gone.
    click("btnTvkImpCanc");
    ASSERT_EQ(units->model()->rowCount(), 4);
    EXPECT_EQ(win->Model().D.Units[0].R.IpPort, 10001);
    EXPECT_FALSE(ok->isEnabled());

    // Cancelling left the CSV file alone, so the same import can be repeated and this time
    // confirmed. The port in the model goes from 10001 to 10111 and stays there.
    click("btnTvkImport");
    click("btnTvkImpOk");
    EXPECT_EQ(units->model()->index(0, 0).data(ImportStateRole).toInt(), 0);
    EXPECT_EQ(win->Model().D.Units[0].R.IpPort, 10111);
    EXPECT_TRUE(win->Model().AreaChanged(2));

    // Selection buttons of the activity page.
    QTreeView* acts = win->ListView(TSetList::Activity);
    // Unticks the activities, so that only row 1, ticked next, is deleted: three activities become
    // two. Had the others stayed ticked, they would have gone too.
    click("btnActSelNic");
    EXPECT_EQ(Child<QLabel>(*win, "lbl74")->text(), QString::fromUtf8("Zatrženo 0"));
    acts->model()->setData(acts->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    click("btnActSelDel");
    EXPECT_EQ(acts->model()->rowCount(), 2);
    click("btnActSelAll");
    EXPECT_EQ(Child<QLabel>(*win, "lbl74")->text(), QString::fromUtf8("Zatrženo 2"));
}

TEST_F(ImExWindowTest, SettingsDialogOkWritesTheControlsStornoNothing) {
    openDemo();
    {
        // The braces limit the driver's life to this one opening; the second opening below gets a
        // driver of its own.
        OnModal<TfActImExSet> driver([&](TfActImExSet& d) {
            EXPECT_EQ(Child<QTabWidget>(d, "pgcMain")->currentIndex(), 0);
            EXPECT_EQ(Child<QLineEdit>(d, "edtHiEthPort")->text(), "10001");
            EXPECT_TRUE(Child<QRadioButton>(d, "rbtHiIn1WorkMode1")->isChecked());
            // The inputs mix bad and good values: "abc" is no port, 5 is not accepted as a mode
            // and is stored as 0, and "2.5" is stored with a decimal comma.
            Child<QLineEdit>(d, "edtHiEthPort")->setText("abc");
            Child<QLineEdit>(d, "edtHiNo012WorkMode")->setText("5");
            Child<QLineEdit>(d, "edtHiExtBarIpAdr")->setText("10.9.9.9");
            Child<QLineEdit>(d, "edtHiIn1multi")->setText("2.5");
            Child<QRadioButton>(d, "rbtHiSberne")->setChecked(true);
            Child<QRadioButton>(d, "rbtHiAlarmShowOff")->setChecked(true);
            Child<QCheckBox>(d, "chkTvkEthPort")->setChecked(false);
            Child<QRadioButton>(d, "rbiDuplRepl")->setChecked(true);
            SaveShot(d, "kordel-imex-settings");
            d.OkButton()->click();
        });
        click("btnTvkEiSet");
        EXPECT_EQ(driver.met, 1);
    }
    // Read after the dialog has closed. The text also serves as the reference for the "Storno"
    // check further down.
    const std::string after = readBytes(appIni());
    plat::IniDocument ini(after);
    EXPECT_EQ(ini.readString("WorkPlaceImport", "EthPort", ""), "10001");  // "abc" keeps the port
    EXPECT_EQ(ini.readString("WorkPlaceImport", "No012WorkMode", ""), "0");
    // The key is spelled ExtBarIpEdr, unlike the control's name, and the CSV header uses the same
    // spelling. Changing it in one place would lose stored settings.
    EXPECT_EQ(ini.readString("WorkPlaceImport", "ExtBarIpEdr", ""), "10.9.9.9");
    EXPECT_EQ(ini.readString("WorkPlaceImport", "ExtBarPort", ""), "10001");
    EXPECT_EQ(ini.readString("WorkPlaceImport", "ApiMode", ""), "1");
    EXPECT_EQ(ini.readString("WorkPlaceImport", "AlarmShow", ""), "0");
    EXPECT_EQ(ini.readString("WorkPlaceImport", "In1multi", ""), "2,5");
    // The unticked chkTvkEthPort; it governs the export only, so the import section keeps its own
    // EthPort value.
    EXPECT_EQ(ini.readString("WorkPlaceExport", "EthPort", ""), "0");
    // 0 means that an imported entry overwrites one of the same name, the value the first test
    // writes by hand.
    EXPECT_EQ(ini.readString("WrplActImpExp", "DuplAddOrRepl", ""), "0");

    {
        OnModal<TfActImExSet> driver([&](TfActImExSet& d) {
            // Opened from the activity page, the dialog starts on tab 1; from the workplace page
            // it started on tab 0.
            EXPECT_EQ(Child<QTabWidget>(d, "pgcMain")->currentIndex(), 1);
            EXPECT_EQ(Child<QLineEdit>(d, "edtHiIn1multi")->text(), "2,5");
            Child<QLineEdit>(d, "edtAiEndTOut")->setText("99");
            Child<QRadioButton>(d, "rbAiActTypSrv_3")->setChecked(true);
            Child<QTabWidget>(d, "pgcMain")->setCurrentIndex(2);
            SaveShot(d, "kordel-imex-common");
            d.StornoButton()->click();
        });
        click("btnActEiSet");
        EXPECT_EQ(driver.met, 1);
    }
    // Compares the whole file byte for byte, so even a rewrite with other formatting would fail.
    EXPECT_EQ(readBytes(appIni()), after);
    // The export follows the settings in memory: no port column now.
    const QString csv = tmp.file("units.csv");
    bar(TSetList::Units)->ChooseFile = [csv](bool) { return csv; };
    click("btnTvkExport");
    // The search covers the whole file, and ExtBarPort does not match it, so a hit could only come
    // from the port column's own name.
    EXPECT_EQ(readBytes(csv).find("EthPort"), std::string::npos);
}
