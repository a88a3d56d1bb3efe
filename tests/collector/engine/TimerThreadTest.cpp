/*
 * Checks what a pass of the timer thread does to the shared tables, the screen log, the day files
 * and the program's flags. Most tests move the injected clock and call ThrTimProc on their own
 * thread, so a step that depends on time happens in a known pass. Records are first added to a
 * temporary day file, and a pass moves them to the data folder about every 20 seconds, which is
 * why some checks read both files. Busy locks and files are imitated by helpers that hold them
 * from elsewhere. The last test uses the running thread with its start, stop and wake-up.
 */
#include "tests/collector/engine/EngineTestSupport.h"

#include "tests/support/FlockHolder.h"
#include "collector/engine/uCorePutAct.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uLogFiles.h"
#include "platform/IniFile.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using enginetest::EngineTest;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

using testsupport::FlockHolder;

// A lock held by another thread until released.
template <typename M>
class HeldElsewhere {
public:
    // Returns once the other thread really owns the lock. A second thread is needed because the
    // mutexes concerned are recursive: if the test's own thread held one, a pass called on that
    // thread would get it again and would not be blocked.
    explicit HeldElsewhere(M& m) {
        t_ = std::thread([this, &m] {
            std::lock_guard held(m);
            std::unique_lock l(x_);
            held_ = true;
            cv_.notify_all();
            // Waiting gives up x_ but keeps m, so the constructor can go on while the lock stays
            // held. The predicate covers wake-ups without a reason and a release that came before
            // the wait.
            cv_.wait(l, [this] { return release_; });
        });
        std::unique_lock l(x_);
        cv_.wait(l, [this] { return held_; });
    }
    ~HeldElsewhere() {
        {
            // The inner block frees x_ before the join; the other thread needs x_ to return from
            // its wait, so joining with it held would never end. After the join m is free again,
            // so the next pass can take it.
            std::lock_guard l(x_);
            release_ = true;
        }
        cv_.notify_all();
        t_.join();
    }

private:
    // Declared first, so it is constructed before the mutex, the condition variable and the flags.
    // The thread is therefore started in the constructor's body, when the members it uses exist.
    std::thread t_;
    std::mutex x_;
    std::condition_variable cv_;
    bool held_ = false, release_ = false;
};

using testsupport::countOf;

// A record with fixed middle fields; the text, in the sixth field, is what the tests search for to
// see which file a record ended up in.
std::string rec(const char* time, const char* text) {
    return std::string("\"") + time + "\";\"1\";\"07\";\"-\";\"-\";\"" + text + "\";";
}

class TimerThreadTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CoreTimerServicesReset();
        // The globals outlive a test, so they are reset on both sides: here against what other
        // tests left, and in TearDown for those that follow.
        resetGlobals();
        MonitorStt = 2;
        // Without workplaces, a notice appears when this time is more than a minute old; starting
        // at the present keeps it out of unrelated tests.
        CommAliveTime = Now();
        QDir().mkpath(LogTempDir);
        QDir().mkpath(LogDataDir);
        thr_ = std::make_unique<TCoreTimerThr>(false);
    }
    void TearDown() override {
        thr_.reset();
        CoreTimerServicesReset();
        resetGlobals();
        EngineTest::TearDown();
    }
    static void resetGlobals() {
        AutoActAdded = RaiseExceptTestGo = AppTerminateGo = PutActAnyChGo = false;
        NextInspCountTime = MaxDateTime;
        EvtSttUpdateGo = ActRunUpdateGo = false;
        PutActThrSet(nullptr);
        // A value no count can have, so a test can tell that the counters were never computed.
        InspTvkAll = -1;
    }
    // The default step of 250 ms is far below the 20 seconds between file moves, so a few plain
    // passes do not cause a move by themselves.
    void pass(int ms = 250) {
        clock_.advanceMs(ms);
        thr_->ThrTimProc();
    }
    void passAt(TDateTime t) {
        clock_.set(t);
        thr_->ThrTimProc();
    }
    TModulRec& addTvk(const char* utf8Name, int conMode = 0) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = cp(utf8Name);
        r.ConMode = conMode;
        r.ReWriBeginDT = Now();
        return r;
    }
    std::string screenText() {
        std::string all;
        // Tests rely on getting just the lines written since the last call: a text found once and
        // then zero times was not written again.
        for (const auto& l : screen()) all += l.S + "\n";
        return all;
    }
    std::string tempFile() const { return readBytes(TempDayLogPath()); }

    std::unique_ptr<TCoreTimerThr> thr_;
    enginetest::BeepCounter beepCounter_;
};

