// The fetch thread against a scripted HTTP server on loopback: how many attempts a job makes,
// when it fails for good, and that nothing half-received reaches the mirror.
#include "tests/reporting/data/FetchTestSupport.h"
#include "tools/scripted-http/ScriptedHttp.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <thread>

using namespace fetchtest;
using testing::HasSubstr;
using testing::Not;

namespace {

// The mirror holds kWebFirst before a job starts, and kWebMore is what the server has beyond it.
// Sizes are taken from kWebFirst.size(), so the text can change without a second number to keep in
// step.
const std::string kWebFirst = "[head];\r\n\"07:00:01\";\"3\";\"31\";\"Lis 1\";\r\n";
const std::string kWebMore = "\"07:05:00\";\"3\";\"60\";\"Lis 1\";\r\n";

// Runs one fetch job per runJob call against replies queued beforehand. The test sets url_ and
// pushes its replies first; runJob then hands the job its inputs, starts it and waits on
// WebThreadRun. Results are read from the globals the job leaves behind (fetch state, alerts,
// note) and from the mirrored day file, so a test that runs several jobs resets those globals
// between them.
class WebThreadTest : public MirrorTest {
protected:
    void SetUp() override {
        MirrorTest::SetUp();
        InetTotalTimeout.store(3000);
        testsupport::writeBytes(LogDataDir + Today().c_str(), kWebFirst);
        url_ = srv_.base() + "data.xml?name=" + Today() + "&size=" + std::to_string(kWebFirst.size());
    }
    void TearDown() override {
        InetTotalTimeout.store(120000);
        MirrorTest::TearDown();
    }
    // Runs one job to its end; the attempts are a second apart on the test's clock.
    void runJob(int kind, const QString& name, int64_t size, const AnsiString& text = "") {
        // The test does not delete the thread or touch it after Start; it follows the job through
        // the globals alone.
        auto* t = new TWebThread(kind);
        t->ThrFeURL = QString::fromStdString(url_);
        t->ThrFeName = name;
        t->ThrFeSize = size;
        t->ThrFeText = text;
        t->ThrFeToutMgr.Restart();
        t->Start();
        QElapsedTimer real;
        real.start();
        // Each turn waits 20 ms of real time and moves the test's clock by one second, so the
        // pause between attempts costs next to nothing. The 30-second limit is on real time,
        // because the test's clock is the one being pushed.
        while (WebThreadRun.load(std::memory_order_acquire) && real.elapsed() < 30000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            clock_.advanceMs(1000);
        }
        // A fatal failure here leaves runJob but not the test that called it.
        ASSERT_FALSE(WebThreadRun.load()) << "the job never ended";
        // The finished state is expected of failed jobs too: every case of the third-attempt test
        // passes through here.
        EXPECT_EQ(AnyFeState[static_cast<size_t>(kind)].load(), feFinished);
        EXPECT_TRUE(FetchDoneDue.load());
    }
    // Takes the whole day's text and the number of bytes already local; merged, it must give
    // kWebFirst + kWebMore.
    std::string goodAnswer() { return incrementalAnswer(Today(), kWebFirst + kWebMore, int64_t(kWebFirst.size()), scratch()); }

