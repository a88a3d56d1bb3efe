// What QuillonView decides without widgets: its settings file, the rules of its settings
// window, the rows and colours of its state windows, the trimming of its logs.
#include "tests/supervision/SupervisionFixture.h"

#include "common/uQuillonServiceIni.h"
#include "supervision/uCoreViewModel.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <QDir>

using suptest::SupervisionTest;

namespace {


// Feeds settings files, edit texts and received lines straight to the view functions and compares
// what they return with the globals and ini keys they leave behind. The fixture points the
// process-wide paths into the test's temporary folder, so a read or save works there; reading
// fills the globals, and saving updates both them and the file. Tests of the grid and log rules
// use plain TEST, since they work on values passed in. Several tests run their steps against state
// left by earlier steps, so the order within a test matters.
class ViewModelTest : public SupervisionTest {
protected:
    void SetUp() override {
        SupervisionTest::SetUp();
        InspIsService = false;
        AppExeDir = tmp_.path() + "viewer/";
        QuillonViewIniFile = tmp_.path() + "QuillonView.ini";
        Inspektor_CfgGlobDir = CommonAppDataDir;
        QDir().mkpath(CommonAppDataDir);
    }
    void TearDown() override {
        // The path is a global that outlives the test, so it is emptied before the base class
        // takes down the rest.
        QuillonViewIniFile.clear();
        SupervisionTest::TearDown();
    }
    // Adds the section header, so a case lists only its keys. A failed ASSERT here returns from
    // this helper alone; the calling test goes on.
    void viewIni(const std::string& glob) {
        ASSERT_TRUE(testsupport::writeBytes(QuillonViewIniFile, "[Glob]\r\n" + glob));
    }
};

TEST_F(ViewModelTest, TheStartPathIsTheChosenProgramInTheFolderOfTheSavedPath) {
    // The file name in LaunchNamePath is ignored: with ViewStartDesktop=0, /opt/q/Jiny.bin gives
    // /opt/q/QuillonServer. Backslashes become slashes and .exe is dropped. A missing key falls
    // back to the viewer's folder, while a key that is present but empty leaves the path empty.
    struct Case {
        const char* what;
        std::string glob;
        QString startPath;
        QString program;
        bool remote;
    } cases[] = {
        {"nothing saved: Quillon beside the viewer", "", tmp_.path() + "viewer/Quillon", "Quillon", false},
        {"another file in another folder, the console program", "ViewStartDesktop=0\r\nLaunchNamePath=/opt/q/Jiny.bin\r\n",
         "/opt/q/QuillonServer", "QuillonServer", false},
        {"the remote check supervises Quillon by name", "ViewStartDesktop=2\r\nLaunchNamePath=C:\\Velkaro\\Quillon.exe\r\n",
         "C:/Velkaro/Quillon", "Quillon", true},
        {"an empty path is not set", "LaunchNamePath=\r\n", "", "Quillon", false},
    };
    // All cases share the same globals, so each read must replace what the previous case left,
    // including the remote flag set by the third.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewIni(c.glob);
        CoreViewReadIni(QuillonViewIniFile);
        EXPECT_EQ(InspStartQuillonOrSrvPath, c.startPath);
        EXPECT_EQ(CoreAppName, c.program);
        EXPECT_EQ(InspStartRemote, c.remote);
        bool missing = false;
        EXPECT_EQ(ViewProgramLabel(missing), c.startPath.isEmpty() ? U("!!! Nenastaveno !!!") : QFileInfo(c.startPath).fileName());
        EXPECT_EQ(missing, c.startPath.isEmpty());
    }
    // No case sets these two keys, so the values are those that hold when the file doesn't mention
    // them.
    EXPECT_FALSE(InspIfCoreNotRunThenRestart);
    EXPECT_EQ(InspCliPort, 8182);
}