// ---- Day change and the move of the temporary day files ----

TEST_F(TimerThreadTest, RecordsOfTheOldDayStillWaitingAtMidnightReachTheOldDayFile) {
    clock_.set(EncodeDateTime(2024, 3, 15, 23, 59, 40, 0));
    // Made anew after the clock was set, so that its first pass belongs to this evening and not to
    // the time of SetUp.
    thr_ = std::make_unique<TCoreTimerThr>(false);
    pass();  // the first pass moves at once and names today
    EXPECT_EQ(YYMMDDNow.get(), "240315");

    // The first move was at 23:59:40.250, so the next is due at 00:00:00.250. The passes at
    // 23:59:59.900 and 00:00:00.100 come too early for it, but the second one already changes the
    // day, which leaves records of two days waiting side by side.
    clock_.set(EncodeDateTime(2024, 3, 15, 23, 59, 50, 0));
    ASSERT_EQ(AddToTempFile(rec("23:59:50", "old")), 0);
    passAt(EncodeDateTime(2024, 3, 15, 23, 59, 59, 900));
    EXPECT_EQ(YYMMDDNow.get(), "240315");
    passAt(EncodeDateTime(2024, 3, 16, 0, 0, 0, 100));
    EXPECT_EQ(YYMMDDNow.get(), "240316");
    ASSERT_EQ(AddToTempFile(rec("00:00:00", "new")), 0);
    EXPECT_TRUE(QFile::exists(LogTempDir + "Log240315.tvkd"));

    passAt(EncodeDateTime(2024, 3, 16, 0, 0, 0, 350));  // 20 s after the first move
    const std::string oldDay = readBytes(LogDataDir + "Log240315.tvkd");
    const std::string newDay = readBytes(LogDataDir + "Log240316.tvkd");
    EXPECT_EQ(countOf(oldDay, "\"old\""), 1u);
    EXPECT_EQ(countOf(oldDay, "\"new\""), 0u);
    EXPECT_EQ(countOf(newDay, "\"new\""), 1u);
    // Finding the header at position 0 shows that the new day's file was created with it and not
    // just appended to.
    EXPECT_EQ(newDay.rfind(DayLogHeaderText(), 0), 0u);
    EXPECT_TRUE(QDir(LogTempDir).entryList(QDir::Files).isEmpty());
}

class TimerThreadBusyTest : public TimerThreadTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TimerThreadBusyTest, AMoveSkippedForAHeldLockIsTriedAgainOnTheNextPass) {
    // The first pass moves at once and starts the 20-second rhythm, so the record added next waits
    // for a later move.
    pass();
    ASSERT_EQ(AddToTempFile(rec("07:15:03", "a")), 0);
    {
        std::unique_ptr<HeldElsewhere<std::recursive_timed_mutex>> xml;
        std::unique_ptr<HeldElsewhere<std::recursive_mutex>> temp;
        if (std::string(GetParam()) == "DataXml")
            xml = std::make_unique<HeldElsewhere<std::recursive_timed_mutex>>(csDataXml);
        else
            temp = std::make_unique<HeldElsewhere<std::recursive_mutex>>(csTempFile);
        // Just past the 20 seconds, so the move is due and the held lock is the one reason for the
        // file to stay.
        pass(20001);
        EXPECT_TRUE(QFile::exists(TempDayLogPath()));
    }
    // Only 250 ms later: a move skipped for a lock stays due, unlike one that failed on the file,
    // which waits for another 20 seconds.
    pass();
    EXPECT_FALSE(QFile::exists(TempDayLogPath()));
    EXPECT_EQ(countOf(readBytes(DataDayLogPath()), "\"a\""), 1u);
    pass();  // the regular 20-second rhythm again
    ASSERT_EQ(AddToTempFile(rec("07:15:04", "b")), 0);
    pass();
    EXPECT_TRUE(QFile::exists(TempDayLogPath()));
}

INSTANTIATE_TEST_SUITE_P(Locks, TimerThreadBusyTest, ::testing::Values("DataXml", "TempFile"));

