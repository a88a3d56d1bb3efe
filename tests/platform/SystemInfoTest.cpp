#include "platform/SystemInfo.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

#include <sys/statfs.h>
#include <vector>

namespace {

constexpr long kTmpfsMagic = 0x01021994;

TEST(DriveType, NearestExistingFolderStandsForThePath) {
    // /dev/shm is a tmpfs on every ordinary Linux system; a container may lack it.
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != kTmpfsMagic) GTEST_SKIP() << "no tmpfs at /dev/shm";
    EXPECT_EQ(plat::DriveTypeOf("/dev/shm"), plat::DriveType::Ram);
    EXPECT_EQ(plat::DriveTypeOf("/dev/shm/not/made/yet/Log240315.tvkd"), plat::DriveType::Ram);
    EXPECT_EQ(plat::DriveTypeOf("\\dev\\shm\\Data\\"), plat::DriveType::Ram);
}

TEST(DriveType, NothingOfThePathExists) {
    EXPECT_EQ(plat::DriveTypeOf("no-such-folder-here/x"), plat::DriveType::Missing);
    EXPECT_EQ(plat::DriveTypeOf(QString()), plat::DriveType::Missing);
}

TEST(ResidentMemory, GrowsInBytesWithTouchedMemory) {
    const int64_t before = plat::ResidentMemoryBytes();
    ASSERT_GT(before, 0);
    std::vector<char> block(32 << 20);
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = 1;
    const int64_t after = plat::ResidentMemoryBytes();
    // Bytes, not kilobytes: a sanitizer's shadow memory may add a few times the block, never
    // a thousand times.
    EXPECT_GE(after - before, int64_t{24} << 20);
    EXPECT_LT(after - before, int64_t{512} << 20);
}

TEST(LocalTime, AgreesWithTheSystemZone) {
    const plat::LocalTimeNow t = plat::SystemLocalTimeNow();
    const QDateTime q = QDateTime::currentDateTime();
    EXPECT_EQ(t.utcOffsetMinutes * 60, q.offsetFromUtc());
    const QDate d(t.year, t.month, t.day);
    ASSERT_TRUE(d.isValid());
    // The same day, unless midnight passed between the two readings.
    EXPECT_LE(d.daysTo(q.date()), 1);
    EXPECT_GE(d.daysTo(q.date()), 0);
    EXPECT_EQ(t.weekDay, d.dayOfWeek() % 7);
}

}  // namespace
