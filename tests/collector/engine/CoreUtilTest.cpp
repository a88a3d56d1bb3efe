// The engine's shared helpers: the supervision list lines from the engine tables, the error
// self-test behind its setting, the end of a run in Quillon.ini, notes, activities by name and
// the folding of diacritics.
#include "collector/engine/uCoreUtil.h"

#include "collector/engine/uCoreEval.h"
#include "collector/engine/uCoreInspLink.h"
#include "common/uDataLink.h"
#include "common/uVersionUtils.h"
#include "common/udmDbAdoGlob.h"
#include "platform/IniFile.h"
#include "tests/collector/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Copies InspLiArr into a plain vector so that a whole list can be compared with one braced value.
// It takes no lock, so it belongs on the thread that made the fill, after the fill has returned.
std::vector<std::string> lines() { return {InspLiArr.begin(), InspLiArr.end()}; }

// Workplaces "Lis 1" and "Lis 2", activities Drill (D+/D-, begin limit) and Ident (I+/I-), the
// clock at 2024-03-15 07:15:02, Quillon.ini open.
class CoreUtilTest : public enginetest::EngineTest {
protected:
    // The folder is made before the ini file in it is opened. The switches are set here to known
    // values, and a test that needs another state changes them itself after this has run.
    void SetUp() override {
        EngineTest::SetUp();
        QDir().mkpath(CfgGlobDirX);
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
        for (const char* name : {"Lis 1", "Lis 2"}) aTvkCore.emplace_back().ModulName = name;
        aActCfg.push_back({"Drill", "D+", "D-", 8, 5});
        TActCfgRec ident{"Ident", "I+", "I-"};
        ident.ActTypSrv = 2;
        aActCfg.push_back(ident);
        // The end code for identifiers. The 'I', 'E' cases of ActivitiesBeginAndEndByName depend
        // on it.
        IdentAnyEndStr = "IE";
        ErrTestSw = true;
        StopMonitoringGo = false;
        InspTickStopOn = false;
        TempFiWriOff = false;
    }
    // These switches are globals that outlive the fixture, so a value left by one test would reach
    // the next. MaxDateTime in InspRestartNext means that no restart is announced, which list 9
    // shows as "-".
    void TearDown() override {
        InspRestartNext = MaxDateTime;
        StopMonitoringGo = false;
        InspTickStopOn = false;
        TempFiWriOff = false;
        EngineTest::TearDown();
    }
    // Reads the file from disk and not through IniFiCore, so a check sees what was really written
    // out.
    std::string quillonIni() const { return readBytes(CfgGlobDirX + "Quillon.ini"); }
    // Joins the lines that one call of screen() returns. Tests that look for a new line first call
    // screen() and drop the result, so that older lines cannot satisfy the check.
    std::string screenText() {
        std::string all;
        for (const TCoreLmScrRec& l : screen()) all += l.S + "\n";
        return all;
    }

    // Tests set its onLauncher callback to choose the supervisor name that list 10 shows, or to
    // make the lookup throw.
    enginetest::FakeInspLink link_;
};

// ---- List lines ----