TEST_F(TimerThreadTest, ADayFileHeldByAnotherProgramIsRetriedEveryTwentySecondsAndElevenFailuresEndTheProgram) {
    pass();
    // Puts a record into the data file directly, so that the file exists and can be locked by the
    // holder.
    ASSERT_EQ(AddToDataFile(rec("07:00:00", "earlier"), Now()), 0);
    ASSERT_EQ(AddToTempFile(rec("07:15:03", "kept")), 0);
    FlockHolder holder(DataDayLogPath());
    ASSERT_TRUE(holder.held());
    // A failure raises the count by one and the pass 250 ms later does not try again. Eleven
    // rounds are needed because the fatal rule acts above ten.
    for (int i = 1; i <= 11; ++i) {
        pass(20001);
        EXPECT_EQ(FatalErrCnt, i);
        pass();  // not before the next 20 s
        EXPECT_EQ(FatalErrCnt, i);
    }
    // The eleventh failure takes the count over the limit, and the short pass after it adds the
    // first beep of the fatal rule: 12 in total.
    EXPECT_EQ(beepCounter_.beeps(), 11 + 1);  // one per failed append, then the fatal rule's
    const std::string text = screenText();
    EXPECT_EQ(countOf(text, cp("Pozor - Nelze otevřít soubor - ") + An(DataDayLogPath())), 11u);
    EXPECT_EQ(countOf(text, cp("Příliš mnoho závažných chyb")), 1u);
    EXPECT_TRUE(QFile::exists(TempDayLogPath()));

    holder.release();
    // The record stayed in the temporary file through all the failures, so a single successful
    // move brings it over, and it must be there exactly once.
    pass(20001);
    EXPECT_FALSE(contains(tempFile(), "\"kept\""));
    EXPECT_EQ(countOf(readBytes(DataDayLogPath()), "\"kept\""), 1u);
}

// ---- Fatal rule ----

TEST_F(TimerThreadTest, MoreThanTenSeriousErrorsShowTheBannerOnceBeepAndEndTheProgramTenSecondsLater) {
    // Ten is still allowed; the rule begins at eleven, as the next step shows.
    FatalErrCnt = 10;
    pass();
    EXPECT_EQ(countOf(screenText(), cp("Příliš mnoho")), 0u);
    FatalErrCnt = 11;
    pass();
    const std::string banner = screenText();
    EXPECT_EQ(countOf(banner, cp("! ! ! ! ! - Příliš mnoho závažných chyb - program bude ukončen - ! ! ! ! !")), 1u);
    EXPECT_EQ(countOf(banner, std::string(81, '-')), 2u);
    EXPECT_EQ(beepCounter_.beeps(), 0);
    // The pass that shows the banner is silent; the beeps come from the passes after it, one for
    // each.
    pass();
    pass();
    EXPECT_EQ(beepCounter_.beeps(), 2);
    EXPECT_FALSE(AppClosing);
    EXPECT_EQ(CoreAppExitCode, 0);
    // Up to here 500 ms have passed since the banner, which is why the program was not closing
    // yet; this step completes the ten seconds.
    pass(10000);
    EXPECT_TRUE(AppClosing);
    EXPECT_FALSE(AppTerminateGo);
    const std::string end = screenText();
    EXPECT_EQ(countOf(end, cp("Přišel povel k ukončení aplikace")), 1u);
    EXPECT_EQ(countOf(end, cp("Příliš mnoho")), 0u);

    // A supervisor sees the failure: the main loop ends with a non-zero code, and the error log
    // says why, once, however many passes run until the end.
    pass();
    EXPECT_EQ(CoreAppExitCode, CoreExitFatal);
    EXPECT_EQ(countOf(errLog(), cp("Program ukončen pro příliš mnoho závažných chyb (11) - návratový kód 3")), 1u);
    // The event loop has to end because of the fatal exit. If no exit came, the timer would end it
    // with -1 after 5 real seconds, so the test would fail instead of hanging.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    guard.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), CoreExitFatal);
}

// ---- Automatically added activities ----

