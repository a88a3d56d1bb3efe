#pragma once
// A running program's main window, as other programs see it: a pid file named after the
// window class ("TfMainCore.pid", ...) in RuntimeDir(), held locked with flock for as long as
// the program runs. Finding the window = the file is locked by a live process. The close
// request (window message $040C) = SIGTERM to that process, which the program turns into a
// queued call on its main loop (InstallTermHandler) and closes in the usual orderly way.
#include <QString>

#include <functional>
#include <sys/types.h>

namespace plat {

// The pid file of one window class, held by this process.
class ProcessIdentity {
public:
    ProcessIdentity() = default;
    ~ProcessIdentity();
    ProcessIdentity(const ProcessIdentity&) = delete;
    ProcessIdentity& operator=(const ProcessIdentity&) = delete;

    // Creates and locks <RuntimeDir>/<windowClass>.pid and writes the own pid into it. False
    // when another holder (another process, or another object of this one) has it, when the
    // class name is no plain file name, or when the file cannot be made.
    bool Acquire(const QString& windowClass);
    // Removes the file and drops the lock; nothing when not held.
    void Release();
    bool Held() const { return fd_ >= 0; }
    const QString& Path() const { return path_; }

private:
    int fd_ = -1;
    QString path_;
};

// <RuntimeDir>/<windowClass>.pid; empty when the class name is no plain file name.
QString PidFilePath(const QString& windowClass);
// The pid of the live process that holds the window class's file locked; 0 when there is none
// (no file, a file nobody locks - left by a crashed program - or a holder that has died).
pid_t FindWindowProcess(const QString& windowClass);
// The close request: SIGTERM to the holder. False when no holder was found or the signal could
// not be sent.
bool PostCloseRequest(const QString& windowClass);

// Turns SIGTERM (a supervisor's close request) and SIGINT (Ctrl-C) into a call of `handler` on
// the Qt main loop (a self-pipe read by a QSocketNotifier), so the program closes from its own
// loop and never inside the signal.
// Call on the main thread once the QCoreApplication exists; a second call replaces the handler.
// False without an application object or when the pipe cannot be made.
bool InstallTermHandler(std::function<void()> handler);
// Puts back the default action of SIGTERM and SIGINT.
void RemoveTermHandler();
// The same for any signal (SIGUSR1, SIGUSR2, ...): one handler per signal, all called on
// the main loop in the order the signals arrived.
bool InstallSignalHandler(int sig, std::function<void()> handler);
void RemoveSignalHandler(int sig);
// A signal with an installed handler has arrived and its handler has not run on the main loop
// yet. Any thread; set by the signal itself, so long work on the main thread (a start over a
// hundred thousand workplaces) can see a close request that its loop cannot deliver meanwhile,
// and give way.
bool SignalPending(int sig);
// SIGTERM or SIGINT is pending.
bool CloseRequestPending();

// The requests a service manager sends a service, which arrive as signals: Stop (SIGTERM),
// Interrupt (SIGINT, Ctrl-C when it runs at a terminal), Pause (SIGUSR1), Continue (SIGUSR2).
enum class ServiceControl { Stop, Interrupt, Pause, Continue };
// The handler runs on the main loop, as with InstallSignalHandler.
bool InstallServiceControlHandler(ServiceControl request, std::function<void()> handler);
void RemoveServiceControlHandler(ServiceControl request);

}  // namespace plat
