/*
 * Holds a file open for one user at a time by two locks taken in a fixed order: first a mutex for
 * the path, shared by the threads of this process, then flock on the descriptor. openImpl takes
 * both and gives back what it has when a step fails; close() releases them in reverse, and the
 * destructor, move assignment and each new opening go through it. A mutex belongs to its thread,
 * so an object must be closed on the thread that opened it.
 */
#include "ExclusiveFile.h"

#include "Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {
namespace {

std::mutex registryMutex;
// Weak pointers, so a mutex lives as long as some ExclusiveFile holds it. The caller must hold
// registryMutex.
std::map<QString, std::weak_ptr<std::recursive_mutex>>& registry() {
    static std::map<QString, std::weak_ptr<std::recursive_mutex>> r;
    return r;
}

std::shared_ptr<std::recursive_mutex> lockFor(const QString& key) {
    std::lock_guard g(registryMutex);
    auto& r = registry();
    auto it = r.find(key);
    if (it != r.end()) {
        if (auto p = it->second.lock()) return p;
    }
    // Drop entries nobody holds any more, so the map does not grow with every day file.
    for (auto i = r.begin(); i != r.end();) i = i->second.expired() ? r.erase(i) : std::next(i);
    auto p = std::make_shared<std::recursive_mutex>();
    r[key] = p;
    return p;
}

}  // namespace

// Symbolic links are not resolved, so two names of one file can have two keys; flock then decides
// between them.
QString ExclusiveFile::lockKey(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

ExclusiveFile::~ExclusiveFile() { close(); }

ExclusiveFile::ExclusiveFile(ExclusiveFile&& o) noexcept
    : fd_(o.fd_), path_(std::move(o.path_)), pathLock_(std::move(o.pathLock_)), ownsPathLock_(o.ownsPathLock_) {
    // The source must not close or unlock what now belongs to this object.
    o.fd_ = -1;
    o.ownsPathLock_ = false;
}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& o) noexcept {
    if (this != &o) {
        close();
        fd_ = o.fd_;
        path_ = std::move(o.path_);
        pathLock_ = std::move(o.pathLock_);
        ownsPathLock_ = o.ownsPathLock_;
        o.fd_ = -1;
        o.ownsPathLock_ = false;
    }
    return *this;
}

ExclusiveFile::Status ExclusiveFile::openImpl(const QString& path, int flags, mode_t mode, bool truncate) {
    close();
    pathLock_ = lockFor(lockKey(path));
    // Waits until another thread closes the path. A thread that already holds it passes, since the
    // mutex is recursive, but its second descriptor then meets the flock of the first and gets
    // Busy.
    pathLock_->lock();
    ownsPathLock_ = true;
    QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), flags | O_CLOEXEC, mode);
    if (fd < 0) {
        // Saved first, as the clean-up may change errno.
        int e = errno;
        close();
        return e == ENOENT ? Status::Missing : Status::Error;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        close();
        return e == EWOULDBLOCK ? Status::Busy : Status::Error;
    }
    if (truncate && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        close();
        return Status::Error;
    }
    fd_ = fd;
    path_ = path;
    return Status::Ok;
}

ExclusiveFile::Status ExclusiveFile::openExisting(const QString& path, bool write) {
    return openImpl(path, write ? O_RDWR : O_RDONLY, 0, false);
}

ExclusiveFile::Status ExclusiveFile::create(const QString& path, bool truncate, mode_t mode) {
    return openImpl(path, O_RDWR | O_CREAT, mode, truncate);
}

int64_t ExclusiveFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool ExclusiveFile::seek(int64_t pos) { return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(pos), SEEK_SET) == pos; }

bool ExclusiveFile::seekEnd() { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) >= 0; }

bool ExclusiveFile::writeAll(std::string_view data) { return fd_ >= 0 && WriteAll(fd_, data); }

int64_t ExclusiveFile::read(char* buf, size_t n) { return fd_ < 0 ? -1 : ReadSome(fd_, buf, n); }

bool ExclusiveFile::readAll(std::string& out) {
    out.clear();
    return fd_ >= 0 && ReadToEnd(fd_, out);
}

bool ExclusiveFile::stillAtPath() const {
    if (fd_ < 0) return false;
    struct stat held {}, named {};
    if (::fstat(fd_, &held) != 0) return false;
    if (::stat(QFile::encodeName(path_).constData(), &named) != 0) return false;
    return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Removes just the name: the descriptor and both locks stay until close(). A name already gone
// counts as success.
bool ExclusiveFile::removeHeld() {
    if (fd_ < 0) return false;
    return ::unlink(QFile::encodeName(path_).constData()) == 0 || errno == ENOENT;
}

bool ExclusiveFile::flush() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

void ExclusiveFile::close() {
    // The descriptor goes first: a thread waiting for the mutex could otherwise wake while the
    // flock is still held and get Busy.
    if (fd_ >= 0) {
        ::close(fd_);  // also drops the flock
        fd_ = -1;
    }
    if (ownsPathLock_) {
        pathLock_->unlock();
        ownsPathLock_ = false;
    }
    // Comes after the unlock, because it may drop the last reference and destroy the mutex.
    pathLock_.reset();
}

}  // namespace plat