class TimerThreadAutoActTest : public TimerThreadTest {
protected:
    void SetUp() override {
        TimerThreadTest::SetUp();
        QDir().mkpath(CfgGlobDirX);
        // The file lists two activities but the table loaded below holds one, because A1 is
        // switched off. Positions in the table and keys in the file therefore differ: an activity
        // added at table index 1 must be written as A2, or it would replace A1.
        writeBytes(kordel(), cp("[ActivityNameList]\r\nA0=Vrtání\r\nA1=Vypnutá\r\n"
                                "[ActivityNameCfg - Vrtání]\r\nSwitchActivity=1\r\n"
                                "[ActivityNameCfg - Vypnutá]\r\nSwitchActivity=0\r\n"));
        IniFiGl = std::make_unique<plat::IniFile>(kordel());
        std::lock_guard g(csCfgTables);
        aActCfg.resize(1);
        aActCfg[0].ActName = cp("Vrtání");
    }
    static QString kordel() { return CfgGlobDirX + "Kordel.ini"; }
    static void addAuto(const char* utf8Name, const char* beg) {
        std::lock_guard g(csCfgTables);
        TActCfgRec a;
        a.ActName = cp(utf8Name);
        a.BegCode = beg;
        a.EndCode = std::string(beg) + "E";
        a.EndTOut = 10;
        a.AutoEndX = true;
        // AutoToIni marks the entry that still has to be written, while AutoActAdded tells the
        // pass to look for such entries. Both are set under the table lock, so a pass cannot see
        // the flag without the entry.
        a.AutoToIni = true;
        aActCfg.push_back(a);
        AutoActAdded = true;
    }
    static bool pending(size_t j) {
        std::lock_guard g(csCfgTables);
        return aActCfg[j].AutoToIni;
    }
};

TEST_F(TimerThreadAutoActTest, AnAddedActivityIsWrittenOnceAndTheEditorsLaterChangesStay) {
    addAuto("Nová", "N1");
    pass();
    // A new object reads the file from disk, so the checks see what was really saved and not what
    // IniFiGl holds in memory.
    plat::IniFile ini(kordel());
    EXPECT_EQ(ini.ReadString("ActivityNameList", "A1", ""), cp("Vypnutá"));  // not overwritten
    EXPECT_EQ(ini.ReadString("ActivityNameList", "A2", ""), cp("Nová"));
    const std::string sec = cp("ActivityNameCfg - Nová");
    EXPECT_TRUE(ini.ReadBool(sec, "SwitchActivity", false));
    EXPECT_EQ(ini.ReadString(sec, "BeginCode", ""), "N1");
    EXPECT_EQ(ini.ReadString(sec, "EndCode", ""), "N1E");
    EXPECT_TRUE(ini.ReadBool(sec, "AutoEnd", false));
    EXPECT_EQ(ini.ReadInteger(sec, "EndTOut", -1), 10);
    EXPECT_EQ(ini.ReadInteger(sec, "BegTOut", -1), 0);
    EXPECT_FALSE(pending(1));

    // The configuration editor saves the file; later passes leave it alone.
    const std::string edited = cp("[ActivityNameList]\r\nA0=Vrtání\r\nA2=Nová\r\n[Glob]\r\nRunMonAuto=0\r\n");
    writeBytes(kordel(), edited);
    // The entry is no longer marked, so these passes must leave the file byte for byte as the
    // editor saved it, even though the section of the added activity is gone from it.
    for (int i = 0; i < 3; ++i) pass();
    EXPECT_EQ(readBytes(kordel()), edited);
    EXPECT_EQ(FatalErrCnt, 0);
}

TEST_F(TimerThreadAutoActTest, AFailedWriteIsReportedCountedAndTriedAgain) {
    addAuto("Nová", "N1");
    // Moving the pointer out leaves IniFiGl null, which makes the write fail without touching the
    // file on disk.
    auto ini = std::move(IniFiGl);
    pass();
    EXPECT_EQ(FatalErrCnt, 1);
    EXPECT_TRUE(contains(errLog(), L_Pozor + " - " + L_NeZapsSoubor + "Kordel.ini"));
    EXPECT_TRUE(contains(errLog(), "ThrTimer IniFiGl.Write... IniFiGl = nil"));
    // The mark is cleared only by a successful write, which is what makes the next pass try again.
    EXPECT_TRUE(pending(1));
    IniFiGl = std::move(ini);
    pass();
    EXPECT_EQ(FatalErrCnt, 1);
    EXPECT_FALSE(pending(1));
    EXPECT_EQ(plat::IniFile(kordel()).ReadString("ActivityNameList", "A2", ""), cp("Nová"));
}

// ---- Minute supervision ----

