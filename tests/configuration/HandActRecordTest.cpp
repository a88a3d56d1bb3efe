// The hand-made activity record of the activity dialog: its day-log line in the day file of its
// date, its row of table `log`, a failure reported, and no line lost while the collector moves
// the temporary day files (the appends run in a second process, as Kordel's do).
#include "collector/engine/uCoreDataDir.h"
#include "common/uDataLink.h"
#include "common/uLogFiles.h"
#include "common/udmDbAdoGlob.h"
#include "configuration/uSetActivity.h"
#include "tests/support/CommonFixture.h"
#include "tests/support/FlockHolder.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::cp;
using testsupport::readBytes;

namespace {

constexpr const char* kChildEnv = "VELKARO_ACTREC_CHILD";
constexpr int kChildRecords = 400;

class HandActRecordTest : public testsupport::CommonFolderTest {
protected:
    void TearDown() override {
        db.ReleaseThreadConnection();
        DbConNextTry = 0.0;
        CfgNameDB = savedUdl_;
        CommonFolderTest::TearDown();
    }
    TActRecResult write(bool end, TDateTime time, int waitMs = 2000) {
        return WriteHandActRecord(m, &db, "Lis 1", cp("Výrobek A7"), end, "P-A7", time, waitMs);
    }
    TSetModel m;
    TdmDbAdoGlob db;
    QString savedUdl_ = CfgNameDB;
};

TEST_F(HandActRecordTest, TodaysRecordGoesToTheTemporaryFileAnotherDaysToItsDayFileWithItsRow) {
    const QString udl = tmp_.file("Tarvex.udl");
    ASSERT_TRUE(WriteDataLinkFile(udl, TDataLink{"SQLite", tmp_.file("Tarvex.db"), "", "", ""}));
    CfgNameDB = udl;
    ASSERT_EQ(db.CreateTables(), "");
    m.D.Glob.DataToDB = true;

    const TActRecResult today = write(false, EncodeDateTime(2024, 3, 15, 6, 0, 0, 0));
    ASSERT_TRUE(today.Ok()) << today.Text().toStdString();
    EXPECT_EQ(today.File, LogTempDir + "Log240315.tvkd");
    const std::string begin = cp("\"06:00:00\";\"2\";\"0F\";\"Lis 1\";\"Výrobek A7\";\"-1\";\"P-A7\";\"Begin\";\"-1\";\"-1\";\r\n");
    EXPECT_EQ(readBytes(LogTempDir + "Log240315.tvkd"), begin);

    // Another day: its own day file of the data folder, header first, the chosen time of day.
    const TActRecResult other = write(true, EncodeDateTime(2024, 3, 10, 22, 45, 30, 0));
    ASSERT_TRUE(other.Ok()) << other.Text().toStdString();
    EXPECT_EQ(other.File, LogDataDir + "Log240310.tvkd");
    EXPECT_EQ(readBytes(LogDataDir + "Log240310.tvkd"),
              DayLogHeaderText() +
                  cp("\"22:45:30\";\"2\";\"0F\";\"Lis 1\";\"Výrobek A7\";\"-1\";\"P-A7\";\"End\";\"-1\";\"-1\";\r\n"));
    EXPECT_EQ(readBytes(LogTempDir + "Log240315.tvkd"), begin);

    // The rows carry the record's time, not the time of writing.
    db.ReleaseThreadConnection();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "actrec-check");
        c.setDatabaseName(tmp_.file("Tarvex.db"));
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec("SELECT datetime, type1, type2, name, input, value, xmlmix FROM log ORDER BY id"));
        QStringList rows;
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < 7; ++i) cols << q.value(i).toString();
            rows << cols.join("|");
        }
        EXPECT_EQ(rows, (QStringList{QString::fromUtf8("2024-03-15 06:00:00.000|2|0F|Lis 1|B|P-A7|<root><ActName>Výrobek A7"
                                                       "</ActName><BarStt>Begin</BarStt></root>"),
                                     QString::fromUtf8("2024-03-10 22:45:30.000|2|0F|Lis 1|B|P-A7|<root><ActName>Výrobek A7"
                                                       "</ActName><BarStt>End</BarStt></root>")}));
    }
    QSqlDatabase::removeDatabase("actrec-check");

    // Without storing data rows no row is asked for.
    m.D.Glob.DataToDB = false;
    const TActRecResult noDb = write(false, EncodeDateTime(2024, 3, 15, 6, 1, 0, 0));
    EXPECT_TRUE(noDb.Ok());
    EXPECT_FALSE(noDb.DbWanted);
}

