#pragma once
// A file opened with no sharing: flock(LOCK_EX|LOCK_NB) against other processes, and a lock per
// path inside this process, so that two threads of one program queue up instead of failing.
// A file held by another process gives Busy, which writers report as "could not open".
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/types.h>

namespace plat {

class ExclusiveFile {
public:
    enum class Status { Ok, Missing, Busy, Error };

    ExclusiveFile() = default;
    ~ExclusiveFile();
    ExclusiveFile(ExclusiveFile&& other) noexcept;
    ExclusiveFile& operator=(ExclusiveFile&& other) noexcept;
    ExclusiveFile(const ExclusiveFile&) = delete;
    ExclusiveFile& operator=(const ExclusiveFile&) = delete;

    // An existing file, for reading and (with write) writing.
    Status openExisting(const QString& path, bool write = true);
    // Opens the file, creating it when missing; with truncate its content is dropped once the
    // lock is held (never before, so a file that another holder uses stays intact).
    Status create(const QString& path, bool truncate = true, mode_t mode = 0644);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const QString& path() const { return path_; }
    int64_t size() const;  // -1 when unknown
    bool seek(int64_t pos);
    bool seekEnd();
    bool writeAll(std::string_view data);
    // Bytes read, 0 at the end, -1 on an error.
    int64_t read(char* buf, size_t n);
    bool readAll(std::string& out);
    bool flush();  // to disk (fdatasync)
    void close();
    // The open file is still the one its path names: false once another program has deleted or
    // replaced it (a writer that opened it just before then would write into a file nobody reads).
    bool stillAtPath() const;
    // Deletes the file under its path while it is held; true when it is gone.
    bool removeHeld();

    // Key of the in-process lock of a path (absolute, cleaned).
    static QString lockKey(const QString& path);

private:
    Status openImpl(const QString& path, int flags, mode_t mode, bool truncate);
    int fd_ = -1;
    QString path_;
    std::shared_ptr<std::recursive_mutex> pathLock_;
    bool ownsPathLock_ = false;
};

}  // namespace plat