TEST_F(TimerThreadTest, TheMinuteSupervisionReportsSilentAndFaultyWorkplacesEverySecondMinute) {
    clock_.set(EncodeDateTime(2024, 3, 15, 7, 17, 30, 0));
    // Silent for two minutes, so it is due for the notice. The others have just started or, in one
    // case, have reported, so the first notice names this one alone.
    addTvk("Tichý", 1).ReWriBeginDT = Now() - 120.0 * OneSecond;
    TModulRec& talking = addTvk("Hlásí");
    talking.ReWriAnyEnd = true;
    talking.AnyReWriCnt = 5;
    TModulRec& faulty = addTvk("Chybný");
    faulty.ReWriErr = true;
    faulty.setText(&TModulRec::ReWriErrStr, "bad frame");
    addTvk("Externí").SttRunExt = 1;

    // Seventeen is odd, and the notice belongs to odd minutes. The pass also clears the activity
    // flags and counts, so a workplace must report again before the next check to count as alive.
    thr_->ThrTimProc();  // minute 17
    std::string text = screenText();
    EXPECT_EQ(countOf(text, cp(" Nepřišla žádná informace z pracoviště \"Tichý\", \n")), 1u) << text;
    EXPECT_EQ(countOf(text, cp(" Pozor - při komunikaci s HW Tarvexem z pracoviště \"Chybný\" došlo k přijetí chybných dat")),
              1u);
    EXPECT_EQ(FatalErrCnt, 1);
    EXPECT_FALSE(faulty.ReWriErr);
    EXPECT_FALSE(talking.ReWriAnyEnd);
    EXPECT_EQ(talking.AnyReWriCnt, 0);
    EXPECT_TRUE(contains(tempFile(), "\"bad frame\""));
    ASSERT_EQ(win_.lines.size(), 1u);
    // Index 3 is the fourth workplace added, the one whose state is set from outside.
    EXPECT_EQ(win_.lines[0].ndx, 3);
    EXPECT_TRUE(contains(tempFile(), cp("\"3\";\"31\";\"Externí\"")));

    passAt(EncodeDateTime(2024, 3, 15, 7, 18, 31, 0));  // even minute
    EXPECT_EQ(countOf(screenText(), cp("Nepřišla")), 0u);
    passAt(EncodeDateTime(2024, 3, 15, 7, 19, 31, 0));
    // Nothing was reported since minute 17, where the flag of the talking workplace was cleared,
    // so by now all four are silent.
    EXPECT_EQ(countOf(screenText(), cp("Nepřišla žádná informace z pracoviště \"Tichý\", \"Hlásí\", \"Chybný\", \"Externí\", ")),
              1u);
}

TEST_F(TimerThreadTest, WithoutWorkplacesTheNoticeComesAtMostOnceAMinute) {
    // Already more than 60 seconds old, so the first pass gives the notice.
    CommAliveTime = Now() - 61.0 * OneSecond;
    pass();
    pass(20000);  // same minute
    // 20 + 39 seconds make 59 since the notice: a new minute by the clock, but one second short of
    // the required distance.
    passAt(Now() + 39.0 * OneSecond);  // next minute, but 60 s have not passed
    EXPECT_EQ(countOf(screenText(), cp(" Počet sledovaných zařízení = 0.")), 1u);
    // Now 119 seconds after the first notice, so the second one comes.
    passAt(Now() + 60.0 * OneSecond);
    EXPECT_EQ(countOf(screenText(), cp(" Počet sledovaných zařízení = 0.")), 1u);
    // The first notice has been moved into the data folder meanwhile.
    EXPECT_EQ(countOf(tempFile() + readBytes(DataDayLogPath()), "\"1\";\"0C\""), 2u);
}

TEST_F(TimerThreadTest, RunningActivitiesAreRecordedOnePerPassAfterTheMinuteStep) {
    {
        std::lock_guard g(csRunTables);
        for (int id : {7, 8, 9}) {
            TActWorkRec w;
            w.W_ActID = id;
            w.ActName = "Act" + std::to_string(id);
            w.TvkName = "Lis 1";
            w.TOutEndTime = MaxDateTime;
            // The middle entry is a free slot that must be left out of the report.
            w.RecFree = id == 8;
            aActWork.push_back(w);
        }
    }
    // A workplace that has just reported, so the minute step has no silence notice to give and the
    // activities stand alone in the log.
    addTvk("Lis 1").ReWriAnyEnd = true;
    pass();
    EXPECT_EQ(countOf(screenText(), cp(" Probíhá aktivita ID: 7  Jméno: \"Act7\"  Pracoviště: \"Lis 1\"")), 1u);
    // Two more passes are enough for the remaining two entries, whether or not the free one uses
    // up a pass. Run 9 is then the one line left to appear, giving two records in the day file
    // together with run 7.
    pass();
    pass();
    const std::string text = screenText();
    EXPECT_EQ(countOf(text, cp("Probíhá aktivita ID: 9")), 1u);
    EXPECT_EQ(countOf(text, cp("Probíhá aktivita")), 1u);
    EXPECT_EQ(countOf(tempFile(), "\"8\";\"1\";\"Lis 1\""), 2u);
}