TEST_F(HandActRecordTest, ARecordThatCannotBeWrittenIsReported) {
    // Held by another program for longer than the wait.
    const QString day = LogDataDir + "Log240310.tvkd";
    QDir().mkpath(LogDataDir);
    ASSERT_TRUE(testsupport::writeBytes(day, DayLogHeaderText()));
    testsupport::FlockHolder holder(day);
    const TActRecResult held = write(false, EncodeDateTime(2024, 3, 10, 8, 0, 0, 0), 0);
    EXPECT_FALSE(held.Written);
    EXPECT_TRUE(held.Text().contains(day)) << held.Text().toStdString();
    EXPECT_TRUE(held.Text().contains(QString::fromUtf8("nepodařilo"))) << held.Text().toStdString();
    holder.release();
    EXPECT_EQ(readBytes(day), DayLogHeaderText());

    // A temporary folder that cannot be made.
    LogTempDir = testsupport::unwritableFolder(tmp_) + "/";
    const TActRecResult noFolder = write(false, EncodeDateTime(2024, 3, 15, 8, 0, 0, 0), 0);
    EXPECT_FALSE(noFolder.Written);
    EXPECT_TRUE(noFolder.Text().contains(QString::fromUtf8("vytvořit složku"))) << noFolder.Text().toStdString();
}

// The other process of the next test: appends kChildRecords records to today's temporary file
// and lists the numbers of those it reported as failed in its result file.
TEST(HandActRecordChild, DISABLED_AppendsForTheParent) {
    const QString dir = qEnvironmentVariable(kChildEnv);
    ASSERT_FALSE(dir.isEmpty());
    LogTempDir = dir + "temp/";
    LogDataDir = dir + "data/";
    TSetModel m;
    std::string failed;
    for (int i = 0; i < kChildRecords; ++i) {
        const TActRecResult r = WriteHandActRecord(m, nullptr, "Lis 1", "A" + std::to_string(i), false, "C", Now());
        if (!r.Written) failed += std::to_string(i) + "\n";
    }
    ASSERT_TRUE(testsupport::writeBytes(dir + "failed.txt", failed));
}

TEST_F(HandActRecordTest, AppendsOfAnotherProgramAndTheCollectorsMoveLoseNoLine) {
    const QString dir = tmp_.path() + "both/";
    LogTempDir = dir + "temp/";
    LogDataDir = dir + "data/";
    QDir().mkpath(LogTempDir);
    QDir().mkpath(LogDataDir);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(kChildEnv, QFile::encodeName(dir).constData(), 1);
        const char* argv[] = {"/proc/self/exe", "--gtest_also_run_disabled_tests",
                              "--gtest_filter=HandActRecordChild.DISABLED_AppendsForTheParent", nullptr};
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    // The collector's 20-second move, as often as it can run, while the other program appends.
    int moves = 0, status = 0;
    for (;;) {
        if (LogTempDirToDataDir()) ++moves;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        ASSERT_GE(done, 0);
        if (done == child) break;
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(LogTempDirToDataDir());
    EXPECT_TRUE(QDir(LogTempDir).entryList(QDir::Files).isEmpty());

    std::set<int> failed;
    for (const QString& n : QString::fromStdString(readBytes(dir + "failed.txt")).split('\n', Qt::SkipEmptyParts))
        failed.insert(n.toInt());
    std::string all;
    for (const QString& f : QDir(LogDataDir).entryList(QDir::Files)) all += readBytes(LogDataDir + f);
    int written = 0;
    for (int i = 0; i < kChildRecords; ++i) {
        const size_t n = testsupport::countOf(all, "\"Lis 1\";\"A" + std::to_string(i) + "\";");
        // Every record reported written is there once, none reported failed is.
        EXPECT_EQ(n, failed.count(i) ? 0u : 1u) << "record " << i;
        written += failed.count(i) ? 0 : 1;
    }
    EXPECT_GT(written, kChildRecords / 2);
    EXPECT_GT(moves, 1);
}

}  // namespace