TEST_F(ViewModelTest, SettingsWindowRules) {
    // Hours and minutes become a minute of the day: 3:10 is 3 * 60 + 10 = 190. Midnight is a valid
    // 0, so a bad or empty entry has to be reported as -1.
    struct Time {
        const char *h, *m;
        int minute;
    } times[] = {{"3", "10", 190}, {"0", "0", 0}, {"23", "59", 1439}, {"24", "0", -1}, {"3", "60", -1}, {"x", "1", -1},
                 {"", "5", -1}};
    for (const Time& t : times) EXPECT_EQ(RestartMinuteFromEdits(t.h, t.m), t.minute) << t.h << ":" << t.m;

    QDir().mkpath(tmp_.path() + "bin");
    for (const char* name : {"Quillon", "QuillonServer"}) ASSERT_TRUE(testsupport::writeBytes(tmp_.path() + "bin/" + name, "x"));
    // Code 0 accepts QuillonServer, codes 1 and 2 accept Quillon, and -1 accepts neither, even
    // when the file exists. An empty path is told apart from a wrong one.
    struct Path {
        int code;
        QString path;
        TPathTest result;
    } paths[] = {
        {1, tmp_.path() + "bin/Quillon", TPathTest::Ok},
        {1, tmp_.path() + "bin/QuillonServer", TPathTest::NotFound},  // exists, but not the chosen program
        {0, tmp_.path() + "bin/QuillonServer", TPathTest::Ok},
        {2, tmp_.path() + "bin/Quillon", TPathTest::Ok},
        {-1, tmp_.path() + "bin/Quillon", TPathTest::NotFound},
        {0, tmp_.path() + "bin/missing/QuillonServer", TPathTest::NotFound},
        {0, "", TPathTest::NotChosen},
    };
    for (const Path& p : paths) EXPECT_EQ(QuillonExecExistTest(p.code, p.path), p.result) << p.code << p.path.toStdString();
    // Either flag alone is enough to disable launching.
    EXPECT_TRUE(LaunchCoreEnabled(false, false));
    EXPECT_FALSE(LaunchCoreEnabled(true, false));
    EXPECT_FALSE(LaunchCoreEnabled(false, true));
}

TEST_F(ViewModelTest, SavingTheOwnPage) {
    QDir().mkpath(tmp_.path() + "bin");
    ASSERT_TRUE(testsupport::writeBytes(tmp_.path() + "bin/QuillonServer", "x"));
    // These globals are the settings in force. The page repeats the same address and its port is
    // unreadable, so nothing about the connection changes and it is kept.
    InspIpAdr = "127.0.0.1";
    InspCliPort = 8182;
    ConnectOkOn = true;
    TViewOwnPage page;
    page.ip = "127.0.0.1";
    page.port = "abc";  // not a number: the port stays
    page.desktop = 0;
    page.launchPath = tmp_.path() + "bin/QuillonServer";
    page.startOrRestart = true;
    // Starts as true so that the check below proves the save itself cleared it.
    bool drop = true;
    ASSERT_TRUE(CoreViewSaveOwn(QuillonViewIniFile, page, drop));
    EXPECT_FALSE(drop);
    plat::IniFile ini(QuillonViewIniFile);
    EXPECT_EQ(ini.ReadInteger("Glob", "InspPort", 0), 8182);
    EXPECT_EQ(ini.ReadString("Glob", "LaunchNamePath", ""), (tmp_.path() + "bin/QuillonServer").toStdString());
    EXPECT_EQ(ini.ReadInteger("Glob", "InspIfCoreNotRunThenRestart", -1), 1);
    EXPECT_EQ(InspStartQuillonOrSrvPath, tmp_.path() + "bin/QuillonServer");

    // Only the address changes while connected: the connection is dropped. The remote check
    // never starts the collector, and a path that fails the test is not saved.
    page.ip = "127.0.0.2";
    // Mode 2 expects Quillon, so the QuillonServer path below fails the path test. startOrRestart
    // is still true from the first save, yet the key must be written as 0.
    page.desktop = 2;
    page.launchPath = tmp_.path() + "bin/QuillonServer";
    ASSERT_TRUE(CoreViewSaveOwn(QuillonViewIniFile, page, drop));
    EXPECT_TRUE(drop);
    EXPECT_EQ(ini.ReadInteger("Glob", "InspIfCoreNotRunThenRestart", -1), 0);
    EXPECT_EQ(ini.ReadInteger("Glob", "ViewStartDesktop", -1), 2);
    EXPECT_EQ(ini.ReadString("Glob", "LaunchNamePath", ""), (tmp_.path() + "bin/QuillonServer").toStdString());
    // The start path is rebuilt from the saved folder and the program of mode 2. No Quillon file
    // exists in that folder here, so the path is derived without requiring the file.
    EXPECT_EQ(InspStartQuillonOrSrvPath, tmp_.path() + "bin/Quillon");
    EXPECT_FALSE(InspIfCoreNotRunThenRestart);
    EXPECT_EQ(InspIpAdr, "127.0.0.2");
}

