// E-mails to a real SMTP server on loopback (tools/smtp-test-server): plain, STARTTLS and
// implicit TLS, with certificates the server makes for each run.
#include "common/uSendMailRX.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace {

using testsupport::cp;
using testsupport::SmtpServer;
using testsupport::TempDir;

// The refusal tests search error texts for this value, so it must be a word that no message would
// contain by chance.
const char* const kPassword = "Heslo-Tajne-42";

// A complete message with login but no encryption, so a test changes only the fields it is about.
// The port has to be set each time, because the ports of the test server are known only at run
// time.
struct Mail {
    QString from = "quillon@example.test";
    QString to = "vedouci@example.test";
    QString subject = "Test";
    QString body = "Text";
    QString attach;
    QString server = "127.0.0.1";
    QString user = "mailer";
    QString pass = kPassword;
    int port = 0;
    bool tls = false;
    bool auth = true;

    bool send(QString& err) const {
        return SendMail2(err, from, to, subject, body, attach, server, user, pass, port, tls, auth);
    }
};

// Bodies and attachments come base64 coded in the server's JSON, so NUL bytes and letters of a
// national code page can be compared byte by byte.
std::string Decoded64(const QJsonValue& v) { return QByteArray::fromBase64(v.toString().toLatin1()).toStdString(); }

// Listening on port 0 lets the system choose a free port. The number is read before the destructor
// runs, so the caller gets a port on which nobody listens any more.
int ClosedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();  // closed again when s goes
}

// One server process serves the whole suite, while SmtpOptions is global and is saved and put back
// around each test. A test may therefore change the options freely, but it must fetch its mails
// with take() itself.
class SendMailTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<SmtpServer>();
        // The error is only stored here; SetUp asserts it, so each test reports why the server did
        // not start.
        startError_ = server_->start();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so nothing below uses a
        // server that is not there.
        ASSERT_TRUE(startError_.isEmpty()) << startError_.toStdString();
        saved_ = SmtpOptions;
        SmtpOptions.CaFile = server_->pem("good_pem");
        SmtpOptions.ConnectTimeoutMs = 5000;
        SmtpOptions.TotalTimeoutMs = 15000;
        // take() returns the received mails and empties the list, so this drops whatever an
        // earlier test left behind.
        server_->take();
    }
    void TearDown() override { SmtpOptions = saved_; }

    static std::unique_ptr<SmtpServer> server_;
    static QString startError_;
    TSmtpOptions saved_;
    TempDir tmp_;
};
std::unique_ptr<SmtpServer> SendMailTest::server_;
QString SendMailTest::startError_;

TEST_F(SendMailTest, PlainMailArrivesWithTextsAttachmentAndNoteOfMissingFile) {
    // The length must be given: the literal begins with a NUL and would otherwise make an empty
    // string. The lone dot on a line matters too, because in SMTP it would end the message if it
    // were sent as it is.
    const std::string fileBytes("\x00\x01\xff\r\n.\r\nend", 11);
    ASSERT_TRUE(testsupport::writeBytes(tmp_.file("report.bin"), fileBytes));
    const QString missing = "/nonexistent/chybi.csv";

    Mail m;
    m.port = server_->port("plain");
    m.from = QString::fromUtf8("Sběr dat <quillon@example.test>");
    // The comma inside the quotes belongs to the name, so this is two recipients and not three.
    m.to = QString::fromUtf8("vedouci@example.test, \"Novák, Petr\" <novak@example.test>");
    m.subject = QString::fromUtf8("Hlášení poruchy stroje č. 3");
    // Longer than the 76 characters MIME allows on an encoded line, so it must be folded for
    // transport and still arrive in one piece.
    const std::string longLine(100, 'y');
    // Mixes CR LF, a bare LF and a bare CR. All three are expected back as CR LF, with the blank
    // before the last one kept.
    m.body = QString::fromUtf8("Dobrý den,\r\nstroj č. 3 stojí.\n.\nmezera na konci \r") + QString::fromStdString(longLine);
    // A CR separates the file names in the attachment list.
    m.attach = tmp_.file("report.bin") + "\r" + missing;

    QString err;
    ASSERT_TRUE(m.send(err)) << err.toStdString();
    // A missing attachment does not make the send fail and leaves the error empty; only the note
    // in the body tells of it.
    EXPECT_EQ(err, "");

    const auto got = server_->take();
    ASSERT_EQ(got.size(), 1u);
    const QJsonObject& msg = got[0];
    EXPECT_EQ(msg["listener"].toString(), "plain");
    EXPECT_TRUE(msg["tls"].isNull());
    EXPECT_EQ(msg["login"].toString(), "mailer");
    // The envelope carries bare addresses, while the headers checked below keep the display names.
    EXPECT_EQ(msg["mail_from"].toString(), "quillon@example.test");
    EXPECT_EQ(msg["rcpt_tos"].toArray(), QJsonArray({"vedouci@example.test", "novak@example.test"}));
    EXPECT_EQ(msg["from"].toString(), QString::fromUtf8("Sběr dat <quillon@example.test>"));
    EXPECT_EQ(msg["to"].toString(), QString::fromUtf8("vedouci@example.test, \"Novák, Petr\" <novak@example.test>"));
    EXPECT_EQ(msg["subject"].toString(), m.subject);
    EXPECT_EQ(msg["charset"].toString(), "windows-1250");
    // The note about the missing file follows the last body line directly, without a line break,
    // and the file name stands on a line of its own.
    EXPECT_EQ(Decoded64(msg["body"]), cp("Dobrý den,\r\nstroj č. 3 stojí.\r\n.\r\nmezera na konci \r\n") + longLine +
                                          cp(" Nenalezena příloha! :") + "\r\n" + missing.toStdString());
    const QJsonArray files = msg["attachments"].toArray();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].toObject()["filename"].toString(), "report.bin");
    EXPECT_EQ(Decoded64(files[0].toObject()["data"]), fileBytes);
}