TEST_F(CoreUtilTest, StateAndActionLinesShowWhatRunsOrChangedInTheLastMinute) {
    // All change times are offsets from this one value. With the clock at 07:15:02, an hour back
    // prints as 6:15:02 and 30 seconds back as 7:14:32.
    const TDateTime now = Now();
    {
        std::lock_guard g(csRunTables);
        auto stt = [](const char* name, bool on, bool toOn, bool toOff, int cnt, TDateTime cha) {
            TSttWorkType s;
            s.SttName = name;
            s.TvkName = "Lis 1";
            s.FromBegToEndOn = on;
            s.SwapToOn = toOn;
            s.SwapToOff = toOff;
            s.SwapCnt = cnt;
            s.SttShowCha = cha;
            return s;
        };
        // One state for each reason to be listed: Porucha is on and Odpocet is about to go off, so
        // both appear although their change is an hour old. Konec is off but changed 30 seconds
        // ago. Davno changed 61 seconds ago, just past the minute, and must be missing. A count of
        // 0 prints as a blank, the 3 of Odpocet as a number.
        aSttWork = {stt("Porucha", true, false, false, 0, now - 3600 * OneSecond),
                    stt("Odpocet", false, false, true, 3, now - 3600 * OneSecond),
                    stt("Konec", false, false, false, 0, now - 30 * OneSecond),
                    stt("Davno", false, false, false, 0, now - 61 * OneSecond)};
        auto aon = [](const char* name, int calls, int res, TDateTime cha) {
            TAonWorkRec a;
            a.AonName = name;
            a.TvkName = "Lis 1";
            a.SttName = "Porucha";
            a.AonCallCnt = calls;
            a.AonResNo = res;
            a.AonInfoStr = "info";
            a.AonShowCha = cha;
            return a;
        };
        // SMS is listed for its two calls in spite of its age, Mail for its change 10 seconds ago
        // with "Off" in place of a zero count. Results 0, 1 and -1 print as OK, Err and "-". Stare
        // has no calls and is 61 seconds old, so it drops out.
        aAonWork = {aon("SMS", 2, 0, now - 3600 * OneSecond), aon("Mail", 0, 1, now - 10 * OneSecond),
                    aon("Kod", 1, -1, now), aon("Stare", 0, 0, now - 61 * OneSecond)};
    }
    // Tag 6 gives both tables in one list, the states first. The leading 1 or 2 tells a state line
    // from an action line.
    InspListLinesFill(6);
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "1|Lis 1|Porucha| |0|1|0|6:15:02",
                           "1|Lis 1|Odpocet|3|1|0|0|6:15:02",
                           "1|Lis 1|Konec| |0|0|0|7:14:32",
                           "2|Lis 1|Porucha|SMS|2|OK|info|6:15:02",
                           "2|Lis 1|Porucha|Mail|Off|Err|info|7:14:52",
                           "2|Lis 1|Porucha|Kod|1|-|info|7:15:02",
                       }));
}

