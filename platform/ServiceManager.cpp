/*
 * Talks to systemd and the system log for a program that runs as a service. State lines go out
 * through the notification socket, the shutdown question is a property read over sd-bus, and log
 * entries go through syslog with one shared identifier guarded by a mutex.
 */
#include "ServiceManager.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <syslog.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-daemon.h>

namespace plat {

bool ServiceNotify(const QString& state) {
    if (!ServiceManagerListens()) return false;
    // sd_notify gives a positive value only when the message was sent; 0 and negative errors both
    // count as not sent.
    return ::sd_notify(0, state.toUtf8().constData()) > 0;
}

bool ServiceManagerListens() { return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET"); }

bool SystemdRunning() { return ::sd_booted() > 0; }

namespace {

// The service manager's own socket (root only; it answers even when the message bus has been
// stopped already), else the system's message bus.
sd_bus* openManagerBus() {
    // A bus that was created but could not be started is released before the system bus is tried,
    // so the caller owns exactly one reference or gets null.
    sd_bus* bus = nullptr;
    if (::sd_bus_new(&bus) >= 0) {
        if (::sd_bus_set_address(bus, "unix:path=/run/systemd/private") >= 0 && ::sd_bus_start(bus) >= 0) return bus;
        ::sd_bus_unref(bus);
        bus = nullptr;
    }
    if (::sd_bus_open_system(&bus) >= 0) return bus;
    return nullptr;
}

}  // namespace

bool SystemShuttingDown() {
    sd_bus* bus = openManagerBus();
    if (!bus) return false;
    ::sd_bus_set_method_call_timeout(bus, 1000 * 1000);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* state = nullptr;
    const int r = ::sd_bus_get_property_string(bus, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                               "org.freedesktop.systemd1.Manager", "SystemState", &error, &state);
    // A failed call leaves state null, which reads as not stopping and is harmless to free.
    const bool stopping = r >= 0 && state && std::strcmp(state, "stopping") == 0;
    std::free(state);
    ::sd_bus_error_free(&error);
    ::sd_bus_flush_close_unref(bus);
    return stopping;
}

void SysLogWrite(const QString& ident, SysLogLevel level, const QString& text) {
    static std::mutex m;
    // openlog keeps the pointer: the identifier must outlive every later entry.
    static std::string openIdent;
    // Works on a copy; a tab (9) or newline (10) becomes a blank, while 32 and above stay.
    QString line = text;
    for (QChar& c : line)
        if (c.unicode() < 32) c = ' ';
    const int priority = level == SysLogLevel::Error     ? LOG_ERR
                         : level == SysLogLevel::Warning ? LOG_WARNING
                                                         : LOG_INFO;
    std::lock_guard g(m);
    const std::string id = ident.toStdString();
    // The log is closed before openIdent changes, because the assignment may move or overwrite the
    // characters syslog still points at. Entries with the same identifier skip the reopening.
    if (id != openIdent) {
        ::closelog();
        openIdent = id;
        ::openlog(openIdent.c_str(), LOG_PID, LOG_DAEMON);
    }
    ::syslog(priority, "%s", line.toUtf8().constData());
}

}  // namespace plat
