// The 400 ms timer loop on the injected clock: the periodic fetch re-arm, the day change at
// midnight, the on-line re-selection at a shift change, running activities that went quiet,
// on-line values that time out, the due times, the automatic export's countdown, the message
// buffers filled from two threads, and the re-entry guard.
#include "common/uErrLog.h"
#include "common/uLogFiles.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/reports/uReportRun.h"
#include "tests/reporting/views/MonitorTestSupport.h"

#include <stdexcept>
#include <thread>

using montest::MonitorTest;
using testsupport::cp;
using testsupport::writeBytes;

namespace {

// Drives the monitor's timer method by hand on a clock that moves when a test says so, and reads
// the effects from globals and from the recording window. A tick compares the clock with stored
// due times, and some of its results are requests, such as the reload bits, that a later tick
// carries out. This is why several tests tick twice at the same moment: the first raises the
// request, the second serves it or proves that nothing is repeated.
class TimerLoopTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        QDir().mkpath(cfgDirLo() + "LocalData");
        // Today's day file exists but is empty, and it must be there before start() runs.
        writeBytes(cfgDirLo() + "LocalData/Log240315.tvkd", "");
        ASSERT_TRUE(start());
        // No fetch thread is started by these ticks: the loop leaves the scheduler alone while
        // one runs.
        WebThreadRun.store(true);
    }
    void TearDown() override {
        // The flag is global, so it is lowered before the base class tears the monitor down.
        WebThreadRun.store(false);
        MonitorTest::TearDown();
    }
    // Sets the clock without a tick, so a test can change other state between the two.
    void at(int h, int m, int s, int ms = 0, int day = 15) { clock_.set(EncodeDateTime(2024, 3, day, h, m, s, ms)); }
    void tick() { mon_->tmr1Timer(); }
    void tickAfterMs(int64_t ms) {
        // The clock moves first, so the tick already sees the new time.
        clock_.advanceMs(ms);
        tick();
    }
};

TEST_F(TimerLoopTest, TheFetchIsReArmedEveryMinute) {
    AnyFeState[4].store(feIdle);
    // 59.6 s after the start nothing is due yet; 0.8 s later the total is 60.4 s and the minute
    // has passed.
    tickAfterMs(59600);
    EXPECT_EQ(AnyFeState[4].load(), feIdle);
    tickAfterMs(800);
    EXPECT_EQ(AnyFeState[4].load(), feWanted) << "the settings until they were taken over once";
    EXPECT_TRUE(FetchStartWanted);

    // Once the settings are taken over, the minute's request goes to slot 0 instead of slot 4.
    GlobSetFetchOK = true;
    tickAfterMs(60400);
    EXPECT_EQ(AnyFeState[0].load(), feWanted) << "then today's day file";
}

TEST_F(TimerLoopTest, MidnightStartsANewDay) {
    // Two ticks 400 ms apart with midnight between them, as the running timer would meet it.
    at(23, 59, 59, 800);
    tick();
    // Any value but zero, so the reset at the day change can be seen.
    TodayFiRePos = 12;
    at(0, 0, 0, 200, 16);
    tick();
    EXPECT_EQ(YYMMDDNow.get(), "240316");
    EXPECT_EQ(TodayFiRePos, 0);
    EXPECT_EQ(window_.eventsSource, cfgDirLo() + "LocalData/Log240316.tvkd");
}

TEST_F(TimerLoopTest, OnLineModeFollowsTheShiftOncePerHour) {
    OnLineMode = 1;
    // Second 31 is past the half-minute mark, so this tick may select. Minutes 0 to 479 are the
    // shift that ends at 8:00.
    at(7, 59, 31);
    tick();
    EXPECT_EQ(FtrMinFrom, 0);
    EXPECT_EQ(FtrMinTo, 479);
    // The new shift has begun, but the old window stays until the half-minute mark is passed.
    at(8, 0, 20);
    tick();
    EXPECT_EQ(FtrMinFrom, 0) << "not before second 30 of a new minute";
    at(8, 0, 31);
    tick();
    EXPECT_EQ(FtrMinFrom, 480);
    EXPECT_EQ(FtrMinTo, 1019);
    // The tick that changes the window just raises the request; loading is left to the next one.
    EXPECT_EQ(ReloadBitsPending & 4, 4);
    tick();
    EXPECT_EQ(ReloadBitsPending, 0) << "the next tick loads the new window";

    // In mode 2 the window is the whole day, 0 to 1439, whatever the shift.
    OnLineMode = 2;
    at(9, 1, 31);
    tick();
    EXPECT_EQ(FtrMinFrom, 0);
    EXPECT_EQ(FtrMinTo, 1439);
}