// Fills the run and client tables with hand-made records, then asks for one list after another by
// its tag and compares all lines, so a missing, extra or reordered line fails too.
TEST_F(CoreUtilTest, ListLinesOfRunsClientsProgramAndSystem) {
    const TDateTime now = Now();
    {
        std::lock_guard g(csRunTables);
        TActWorkRec w;
        w.W_ActID = 3;
        w.ActName = "Drill";
        w.TvkName = "Lis 1";
        w.BeginTime = EncodeDateTime(2024, 3, 15, 6, 0, 0, 0);
        w.TOutEndTime = EncodeDateTime(2024, 3, 15, 14, 0, 0, 0);
        w.TOutBegTime = EncodeDateTime(2024, 3, 15, 6, 5, 0, 0);
        w.TOutBegSw = true;
        aActWork.push_back(w);
        w.W_ActID = 4;
        w.RecFree = true;  // ended: not listed
        aActWork.push_back(w);
        w.W_ActID = 5;
        w.RecFree = false;
        // TOutBegTime still holds 06:05 from the first record, yet the last column must be "-":
        // the switch decides, not the time. MaxDateTime on the next line is printed in full as
        // 9999-12-31 23:59:59.
        w.TOutBegSw = false;
        w.TOutEndTime = MaxDateTime;
        aActWork.push_back(w);
    }
    {
        std::lock_guard g(csHttpGetCli);
        THttpGetCliRec c;
        c.IpAdr = "127.0.0.5";
        c.LastGet = "name=Log240315.tvkd&size=0";
        // 1250 ms before 07:15:02 is 07:15:00.750. The line shows 7:15:00, so the fraction is cut
        // and not rounded, and "run 01.250" is the time from the start of the request until now.
        c.LGetTime = now - 1250 * OneMillisecond;
        c.LGetRun = true;
        aHttpGetCli.push_back(c);
        c.LGetRun = false;
        c.LGetRes = true;
        c.LGetTime = now - 60 * OneSecond;
        // For a finished request the duration runs from LGetTime to GetTiEnd and not to the
        // present, hence 00.250 although it began a minute ago.
        c.GetTiEnd = c.LGetTime + 250 * OneMillisecond;
        c.EqGetCntX = 2;
        aHttpGetCli.push_back(c);
        c.LGetRes = false;
        // A count of 1 adds nothing to the line, while the 2 above gave "/Eq:2". RunBreak shows in
        // the same place as "/Br:3".
        c.EqGetCntX = 1;
        c.RunBreak = 3;
        aHttpGetCli.push_back(c);
    }
    ComputerName = "dilna-pc";
    Application_ExeNameStr = "/opt/velkaro/Quillon";
    link_.onLauncher = [] { return AnsiString("QuillonService"); };
    // The version comes from the same helper the program has, so the expected line need not be
    // edited when the version changes.
    QString v;
    ASSERT_TRUE(GetFileVersionStr(v));
    const std::string version = v.toStdString();

    struct Case {
        int tag;
        std::vector<std::string> lines;
    } cases[] = {
        {7, {"3|Drill|Lis 1|2024-03-15 06:00:00|2024-03-15 14:00:00|2024-03-15 06:05:00",
             "5|Drill|Lis 1|2024-03-15 06:00:00|9999-12-31 23:59:59|-"}},
        {8, {"127.0.0.5|15.03.2024 7:15:00|run 01.250|name=Log240315.tvkd&size=0",
             "127.0.0.5|15.03.2024 7:14:02|OK 00.250/Eq:2|name=Log240315.tvkd&size=0",
             "127.0.0.5|15.03.2024 7:14:02|err 00.250/Br:3|name=Log240315.tvkd&size=0"}},
        {9, {"/opt/velkaro/Quillon", version, "", "-"}},
        {10, {"dilna-pc", An(Application_DefDataDir), An(CfgGlobDirX), "QuillonService"}},
        {5, {}},
        {11, {}},
    };
    for (const Case& c : cases) {
        // The leftover line proves that each fill starts by emptying the list. Without it, tags 5
        // and 11, which give no lines, would pass even if the call did nothing.
        InspLiArr = {"left over"};
        InspListLinesFill(c.tag);
        EXPECT_EQ(lines(), c.lines) << c.tag;
    }

    // The announced daily restart, and a supervisor lookup that fails.
    InspRestartNext = EncodeDateTime(2024, 3, 16, 3, 10, 0, 0);
    InspListLinesFill(9);
    EXPECT_EQ(InspLiArr.back(), "16.03.2024 3:10:00");
    // The exception must stay inside the fill: the name is replaced by "err" and the call still
    // returns normally.
    link_.onLauncher = []() -> AnsiString { throw std::runtime_error("gone"); };
    InspListLinesFill(10);
    EXPECT_EQ(InspLiArr.back(), "err");
}

// ---- Error test ----

TEST_F(CoreUtilTest, ErrorTestsRunOnlyWhenSwitchedOnAndOnlyForTheirLetter) {
    ErrTestSw = false;
    // With the setting off even the valid letters must neither throw nor set a flag. What remains
    // is the line in the error log that names the setting.
    for (const char* letter : {"A", "R", "P", "F"}) EXPECT_NO_THROW(ErrorTestCmd(letter)) << letter;
    EXPECT_FALSE(StopMonitoringGo);
    EXPECT_FALSE(TempFiWriOff);
    EXPECT_TRUE(contains(errLog(), cp("testy chyb nejsou zapnuty (Kordel.ini [Glob] ErrTestSw)")));

    ErrTestSw = true;
    // The command has to match exactly: lower case, an empty text and two letters together are all
    // ignored, even with the setting on.
    for (const char* letter : {"X", "a", "", "AR"}) EXPECT_NO_THROW(ErrorTestCmd(letter)) << letter;
    EXPECT_FALSE(StopMonitoringGo);
    EXPECT_THROW(ErrorTestCmd("A"), EAccessViolation);
    // Written as try and catch because the message is checked as well as the type, which
    // EXPECT_THROW cannot do.
    try {
        ErrorTestCmd("R");
        ADD_FAILURE() << "R raised nothing";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Exception - Error Test");
    }
    // Called twice to show that "P" sets the flag and does not toggle it, unlike "!" below. A
    // second call must leave the stop in force.
    ErrorTestCmd("P");
    ErrorTestCmd("P");
    EXPECT_TRUE(StopMonitoringGo);

    // "!" toggles the tick stop and the hidden button follows.
    ErrorTestCmd("!");
    EXPECT_TRUE(InspTickStopOn);
    ErrorTestCmd("!");
    EXPECT_FALSE(InspTickStopOn);
    // The window was told of both changes, once each and in this order.
    EXPECT_EQ(win_.tickStop, (std::vector<bool>{true, false}));
}

