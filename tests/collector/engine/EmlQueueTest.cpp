// The e-mail queue: notes with the e-mail prefix become e-mails that the main timer's send
// thread delivers to the SMTP server on loopback, one per run, with their results reported;
// time limits are met by moving the injected clock.
#include "tests/collector/engine/MailTestSupport.h"

#include "collector/engine/uCoreEml.h"
#include "collector/engine/uCoreJobThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uLogFiles.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QTcpServer>

#include <memory>
#include <string>
#include <vector>

using enginetest::kSmtpPassword;
using enginetest::SmtpEngineTest;
using testsupport::cp;

namespace {

// Each test queues notes itself and then plays the main timer by hand: tick() moves the clock and
// runs one timer pass, SendMailThrEnd waits for the send thread, and the next tick collects what
// the thread left. That lets a test look at the queue between any two of these steps.
class EmlQueueTest : public SmtpEngineTest {
protected:
    void SetUp() override {
        SmtpEngineTest::SetUp();
        NoteToEmlPre = "@";
        account(smtp_->port("plain"));
        resetFlags();
        MonitorStt = 2;
        QDir().mkpath(LogTempDir);
        timer_ = std::make_unique<TdmMainTimer>();
    }
    // The send thread is awaited before the timer object goes and the flags are reset. A thread
    // still at work could otherwise set its result flag after the reset and disturb the next test.
    void TearDown() override {
        SendMailThrEnd(30000);
        timer_.reset();
        resetFlags();
        SmtpEngineTest::TearDown();
    }
    // The flags are globals that outlive the fixture, so they are cleared on the way in and on the
    // way out. MaxDateTime as the deadline means that no send is under a time limit.
    static void resetFlags() {
        SendMailStartGo = SendMailThrResGo = false;
        SendMailThrRun = false;
        SendMailDeadline = MaxDateTime;
        CoreJobThrStartFailures = 0;
    }
    // Starts from a default TEmlAccount, so nothing set earlier stays. The port is a parameter
    // because the slow-send test changes servers halfway: first one that never greets, then the
    // fixture's own.
    static void account(int port) {
        EmlAdmin = TEmlAccount{};
        EmlAdmin.ServerName = "127.0.0.1";
        EmlAdmin.SMTPport = port;
        EmlAdmin.UserName = enginetest::kSmtpUser;
        EmlAdmin.Password = kSmtpPassword;
        EmlAdmin.EmlFrom = "quillon@example.test";
        EmlAdmin.EmlTo = "vedouci@example.test";
        EmlAdmin.EmlSubj = "Zprava z linky";
        EmlAdmin.EmlSslOn = false;
        EmlAdmin.Authentication = true;
    }

    // The clock moves before the pass, so a deadline that falls within ms is already over when
    // this very pass looks at it.
    void tick(int ms = 300) {
        clock_.advanceMs(ms);
        timer_->UdmTimProc();
    }
    // Ticks until no e-mail waits or is being sent, each started send awaited before the next
    // tick collects it.
    void drain() {
        // The queue is at rest only when no mail waits to start, no result waits to be collected
        // and no thread runs. The bound of 20 rounds keeps a queue that never settles from hanging
        // the test. A failed ASSERT leaves drain() only, not the test that called it.
        for (int i = 0; i < 20 && (SendMailStartGo || SendMailThrResGo || SendMailThrRun); ++i) {
            tick();
            ASSERT_TRUE(SendMailThrEnd(30000));
        }
    }
    // ResID tells how far an entry has come: 0 waits, 1 is being sent, 2 is sent but not yet
    // collected by a tick, and 100 is finished, be it by success, refusal or time limit. The lock
    // is needed because the send thread works on the same entries.
    static std::vector<int> resIds() {
        std::lock_guard g(csEml);
        std::vector<int> ids;
        for (const TEmlRec& e : aEml) ids.push_back(e.ResID);
        return ids;
    }
    // Taking empties the screen queue, so a second call returns just the lines added since the
    // first. Both spellings are searched because the messages use E-mail as well as E-Mail.
    std::vector<TCoreLmScrRec> mailLines() {
        std::vector<TCoreLmScrRec> out;
        for (const TCoreLmScrRec& l : CoreLmScr_Take())
            if (l.S.find("-mail") != std::string::npos || l.S.find("-Mail") != std::string::npos)
                out.push_back(l);
        return out;
    }
    std::string tempFile() const { return testsupport::readBytes(TempDayLogPath()); }

