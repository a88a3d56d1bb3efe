/*
 * Checks that a program claims a window name by locking a pid file, that others find and close it
 * through that file, and that SIGTERM and SIGINT turn into calls on the main loop. The lock
 * decides, not the file or the pid in it, so the tests look up a held file, an unlocked one and
 * one locked by a forked child. The fixture points the runtime folder into a temporary one, which
 * keeps the pid files of real programs out of it.
 */
#include "platform/ProcessIdentity.h"
#include "platform/SpecialDirs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ProcessIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv(plat::kEnvRuntimeDir);
        // The folder itself is not made here: the first test leaves that to Acquire, and tests
        // that write a pid file by hand create it first.
        qputenv(plat::kEnvRuntimeDir, QFile::encodeName(dir_.path() + "/run"));
    }
    void TearDown() override {
        // An unset variable and an empty one both read as empty, so either ends up unset.
        if (saved_.isEmpty())
            qunsetenv(plat::kEnvRuntimeDir);
        else
            qputenv(plat::kEnvRuntimeDir, saved_);
    }
    QTemporaryDir dir_;
    QByteArray saved_;
};

TEST_F(ProcessIdentityTest, HeldFileIsFoundAndSecondHolderRefusedUntilReleased) {
    plat::ProcessIdentity first;
    ASSERT_TRUE(first.Acquire("TfMainCore"));
    EXPECT_EQ(first.Path(), dir_.path() + "/run/TfMainCore.pid");
    EXPECT_EQ(plat::FindWindowProcess("TfMainCore"), ::getpid());
    EXPECT_EQ(plat::FindWindowProcess("TfMainCoreServer"), 0);

    plat::ProcessIdentity second;
    // Both holders live in one process, where a per-process fcntl lock would be granted twice.
    EXPECT_FALSE(second.Acquire("TfMainCore"));

    first.Release();
    EXPECT_FALSE(QFile::exists(dir_.path() + "/run/TfMainCore.pid"));
    EXPECT_EQ(plat::FindWindowProcess("TfMainCore"), 0);
    EXPECT_TRUE(second.Acquire("TfMainCore"));
}

TEST_F(ProcessIdentityTest, FileLeftByACrashedProgramIsNotAWindow) {
    // A pid file nobody locks, even one naming a live process (ours), finds nothing and is taken over.
    ASSERT_TRUE(plat::ForceDirectories(dir_.path() + "/run"));
    QFile f(dir_.path() + "/run/TfMainCore.pid");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(::getpid()) + "\n");
    f.close();
    EXPECT_EQ(plat::FindWindowProcess("TfMainCore"), 0);
    // Had the pid been believed, SIGTERM would hit the test program itself.
    EXPECT_FALSE(plat::PostCloseRequest("TfMainCore"));
    plat::ProcessIdentity id;
    EXPECT_TRUE(id.Acquire("TfMainCore"));
}

TEST_F(ProcessIdentityTest, ClassNamesThatAreNoPlainFileNameAreRefused) {
    plat::ProcessIdentity id;
    for (const char* name : {"", "../TfMainCore", "a/b", "x\ny"}) {
        EXPECT_FALSE(id.Acquire(name)) << name;
        EXPECT_EQ(plat::FindWindowProcess(name), 0) << name;
    }
}

// Another process holds the window; the close request reaches it as SIGTERM, and once it has
// ended its window is gone.
TEST_F(ProcessIdentityTest, CloseRequestEndsTheHoldingProcess) {
    // Built before the fork, because the child must not allocate memory.
    const QByteArray path = QFile::encodeName(dir_.path() + "/run/TfMainCore.pid");
    ASSERT_TRUE(plat::ForceDirectories(dir_.path() + "/run"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls here.
        struct sigaction sa {};
        // A handler or an ignored SIGTERM inherited from the parent would keep the child from
        // dying by the signal.
        sa.sa_handler = SIG_DFL;
        ::sigaction(SIGTERM, &sa, nullptr);
        int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0644);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) ::_exit(3);
        char buf[16];
        int n = 0;
        // Digits come out last first, 4213 as 3, 1, 2, 4, so the next loop writes them backwards.
        for (pid_t p = ::getpid(); p > 0; p /= 10) buf[n++] = static_cast<char>('0' + p % 10);
        for (int i = n - 1; i >= 0; --i) (void)!::write(fd, &buf[i], 1);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    // The byte comes only after lock and pid are in place. With the parent's write end closed, a
    // child that failed gives end of file instead of a hang.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);

    EXPECT_EQ(plat::FindWindowProcess("TfMainCore"), child);
    EXPECT_TRUE(plat::PostCloseRequest("TfMainCore"));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    // The child had no chance to delete its file; only its lock went with it.
    EXPECT_EQ(plat::FindWindowProcess("TfMainCore"), 0);
}

// A supervisor's SIGTERM and the Ctrl-C of a program started by hand close it the same way.
TEST(TermHandlerTest, SigTermAndSigIntBecomeACallOnTheMainLoop) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        int calls = 0;
        ASSERT_TRUE(plat::InstallTermHandler([&] { ++calls; }));
        EXPECT_FALSE(plat::CloseRequestPending());
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_EQ(calls, 0);  // never inside the signal itself
        // Work that keeps the loop busy sees the request waiting for it.
        EXPECT_TRUE(plat::CloseRequestPending());
        EXPECT_TRUE(plat::SignalPending(sig));
        QElapsedTimer guard;
        guard.start();
        while (calls == 0 && guard.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(plat::CloseRequestPending());
        // The handler refers to this round's counter, so it must go before the counter does.
        plat::RemoveTermHandler();
    }
}

}  // namespace
