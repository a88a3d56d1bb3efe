#include "Process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace plat {
namespace {

// The children SpawnProcess started: pid -> exit status once reaped, kNotEnded before.
constexpr int kNotEnded = -1;
// Reaped children whose status is kept for ChildExitStatus; older ones are forgotten.
constexpr size_t kKeptReaped = 64;

struct Children {
    std::mutex m;
    std::map<pid_t, int> status;
    std::vector<pid_t> reapedOrder;
};
Children& children() {
    // Never destroyed: a child may be reaped while the program ends.
    static Children* c = new Children;
    return *c;
}

// Under children().m: reaps pid when it has ended; true when it has (now or before).
bool reapLocked(Children& c, std::map<pid_t, int>::iterator it) {
    if (it->second != kNotEnded) return true;
    int st = 0;
    pid_t r;
    do {
        r = ::waitpid(it->first, &st, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // r < 0 (ECHILD): someone else reaped it; it has ended all the same.
    it->second = r == it->first ? st : 0;
    c.reapedOrder.push_back(it->first);
    if (c.reapedOrder.size() > kKeptReaped) {
        c.status.erase(c.reapedOrder.front());
        c.reapedOrder.erase(c.reapedOrder.begin());
    }
    return true;
}

// 'Z' (zombie) and 'X' (dead) count as ended; true while the process table shows another state.
bool notZombie(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return true;  // cannot tell: it exists
    const QByteArray s = f.read(512);
    const int close = s.lastIndexOf(')');  // the name may hold blanks and parentheses
    if (close < 0 || close + 2 >= s.size()) return true;
    const char state = s.at(close + 2);
    return state != 'Z' && state != 'X';
}

QByteArray fsName(const QString& path) { return QFile::encodeName(path); }

}  // namespace

namespace {

// outFd >= 0 becomes the child's standard output.
pid_t spawn(const QString& program, const QStringList& args, const QString& workDir, int outFd, int* error) {
    if (error) *error = 0;
    const QByteArray path = fsName(program);
    const QByteArray dir = fsName(workDir.isEmpty() ? QFileInfo(program).absolutePath() : workDir);
    std::vector<QByteArray> argBytes;
    argBytes.push_back(path);
    for (const QString& a : args) argBytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawnattr_t at;
    ::posix_spawn_file_actions_init(&fa);
    ::posix_spawnattr_init(&at);
    int rc = ::posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (rc == 0 && outFd >= 0) rc = ::posix_spawn_file_actions_adddup2(&fa, outFd, STDOUT_FILENO);
    // Nothing of ours beyond the standard descriptors: a lock, socket or pipe the child held
    // would outlive us in it.
    if (rc == 0) rc = ::posix_spawn_file_actions_addclosefrom_np(&fa, 3);
    if (rc == 0) rc = ::posix_spawn_file_actions_addchdir_np(&fa, dir.constData());
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    if (rc == 0) rc = ::posix_spawnattr_setsigdefault(&at, &all);
    if (rc == 0) rc = ::posix_spawnattr_setsigmask(&at, &none);
    if (rc == 0) rc = ::posix_spawnattr_setpgroup(&at, 0);
    if (rc == 0)
        rc = ::posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t pid = 0;
    if (rc == 0) {
        Children& c = children();
        std::lock_guard g(c.m);
        rc = ::posix_spawn(&pid, path.constData(), &fa, &at, argv.data(), environ);
        if (rc == 0) c.status[pid] = kNotEnded;
    }
    ::posix_spawn_file_actions_destroy(&fa);
    ::posix_spawnattr_destroy(&at);
    if (rc != 0) {
        if (error) *error = rc;
        return 0;
    }
    return pid;
}

}  // namespace

pid_t SpawnProcess(const QString& program, const QStringList& args, const QString& workDir, int* error) {
    return spawn(program, args, workDir, -1, error);
}

ChildOutput::~ChildOutput() {
    if (fd_ >= 0) ::close(fd_);
}

bool ChildOutput::Start(const QString& program, const QStringList& args, const QString& workDir, int* error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pid_ = 0;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        if (error) *error = errno;
        return false;
    }
    pid_ = spawn(program, args, workDir, ends[1], error);
    ::close(ends[1]);  // the child holds its own copy: the end of output is its close
    if (pid_ == 0) {
        ::close(ends[0]);
        return false;
    }
    fd_ = ends[0];
    return true;
}

int ChildOutput::Read(std::string& out, size_t maxBytes, int waitMs) {
    if (fd_ < 0) return -1;
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
        r = ::poll(&p, 1, waitMs);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return 0;
    const size_t at = out.size();
    out.resize(at + maxBytes);
    ssize_t n;
    do {
        n = ::read(fd_, out.data() + at, maxBytes);
    } while (n < 0 && errno == EINTR);
    out.resize(at + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n > 0) return static_cast<int>(n);
    ::close(fd_);
    fd_ = -1;
    return -1;
}

bool ProcessRunning(pid_t pid) {
    if (pid <= 0) return false;
    {
        Children& c = children();
        std::lock_guard g(c.m);
        auto it = c.status.find(pid);
        if (it != c.status.end()) return !reapLocked(c, it);
    }
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    return notZombie(pid);
}

int ReapChildren() {
    Children& c = children();
    std::lock_guard g(c.m);
    int n = 0;
    for (auto it = c.status.begin(); it != c.status.end(); ++it)
        if (it->second == kNotEnded && reapLocked(c, it)) ++n;
    return n;
}

bool ChildExitStatus(pid_t pid, int& status) {
    Children& c = children();
    std::lock_guard g(c.m);
    auto it = c.status.find(pid);
    if (it == c.status.end() || !reapLocked(c, it)) return false;
    status = it->second;
    return true;
}

bool ChildExitCode(pid_t pid, int& code) {
    int status = 0;
    if (!ChildExitStatus(pid, status) || !WIFEXITED(status)) return false;
    code = WEXITSTATUS(status);
    return true;
}

bool RequestClose(pid_t pid, int* error) {
    if (error) *error = 0;
    if (pid <= 0) {
        if (error) *error = ESRCH;
        return false;
    }
    if (::kill(pid, SIGTERM) == 0) return true;
    if (error) *error = errno;
    return false;
}

bool WaitChild(pid_t pid, int waitMs) {
    using namespace std::chrono;
    const auto until = steady_clock::now() + milliseconds(waitMs);
    auto pause = microseconds(200);
    for (;;) {
        {
            Children& c = children();
            std::lock_guard g(c.m);
            auto it = c.status.find(pid);
            if (it == c.status.end()) return !ProcessRunning(pid);
            if (reapLocked(c, it)) return true;
        }
        if (steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, microseconds(20000));
    }
}

bool KillProcess(pid_t pid, int* error, int waitMs) {
    if (error) *error = 0;
    if (pid <= 0 || (pid == ::getpid())) {
        if (error) *error = pid <= 0 ? ESRCH : EPERM;
        return false;
    }
    bool ours;
    {
        Children& c = children();
        std::lock_guard g(c.m);
        auto it = c.status.find(pid);
        ours = it != c.status.end();
        // An ended child of ours has nothing left to kill; its pid may belong to another
        // process by now.
        if (ours && reapLocked(c, it)) {
            if (error) *error = ESRCH;
            return false;
        }
    }
    if (::kill(pid, SIGKILL) != 0) {
        if (error) *error = errno;
        return false;
    }
    if (ours && !WaitChild(pid, waitMs)) {
        if (error) *error = ETIMEDOUT;
        return false;
    }
    return true;
}

pid_t FindProcessByExe(const QString& program, pid_t exceptPid) {
    const QString want = QFileInfo(program).canonicalFilePath();
    if (want.isEmpty()) return 0;
    const QString deleted = want + " (deleted)";  // a running copy of a program replaced since
    const QDir proc("/proc");
    for (const QString& name : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = static_cast<pid_t>(name.toInt(&ok));
        if (!ok || pid <= 0 || pid == exceptPid) continue;
        const QString exe = QFile::symLinkTarget("/proc/" + name + "/exe");
        if (exe.isEmpty() || (exe != want && exe != deleted)) continue;
        if (ProcessRunning(pid)) return pid;
    }
    return 0;
}

pid_t CurrentProcessId() { return ::getpid(); }

QString ProcessUserName() {
    struct passwd pw {};
    struct passwd* res = nullptr;
    std::array<char, 4096> buf{};
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &res) != 0 || !res || !res->pw_name) return {};
    return QString::fromLocal8Bit(res->pw_name);
}

uint32_t ProcessUserId() { return static_cast<uint32_t>(::geteuid()); }

FileFacts StatFileFacts(const QString& path) {
    FileFacts f;
    f.canonicalPath = QFileInfo(path).canonicalFilePath();
    if (f.canonicalPath.isEmpty()) return f;
    struct stat st {};
    if (::stat(fsName(f.canonicalPath).constData(), &st) != 0) return f;
    f.exists = true;
    f.regular = S_ISREG(st.st_mode);
    f.owner = static_cast<uint32_t>(st.st_uid);
    f.mode = static_cast<uint32_t>(st.st_mode & 07777);
    return f;
}

}  // namespace plat
