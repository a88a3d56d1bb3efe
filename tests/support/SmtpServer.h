#pragma once
// The loopback SMTP server of tools/smtp-test-server, run by a test for its suite: listeners for
// plain SMTP, STARTTLS and implicit TLS with certificates it makes for the run; every message it
// takes is kept as JSON for the test to read.
#include "common/uSendMailRX.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Started with fork and exec rather than QProcess: QProcess starts its child in a way that
// ThreadSanitizer cannot follow, which spoils its view of every later lock in the test program.
class SmtpServer {
public:
    // Empty when running; else why not.
    QString start() {
        const std::string script = std::string(VELKARO_FIXTURES) + "/../../tools/smtp-test-server/smtp_server.py";
        const std::string dir = dir_.path().toStdString();
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return "no pipe";
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return "no pipe";
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const char* argv[] = {"/usr/bin/python3", script.c_str(), dir.c_str(), nullptr};
            ::execv(argv[0], const_cast<char* const*>(argv));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
        if (pid_ < 0) return "fork failed";
        std::string got;
        while (got.find('\n') == std::string::npos) {
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) return "the server did not get ready: " + QString::fromStdString(got);
            char buf[4096];
            const ssize_t n = ::read(output_, buf, sizeof buf);
            if (n <= 0) return "the server ended: " + QString::fromStdString(got);
            got.append(buf, static_cast<size_t>(n));
        }
        const QByteArray line = QByteArray::fromStdString(got.substr(0, got.find('\n')));
        if (!line.startsWith("READY ")) return "unexpected server output: " + QString(line);
        ready_ = QJsonDocument::fromJson(line.mid(6)).object();
        return {};
    }
    // The server ends when its standard input closes.
    ~SmtpServer() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        if (output_ >= 0) ::close(output_);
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
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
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
