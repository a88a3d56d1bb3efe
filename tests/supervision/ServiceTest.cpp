// The service's handlers in this process: its settings, Start, Stop, Pause and Continue with real
// collector processes (tools/fake-collector), the clock moved while Stop and Pause wait.
#include "tests/supervision/SupervisionFixture.h"

#include "common/uProtectedSetting.h"
#include "common/uQuillonServiceIni.h"
#include "supervision/MainCoreService.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <functional>
#include <sys/stat.h>

using suptest::SupervisionTest;

namespace {


// The service with its waits moved onto the test's clock; each poll lets the test act (`onPoll`
// with the number of polls made so far) and waits for a collector that ends on the close
// request to have ended, however slowly the machine runs.
class TestService : public TfMainCoreService {
public:
    explicit TestService(plat::ManualClock& clock) : clock_(clock) {}
    std::function<void(int)> onPoll;
    bool endsOnClose = true;
    bool shuttingDown = false;

protected:
    void PollPause(int ms) override {
        clock_.advanceMs(ms);
        if (onPoll) onPoll(Polls() + 1);
        if (endsOnClose) testsupport::spinUntil([] { return !Inspektor_CoreStillRunning(); });
    }
    bool SystemShuttingDown() const override { return shuttingDown; }

private:
    plat::ManualClock& clock_;
};

class ServiceTest : public SupervisionTest {
protected:
    void SetUp() override {
        SupervisionTest::SetUp();
        Inspektor_CfgGlobDir = CommonAppDataDir;
        AppExeDir = tmp_.path() + "bin/";
        QDir().mkpath(CommonAppDataDir);
        QDir().mkpath(AppExeDir);
        ::chmod(QFile::encodeName(CommonAppDataDir).constData(), 0755);
        timer_ = std::make_unique<TdmInspTimer>();
        timer_->tmr1.stop();  // the test runs the passes
    }
    void TearDown() override {
        timer_.reset();
        SupervisionTest::TearDown();
    }
    QString iniPath() const { return QuillonServiceIniPath(CommonAppDataDir); }
    void writeIni(const std::string& text) {
        ASSERT_TRUE(testsupport::writeBytes(iniPath(), text));
        ::chmod(QFile::encodeName(iniPath()).constData(), 0644);
    }
    // Settings that start the fake collector through [Redir].
    void fakeCollectorSettings(const char* onClose) {
        useFakeCollector(onClose);
        writeIni("[Inspektor]\r\nInspPort=" + std::to_string(server_.port()) +
                 "\r\nStartCoreTout=30\r\nSvcStartServer=1\r\n[Redir]\r\nQuillonServer=" +
                 fake().toStdString() + "\r\n");
    }
    // Starts the service on the fake collector and makes its window known, as after the
    // collector identified itself.
    pid_t startService(TestService& svc, const char* onClose) {
        fakeCollectorSettings(onClose);
        svc.endsOnClose = !*onClose;
        bool started = false;
        svc.ServiceStart(started);
        EXPECT_TRUE(started) << log().toStdString();
        if (!started || !waitStarts(1)) return 0;
        const pid_t pid = CoreProcessInfo.dwProcessId;
        Inspektor_CoreWinHandle = pid;
        Inspektor_CoreProcessID = static_cast<uint32_t>(pid);
        Inspektor_CoreExeName = "QuillonServer";
        return pid;
    }
    bool logHas(const char* utf8) const { return log().contains(U(utf8)); }