// "F" stops the day-log writing so that the watchdog restarts the program: the records wait
// instead of being reported written and lost, the screen and the error log say so every minute,
// and the program's end writes what waited.
TEST_F(CoreUtilTest, StoppedDayLogWritingIsShownAndLosesNothing) {
    // This record is written before the stop, so the day file must hold it alone until the end of
    // the run, while "b" waits in memory.
    AddToTempFile("\"a\";");
    ErrorTestCmd("F");
    EXPECT_TRUE(TempFiWriOff);
    EXPECT_TRUE(contains(errLog(), cp("Test co zamezí ulkádání do souborů")));
    const uint32_t writes = WriCnt;
    // The caller gets a result of its own for a record that was kept back, so it cannot take it
    // for a written one.
    EXPECT_EQ(AddToTempFile("\"b\";"), dlrWriteOff);
    EXPECT_EQ(WriCnt, writes);  // the watchdog sees no write
    EXPECT_EQ(DayFilePendingCount(), 1u);
    EXPECT_EQ(readBytes(LogTempDir + "Log240315.tvkd"), "\"a\";\r\n");

    // Empties the screen lines gathered so far, so that the notice found below comes from
    // ErrorTestNotice and not from the test command itself.
    screen();
    ErrorTestNotice();
    const std::string notice = cp("!!! Test chyb: záznamy se neukládají do souborů");
    EXPECT_TRUE(contains(screenText(), notice));
    EXPECT_EQ(testsupport::countOf(errLog(), notice), 2u);  // at the test and now

    // The end of a run that monitored moves the temporary file into the data folder.
    CoreTimerThr = std::make_unique<enginetest::FakeThread>("timer", log_);
    // Must be set before AppCore_Free, since the move into the data folder belongs to the end of a
    // run that monitored. The check after it also fixes the order: "a" from the file, then the
    // waiting "b".
    MonitorStt = 2;
    AppCore_Free();
    EXPECT_FALSE(TempFiWriOff);
    EXPECT_EQ(DayFilePendingCount(), 0u);
    EXPECT_TRUE(contains(readBytes(LogDataDir + "Log240315.tvkd"), "\"a\";\r\n\"b\";\r\n"));
    screen();
    ErrorTestNotice();
    EXPECT_FALSE(contains(screenText(), notice));
}

