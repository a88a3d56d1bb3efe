#pragma once
// The loopback SMTP server of tools/smtp-test-server, run by a test for its suite: listeners for
// plain SMTP, STARTTLS and implicit TLS with certificates it makes for the run; every message it
// takes is kept as JSON for the test to read.
#include "common/uSendMailRX.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

namespace testsupport {

class SmtpServer {
public:
    // Empty when running; else why not. The server ends when its standard input closes.
    QString start() {
        const QString script = QString(VELKARO_FIXTURES) + "/../../tools/smtp-test-server/smtp_server.py";
        if (!proc_.start("/usr/bin/python3", {script, dir_.path()}, {}, ChildProcess::Output::Pipe, true))
            return "python3 did not start";
        const QByteArray got = proc_.readLine(20000);
        if (!got.contains('\n')) return "the server did not get ready: " + QString(got);
        const QByteArray line = got.left(got.indexOf('\n'));
        if (!line.startsWith("READY ")) return "unexpected server output: " + QString(line);
        ready_ = QJsonDocument::fromJson(line.mid(6)).object();
        return {};
    }
    ~SmtpServer() {
        proc_.closeInput();
        if (!proc_.waitFinished(10000)) proc_.kill();
    }
    SmtpServer() = default;
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    int port(const char* listener) const { return ready_.value(listener).toInt(); }
    QString implicitHost() const { return ready_.value("implicit_host").toString(); }
    QString pem(const char* which) const { return ready_.value(which).toString(); }

    // The messages taken since the last call, oldest first.
    std::vector<QJsonObject> take() {
        QDir mail(dir_.path() + "mail");
        std::vector<QJsonObject> got;
        for (const QString& f : mail.entryList({"*.json"}, QDir::Files, QDir::Name)) {
            got.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(readBytes(mail.filePath(f)))).object());
            mail.remove(f);
        }
        return got;
    }

private:
    TempDir dir_;
    ChildProcess proc_;
    QJsonObject ready_;
};

// A suite of Base with one SMTP server for all its tests, emptied before each test, and the mail
// options (trusting the server's certificate) put back after each.
template <class Base>
class WithSmtpServer : public Base {
protected:
    // Login and password the server accepts.
    static constexpr const char* kSmtpUser = "mailer";
    static constexpr const char* kSmtpPassword = "Heslo-Tajne-42";

    static void SetUpTestSuite() {
        smtp_ = std::make_unique<SmtpServer>();
        smtpError_ = smtp_->start();
    }
    static void TearDownTestSuite() { smtp_.reset(); }
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(smtpError_.isEmpty()) << smtpError_.toStdString();
        savedSmtp_ = SmtpOptions;
        SmtpOptions.CaFile = smtp_->pem("good_pem");
        SmtpOptions.ConnectTimeoutMs = 5000;
        SmtpOptions.TotalTimeoutMs = 15000;
        smtp_->take();
    }
    void TearDown() override {
        SmtpOptions = savedSmtp_;
        Base::TearDown();
    }
    inline static std::unique_ptr<SmtpServer> smtp_;
    inline static QString smtpError_;

private:
    TSmtpOptions savedSmtp_;
};

}  // namespace testsupport