    std::unique_ptr<TdmInspTimer> timer_;
};

// Every value the service cannot use is named on a line of its own, absent ones as missing and
// present ones that are no number or out of range as bad, and then the file; a missing file is
// named as such.
TEST_F(ServiceTest, SettingsNeedTheirRequiredValuesInRange) {
    struct Case {
        const char* what;
        const char* ini;  // nullptr: no file
        std::vector<const char*> errors;  // the lines logged before "Chyba při načítání ..."
    } cases[] = {
        {"no file", nullptr,
         {"Soubor s nastavením chybí: @INI@ - zapíše ho uložení nastavení v programu Kordel"}},
        {"without InspPort and SvcStartServer both are named", "[Inspektor]\r\nStartCoreTout=60\r\n",
         {"Chybí hodnota InspPort", " Chybí hodnota SvcStartServer"}},
        {"a port out of range and a port that is no number are bad, not missing",
         "[Inspektor]\r\nInspPort=70000\r\nStartCoreTout=abc\r\nSvcStartServer=1\r\n",
         {"Chybná hodnota InspPort=70000", " Chybná hodnota StartCoreTout=abc"}},
        {"no time to wait for the first tick, no program", "[Inspektor]\r\nInspPort=8182\r\nStartCoreTout=0\r\nSvcStartServer=2\r\n",
         {" Chybná hodnota StartCoreTout=0", " Chybná hodnota SvcStartServer=2"}},
        {"a daily restart time that is no minute of the day",
         "[Inspektor]\r\nInspPort=8182\r\nStartCoreTout=60\r\nSvcStartServer=1\r\nInspAutoRestartTime=1440\r\n",
         {" Chybná hodnota InspAutoRestartTime=1440"}},
        {"complete", "[Inspektor]\r\nInspPort=8282\r\nStartCoreTout=45\r\nSvcStartServer=0\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(ServiceLogPath());
        QFile::remove(iniPath());
        if (c.ini) writeIni(c.ini);
        EXPECT_EQ(Inspektor_ReadCoreServiceIni(), c.errors.empty());
        if (c.errors.empty()) continue;
        const QString text = log();
        std::vector<QString> lines;
        for (const char* e : c.errors) {
            lines.push_back(U(e).replace("@INI@", iniPath()));
            EXPECT_TRUE(text.contains(lines.back() + "\r\n")) << text.toStdString();
        }
        EXPECT_EQ(text.count(U("Chybí hodnota")) + text.count(U("Chybná hodnota")),
                  c.ini ? static_cast<qsizetype>(c.errors.size()) : 0);
        lines.push_back(U("Chyba při načítání nastavení z :"));
        lines.push_back(iniPath());
        EXPECT_TRUE(inOrder(text, lines));
    }
    EXPECT_EQ(InspCliPort, 8282);
    EXPECT_EQ(InspBeforeTickOKCoreTout, 45);
    EXPECT_FALSE(InspSvcStartServer);
    EXPECT_EQ(InspStartQuillonOrSrvPath, AppExeDir + "Quillon");
}

TEST_F(ServiceTest, DailyRestartTimeAndMailSettings) {
    const std::string required = "[Inspektor]\r\nInspPort=8182\r\nStartCoreTout=60\r\nSvcStartServer=1\r\n";
    struct Case {
        const char* keys;
        TDateTime expected;  // 15 March 2024 07:15:02 is now
    } cases[] = {
        {"InspAutoRestartTime=190\r\n", EncodeDateTime(2024, 3, 16, 3, 10, 0, 0)},
        {"InspAutoRestartTime=900\r\n", EncodeDateTime(2024, 3, 15, 15, 0, 0, 0)},
        {"InspAutoRestartSw=0\r\nInspAutoRestartTime=190\r\n", MaxDateTime},
        // Switched off, the time is not used and not checked.
        {"InspAutoRestartSw=0\r\nInspAutoRestartTime=-5\r\n", MaxDateTime},
    };
    for (const Case& c : cases) {
        writeIni(required + c.keys);
        ASSERT_TRUE(Inspektor_ReadCoreServiceIni());
        EXPECT_NEAR(InspAutoRestartDtStart, c.expected, OneMillisecond) << c.keys;
    }
    plat::IniFile ini(iniPath());
    ASSERT_TRUE(ini.WriteString("Eml", "ServerName", "smtp.example.test"));
    ASSERT_TRUE(WriteProtectedSetting(ini, "Eml", "Password", "tajne"));
    ASSERT_TRUE(ini.WriteInteger("Eml", "SMTPport", 99999));
    ASSERT_TRUE(ini.WriteBool("Inspektor", "ErrToAdminEml", true));
    ASSERT_TRUE(Inspektor_ReadCoreServiceIni());
    EXPECT_EQ(EmlAdmin.ServerName, "smtp.example.test");
    EXPECT_EQ(EmlAdmin.Password, "tajne");
    EXPECT_EQ(EmlAdmin.SMTPport, 465);
    EXPECT_TRUE(InspErrToAdminEml);
}

TEST_F(ServiceTest, AnotherProgramToStartMustBeTrusted) {
    const std::string required = "[Inspektor]\r\nInspPort=8182\r\nStartCoreTout=60\r\nSvcStartServer=1\r\n[Redir]\r\n";
    const QString good = tmp_.path() + "opt/QuillonServer";
    QDir().mkpath(tmp_.path() + "opt");
    ASSERT_TRUE(QFile::copy(fake(), good));
    ::chmod(QFile::encodeName(good).constData(), 0755);

    writeIni(required + "QuillonServer=\r\n");
    ASSERT_TRUE(Inspektor_ReadCoreServiceIni());
    EXPECT_EQ(InspStartQuillonOrSrvPath, AppExeDir + "QuillonServer");
    EXPECT_FALSE(InspStartPathRedir);

    writeIni(required + "QuillonServer=" + good.toStdString() + "\r\n");
    ASSERT_TRUE(Inspektor_ReadCoreServiceIni());
    EXPECT_EQ(InspStartQuillonOrSrvPath, good);
    EXPECT_TRUE(InspStartPathRedir);

    // The service refuses, and says why: a program others may change, or a file others may.
    ::chmod(QFile::encodeName(good).constData(), 0775);
    EXPECT_FALSE(Inspektor_ReadCoreServiceIni());
    EXPECT_TRUE(log().contains(U("[Redir] ") + good + U(" : soubor mohou měnit i jiní uživatelé")));
    ::chmod(QFile::encodeName(good).constData(), 0755);
    ::chmod(QFile::encodeName(iniPath()).constData(), 0666);
    EXPECT_FALSE(Inspektor_ReadCoreServiceIni());
    EXPECT_TRUE(log().contains(U("[Redir] v souboru ") + iniPath()));
    bool started = true;
    TestService svc(clock_);
    svc.ServiceStart(started);
    EXPECT_FALSE(started);
    EXPECT_EQ(CoreProcessInfo.dwProcessId, 0);
}

TEST_F(ServiceTest, StopEndsTheCollectorAndReportsWhetherItEnded) {
    struct Case {
        const char* what;
        const char* onClose;  // what the fake collector does with the close request
        int killAtPoll;       // the test ends the collector at this poll (0: never)
        int polls;            // polls made
        bool terminated;
    } cases[] = {
        {"closes at once", "", 0, 0, false},
        {"closes after two seconds", "ignore", 7, 7, false},
        {"never closes and is ended", "ignore", 0, 51, true},
        // Its window is gone at once, but the process is still there.
        {"lets go of its window but does not end", "linger", 0, 51, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(ServiceLogPath());
        QFile::remove(tmp_.path() + "starts.txt");
        TestService svc(clock_);
        const pid_t pid = startService(svc, c.onClose);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(testsupport::spinUntil([&] { return plat::FindWindowProcess("TfMainCoreServer") == pid; }));
        svc.onPoll = [&](int n) {
            if (n == c.killAtPoll) plat::KillProcess(pid);
        };
        bool stopped = false;
        svc.ServiceStop(stopped);
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(plat::ProcessRunning(pid));
        EXPECT_NEAR(svc.Polls(), c.polls, c.polls == 0 ? 1 : 0);
        EXPECT_FALSE(svc.CollectorLeftRunning());
        EXPECT_TRUE(logHas("Příkaz \"WinMsgClose\" pro ukončení QuillonServer byl odeslán"));
        EXPECT_EQ(logHas("Příkaz \"Terminate\" pro ukončení byl proveden"), c.terminated);
        EXPECT_TRUE(logHas("Program QuillonServer byl ukončen"));
        EXPECT_FALSE(logHas("ServiceStop error"));
    }
}

TEST_F(ServiceTest, AStopAtShutdownIsMarkedInTheDayLogAndStillClosesTheCollector) {
    TestService svc(clock_);
    const pid_t pid = startService(svc, "");
    ASSERT_GT(pid, 0);
    svc.shuttingDown = true;
    bool stopped = false;
    svc.StopRequested(stopped);
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(plat::ProcessRunning(pid));
    const QRegularExpression line(R"(^\d\d:\d\d:\d\d ServiceShutdown\r\n\d\d:\d\d:\d\d ServiceStop    = )",
                                  QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(log()).hasMatch()) << log().toStdString();
    EXPECT_TRUE(logHas("Program QuillonServer byl ukončen"));
}

// A restart after stopped ticks runs through phases of seconds each (close request, end, start,
// identity forgotten, connecting); a Stop or Pause may come in any of them.
TEST_F(ServiceTest, AStopAtEachPhaseOfARestartEndsTheCollectorTheServiceStarted) {
    struct Case {
        const char* phase;
        std::function<bool()> reached;
        bool pause;  // Pause instead of Stop: supervision then stays suspended and starts nothing
    } cases[] = {
        {"a tick is missing", [] { return InspBeforeRestartCoreTime != MaxDateTime; }, false},
        {"the close was asked for", [] { return InspCoreCloseTestTime != MaxDateTime; }, false},
        {"the collector was ended", [] { return InspCoreKillTestTime != MaxDateTime; }, false},
        {"the collector was ended, then Pause", [] { return InspCoreKillTestTime != MaxDateTime; }, true},
        {"another one was started",
         [] { return Inspektor_ErrRestartGo && InspAfterRestartCoreTime != MaxDateTime; }, false},
        {"the old identity was forgotten",
         [] { return Inspektor_ErrRestartGo && InspBtwStartInitCoreTime != MaxDateTime; }, false},
        {"connecting to the new one",
         [] { return Inspektor_ErrRestartGo && InspBeforeTickOKCoreTime != MaxDateTime; }, false},
        {"the new one identified itself, no tick yet",
         [] {
             return Inspektor_ErrRestartGo && InspBeforeTickOKCoreTime != MaxDateTime &&
                    Inspektor_CoreWinHandle == CoreProcessInfo.dwProcessId;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        QFile::remove(ServiceLogPath());
        QFile::remove(tmp_.path() + "starts.txt");
        // Collectors that ignore the close request: each phase needs the end by force too.
        fakeCollectorSettings("ignore");
        server_.responder = suptest::startedCollectorAnswers;
        TestService svc(clock_);
        svc.endsOnClose = false;
        bool started = false;
        svc.ServiceStart(started);
        timer_->tmr1.stop();  // the test runs the passes
        ASSERT_TRUE(started) << log().toStdString();
        ASSERT_TRUE(waitStarts(1));
        const pid_t first = CoreProcessInfo.dwProcessId;
        ASSERT_TRUE(passUntil([] { return Inspektor_CoreWinHandle > 0; }, 30));
        for (int i = 0; i < 10 && !Inspektor_TickOK; ++i) {
            tick();
            pass(1000);
        }
        ASSERT_TRUE(Inspektor_TickOK);
        // The ticks stop.
        ASSERT_TRUE(passUntil(c.reached, 100)) << log().toStdString();
        const pid_t last = CoreProcessInfo.dwProcessId;

        bool done = false;
        if (c.pause)
            svc.ServicePause(done);
        else
            svc.ServiceStop(done);
        EXPECT_TRUE(done);
        for (const pid_t pid : {first, last}) EXPECT_FALSE(plat::ProcessRunning(pid)) << pid;
        EXPECT_FALSE(svc.CollectorLeftRunning());
        EXPECT_FALSE(logHas("stále běží")) << log().toStdString();
        EXPECT_FALSE(logHas("jinou instanci"));
        EXPECT_FALSE(log().contains(c.pause ? "ServicePause error" : "ServiceStop error")) << log().toStdString();
        if (c.pause) {
            // Suspended: the restart under way goes no further.
            timer_->tmr1.stop();
            for (int i = 0; i < 30; ++i) pass();
            EXPECT_EQ(CoreProcessInfo.dwProcessId, last);
            EXPECT_EQ(starts().size(), 1u);
        }

        for (const pid_t pid : {first, last, CoreProcessInfo.dwProcessId}) plat::KillProcess(pid);
        sock_->SockActive_False();
        Inspektor_ResetState();
        CoreProcessInfo = {};
        pass();
    }
}

TEST_F(ServiceTest, StopThatCannotEndTheCollectorReportsFailure) {
    // Started by somebody else, not ticking, its window never reported.
    const pid_t other = startFake("TfMainCoreServer");
    ASSERT_GT(other, 0);
    TestService svc(clock_);
    bool stopped = false;
    svc.ServiceStop(stopped);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(svc.Polls(), 0);
    EXPECT_TRUE(plat::ProcessRunning(other));
    EXPECT_TRUE(svc.CollectorLeftRunning());
    EXPECT_TRUE(logHas("QuillonService nespustil"));
    EXPECT_TRUE(log().contains("ServiceStop error  \r\n"));  // the blank of the Part's error text
    EXPECT_TRUE(logHas("ServiceStop error Program QuillonServer stále běží"));
}

TEST_F(ServiceTest, PauseClosesTheCollectorAndContinueStartsItAgain) {
    TestService svc(clock_);
    const pid_t first = startService(svc, "");
    ASSERT_GT(first, 0);
    bool paused = false;
    svc.ServicePause(paused);
    EXPECT_TRUE(paused);
    EXPECT_FALSE(plat::ProcessRunning(first));
    EXPECT_TRUE(logHas("Program QuillonService byl pozastaven"));
    EXPECT_TRUE(timer_->tmr1.isActive());
    // Suspended: passes start nothing.
    for (int i = 0; i < 20; ++i) pass();
    EXPECT_EQ(starts().size(), 1u);

    bool continued = false;
    svc.ServiceContinue(continued);
    EXPECT_TRUE(continued);
    ASSERT_TRUE(waitStarts(2));
    EXPECT_NE(CoreProcessInfo.dwProcessId, first);
    EXPECT_EQ(InspDuringRestartCoreTime, MaxDateTime);
    EXPECT_NE(InspAfterRestartCoreTime, MaxDateTime);
}

TEST_F(ServiceTest, StartIsRefusedWhileACollectorRuns) {
    const pid_t running = startFake("TfMainCore");
    ASSERT_GT(running, 0);
    fakeCollectorSettings("");
    TestService svc(clock_);
    bool started = true;
    svc.ServiceStart(started);
    EXPECT_FALSE(started);
    EXPECT_TRUE(logHas("Zavřete Quillon a spusťte znovu"));
    EXPECT_TRUE(logHas("Init error ???"));
    EXPECT_TRUE(log().contains("ServiceStart error  \r\n"));
    EXPECT_TRUE(starts().empty());
}

}  // namespace