TEST_F(ViewModelTest, TheSharedFileIsReadAndOnlyTheViewersKeysWritten) {
    const QString path = QuillonServiceIniPath(CommonAppDataDir);
    TSharedPage missing = ReadSharedPage(path);
    EXPECT_FALSE(missing.usable);
    EXPECT_TRUE(missing.message.startsWith(U("Soubor s nastavením chybí.")));
    TQuillonServiceIni v;
    // Saving to a missing shared file is refused and logged, and must not create one.
    EXPECT_FALSE(CoreViewSaveServicePage(path, v));
    EXPECT_TRUE(log().contains(U("Neexistuje soubor : ") + path));
    EXPECT_FALSE(testsupport::fileExists(path));

    ASSERT_TRUE(testsupport::writeBytes(path, "[Inspektor]\r\nInspPort=8182\r\nSvcStartServer=1\r\n"));
    EXPECT_FALSE(ReadSharedPage(path).usable);  // StartCoreTout is required

    TQuillonServiceIni k;
    k.InspPort = 8182;
    k.StartCoreTout = 45;
    k.SvcStartServer = 1;
    k.Eml.EmlTo = "spravce@example.test";
    k.Eml.Password = "tajne-heslo";
    plat::IniFile ini(path);
    ASSERT_TRUE(WriteQuillonServiceIniKordel(ini, k));
    // Stored as a known restart time, 1:15, to show below that a save carrying -1 leaves it alone.
    ASSERT_TRUE(ini.WriteInteger("Inspektor", "InspAutoRestartTime", 75));
    const TSharedPage p = ReadSharedPage(path);
    ASSERT_TRUE(p.usable);
    EXPECT_EQ(p.startCoreTout, "45");
    EXPECT_EQ(p.program, "QuillonServer");
    EXPECT_TRUE(p.mailSummary.contains(U("Komu  :  spravce@example.test")));
    EXPECT_FALSE(p.mailSummary.contains("tajne"));
    EXPECT_EQ(EmlAdmin.Password, "tajne-heslo");  // the viewer's own test mail needs it

    // Starting from the values just read keeps the fields the page doesn't change.
    v = p.values;
    v.IdleCloseToAdminEml = true;
    v.InspAutoRestartTime = -1;  // "???????": not written
    EXPECT_TRUE(CoreViewSaveServicePage(path, v));
    TQuillonServiceIni back;
    ReadQuillonServiceIni(ini, back);
    EXPECT_TRUE(back.IdleCloseToAdminEml);
    EXPECT_EQ(back.InspAutoRestartTime, 75);
    EXPECT_EQ(back.InspPort, 8182);
}

