#include "collector/console/uCoreScr.h"
#include "collector/console/uMainCoreServer.h"

#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/udmMainTimer.h"
#include "collector/services/udmCoreInspSrv.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/ProcessIdentity.h"
#include "tests/collector/engine/EngineTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Ports.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>

using enginetest::EngineTest;
using enginetest::WindowTest;
using testsupport::writeBytes;

namespace {

// The console build's settings, output and start-up, on the engine's test setting.
class ConsoleTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        savedConsole_ = ServerConsoleHooks;
        CoreScr::ConsoleWrite = [this](const QByteArray& line) { out_ += line.toStdString(); };
        ServerConsoleHooks.InputIsTerminal = [this] { return terminal_; };
        ServerConsoleHooks.WaitEnter = [this] { log_.add("enter"); };
        window_ = std::make_unique<TfMainCoreServer>();
        // No pid file of the real runtime folder for these tests.
        CoreWindowClass.clear();
    }
    void TearDown() override {
        window_.reset();
        CoreScr::ConsoleWrite = nullptr;
        CoreScr::ScrOutputDeadline = MaxDateTime;
        ServerConsoleHooks = savedConsole_;
        WindowTest::TearDown();
    }
    void advance(double seconds) { clock_.advanceSeconds(seconds); }

    std::unique_ptr<TfMainCoreServer> window_;
    std::string out_;
    bool terminal_ = false;

private:
    TServerConsoleHooks savedConsole_;
};

TEST_F(ConsoleTest, FlushPrintsFoldedLinesAndMirrorsThemToTheViewer) {
    std::vector<std::pair<AnsiString, int32_t>> mirrored;
    enginetest::FakeInspLink link;
    link.onLine = [&](const AnsiString& text, int32_t color, bool) { mirrored.push_back({text, color}); };
    AddLiToScr(AnU8("Připojuje se k Lis č. 3 ..."), clScrGreen, false);
    AddLiToScr(AnU8("Chyba při připojování"), clScrRed, true);
    window_->LogMsgToRichEdit();
    EXPECT_EQ(out_, "Pripojuje se k Lis c. 3 ...\nChyba pri pripojovani\n");
    ASSERT_EQ(mirrored.size(), 2u);
    EXPECT_EQ(mirrored[1].first, AnU8("Chyba při připojování"));
    EXPECT_EQ(mirrored[1].second, clScrRed);
    EXPECT_TRUE(CoreLmScr_Take().empty());
}

