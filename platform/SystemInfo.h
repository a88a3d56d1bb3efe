#pragma once
// Facts about the machine and the running program that the programs show, log or decide on.
// The process's own id and user are in Process.h.
#include <QString>

#include <cstdint>

namespace plat {

// The machine's host name as the system gives it; empty when it cannot be read.
QString HostName();

// What kind of drive holds a path; the nearest existing folder of the path stands for it.
enum class DriveType {
    Missing,    // no part of the path exists
    Network,    // NFS, SMB/CIFS, FUSE file systems (sshfs and the like), 9p, Coda, AFS
    Ram,        // tmpfs, ramfs
    CdRom,      // ISO 9660, UDF
    Removable,  // a block device the kernel marks removable (USB sticks, card readers)
    Fixed,
};
DriveType DriveTypeOf(const QString& path);

// The resident memory of this process in bytes; -1 when the system does not tell.
int64_t ResidentMemoryBytes();

// This moment on the system's wall clock, in its time zone, with the zone's offset from UTC.
// Safe from any thread (the zone is read under the C library's own guard, not Qt's).
struct LocalTimeNow {
    int year = 0, month = 0, day = 0;  // month 1..12
    int hour = 0, minute = 0, second = 0;
    int weekDay = 0;           // 0 = Sunday
    int utcOffsetMinutes = 0;  // east of UTC positive
};
LocalTimeNow SystemLocalTimeNow();

// Standard input is a terminal (a person can answer at the console).
bool StdinIsTerminal();

}  // namespace plat
