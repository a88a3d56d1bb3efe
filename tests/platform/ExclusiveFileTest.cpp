/*
 * Checks who may hold a file at one time. A hold by a foreign lock is reported at once as Busy,
 * while threads of this process wait for each other and then succeed.
 */
#include "platform/ExclusiveFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using plat::ExclusiveFile;
using testsupport::TempDir;

TEST(ExclusiveFile, HeldByAnotherProcessIsBusy) {
    TempDir tmp;
    QString path = tmp.file("d.txt");
    testsupport::writeBytes(path, "abc");
    // Another program's hold: a separate open file description with its own flock.
    int other = ::open(QFile::encodeName(path).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The same object is used for refused and later successful openings, so a refusal must leave
    // it closed and reusable.
    ExclusiveFile f;
    EXPECT_EQ(f.openExisting(path), ExclusiveFile::Status::Busy);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.create(path), ExclusiveFile::Status::Busy);
    EXPECT_EQ(testsupport::readBytes(path), "abc");  // a refused create truncates nothing
    ::close(other);
    EXPECT_EQ(f.openExisting(path), ExclusiveFile::Status::Ok);
    EXPECT_EQ(f.size(), 3);
    EXPECT_EQ(f.openExisting(tmp.file("missing")), ExclusiveFile::Status::Missing);
}

TEST(ExclusiveFile, ThreadsOfOneProcessQueueUp) {
    TempDir tmp;
    QString path = tmp.file("d.txt");
    std::atomic<int> busy{0};
    auto writer = [&](char c) {
        for (int i = 0; i < 200; ++i) {
            // Ends with each pass, which lets the other thread have its turn.
            ExclusiveFile f;
            if (f.create(path, false) != ExclusiveFile::Status::Ok) {
                ++busy;
                continue;
            }
            // The end is sought while the file is held, so no other writer can move it before the
            // write.
            f.seekEnd();
            f.writeAll(std::string(10, c) + "\n");
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    EXPECT_EQ(busy.load(), 0);
    std::string all = testsupport::readBytes(path);
    EXPECT_EQ(all.size(), 400u * 11u);
    // A record with two letters would show interleaved writes.
    for (size_t i = 0; i < all.size(); i += 11) EXPECT_EQ(all.substr(i, 10), std::string(10, all[i]));
}
