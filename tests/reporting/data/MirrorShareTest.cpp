// Shared-folder mode: the collector's index Ostiva.ini decides which day files are copied.
#include "tests/reporting/data/FetchTestSupport.h"

#include <gmock/gmock.h>

using namespace fetchtest;
using testing::HasSubstr;

namespace {

// Points a fetch thread object at a share directory inside the test's temporary folder. The mode
// flag is a global that outlives a test, so TearDown switches it off before the base class cleans
// up.
class ShareTest : public MirrorTest {
protected:
    void SetUp() override {
        MirrorTest::SetUp();
        ShareDataDir = tmp_.path() + "share/";
        QDir().mkpath(ShareDataDir);
        CliMonReadShare = true;
    }
    void TearDown() override {
        CliMonReadShare = false;
        MirrorTest::TearDown();
    }
    void ostiva(const std::string& text) { testsupport::writeBytes(ShareDataDir + "Ostiva.ini", text); }
};

// Each level names the keys of the next: Y23 lists month 12, [Year - 23] lists its days 31 and 30,
// and [Month - 2312] gives the size in bytes of those two day files. The year 2024 stands before
// 2023 here.
const std::string kTwoYears =
    "[Years]\r\nY24=01,02,\r\nY23=12,\r\n"
    "[Year - 23]\r\nm12=31,30,\r\n"
    "[Year - 24]\r\nm01=02,\r\nm02=15,14,\r\n"
    "[Month - 2312]\r\nd30=10\r\nd31=11\r\n"
    "[Month - 2401]\r\nd02=12\r\n"
    "[Month - 2402]\r\nd14=13\r\nd15=5\r\n";

TEST_F(ShareTest, TheIndexIsWalkedByYearMonthAndDayAndDecidesWhatToCopy) {
    ostiva(kTwoYears);
    testsupport::writeBytes(LogDataDir + "Log231230.tvkd", "0123456789");  // as indexed
    // Five bytes against the 12 in the index, so this copy is set aside under an Err1 name and its
    // day is put on the list.
    testsupport::writeBytes(LogDataDir + "Log240102.tvkd", "short");       // differs
    testsupport::writeBytes(LogDataDir + "Log240215.tvkd", "12");          // today in this index: grows
    const QString today = "Log240215.tvkd";
    clock_.set(EncodeDateTime(2024, 2, 15, 10, 0, 0, 0));
    TWebThread t(2);
    t.ShareDir_AddCoreToLocalData("logxxxxxx.tvkd", -1);
    EXPECT_EQ(AlertsFlush().alerts, "");
    // Log231230.tvkd is left out because its 10 bytes match d30=10. The list runs from the oldest
    // day to the newest although the index starts with 2024.
    EXPECT_EQ(FetchFiList, (QStringList{"Log231231.tvkd", "Log240102.tvkd", "Log240214.tvkd", today}));
    EXPECT_TRUE(QFile::exists(LogDataDir + "Err1Log240102.tvkd"));
    EXPECT_TRUE(QFile::exists(LogDataDir + today)) << "today's copy is fetched on, not renamed";
    EXPECT_EQ(t.OstivaFiSize("Log240214.tvkd"), 13);
    EXPECT_EQ(t.OstivaFiSize("Kordel.ini"), -1);
}

TEST_F(ShareTest, WithoutAnIndexNoListIsBuilt) {
    // The entry shows that a failed index copy leaves the previous list alone instead of emptying
    // it.
    FetchFiList << "kept";
    TWebThread t(2);
    t.ShareDir_AddCoreToLocalData("logxxxxxx.tvkd", -1);
    EXPECT_THAT(AlertsFlush().alerts, HasSubstr(plat::WideToAnsi("Chyba při kopírování souboru Ostiva.ini")));
    EXPECT_EQ(FetchFiList, QStringList{"kept"});
}

TEST_F(ShareTest, FilesAreCopiedWholeAndKordelIniKeepsItsPredecessor) {
    testsupport::writeBytes(ShareDataDir + "Kordel.ini", "[Glob]\r\nnew=1\r\n");
    testsupport::writeBytes(ShareDataDir + "Log240301.tvkd", "day bytes");
    const QString set = CfgDirLo + "LocalSet/";
    QDir().mkpath(set);
    testsupport::writeBytes(set + "Kordel.ini", "old");
    testsupport::writeBytes(LogDataDir + "Log240301.tvkd", "stale");
    TWebThread t(4);
    t.ThrFeName = "Kordel.ini";
    t.ShareDir_AddCoreToLocalData("Kordel.ini", -1);
    t.ThrFeName = "Log240301.tvkd";
    t.ShareDir_AddCoreToLocalData("Log240301.tvkd", -1);
    EXPECT_EQ(AlertsFlush().alerts, "");
    EXPECT_EQ(testsupport::readBytes(set + "Kordel.ini"), "[Glob]\r\nnew=1\r\n");
    EXPECT_EQ(testsupport::readBytes(set + "OldKordel.ini"), "old");
    EXPECT_TRUE(KordelIniFetched);
    EXPECT_EQ(local("Log240301.tvkd"), "day bytes");
    EXPECT_EQ(local("Err1Log240301.tvkd"), "stale");

    // A name that leads out of the data directory is refused with an alert that quotes it.
    t.ThrFeName = "../x.tvkd";
    t.ShareDir_AddCoreToLocalData("../x.tvkd", -1);
    EXPECT_THAT(AlertsFlush().alerts, HasSubstr(plat::WideToAnsi("má špatné jméno souboru <../x.tvkd>")));
}

}  // namespace