// ---- Actions ----

TEST_F(TimerThreadTest, WaitingActionsStartOnePerPassTheLastFirstAndALongOneIsAskedToEnd) {
    addTvk("Lis 1");
    {
        std::lock_guard g(csRunTables);
        for (const char* name : {"SMS", "Mail"}) {
            TAonWorkRec a;
            a.AonName = name;
            a.TvkName = "Lis 1";
            a.SttName = "Prostoj";
            a.AonInfoStr = "info";
            a.AonModeStr = "PutBarCode";
            a.Ps1 = a.Ps2 = a.Ps3 = "X";
            a.AonThrWait = true;
            aAonWork.push_back(a);
        }
    }
    // Takes both flags under one lock, so they describe the same moment although the action
    // threads change them.
    auto running = [] {
        std::lock_guard g(csRunTables);
        return std::vector<bool>{aAonWork[0].AonThrRun, aAonWork[1].AonThrRun};
    };
    {
        // The injected codes wait for the configuration tables: both calls stay running.
        HeldElsewhere<std::recursive_mutex> busy(csCfgTables);
        PutActAnyChGo = true;
        // One request flag is enough for both entries: the last one, Mail, starts now and the next
        // pass starts the other without being asked again.
        pass();
        EXPECT_EQ(running(), (std::vector<bool>{false, true}));
        EXPECT_TRUE(contains(screenText(), cp("Spouští se akce: \"Mail\" Popis: info")));
        pass();
        EXPECT_EQ(running(), (std::vector<bool>{true, true}));
        auto* newest = dynamic_cast<TPutActThrClass*>(PutActThrGet().get());
        ASSERT_NE(newest, nullptr);
        // The handle belongs to the thread started last, and that is the entry with index 0, since
        // the search runs from the end of the table.
        EXPECT_EQ(newest->Ndx, 0);

        PutActAnyChGo = true;  // asked again while both run: the step watches them from now on
        for (int i = 0; i < 24; ++i) pass();  // about 6 s
        EXPECT_EQ(countOf(screenText(), cp("Čeká se na dokončení minulé Akce: \"Mail\" volané stavem:\"Prostoj\" na pracovišti:\"Lis 1\"")),
                  1u);
        // Being asked to end is just a request: the thread is still stuck at the configuration
        // lock and goes on when the lock is released.
        EXPECT_TRUE(newest->Terminated);
    }
    // Comes after the block on purpose: while the configuration lock is held, the action threads
    // cannot finish, and this wait would run into its limit.
    ASSERT_TRUE(PutActThrEndAll(20000));
    std::lock_guard g(csRunTables);
    for (const TAonWorkRec& a : aAonWork) {
        EXPECT_TRUE(a.AonThrEnd);
        EXPECT_EQ(a.AonResNo, 0);
    }
    EXPECT_TRUE(contains(tempFile(), cp("\"6\";\"1\";\"Mail\"")));
}

TEST_F(TimerThreadTest, EndedActionsAreReportedWithTheirResult) {
    {
        std::lock_guard g(csRunTables);
        // One result of 0 for success and one other than 0 for failure, both marked as ended
        // without a thread behind them.
        for (int res : {0, 3}) {
            TAonWorkRec a;
            a.AonName = res == 0 ? "Ok" : "Bad";
            a.AonThrEnd = true;
            a.AonResNo = res;
            a.AonResStr = res == 0 ? "sent" : "failed";
            a.AonInfoStr = "modem";
            aAonWork.push_back(a);
        }
    }
    PutActAnyChGo = true;
    pass();
    std::vector<TCoreLmScrRec> lines = screen();
    auto colorOf = [&](const std::string& text) {
        for (const auto& l : lines)
            if (contains(l.S, text)) return l.Color;
        // No colour has this value, so a line that was not written fails the comparison.
        return -1;
    };
    EXPECT_EQ(colorOf("\tsent"), 0x003090);
    EXPECT_EQ(colorOf("\tfailed"), 0x800080);
    EXPECT_EQ(colorOf(cp("Popis neúspěšné akce \"Bad\" : modem")), 0x800080);
    // The success gives one record, the failure two: its result and the description of the action
    // that failed.
    EXPECT_EQ(countOf(tempFile(), "\"6\";\"2\";"), 3u);
    EXPECT_TRUE(EvtSttUpdateGo);
    std::lock_guard g(csRunTables);
    // Clearing the flag frees the entry, so that the action can be called again.
    EXPECT_FALSE(aAonWork[0].AonThrEnd);
}

