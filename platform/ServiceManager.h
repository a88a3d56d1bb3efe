#pragma once
// A program run as a service: its state for the service manager (systemd, Type=notify, through
// the socket that NOTIFY_SOCKET names) and its entries in the system log (the event log of the
// service).
#include <QString>

namespace plat {

// Sends one or more "NAME=value" lines (separated by '\n'), for example "READY=1",
// "STOPPING=1", "EXTEND_TIMEOUT_USEC=20000000", "STATUS=...". False when the program does not
// run under a service manager or the message could not be sent.
bool ServiceNotify(const QString& state);
// True when a service manager listens (NOTIFY_SOCKET is set).
bool ServiceManagerListens();
// True when this machine was started with systemd as its service manager (a container or a
// system with another init has none to install a service with).
bool SystemdRunning();
// True while the machine is being shut down or restarted (the service manager's state is
// "stopping"): systemd stops a service then as it does at any other stop. False when the
// service manager cannot be asked; the question waits at most about a second.
bool SystemShuttingDown();

enum class SysLogLevel { Error, Warning, Information };
// One entry in the system log under the identifier `ident`; control characters of the text
// become blanks, so that an entry stays one line.
void SysLogWrite(const QString& ident, SysLogLevel level, const QString& text);

}  // namespace plat
