/*
 * Wraps the Linux file calls: loops carry on after a signal or a partial transfer, and failed
 * calls come back as false, -1 or an empty value. WriteFileAtomic builds the complete content
 * under a temporary name and publishes it in one step, so a reader of the path finds the old file
 * or the new one, not a half-written one. ReadOnlyFile owns one descriptor, and its size and type
 * checks ask that descriptor instead of the path, so they hold for the very file that is read
 * later.
 */
#include "Files.h"

#include <QFile>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace plat {
namespace {

// Runs a system call again for as long as a signal interrupts it.
template <typename Call>
auto retryInterrupted(Call call) {
    for (;;) {
        auto r = call();
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

// Two writers of one file in one process must not share a temporary.
std::atomic<unsigned> tempCounter{0};

// The name lies in the target's folder, because rename and link work within one file system. The
// pid keeps processes apart, the counter threads: "a.txt" in process 4711 first gives
// "a.txt.tmp-4711-0".
QByteArray tempNameFor(const QByteArray& final) {
    return final + ".tmp-" + QByteArray::number(::getpid()) + "-" + QByteArray::number(tempCounter.fetch_add(1));
}

}  // namespace

// May return fewer bytes than asked for; 0 means the end.
int64_t ReadSome(int fd, char* buf, size_t n) {
    return retryInterrupted([&] { return ::read(fd, buf, n); });
}

int64_t WriteSome(int fd, const char* data, size_t n) {
    return retryInterrupted([&] { return ::write(fd, data, n); });
}

// Repeats short reads, as pipes give them, so a result below n means that the end was reached.
// After an error the bytes already read are not reported.
int64_t ReadUpTo(int fd, char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const int64_t r = ReadSome(fd, buf + got, n - got);
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<int64_t>(got);
}

// pread leaves the file position alone, so users of one descriptor do not disturb each other.
int64_t ReadAt(int fd, char* buf, int64_t n, int64_t offset) {
    if (n < 0 || offset < 0) return -1;
    int64_t got = 0;
    while (got < n) {
        const ssize_t r = retryInterrupted(
            [&] { return ::pread(fd, buf + got, static_cast<size_t>(n - got), static_cast<off_t>(offset + got)); });
        if (r < 0) return -1;
        if (r == 0) break;
        got += r;
    }
    return got;
}

// What was written before a failure stays in the file.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const int64_t w = WriteSome(fd, data.data(), data.size());
        if (w <= 0) return false;
        data.remove_prefix(static_cast<size_t>(w));
    }
    return true;
}

// Starts at the current position, not at the beginning of the file. After an error out keeps what
// had been read.
bool ReadToEnd(int fd, std::string& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        const int64_t r = ReadSome(fd, buf, sizeof buf);
        if (r < 0) return false;
        if (r == 0) return true;
        out.append(buf, static_cast<size_t>(r));
    }
}

int64_t FileSize(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

// Seconds and nanoseconds are joined into one 64-bit number, which is enough until the year 2262.
// A file that cannot be examined gives the default stamp.
FileStamp StampOfFile(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {static_cast<int64_t>(st.st_dev), static_cast<int64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// Links are followed. size may be null, and it is written on success only.
bool IsRegularFile(const QString& path, int64_t* size) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = static_cast<int64_t>(st.st_size);
    return true;
}

bool CanonicalPath(const QString& path, std::string& real) {
    real.clear();
    // With a null buffer realpath allocates the result, which has to be freed here. It fails when
    // a part of the path does not exist.
    char* r = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!r) return false;
    real = r;
    std::free(r);
    return true;
}

bool RealPathInside(const QString& path, const QString& folder) {
    std::string real, root;
    if (!CanonicalPath(path, real) || !CanonicalPath(folder, root)) return false;
    // The slash makes the comparison end at a folder name: /data/logs2 is not inside /data/logs.
    // The folder itself is not inside either, as real must be longer than root.
    if (root.empty() || root.back() != '/') root += '/';
    return real.size() > root.size() && real.compare(0, root.size(), root) == 0;
}

// A folder that cannot be opened gives the same empty list as an empty one. Entries come unsorted,
// as the file system delivers them.
std::vector<DirEntry> ListDirectory(const QString& dir) {
    std::vector<DirEntry> out;
    DIR* d = ::opendir(QFile::encodeName(dir).constData());
    if (!d) return out;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const std::string_view raw(e->d_name);
        if (raw == "." || raw == "..") continue;
        DirEntry entry;
        entry.name = QFile::decodeName(e->d_name);
        struct stat st {};
        // Looked up relative to the open folder, and through links. An entry whose target is
        // missing, or that vanished meanwhile, stays in the list with the defaults of its fields.
        if (::fstatat(dfd, e->d_name, &st, 0) == 0) {
            entry.regular = S_ISREG(st.st_mode);
            entry.folder = S_ISDIR(st.st_mode);
            if (entry.regular) entry.size = static_cast<int64_t>(st.st_size);
        }
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    return out;
}

AtomicWriteResult WriteFileAtomic(const QString& path, std::string_view bytes, const AtomicWriteOptions& options) {
    if (path.isEmpty()) return AtomicWriteResult::Failed;
    const QByteArray final = QFile::encodeName(path);
    const QByteArray tmp = tempNameFor(final);
    const mode_t mode = options.mode & 07777;
    // A fresh inode every time: a file left under this name by a crashed run (same pid) is
    // removed, never written into.
    auto create = [&] { return ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); };
    int fd = create();
    // O_EXCL refuses an existing name; after the removal one further attempt is made.
    if (fd < 0 && errno == EEXIST && ::unlink(tmp.constData()) == 0) fd = create();
    if (fd < 0) return AtomicWriteResult::Failed;
    // The mode given to open() passes the umask; the file's bits are set before its content.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && (!options.sync || ::fsync(fd) == 0);
    // close() stands on the left so that it runs after a failure too; it can also report a write
    // error that came late.
    ok = ::close(fd) == 0 && ok;
    AtomicWriteResult result = AtomicWriteResult::Failed;
    if (ok && options.replace) {
        // After a rename the temporary name is gone, so this path skips the unlink below.
        if (::rename(tmp.constData(), final.constData()) == 0) return AtomicWriteResult::Written;
    } else if (ok) {
        // link refuses an existing target where rename would overwrite it, so of two competing
        // writers the later one gets Exists. Success leaves the content with two names, and the
        // unlink below takes the temporary one away.
        if (::link(tmp.constData(), final.constData()) == 0)
            result = AtomicWriteResult::Written;
        else if (errno == EEXIST)
            result = AtomicWriteResult::Exists;
    }
    ::unlink(tmp.constData());
    return result;
}