TEST_F(TimerThreadTest, DuePostponedActionsAreCalledUnlessTheirThreadIsBusy) {
    {
        std::lock_guard g(csRunTables);
        TAonWorkRec due;
        // Its state is not configured, so the call ends in a message, which is how the test can
        // see that it was made.
        due.AonName = "Due";
        due.SttName = "Prostoj";
        due.AonCallCnt = 1;
        due.NextAonTime = Now();
        TAonWorkRec busy = due;
        busy.AonName = "Busy";
        busy.AonThrRun = true;
        TAonWorkRec later = due;
        later.AonName = "Later";
        // One whole day ahead, so it cannot come due during these passes.
        later.NextAonTime = Now() + 1.0;
        aAonWork = {busy, due, later};
    }
    // The due entry is called; its state has no configuration, so it is not called again.
    for (int i = 0; i < 11; ++i) pass();
    const std::string text = screenText();
    EXPECT_EQ(countOf(text, cp("Nebylo nalezeno nastavení pro systémovou událost: \"Prostoj\"")), 1u);
    EXPECT_TRUE(EvtSttUpdateGo);
    {
        std::lock_guard g(csRunTables);
        EXPECT_EQ(aAonWork[1].NextAonTime, MaxDateTime);
        EXPECT_NE(aAonWork[2].NextAonTime, MaxDateTime);  // not due: not called
    }
    // The busy entry's delay count was reset by that call: it is reported one pass later.
    EXPECT_EQ(countOf(text, cp("Odloženo automatické volání Akce: \"Busy\"")), 0u);
    // The twelfth pass. The busy entry is put off quietly at first and reported when its delay has
    // been counted for long enough, so a short overlap does not fill the log.
    pass();
    EXPECT_EQ(countOf(screenText(), cp("Odloženo automatické volání Akce: \"Busy\"")), 1u);
}

// ---- Other steps of the pass ----

TEST_F(TimerThreadTest, ExpiredRunsAreFinishedAndCountersComputedOnlyOnceArmed) {
    QDir().mkpath(CfgGlobDirX);
    ASSERT_TRUE(writeBytes(CfgGlobDirX + "Quillon.ini", "[ActWorkID - 4]\r\nActName=A\r\n[ActWorkID - 5]\r\nActName=B\r\n"));
    IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
    addTvk("Lis 1").ConnectOK = true;
    addTvk("Lis 2").SttRunPiv = true;
    {
        std::lock_guard g(csRunTables);
        TActWorkRec w;
        w.W_ActID = 4;
        // Runs out after one second, so the pass two seconds later finishes it; the second run
        // gets the maximum date and never expires.
        w.TOutEndTime = Now() + 1.0 * OneSecond;
        w.ActTypSrv = 3;
        w.SpeedChe = true;
        aActWork.push_back(w);
        w.W_ActID = 5;
        w.TOutEndTime = MaxDateTime;
        w.ActTypSrv = 1;
        w.SpeedChe = false;
        aActWork.push_back(w);
    }
    pass(2000);
    // The expired run's section goes; the low mark moves up to the run still running.
    EXPECT_FALSE(IniFiCore->SectionExists("ActWorkID - 4"));
    EXPECT_TRUE(IniFiCore->SectionExists("ActWorkID - 5"));
    EXPECT_EQ(IniFiCore->ReadInteger("Glob", "ActLowID", -1), 5);
    EXPECT_TRUE(ActRunUpdateGo);
    EXPECT_EQ(InspTvkAll, -1);  // never armed

    // Replaces the maximum date, so the next pass counts and then sets the time about 30 seconds
    // ahead by itself.
    NextInspCountTime = Now();
    pass();
    EXPECT_EQ(InspTvkAll, 2);
    EXPECT_EQ(InspTvkCon, 1);
    EXPECT_EQ(InspTvkRun, 1);
    // Run 4 is already finished, so just run 5 counts: one of type 1, none of type 3 and none with
    // a speed check.
    EXPECT_EQ(InspActAll, 1);
    EXPECT_EQ(InspActTyp1, 1);
    EXPECT_EQ(InspActTyp3, 0);
    EXPECT_EQ(InspActSpd, 0);
    EXPECT_GT(InspMemAll, 0);
    EXPECT_NEAR(NextInspCountTime, Now() + 30.0 * OneSecond, OneSecond);
    ActRunUpdateGo = false;
    pass();
    EXPECT_FALSE(ActRunUpdateGo);  // nothing expired again
    // A global that would otherwise stay open on this test's file for the tests that follow.
    IniFiCore.reset();
}