TEST_F(SendMailTest, StartTlsWhenAskedOnAnotherPort) {
    Mail m;
    m.port = server_->port("starttls");
    m.tls = true;
    QString err;
    ASSERT_TRUE(m.send(err)) << err.toStdString();
    const auto got = server_->take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["listener"].toString(), "starttls");
    // The server reports null for an unencrypted session and a non-empty text for an encrypted
    // one.
    EXPECT_FALSE(got[0]["tls"].toString().isEmpty());
    EXPECT_EQ(got[0]["login"].toString(), "mailer");
}

TEST_F(SendMailTest, Port465SpeaksTlsFromTheFirstByte) {
    if (server_->implicitHost().isEmpty()) GTEST_SKIP() << "port 465 needs root to listen on";
    // On port 465 the port alone decides: the session is encrypted from the start even when the
    // flag is false.
    for (bool tlsFlag : {true, false}) {
        Mail m;
        m.server = server_->implicitHost();
        m.port = 465;
        m.tls = tlsFlag;
        QString err;
        EXPECT_TRUE(m.send(err)) << "TLS flag " << tlsFlag << ": " << err.toStdString();
        const auto got = server_->take();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]["listener"].toString(), "implicit");
        EXPECT_FALSE(got[0]["tls"].toString().isEmpty());
    }
}

TEST_F(SendMailTest, RefusedConnectionsSendNothingAndKeepThePasswordOut) {
    const bool haveImplicit = !server_->implicitHost().isEmpty();
    // In the host name case the CA file is switched to other_pem as well, so that the name is what
    // remains to be refused. An implicit case has no listener name, because its server and port
    // are replaced in the loop.
    const struct {
        const char* name;
        const char* listener;  // nullptr: a closed port
        bool implicit;
        bool tls;
        const char* ca;
        const char* pass;
    } cases[] = {
        {"STARTTLS required, server offers none", "plain", false, true, "good_pem", kPassword},
        {"untrusted certificate", "starttls", false, true, "other_pem", kPassword},
        {"certificate for another host name", "other", false, true, "other_pem", kPassword},
        {"untrusted certificate on port 465", nullptr, true, true, "other_pem", kPassword},
        {"wrong password", "plain", false, false, "good_pem", "Spatne-Heslo-7"},
        {"nobody listens", nullptr, false, false, "good_pem", kPassword},
    };
    for (const auto& c : cases) {
        if (c.implicit && !haveImplicit) continue;
        Mail m;
        m.tls = c.tls;
        m.pass = c.pass;
        // For the implicit case this first takes a closed port, which the block below overwrites
        // with 465.
        m.port = c.listener ? server_->port(c.listener) : ClosedPort();
        if (c.implicit) {
            m.server = server_->implicitHost();
            m.port = 465;
        }
        SmtpOptions.CaFile = server_->pem(c.ca);
        QString err;
        EXPECT_FALSE(m.send(err)) << c.name;
        // A refused login counts as part of connecting, so a wrong password gives the same prefix
        // as a bad certificate.
        EXPECT_TRUE(err.startsWith("Connect:")) << c.name << ": " << err.toStdString();
        // Looks for the password of this case, so the mistyped one must not show up in the message
        // either.
        EXPECT_FALSE(err.contains(c.pass)) << c.name;
        EXPECT_TRUE(server_->take().empty()) << c.name;
    }
}

// Connection and login succeed here and the server refuses only the recipient, so the prefix
// changes from Connect: to Send:.
TEST_F(SendMailTest, RefusedRecipientFailsInTheSendStep) {
    Mail m;
    m.port = server_->port("plain");
    m.to = "reject@example.test";
    QString err;
    EXPECT_FALSE(m.send(err));
    EXPECT_TRUE(err.startsWith("Send:")) << err.toStdString();
    EXPECT_TRUE(server_->take().empty());
}

// A line break inside an address would start a new SMTP command, so such text has to be refused
// while the message is still being put together. A list of blanks and commas counts as no
// recipient.
TEST_F(SendMailTest, AddressesThatWouldExtendSmtpCommandsAreRefusedBeforeConnecting) {
    const struct {
        const char* name;
        QString from, to, server;
    } cases[] = {
        {"sender with a line break", "a@example.test>\r\nRCPT TO:<victim@example.test", "b@example.test", "127.0.0.1"},
        {"recipient with a line break", "a@example.test", "b@example.test\r\nDATA", "127.0.0.1"},
        {"no recipient", "a@example.test", " , ", "127.0.0.1"},
        {"server text with a path", "a@example.test", "b@example.test", "127.0.0.1/x"},
    };
    for (const auto& c : cases) {
        Mail m;
        m.from = c.from;
        m.to = c.to;
        m.server = c.server;
        // A port that does answer, so the refusal cannot come from a failed connection; the Set:
        // prefix confirms it.
        m.port = server_->port("plain");
        QString err;
        EXPECT_FALSE(m.send(err)) << c.name;
        EXPECT_TRUE(err.startsWith("Set:")) << c.name << ": " << err.toStdString();
    }
    EXPECT_TRUE(server_->take().empty());
}

}  // namespace
