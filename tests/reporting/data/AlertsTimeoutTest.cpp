// The alerts buffer with its log file, and the time-out on the wrapping 32-bit tick counter.
#include "common/uErrLog.h"
#include "reporting/data/uTimeoutManager.h"
#include "tests/reporting/data/DayTestSupport.h"

#include <QDir>

using namespace daytest;
using testsupport::cp;
using testsupport::readBytes;

namespace {

// Alerts, information and debug trace are collected in global buffers that AlertsFlush() hands
// over and empties, so each flush in a test shows just what was added since the one before. The
// switches and the local log folder are globals too, which is why they are set before each test
// and put back after it.
class AlertsTest : public DayModelTest {
protected:
    void SetUp() override {
        DayModelTest::SetUp();
        LogDataDirNotGet = tmp_.path() + "local/";
        AlertsToLogFile = false;
        ShowEventsOnStart = false;
        ShowDebugToo = false;
    }
    void TearDown() override {
        LogDataDirNotGet.clear();
        AlertsToLogFile = ShowEventsOnStart = ShowDebugToo = false;
        DayModelTest::TearDown();
    }
};

TEST_F(AlertsTest, AlertsGoToTheErrorLogAndTheBufferWithTheirTime) {
    // An empty text adds nothing: the flush below holds the second alert alone.
    AddStrToAlerts("");
    AddWStrToAlerts(QString::fromUtf8("Chyba při přístupu\rdruhý řádek"));
    TAlertsFlush f = AlertsFlush();
    // The time stands once per alert, not once per line, so the second line is displayed without
    // it.
    EXPECT_EQ(f.alerts, "07:15:02 " + cp("Chyba při přístupu\rdruhý řádek") + "\r");
    EXPECT_TRUE(f.wantsWindow());
    EXPECT_EQ(f.displayLines(), (QStringList{QString::fromUtf8("07:15:02 Chyba při přístupu"), QString::fromUtf8("druhý řádek")}));
    EXPECT_NE(errLog().find(cp("07:15:02 Chyba při přístupu")), std::string::npos);
    EXPECT_TRUE(AlertsFlush().empty()) << "a flush empties the buffers";

    // Before the data folders are known nothing is kept.
    const QString dir = LogDataDir;
    LogDataDir.clear();
    AddStrToAlerts("early");
    LogDataDir = dir;
    EXPECT_TRUE(AlertsFlush().empty());

    // An error log that cannot be written: the alert still arrives, after the notice.
    const QString errFile = LogDataDir + "ErrDir/" + TodayFiLogName();
    // A folder under the log's own name makes opening it for writing fail. That the removal
    // succeeds also shows that the first alert had created the file.
    ASSERT_TRUE(QFile::remove(errFile));
    ASSERT_TRUE(QDir().mkpath(errFile));
    AddStrToAlerts("x");
    EXPECT_EQ(AlertsFlush().alerts, "07:15:02" + cp(" Nepodařilo se zapsat do chybového souboru") + "\r07:15:02 x\r");
}

TEST_F(AlertsTest, OnlyTraceAndAlertsReachTheLogFileAndOnlyWhenSwitchedOn) {
    AddEventsInfo("info\r");
    AddDebugTrace(" not collected");
    AddStrToAlerts("a1");
    EXPECT_TRUE(AlertsFlush().wantsWindow());
    EXPECT_FALSE(QFile::exists(AlertsLogPath()));

    AlertsToLogFile = true;
    ShowDebugToo = true;
    AddEventsInfo("info\r");
    EXPECT_FALSE(AlertsFlush().wantsWindow()) << "information alone does not open the window";
    // The time is put directly before a trace text, which therefore brings its own leading space;
    // an alert gets the space added.
    AddDebugTrace(" trace");
    AddStrToAlerts("a2");
    AlertsFlush();
    EXPECT_EQ(readBytes(AlertsLogPath()), "07:15:02 trace\r\n07:15:02 a2\r\n");

    AlertsLogRotate();
    EXPECT_FALSE(QFile::exists(AlertsLogPath()));
    EXPECT_EQ(readBytes(LogDataDirNotGet + "AlertsLog.old"), "07:15:02 trace\r\n07:15:02 a2\r\n");
}

TEST(TimeoutTest, SurvivesTheWrapOfTheTickCounter) {
    plat::ManualClock clock(45000.0, 1000);
    plat::ScopedClock scoped(clock);
    TTimeoutManager never;
    EXPECT_TRUE(never.IsTimeout()) << "never started: timed out at once";

    TTimeoutManager t;
    // A time-out needs more than the given time to pass, so even 0 ms has not run out within the
    // same tick.
    t.Start(0);
    EXPECT_FALSE(t.IsTimeout());
    clock.advanceMs(1);
    EXPECT_TRUE(t.IsTimeout());

    clock.setTick(0xFFFFFFFFull - 4);  // 5 ms before the 32-bit counter wraps
    t.Start(10);
    // The counter now reads 5, less than the start of 4294967291. The start is moved back by
    // 4294967295 to -4, so 5 - (-4) gives 9 ms.
    clock.setTick(0x100000000ull + 5);
    EXPECT_FALSE(t.IsTimeout());  // taken as 9 ms
    clock.setTick(0x100000000ull + 6);
    EXPECT_FALSE(t.IsTimeout());  // 10
    clock.setTick(0x100000000ull + 7);
    EXPECT_TRUE(t.IsTimeout());   // 11
    EXPECT_EQ(t.StartTick, int64_t(0xFFFFFFFFll - 4) - 4294967295ll) << "the corrected start is kept";

    // -1 is taken as an unsigned 32-bit number, about 49.7 days, so the 1000 seconds that follow
    // do not reach it.
    t.Start(-1);
    EXPECT_EQ(t.Timeout, 4294967295ll);
    clock.advanceMs(1000000);
    EXPECT_FALSE(t.IsTimeout());
}

}  // namespace
