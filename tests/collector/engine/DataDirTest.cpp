/*
 * Checks how temporary day files are appended to the permanent ones, and how the backup folder,
 * the API clients and the Ostiva.ini index follow from that. Each test puts real files into the
 * engine's folders, calls an engine function and compares the resulting bytes, screen lines or
 * client buffer. Switches, folder names and the client table are globals, so the fixture sets them
 * before each test and a test turns on what it needs.
 */
#include "tests/collector/engine/EngineTestSupport.h"

#include "tests/support/FlockHolder.h"
#include "collector/engine/uCoreDataDir.h"
#include "collector/engine/uCoreTimerThr.h"
#include "common/uApiXmlLog.h"
#include "common/uLogFiles.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

using enginetest::EngineTest;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

using testsupport::FlockHolder;


using testsupport::countOf;

// Two complete records without a header, so a test can tell whether the header was added and count
// records one by one.
const std::string kRecs = "\"07:15:01\";\"1\";\"07\";\"-\";\"-\";\"one\";\r\n\"07:15:02\";\"1\";\"07\";\"-\";\"-\";\"two\";\r\n";
const QString kDay = "Log240315.tvkd";

class DataDirTest : public EngineTest {
protected:
    // The base runs first because BakDataDir is built from tmp_. The backup folder is only named
    // here, not created: tests that need an existing one make it themselves. Its trailing slash is
    // required, since paths are formed by plain concatenation.
    void SetUp() override {
        EngineTest::SetUp();
        BakDataSw = ApiSw = ShareDataSw = false;
        BakDataDir = tmp_.path() + "bak/";
        QDir().mkpath(LogTempDir);
        QDir().mkpath(LogDataDir);
        QDir().mkpath(CfgGlobDirX);
    }
    void TearDown() override {
        {
            // The client table outlives the fixture, so a client added by one test is removed
            // here, under the lock that guards the table.
            std::lock_guard g(aTcpApiLock);
            aTcpApi.clear();
        }
        EngineTest::TearDown();
    }
    // A failed assertion leaves only this helper; the calling test is marked as failed but runs
    // on.
    void putTemp(const QString& name, const std::string& text) { ASSERT_TRUE(writeBytes(LogTempDir + name, text)); }
    std::string screenText() {
        std::string all;
        for (const auto& l : screen()) all += l.S + "\n";
        return all;
    }
    // The client is just a table entry marked as connected; what is queued for it stays readable
    // in SendBuf0.
    void addApiClient() {
        TodayRecTypeLiInit();
        std::lock_guard g(aTcpApiLock);
        TTcpApiRec c;
        c._Connected = true;
        aTcpApi.push_back(c);
    }
    // Also returns an empty string when there is no client, so an empty result proves nothing
    // unless addApiClient ran before.
    std::string apiStream() {
        std::lock_guard g(aTcpApiLock);
        return aTcpApi.empty() ? std::string() : aTcpApi[0].SendBuf0;
    }

    enginetest::BeepCounter beepCounter_;
};

// ---- The move ----

TEST_F(DataDirTest, AFailedAppendFeedsNeitherClientsNorBackupUntilItsRetrySucceeds) {
    BakDataSw = true;
    ApiSw = true;
    addApiClient();
    const std::string earlier = DayLogHeaderText() + "\"07:00:00\";\"1\";\"07\";\"-\";\"-\";\"earlier\";\r\n";
    writeBytes(LogDataDir + kDay, earlier);
    QDir().mkpath(BakDataDir);
    // Both copies start with equal content. A size difference would lead to the Err replacement
    // instead of a plain append to the backup.
    writeBytes(BakDataDir + kDay, earlier);
    putTemp(kDay, kRecs);

    // The held lock makes the append fail. The temporary file must then stay whole, as it is the
    // only place holding the new records.
    FlockHolder holder(LogDataDir + kDay);
    // The result is true even though nothing was moved, so it cannot be used to detect a failed
    // append.
    EXPECT_TRUE(LogTempDirToDataDir());
    EXPECT_EQ(readBytes(LogTempDir + kDay), kRecs);
    EXPECT_EQ(readBytes(LogDataDir + kDay), earlier);
    EXPECT_EQ(readBytes(BakDataDir + kDay), earlier);
    EXPECT_TRUE(apiStream().empty());
    EXPECT_EQ(FatalErrCnt, 1);
    EXPECT_EQ(beepCounter_.beeps(), 1);
    const std::string line = cp("Pozor - Nelze otevřít soubor - ") + An(LogDataDir + kDay);
    EXPECT_EQ(countOf(screenText(), line), 1u);
    EXPECT_TRUE(contains(errLog(), line));

    holder.release();
    EXPECT_TRUE(LogTempDirToDataDir());
    EXPECT_FALSE(QFile::exists(LogTempDir + kDay));
    EXPECT_EQ(readBytes(LogDataDir + kDay), earlier + kRecs);
    EXPECT_EQ(readBytes(BakDataDir + kDay), earlier + kRecs);
    // One element for each of the two records; had the failed attempt fed the client as well,
    // there would be four.
    EXPECT_EQ(countOf(apiStream(), "<xml "), 2u);
    EXPECT_EQ(FatalErrCnt, 1);
}