// "D" queues a `log` row and inserts a WorkReports row at once, each step in the error log; an
// insert the database refuses is reported, not called OK.
TEST_F(CoreUtilTest, DatabaseWriteTestReportsEachStep) {
    const QString file = tmp_.file("tarvex.sqlite");
    CfgNameDB = tmp_.file("Tarvex.udl");
    ASSERT_TRUE(WriteDataLinkFile(CfgNameDB, TDataLink{"SQLite", file, {}, {}, {}}));
    // The engine release frees the module.
    dmDbAdoGlob = new TdmDbAdoGlob();
    ASSERT_EQ(dmDbAdoGlob->CreateTables(), "");
    DataToDB = true;
    // Left off on purpose: the log must say that this setting is off, and the test row still goes
    // into WorkReports.
    WorkRepToDB = false;
    {
        std::lock_guard g(csDbLogRec);
        // Drops rows queued earlier, so that the size of 1 below counts the row from this command
        // alone.
        aDbLogRec.clear();
    }
    ErrorTestCmd("D");
    const std::string log = errLog();
    for (const char* step : {"Test zápisu do databáze :", "Volání AddToDbThrLog OK", "WorkRepToDB není zapnuto",
                             "Volání AddToDbWorkReports OK"})
        EXPECT_TRUE(contains(log, cp(step))) << step;
    EXPECT_FALSE(contains(log, cp("Použití databází není zapnuto")));
    {
        std::lock_guard g(csDbLogRec);
        ASSERT_EQ(aDbLogRec.size(), 1u);
        EXPECT_EQ(aDbLogRec[0].nm, "Test1");
        EXPECT_EQ(aDbLogRec[0].Tp1, 1);
        EXPECT_EQ(aDbLogRec[0].Tp2, "99");
        aDbLogRec.clear();
    }
    {
        // A second connection under its own name reads the file independently of the module under
        // test. The inner block ends the life of both the query and the database object before
        // removeDatabase, which Qt requires for a connection to be released properly.
        QSqlDatabase check = QSqlDatabase::addDatabase("QSQLITE", "coreutil-check");
        check.setDatabaseName(file);
        ASSERT_TRUE(check.open());
        QSqlQuery q(check);
        ASSERT_TRUE(q.exec("SELECT StNo, WorkID, Who, DurSec FROM WorkReports"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), -2);
        EXPECT_EQ(q.value(1).toInt(), 1);
        EXPECT_EQ(q.value(2).toString(), "Test2");
        EXPECT_EQ(q.value(3).toInt(), -60);
        EXPECT_FALSE(q.next());
    }
    QSqlDatabase::removeDatabase("coreutil-check");

    // A database that cannot be reached.
    delete static_cast<TdmDbAdoGlob*>(dmDbAdoGlob);
    // SQLite creates a missing file but not a missing folder, so opening this path fails.
    ASSERT_TRUE(WriteDataLinkFile(CfgNameDB, TDataLink{"SQLite", tmp_.file("missing/x.sqlite"), {}, {}, {}}));
    dmDbAdoGlob = new TdmDbAdoGlob();
    DataToDB = false;
    ErrorTestCmd("D");
    // The error log only grows here, so cutting off the length read earlier leaves the lines of
    // the second command. Otherwise the "OK" of the first one would spoil the last check.
    const std::string after = errLog().substr(log.size());
    EXPECT_TRUE(contains(after, cp("Použití databází není zapnuto")));
    EXPECT_TRUE(contains(after, "Exc2:"));
    EXPECT_FALSE(contains(after, "AddToDbWorkReports OK"));
}

// ---- Running activities ----

