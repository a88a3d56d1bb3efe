// The fetch scheduler on the test's clock: which kind starts, what a finished kind arms, the
// requests it builds, and its waits (the 50 s repeat guard, the 60 s note answer, the 80 s of
// current data after a write).
#include "reporting/data/uAppMonStart.h"
#include "tests/reporting/data/FetchTestSupport.h"
#include "tools/scripted-http/ScriptedHttp.h"

#include <gmock/gmock.h>

#include <QElapsedTimer>
#include <QUrlQuery>

#include <map>
#include <thread>

using namespace fetchtest;
using testing::HasSubstr;

namespace {

uint8_t state(int kind) { return AnyFeState[static_cast<size_t>(kind)].load(); }
// Sets the kind's state before the common flag, since a scheduler that saw the flag first would
// find nothing to start.
void want(int kind) {
    AnyFeState[static_cast<size_t>(kind)].store(feWanted);
    FetchStartWanted = true;
}

// Runs the scheduler against a local HTTP server. The test plays the main timer through tick(),
// while the requests themselves run on the real fetch thread.
class SchedulerTest : public MirrorTest {
protected:
    void SetUp() override {
        MirrorTest::SetUp();
        FetchSchedulerReset();
        CmdLiToCore = QString::fromStdString(srv_.base());
        srv_.setHandler([this](const std::string& target) { return collector(target); });
    }
    void TearDown() override {
        // The thread uses the globals reset below and the server owned by this fixture, so it is
        // told to stop and waited for before either goes away.
        WebThreadTerminate.store(true);
        waitThread();
        DaySet.CliMonReadFiDB = false;
        FetchSchedulerReset();
        MirrorTest::TearDown();
    }
    void waitThread() {
        QElapsedTimer real;
        real.start();
        // Each 10 ms of real waiting moves the test's clock by a second, so timeouts on that clock
        // run out quickly. The limit of 30 s is real time and keeps a stuck thread from hanging
        // the test. Code that calls this must expect the clock to have moved.
        while (WebThreadRun.load(std::memory_order_acquire) && real.elapsed() < 30000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            clock_.advanceMs(1000);
        }
    }
    // One tick of the main timer: start, wait for the thread, take over.
    void tick() {
        // A finished kind blocks the next start, so the takeover comes last and leaves the
        // following tick free to start.
        if (FetchStartWanted) FetchNextStart();
        waitThread();
        if (FetchDoneDue.load()) FetchDoneProc();
    }
    // The collector's HTTP server over the files of served_, as it answers data.xml.
    scripted::Reply collector(const std::string& target) {
        // Fails the given number of requests, whatever they ask for, then answers normally again.
        if (failNext_ > 0) {
            --failNext_;
            return {404, "", 0, false};
        }
        const QUrlQuery q(QUrl(QString::fromStdString(target)).query());
        const std::string name = q.queryItemValue("name").toStdString();
        const int64_t size = q.queryItemValue("size").toLongLong();
        if (name == "logxxxxxx.tvkd") {
            std::vector<std::pair<std::string, int64_t>> l;
            for (const auto& [n, b] : served_) l.emplace_back(n, int64_t(b.size()));
            return {200, listAnswer(l), 0, false};
        }
        const std::string& file = served_[name];
        const std::string sizes = "name=\"" + name + "\" CoreFiSize=\"" + std::to_string(file.size()) +
                                  "\" LocalFiSize=\"" + std::to_string(size) + "\"";
        if (q.hasQueryItem("seek")) {
            const int64_t seek = q.queryItemValue("seek").toLongLong();
            // The count is in units of 1024 bytes, cut to what is left of the file. For 2508 bytes
            // and count=1, seek=2048 gives 460 bytes; at the exact end nothing is read and the
            // result is -1.
            const int64_t n = std::min<int64_t>(q.queryItemValue("count").toLongLong() * 1024, int64_t(file.size()) - seek);
            return {200,
                    fileAnswer(sizes + " CheStrSize=\"0\" signo=\"" + q.queryItemValue("signo").toStdString() +
                                   "\" seek=\"" + std::to_string(seek) + "\" read=\"" + std::to_string(n) +
                                   "\" result=\"" + (n > 0 ? "1" : "-1") + "\"",
                               file.substr(size_t(seek), size_t(n))),
                    0, false};
        }
        // A size above 0 means the client already has part of the file, so it gets the incremental
        // answer. Sizes 0 and -1 get the whole file.
        if (size > 0) return {200, incrementalAnswer(name, file, size, scratch()), 0, false};
        return {200, fileAnswer(sizes + " CheStrSize=\"0\"", file, name == "Kordel.ini" ? "set" : "day"), 0, false};
    }