// Any result but Written counts as a failure.
bool ReplaceFileAtomic(const QString& path, std::string_view bytes, mode_t mode) {
    return WriteFileAtomic(path, bytes, {mode, true}) == AtomicWriteResult::Written;
}

// ---- ReadOnlyFile ----

ReadOnlyFile::~ReadOnlyFile() { close(); }

// The -1 keeps the source's destructor from closing the descriptor that moved.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool ReadOnlyFile::open(const QString& path) {
    close();
    if (path.isEmpty()) return false;
    fd_ = retryInterrupted([&] { return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); });
    return fd_ >= 0;
}

namespace {
// O_NONBLOCK keeps the opening of a FIFO without a writer from hanging before keepRegular can turn
// it down; O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int kRegularFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
}

bool ReadOnlyFile::openRegular(const QString& path, int64_t& size) {
    close();
    if (path.isEmpty()) {
        size = -1;
        return false;
    }
    fd_ = retryInterrupted([&] { return ::open(QFile::encodeName(path).constData(), kRegularFlags); });
    return keepRegular(size);
}

// noLinks is true only when the kernel opened the path with links refused. False proves nothing:
// there may be a link, or the system may lack the call.
bool ReadOnlyFile::openRegular(const QString& path, int64_t& size, bool& noLinks) {
    close();
    noLinks = false;
    if (path.isEmpty()) {
        size = -1;
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    // First with every link refused: most paths hold none, and then the opening itself proves it.
    open_how how{};
    // The mode stays 0, since openat2 rejects one without O_CREAT.
    how.flags = kRegularFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    fd_ = retryInterrupted(
        [&] { return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, name.constData(), &how, sizeof how)); });
    noLinks = fd_ >= 0;
    // A link on the way, or a system without that opening.
    if (fd_ < 0 && (errno == ELOOP || errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG))
        fd_ = retryInterrupted([&] { return ::open(name.constData(), kRegularFlags); });
    if (!keepRegular(size)) noLinks = false;
    return fd_ >= 0;
}

// Tests the open descriptor, so the path cannot change between test and use. Anything but a
// regular file is closed at once and leaves size at -1, which is why the callers may judge success
// by fd_.
bool ReadOnlyFile::keepRegular(int64_t& size) {
    size = -1;
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        close();
        return false;
    }
    size = static_cast<int64_t>(st.st_size);
    return true;
}

bool ReadOnlyFile::realPath(std::string& real) const {
    real.clear();
    if (fd_ < 0) return false;
    // One look-up of the descriptor's own name instead of resolving the path part by part.
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_);
    char buf[PATH_MAX + 1];
    const ssize_t n = ::readlink(link, buf, sizeof buf);
    // A result that fills the buffer may be cut off, and a name without a leading slash, such as
    // that of a pipe, is no path. readlink writes no terminating zero, hence the length in assign.
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf) || buf[0] != '/') return false;
    real.assign(buf, static_cast<size_t>(n));
    return true;
}

int64_t ReadOnlyFile::size() const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t ReadOnlyFile::readAt(char* buf, int64_t n, int64_t offset) const {
    return fd_ < 0 ? -1 : ReadAt(fd_, buf, n, offset);
}

bool ReadOnlyFile::readAll(std::string& out) const {
    out.clear();
    if (fd_ < 0) return false;
    char buf[65536];
    for (int64_t off = 0;;) {
        const int64_t r = ReadAt(fd_, buf, sizeof buf, off);
        if (r < 0) return false;
        out.append(buf, static_cast<size_t>(r));
        // ReadAt stops short only at the end of the file, so a short block is the last one. A file
        // of exactly 65536 bytes takes a second, empty read.
        if (r < static_cast<int64_t>(sizeof buf)) return true;
        off += r;
    }
}

// Moves the descriptor's own position, which readAt and readAll ignore.
int64_t ReadOnlyFile::seek(int64_t offset) const {
    if (fd_ < 0) return -1;
    return static_cast<int64_t>(::lseek(fd_, static_cast<off_t>(offset), SEEK_SET));
}

// The caller now owns the descriptor and must close it; this object counts as closed.
int ReadOnlyFile::release() { return std::exchange(fd_, -1); }

void ReadOnlyFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace plat
