#pragma once
// The supervision clients' control of the collector's process: their own identity and folders,
// the start of supervision (with the start of the collector when they are to start it), the
// close request that suspends supervision, and the process primitives.
//
// A collector's main window is its pid file (platform/ProcessIdentity): the window of class
// "TfMainCore" or "TfMainCoreServer" exists while a live process holds that file locked, and its
// handle, as the collector reports it over the link, is its pid. The close request is SIGTERM;
// ending the process is SIGKILL, and a child of ours is reaped at once.
#include "platform/AnsiCodec.h"
#include "platform/Process.h"  // pid_t

#include <QString>
#include <QStringList>

#include <cstdint>

// The window classes a supervision client looks for.
inline constexpr const char* WndClassCore = "TfMainCore";
inline constexpr const char* WndClassCoreServer = "TfMainCoreServer";
inline constexpr const char* WndClassService = "fMainCoreSvc";

// The last process this client started; pid 0 when none.
struct TCoreProcessInfo {
    pid_t dwProcessId = 0;
};
extern TCoreProcessInfo CoreProcessInfo;

extern QString InspStartQuillonOrSrvPath;  // the program to start
// The start path came from a settings file's [Redir]: it is checked before every start.
extern bool InspStartPathRedir;
// The viewer's remote check (nothing chosen to start): "---" stands for the program name.
extern bool InspStartRemote;
extern QString AppExeDir;             // own folder with '/'
extern QString Inspektor_CfgGlobDir;  // the shared settings folder with '/'

// Own identity and folders; the service also opens its start journal and its log folder.
// False when the service's log folder could be made nowhere.
bool Inspektor_Create();
// Starts supervision, and the collector when this client is to start it. False, with the
// reason logged, when it refuses.
bool Inspektor_Init();
// Asks the collector to close and suspends supervision. True: a close was started (or the
// process was ended) and supervision is suspended, with a restart under way called off.
bool Inspektor_SuspendProc();
// Starts file with the arguments in folder (the file's folder when empty); errCode: errno.
bool ExecuteProcess(const QString& fileName, const QStringList& params, const QString& folder, int& errCode,
                    bool minimized);
bool Inspektor_ExecuteProcess();
// Ends the process of CoreProcessInfo (true when it has ended already).
bool Inspektor_TerminateProcess();

// The collector's window: the process holding a collector pid file whose pid the collector
// reported as its handle, or, before it reported one or once the one it reported has ended, the
// collector this client started while it runs. 0 when there is none.
pid_t Inspektor_CoreWindowPid();
inline bool Inspektor_CoreWindowExists() { return Inspektor_CoreWindowPid() != 0; }
// The collector has not ended yet: its window exists, or its process (the pid it reported, or
// the collector this client started) still runs. A collector lets go of its window before its
// process has ended, and a start in between is refused as a second collector.
bool Inspektor_CoreStillRunning();
// Window message $040C to the collector's window: SIGTERM. False when there is no window.
bool Inspektor_PostWinMsgClose();

// The selfname line: own name, the pid of the collector this client started (0 when none), and
// the daily restart minute while the daily restart is on.
AnsiString QueSelfNameFunc();

// A program named by a settings file is started only when it is an absolute path to a regular
// file that neither its group nor others may write, owned by root or by this process's user.
// False with the reason.
bool InspProgramTrusted(const QString& path, QString& why);
// A settings file may name a program to start only when nobody but root or this process's user
// can change it. False with the reason.
bool InspSettingsFileTrusted(const QString& path, QString& why);
