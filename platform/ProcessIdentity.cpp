/*
 * Gives a program a findable identity through a locked pid file, and brings signals onto the Qt
 * main loop. The lock, not the file's existence, is what proves a holder: a finder reads the pid
 * only after its own lock attempt is refused. On the signal side the handler records a pending bit
 * and sends one byte through a pipe; a notifier on the main loop reads the byte, clears the bit
 * and calls the registered function. The term and service control functions are thin mappings onto
 * that one mechanism.
 */
#include "ProcessIdentity.h"

#include "SpecialDirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

// The name becomes part of a path, so separators and ".." are refused to keep the file inside
// RuntimeDir(). "a..b" is refused as well, since any double dot counts.
bool plainName(const QString& name) {
    if (name.isEmpty() || name == "." || name.contains("..")) return false;
    for (QChar c : name)
        if (c.unicode() < 32 || c == '/' || c == '\\') return false;
    return true;
}

QByteArray fsName(const QString& path) { return QFile::encodeName(path); }

// The pid written in the file; 0 when it holds no number.
pid_t readPid(int fd) {
    // One byte less than the zeroed buffer is read, so strtol always finds a terminator.
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    if (end == buf || v <= 0) return 0;
    return static_cast<pid_t>(v);
}

// Signal 0 sends nothing and only tests for existence; EPERM means the process exists under
// another user. The pid > 0 test matters because kill() takes 0 and negative values as process
// groups.
bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

QString PidFilePath(const QString& windowClass) {
    if (!plainName(windowClass)) return {};
    return RuntimeDir() + "/" + windowClass + ".pid";
}

ProcessIdentity::~ProcessIdentity() { Release(); }

