// The mirror following the real collector: QuillonServer collects from the device simulator
// while the scheduler and the fetch thread keep the local mirror; at the end every mirrored day
// file is byte for byte the collector's, and the on-line state shows what the simulator sent.
// Real time throughout (the collector runs on it); two minutes or so.
#include "platform/HttpGet.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/AnsiCodec.h"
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
#include <QHostAddress>
#include <QTime>
#include <QTcpServer>

#include <functional>
#include <map>
#include <thread>

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::freeFixedPort;
using testsupport::iniBytes;

namespace {

// The devices on addresses of this test alone.
const char* kScenario = R"(device lis1  127.0.0.81:10601 pivex  serial=311
device term1 127.0.0.82:10601 tarvex serial=312
device lis2  127.0.0.83:10601 pivex  serial=313 inputs=3 outputs=0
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
        ASSERT_TRUE(testsupport::writeBytes(
            cfg_ + "Kordel.ini",
            iniBytes("[Glob]\nRunMonAuto=1\nIpOrMac=1\nHttpPort=" + std::to_string(http_) +
                     "\nInspPort=" + std::to_string(freeFixedPort()) +
                     "\nDataToDB=0\n[ModuleNameList]\nA0=Lis 1\nA1=Terminál 1\nA2=Lis 2\n"
                     "[ModulNameCfg - Lis 1]\nSwitchActivity=1\nIPAdr=127.0.0.81\nEthPort=10601\n"
                     "[ModulNameCfg - Terminál 1]\nSwitchActivity=1\nIPAdr=127.0.0.82\nEthPort=10601\n"
                     "[ModulNameCfg - Lis 2]\nSwitchActivity=1\nIPAdr=127.0.0.83\nEthPort=10601\n"
                     "ModulToGroup=Lisovna\n")));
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
    bool startAll() {
        simStart_ = QTime::currentTime();
        if (!sim_.start(QString(VELKARO_BINARY_DIR) + "/tools/varnel-sim/varnel-sim",
                        {"--quiet", "--scenario", tmp_.path() + "scenario.txt"}, {},
                        testsupport::ChildProcess::Output::Discard))
            return false;
        const QString console = QString(VELKARO_BINARY_DIR) + "/collector/console/";
        if (!collector_.start(console + "QuillonServer", {}, console, testsupport::ChildProcess::Output::Discard))
            return false;
        QElapsedTimer t;
        t.start();
        for (int probe = 0; t.elapsed() < 30000; ++probe) {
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
    // Until ms have passed or done() holds.
    void runFor(int ms, int reArmMs, const std::function<bool()>& done = [] { return false; }) {
        QElapsedTimer t, since;
        t.start();
        since.start();
        while (t.elapsed() < ms && !done()) {
            if (since.elapsed() >= reArmMs) {
                reArm();
                since.restart();
            }
            timerStep();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The collector logs the input states once a minute: one such record after the last step.
    bool statesLoggedAfter(int seconds) {
        const QTime after = simStart_.addSecs(seconds);
        const QString text = QString::fromLatin1(testsupport::readBytes(cfg_ + "Data/" + TodayDayLogName()));
        for (const QString& line : text.split("\r\n"))
            if (line.mid(10, 14) == "\"3\";\"31\";" && QTime::fromString(line.mid(1, 8), "hh:mm:ss") > after) return true;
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
    // The settings, the list, the older days, then today's file every few seconds while the
    // simulator plays its half minute.
    runFor(30000, 8000);
    EXPECT_TRUE(GlobSetFetchOK);
    EXPECT_FALSE(FirstListWanted);
    EXPECT_GE(TvkSetNdx(plat::WideToAnsi(QString::fromUtf8("Terminál 1"))), 0) << "the settings of the fetched Kordel.ini";

    // The collector moves its new records every 20 s: a fetch after a move catches up.
    runFor(150000, 2000, [&] {
        const auto m = mirrored();
        bool same = !m.empty() && statesLoggedAfter(29);
        for (const auto& [n, ok] : m) same = same && ok;
        return same;
    });
    const auto m = mirrored();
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
