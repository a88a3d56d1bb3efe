// The mirror following the real collector: QuillonServer collects from the device simulator
// while the scheduler and the fetch thread keep the local mirror; at the end every mirrored day
// file is byte for byte the collector's, and the on-line state shows what the simulator sent.
// Real time throughout (the collector runs on it): the test ends once the collector's state
// records of the minute after the simulator's last step are mirrored, a minute or two.
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/AnsiCodec.h"
#include "platform/HttpGet.h"
#include "platform/SpecialDirs.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uKordelLoad.h"
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Ports.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTime>

#include <functional>
#include <map>
#include <thread>

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::freeFixedPort;
using testsupport::iniBytes;

namespace {

// The devices on addresses of this test alone, at ports the simulator picks.
const char* kScenario = R"(device lis1  127.0.0.81:0 pivex  serial=311
device term1 127.0.0.82:0 tarvex serial=312
device lis2  127.0.0.83:0 pivex  serial=313 inputs=3 outputs=0
15  lis1  input 2 on
17  lis1  count 1 4
19  term1 barcode OP-1001
21  lis2  count 1 6
23  lis1  input 2 off
25  term1 input 2 on
27  lis2  input 2 on
29  lis2  count 1 2
)";

class CollectorMirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {CfgDirLo, LogDataDir, LogDataDirNotGet, CmdLiToCore};
        cfg_ = tmp_.path() + "common/Velkaro/Tarvex/";
        QDir().mkpath(cfg_ + "Data");
        QDir().mkpath(tmp_.path() + "run");
        http_ = freeFixedPort();
        // Older days the mirror takes over: one in blocks, one of the older form whole.
        const std::string older = testsupport::readBytes(
            QDir(VELKARO_FIXTURES "/collector").entryInfoList({"Log*.tvkd"})[0].filePath());
        testsupport::writeBytes(cfg_ + "Data/Log240101.tvkd", older);
        testsupport::writeBytes(cfg_ + "Data/Log240102.csv", older.substr(0, 700));
        ASSERT_TRUE(testsupport::writeBytes(cfg_ + "Ambrel.ini",
                                            iniBytes("[Folders]\nLogDirModeStr=Common\nCoreDirSel=" +
                                                     cfg_.toStdString() + "\nCoreDirOwn=" + cfg_.toStdString() + "\n")));
        testsupport::writeBytes(tmp_.path() + "scenario.txt", kScenario);

        // The reporting side: the mirror under a local folder of its own, on the real clock.
        CfgDirLo = tmp_.path() + "tarvex/";
        LogDataDir = CfgDirLo + "LocalData/";
        LogDataDirNotGet = LogDataDir;
        QDir().mkpath(LogDataDir);
        YYMMDDNow.clear();
        CmdLiToCore = QString("http://127.0.0.1:%1/").arg(http_);
        FetchBlockMax = 2;
        FetchGlobalsReset();
        FetchSchedulerReset();
        DayModelReset();
        OnlineStateReset();
        AlertsFlush();
    }
    void TearDown() override {
        WebThreadTerminate.store(true);
        while (WebThreadRun.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (testsupport::ChildProcess* p : {&collector_, &sim_}) {
            p->terminate();
            if (!p->waitFinished(20000)) p->kill();
        }
        FetchGlobalsReset();
        FetchSchedulerReset();
        DayModelReset();
        AlertsFlush();
        CfgDirLo = saved_[0], LogDataDir = saved_[1], LogDataDirNotGet = saved_[2], CmdLiToCore = saved_[3];
        FetchBlockMax = 0;
        YYMMDDNow.clear();
    }
    // The simulator, then the collector with the ports the simulator's devices listen on.
    bool startAll() {
        simStart_ = QTime::currentTime();
        if (!sim_.start(QString(VELKARO_BINARY_DIR) + "/tools/varnel-sim/varnel-sim",
                        {"--quiet", "--scenario", tmp_.path() + "scenario.txt"}, {},
                        testsupport::ChildProcess::Output::Pipe))
            return false;
        std::map<std::string, std::string> ports;  // device -> port, from "device NAME listening on port N: ..."
        QByteArray out;
        while (ports.size() < 3) {
            const QByteArray more = sim_.readLine(60000);
            if (more.isEmpty()) return false;
            out += more;
            for (qsizetype nl; (nl = out.indexOf('\n')) >= 0; out.remove(0, nl + 1)) {
                const QStringList w = QString::fromLatin1(out.left(nl)).split(' ');
                if (w.size() >= 6 && w[0] == "device") ports[w[1].toStdString()] = w[5].chopped(1).toStdString();
            }
        }
        if (!testsupport::writeBytes(
                cfg_ + "Kordel.ini",
                iniBytes("[Glob]\nRunMonAuto=1\nIpOrMac=1\nHttpPort=" + std::to_string(http_) +
                         "\nInspPort=" + std::to_string(freeFixedPort()) +
                         "\nDataToDB=0\n[ModuleNameList]\nA0=Lis 1\nA1=Terminál 1\nA2=Lis 2\n"
                         "[ModulNameCfg - Lis 1]\nSwitchActivity=1\nIPAdr=127.0.0.81\nEthPort=" + ports["lis1"] +
                         "\n[ModulNameCfg - Terminál 1]\nSwitchActivity=1\nIPAdr=127.0.0.82\nEthPort=" + ports["term1"] +
                         "\n[ModulNameCfg - Lis 2]\nSwitchActivity=1\nIPAdr=127.0.0.83\nEthPort=" + ports["lis2"] +
                         "\nModulToGroup=Lisovna\n")))
            return false;
        const QString console = QString(VELKARO_BINARY_DIR) + "/collector/console/";
        if (!collector_.start(console + "QuillonServer", {}, console, testsupport::ChildProcess::Output::Discard))
            return false;
        // Until the collector's HTTP server answers (a hang guard, not a timing).
        QElapsedTimer t;
        t.start();
        for (int probe = 0; t.elapsed() < 120000; ++probe) {
            QByteArray body;
            QString err;
            if (plat::HttpGetBody(CmdLiToCore + "data.xml?name=logxxxxxx.tvkd&size=-1&probe=" + QString::number(probe), body,
                                  err, 1000, 3000))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return false;
    }
    // One step of the main timer: scheduling, take-over, the new lines to the on-line state.
    void timerStep() {
        if (!WebThreadRun.load(std::memory_order_acquire) && FetchEnabled.load()) {
            if (FetchStartWanted) FetchNextStart();
            if (FetchDoneDue.load(std::memory_order_acquire)) FetchDoneProc();
        }
        AnsiString lines;
        {
            std::lock_guard g(csFetchHandOver);
            lines.swap(OnlineTextBlock);
        }
        OnlineLinesAdd(lines);
    }
    // The regular re-arm, more often than the timer's minute: a request that would repeat the
    // last one within 50 s is not sent (nor would the collector answer it).
    void reArm() {
        if (GlobSetFetchOK && FirstListWanted) return;  // the first list is still being worked off
        FetchEnabled.store(true);
        AnyFeState[GlobSetFetchOK ? 0 : 4].store(feWanted);
        FetchStartWanted = true;
    }
    // Timer steps, re-armed every reArmMs, until done() holds; false when it never did within
    // guardMs (a hang guard far beyond what any machine needs, not a timing).
    bool runUntil(const std::function<bool()>& done, int reArmMs, int guardMs = 300000) {
        QElapsedTimer t, since;
        t.start();
        since.start();
        while (!done()) {
            if (t.elapsed() > guardMs) return false;
            if (since.elapsed() >= reArmMs) {
                reArm();
                since.restart();
            }
            timerStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // The collector logs the input states once a minute: one such record after the last step.
    bool statesLoggedAfter(int seconds) {
        const QTime after = simStart_.addSecs(seconds);
        const QString text = QString::fromLatin1(testsupport::readBytes(cfg_ + "Data/" + TodayDayLogName()));
        for (const QString& line : text.split("\r\n"))
            if (line.mid(11, 9) == "\"3\";\"31\";" && QTime::fromString(line.mid(1, 8), "hh:mm:ss") > after) return true;
        return false;
    }
    // Every day file of the collector, and whether the mirror holds the same bytes.
    std::map<QString, bool> mirrored() {
        std::map<QString, bool> out;
        for (const QString& n : QDir(cfg_ + "Data").entryList({"Log*.tvkd", "Log*.csv"}, QDir::Files))
            out[n] = testsupport::readBytes(cfg_ + "Data/" + n) == testsupport::readBytes(LogDataDir + n);
        return out;
    }

    TempDir tmp_;
    ScopedEnv common_{plat::kEnvCommonAppData, tmp_.path() + "common"};
    ScopedEnv local_{plat::kEnvLocalAppData, tmp_.path() + "local"};
    ScopedEnv run_{plat::kEnvRuntimeDir, tmp_.path() + "run"};
    QString cfg_;
    int http_ = 0;
    testsupport::ChildProcess sim_, collector_;
    QTime simStart_;
    std::vector<QString> saved_;
};

TEST_F(CollectorMirrorTest, TheMirrorFollowsTheRunningCollector) {
    ASSERT_TRUE(startAll());
    reArm();
    // The settings and the list first, then the older days and today's file.
    const AnsiString terminal = plat::WideToAnsi(QString::fromUtf8("Terminál 1"));
    ASSERT_TRUE(runUntil([&] { return GlobSetFetchOK && !FirstListWanted && TvkSetNdx(terminal) >= 0; }, 8000))
        << "the settings of the fetched Kordel.ini";

    // The collector moves its new records every 20 s and logs the input states at each full
    // minute: a fetch after the move of the minute behind the simulator's last step (29 s)
    // holds what the simulator sent last.
    std::map<QString, bool> m;  // as it was when the mirror had caught up
    const bool caughtUp = runUntil(
        [&] {
            m = mirrored();
            bool same = !m.empty() && statesLoggedAfter(29);
            for (const auto& [n, ok] : m) same = same && ok;
            return same;
        },
        2000);
    EXPECT_TRUE(caughtUp) << "the states after the last step: " << statesLoggedAfter(29);
    timerStep();  // the last new lines to the on-line state
    EXPECT_TRUE(m.count(TodayDayLogName()));
    EXPECT_TRUE(m.count("Log240101.tvkd") && m.count("Log240102.csv"));
    for (const auto& [n, ok] : m) EXPECT_TRUE(ok) << n.toStdString() << " differs from the collector's";

    // What the simulator sent last on input 2 of each workplace.
    const std::map<AnsiString, int> in2{{"Lis 1", 0}, {plat::WideToAnsi(QString::fromUtf8("Terminál 1")), 1}, {"Lis 2", 1}};
    for (const auto& [name, on] : in2) {
        const int q = LastByName(aTvk_QStt, &TTvk_Q_State::Q_TvkName, name);
        ASSERT_GE(q, 0) << name;
        EXPECT_EQ(aTvk_QStt[static_cast<size_t>(q)].Q_In2State, on) << name;
    }
    const std::string alerts = AlertsFlush().alerts;
    EXPECT_EQ(alerts.find("Pozor"), std::string::npos) << alerts;
    EXPECT_EQ(alerts.find("!!!"), std::string::npos) << alerts;
}

}  // namespace