TEST_F(TimerLoopTest, ARunningActivityStopsAfter180QuietSecondsAndTheListIsRebuiltOnce) {
    window_.runningVisible = true;
    TAct_M_MinSttRec run;
    run.M_ActID = 7;
    run.M_LastTime = Now();
    aAct_MStt.push_back(run);
    // The flag asks for one rebuild of the list, and the tick that does it must take the flag
    // down.
    OnlineActChanged = true;
    tick();
    EXPECT_EQ(window_.runningUpdates, 1);
    tick();
    EXPECT_EQ(window_.runningUpdates, 1) << "not rebuilt on every tick";
    tickAfterMs(180000 - 400);
    EXPECT_FALSE(aAct_MStt[0].M_ToutStop) << "exactly 180 s old";
    // The activity is now exactly 180.0 s old and still counts as running. The stop needs more
    // than 180 s, which the next tick meets at 180.4 s.
    tickAfterMs(400);
    EXPECT_FALSE(aAct_MStt[0].M_ToutStop);
    tickAfterMs(400);
    EXPECT_TRUE(aAct_MStt[0].M_ToutStop);
    EXPECT_EQ(window_.runningUpdates, 2);
}

TEST_F(TimerLoopTest, AnOnLineValueThatTimesOutIsClearedAndRepaintedOnce) {
    TTvk_Q_State q;
    q.Q_TvkName = "Lis 1";
    // Due in 10 s; the tick after 10.4 s finds it passed and sets the values to -1, which differs
    // from a real 0.
    q.Q_In12TOut = Now() + 10 * OneSecond;
    q.Q_In2State = 1;
    q.Q_In1Cnt = 5;
    aTvk_QStt.push_back(q);
    tick();
    EXPECT_EQ(window_.repaints, 0);
    tickAfterMs(10400);
    EXPECT_EQ(aTvk_QStt[0].Q_In2State, -1);
    EXPECT_EQ(aTvk_QStt[0].Q_In1Cnt, -1);
    EXPECT_EQ(window_.repaints, 1);
    tick();
    EXPECT_EQ(window_.repaints, 1);
}

TEST_F(TimerLoopTest, DueTimesAreMetOnceEach) {
    StartWinCloseTime = Now() + 5 * OneSecond;
    StartLoadGuard = true;
    DaySet.ExtDbToTvgCliSw = true;
    ExtDbNextTime = Now() + OneSecond;
    // 5.4 s are past both due times, so one tick has to handle the closing of the start window and
    // the external table.
    tickAfterMs(5400);
    // MaxDateTime stands for nothing due, which keeps a later tick from meeting the same time
    // again.
    EXPECT_EQ(StartWinCloseTime, MaxDateTime);
    EXPECT_FALSE(StartLoadGuard);
    EXPECT_EQ(ReloadBitsPending & 2, 2);
    tick();
    EXPECT_EQ(SelDayFiName, "Log240315.tvkd") << "reload request 2 loaded the day";
    // The clock has not moved since the tick that set the time, so the full 55 s are still ahead.
    EXPECT_DOUBLE_EQ(ExtDbNextTime, Now() + 55 * OneSecond) << "the external table is read every 55 s";

    StartLoadGuard = true;
    // The guard also has a due time of its own, which must lift it without the start window.
    StartLoadGuardUntil = Now() + 30 * OneSecond;
    tickAfterMs(30400);
    EXPECT_FALSE(StartLoadGuard);
    EXPECT_EQ(StartLoadGuardUntil, MaxDateTime);
}

TEST_F(TimerLoopTest, TheStatusShowsWhetherDataAreCurrent) {
    tick();
    EXPECT_EQ(window_.lastFetch, "-");
    EXPECT_EQ(window_.images, (std::vector<int>{0, 3}));
    SetOnlineDataUntil(Now() + 80 * OneSecond);
    LastFetchTime = Now();
    tickAfterMs(400);
    EXPECT_EQ(window_.images[0], 1);
    tickAfterMs(400);
    EXPECT_EQ(window_.images[0], 2) << "blinking";
    ASSERT_FALSE(window_.hints.isEmpty());
    EXPECT_TRUE(window_.hints.last().endsWith(QString::fromUtf8("běží.")));
    // 0.4 + 0.4 + 65 = 65.8 s since the fetch, shown as 1:05 with the fraction cut off.
    tickAfterMs(65000);
    EXPECT_EQ(window_.lastFetch, "1:05");
    // 85.8 s are past the 80 s for which the data were declared current, so the blinking ends.
    tickAfterMs(20000);
    EXPECT_EQ(window_.images[0], 0);
    tick();
    EXPECT_TRUE(window_.hints.last().contains(QString::fromUtf8("není spuštěn")));

    {
        // The busy flag is changed under the hand-over lock, and the block gives the lock back
        // before the ticks start.
        std::lock_guard g(csFetchHandOver);
        WebThreadBusy = true;
    }
    // Started just below 256 to cover the wrap: four captions divide 256 evenly, so the sequence
    // goes on without a jump.
    SpinCount = 254;
    QStringList captions;
    for (int i = 0; i < 4; ++i) {
        tick();
        captions << window_.indicator;
    }
    EXPECT_EQ(captions, (QStringList{"|", "/", "--", "\\"})) << "254, 255, then 0 and 1";
}

