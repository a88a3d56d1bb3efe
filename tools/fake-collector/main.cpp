// fake-collector: holds the pid file of a collector window class, as a running collector does,
// until it ends. It is started without arguments by the supervision programs, so it takes its
// options from the environment variable VELKARO_FAKE_CORE, items separated by ';':
//   class=TfMainCoreServer   the window class (default TfMainCoreServer)
//   term=ignore              ignore the close request (SIGTERM); only SIGKILL ends it
//   term=linger              let go of the pid file on the close request, but go on running
//                            until SIGKILL (a collector whose end takes long)
//   log=<file>               append one line "<pid>" to the file once it is ready
//   port=<n>                 serve the supervision port on 127.0.0.1:<n>: two ticks in order at
//                            once for each client, one a second afterwards, and answers to
//                            the handshake (selfname, name and hndl, app) and to quit
// Exit status 3 when the pid file is held by another process, 4 when the port cannot be opened.
#include "platform/Process.h"
#include "platform/ProcessIdentity.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// The supervision side of a collector, reduced to what a supervisor needs to see it alive.
class FakeSupervisionPort {
public:
    bool listen(int port) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { accept(); });
        QObject::connect(&timer_, &QTimer::timeout, [this] { tickAll(); });
        timer_.start(1000);
        return server_.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
    }

private:
    QByteArray tickLine() {
        const int sec = sec_;
        sec_ = (sec_ + 1) % 60;
        return "<tick sec=\"" + QByteArray::number(sec).rightJustified(2, '0') + "\" />\r\n";
    }
    void accept() {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            clients_.push_back(s);
            const QByteArray first = tickLine();  // two ticks in order: the supervisor counts it alive
            s->write(first + tickLine());
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] { answer(s); });
        }
    }
    void tickAll() {
        const QByteArray line = tickLine();
        for (const QPointer<QTcpSocket>& s : clients_)
            if (s && s->state() == QAbstractSocket::ConnectedState) s->write(line);
    }
    void answer(QTcpSocket* s) {
        while (s->canReadLine()) {
            const QByteArray line = s->readLine();
            const QByteArray pid = QByteArray::number(::getpid());
            if (line.contains("selfname=")) s->write("<answ> <cmd selfname=\"OK\" pro=\"OK\" rst=\"OK\" /> </answ>\r\n");
            else if (line.contains("<name "))
                s->write("<answ> <name usr=\"" + plat::ProcessUserName().toLocal8Bit() +
                         "\" prg=\"QuillonServer\" svc=\"Nil\" /> <hndl pro=\"" + pid + "\" win=\"" + pid +
                         "\" /> </answ>\r\n");
            else if (line.contains("<app ")) s->write("<answ> <app /> </answ>\r\n");
            else if (line.contains("quit=")) {
                s->write("<answ> <cmd quit=\"OK\" /> </answ>\r\n");
                s->flush();
                QCoreApplication::exit(0);
            }
        }
    }
    QTcpServer server_;
    QTimer timer_;
    std::vector<QPointer<QTcpSocket>> clients_;
    int sec_ = QTime::currentTime().second();
};

}  // namespace

int main(int argc, char** argv) {
    QString windowClass = "TfMainCoreServer";
    QString logPath;
    bool ignoreTerm = false, lingerOnTerm = false;
    int port = 0;
    const QString options = QString::fromLocal8Bit(qgetenv("VELKARO_FAKE_CORE"));
    for (const QString& item : options.split(';', Qt::SkipEmptyParts)) {
        const QString key = item.section('=', 0, 0), value = item.section('=', 1);
        if (key == "class") windowClass = value;
        else if (key == "term") {
            ignoreTerm = value == "ignore";
            lingerOnTerm = value == "linger";
        }
        else if (key == "log") logPath = value;
        else if (key == "port") port = value.toInt();
    }
    if (ignoreTerm) std::signal(SIGTERM, SIG_IGN);
    plat::ProcessIdentity identity;
    if (!identity.Acquire(windowClass)) return 3;
    QCoreApplication app(argc, argv);
    if (lingerOnTerm) plat::InstallTermHandler([&identity] { identity.Release(); });
    FakeSupervisionPort supervision;
    if (port > 0 && !supervision.listen(port)) return 4;
    if (!logPath.isEmpty()) {
        QFile f(logPath);
        if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(QByteArray::number(::getpid()) + "\n");
    }
    return app.exec();
}
