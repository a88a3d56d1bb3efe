/*
 * Checks the file helpers on real files in a temporary folder that each test makes for itself.
 * Writes are judged by what is left on disk: content, mode and the names in the folder. Reads are
 * judged by byte counts and by where the descriptor's position stands afterwards. The path tests
 * set links, dangling links and folders beside regular files to fix how each is reported, and the
 * last test interrupts a waiting read with signals.
 */
#include "platform/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testsupport::fileMode;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace {

// Names in the folder, sorted: what a write left behind.
QStringList folderNames(const TempDir& dir) {
    // QDir::System is needed for dangling links and special files, which Qt leaves out of a
    // listing otherwise.
    QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    names.sort();
    return names;
}

TEST(AtomicWrite, ReplacesWholeWithTheGivenModeAndLeavesNoTemporary) {
    TempDir dir;
    const QString path = dir.file("Tarvex.udl");
    // The old content is longer than the new, so writing over it in place without truncating would
    // leave a tail behind.
    ASSERT_TRUE(writeBytes(path, "old and longer content"));
    ::chmod(QFile::encodeName(path).constData(), 0644);
    // The umask must not widen or narrow what the caller asked for.
    const mode_t oldMask = ::umask(0077);
    // Under umask 0077 a file created with 0640 ends up as 0600, so the mode has to be set apart
    // from the creation to come out right.
    const bool ok = plat::ReplaceFileAtomic(path, "new", 0640);
    ::umask(oldMask);
    // Checked only after the umask is back: a failed ASSERT leaves the function, and the umask
    // belongs to the whole process.
    ASSERT_TRUE(ok);
    EXPECT_EQ(readBytes(path), "new");
    EXPECT_EQ(fileMode(path), 0640u);
    EXPECT_EQ(folderNames(dir), QStringList{"Tarvex.udl"});
}

TEST(AtomicWrite, LinkAtTheNameIsReplacedNotFollowed) {
    TempDir dir;
    const QString target = dir.file("elsewhere");
    ASSERT_TRUE(writeBytes(target, "keep"));
    const QString path = dir.file("secret.key");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()), 0);
    // Opening the name for writing would follow the link and overwrite the target. Renaming a
    // finished file onto the name replaces the link itself.
    ASSERT_TRUE(plat::ReplaceFileAtomic(path, "mine", 0600));
    EXPECT_EQ(readBytes(target), "keep");
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readBytes(path), "mine");
}

TEST(AtomicWrite, WithoutReplaceTheFirstFileStays) {
    TempDir dir;
    const QString path = dir.file("secret.key");
    plat::AtomicWriteOptions once;
    once.mode = 0600;
    once.replace = false;
    EXPECT_EQ(plat::WriteFileAtomic(path, "first", once), plat::AtomicWriteResult::Written);
    // Exists is a result of its own, so a caller can tell a file that was already there from a
    // failed write.
    EXPECT_EQ(plat::WriteFileAtomic(path, "second", once), plat::AtomicWriteResult::Exists);
    EXPECT_EQ(readBytes(path), "first");
    EXPECT_EQ(fileMode(path), 0600u);
    EXPECT_EQ(folderNames(dir), QStringList{"secret.key"});
}

TEST(AtomicWrite, FailureLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    // A folder stands at the name: the rename cannot replace it.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Kordel.ini"));
    EXPECT_FALSE(plat::ReplaceFileAtomic(dir.file("Kordel.ini"), "x"));
    EXPECT_EQ(folderNames(dir), QStringList{"Kordel.ini"});
    // Here the parent folder is missing, so there is no place for a new file at all.
    EXPECT_FALSE(plat::ReplaceFileAtomic(dir.file("missing/Kordel.ini"), "x"));
    EXPECT_FALSE(plat::ReplaceFileAtomic(QString(), "x"));
}

TEST(ReadAt, ReadsTheRangeAndLeavesThePositionAlone) {
    TempDir dir;
    const QString path = dir.file("Log240315.tvkd");
    ASSERT_TRUE(writeBytes(path, "0123456789"));
    plat::ReadOnlyFile f(path);
    ASSERT_TRUE(f.isOpen());
    EXPECT_EQ(f.size(), 10);
    struct Case {
        int64_t n, offset, got;
        const char* bytes;
    };
    const Case cases[] = {
        {4, 0, 4, "0123"},
        {4, 3, 4, "3456"},
        {4, 8, 2, "89"},   // short only at the end
        {4, 10, 0, ""},    // at the end
        {0, 5, 0, ""},
        {4, -1, -1, ""},   // no such offset
    };
    // Bytes are compared only when some are expected. From offset 8 of 10 a request for 4 gives 2,
    // at offset 10 it gives 0, and a negative offset gives -1, so the end of the file and an error
    // stay distinct.
    for (const Case& c : cases) {
        char buf[16] = {};
        EXPECT_EQ(f.readAt(buf, c.n, c.offset), c.got) << c.offset;
        if (c.got > 0) {
            EXPECT_EQ(std::string(buf, static_cast<size_t>(c.got)), c.bytes) << c.offset;
        }
    }
    std::string all;
    ASSERT_TRUE(f.readAll(all));
    EXPECT_EQ(all, "0123456789");  // the reads above did not move the position
    EXPECT_FALSE(plat::ReadOnlyFile(dir.file("missing")).isOpen());
    plat::ReadOnlyFile closed;
    char buf[4];
    // A handle that never opened anything answers with the error value, not with 0, which would
    // look like the end of the file.
    EXPECT_EQ(closed.readAt(buf, 4, 0), -1);
}

