#include "ServiceManager.h"

#include <mutex>
#include <string>
#include <syslog.h>
#include <systemd/sd-daemon.h>

namespace plat {

bool ServiceNotify(const QString& state) {
    if (!ServiceManagerListens()) return false;
    return ::sd_notify(0, state.toUtf8().constData()) > 0;
}

bool ServiceManagerListens() { return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET"); }

void SysLogWrite(const QString& ident, SysLogLevel level, const QString& text) {
    static std::mutex m;
    // openlog keeps the pointer: the identifier must outlive every later entry.
    static std::string openIdent;
    QString line = text;
    for (QChar& c : line)
        if (c.unicode() < 32) c = ' ';
    const int priority = level == SysLogLevel::Error     ? LOG_ERR
                         : level == SysLogLevel::Warning ? LOG_WARNING
                                                         : LOG_INFO;
    std::lock_guard g(m);
    const std::string id = ident.toStdString();
    if (id != openIdent) {
        ::closelog();
        openIdent = id;
        ::openlog(openIdent.c_str(), LOG_PID, LOG_DAEMON);
    }
    ::syslog(priority, "%s", line.toUtf8().constData());
}

}  // namespace plat
