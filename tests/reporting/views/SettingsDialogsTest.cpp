// The data location and database connection dialogs without their widgets: what they show,
// the order of their saves with a failing step, and a connection through a data link whose
// password comes from Tarvex.ini.
#include "common/uDataLink.h"
#include "common/uProtectedSetting.h"
#include "common/udmDbAdoGlob.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/views/uMonCorePath.h"
#include "reporting/views/uSqlDbSet.h"
#include "tests/reporting/data/DbTestSupport.h"
#include "tests/reporting/views/MonitorTestSupport.h"

using montest::MonitorTest;

namespace {

// Each test runs on a monitor that has already started, so the dialogs are filled from settings
// that start-up has loaded.
class SettingsDialogsTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no dialog is opened on a
        // monitor that did not start.
        ASSERT_TRUE(start());
    }
    // A new IniFile for each call, so each look at the settings shows what the last save left in
    // the file and not an earlier snapshot.
    plat::IniDocument ini() const { return plat::IniFile(cfgDirLo() + "Tarvex.ini").Snapshot(); }
};

TEST_F(SettingsDialogsTest, TheDataLocationIsSavedKeyByKey) {
    TMonCorePathForm f = MonCorePathShow();
    EXPECT_EQ(f.Mode, 0);
    EXPECT_EQ(f.lbl2, "http://127.0.0.1:8181/");
    EXPECT_TRUE(f.lbl3.endsWith("Velkaro/Tarvex/Tarvex.ini"));
    QDir().mkpath(tmp_.path() + "own");
    f.Mode = 1;  // the database; the shared folder cannot be chosen beside it
    f.edtCmdLiToCore = "http://10.1.1.1:8181/";
    f.edt1 = "128";
    f.chkUserDataSw = true;
    f.edtUserDataDir = tmp_.path() + "own";
    f.edtShareDataDir = "/mnt/share";
    EXPECT_TRUE(MonCorePathSave(f));
    const plat::IniDocument d = ini();
    EXPECT_EQ(d.readString("Glob", "CliMonReadFiDB", ""), "1");
    EXPECT_EQ(d.readString("Glob", "CliMonReadShare", ""), "0");
    EXPECT_EQ(d.readString("Glob", "CmdLiToCore", ""), "http://10.1.1.1:8181/");
    EXPECT_EQ(d.readString("Glob", "FetchBlockMax", ""), "128");
    // The own folder is stored as typed, while the shared folder below gains a closing slash. The
    // slash of the own folder is added when start-up reads the key.
    EXPECT_EQ(d.readString("Glob", "UserDataDir", ""), (tmp_.path() + "own").toStdString());
    EXPECT_EQ(d.readString("Glob", "ShareDataDir", ""), "/mnt/share/");
    ASSERT_FALSE(prompt_.asked().empty());
    EXPECT_EQ(prompt_.asked().back().text, QString::fromUtf8("Program ukončete a spusťte znovu"));

    // The same form is saved again: mode 2 turns the shared folder on, where mode 1 had written 0.
    f.Mode = 2;
    f.edtUserDataDir = "/nowhere";
    EXPECT_TRUE(MonCorePathSave(f));
    EXPECT_EQ(ini().readString("Glob", "CliMonReadShare", ""), "1");
    // The default "x" tells a key that was written empty from one that is absent. The save still
    // succeeds, and only the folder is dropped.
    EXPECT_EQ(ini().readString("Glob", "UserDataDir", "x"), "") << "a folder that does not exist";
}