TEST_F(ConsoleTest, OutputStopsAfter180SecondsUnlessServerViewOn) {
    struct Case {
        const char* glob;
        int mode;     // ScrMode after the settings
        bool stops;   // the output deadline asks for mode 0
    } cases[] = {
        {"", 2, true},
        {"ServerViewOn=0\r\nScrMode=2\r\n", 2, true},
        {"ServerViewOn=5\r\nScrMode=1\r\n", 1, true},
        {"ServerViewOn=1\r\n", 2, false},
        // Already showing nothing: nothing to stop.
        {"ServerViewOn=0\r\nScrMode=0\r\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.glob);
        openQuillonIni(std::string("[Glob]\r\n") + c.glob);
        ScrModeReqGo = false;
        window_->LoadPlacement();
        EXPECT_EQ(ScrMode.load(), c.mode);
        advance(179);
        CoreScr::ScrOutputCheck();
        EXPECT_FALSE(ScrModeReqGo.load());
        advance(2);
        CoreScr::ScrOutputCheck();
        EXPECT_EQ(ScrModeReqGo.load(), c.stops);
        if (c.stops) {
            EXPECT_EQ(ScrModeReq.load(), 0);
        }
        // Asked once: the deadline is off until a viewer selects the detail mode again.
        ScrModeReqGo = false;
        advance(600);
        CoreScr::ScrOutputCheck();
        EXPECT_FALSE(ScrModeReqGo.load());
    }

    // A viewer's detail mode re-arms the 180 s.
    ScrMode = 2;
    window_->ScrModeApply(2);
    advance(179);
    CoreScr::ScrOutputCheck();
    EXPECT_FALSE(ScrModeReqGo.load());
    advance(2);
    CoreScr::ScrOutputCheck();
    EXPECT_TRUE(ScrModeReqGo.load());
}

// The notice that updates stopped is queued when the output stops and printed only when a viewer
// turns the output on again, just before the notice that it runs again.
TEST_F(ConsoleTest, TheStopNoticeWaitsUntilTheOutputResumes) {
    openQuillonIni("[Glob]\r\nServerViewOn=0\r\n");
    window_->LoadPlacement();
    MonitorStt = 4;  // the main timer serves the screen, monitoring aside
    DataWriDeadline = MaxDateTime;
    TdmMainTimer timer;
    TdmCoreInspSrv insp;
    auto step = [&] {
        CoreScr::ScrOutputCheck();
        insp.InspCoreTimerProc();
        timer.UdmTimProc();
    };
    AddLiToScr("running", clScrBlack, false);
    step();
    EXPECT_EQ(out_, "running\n");

    advance(181);
    step();
    step();
    EXPECT_EQ(ScrMode.load(), 0);
    AddLiToScr("unseen", clScrBlack, false);
    step();
    EXPECT_EQ(out_, "running\n");

    ScrModeReq = 2;  // a viewer selects the detail mode
    ScrModeReqGo = true;
    step();
    EXPECT_EQ(out_, "running\n"
                    "===/\\===/\\===/\\=== Aktualizace zastaveny ===/\\===/\\===/\\===\n"
                    "===\\/===\\/===\\/=== Aktualizace povoleny  ===\\/===\\/===\\/===\n");
}

// A failed start shows its reason on the console, folded, after the warnings queued before it
// (they never reach the main timer's flush); it waits for Enter only when a person can press it,
// and the supervision port case waits 2 s instead.
TEST_F(ConsoleTest, FailedStartPrintsTheReasonAndWaitsOnlyAtATerminal) {
    struct Case {
        const char* name;
        std::vector<TCoreModuleId> failing;
        int httpPort;
        QString drive;
        bool terminal;
        const char* printed;
        bool enter, pause;
    } cases[] = {
        {"insp", {TCoreModuleId::InspSrv}, 8181, sHardDrive, true,
         "!!! Nelze spustit server pro kontrolu funkce programu 8182\n"
         "!!! Zkontrolujte jestli neni obsazen jinym programem.\n",
         false, true},
        {"http at a terminal", {}, 70000, sHardDrive, true,
         "!!! Nelze spustit HTTP server na portu 70000\n!!! Hodnota HttpPort=70000 v Kordel.ini neni cislo portu 0 "
         "az 65535.\n",
         true, false},
        {"http under a service", {TCoreModuleId::HttpSrv}, 8181, sHardDrive, false,
         "!!! Nelze spustit HTTP server na portu 8181\n!!! Zkontrolujte jestli neni obsazen jinym programem.\n",
         false, false},
        {"api", {TCoreModuleId::ApiSrv}, 8181, sHardDrive, true, "Nelze spustit API server na portu 10010\n", true,
         false},
        {"drive", {}, 8181, QString::fromUtf8("RAM disk"), false, "Nelze spustit ze rizeni typu RAM disk\n", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreModuleRegistryClear();
        AppCore_Free();
        registerModules(c.failing);
        QDir().mkpath(tmp_.path() + "croot/Velkaro/Tarvex");
        writeBytes(tmp_.path() + "croot/Velkaro/Tarvex/Kordel.ini",
                   "[Glob]\r\nInspPort=8182\r\nApiSw=1\r\nDataToDB=ano\r\nHttpPort=" + std::to_string(c.httpPort) +
                       "\r\n");
        const QString drive = c.drive;
        system_.drive = drive;
        terminal_ = c.terminal;
        CoreInfoPending = false;
        out_.clear();
        const size_t calls = log_.get().size();
        TConsolePrompt console;
        plat::setPrompt(&console);
        EXPECT_FALSE(QuillonServerInit());
        plat::setPrompt(&prompt_);
        const size_t reason = out_.find(c.printed);
        EXPECT_NE(reason, std::string::npos) << out_;
        EXPECT_LT(out_.find("Pozor - Kordel.ini [Glob] DataToDB=ano neni platna hodnota, plati vychozi 0\n"), reason)
            << out_;
        const std::vector<std::string> all = log_.get();
        const std::vector<std::string> after(all.begin() + static_cast<long>(calls), all.end());
        auto has = [&](const char* call) { return std::find(after.begin(), after.end(), call) != after.end(); };
        EXPECT_EQ(has("enter"), c.enter);
        EXPECT_EQ(has("pause 2000"), c.pause);
    }
}

// ---- The program itself ----

QString serverExe() { return QString(VELKARO_BINARY_DIR) + "/collector/console/QuillonServer"; }

class ServerProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo(serverExe()).isExecutable()) GTEST_SKIP() << "QuillonServer is not built";
        QDir().mkpath(tmp_.path() + "c/Velkaro/Tarvex");
        proc_.setEnv(plat::kEnvCommonAppData, tmp_.path() + "c");
        proc_.setEnv(plat::kEnvLocalAppData, tmp_.path() + "l");
        proc_.setEnv(plat::kEnvRuntimeDir, tmp_.path() + "r");
    }
    void TearDown() override { proc_.kill(); }
    bool start() { return proc_.start(serverExe(), {}, {}, testsupport::ChildProcess::Output::Merged); }
    void writeKordel(const std::string& glob) {
        ASSERT_TRUE(writeBytes(tmp_.path() + "c/Velkaro/Tarvex/Kordel.ini", "[Glob]\r\nRunMonAuto=0\r\n" + glob));
    }
    // Reads the output until it holds `text` or the program ends.
    bool waitForOutput(const QByteArray& text, int ms) {
        QElapsedTimer t;
        t.start();
        while (!out_.contains(text) && t.elapsed() < ms) {
            const QByteArray more = proc_.read(100);
            if (more.isEmpty() && !proc_.running()) break;
            out_ += more;
        }
        out_ += proc_.readAvailable();
        return out_.contains(text);
    }

    testsupport::TempDir tmp_;
    testsupport::ChildProcess proc_;
    QByteArray out_;
};

