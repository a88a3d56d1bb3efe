/*
 * Asks the kernel and the C library anew on each call and keeps no state. A drive type is settled
 * in two stages: the file system's type number picks out network, RAM and optical drives, and only
 * what remains Fixed is checked for the kernel's removable flag. A failed host name, path or
 * memory look-up comes back as empty text, Missing or -1.
 */
#include "SystemInfo.h"

#include "SpecialDirs.h"

#include <QFile>

#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plat {

QString HostName() {
    // The buffer is zeroed and its last byte withheld from gethostname, so even a cut name ends in
    // a zero.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return QString::fromLocal8Bit(buf);
}

namespace {

DriveType byFileSystem(unsigned long type) {
    switch (type) {
        case 0x6969:      // nfs
        case 0x517B:      // smb
        case 0xFF534D42:  // cifs
        case 0xFE534D42:  // smb2
        case 0x65735546:  // fuse
        case 0x01021997:  // 9p
        case 0x73757245:  // coda
        case 0x5346414F:  // afs
            return DriveType::Network;
        case 0x01021994:  // tmpfs
        case 0x858458F6:  // ramfs
            return DriveType::Ram;
        case 0x9660:      // iso9660
        case 0x15013346:  // udf
            return DriveType::CdRom;
        default:
            return DriveType::Fixed;
    }
}

// The kernel's removable flag of the block device (or of the disk a partition belongs to).
bool removableDevice(dev_t dev) {
    // Major number 0 marks a file system without a block device of its own, so sysfs has no disk
    // entry to read.
    if (major(dev) == 0) return false;
    // A partition's sysfs folder has no removable file, so the second try reads its parent's: for
    // 8:1, the entry is a link into the disk's folder and ".." leads to the disk. The first file
    // that opens decides.
    for (const char* rel : {"/removable", "/../removable"}) {
        QFile f(QString("/sys/dev/block/%1:%2%3").arg(major(dev)).arg(minor(dev)).arg(rel));
        if (f.open(QIODevice::ReadOnly)) return f.readAll().trimmed() == "1";
    }
    return false;
}

}  // namespace

DriveType DriveTypeOf(const QString& path) {
    QString p = ToSlashes(path);
    QByteArray name;
    struct statfs fs {};
    // Climbs until statfs succeeds: for /mnt/usb/new/a with only /mnt/usb present, it tries the
    // whole path, /mnt/usb/new, then /mnt/usb. A trailing '/' is skipped when cutting, or the same
    // folder would be tried twice. A relative path that runs out of slashes is Missing.
    for (;;) {
        name = QFile::encodeName(p);
        if (!p.isEmpty() && ::statfs(name.constData(), &fs) == 0) break;
        const int cut = p.lastIndexOf('/', p.endsWith('/') ? p.size() - 2 : -1);
        if (p.isEmpty() || cut < 0) return DriveType::Missing;
        p = cut == 0 ? QString("/") : p.left(cut);
    }
    const DriveType type = byFileSystem(static_cast<unsigned long>(fs.f_type));
    if (type != DriveType::Fixed) return type;
    struct stat st {};
    // `name` still holds the ancestor that statfs accepted, so both calls look at the same folder.
    if (::stat(name.constData(), &st) == 0 && removableDevice(st.st_dev)) return DriveType::Removable;
    return DriveType::Fixed;
}

int64_t ResidentMemoryBytes() {
    // A /proc file has no size, so it is read whole rather than line by line up to "its end".
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        long long kb = 0;
        // The 6 skips the label, and sscanf skips the blanks after it: "VmRSS:   5120 kB" gives
        // 5120, returned as 5242880 bytes.
        if (std::sscanf(line.constData() + 6, "%lld", &kb) != 1) return -1;
        return static_cast<int64_t>(kb) * 1024;
    }
    return -1;
}

LocalTimeNow SystemLocalTimeNow() {
    const time_t t = ::time(nullptr);
    struct tm tm {};
    ::localtime_r(&t, &tm);
    LocalTimeNow n;
    n.year = tm.tm_year + 1900;
    n.month = tm.tm_mon + 1;
    n.day = tm.tm_mday;
    n.hour = tm.tm_hour;
    n.minute = tm.tm_min;
    n.second = tm.tm_sec;
    n.weekDay = tm.tm_wday;
    // tm_gmtoff is in seconds: 7200 gives 120, -12600 gives -210.
    n.utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
    return n;
}

bool StdinIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

}  // namespace plat
