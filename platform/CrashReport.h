#pragma once
// The cause of an unexpected end of a program, written into its daily error log before the
// program goes: a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, also one sent by
// another process), std::terminate with the exception nobody caught, and memory that ran out
// (operator new failing; the failure is then raised as before). Each gives a line
// "hh:nn:ss text" and the return addresses of the thread that ended it, each with its offset
// in the executable where it lies there (for addr2line).
//
// The lines are written inside the signal handler, so nothing there allocates or takes a lock:
// the folder, the file name's parts and the texts are prepared beforehand, and the local time
// comes from the offset to UTC that the clock saw last. After the lines the signal takes its
// default course (the process ends by it, with a core dump where the system makes one), so a
// supervisor still sees how the program ended.
#include <QString>

namespace plat {

// The texts of the lines, in the program's language (converted to the 8-bit code page once).
struct CrashTexts {
    QString signal;       // + number, " (NAME)"
    QString address;      // + the faulting address
    QString sender;       // + the pid of the process that sent the signal
    QString thread;       // + the thread's name
    QString terminate;    // std::terminate
    QString exception;    // + what() of the exception nobody caught
    QString outOfMemory;  // operator new failed
};

// Installs the handlers (the first call; later calls change the folder only). `folder` ends
// with '/'; the file is folder + prefix + YYMMDD + suffix of the day of the end.
void InstallCrashReport(const QString& folder, const char* prefix, const char* suffix, const CrashTexts& texts);
// The error log moved to another folder; safe while another thread may crash.
void SetCrashReportFolder(const QString& folder);

}  // namespace plat