TEST_F(CoreUtilTest, TheEndOfARunErasesItsSectionAndRenewsTheLowMark) {
    // The low mark is the first run left in table order, or the counter when none is left. From
    // {4, 9}, ending 4 writes 9 and ending 9 writes 4. After a wrap {9998, 2} ending 2 writes
    // 9998, although the counter stands at 2. An unknown number writes no mark and erases no
    // section.
    struct Case {
        const char* name;
        std::vector<int32_t> running;  // run numbers in table order
        int32_t end;
        int32_t counter;
        int32_t lowMark;              // -1: not written
        std::vector<int32_t> left;    // sections left
    } cases[] = {
        {"the only run: the counter", {7}, 7, 7, 7, {}},
        {"the first of two: the second", {4, 9}, 4, 9, 9, {9}},
        {"a later one: the first stays the mark", {4, 9}, 9, 9, 4, {4}},
        {"after the counter wrapped: table order", {9998, 2}, 2, 2, 9998, {9998}},
        {"an unknown run: nothing", {4}, 5, 5, -1, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ini object is released before its file is deleted and then opened anew, so an
        // ActLowID from the previous case cannot pass for a result of this one.
        IniFiCore.reset();
        QFile::remove(CfgGlobDirX + "Quillon.ini");
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
        {
            std::lock_guard g(csRunTables);
            aActWork.clear();
            ActWorkID = c.counter;
            for (int32_t id : c.running) {
                TActWorkRec w;
                w.W_ActID = id;
                w.ActName = "Drill";
                w.TvkName = "Lis 1";
                aActWork.push_back(w);
                IniFiCore->WriteString("ActWorkID - " + std::to_string(id), "ActName", "Drill");
            }
        }
        ActWorkEraseFromIniUpdLowID(c.end);
        // The default of -1 is no valid run number, so it tells a mark that was not written from
        // one that was.
        EXPECT_EQ(IniFiCore->ReadInteger("Glob", "ActLowID", -1), c.lowMark);
        std::vector<int32_t> left;
        for (int32_t id : c.running)
            if (IniFiCore->SectionExists("ActWorkID - " + std::to_string(id))) left.push_back(id);
        EXPECT_EQ(left, c.left);
        int idx;
        // The table must agree with the file: the search by name finds the run whose section is
        // left, and gives -1 when there is none.
        EXPECT_EQ(ActWorkFindByName("Lis 1", "Drill", idx), c.left.empty() ? -1 : c.left.back());
    }
}

// The timer thread ends expired runs while codes begin and end runs and the main thread lists
// them: the table, the counter and Quillon.ini stay consistent (run under ThreadSanitizer).
TEST_F(CoreUtilTest, RunEndsFromTheTimerThreadShareTheTablesSafely) {
    std::atomic<bool> done{false};
    std::thread timer([&] {
        while (!done) {
            // The numbers are gathered under the lock and the runs ended after it is released, so
            // the main thread can get in between the two steps. That is harmless to the list,
            // because until the join no other thread ends a run on "Lis 2".
            std::vector<int32_t> ids;
            {
                std::lock_guard g(csRunTables);
                for (const TActWorkRec& w : aActWork)
                    if (!w.RecFree && w.TvkName == "Lis 2") ids.push_back(w.W_ActID);
            }
            for (int32_t id : ids) ActWorkEraseFromIniUpdLowID(id);
        }
    });
    // Each turn begins a run on "Lis 2", which is left to the timer thread, and both begins and
    // ends one on "Lis 1". The list in between reads the table while the other thread may be
    // changing it.
    for (int i = 0; i < 40; ++i) {
        EvalAndBarStrToLog(1, -1, "D+", -1);
        EvalAndBarStrToLog(0, -1, "D+", -1);
        InspListLinesFill(7);
        EvalAndBarStrToLog(0, -1, "D-", -1);
    }
    done = true;
    // The loop can stop before the last "Lis 2" run was seen, so what is left is ended below, once
    // a single thread remains.
    timer.join();
    {
        std::lock_guard g(csRunTables);
        for (const TActWorkRec& w : aActWork)
            if (w.TvkName == "Lis 2" && !w.RecFree) ActWorkEraseFromIniUpdLowID(w.W_ActID);
    }
    InspListLinesFill(7);
    EXPECT_EQ(lines(), std::vector<std::string>{});
    // A begin on "Lis 2" before its run was ended continues that run: 40 to 80 runs.
    EXPECT_GE(ActWorkID, 40);
    // The 40 turns give 40 runs on "Lis 1" for certain, and "Lis 2" adds at most one for each
    // turn.
    EXPECT_LE(ActWorkID, 80);
    EXPECT_EQ(quillonIni().find("ActWorkID - "), std::string::npos);
    // With no run left the low mark equals the counter, as in the first case of the test above.
    EXPECT_EQ(IniFiCore->ReadInteger("Glob", "ActLowID", -1), ActWorkID);
}

// ---- Notes and activities by name ----

TEST_F(CoreUtilTest, NotesGoToTheTemporaryDayFileOnlyForAKnownWorkplace) {
    // Both entries for notes are held to the same rules. A given hour replaces the clock: "7" is
    // stored as 07:01:00, an empty one as 07:15:02. For an unknown workplace nothing is written or
    // mailed, and the refusal on the screen also names the hour if there was one.
    struct Case {
        const char* name;
        bool api;
        const char* tvk;
        const char* hour;
        bool written;
        const char* time;    // the record's time field
        const char* screen;  // the screen line after the date
    } cases[] = {
        {"barcode", false, "Lis 2", "", true, "07:15:02", " poznámka od=Lis 2,  Text=#pozor"},
        {"peer at an hour", true, "Lis 1", "7", true, "07:01:00", " poznámka od=Lis 1,  Text=#pozor"},
        {"unknown barcode", false, "Pila", "", false, "", " Nelze vytvořit poznámku z :Pila , #pozor"},
        {"unknown peer", true, "Pila", "9", false, "", " Nelze vytvořit poznámku z :Pila , 9 , #pozor"},
    };
    NoteToEmlPre = "#";  // these notes are e-mailed too
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a day file, so an empty read afterwards means that this very
        // call wrote nothing.
        QFile::remove(LogTempDir + "Log240315.tvkd");
        screen();
        size_t mails;
        {
            std::lock_guard g(csEml);
            // The mail queue is not emptied between cases, so its growth is checked and not its
            // size.
            mails = aEml.size();
        }
        const bool ok = c.api ? ApiNoteToLog(c.tvk, c.hour, "#pozor") : BarNoteToLog(c.tvk, "#pozor");
        {
            std::lock_guard g(csEml);
            EXPECT_EQ(aEml.size(), mails + (c.written ? 1 : 0));
        }
        EXPECT_EQ(ok, c.written);
        const std::string file = readBytes(LogTempDir + "Log240315.tvkd");
        if (c.written) {
            // rfind with position 0 tests only the beginning of the file, so the fields after the
            // workplace are left open.
            EXPECT_EQ(file.rfind(std::string("\"") + c.time + "\";\"7\";\"1\";\"" + c.tvk + "\";", 0), 0u) << file;
        } else {
            EXPECT_EQ(file, "");
        }
        const std::vector<TCoreLmScrRec> s = screen();
        ASSERT_EQ(s.size(), c.written ? 2u : 1u);  // and the e-mail's line
        // Skips the 20 characters in front of the text, which hold the date and time.
        EXPECT_EQ(s[0].S.substr(20), cp(c.screen));
        EXPECT_EQ(s[0].Color, c.written ? 0xC0DCC0 : clScrRed);
    }
}