// Whatever was held before is given up first, so after a failure the object holds nothing.
bool ProcessIdentity::Acquire(const QString& windowClass) {
    Release();
    const QString path = PidFilePath(windowClass);
    if (path.isEmpty()) return false;
    const QString dir = RuntimeDir();
    if (!QFile::exists(dir)) {
        if (!ForceDirectories(dir)) return false;
        ::chmod(fsName(dir).constData(), 0700);
    }
    const QByteArray p = fsName(path);
    // A holder that releases unlinks the file while it still holds the lock; a lock taken on
    // such an unlinked file would be worthless, so the lock counts only when the path still
    // names the locked file afterwards.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Opened without O_TRUNC, because the file may belong to a live holder whose pid must stay
        // readable. O_CLOEXEC keeps started programs from inheriting the descriptor, which would
        // keep the lock alive after this process ended.
        int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held {}, named {};
        // Example: we open inode 10, its holder unlinks it and closes, and our lock on 10
        // succeeds. If the path is now gone or names inode 11, the next attempt opens the path
        // afresh.
        if (::fstat(fd, &held) != 0 || ::stat(p.constData(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        std::string text = std::to_string(::getpid()) + "\n";
        // Written only under the lock; the truncation drops a pid left behind by a crashed
        // program.
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            ::unlink(p.constData());
            ::close(fd);
            return false;
        }
        fd_ = fd;
        path_ = path;
        return true;
    }
    return false;
}

// The unlink comes before the close that drops the lock. The other way round, another program
// could lock the file in between and then lose its name to our unlink.
void ProcessIdentity::Release() {
    if (fd_ < 0) return;
    ::unlink(fsName(path_).constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

pid_t FindWindowProcess(const QString& windowClass) {
    const QString path = PidFilePath(windowClass);
    if (path.isEmpty()) return 0;
    int fd = ::open(fsName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    pid_t pid = 0;
    // A shared lock is enough to detect a holder's exclusive one, and two finders probing at once
    // do not mistake each other for a holder.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);  // nobody holds it: a file left behind
    } else if (errno == EWOULDBLOCK) {
        pid = readPid(fd);
        if (!alive(pid)) pid = 0;
    }
    ::close(fd);
    return pid;
}

// True means only that the signal was sent, not that the program has closed.
bool PostCloseRequest(const QString& windowClass) {
    pid_t pid = FindWindowProcess(windowClass);
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

// ---- Signals on the main loop ----

namespace {

// Read end and write end, made by the first InstallSignalHandler and then kept for later installs.
int sigPipe[2] = {-1, -1};
// Signals that arrived and whose handler has not run on the main loop yet, one bit each.
std::atomic<uint64_t> pendingSignals{0};
// An atomic built on a lock could deadlock when the signal interrupts the thread that holds that
// lock.
static_assert(std::atomic<uint64_t>::is_always_lock_free, "set inside a signal handler");

// Signal 15 gives 1 << 15 = 32768. Numbers from 64 up have no bit: their handlers still run, but
// SignalPending reports false for them.
uint64_t signalBit(int sig) { return sig > 0 && sig < 64 ? uint64_t(1) << sig : 0; }

// Runs inside the signal, so it keeps to an atomic, write() and errno. The bit is set before the
// byte is sent; otherwise the main loop could clear it first and it would stay set after the
// handler had run.
void onSignal(int sig) {
    // write() may change errno, which the interrupted code may be about to read.
    int saved = errno;
    pendingSignals.fetch_or(signalBit(sig));
    const char c = static_cast<char>(sig);
    if (sigPipe[1] >= 0) (void)!::write(sigPipe[1], &c, 1);
    errno = saved;
}

// The mutex guards the handler map. onSignal stays away from this struct, since a mutex must not
// be taken inside a signal.
struct SignalState {
    std::mutex m;
    std::map<int, std::function<void()>> handlers;
    // Becomes null when the application object deletes the notifier, so a later install creates a
    // new one.
    QPointer<QSocketNotifier> notifier;  // owned by the application object
};
SignalState& signalState() {
    static SignalState s;
    return s;
}

void setAction(int sig, void (*action)(int)) {
    struct sigaction sa {};
    sa.sa_handler = action;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
}

}  // namespace

// The signal action is set last, once pipe, handler and notifier stand, so the first signal
// already finds its way. The limit of 127 lets the number travel as one char, signed or not.
bool InstallSignalHandler(int sig, std::function<void()> handler) {
    if (!QCoreApplication::instance() || sig <= 0 || sig > 127) return false;
    SignalState& s = signalState();
    if (sigPipe[0] < 0) {
        // Non-blocking at both ends: the handler must not stall in write(), and the read loop
        // below must end when the pipe is empty.
        if (::pipe2(sigPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            sigPipe[0] = sigPipe[1] = -1;
            return false;
        }
    }
    {
        std::lock_guard g(s.m);
        s.handlers[sig] = std::move(handler);
    }
    if (!s.notifier) {
        s.notifier = new QSocketNotifier(sigPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(s.notifier.data(), &QSocketNotifier::activated, [] {
            char buf[64];
            ssize_t n;
            while ((n = ::read(sigPipe[0], buf, sizeof buf)) > 0) {
                for (ssize_t i = 0; i < n; ++i) {
                    // Cleared before the call, so the same signal arriving while its handler runs
                    // shows as pending again.
                    pendingSignals.fetch_and(~signalBit(buf[i]));
                    std::function<void()> h;
                    {
                        SignalState& st = signalState();
                        std::lock_guard g(st.m);
                        auto it = st.handlers.find(buf[i]);
                        // Copied under the lock and called outside it, because the handler may
                        // install or remove handlers and so need the same mutex.
                        if (it != st.handlers.end()) h = it->second;
                    }
                    if (h) h();
                }
            }
        });
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(sig, &sa, nullptr) == 0;
}

// A byte still in the pipe afterwards finds no handler and only clears its bit.
void RemoveSignalHandler(int sig) {
    setAction(sig, SIG_DFL);
    SignalState& s = signalState();
    std::lock_guard g(s.m);
    s.handlers.erase(sig);
}

bool SignalPending(int sig) { return (pendingSignals.load() & signalBit(sig)) != 0; }

bool CloseRequestPending() { return SignalPending(SIGTERM) || SignalPending(SIGINT); }

// The supervisors' close request, and Ctrl-C of a program started by hand: both close in order.
bool InstallTermHandler(std::function<void()> handler) {
    // Both installs run even when the first fails, which is why its result is kept and combined at
    // the end.
    const bool term = InstallSignalHandler(SIGTERM, handler);
    return InstallSignalHandler(SIGINT, std::move(handler)) && term;
}

void RemoveTermHandler() {
    RemoveSignalHandler(SIGTERM);
    RemoveSignalHandler(SIGINT);
}

namespace {

// Stop and Interrupt share their signals with InstallTermHandler, so whichever was installed last
// is the one called. The 0 for an unknown value is refused by InstallSignalHandler.
int controlSignal(ServiceControl request) {
    switch (request) {
        case ServiceControl::Stop: return SIGTERM;
        case ServiceControl::Interrupt: return SIGINT;
        case ServiceControl::Pause: return SIGUSR1;
        case ServiceControl::Continue: return SIGUSR2;
    }
    return 0;
}

}  // namespace

bool InstallServiceControlHandler(ServiceControl request, std::function<void()> handler) {
    return InstallSignalHandler(controlSignal(request), std::move(handler));
}

// The default action returns with this: a SIGUSR1 sent after Pause is removed ends the process.
void RemoveServiceControlHandler(ServiceControl request) { RemoveSignalHandler(controlSignal(request)); }

}  // namespace plat
