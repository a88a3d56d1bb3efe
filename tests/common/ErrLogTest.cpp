/*
 * Drives the dated error log and the start journal inside a temporary folder tree and compares the
 * written files byte for byte. The folders, the journal's names and the clock are process-wide, so
 * the fixture points them at the test's own tree before each test and puts the names back
 * afterwards. A test then picks the situation through those globals, writes lines with
 * AddStrToLogFi or the StartInfo functions and reads the file where they should have landed. Time
 * moves only when a test advances the manual clock, which keeps the expected stamps exact.
 */
#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "platform/Clock.h"
#include "platform/ExclusiveFile.h"
#include "platform/SpecialDirs.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <thread>

using testsupport::cp;
using testsupport::fileExists;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// The folders and the clock of one test; the globals are put back afterwards.
class ErrLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown reads these back by index, so the order here and the indexes there must change
        // together.
        saved_ = {LogDataDir, LogDataDirNotGet, AppExeFolder, Application_ExeNameStr, StartInfoFiName, StartInfoBaseName};
        savedNotGet_ = UserDataNotGet;
        // This folder is not created here, unlike the executable's: the first logged line has to
        // make it and its ErrDir. It ends in a slash and AppExeFolder does not, and the paths
        // built in the tests rely on that.
        LogDataDir = tmp_.path() + "Cfg/Data/";
        AppExeFolder = tmp_.path() + "bin";
        QDir().mkpath(AppExeFolder);
        UserDataNotGet = false;
        YYMMDDNow.clear();
    }
    void TearDown() override {
        LogDataDir = saved_[0];
        LogDataDirNotGet = saved_[1];
        AppExeFolder = saved_[2];
        Application_ExeNameStr = saved_[3];
        StartInfoFiName = saved_[4];
        StartInfoBaseName = saved_[5];
        UserDataNotGet = savedNotGet_;
        YYMMDDNow.clear();
    }
    // The local folder that takes the files of an executable's folder that cannot be written.
    QString localSide() const { return tmp_.path() + "local/Velkaro/Tarvex/"; }
    QString exeErrLog() const { return tmp_.path() + "bin/ErrDir/ErrLog_240315.txt"; }

    // Declaration order matters: local_ is built from tmp_.path() and scoped_ from clock_, so each
    // must follow what it uses. Destruction runs backwards, so the folder outlives the environment
    // setting that points into it.
    testsupport::TempDir tmp_;
    // This moment yields both the "240315" in the file names and the "07:15:02" in front of the
    // lines.
    plat::ManualClock clock_{EncodeDateTime(2024, 3, 15, 7, 15, 2, 0)};
    plat::ScopedClock scoped_{clock_};
    std::vector<QString> saved_;
    bool savedNotGet_ = false;
    testsupport::ScopedEnv local_{plat::kEnvLocalAppData, tmp_.path() + "local"};
};

}  // namespace

TEST_F(ErrLogTest, FileNames) {
    // A negative number leaves the suffix out; 0 already counts as a number and is written.
    EXPECT_EQ(TodayFiLogName(-1), "ErrLog_240315.txt");
    EXPECT_EQ(TodayFiLogName(0), "ErrLog_240315_0.txt");
    EXPECT_EQ(TodayFiLogName(12), "ErrLog_240315_12.txt");
}

TEST_F(ErrLogTest, LinesAreStampedAndAppended) {
    ASSERT_TRUE(AddStrToLogFi(cp("Chyba čtení")));
    // 61 seconds carry into the minute: 07:15:02 becomes 07:16:03.
    clock_.advanceSeconds(61);
    ASSERT_TRUE(AddStrToLogFi("second"));
    EXPECT_EQ(readBytes(LogDataDir + "ErrDir/ErrLog_240315.txt"),
              cp("07:15:02 Chyba čtení\r\n") + "07:16:03 second\r\n");
    EXPECT_FALSE(fileExists(exeErrLog()));
}