    scripted::HttpServer srv_;
    std::map<std::string, std::string> served_;
    int failNext_ = 0;
};

TEST_F(SchedulerTest, TheLowestWantedKindStartsAndOneFinishedKindIsTakenOverFirst) {
    DaySet.CliMonReadFiDB = true;  // kinds finish at once, no thread
    // Kind 4 is asked for first, so kind 2 starting first shows that the number decides, not the
    // order of the requests.
    want(4);
    want(2);
    FetchNextStart();
    EXPECT_EQ(state(2), feFinished);
    EXPECT_EQ(state(4), feWanted);
    FetchNextStart();
    EXPECT_EQ(state(4), feWanted) << "nothing starts while a kind is finished";
    FetchDoneProc();
    EXPECT_EQ(state(2), feIdle);
    // Times are in days, so 5000 ms are divided by the milliseconds of a day.
    EXPECT_DOUBLE_EQ(StartWinCloseTime, Now() + 5000.0 / MSecsPerDay);
    FetchNextStart();
    FetchDoneProc();
    EXPECT_TRUE(GlobSetFetchOK);
    // Kind 4 fetches the settings, and finishing it asks for kind 2, the list, once more.
    EXPECT_EQ(state(2), feWanted) << "the first list follows the settings";
    FetchNextStart();
    FetchDoneProc();
    FetchNextStart();
    // A start that finds no wanted kind takes the common flag back, so the timer stops calling it.
    EXPECT_FALSE(FetchStartWanted);
    EXPECT_EQ(srv_.targets().size(), 0u) << "the database mode sends nothing";
}

TEST_F(SchedulerTest, AnEmptyLocalDayFileAlsoFetchesTheDayBeforeAndThenTheList) {
    struct {
        const char* what;
        bool todayEmpty, yesterdayEmpty;
        std::vector<std::string> requested;
    } cases[] = {
        {"today's copy missing", false, false, {Today()}},
        {"today's copy empty", true, false, {Today(), "Log240314.tvkd"}},
        {"both empty", true, true, {Today(), "Log240314.tvkd", "logxxxxxx.tvkd"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty copy and a missing one are different cases, so files left by the previous case
        // have to go.
        QDir(LogDataDir).removeRecursively();
        QDir().mkpath(LogDataDir);
        if (c.todayEmpty) testsupport::writeBytes(LogDataDir + Today().c_str(), "");
        if (c.yesterdayEmpty) testsupport::writeBytes(LogDataDir + "Log240314.tvkd", "");
        served_ = {{Today(), ""}, {"Log240314.tvkd", ""}};
        FetchSchedulerReset();
        FirstListWanted = false;
        const size_t before = srv_.targets().size();
        want(0);
        // The longest case needs three requests; the fourth tick would show one too many.
        for (int i = 0; i < 4; ++i) tick();
        std::vector<std::string> names;
        for (size_t i = before; i < srv_.targets().size(); ++i) {
            const std::string t = srv_.targets()[i];
            // The prefix /data.xml?name= is 15 characters long, and the name ends at the next &.
            names.push_back(t.substr(15, t.find('&') - 15));
        }
        EXPECT_EQ(names, c.requested);
        AlertsFlush();
        // The cases begin with the same request for today's file, and 60 s take the clock past the
        // 50 s repeat guard.
        clock_.advanceSeconds(60);
    }
}

TEST_F(SchedulerTest, OlderDaysAreFetchedInBlocksThatResumeWhereTheTemporaryCopyEnds) {
    // With one unit of 1024 bytes to a block, the day file below needs three blocks.
    FetchBlockMax = 1;
    std::string day;
    // Lines are 22 bytes long, so the loop stops at 114 lines, 2508 bytes: two full blocks and one
    // of 460.
    for (int i = 0; day.size() < 2500; ++i) day += "\"07:00:" + std::to_string(10 + i % 50) + "\";\"3\";\"60\";\r\n";
    served_ = {{"Log240101.tvkd", day}};
    FirstListWanted = false;
    want(2);
    tick();  // the list
    ASSERT_EQ(FetchFiList, QStringList{"Log240101.tvkd"});
    ASSERT_EQ(state(3), feWanted);
    tick();  // block 0
    EXPECT_EQ(srv_.targets().back(), "/data.xml?name=Log240101.tvkd&size=-1&signo=0&seek=0&count=1");
    // The failing request is tried again, so it takes three failures in a row before the error is
    // reported.
    failNext_ = 3;  // block 1 fails for good
    tick();
    EXPECT_THAT(AlertsFlush().alerts, HasSubstr("!!! Pozor !!! - HTTP Get"));
    const int64_t have = GetFiSize(CfgDirLo + "LocalTemp/Log240101.tvkd");
    // The first block stays in the temporary copy after the failure, and its length tells where to
    // go on.
    ASSERT_EQ(have, 1024);
    EXPECT_EQ(state(3), feIdle);
    // The next list names the file again; it is taken on where its copy ends.
    FetchEnabled.store(true);
    FetchFiList << "Log240101.tvkd";
    want(3);
    for (int i = 0; i < 4 && !QFile::exists(LogDataDir + "Log240101.tvkd"); ++i) tick();
    // Two blocks were left, so the last request but one is the first after the failure. It starts
    // at 1024, not at 0.
    EXPECT_EQ(srv_.targets()[srv_.targets().size() - 2],
              "/data.xml?name=Log240101.tvkd&size=-1&signo=2&seek=1024&count=1");
    EXPECT_EQ(local("Log240101.tvkd"), day);
    EXPECT_EQ(AlertsFlush().alerts, "");
    EXPECT_EQ(state(3), feIdle);
}

TEST_F(SchedulerTest, TheSameRequestIsNotSentAgainWithinFiftySeconds) {
    served_ = {{Today(), "[head];\r\n"}, {"Kordel.ini", "[Glob]\r\n"}};
    FirstListWanted = false;
    want(4);
    tick();
    const TDateTime until = LastFetchUrlUntil;
    // Without the local copy the size is -1 again, which makes the new request equal to the first
    // one. The guard compares whole requests.
    QFile::remove(CfgDirLo + "LocalSet/Kordel.ini");
    const size_t before = srv_.targets().size();
    clock_.set(until - 30.0 / 86400);
    want(4);
    FetchNextStart();
    EXPECT_EQ(state(4), feWanted);
    EXPECT_FALSE(WebThreadRun.load());
    EXPECT_THAT(AlertsFlush().alerts, HasSubstr(plat::WideToAnsi("Pokus o opakovaný Http GET:") + CmdLiToCore.toStdString() +
                                                "data.xml?name=Kordel.ini&size=-1"));
    clock_.set(until - 1.0 / 86400);
    FetchNextStart();
    EXPECT_EQ(state(4), feWanted) << "still within the 50 s";
    // From one second before the limit to one second after it; the waiting kind now starts without
    // being asked for again.
    clock_.advanceSeconds(2);
    tick();
    EXPECT_EQ(srv_.targets().size(), before + 1);
    EXPECT_TRUE(QFile::exists(CfgDirLo + "LocalSet/Kordel.ini"));
    // The written data count as current for 80 s.
    EXPECT_GT(GetOnlineDataUntil(), Now() + 70.0 / 86400);
    EXPECT_LT(GetOnlineDataUntil(), Now() + 81.0 / 86400);
}

TEST_F(SchedulerTest, ANoteTravelsEscapedAndCleanedAndWaitsSixtySecondsForItsAnswer) {
    srv_.setHandler([](const std::string&) { return scripted::Reply{200, "2024-03-15 07:15:02OK", 0, false}; });
    FetchNote.Hod = 7;
    FetchNote.FiName = Today().c_str();
    FetchNote.TvkName = testsupport::cp("Lis 1");
    // The text holds what a note can't carry as it is: the double quote is sent as an apostrophe,
    // $27, the semicolon as a comma, and CR and LF as a space each. The ž goes as its Windows-1250
    // byte, $9E.
    FetchNote.Text = testsupport::cp("a\"b;c\r\nd ž");
    CompUserName = "jana";
    ComputerName = "pc 1";
    want(5);
    FetchNextStart();
    // The limit is set at the start. Once the answer is taken over it is replaced by a shorter one
    // of 5 s.
    EXPECT_DOUBLE_EQ(FetchNote.ToThr, Now() + 60000.0 / MSecsPerDay);
    waitThread();
    ASSERT_EQ(srv_.targets().size(), 1u);
    EXPECT_EQ(srv_.targets()[0], "/note.xml?name=" + Today() + "&tvk=Lis$201&hour=7&text=a$27b,c$20$20d$20$9E&user=jana&pc=pc$201");
    FetchDoneProc();
    EXPECT_TRUE(FetchNote.OK);
    EXPECT_DOUBLE_EQ(FetchNote.ToThr, Now() + 5000.0 / MSecsPerDay);

    // A second note waits while the first one is still under way.
    FetchNote.Sent = true;
    want(5);
    FetchNextStart();
    EXPECT_FALSE(WebThreadRun.load());
    EXPECT_EQ(state(5), feWanted);
}

TEST_F(SchedulerTest, ANoteWithPercentSignsReachesTheCollectorAsWritten) {
    srv_.setHandler([](const std::string&) { return scripted::Reply{200, "2024-03-15 07:15:02OK", 0, false}; });
    FetchNote.Hod = 7;
    FetchNote.FiName = Today().c_str();
    FetchNote.TvkName = "Lis 1";
    // Sent as they are, these would be changed on the way: %41%42 would arrive as AB, and a lone %
    // is no valid escape.
    for (const char* text : {"50% hotovo", "%41%42", "100%", "%%", "%2"}) {
        SCOPED_TRACE(text);
        FetchNote.Text = text;
        // Without this the next note would wait behind the one before.
        FetchNote.Sent = false;
        want(5);
        FetchNextStart();
        waitThread();
        FetchDoneProc();
        ASSERT_FALSE(srv_.targets().empty());
        // The collector's HTTP server takes the query apart with its percent escapes, then
        // undoes the note's own escapes.
        const QUrlQuery q(QUrl(QString::fromStdString(srv_.targets().back())).query());
        const QString sent = q.queryItemValue("text", QUrl::FullyDecoded);
        // No percent sign is left even after the query is decoded, so the signs travelled in the
        // note's own $ escapes.
        EXPECT_FALSE(sent.contains('%')) << sent.toStdString();
        AnsiString back;
        ASSERT_TRUE(TryDeCodeString(sent.toLatin1().toStdString(), back)) << sent.toStdString();
        EXPECT_EQ(back, text);
    }
}

}  // namespace