// A handle that gives its descriptor away must neither close it nor keep using it: the new owner
// (a library sending the file from the current position) closes it.
TEST(ReadOnlyFile, SeekMovesThePlainReadAndReleaseHandsTheDescriptorOver) {
    TempDir dir;
    const QString path = dir.file("Kordel.ini");
    ASSERT_TRUE(writeBytes(path, "0123456789"));
    plat::ReadOnlyFile f(path);
    ASSERT_TRUE(f.isOpen());
    EXPECT_EQ(f.seek(100), 100);  // past the end is a place, not an error
    EXPECT_EQ(f.seek(-1), -1);
    // Seven of the ten bytes are skipped, which leaves "789" for the plain read below.
    EXPECT_EQ(f.seek(7), 7);

    const int fd = f.release();
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(f.readAt(nullptr, 1, 0), -1);
    f.close();  // closes nothing any more
    char buf[8] = {};
    // Eight bytes are asked for and three come, from the position set by seek. Had close() above
    // still owned the descriptor, this read would fail.
    ASSERT_EQ(::read(fd, buf, sizeof buf), 3);
    EXPECT_EQ(std::string(buf, 3), "789");
    // A result of 0 shows that the descriptor was still open and that closing it was left to the
    // new owner.
    EXPECT_EQ(::close(fd), 0);
    EXPECT_EQ(plat::ReadOnlyFile().seek(0), -1);
}

TEST(ReadAt, LargeFileComesWholeAcrossBufferBoundaries) {
    TempDir dir;
    const QString path = dir.file("big");
    std::string bytes(200000, '\0');
    // As 7 is odd, any 256 bytes in a row hold every byte value once, zeros included, so text
    // handling that stops at a zero would show.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(writeBytes(path, bytes));
    std::string back;
    ASSERT_TRUE(plat::ReadOnlyFile(path).readAll(back));
    EXPECT_EQ(back, bytes);
}

TEST(Paths, SizesAndListing) {
    TempDir dir;
    ASSERT_TRUE(writeBytes(dir.file("Log240315.tvkd"), "abcdef"));
    ASSERT_TRUE(writeBytes(dir.file("empty"), ""));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Bak"));
    ASSERT_EQ(::symlink("Log240315.tvkd", QFile::encodeName(dir.file("link")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.file("dangling")).constData()), 0);

    EXPECT_EQ(plat::FileSize(dir.file("Log240315.tvkd")), 6);
    EXPECT_EQ(plat::FileSize(dir.file("empty")), 0);
    EXPECT_EQ(plat::FileSize(dir.file("missing")), -1);
    int64_t size = -1;
    // The link is followed: 6 is the size of the target, while the link's own text is 14
    // characters long.
    EXPECT_TRUE(plat::IsRegularFile(dir.file("link"), &size));
    EXPECT_EQ(size, 6);
    EXPECT_FALSE(plat::IsRegularFile(dir.file("Bak")));
    EXPECT_FALSE(plat::IsRegularFile(dir.file("dangling")));

    std::vector<plat::DirEntry> entries = plat::ListDirectory(dir.path());
    // A folder is listed in no fixed order. Sorting by character code puts capitals first, which
    // is the order of the table below.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
    struct Want {
        const char* name;
        bool regular, folder;
        int64_t size;
    };
    // A size of -1 marks what is not a regular file and keeps it apart from an empty file with
    // size 0. The dangling link is listed too, as neither file nor folder.
    const Want want[] = {
        {"Bak", false, true, -1},       {"Log240315.tvkd", true, false, 6}, {"dangling", false, false, -1},
        {"empty", true, false, 0},      {"link", true, false, 6},
    };
    // Must stop the test on a mismatch, because the loop below indexes the table by the number of
    // entries found.
    ASSERT_EQ(entries.size(), std::size(want));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, want[i].name);
        EXPECT_EQ(entries[i].regular, want[i].regular) << want[i].name;
        EXPECT_EQ(entries[i].folder, want[i].folder) << want[i].name;
        EXPECT_EQ(entries[i].size, want[i].size) << want[i].name;
    }
    EXPECT_TRUE(plat::ListDirectory(dir.file("missing")).empty());
}

