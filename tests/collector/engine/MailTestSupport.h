#pragma once
// An engine test with the SMTP server of tools/smtp-test-server on loopback: one server for the
// whole suite, emptied before each test, and the mail options a test uses put back afterwards.
#include "tests/collector/engine/EngineTestSupport.h"

#include "common/uSendMailRX.h"
#include "tests/support/SmtpServer.h"

#include <QByteArray>
#include <QJsonObject>

#include <memory>
#include <string>

namespace enginetest {

// Login and password the server accepts.
inline constexpr const char* kSmtpUser = "mailer";
inline constexpr const char* kSmtpPassword = "Heslo-Tajne-42";

class SmtpEngineTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        smtp_ = std::make_unique<testsupport::SmtpServer>();
        smtpError_ = smtp_->start();
    }
    static void TearDownTestSuite() { smtp_.reset(); }

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(smtpError_.isEmpty()) << smtpError_.toStdString();
        savedSmtp_ = SmtpOptions;
        SmtpOptions.ConnectTimeoutMs = 5000;
        SmtpOptions.TotalTimeoutMs = 15000;
        smtp_->take();
    }
    void TearDown() override {
        SmtpOptions = savedSmtp_;
        EngineTest::TearDown();
    }

    // The text part of a message the server took, as sent (windows-1250).
    static std::string bodyOf(const QJsonObject& mail) {
        return QByteArray::fromBase64(mail["body"].toString().toLatin1()).toStdString();
    }

    inline static std::unique_ptr<testsupport::SmtpServer> smtp_;
    inline static QString smtpError_;

private:
    TSmtpOptions savedSmtp_;
};

}  // namespace enginetest