TEST_F(SettingsDialogsTest, ABlockSizeThatIsNoNumberStopsTheSaveAfterTheAddress) {
    TMonCorePathForm f = MonCorePathShow();
    f.edtCmdLiToCore = "http://10.2.2.2:8181/";
    f.edt1 = "many";
    f.chkUserDataNotGet = true;
    // Start-up may have asked something already, so the messages are counted from here.
    const size_t before = prompt_.asked().size();
    EXPECT_FALSE(MonCorePathSave(f));
    const plat::IniDocument d = ini();
    EXPECT_EQ(d.readString("Glob", "CmdLiToCore", ""), "http://10.2.2.2:8181/");
    // The default "none" comes back because the key was never written. The address before it is
    // already in the file, and the user data switch after it is not reached.
    EXPECT_EQ(d.readString("Glob", "FetchBlockMax", "none"), "none");
    EXPECT_EQ(d.readString("Glob", "UserDataNotGet", "none"), "none");
    const auto asked = prompt_.asked();
    // Two messages: the failed write, then the request to restart, which appears although the save
    // returns false.
    ASSERT_EQ(asked.size(), before + 2);
    EXPECT_TRUE(asked[before].text.startsWith(QString::fromUtf8("Nepodařilo se zapsat do soubou")));
    EXPECT_EQ(asked[before + 1].text, QString::fromUtf8("Program ukončete a spusťte znovu"));
}

TEST_F(SettingsDialogsTest, TheDatabaseSettingsAreSaved) {
    TSqlDbSetForm f = SqlDbSetShow(env_.AppExeFolder);
    EXPECT_EQ(f.lblLogFiName, env_.AppExeFolder + "Tarvex.udl");
    EXPECT_EQ(f.lblExtFiName, env_.AppExeFolder + "ExtTvgInfo.udl");
    f.chkNoteToDb = true;
    f.edtCfgNameDB = "/srv/Tarvex.udl";
    f.edtExtDbToTvgCliName = "/srv/Ext.udl";
    f.edtExtDbToTvgCliTable = "Products";
    EXPECT_TRUE(SqlDbSetSave(f));
    const plat::IniDocument d = ini();
    EXPECT_EQ(d.readString("Glob", "NoteToDB", ""), "1");
    EXPECT_EQ(d.readString("Glob", "CfgNameDB", ""), "/srv/Tarvex.udl");
    EXPECT_EQ(d.readString("Glob", "ExtDbToTvgCliName", ""), "/srv/Ext.udl");
    EXPECT_EQ(d.readString("Glob", "ExtDbToTvgCliTable", ""), "Products");
    // The table name is also in force in the running program, not just in the file.
    EXPECT_EQ(ExtDbToTvgCliTable, "Products");
}

TEST_F(SettingsDialogsTest, ATestConnectsThroughTheDataLink) {
    const QString udl = tmp_.path() + "sqlite.udl";
    ASSERT_TRUE(WriteDataLinkFile(udl, TDataLink{"SQLite", tmp_.path() + "t.db", "", "", ""}));
    // An empty result means that the connection worked; otherwise the result holds the text of the
    // error.
    EXPECT_EQ(SqlDbSetTest(udl), "");
    EXPECT_FALSE(SqlDbSetTest(tmp_.path() + "missing.udl").isEmpty());
}

TEST_F(SettingsDialogsTest, APostgreSqlPasswordComesFromTarvexIni) {
    const auto pg = dbtest::pgSettings();
    if (pg.empty()) GTEST_SKIP() << "VELKARO_TEST_PG is not set";
    const QString udl = tmp_.path() + "pg.udl";
    ASSERT_TRUE(WriteDataLinkFile(udl, TDataLink{"PostgreSQL", pg.at("host") + ":" + pg.at("port"), pg.at("dbname"),
                                                 pg.at("user"), ""}));
    // This has to fail before the password is stored, or the success at the end would prove
    // nothing. It needs a server that demands a password from this user.
    EXPECT_FALSE(SqlDbSetTest(udl).isEmpty()) << "no password anywhere yet";
    plat::IniFile tarvex(cfgDirLo() + "Tarvex.ini");
    // The data link itself stays unchanged with its blank password, so what makes the second try
    // succeed is the value stored here.
    ASSERT_TRUE(WriteProtectedSetting(tarvex, "Glob", "DBPass", pg.at("password")));
    EXPECT_EQ(SqlDbSetTest(udl), "");
}

}  // namespace