// Links and dot parts resolve to the one real name; a dangling link or a missing folder has none.
TEST(Paths, CanonicalPathResolvesLinksAndDots) {
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("keys"));
    ASSERT_TRUE(writeBytes(dir.file("keys/key.bin"), "k"));
    ASSERT_EQ(::symlink("keys", QFile::encodeName(dir.file("alias")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(dir.file("dangling")).constData()), 0);
    // The expected name is resolved by Qt as well, since the temporary folder may itself be
    // reached through a link.
    const std::string real = QFile::encodeName(QFileInfo(dir.file("keys/key.bin")).canonicalFilePath()).toStdString();
    struct Case {
        const char* name;
        bool ok;
    };
    for (const Case c : {Case{"keys/key.bin", true}, Case{"alias/key.bin", true}, Case{"keys/../alias/./key.bin", true},
                         Case{"dangling", false}, Case{"missing/key.bin", false}}) {
        // Starts filled so that a failed call is seen to empty it and not leave an old path for
        // the caller to use.
        std::string got = "old";
        EXPECT_EQ(plat::CanonicalPath(dir.file(c.name), got), c.ok) << c.name;
        EXPECT_EQ(got, c.ok ? real : std::string()) << c.name;
    }
}

// A regular file opens through a link as well; the opening tells whether any part of the path
// was a link (then the path is not the file's own), and a folder or a dangling link does not open.
TEST(Paths, RegularOpenTellsWhetherThePathHoldsALink) {
    TempDir dir;
    // The base is resolved first. A link somewhere above the temporary folder would otherwise
    // count as part of the path and turn noLinks false for the plain file.
    const QString base = QFileInfo(dir.path()).canonicalFilePath() + "/";
    ASSERT_TRUE(QDir(base).mkdir("keys"));
    ASSERT_TRUE(writeBytes(base + "keys/key.bin", "k"));
    ASSERT_EQ(::symlink("keys", QFile::encodeName(base + "alias").constData()), 0);
    // This link is the last part of the path, while "alias" is a folder on the way; both kinds
    // have to be noticed.
    ASSERT_EQ(::symlink("key.bin", QFile::encodeName(base + "keys/again").constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(base + "dangling").constData()), 0);
    struct Case {
        const char* name;
        bool opens, noLinks;
    };
    for (const Case c : {Case{"keys/key.bin", true, true}, Case{"alias/key.bin", true, false},
                         Case{"keys/again", true, false}, Case{"keys", false, false}, Case{"dangling", false, false},
                         Case{"missing", false, false}}) {
        plat::ReadOnlyFile f;
        int64_t size = -2;
        // Starts as the opposite of what is expected, and size as -2, so the checks pass only if
        // the call sets both, on failure too.
        bool noLinks = !c.noLinks;
        EXPECT_EQ(f.openRegular(base + c.name, size, noLinks), c.opens) << c.name;
        EXPECT_EQ(f.isOpen(), c.opens) << c.name;
        EXPECT_EQ(size, c.opens ? 1 : -1) << c.name;
        EXPECT_EQ(noLinks, c.noLinks) << c.name;
    }
}

// A signal that arrives while a read waits must not turn into a failed read.
std::atomic<int> signalsSeen{0};
// Does nothing but an atomic add, since little else is allowed inside a signal handler.
void countSignal(int) { signalsSeen.fetch_add(1); }

TEST(Interrupted, ReadWaitingForDataSurvivesSignals) {
    struct sigaction sa {}, old {};
    sa.sa_handler = countSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the system call really is interrupted
    // The handler has to be in place before the first signal is sent, because the default action
    // of SIGUSR2 ends the process.
    ASSERT_EQ(::sigaction(SIGUSR2, &sa, &old), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::atomic<bool> started{false};
    int64_t got = -2;
    char c = 0;
    std::thread reader([&] {
        // Set just before the read, so the first signals may come too early to interrupt it; that
        // is why many are sent.
        started = true;
        got = plat::ReadSome(fds[0], &c, 1);
    });
    while (!started) std::this_thread::yield();
    const int before = signalsSeen.load();
    // Counts signals handled, not sent, because several pending ones of the same kind merge into
    // one. The bound on i keeps the loop from running forever.
    for (int i = 0; i < 100000 && signalsSeen.load() - before < 20; ++i) {
        ::pthread_kill(reader.native_handle(), SIGUSR2);
        std::this_thread::yield();
    }
    // Until this byte is written the pipe is empty with its write end open, so the read can
    // neither finish nor see an end of file. A result other than 1 would come from an
    // interruption.
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    reader.join();
    ::sigaction(SIGUSR2, &old, nullptr);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(c, 'x');
}

}  // namespace
