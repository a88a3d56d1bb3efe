#pragma once
// Starting and ending other programs. A program is started with an argument list, never
// through a shell; the children this process started are reaped here, so that an ended child
// never counts as running (a zombie is no live program). Ending a program is SIGKILL and reap;
// the close request is SIGTERM (see ProcessIdentity.h for finding a program by its window class).
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace plat {

// Starts `program` (a path; no search of PATH) with `args` as its arguments, in the folder
// `workDir` (the program's own folder when empty). The child gets the environment of this
// process, standard input from /dev/null, standard output and error of this process, no other
// open descriptor, default signal actions and a process group of its own. Returns its pid;
// 0 when it could not be started, with the errno value in *error.
pid_t SpawnProcess(const QString& program, const QStringList& args, const QString& workDir, int* error = nullptr);

// A started program whose standard output comes to this process through a pipe (a program
// whose text the user reads). Standard input is /dev/null, so the child never reads its own
// output back; standard error stays this process's. The read end is closed with the object;
// the child is reaped by the calls above (ProcessRunning, WaitChild) as any other.
class ChildOutput {
public:
    ChildOutput() = default;
    ~ChildOutput();
    ChildOutput(const ChildOutput&) = delete;
    ChildOutput& operator=(const ChildOutput&) = delete;

    // As SpawnProcess; false (with the errno value) when the pipe or the process could not be made.
    bool Start(const QString& program, const QStringList& args, const QString& workDir, int* error = nullptr);
    pid_t Pid() const { return pid_; }
    // Waits up to waitMs for output, then appends what is there (at most maxBytes) without
    // waiting for more: the number of bytes read, 0 when none came, -1 at the end of the output
    // (every writer closed it) or when nothing was started.
    int Read(std::string& out, size_t maxBytes, int waitMs);

private:
    pid_t pid_ = 0;
    int fd_ = -1;
};

// True while the process runs. A child of ours that has ended is reaped here and counts as
// ended; any other process counts while it exists (also when it belongs to another user).
bool ProcessRunning(pid_t pid);

// Reaps the children started by SpawnProcess that have ended; their number. Other children of
// the process (QProcess and the like) are left alone.
int ReapChildren();

// The exit status of a reaped child of ours as waitpid gave it; false when not known (not our
// child, or not ended yet).
bool ChildExitStatus(pid_t pid, int& status);
// The exit code of a reaped child of ours that ended by itself; false when it was ended by a
// signal, is not our child or has not ended yet.
bool ChildExitCode(pid_t pid, int& code);

// SIGTERM: the close request.
bool RequestClose(pid_t pid, int* error = nullptr);

// SIGKILL. A child of ours is then waited for (at most waitMs) and reaped, so that it is gone
// when this returns true. False with the errno value when the signal could not be sent.
bool KillProcess(pid_t pid, int* error = nullptr, int waitMs = 2000);

// Waits until a child of ours has ended (reaping it) or waitMs passed; true when it ended.
bool WaitChild(pid_t pid, int waitMs);

// A running process whose executable is the file `program` (compared after resolving links),
// other than `exceptPid`; 0 when there is none. Processes of other users whose executable
// cannot be read are not seen.
pid_t FindProcessByExe(const QString& program, pid_t exceptPid = 0);

pid_t CurrentProcessId();
// The account of the process (effective user); empty when the system does not know it.
QString ProcessUserName();
// The effective user id of the process.
uint32_t ProcessUserId();

// Owner and permissions of a file, for the checks a supervisor makes before it trusts a file
// that names a program to start.
struct FileFacts {
    bool exists = false;
    bool regular = false;     // a regular file (after resolving links)
    uint32_t owner = 0;       // user id of the owner
    uint32_t mode = 0;        // permission bits
    QString canonicalPath;    // the path with links resolved
};
FileFacts StatFileFacts(const QString& path);

}  // namespace plat