TEST_F(DataDirTest, OnlyTemporaryDayFilesAreMovedAndAnEmptyOneIsDroppedUntouched) {
    putTemp("Log240101.tvkd", kRecs);
    putTemp("Log240102.csv", "");
    // Near misses in the name: five digits instead of six, no date at all, and an extension other
    // than tvkd or csv.
    for (const char* other : {"Log24010.tvkd", "log.txt", "Log240101.bak"}) putTemp(other, kRecs);
    EXPECT_TRUE(LogTempDirToDataDir());
    EXPECT_EQ(QDir(LogTempDir).entryList(QDir::Files, QDir::Name),
              (QStringList{"Log24010.tvkd", "Log240101.bak", "log.txt"}));
    // A day file that did not exist yet gets the header before its first records.
    EXPECT_EQ(readBytes(LogDataDir + "Log240101.tvkd"), DayLogHeaderText() + kRecs);
    EXPECT_EQ(QDir(LogDataDir).entryList(QDir::Files), QStringList{"Log240101.tvkd"});
}

// ---- The backup copy ----

class DataDirBackupTest : public DataDirTest, public ::testing::WithParamInterface<int> {};

TEST_P(DataDirBackupTest, ABackupCopyOfTheWrongSizeIsKeptUnderTheNextErrNameAndReplaced) {
    const int existingErr = GetParam();
    BakDataSw = true;
    const std::string full = DayLogHeaderText() + std::string(120, 'x') + "\r\n";
    writeBytes(LogDataDir + kDay, full);
    QDir().mkpath(BakDataDir);
    const std::string shortCopy = DayLogHeaderText();
    writeBytes(BakDataDir + kDay, shortCopy);
    // Err files already present push the new name on: with none the bad copy becomes Err1, with
    // one it becomes Err2.
    for (int n = 1; n <= existingErr; ++n) writeBytes(BakDataDir + "Err" + QString::number(n) + kDay, "old");
    putTemp(kDay, kRecs);

    EXPECT_TRUE(LogTempFileToDataDir(kDay));
    const QString err = BakDataDir + "Err" + QString::number(existingErr + 1) + kDay;
    // The set-aside copy already holds the new records, so the sizes are compared after the append
    // to both files.
    EXPECT_EQ(readBytes(err), shortCopy + kRecs);
    EXPECT_EQ(readBytes(BakDataDir + kDay), full + kRecs);
    const std::vector<TCoreLmScrRec> lines = screen();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].S, cp("Velikost souboru ") + An(kDay) + cp(" ve složkách ") + An(LogDataDir) + " a " +
                              An(BakDataDir) + cp("nesouhlasí"));
    EXPECT_EQ(lines[1].S, "Souboru " + An(BakDataDir + kDay) + cp(" bude celý nahrazen"));
    EXPECT_EQ(lines[0].Color, 0x0000FF);
}

INSTANTIATE_TEST_SUITE_P(ErrFiles, DataDirBackupTest, ::testing::Values(0, 1));

TEST_F(DataDirTest, AFailingBackupCopyIsReportedAndTheTemporaryFileStillGoes) {
    BakDataSw = true;
    // Two ways to make creating the folder fail: a path that runs through a regular file, and an
    // empty folder name.
    for (const QString& bak : {tmp_.path() + "blocker/", QString()}) {
        writeBytes(tmp_.path() + "blocker", "a file where the folder should be");
        BakDataDir = bak;
        putTemp(kDay, kRecs);
        EXPECT_TRUE(LogTempDirToDataDir());
        // The records are already in the data folder, so keeping the temporary file would append
        // them again on the next call.
        EXPECT_FALSE(QFile::exists(LogTempDir + kDay));
        EXPECT_TRUE(contains(screenText(), cp("Pozor - Nelze vytvořit složku - "))) << bak.toStdString();
        EXPECT_FALSE(QFile::exists(kDay));  // nothing written into the working folder
    }
    // Two passes give one header and the records twice. Unlike a failed append to the data folder,
    // a failed backup does not raise FatalErrCnt.
    EXPECT_EQ(readBytes(LogDataDir + kDay), DayLogHeaderText() + kRecs + kRecs);
    EXPECT_EQ(FatalErrCnt, 0);
}

// ---- The index of the day files ----

std::map<std::string, std::map<std::string, std::string>> iniMap(const QString& path) {
    // Reads the file from disk into nested maps, so one comparison also catches unexpected
    // sections and keys.
    plat::IniDocument d(readBytes(path));
    std::map<std::string, std::map<std::string, std::string>> out;
    for (const std::string& s : d.sections())
        for (const std::string& k : d.sectionKeys(s)) d.readValue(s, k, out[s][k]);
    return out;
}