TEST(ViewGrid, ReceivedLinesBecomeRowsOfTheStateWindows) {
    TGridRows rows;
    const std::vector<QString> header(7, "h");
    // The header stays as row 0, so the first line added brings the size to 2.
    GridReset(rows, header);
    // With firstField 1, column 0 gets the row number and the fields start in column 1; with 0
    // they start in column 0. Surplus fields are cut and short lines padded to the header's seven
    // columns. Rows pile up from case to case, so the numbers and sizes depend on the order.
    struct Case {
        AnsiString line;
        int firstField;
        std::vector<QString> row;  // the last row afterwards
        size_t rows;
    } cases[] = {
        {"a|b|c|d|e|f|g|h|i", 1, {"1", "a", "b", "c", "d", "e", "f"}, 2},  // nine fields: columns 1..6
        {"x", 1, {"2", "x", "", "", "", "", ""}, 3},
        {"Lis 1|Porucha|3|1|0|0|07:00", 0, {"Lis 1", "Porucha", "3", "1", "0", "0", "07:00"}, 4},
        {"", 0, {"4", "", "", "", "", "", ""}, 5},  // the line "1|": only its row number
    };
    for (const Case& c : cases) {
        GridAddRecvLi(rows, c.line, c.firstField);
        EXPECT_EQ(rows.size(), c.rows) << c.line;
        EXPECT_EQ(rows.back(), c.row) << c.line;
    }
    // The number before the first bar is the type and the remainder keeps its own bars; a prefix
    // that is no number gives -1.
    AnsiString rest;
    EXPECT_EQ(StateLineType("1|", rest), 1);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(StateLineType("2|Lis|Stav", rest), 2);
    EXPECT_EQ(rest, "Lis|Stav");
    EXPECT_EQ(StateLineType("x|y", rest), -1);

    // Colours of the states grid.
    TGridRows st = {{"h", "h", "h", "h", "h", "h", "h"},
                    {"Lis 1", "Porucha", "3", "1", "0", "0", "07:00"},
                    {"Lis 2", "Porucha", "3", "0", "0", "0", "07:00"}};
    // Row 1 has a 1 in column 3, so that cell is marked and the row isn't quiet. Row 2 has zeros
    // in columns 3 to 5 and is quiet, despite the 3 in column 2 and the time in column 6.
    EXPECT_TRUE(StateCellMarked(st, 1, 3));
    EXPECT_FALSE(StateCellMarked(st, 1, 2));  // only columns 3..6
    EXPECT_FALSE(StateRowQuiet(st, 1));
    EXPECT_TRUE(StateRowQuiet(st, 2));
    TGridRows ac = {{"h", "h", "h", "h"}, {"Lis 1", "Stav", "SMS", "Off"}};
    EXPECT_TRUE(ActionRowQuiet(ac, 1));
    EXPECT_FALSE(ActionRowQuiet(ac, 0));
}

TEST(ViewLogs, TrimmingKeepsTwoLinesFewerThanTheWindowShows) {
    // With 20 visible, 18 lines are kept: 19 loses 1 and 40 loses 22. Fewer lines than that give
    // 0, not a negative count.
    struct Case {
        int lines, visible, removed;
    } cases[] = {{19, 20, 1}, {18, 20, 0}, {40, 20, 22}, {5, 20, 0}};
    for (const Case& c : cases) EXPECT_EQ(LinesToTrim(c.lines, c.visible), c.removed) << c.lines;
    EXPECT_EQ(ScreenLinesToTrim(40, 30), 12);  // 28 remain
    EXPECT_EQ(ScreenLinesToTrim(20, 30), 0);
    // The quotient is about 20.4; a partly visible line isn't counted.
    EXPECT_EQ(VisibleLineCount(300, 12), 20);  // 300 / 14.7
    std::array<bool, 10> on;
    on.fill(true);
    EXPECT_EQ(ViewTabStops(on), (std::array<int, 10>{100, 180, 180, 300, 400, 472, 512, 544, 592, 752}));
    // Switching a column off sets its own stop to 0 and moves later ones left by its width: 180 -
    // 100 = 80, so stop 3 goes from 300 to 220.
    on[1] = false;
    EXPECT_EQ(ViewTabStops(on)[3], 220);
    EXPECT_EQ(ViewTabStops(on)[1], 0);
}

}  // namespace
