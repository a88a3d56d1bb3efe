#pragma once
// The loopback SMTP server of tools/smtp-test-server, run by a test for its suite: listeners for
// plain SMTP, STARTTLS and implicit TLS with certificates it makes for the run; every message it
// takes is kept as JSON for the test to read.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <vector>

namespace testsupport {

class SmtpServer {
public:
    // Empty when running; else why not.
    QString start() {
        const QString script = QString(VELKARO_FIXTURES) + "/../../tools/smtp-test-server/smtp_server.py";
        proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc_.start("/usr/bin/python3", {script, dir_.path()});
        if (!proc_.waitForStarted(10000)) return "python3 did not start: " + proc_.errorString();
        QByteArray out;
        while (!out.contains('\n')) {
            if (!proc_.waitForReadyRead(20000)) return "the server did not get ready: " + QString(out);
            out += proc_.readAll();
        }
        const QByteArray line = out.left(out.indexOf('\n'));
        if (!line.startsWith("READY ")) return "unexpected server output: " + QString(line);
        ready_ = QJsonDocument::fromJson(line.mid(6)).object();
        return {};
    }
    ~SmtpServer() {
        proc_.closeWriteChannel();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(2000);
        }
    }
    int port(const char* listener) const { return ready_.value(listener).toInt(); }
    QString implicitHost() const { return ready_.value("implicit_host").toString(); }
    QString pem(const char* which) const { return ready_.value(which).toString(); }

    // The messages taken since the last call, oldest first.
    std::vector<QJsonObject> take() {
        QDir mail(dir_.path() + "mail");
        std::vector<QJsonObject> got;
        for (const QString& f : mail.entryList({"*.json"}, QDir::Files, QDir::Name)) {
            got.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(testsupport::readBytes(mail.filePath(f)))).object());
            mail.remove(f);
        }
        return got;
    }

private:
    TempDir dir_;
    QProcess proc_;
    QJsonObject ready_;
};

}  // namespace testsupport
