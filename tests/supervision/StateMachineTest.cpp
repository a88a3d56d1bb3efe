// The supervision step: missing ticks, the restart chain with a real collector process that
// ignores the close request, reconnecting, fatal errors, the collector's requests and the daily
// restart; time moved by the injected clock, the supervision protocol played by a scripted
// server, the collector's process by tools/fake-collector.
#include "tests/supervision/SupervisionFixture.h"
#include "tests/support/SmtpServer.h"

#include "common/uSendMailRX.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>

using suptest::ScriptedServer;
using suptest::SupervisionTest;

namespace {


// Milliseconds between two date-times.
int64_t msBetween(TDateTime a, TDateTime b) { return MilliSecondsBetweenSigned(a, b); }

class StateMachineTest : public SupervisionTest {
protected:
    void SetUp() override {
        SupervisionTest::SetUp();
        InspIfCoreNotRunThenRestart = true;
    }
    // The scripted collector answers with the pid of the collector the client started last.
    void answerAsStartedCollector() {
        server_.responder = suptest::startedCollectorAnswers;
    }
    // Ticks once a second until cond holds (at most n ticks).
    template <typename Cond>
    bool tickUntil(Cond cond, int n = 10) {
        for (int i = 0; i < n && !cond(); ++i) {
            tick();
            pass(1000);
        }
        return cond();
    }
    bool logHas(const char* utf8) const { return log().contains(U(utf8)); }
};

TEST_F(StateMachineTest, TicksThatResumeWithinTheDeadlineCancelTheRestart) {
    handshake(4242);
    server_.responder = nullptr;
    const TDateTime lastTick = Now();
    ASSERT_TRUE(passUntil([] { return InspBeforeRestartCoreTime != MaxDateTime; }, 20));
    EXPECT_FALSE(Inspektor_TickOK);
    EXPECT_TRUE(Inspektor_TickToTimer.isEmpty() && log().endsWith("!")) << log().toStdString();
    const int64_t noticed = msBetween(lastTick, Now());
    EXPECT_GE(noticed, 1800 - 1000);  // the last tick was parsed up to one pass after it arrived
    EXPECT_LE(noticed, 1800 + 300);
    // Each further second without a tick adds one mark; the deadline is armed once per chain.
    const TDateTime armed = InspBeforeRestartCoreTime;
    const qsizetype marks = log().count('!');
    pass(1000);
    pass(1000);
    EXPECT_EQ(log().count('!'), marks + 2);
    EXPECT_EQ(InspBeforeRestartCoreTime, armed);
    // Two ticks: the first is out of order after the gap, the second good.
    tick();
    pass(1000);
    EXPECT_NE(InspBeforeRestartCoreTime, MaxDateTime);
    tick();
    pass(1000);
    EXPECT_TRUE(Inspektor_TickOK);
    EXPECT_EQ(InspBeforeRestartCoreTime, MaxDateTime);
    tickUntil([] { return false; }, 6);
    EXPECT_FALSE(logHas("nepracuje"));
    EXPECT_EQ(server_.connections, 1);
}

TEST_F(StateMachineTest, StoppedTicksRestartACollectorThatIgnoresTheCloseRequest) {
    useFakeCollector(true);
    answerAsStartedCollector();
    ASSERT_TRUE(Inspektor_Init());
    ASSERT_TRUE(waitStarts(1));
    const pid_t first = CoreProcessInfo.dwProcessId;
    EXPECT_EQ(starts()[0], first);
    ASSERT_TRUE(passUntil([] { return Inspektor_CoreWinHandle > 0; }, 30));
    EXPECT_EQ(Inspektor_CoreWinHandle, first);
    ASSERT_TRUE(tickUntil([] { return Inspektor_TickOK; }));
    const TDateTime lastTick = Now();

    // Ticks stop: 1.8 s until a tick is missing, 5 s more until the close request.
    ASSERT_TRUE(passUntil([&] { return logHas("QuillonServer nepracuje"); }, 40));
    const TDateTime closeAsked = Now();
    EXPECT_NEAR(msBetween(lastTick, closeAsked), 1800 + 5000, 1300);
    EXPECT_TRUE(plat::ProcessRunning(first));  // it ignores SIGTERM
    ASSERT_TRUE(passUntil([&] { return logHas("Program není ukončen"); }, 20));
    EXPECT_NEAR(msBetween(closeAsked, Now()), 3000, 300);
    EXPECT_FALSE(plat::ProcessRunning(first));
    ASSERT_TRUE(passUntil([&] { return logHas("je ukončen a bude znovu spuštěn"); }, 20));
    ASSERT_TRUE(waitStarts(2));
    const pid_t second = CoreProcessInfo.dwProcessId;
    EXPECT_NE(second, first);
    EXPECT_EQ(starts()[1], second);

    // After-restart 1 s, between-start 2 s, then connecting and the first good tick.
    ASSERT_TRUE(passUntil([&] { return server_.connections == 2 && Inspektor_CoreWinHandle == second; }, 30));
    ASSERT_TRUE(tickUntil([] { return Inspektor_TickOK; }));
    EXPECT_TRUE(InspPhasesOff());
    QString missing;
    EXPECT_TRUE(inOrder(log(), {U("QuillonServer nepracuje"), U("QuillonServer nalezen mezi spuštěnými programy"),
                                U("Příkaz \"WinMsgClose\" pro ukončení byl odeslán"), "Client Disconnect",
                                U("Program není ukončen"),
                                U("Příkaz \"Terminate\" pro ukončení byl proveden"),
                                U("QuillonServer je ukončen a bude znovu spuštěn"), U("Spouští se : "),
                                U("Start připojování přes TCP port : "), "Client Connect",
                                U("QuillonServer přihlášen"), U("QuillonServer znovu pracuje")},
                        &missing))
        << missing.toStdString() << "\n"
        << log().toStdString();
    EXPECT_FALSE(log().contains("Fatal"));
}

TEST_F(StateMachineTest, AWindowGoneAtTheCloseRequestIsStartedTwoPassesLater) {
    useFakeCollector(false);
    answerAsStartedCollector();
    ASSERT_TRUE(Inspektor_Init());
    ASSERT_TRUE(waitStarts(1));
    ASSERT_TRUE(passUntil([] { return Inspektor_CoreWinHandle > 0; }, 30));
    ASSERT_TRUE(tickUntil([] { return Inspektor_TickOK; }));
    // The collector dies on its own; its link stays open (the scripted server keeps it).
    ASSERT_TRUE(plat::KillProcess(CoreProcessInfo.dwProcessId));
    ASSERT_TRUE(passUntil([&] { return logHas("NEnalezeno"); }, 40));
    EXPECT_FALSE(logHas("nalezen mezi"));
    pass();
    EXPECT_FALSE(logHas("bude znovu spuštěn"));
    pass();
    EXPECT_TRUE(logHas("QuillonServer je ukončen a bude znovu spuštěn"));
    EXPECT_TRUE(waitStarts(2));
}

TEST_F(StateMachineTest, OnlyAnUnrequestedDisconnectReconnectsAndArmsTheRestart) {
    handshake(4242);
    ConnAfterBtnDisconnect = true;
    sock_->SockActive_False();
    pass();
    EXPECT_EQ(InspSockReConectTime, MaxDateTime);
    EXPECT_EQ(InspBeforeRestartCoreTime, MaxDateTime);
    for (int i = 0; i < 10; ++i) pass();
    EXPECT_EQ(server_.connections, 1);

    InspSockReConectTime = Now();
    ASSERT_TRUE(passUntil([&] { return server_.connections == 2 && ConnectOkOn; }, 10));
    tickUntil([] { return false; }, 3);  // the reconnect of this connect has run out
    server_.drop();
    ASSERT_TRUE(testsupport::spinUntil([] { return ConnAfterDisconnect; }));
    pass();
    EXPECT_NEAR(msBetween(Now(), InspSockReConectTime), 2000, 1);
    EXPECT_NEAR(msBetween(Now(), InspBeforeRestartCoreTime), 5000, 1);
    EXPECT_TRUE(passUntil([&] { return server_.connections == 3; }, 10));
}

TEST_F(StateMachineTest, ACollectorThatNeverTicksIsAFatalError) {
    useFakeCollector(false);
    answerAsStartedCollector();
    InspBeforeTickOKCoreTout = 2;
    ASSERT_TRUE(Inspektor_Init());
    ASSERT_TRUE(passUntil([&] { return logHas("Fatal"); }, 40));
    EXPECT_TRUE(logHas("!!! Fatal error !!! QuillonServer se nepřihlásil v časovém limitu"));
    EXPECT_EQ(Inspektor_FatalErrStr, "");
}

// Mails to the administrator through the loopback SMTP server.
class AdminMailTest : public StateMachineTest {
protected:
    static void SetUpTestSuite() {
        smtp_ = std::make_unique<testsupport::SmtpServer>();
        smtpError_ = smtp_->start();
    }
    static void TearDownTestSuite() { smtp_.reset(); }
    void SetUp() override {
        StateMachineTest::SetUp();
        ASSERT_TRUE(smtpError_.isEmpty()) << smtpError_.toStdString();
        smtp_->take();
        EmlAdmin.ServerName = "127.0.0.1";
        EmlAdmin.SMTPport = smtp_->port("plain");
        EmlAdmin.EmlSslOn = false;
        EmlAdmin.Authentication = false;
        EmlAdmin.EmlFrom = "quillonservice@example.test";
        EmlAdmin.EmlTo = "spravce@example.test";
        EmlAdmin.EmlSubj = U("Sběr dat");
        EmlAdmin.EmlBody = U("Hlášení kontroly");
    }
    // The text parts of the mails that arrived (waits for `n`).
    std::vector<std::string> mails(size_t n) {
        std::vector<std::string> got;
        // Each mail is a real SMTP exchange from a thread of its own; a loaded machine may take
        // a while for several of them.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) {
            for (const QJsonObject& m : smtp_->take())
                got.push_back(QByteArray::fromBase64(m.value("body").toString().toLatin1()).toStdString());
            if (got.size() >= n && Inspektor_MailRunning() == 0) break;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return got;
    }
    static std::unique_ptr<testsupport::SmtpServer> smtp_;
    static QString smtpError_;
};
std::unique_ptr<testsupport::SmtpServer> AdminMailTest::smtp_;
QString AdminMailTest::smtpError_;

TEST_F(AdminMailTest, RequestsPushedByTheCollectorAreAnswered) {
    CoreProcessInfo.dwProcessId = 31337;
    handshake(31337);
    server_.send("<cmd eml_test=\"QuillonView\" />\r\n<cmd proc_hndl=\"\" />\r\n");
    pass();
    pass();
    ASSERT_FALSE(server_.lines.empty());
    EXPECT_EQ(server_.lines.back(), "<que> <cmd proc_hndl=\"31337\" /> </que>\r\n");
    const std::vector<std::string> got = mails(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("Test - povel odeslan z : QuillonView , e-mail odeslan z : QuillonService"), std::string::npos)
        << got[0];
    pass();  // the result lines reach the log at the next pass
    EXPECT_TRUE(inOrder(log(), {U("Přišel povel pro testovací e-mail"), U("Přišel dotaz na ProcessHandle"),
                                U("odeslán E-mailem na adresu :"), "spravce@example.test"}))
        << log().toStdString();
}

TEST_F(AdminMailTest, IdleCloseReopenAndFatalErrorsAreMailedWhenSwitchedOn) {
    InspIdleCloseToAdminEml = InspIdleReOpenToAdminEml = InspErrToAdminEml = true;
    useFakeCollector(false);
    answerAsStartedCollector();
    ASSERT_TRUE(Inspektor_Init());
    ASSERT_TRUE(passUntil([] { return Inspektor_CoreWinHandle > 0; }, 30));
    ASSERT_TRUE(tickUntil([] { return Inspektor_TickOK; }));
    ASSERT_TRUE(passUntil([&] { return server_.connections == 2 && Inspektor_CoreWinHandle > 0; }, 80));
    ASSERT_TRUE(tickUntil([] { return Inspektor_TickOK; }));
    // Ticks stop again, and the third collector never ticks: the fatal error is mailed too.
    InspBeforeTickOKCoreTout = 2;
    ASSERT_TRUE(passUntil([&] { return logHas("Fatal"); }, 80));
    // The mails go out from threads of their own; their order of arrival is not fixed.
    const std::vector<std::string> got = mails(4);
    ASSERT_EQ(got.size(), 4u);
    auto count = [&](const char* text) {
        return std::count_if(got.begin(), got.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("QuillonServer nepracuje"), 2);
    EXPECT_EQ(count("QuillonServer znovu pracuje"), 1);
    EXPECT_EQ(count("!!! Fatal error !!! QuillonServer se nep"), 1);
    for (const std::string& m : got) EXPECT_EQ(m.rfind(plat::WideToAnsi(U("Hlášení kontroly")) + "\r\n", 0), 0u) << m;
}

TEST_F(StateMachineTest, DailyRestartClosesTheCollectorAndStartsItAgain) {
    struct Case {
        const char* what;
        const char* onClose;     // what the fake collector does with the close request
        const char* endLine;     // logged when the close is confirmed
        bool selfEndedLogged;    // "Sběr dat byl ukončen": only when it vanished by itself
    } cases[] = {
        {"closes on the quit command", "", "Sběr dat byl ukončen", true},
        {"ignores it and is ended after 20 polls", "ignore", "Příkaz \"Terminate\" pro ukončení byl proveden", false},
        // Its window is gone at once, but a start beside the running process would be refused.
        {"lets go of its window but does not end", "linger", "Příkaz \"Terminate\" pro ukončení byl proveden", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(ServiceLogPath());
        QFile::remove(tmp_.path() + "starts.txt");
        server_.connections = 0;
        useFakeCollector(c.onClose);
        // The scripted collector passes the quit command on as the close request.
        server_.responder = [](ScriptedServer& s, const QByteArray& l) {
            suptest::startedCollectorAnswers(s, l);
            if (l.contains("quit=")) plat::RequestClose(CoreProcessInfo.dwProcessId);
        };
        ASSERT_TRUE(Inspektor_Init());
        ASSERT_TRUE(waitStarts(1));  // ready: it handles the close request its own way from now on
        ASSERT_TRUE(passUntil([] { return Inspektor_CoreWinHandle > 0; }, 30));
        ASSERT_TRUE(tickUntil([] { return Inspektor_TickOK; }));
        const pid_t first = CoreProcessInfo.dwProcessId;
        InspAutoRestartTime = 190;
        InspAutoRestartDtStart = Now();
        tick();
        pass();
        EXPECT_TRUE(logHas("Start pravidelného automatického restartu"));
        EXPECT_EQ(InspAutoRestartDtStart, DateOf(Now()) + 1 + 190.0 / 1440.0);
        // The clock of the test runs ahead of the process's real end.
        if (!*c.onClose) {
            ASSERT_TRUE(testsupport::spinUntil([&] { return !plat::ProcessRunning(first); }));
        }
        ASSERT_TRUE(passUntil([&] { return logHas(c.endLine); }, 120)) << log().toStdString();
        EXPECT_EQ(logHas("Sběr dat byl ukončen"), c.selfEndedLogged);
        EXPECT_FALSE(plat::ProcessRunning(first));
        ASSERT_TRUE(waitStarts(2));
        ASSERT_TRUE(passUntil([&] { return Inspektor_CoreWinHandle == CoreProcessInfo.dwProcessId; }, 40));
        ASSERT_TRUE(tickUntil([] { return Inspektor_TickOK; }));
        EXPECT_FALSE(log().contains("Fatal"));
        plat::KillProcess(CoreProcessInfo.dwProcessId);
        sock_->SockActive_False();
        Inspektor_ResetState();
        InspIfCoreNotRunThenRestart = true;
        InspCliPort = server_.port();
        pass();
    }
}

}  // namespace