TEST_F(ErrLogTest, FolderChoice) {
    // Without a data folder the executable's folder takes the lines.
    LogDataDir.clear();
    ASSERT_TRUE(AddStrToLogFi("no data dir"));
    EXPECT_EQ(readBytes(exeErrLog()), "07:15:02 no data dir\r\n");

    // A user whose data folder could not be fetched writes to its substitute.
    LogDataDir = tmp_.path() + "Data/";
    LogDataDirNotGet = tmp_.path() + "NotGet/";
    // The flag alone redirects the line: LogDataDir is still set and usable, yet nothing may
    // appear under it.
    UserDataNotGet = true;
    ASSERT_TRUE(AddStrToLogFi("not get"));
    EXPECT_EQ(readBytes(tmp_.path() + "NotGet/ErrDir/ErrLog_240315.txt"), "07:15:02 not get\r\n");
    EXPECT_FALSE(fileExists(tmp_.path() + "Data/ErrDir/ErrLog_240315.txt"));
}

TEST_F(ErrLogTest, UncreatableFolderFallsBackWithANote) {
    // A plain file stands where a folder is needed, so creating anything below it fails whatever
    // rights the test runs with.
    ASSERT_TRUE(writeBytes(tmp_.file("blocker"), "x"));
    LogDataDir = tmp_.file("blocker") + "/Data/";
    ASSERT_TRUE(AddStrToLogFi("lost folder"));
    // The message comes first with its stamp, then the unstamped note naming the folder that
    // failed. The call still reports success because the line was kept.
    EXPECT_EQ(readBytes(exeErrLog()), "07:15:02 lost folder\r\n" + cp("Nepodařlo se vytvořit složku ") +
                                          An(tmp_.file("blocker") + "/Data/ErrDir/") + "\r\n");
}

TEST_F(ErrLogTest, HeldFileGivesFalse) {
    ASSERT_TRUE(AddStrToLogFi("first"));
    plat::ExclusiveFile holder;
    ASSERT_EQ(holder.openExisting(LogDataDir + "ErrDir/ErrLog_240315.txt"), plat::ExclusiveFile::Status::Ok);
    // A line refused while another holder has the file is dropped, not queued: after the close the
    // file still has just the first one.
    EXPECT_FALSE(AddStrToLogFi("lost"));
    holder.close();
    EXPECT_EQ(readBytes(LogDataDir + "ErrDir/ErrLog_240315.txt"), "07:15:02 first\r\n");
}

