// fake-collector: holds the pid file of a collector window class, as a running collector does,
// until it ends. It is started without arguments by the supervision programs, so it takes its
// options from the environment variable VELKARO_FAKE_CORE, items separated by ';':
//   class=TfMainCoreServer   the window class (default TfMainCoreServer)
//   term=ignore              ignore the close request (SIGTERM); only SIGKILL ends it
//   log=<file>               append one line "<pid>" to the file once the pid file is held
// Exit status 3 when the pid file is held by another process.
#include "platform/ProcessIdentity.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

int main() {
    QString windowClass = "TfMainCoreServer";
    QString logPath;
    bool ignoreTerm = false;
    const QString options = QString::fromLocal8Bit(qgetenv("VELKARO_FAKE_CORE"));
    for (const QString& item : options.split(';', Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0), value = item.section('=', 1);
        if (key == "class") windowClass = value;
        else if (key == "term") ignoreTerm = value == "ignore";
        else if (key == "log") logPath = value;
    }
    if (ignoreTerm) std::signal(SIGTERM, SIG_IGN);
    plat::ProcessIdentity identity;
    if (!identity.Acquire(windowClass)) return 3;
    if (!logPath.isEmpty()) {
        QFile f(logPath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(QByteArray::number(::getpid()) + "\n");
    }
    for (;;) ::pause();
}