TEST_F(TimerLoopTest, AlertsOfTheMainAndTheFetchThreadAllReachTheLogAndTheWindow) {
    constexpr int kPerThread = 150;
    auto writer = [](const char* tag) {
        for (int i = 0; i < kPerThread; ++i) AddStrToAlerts(tag + std::to_string(i));
    };
    std::thread fetch(writer, "fetch-");
    writer("main-");
    // Joined before the tick, so all 300 messages are waiting and a single tick must deliver them.
    fetch.join();
    tick();
    EXPECT_TRUE(window_.eventsVisible);
    const std::string log = testsupport::readBytes(cfgDirLo() + "LocalData/ErrDir/" + TodayFiLogName());
    for (const char* tag : {"main-", "fetch-"})
        for (int i = 0; i < kPerThread; ++i) {
            const std::string line = tag + std::to_string(i);
            // The blank in front and the line end behind make the match exact; otherwise main-1
            // would be found inside main-10.
            EXPECT_NE(log.find(" " + line + "\r\n"), std::string::npos) << line;
            EXPECT_TRUE(window_.events.contains("07:15:02 " + QString::fromStdString(line))) << line;
        }
    EXPECT_EQ(log.find("Nepoda"), std::string::npos);
}

TEST_F(TimerLoopTest, AFailingTickIsLoggedAndTheNextOneRuns) {
    // Throws from inside a tick until fail is cleared, through a call that a tick makes to its
    // window.
    struct Failing : montest::RecordingWindow {
        void StatusImages(int, int) override {
            if (fail) throw std::runtime_error("boom");
        }
        bool fail = true;
    } failing;
    InstallMainWindow(&failing);
    tick();
    // The guard must come down even when the tick throws, or the timer would stay blocked from
    // then on.
    EXPECT_FALSE(mon_->TimerProcRun);
    failing.fail = false;
    // Raised by hand, as if a tick were still running. A tick that ran to its end would lower it,
    // so finding it still up proves the skip.
    mon_->TimerProcRun = true;
    tick();
    EXPECT_TRUE(mon_->TimerProcRun) << "a tick is not run while the guard is up";
    mon_->TimerProcRun = false;
    tick();
    const std::string log = testsupport::readBytes(cfgDirLo() + "LocalData/ErrDir/" + TodayFiLogName());
    EXPECT_NE(log.find("Timer : boom\r\n"), std::string::npos) << log;
    // failing is destroyed at the end of this test, so the window must be exchanged before
    // TearDown.
    InstallMainWindow(&window_);
}

TEST_F(TimerLoopTest, TheAutomaticExportCountsDownRunsAndIsArmedAgain) {
    EmlAuto = true;
    EmlTempl = "Daily";
    EmlTime = EncodeTime(6, 0, 0, 0);
    AutoExpNextTime = EmlTime;
    // Two seconds past the set time are still within the run window.
    at(6, 0, 2);
    tick();
    EXPECT_EQ(window_.autoStarts, 1);
    // Zero means a countdown is under way, which keeps the next tick from starting another.
    EXPECT_EQ(AutoExpNextTime, 0.0);
    tickAfterMs(400);
    EXPECT_EQ(window_.autoStarts, 1) << "a countdown is not started again";
    EXPECT_TRUE(AutoExpStatusText.contains(QString::fromUtf8("bude spuštěno za : 0:09 s"))) << AutoExpStatusText.toStdString();
    // The ten seconds have run out, so the export starts and at once fails on its template.
    tickAfterMs(10000);
    EXPECT_TRUE(AutoExpRunning);
    EXPECT_TRUE(AutoExpError) << "no template file";
    EXPECT_NE(AlertsFlush().alerts.find(cp("V automatickém exportu nelze vybrat šablonu Daily")), std::string::npos);
    // Now 6:01:12.8, past the run window, so the finished run is cleared and the time set again.
    tickAfterMs(60400);
    EXPECT_FALSE(AutoExpRunning);
    EXPECT_DOUBLE_EQ(AutoExpNextTime, EmlTime) << "the next day's run is armed";

    // "Nespouštět": nothing more that day, armed again when the run window has passed.
    at(6, 0, 2, 0, 16);
    tick();
    mon_->MsgAutoStartShowing();
    // 103 is the dialog's answer not to run.
    mon_->MsgAutoStartResult(103);
    tickAfterMs(5000);
    EXPECT_FALSE(AutoExpRunning);
    EXPECT_EQ(AutoExpNextTime, EmlTimeNone);
    // 5 + 56 s after 6:00:02 is 6:01:03, so the window has passed on this path too.
    tickAfterMs(56000);
    EXPECT_DOUBLE_EQ(AutoExpNextTime, EmlTime);
}

TEST_F(TimerLoopTest, AReportThatWentThroughItsDaysIsShown) {
    FromToRepState = 1;
    // No day is left to load, and the selected day equals the report's last one, which together
    // end the run.
    FromToRepDayNdx = -1;
    lstDayListDo.ItemIndex = 0;
    FromToRepToNdx = 0;  // the to-day the run took when it started
    tick();
    EXPECT_EQ(window_.reportDone, 1);
    EXPECT_EQ(FromToRepState, 0);
}

}  // namespace