// Started by a service, stdin is no terminal: a failed start ends at once instead of waiting for
// an Enter that nobody can press.
TEST_F(ServerProcessTest, FailedStartUnderAServiceEndsWithoutWaitingForEnter) {
    writeKordel("InspPort=" + std::to_string(testsupport::freeFixedPort()) + "\r\nHttpPort=70000\r\n");
    ASSERT_TRUE(start());
    ASSERT_TRUE(proc_.waitFinished(10000)) << "the program waits";
    out_ += proc_.readAvailable();
    EXPECT_TRUE(out_.contains("!!! Nelze spustit HTTP server na portu 70000\n")) << out_.constData();
    EXPECT_EQ(proc_.exitCode(), 1);
}

// The supervisors' close request (SIGTERM) and Ctrl-C (SIGINT) end the program in order: a
// normal exit that releases its pid file, not a death by the signal. Started by hand, it first
// says where its settings are and which ports it really listens on (the system chose them here).
class ServerCloseTest : public ServerProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(ServerCloseTest, CloseRequestEndsTheProgramInOrder) {
    writeKordel("InspPort=0\r\nHttpPort=0\r\n");
    ASSERT_TRUE(start());
    const bool started = waitForOutput("nasloucha na TCP portu", 10000) && waitForOutput("HTTP server nasloucha", 5000);
    if (out_.contains("Nelze spustit ze rizeni typu")) GTEST_SKIP() << "the build folder is not on a fixed disk";
    ASSERT_TRUE(started) << out_.constData();
    EXPECT_TRUE(out_.contains("Slozka nastaveni : " + QFile::encodeName(tmp_.path()) + "c/Velkaro/Tarvex/\n"))
        << out_.constData();
    const QRegularExpression port("HTTP server nasloucha na portu ([0-9]+)\n");
    const QRegularExpressionMatch m = port.match(QString::fromUtf8(out_));
    ASSERT_TRUE(m.hasMatch()) << out_.constData();
    EXPECT_GT(m.captured(1).toInt(), 0);
    const QString pidFile = tmp_.path() + "r/TfMainCoreServer.pid";
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(pidFile) && t.elapsed() < 5000) out_ += proc_.read(50);
    ASSERT_TRUE(QFileInfo::exists(pidFile));

    proc_.signal(GetParam());
    ASSERT_TRUE(proc_.waitFinished(10000));
    EXPECT_EQ(proc_.exitCode(), 0) << "a normal exit, not a death by the signal";
    EXPECT_FALSE(QFileInfo::exists(pidFile));
}

INSTANTIATE_TEST_SUITE_P(Signals, ServerCloseTest, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
