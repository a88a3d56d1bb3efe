// The sub-pages of the main window's page "Data": each control reaches the model with its change
// area, the folder modes, the database steps on the demo's SQLite data link, the scripts and
// TarvoToCore.ini written only where the user chose.
#include "configuration/app/ufDataPages.h"
#include "tests/configuration/app/DialogTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using settest::Child;

namespace {


class DataPagesWindowTest : public settest::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        openDemo();
        win->Model().AfterSave();
        pages = win->findChild<TfDataPages*>("DataPages");
        ASSERT_NE(pages, nullptr);
        pages->ChooseSaveFile = [this](const QString& proposed, const QString&) {
            proposals << proposed;
            return chosen;
        };
        data = Child<QTabWidget>(*win, "pgcData");
        win->MainPages()->setCurrentWidget(Child<QWidget>(*win, "tsData"));
    }
    void showPage(const char* name) { data->setCurrentWidget(Child<QWidget>(*win, name)); }
    TSetGlob& glob() { return win->Model().D.Glob; }

    TfDataPages* pages = nullptr;
    QTabWidget* data = nullptr;
    QString chosen;  // the file the save dialog gives (empty: cancelled)
    QStringList proposals;
};

}  // namespace

TEST_F(DataPagesWindowTest, ServicesAndSupervisionReachTheModelWithTheirAreas) {
    EXPECT_EQ(Child<QLineEdit>(*win, "edtHttpPort")->text(), "8181");
    EXPECT_EQ(Child<QLineEdit>(*win, "edtInspPort")->text(), "8182");
    EXPECT_FALSE(win->Model().AreaChanged(1));  // showing the values changed nothing

    // A port box keeps the last number when its text is none.
    Child<QLineEdit>(*win, "edtHttpPort")->setText("9090");
    Child<QLineEdit>(*win, "edtHttpPort")->setText("90a");
    EXPECT_EQ(glob().HttpPort, 9090);
    EXPECT_TRUE(win->Model().AreaChanged(1));
    EXPECT_FALSE(win->Model().AreaChanged(8));
    Child<QPushButton>(*win, "btnHttpGetDefault")->click();
    EXPECT_EQ(Child<QLineEdit>(*win, "edtHttpGet")->text(), "http://192.168.5.10:9090/");
    EXPECT_EQ(glob().HttpGet, "http://192.168.5.10:9090/");

    // TarvoToCore.ini: nothing when cancelled; an existing file keeps its other content.
    Child<QPushButton>(*win, "btnTarvoToCore")->click();
    EXPECT_EQ(proposals.value(0), win->Model().Dirs.AppExeFolder + "TarvoToCore.ini");
    chosen = tmp.path() + "TarvoToCore.ini";
    ASSERT_TRUE(testsupport::writeBytes(chosen, "[Other]\r\nKey=1\r\n"));
    Child<QPushButton>(*win, "btnTarvoToCore")->click();
    EXPECT_EQ(testsupport::readBytes(chosen), "[Other]\r\nKey=1\r\n[Glob]\r\nHttpGet=http://192.168.5.10:9090/\r\n");

    // Supervision and the administrator's mail: area 8.
    Child<QRadioButton>(*win, "rbSvcCore")->click();
    EXPECT_FALSE(glob().SvcStartServer);
    Child<QRadioButton>(*win, "rbSvcServer")->click();
    EXPECT_TRUE(glob().SvcStartServer);
    Child<QLineEdit>(*win, "edtStartCoreTout")->setText("x");
    EXPECT_EQ(glob().StartCoreTout, 60);
    showPage("tsAdminEml");
    Child<QWidget>(*win, "tsAdminEml")->findChild<QLineEdit*>("edtTo")->setText("spravce@example.invalid");
    EXPECT_EQ(glob().EmlTo, "spravce@example.invalid");
    EXPECT_TRUE(win->Model().AreaChanged(8));
    showPage("tsMoreSet");
    settest::SaveShot(*win, "kordel-data-services");
}

