#include "ProcessIdentity.h"

#include "SpecialDirs.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

bool plainName(const QString& name) {
    if (name.isEmpty() || name == "." || name.contains("..")) return false;
    for (QChar c : name)
        if (c.unicode() < 32 || c == '/' || c == '\\') return false;
    return true;
}

QByteArray fsName(const QString& path) { return QFile::encodeName(path); }

// The pid written in the file; 0 when it holds no number.
pid_t readPid(int fd) {
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    char* end = nullptr;
    long v = std::strtol(buf, &end, 10);
    if (end == buf || v <= 0) return 0;
    return static_cast<pid_t>(v);
}

bool alive(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

}  // namespace

QString PidFilePath(const QString& windowClass) {
    if (!plainName(windowClass)) return {};
    return RuntimeDir() + "/" + windowClass + ".pid";
}

ProcessIdentity::~ProcessIdentity() { Release(); }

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
        int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        struct stat held {}, named {};
        if (::fstat(fd, &held) != 0 || ::stat(p.constData(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        std::string text = std::to_string(::getpid()) + "\n";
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
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);  // nobody holds it: a file left behind
    } else if (errno == EWOULDBLOCK) {
        pid = readPid(fd);
        if (!alive(pid)) pid = 0;
    }
    ::close(fd);
    return pid;
}

bool PostCloseRequest(const QString& windowClass) {
    pid_t pid = FindWindowProcess(windowClass);
    return pid > 0 && ::kill(pid, SIGTERM) == 0;
}

// ---- SIGTERM on the main loop ----

namespace {

int termPipe[2] = {-1, -1};

void onSigTerm(int) {
    int saved = errno;
    char c = 1;
    if (termPipe[1] >= 0) (void)!::write(termPipe[1], &c, 1);
    errno = saved;
}

struct TermState {
    std::function<void()> handler;
    QPointer<QSocketNotifier> notifier;  // owned by the application object
};
TermState& termState() {
    static TermState s;
    return s;
}

}  // namespace

bool InstallTermHandler(std::function<void()> handler) {
    if (!QCoreApplication::instance()) return false;
    TermState& s = termState();
    s.handler = std::move(handler);
    if (termPipe[0] < 0) {
        if (::pipe2(termPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            termPipe[0] = termPipe[1] = -1;
            return false;
        }
    }
    if (!s.notifier) {
        s.notifier = new QSocketNotifier(termPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(s.notifier.data(), &QSocketNotifier::activated, [] {
            char buf[64];
            while (::read(termPipe[0], buf, sizeof buf) > 0) {
            }
            auto h = termState().handler;
            if (h) h();
        });
    }
    struct sigaction sa {};
    sa.sa_handler = onSigTerm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0;
}

void RemoveTermHandler() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    termState().handler = nullptr;
}

}  // namespace plat