TEST_F(DataDirTest, TheIndexListsSeveralMonthsOfDayFilesBySizeDayAndMonth) {
    const QString dir = tmp_.path() + "share/";
    QDir().mkpath(dir);
    // The name is matched without regard to case. The csv file, month 13, the non-digit year and
    // the short date must leave no trace in the index.
    const std::vector<std::pair<const char*, int>> files = {
        {"Log231130.tvkd", 100}, {"Log231201.tvkd", 200}, {"Log231231.tvkd", 2500}, {"Log240101.tvkd", 800},
        {"Log240102.tvkd", 50},  {"Log240215.tvkd", 7},   {"log240301.TVKD", 9},     {"Log240101.csv", 5},
        {"Log241301.tvkd", 1},   {"LogXX0101.tvkd", 1},   {"Log2401.tvkd", 1}};
    for (const auto& [name, size] : files) writeBytes(dir + name, std::string(static_cast<size_t>(size), 'x'));
    // A leftover section that must vanish, which shows that the index is rebuilt and not merged.
    writeBytes(CfgGlobDirX + "Ostiva.ini", "[Month - 9901]\r\nd01=1\r\n");

    EXPECT_TRUE(CreateOstivaIni(dir));
    using Keys = std::map<std::string, std::string>;
    // For example, Log231231.tvkd with 2500 bytes gives d31=2500 under Month - 2312, adds 31 to
    // m12 of Year - 23, and its month 12 to y23. Each list entry ends with a comma.
    EXPECT_EQ(iniMap(CfgGlobDirX + "Ostiva.ini"),
              (std::map<std::string, Keys>{
                  {"Month - 2311", Keys{{"d30", "100"}}},
                  {"Month - 2312", Keys{{"d01", "200"}, {"d31", "2500"}}},
                  {"Month - 2401", Keys{{"d01", "800"}, {"d02", "50"}}},
                  {"Month - 2402", Keys{{"d15", "7"}}},
                  {"Month - 2403", Keys{{"d01", "9"}}},
                  {"Year - 23", Keys{{"m11", "30,"}, {"m12", "01,31,"}}},
                  {"Year - 24", Keys{{"m01", "01,02,"}, {"m02", "15,"}, {"m03", "01,"}}},
                  {"Years", Keys{{"y23", "11,12,"}, {"y24", "01,02,03,"}}},
              }));
    EXPECT_TRUE(screen().empty());
}

TEST_F(DataDirTest, TheShareFolderIsCreatedAndGetsKordelAndTheIndexOfItsOwnDayFiles) {
    // None of the nested folders exists yet, so the call has to create the whole path.
    BakDataDir = tmp_.path() + "share/a/b/";
    writeBytes(CfgGlobDirX + "Kordel.ini", "[Glob]\r\nShareDataSw=1\r\n");
    writeBytes(LogDataDir + kDay, "not indexed: the data folder");
    IniFilesToShareDir();
    EXPECT_EQ(readBytes(BakDataDir + "Kordel.ini"), "[Glob]\r\nShareDataSw=1\r\n");
    EXPECT_EQ(readBytes(BakDataDir + "Ostiva.ini"), "");

    // The second call must overwrite both files; the four bytes written here become d14=4.
    writeBytes(BakDataDir + "Log240314.tvkd", "1234");
    writeBytes(CfgGlobDirX + "Kordel.ini", "[Glob]\r\nShareDataSw=0\r\n");
    IniFilesToShareDir();
    EXPECT_EQ(readBytes(BakDataDir + "Kordel.ini"), "[Glob]\r\nShareDataSw=0\r\n");
    EXPECT_EQ(readBytes(BakDataDir + "Ostiva.ini"), readBytes(CfgGlobDirX + "Ostiva.ini"));
    EXPECT_EQ(iniMap(BakDataDir + "Ostiva.ini")["Month - 2403"]["d14"], "4");
    EXPECT_TRUE(screen().empty());
}

TEST_F(DataDirTest, AnOldIndexThatCannotBeDeletedStopsTheShareRefresh) {
    writeBytes(CfgGlobDirX + "Kordel.ini", "[Glob]\r\n");
    QDir().mkpath(CfgGlobDirX + "Ostiva.ini/inside");  // a folder cannot be deleted as a file
    IniFilesToShareDir();
    std::vector<std::string> lines;
    // Drops the text up to the first tab. Without a tab, find returns npos, which plus one wraps
    // to 0 and keeps the whole line.
    for (const auto& l : screen()) lines.push_back(l.S.substr(l.S.find('\t') + 1));
    EXPECT_EQ(lines, (std::vector<std::string>{cp("Nepodařilo se odstranit soubor ") + An(CfgGlobDirX + "Ostiva.ini"),
                                               "Err - CreateOstivaIni : ,IniFi<>nil",
                                               cp("Chyba při vytváření Ostiva.ini")}));
    // Kordel.ini is copied independently of the index, so it arrives although no index does.
    EXPECT_TRUE(QFile::exists(BakDataDir + "Kordel.ini"));
    EXPECT_FALSE(QFile::exists(BakDataDir + "Ostiva.ini"));
}

}  // namespace