TEST_F(DataPagesWindowTest, FolderModesChooseTheFolderOfTheNextSave) {
    showPage("tsDataDir");
    auto* own = Child<QLineEdit>(*win, "edtCoreDirOwn");
    EXPECT_TRUE(Child<QRadioButton>(*win, "rbLogDirCommon")->isChecked());
    EXPECT_TRUE(own->isReadOnly());
    EXPECT_EQ(Child<QLineEdit>(*win, "edtLogDataDir")->text(), cfg() + "Data/");
    const QString folder = tmp.path() + "own/";
    QDir().mkpath(folder);
    pages->ChooseFolder = [&](const QString&) { return tmp.path() + "own"; };
    Child<QRadioButton>(*win, "rbLogDirOwn")->click();
    EXPECT_FALSE(own->isReadOnly());
    Child<QPushButton>(*win, "btnCoreDirOwn")->click();
    EXPECT_EQ(own->text(), folder);
    EXPECT_EQ(win->Model().Dirs.CfgGlobDirEdit, folder);
    EXPECT_TRUE(Child<QLabel>(*win, "lbl113")->text().contains(folder));
    EXPECT_TRUE(win->Model().AreaChanged(1));
    settest::SaveShot(*win, "kordel-data-folders");
    Child<QRadioButton>(*win, "rbLogDirCommon")->click();
    EXPECT_TRUE(own->isReadOnly());
    EXPECT_EQ(win->Model().Dirs.CfgGlobDirEdit, cfg());
    EXPECT_EQ(Child<QLabel>(*win, "lbl113")->text(), "");

    // Saved into the own folder: the page shows it as the folder in use, with no warning left.
    Child<QRadioButton>(*win, "rbLogDirOwn")->click();
    click("btnSaveAll");
    ASSERT_EQ(win->Model().Dirs.CfgGlobDirRef, folder);
    EXPECT_EQ(Child<QLabel>(*win, "lbl113")->text(), "");
    EXPECT_TRUE(Child<QLabel>(*win, "lblDirDescr")->text().contains("Kordel.ini , velikost"))
        << Child<QLabel>(*win, "lblDirDescr")->text().toStdString();
    EXPECT_FALSE(own->isReadOnly());
}

TEST_F(DataPagesWindowTest, DatabaseStepsShowTheirResultAndScriptsGoWhereChosen) {
    showPage("tsDataBase");
    Child<QLineEdit>(*win, "edtDBName")->setText("Tarvex");
    Child<QLineEdit>(*win, "edtDBUser")->setText("tarvex");
    EXPECT_EQ(glob().DBName, "Tarvex");

    // The demo's data link is an SQLite file: the tables are made there.
    Child<QPushButton>(*win, "btnDbCreate")->click();
    EXPECT_EQ(Child<QLabel>(*win, "lblDbStatus1")->text(), U("Tabulka logů vytvořena"));
    EXPECT_EQ(Child<QLabel>(*win, "lblDbStatus2")->text(), U("Tabulka konfigurací vytvořena"));
    EXPECT_TRUE(prompt.asked.empty()) << prompt.texts().toStdString();
    // Again: the tables exist; the step says so in red and the server's words come in a box.
    Child<QPushButton>(*win, "btnDbCreate")->click();
    EXPECT_EQ(Child<QLabel>(*win, "lblDbStatus1")->text(), U("Chyba při vytvoření tabulky logů"));
    EXPECT_TRUE(Child<QLabel>(*win, "lblDbStatus1")->styleSheet().contains("#c00000"));
    ASSERT_EQ(prompt.asked.size(), 2u);
    EXPECT_TRUE(prompt.asked[0].text.contains("log")) << prompt.texts().toStdString();
    settest::SaveShot(*win, "kordel-data-database");

    // A script for SQL Server (no data link names another server): the wider rights only when
    // ticked, and nothing written when the save dialog is cancelled.
    Child<QLineEdit>(*win, "edtCfgNameDB")->setText("");
    Child<QPushButton>(*win, "btnDbScript")->click();
    EXPECT_EQ(proposals.value(0), win->Model().Dirs.AppExeFolder + "SQLQueryCREATE.sql");
    chosen = tmp.path() + "create.sql";
    Child<QPushButton>(*win, "btnDbScript")->click();
    const std::string narrow = testsupport::readBytes(chosen);
    EXPECT_NE(narrow.find("db_datawriter"), std::string::npos);
    EXPECT_EQ(narrow.find("db_owner"), std::string::npos);
    Child<QCheckBox>(*win, "chkDbWiderRights")->setChecked(true);
    prompt.answers = {plat::PromptAnswer::Yes};
    Child<QPushButton>(*win, "btnDbScript")->click();
    EXPECT_NE(testsupport::readBytes(chosen).find("db_owner"), std::string::npos);
    chosen = tmp.path() + "wr.sql";
    Child<QPushButton>(*win, "btnWrScript")->click();
    EXPECT_NE(testsupport::readBytes(chosen).find("[WorkReports]"), std::string::npos);
}
