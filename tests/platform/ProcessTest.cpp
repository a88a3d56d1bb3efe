// Starting and ending real child processes: arguments reach the child as they are (no shell),
// an ended child is no running process even before anybody waited for it, SIGTERM ends a
// well-behaved child and SIGKILL one that ignores it.
#include "platform/Process.h"
#include "platform/ProcessIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Polls cond until it holds or 5 s passed (a hang guard, not a timing).
template <typename Cond>
bool within5s(Cond cond) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

char procState(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return '?';
    const QByteArray s = f.readAll();
    const int close = s.lastIndexOf(')');
    return close >= 0 && close + 2 < s.size() ? s.at(close + 2) : '?';
}

class ProcessTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.path() + "/" + name; }
};

TEST_F(ProcessTest, ArgumentsReachTheChildUninterpretedInItsWorkingFolder) {
    // A program path and arguments with blanks, quotes and shell characters: no shell ever sees
    // them, so they arrive byte for byte.
    ASSERT_TRUE(QDir().mkpath(path("bin dir")));
    ASSERT_TRUE(QDir().mkpath(path("work")));
    ASSERT_TRUE(QFile::link("/usr/bin/touch", path("bin dir/touch prog")));
    const QStringList names = {"a b.txt", "x;rm -rf y", "\"quoted\" $(echo z) *", "'single'"};
    int err = -1;
    const pid_t pid = plat::SpawnProcess(path("bin dir/touch prog"), names, path("work"), &err);
    ASSERT_GT(pid, 0) << err;
    EXPECT_EQ(err, 0);
    ASSERT_TRUE(plat::WaitChild(pid, 5000));
    int status = -1;
    ASSERT_TRUE(plat::ChildExitStatus(pid, status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QStringList made = QDir(path("work")).entryList(QDir::Files);
    made.sort();
    QStringList want = names;
    want.sort();
    EXPECT_EQ(made, want);
}

TEST_F(ProcessTest, StartFailuresGiveTheReason) {
    ASSERT_TRUE(QFile(path("plain.txt")).open(QIODevice::WriteOnly));
    struct Case {
        QString program;
        int error;
    } cases[] = {
        {path("missing"), ENOENT},
        {path("plain.txt"), EACCES},  // not executable
    };
    for (const Case& c : cases) {
        int err = 0;
        EXPECT_EQ(plat::SpawnProcess(c.program, {}, {}, &err), 0) << c.program.toStdString();
        EXPECT_EQ(err, c.error) << c.program.toStdString();
    }
}

TEST_F(ProcessTest, AnEndedChildIsNotRunningBeforeAnybodyWaitedForIt) {
    const pid_t pid = plat::SpawnProcess("/bin/true", {}, {});
    ASSERT_GT(pid, 0);
    // The kernel keeps it as a zombie until it is reaped; kill(pid, 0) still succeeds then.
    ASSERT_TRUE(within5s([&] { return procState(pid) == 'Z'; }));
    EXPECT_EQ(::kill(pid, 0), 0);
    EXPECT_FALSE(plat::ProcessRunning(pid));
    EXPECT_EQ(procState(pid), '?');  // reaped
    int status = -1;
    ASSERT_TRUE(plat::ChildExitStatus(pid, status));
    EXPECT_TRUE(WIFEXITED(status));
}

// A caller that needs the exit code (systemctl's, for one) gets it only from a child that ended
// by itself: a child ended by a signal has none, however its status word reads.
TEST_F(ProcessTest, ExitCodeOnlyForAChildThatEndedByItself) {
    struct Case {
        const char* script;
        bool exited;
        int code;
    } cases[] = {
        {"exit 0", true, 0},
        {"exit 3", true, 3},
        {"kill -KILL $$", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const pid_t pid = plat::SpawnProcess("/bin/sh", {"-c", c.script}, {});
        ASSERT_GT(pid, 0);
        int code = -1;
        EXPECT_FALSE(plat::ChildExitCode(pid + 100000, code));  // not ours
        ASSERT_TRUE(plat::WaitChild(pid, 5000));
        EXPECT_EQ(plat::ChildExitCode(pid, code), c.exited);
        if (c.exited) {
            EXPECT_EQ(code, c.code);
        }
    }
}

TEST_F(ProcessTest, CloseRequestEndsAChildAndKillEndsOneThatIgnoresIt) {
    struct Case {
        const char* what;
        QStringList shArgs;
        bool endsOnTerm;
    } cases[] = {
        {"well-behaved", {"-c", "exec sleep 100"}, true},
        // An ignored signal stays ignored across exec.
        {"ignores SIGTERM", {"-c", "trap '' TERM; exec sleep 100"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const pid_t pid = plat::SpawnProcess("/bin/sh", c.shArgs, {});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(within5s([&] { return QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).contains("sleep"); }));
        EXPECT_TRUE(plat::ProcessRunning(pid));
        EXPECT_TRUE(plat::RequestClose(pid));
        // The ignoring child gets a short moment to prove it ignores the request.
        EXPECT_EQ(plat::WaitChild(pid, c.endsOnTerm ? 5000 : 100), c.endsOnTerm);
        if (!c.endsOnTerm) {
            EXPECT_TRUE(plat::ProcessRunning(pid));
            int err = -1;
            EXPECT_TRUE(plat::KillProcess(pid, &err));
            EXPECT_EQ(err, 0);
        }
        EXPECT_FALSE(plat::ProcessRunning(pid));
        int status = -1;
        ASSERT_TRUE(plat::ChildExitStatus(pid, status));
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.endsOnTerm ? SIGTERM : SIGKILL);
        // Ending it again: it is gone, and its pid may belong to somebody else by now.
        int err = 0;
        EXPECT_FALSE(plat::KillProcess(pid, &err));
        EXPECT_EQ(err, ESRCH);
    }
}

TEST_F(ProcessTest, KillEndsAStoppedChild) {
    const pid_t pid = plat::SpawnProcess("/bin/sleep", {"100"}, {});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(within5s([&] { return procState(pid) == 'T'; }));
    EXPECT_TRUE(plat::ProcessRunning(pid));
    EXPECT_TRUE(plat::RequestClose(pid));  // stays pending while it is stopped
    EXPECT_TRUE(plat::ProcessRunning(pid));
    EXPECT_TRUE(plat::KillProcess(pid));
    EXPECT_FALSE(plat::ProcessRunning(pid));
}

TEST_F(ProcessTest, TheChildInheritsNoDescriptorBeyondTheStandardOnes) {
    // A lock held through a descriptor without close-on-exec would live on in the child.
    const QByteArray lockPath = QFile::encodeName(path("held.lock"));
    int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const pid_t pid = plat::SpawnProcess("/bin/sleep", {"100"}, {});
    ASSERT_GT(pid, 0);
    ::close(fd);
    int other = ::open(lockPath.constData(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    EXPECT_TRUE(plat::KillProcess(pid));
}

TEST_F(ProcessTest, ARunningProgramIsFoundByItsExecutable) {
    ASSERT_TRUE(QFile::copy("/bin/sleep", path("mysleep")));
    ASSERT_TRUE(QFile::link(path("mysleep"), path("link to sleep")));
    const pid_t pid = plat::SpawnProcess(path("mysleep"), {"100"}, {});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(within5s([&] { return plat::FindProcessByExe(path("mysleep")) == pid; }));
    EXPECT_EQ(plat::FindProcessByExe(path("link to sleep")), pid);
    EXPECT_EQ(plat::FindProcessByExe(path("mysleep"), pid), 0);
    EXPECT_EQ(plat::FindProcessByExe("/nonexistent/prog"), 0);
    EXPECT_TRUE(plat::KillProcess(pid));
    EXPECT_EQ(plat::FindProcessByExe(path("mysleep")), 0);
}

TEST(SignalHandlerTest, EachSignalCallsItsOwnHandlerOnTheMainLoop) {
    std::string order;
    ASSERT_TRUE(plat::InstallSignalHandler(SIGUSR1, [&] { order += '1'; }));
    ASSERT_TRUE(plat::InstallSignalHandler(SIGUSR2, [&] { order += '2'; }));
    ASSERT_EQ(::raise(SIGUSR2), 0);
    ASSERT_EQ(::raise(SIGUSR1), 0);
    EXPECT_EQ(order, "");  // never inside the signal itself
    EXPECT_TRUE(within5s([&] { return order.size() == 2; }));
    EXPECT_EQ(order, "21");
    plat::RemoveSignalHandler(SIGUSR1);
    plat::RemoveSignalHandler(SIGUSR2);
}

}  // namespace