TEST_F(ErrLogTest, ConcurrentLinesAreAllKept) {
    constexpr int kPerThread = 200;
    auto writer = [](const char* tag) {
        // A failed ASSERT in here leaves this lambda only; the other thread and the checks after
        // the joins still run.
        for (int i = 0; i < kPerThread; ++i) ASSERT_TRUE(AddStrToLogFi(tag + std::to_string(i)));
    };
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    std::string text = readBytes(LogDataDir + "ErrDir/ErrLog_240315.txt");
    // The clock stands still, so tag and number alone tell the lines apart. The line end in the
    // searched text keeps "a1" from being satisfied by "a10". Together with the count of 400 line
    // ends this rules out lost, torn and doubled lines.
    for (const char* tag : {"a", "b"})
        for (int i = 0; i < kPerThread; ++i)
            EXPECT_NE(text.find("07:15:02 " + std::string(tag) + std::to_string(i) + "\r\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * kPerThread);
}

TEST_F(ErrLogTest, StartJournalKeepsOnePreviousRun) {
    ASSERT_TRUE(QDir().mkpath(AppExeFolder));
    StartInfoBaseName = "/StartInfoServerCore.txt";
    Application_ExeNameStr = tmp_.path() + "bin/QuillonServer";
    const QString cur = AppExeFolder + "/StartInfoServerCore.txt";
    const QString old = AppExeFolder + "/StartInfoServerCoreOld.txt";
    // The two lines StartInfoInit writes by itself at the start of every journal here.
    const std::string begin =
        "2024-03-15 07:15:02 -> " + An(Application_ExeNameStr) + " program - begin...\r\n" +
        "2024-03-15 07:15:02 -> CoInitialize - OK\r\n";

    // Both values are set away from what StartInfoInit must leave, true and -1, so the checks
    // cannot pass by accident.
    StartInfoRun = false;
    StartInfoCnt = 7;
    ASSERT_TRUE(StartInfoInit());
    EXPECT_EQ(StartInfoFiName, cur);
    EXPECT_TRUE(StartInfoRun.load());
    EXPECT_EQ(StartInfoCnt.load(), -1);
    // The first argument chooses the stamp: false writes the bare text, true puts date, time and
    // an arrow in front.
    ASSERT_TRUE(StartInfoStrAdd(false, "-------------------"));
    ASSERT_TRUE(StartInfoStrAdd(true, cp("Uloženo")));
    const std::string run1 = begin + "-------------------\r\n" + cp("2024-03-15 07:15:02 -> Uloženo\r\n");
    EXPECT_EQ(readBytes(cur), run1);
    EXPECT_FALSE(fileExists(old));

    // A second start moves the existing journal to the "Old" name and begins a new one; the first
    // start had nothing to move.
    ASSERT_TRUE(StartInfoInit());
    EXPECT_EQ(readBytes(old), run1);
    EXPECT_EQ(readBytes(cur), begin);

    ASSERT_TRUE(StartInfoStrAdd(false, "run 2"));
    ASSERT_TRUE(StartInfoInit());
    EXPECT_EQ(readBytes(old), begin + "run 2\r\n");  // the oldest journal is gone
    EXPECT_EQ(readBytes(cur), begin);
}

// An installed program whose folder cannot be written (/usr/bin, a service user) keeps its start
// journal and its last-resort error log in the local folder instead of losing them.
TEST_F(ErrLogTest, AnExecutableFolderThatCannotBeWrittenSendsItsFilesToTheLocalFolder) {
    AppExeFolder = testsupport::unwritableFolder(tmp_);
    StartInfoBaseName = "/StartInfoServerCore.txt";
    ASSERT_TRUE(StartInfoInit());
    // StartInfoFiName holds the path really used, so later StartInfoStrAdd calls follow the
    // journal to the local folder.
    EXPECT_EQ(StartInfoFiName, localSide() + "StartInfoServerCore.txt");
    EXPECT_EQ(testsupport::countOf(readBytes(StartInfoFiName), " program - begin...\r\n"), 1u);

    // With no data folder the executable's folder is next in line, and as that is unwritable too
    // the line ends in the local one.
    LogDataDir.clear();
    ASSERT_TRUE(AddStrToLogFi("no data dir"));
    EXPECT_EQ(readBytes(localSide() + "ErrDir/ErrLog_240315.txt"), "07:15:02 no data dir\r\n");
}

TEST_F(ErrLogTest, JournalWithoutFileNameWritesNothing) {
    StartInfoFiName.clear();
    EXPECT_FALSE(StartInfoStrAdd(true, "x"));
}

// Held journal lines reach the file together once a second has passed since the first of them,
// and the rest at the end of the hold; in their order, and straight again after it.
TEST_F(ErrLogTest, HeldStartJournalLinesAreWrittenASecondAtATime) {
    StartInfoFiName = AppExeFolder + "/StartInfoServerCore.txt";
    {
        StartInfoHold hold;
        // True is returned for a line that is merely held, so it does not mean the text is on disk
        // yet.
        EXPECT_TRUE(StartInfoStrAdd(false, "a"));
        clock_.advanceMs(999);
        EXPECT_TRUE(StartInfoStrAdd(false, "b"));
        EXPECT_FALSE(fileExists(StartInfoFiName));
        // 999 + 1 ms makes a full second since "a", so adding "c" writes all three; "d" then
        // starts a new wait.
        clock_.advanceMs(1);
        EXPECT_TRUE(StartInfoStrAdd(false, "c"));
        EXPECT_EQ(readBytes(StartInfoFiName), "a\r\nb\r\nc\r\n");
        EXPECT_TRUE(StartInfoStrAdd(false, "d"));
        {
            StartInfoHold inner;  // a nested hold ends without writing
        }
        EXPECT_EQ(readBytes(StartInfoFiName), "a\r\nb\r\nc\r\n");
    }
    EXPECT_EQ(readBytes(StartInfoFiName), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_TRUE(StartInfoStrAdd(false, "e"));
    EXPECT_EQ(readBytes(StartInfoFiName), "a\r\nb\r\nc\r\nd\r\ne\r\n");
}
