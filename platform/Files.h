#pragma once
// Files as the programs use them, on top of the system's descriptors: whole-file replacement that
// a reader never sees half done, reads at an offset, sizes, folder listings and a read-only
// handle. Every call that the system may interrupt by a signal is retried here and nowhere else.
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace plat {

// ---- Descriptor level (for the platform's own file and device classes) ----

// One read; interrupted calls are retried. Bytes read, 0 at the end, -1 on an error (errno set).
int64_t ReadSome(int fd, char* buf, size_t n);
// One write; interrupted calls are retried. Bytes written, -1 on an error (errno set).
int64_t WriteSome(int fd, const char* data, size_t n);
// Reads until n bytes or the end of the file: the count read, -1 on an error.
int64_t ReadUpTo(int fd, char* buf, size_t n);
// Reads n bytes at offset without moving the file position; fewer only at the end of the file,
// -1 on an error.
int64_t ReadAt(int fd, char* buf, int64_t n, int64_t offset);
// Writes every byte; false on an error (a descriptor that takes nothing is an error).
bool WriteAll(int fd, std::string_view data);
// Reads from the current position to the end.
bool ReadToEnd(int fd, std::string& out);

// ---- Paths ----

// The size of the file, -1 when it does not exist or cannot be looked at.
int64_t FileSize(const QString& path);
// One version of a file: a replaced or rewritten file has another stamp (a rename gives another
// inode, a write another size or time). All -1 when the file does not exist.
struct FileStamp {
    int64_t dev = -1, ino = -1, size = -1, mtimeNs = -1;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOfFile(const QString& path);
// A regular file (a link is followed); its size when size is given.
bool IsRegularFile(const QString& path, int64_t* size = nullptr);
// The path with every link, "." and ".." resolved, as the system's bytes (they need not be
// text in any encoding); false, `real` emptied, when the path or a folder on it does not exist.
bool CanonicalPath(const QString& path, std::string& real);
// The real path of `path` lies inside the real folder of `folder` (a link inside the folder that
// leads out of it does not count; a folder that is itself a link does). False when either does
// not exist.
bool RealPathInside(const QString& path, const QString& folder);

struct DirEntry {
    QString name;         // the plain name, no folder
    bool regular = false; // a regular file (a link is followed)
    bool folder = false;
    int64_t size = -1;    // of a regular file, else -1
};
// The entries of a folder in the order the system gives them, without "." and "..". Empty when
// the folder cannot be read.
std::vector<DirEntry> ListDirectory(const QString& dir);

// How WriteFileAtomic puts the file in place.
struct AtomicWriteOptions {
    // Permission bits of the file; given to the temporary before any byte is written, so that
    // a secret is never readable by others, not even for a moment.
    mode_t mode = 0644;
    // false: an existing file stays as it is (the new one is linked, never renamed, into place)
    // and the result is Exists; of two writers at once, the second finds the first one's file.
    bool replace = true;
    // false: the bytes are not forced to disk first. Readers still see the old file or the new
    // one whole; only a crash of the machine may leave the old one. For output made again on
    // demand (report documents), where a sync per file costs more than the writing.
    bool sync = true;
};
enum class AtomicWriteResult { Written, Exists, Failed };

// Writes the bytes completely under a temporary name beside the file, syncs them to disk and
// then renames (or links) the temporary to the file's name, so that a reader sees either the
// old file or the new one, never a part. The temporary is removed on every path. A link at the
// temporary's name is never followed.
AtomicWriteResult WriteFileAtomic(const QString& path, std::string_view bytes, const AtomicWriteOptions& options = {});
// The same with replace on: true when the new file is in place.
bool ReplaceFileAtomic(const QString& path, std::string_view bytes, mode_t mode = 0644);

// ---- A file opened for reading only, shared with every other reader and writer ----
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    explicit ReadOnlyFile(const QString& path) { open(path); }
    ~ReadOnlyFile();
    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file cannot be opened (a previous file is closed either way).
    bool open(const QString& path);
    // Opens a regular file (a link is followed) and gives its size; false, and nothing open, for
    // anything else (a folder, a pipe, whose open would wait for a writer, a device).
    bool openRegular(const QString& path, int64_t& size);
    // The same, telling whether the path holds no link in any part: then the path as given is
    // the file's own, and its real path needs no look-up. (False also where the system cannot
    // say; the file is opened all the same.)
    bool openRegular(const QString& path, int64_t& size, bool& noLinks);
    // The path the open file really has (every link resolved), as the system's bytes; false when
    // the system cannot say.
    bool realPath(std::string& real) const;
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int64_t size() const;  // -1 when unknown
    // n bytes at offset; fewer only at the end, -1 on an error.
    int64_t readAt(char* buf, int64_t n, int64_t offset) const;
    // The whole file from its start.
    bool readAll(std::string& out) const;
    // Moves the position (the next plain read starts there): the offset reached, -1 when the file
    // cannot hold it (a negative one, or beyond what its file system allows).
    int64_t seek(int64_t offset) const;
    // Hands the descriptor to a new owner that closes it (a library sending the file); the handle
    // is closed afterwards without closing the descriptor.
    int release();
    void close();

private:
    // Keeps what was opened when it is a regular file, with its size; else closes it.
    bool keepRegular(int64_t& size);
    int fd_ = -1;
};

}  // namespace plat