TEST_F(CoreUtilTest, ActivitiesBeginAndEndByName) {
    struct Case {
        char kind, dir;
        const char* name;
        const char* attr;                  // the attribute for the peer
        std::vector<std::string> running;  // "workplace activity" after the call
    } cases[] = {
        {'O', 'B', "Drill", "", {"Lis 1 Drill"}},
        {'I', 'B', "Ident", "", {"Lis 1 Drill", "Lis 1 Ident"}},
        {'O', 'E', "Drill", "", {"Lis 1 Ident"}},
        {'O', 'B', "Nikdo", "OperName=\"???\" ", {"Lis 1 Ident"}},
        {'X', 'E', "Nikdo", "XXXName=\"???\" ", {"Lis 1 Ident"}},
        // Any identifier ends with the installation's end code, whatever the name.
        {'I', 'E', "a|b", "", {}},
        {'I', 'E', "Nikdo", "IdentName=\"???\" ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + c.dir + c.name);
        // Starts with a text so that a successful call is seen to clear the attribute and not
        // merely to leave it alone.
        AnsiString attr = "left over";
        ActBegEndCodeToBar(c.kind, c.dir, c.name, 0, -1, attr);
        EXPECT_EQ(attr, c.attr);
        std::vector<std::string> running;
        // Taken after the call has returned and held to the end of the turn, so the table cannot
        // change while it is read.
        std::lock_guard g(csRunTables);
        for (const TActWorkRec& w : aActWork)
            if (!w.RecFree) running.push_back(w.TvkName + " " + w.ActName);
        EXPECT_EQ(running, c.running);
    }
}

// ---- Text ----

TEST(FoldDiacriticsTest, LettersLoseTheirMarksAndNothingElseMoves) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"ěščřžýáíéúůťďňó ĚŠČŘŽÝÁÍÉÚŮŤĎŇÓ", "escrzyaieuutdno ESCRZYAIEUUTDNO"},
        {"Příliš žluťoučký kůň úpěl ďábelské ódy", "Prilis zlutoucky kun upel dabelske ody"},
        // Letters whose stroke is no mark of their own stay as they are.
        {"Łódź, Đakovo, łđ, Größe 12,5 °C", "Łodz, Đakovo, łđ, Große 12,5 °C"},
        {"!!! Nelze spustit HTTP server na portu 8181\t|", "!!! Nelze spustit HTTP server na portu 8181\t|"},
        // A letter with two marks gives its base letter and leaves the next character alone.
        {"ǖx ṻy", "ux uy"},
    };
    for (const Case& c : cases) {
        // The comparison is made on QString because sizes there count UTF-16 units. In UTF-8 "ě"
        // takes two bytes and "e" one, so the lengths would differ even for a correct result.
        const QString in = QString::fromUtf8(c.in);
        const QString out = FoldDiacritics(in);
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
        // Folding must replace one unit by one unit, so that a position in the text means the same
        // before and after. "ǖx" has to give "ux" with the x still second.
        EXPECT_EQ(out.size(), in.size()) << c.in;
    }
}

}  // namespace