    scripted::HttpServer srv_;
    std::string url_;
};

TEST_F(WebThreadTest, AJobEndsAfterItsThirdFailedAttemptWhateverTheServerDoes) {
    struct Case {
        const char* what;
        scripted::Reply reply;
    };
    const std::string good = goodAnswer();
    const Case cases[] = {
        {"not found", {404, "", 0, false}},
        {"server error", {500, "boom", 0, false}},
        {"no XML", {200, "err", 0, false}},
        {"empty answer", {200, "", 0, false}},
        {"slow answer", {200, good, 1200, false}},
        {"dropped connection", {200, good, 0, true}},
        {"data section not closed", {200, good.substr(0, good.find("]]>")), 0, false}},
        {"a control character in the data",
         {200, [&] { std::string a = good; a.insert(a.find("\x7f@M"), "\x01"); return a; }(), 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A server of its own for each case, so that the request count below starts at zero.
        scripted::HttpServer srv;
        url_ = srv.base() + "data.xml?name=" + Today();
        // The slow reply takes 1200 ms against a limit of 300; the other replies get the usual
        // 3000.
        InetTotalTimeout.store(c.reply.delayMs ? 300 : 3000);
        for (int i = 0; i < 3; ++i) srv.push(c.reply);
        // A failed job leaves fetching switched off and the on-line time at zero, so both are set
        // anew or the next case would prove nothing.
        FetchGlobalsReset();
        SetOnlineDataUntil(Now() + 1);
        runJob(0, Today().c_str(), int64_t(kWebFirst.size()));
        EXPECT_EQ(srv.targets().size(), 3u);
        const std::string alerts = AlertsFlush().alerts;
        EXPECT_THAT(alerts, HasSubstr("!!! Pozor !!! - HTTP Get"));
        // Picks the replies that arrive whole and in time with a body: the plain text, the
        // unclosed data section and the control character.
        if (c.reply.status == 200 && !c.reply.body.empty() && !c.reply.drop && c.reply.delayMs == 0) {
            EXPECT_THAT(alerts, HasSubstr("Parse XML not OK")) << "a body that is no document";
        }
        EXPECT_FALSE(FetchEnabled.load());
        EXPECT_EQ(GetOnlineDataUntil(), 0.0);
        EXPECT_EQ(local(Today().c_str()), kWebFirst) << "nothing half-received is merged";
    }
}

// The main window's close ends a job that waits on a slow server at once, and nothing of it
// reaches the mirror.
TEST_F(WebThreadTest, TheCloseEndsAJobWaitingOnASlowServer) {
    // The limit and the reply's delay are both 600000, ten times what WebThreadsEnd is given, so
    // neither can end the job before the close does.
    InetTotalTimeout.store(600000);
    srv_.push({200, goodAnswer(), 600000, false});
    auto* t = new TWebThread(0);
    t->ThrFeURL = QString::fromStdString(url_);
    t->ThrFeName = Today().c_str();
    t->ThrFeSize = int64_t(kWebFirst.size());
    t->ThrFeToutMgr.Restart();
    // Started without runJob, which would wait for the end. The loop below waits for the request,
    // so the close meets a job already under way.
    t->Start();
    while (srv_.targets().empty()) std::this_thread::yield();
    EXPECT_TRUE(WebThreadsEnd(60000));
    EXPECT_FALSE(WebThreadRun.load());
    EXPECT_FALSE(WebThreadTerminate.load()) << "a later window's jobs run again";
    EXPECT_EQ(srv_.targets().size(), 1u) << "no further attempt";
    EXPECT_EQ(local(Today().c_str()), kWebFirst);
}

TEST_F(WebThreadTest, AGoodAnswerAfterFailedAttemptsCompletesTheJob) {
    // Two failures leave one attempt, and the third reply is good. The alert belongs to the job,
    // not to the attempt, so none is expected.
    srv_.push({503, "", 0, false});
    srv_.push({200, "", 0, false});
    srv_.push({200, goodAnswer(), 0, false});
    runJob(0, Today().c_str(), int64_t(kWebFirst.size()));
    EXPECT_EQ(local(Today().c_str()), kWebFirst + kWebMore);
    EXPECT_THAT(AlertsFlush().alerts, Not(HasSubstr("Pozor")));
    EXPECT_TRUE(FetchEnabled.load());
    EXPECT_EQ(srv_.targets().size(), 3u);
    EXPECT_EQ(srv_.targets()[0], "/data.xml?name=" + Today() + "&size=" + std::to_string(kWebFirst.size()));
}

TEST_F(WebThreadTest, OnlyANoteJobTakesAnAnswerForTheNote) {
    // A day file may hold "OK" and "Err": while a note waits, a data job still merges it.
    FetchNote.Sent = true;
    FetchNote.Hod = 7;
    const std::string okLines = "\"07:05:00\";\"7\";\"1\";\"Lis 1\";\"OK Err\";\r\n";
    srv_.push({200, incrementalAnswer(Today(), kWebFirst + okLines, int64_t(kWebFirst.size()), scratch()), 0, false});
    runJob(0, Today().c_str(), int64_t(kWebFirst.size()));
    EXPECT_EQ(local(Today().c_str()), kWebFirst + okLines);
    EXPECT_TRUE(FetchNote.Sent);
    EXPECT_FALSE(FetchNote.OK);

    struct {
        const char* body;
        bool ok;
        int err;
    } answers[] = {{"2024-03-15 07:15:02OK", true, -1}, {"2024-03-15 07:15:02Error", false, 1}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.body);
        // The first job left FetchNote as it was and the second run starts from an answered note,
        // so both need the reset.
        FetchGlobalsReset();
        FetchNote.Sent = true;
        srv_.push({200, a.body, 0, false});
        runJob(5, Today().c_str(), -1, "text");
        EXPECT_FALSE(FetchNote.Sent);
        EXPECT_EQ(FetchNote.OK, a.ok);
        EXPECT_EQ(FetchNote.Err, a.err);
        // An error answer still counts as an answer: one reply is enough and fetching stays on.
        EXPECT_TRUE(FetchEnabled.load());
        AlertsFlush();
    }
}

}  // namespace