    std::unique_ptr<TdmMainTimer> timer_;
};

TEST_F(EmlQueueTest, OnlyNotesWithThePrefixAreQueuedWithTheirTextAndWorkplaceFolded) {
    const std::string intro = "Zprava odeslana systemem Tarvex, vlozena pomoci ctecky carovych kodu\"\r\n";
    const struct {
        const char* prefix;
        const char* tvk;
        const char* note;
        const char* body;  // null: nothing queued
    } cases[] = {
        {"@", "Lisovna č. 1", "@Stroj č. 3 stojí, ŘÍZENÍ", "Text zpravy : \"Stroj c. 3 stoji, RIZENI\"\r\n"
                                                         "Zprava vlozena na pracovisti : \"Lisovna c. 1\""},
        {"@", "Lis 1", "@", "Text zpravy : \"\"\r\nZprava vlozena na pracovisti : \"Lis 1\""},
        {"@", "Lis 1", "Stroj stoji", nullptr},
        {"@", "Lis 1", "", nullptr},
        {"", "Lis 1", "@Stroj stoji", nullptr},  // NoteToEmlSw off: no prefix
        {"MAIL:", "Lis 1", "MAIL:ok", "Text zpravy : \"ok\"\r\nZprava vlozena na pracovisti : \"Lis 1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        CoreTablesClear();
        // Nothing here runs a tick that would consume the flag, so without this a case that queues
        // nothing would still see it set by the case before.
        SendMailStartGo = false;
        NoteToEmlPre = cp(c.prefix);
        NoteToEmlAdd(cp(c.tvk), cp(c.note));
        std::lock_guard g(csEml);
        if (!c.body) {
            EXPECT_TRUE(aEml.empty());
            EXPECT_FALSE(SendMailStartGo);
            continue;
        }
        ASSERT_EQ(aEml.size(), 1u);
        EXPECT_EQ(aEml[0].mText, intro + c.body);
        EXPECT_EQ(aEml[0].mTo, "vedouci@example.test");
        EXPECT_EQ(aEml[0].ResID, 0);
        EXPECT_TRUE(SendMailStartGo);
    }
}

TEST_F(EmlQueueTest, QueuedNotesGoOutNewestFirstOnePerRunAndAreReported) {
    for (const char* note : {"@prvni", "@druha", "@treti"}) NoteToEmlAdd("Lis 1", note);
    EXPECT_TRUE(SendMailStartGo);
    tick();  // the first run starts
    EXPECT_TRUE(SendMailThrRun);
    // The engine's limit lies 5000 ms beyond the transfer's own total limit, which leaves the
    // transfer time to give up by itself first. The clock has stood since the tick; the tolerance
    // covers the rounding of times kept as fractions of a day.
    EXPECT_NEAR(SendMailDeadline, Now() + (SmtpOptions.TotalTimeoutMs + 5000) * OneMillisecond, OneMillisecond);
    ASSERT_TRUE(SendMailThrEnd(30000));
    // Entries keep the order in which they were queued and the last is taken first, so index 2
    // (treti) is out while the others wait. It shows 2 and not 100 because no tick has come since
    // the thread ended.
    EXPECT_EQ(resIds(), (std::vector<int>{0, 0, 2}));
    drain();
    EXPECT_EQ(resIds(), (std::vector<int>{100, 100, 100}));

    const auto got = smtp_->take();
    ASSERT_EQ(got.size(), 3u);
    const char* order[] = {"treti", "druha", "prvni"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NE(bodyOf(got[i]).find(std::string("Text zpravy : \"") + order[i] + "\""), std::string::npos) << i;
        EXPECT_EQ(got[i]["subject"].toString(), "Zprava z linky");
        EXPECT_EQ(got[i]["login"].toString(), "mailer");
    }
    const auto lines = mailLines();
    int sent = 0;
    for (const auto& l : lines)
        if (l.S.find(cp("E-mail úspěšně odeslán")) != std::string::npos) {
            EXPECT_EQ(l.Color, 0x003090);
            ++sent;
        }
    EXPECT_EQ(sent, 3);
    const std::string day = tempFile();
    size_t records = 0;
    for (size_t p = day.find(cp("\"1\";\"0D\";\"-\";\"-\";\"E-mail úspěšně odeslán\";")); p != std::string::npos;
         p = day.find(cp("\"1\";\"0D\";\"-\";\"-\";\"E-mail úspěšně odeslán\";"), p + 1))
        ++records;
    EXPECT_EQ(records, 3u);
    EXPECT_EQ(day.find(kSmtpPassword), std::string::npos);

    // A finished queue starts afresh with the next note.
    NoteToEmlAdd("Lis 1", "@ctvrta");
    EXPECT_EQ(resIds(), (std::vector<int>{0}));
}

TEST_F(EmlQueueTest, ARefusedMailIsReportedOnceAndNotRetried) {
    // The test server refuses this recipient, so it keeps no message. The entry still ends at 100
    // like a delivered one; on the screen, the text and the colour tell the two apart.
    EmlAdmin.EmlTo = "reject@example.test";
    NoteToEmlAdd("Lis 1", "@Stroj stoji");
    drain();
    EXPECT_TRUE(smtp_->take().empty());
    EXPECT_EQ(resIds(), (std::vector<int>{100}));
    const auto lines = mailLines();
    ASSERT_EQ(lines.size(), 2u);  // queued, then the failure
    EXPECT_NE(lines[1].S.find(cp("E-Mail se nepodařilo odeslat : ")), std::string::npos);
    EXPECT_EQ(lines[1].Color, 0x800080);
    EXPECT_EQ(lines[1].S.find(kSmtpPassword), std::string::npos);
    EXPECT_NE(tempFile().find(cp("\"1\";\"0D\";\"-\";\"-\";\"E-Mail se nepodařilo odeslat : ")), std::string::npos);
}

TEST_F(EmlQueueTest, NamesAndNotesCannotAddSmtpCommandsOrRecipients) {
    // In SMTP a line holding a lone dot ends the message data, and what follows would be read as
    // commands. Finding these lines inside the one received body, with sender and recipient
    // unchanged, shows that they travelled as text.
    NoteToEmlAdd("Lis 1\r\nRCPT TO:<cizi@example.test>",
                 "@konec\r\n.\r\nMAIL FROM:<cizi@example.test>\r\nRCPT TO:<cizi@example.test>\r\nDATA\r\nfalesna");
    drain();
    const auto got = smtp_->take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["rcpt_tos"].toArray(), QJsonArray({"vedouci@example.test"}));
    EXPECT_EQ(got[0]["mail_from"].toString(), "quillon@example.test");
    const std::string body = bodyOf(got[0]);
    EXPECT_NE(body.find("konec\r\n.\r\nMAIL FROM:<cizi@example.test>"), std::string::npos) << body;
    EXPECT_NE(body.find("Lis 1\r\nRCPT TO:<cizi@example.test>\""), std::string::npos) << body;
}

TEST_F(EmlQueueTest, ASlowSendIsGivenUpOnlyAfterTheTransferTimeLimitAndItsLateResultIsDropped) {
    QTcpServer silent;  // takes connections and never greets
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    account(silent.serverPort());
    NoteToEmlAdd("Lis 1", "@pomala");
    tick();
    ASSERT_TRUE(SendMailThrRun);
    // The thread marks its entry some time after the tick has started it, so the 1 is waited for
    // and not read at once.
    ASSERT_TRUE(testsupport::spinUntil([] { return resIds() == std::vector<int>{1}; }));
    EXPECT_EQ(mailLines().size(), 1u);  // "queued"
    // Past the five seconds a send used to get: still sending, nothing reported.
    tick(6000);
    EXPECT_EQ(resIds(), (std::vector<int>{1}));
    EXPECT_TRUE(mailLines().empty());

    // Only the injected clock jumps; the real thread goes on waiting for a greeting. Together with
    // the 6000 ms above, more than SendMailMaxMs has passed since the send began.
    tick(static_cast<int>(SendMailMaxMs()));
    EXPECT_EQ(resIds(), (std::vector<int>{100}));
    const auto lines = mailLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].S.find(cp("Odesílání e-mailu ukončeno překročením časového limitu")), std::string::npos);
    EXPECT_EQ(lines[0].Color, 0x0000FF);
    EXPECT_NE(tempFile().find(cp("\"1\";\"0D\";\"-\";\"-\";\"Odesílání e-mailu ukončeno překročením časového limitu\";")),
              std::string::npos);

    // A new note restarts the queue in the slot of the released one; the late failure of the
    // old send must not land on it.
    account(smtp_->port("plain"));
    NoteToEmlAdd("Lis 1", "@nova");
    EXPECT_FALSE(SendMailStartGo);  // the old thread still runs
    // Closing the server drops the held connection, so the old send fails now and need not wait
    // for its own limit. The 0 below shows that its result did not reach the new note.
    silent.close();
    ASSERT_TRUE(SendMailThrEnd(30000));
    EXPECT_EQ(resIds(), (std::vector<int>{0}));
    drain();
    EXPECT_EQ(resIds(), (std::vector<int>{100}));
    const auto got = smtp_->take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(bodyOf(got[0]).find("\"nova\""), std::string::npos);
    for (const auto& l : mailLines()) EXPECT_EQ(l.S.find(cp("nepodařilo")), std::string::npos) << l.S;
}

TEST_F(EmlQueueTest, ASendThreadThatCannotStartLeavesTheQueueToTheNextTick) {
    NoteToEmlAdd("Lis 1", "@zkouska");
    // Makes one thread start fail. The flag to start must survive that and the deadline must stay
    // unset, so that the ticks in drain() can try again and deliver the mail.
    CoreJobThrStartFailures = 1;
    tick();
    EXPECT_FALSE(SendMailThrRun);
    EXPECT_EQ(SendMailDeadline, MaxDateTime);
    EXPECT_TRUE(SendMailStartGo);
    drain();
    EXPECT_EQ(smtp_->take().size(), 1u);
    EXPECT_EQ(resIds(), (std::vector<int>{100}));
}

}  // namespace