TEST_F(TimerThreadTest, AFailingStepIsLoggedUnderItsSectionAndThePassGoesOn) {
    addTvk("Lis 1").ClearTVk = true;
    addTvk("Lis 2").ClearTVk = true;
    addTvk("Off").AktivityX = false;
    // The XML API client's step fails on every pass.
    struct FailingApiClient final : ICoreApiClient {
        bool Active() override { return true; }
        void TimerProc() override { throw std::runtime_error("boom"); }
    } api;
    // The pointer refers to a local object, so no pass may run after the end of the test body.
    CoreApiClient = &api;
    ModSetGo = true;
    RaiseExceptTestGo = true;
    pass();
    EXPECT_FALSE(aTvkCore[0].ClearTVk);  // one disconnect request per pass
    EXPECT_TRUE(aTvkCore[1].ClearTVk);
    // The first pass moves the temporary file at once, so a record may be in either file,
    // depending on whether its step ran before or after the move.
    const std::string written = readBytes(DataDayLogPath()) + tempFile();  // the pass moved them
    EXPECT_TRUE(contains(written, "\"ThrTimer dmCoreApiCli.TimerProc boom\""));
    EXPECT_TRUE(contains(screenText(), "!!!!!! RaiseExceptTest !!!!!!!"));
    // The second workplace is recorded in the same pass although the failing client throws in it,
    // so the steps do not depend on each other's success.
    EXPECT_TRUE(contains(written, "\"4\";\"2\";\"Lis 2\""));
    EXPECT_FALSE(contains(written, "\"4\";\"2\";\"Off\""));
    pass();
    EXPECT_FALSE(aTvkCore[1].ClearTVk);
    // An exception caught in a step is logged but is not counted towards the limit that ends the
    // program.
    EXPECT_EQ(FatalErrCnt, 0);
}

TEST_F(TimerThreadTest, TheThreadRunsPassesOnlyWhileMonitoringRunsAndEndsAtOnce) {
    std::mutex m;
    std::condition_variable cv;
    int passes = 0;
    // Asked at the start of every pass.
    struct PassCounter final : ICoreApiClient {
        PassCounter(std::mutex& m, std::condition_variable& cv, int& passes) : m_(m), cv_(cv), passes_(passes) {}
        // Called on the timer thread while the test waits, so the count is guarded by the mutex.
        // Returning false means that the client has no work in the pass.
        bool Active() override {
            std::lock_guard g(m_);
            ++passes_;
            cv_.notify_all();
            return false;
        }
        std::mutex& m_;
        std::condition_variable& cv_;
        int& passes_;
    } api(m, cv, passes);
    CoreApiClient = &api;
    CoreTimerThrRegister();
    std::unique_ptr<ICoreTimerThread> t = CoreTimerThrFactory();
    CoreTimerThrOn = true;
    {
        std::unique_lock l(m);
        // Returns as soon as the first pass is counted; the 60 seconds only bound the wait if the
        // thread never runs one.
        ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(60), [&] { return passes > 0; }));
    }
    CoreTimerThrOn = false;
    // The thread uses the local client object, so it has to be ended and joined before that object
    // goes.
    t->Terminate();
    t->WaitFor();

    // Terminate wakes the thread: it does not wait out the period between passes.
    TCoreTimerThr idle(true, std::chrono::minutes(10));
    const auto begin = std::chrono::steady_clock::now();
    idle.Terminate();
    idle.WaitFor();
    // Measured in real time, because the injected clock stands still here. Half the period is a
    // wide margin for a slow machine, yet still shows that the thread did not sleep through it.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::minutes(5));
}

}  // namespace
