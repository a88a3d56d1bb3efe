// Tarvex on a running collector: QuillonServer collects from the device simulator, the main
// window (offscreen, with nothing set but the collector's address in TarvoToCore.ini) mirrors
// its day file and loads today; the grid model's counts and worked minutes of each workplace and
// hour are what the simulator sent. Real time throughout (the collector runs on it): a minute
// and a half or so, bounded by a hang guard.
#include "VarnelSim.h"
#include "common/uLogFiles.h"
#include "platform/SpecialDirs.h"
#include "reporting/app/ufMainGrids.h"
#include "reporting/data/uWebThread.h"
#include "reporting/views/uMainGrids.h"
#include "tests/reporting/app/AppTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Ports.h"

#include <QElapsedTimer>
#include <QTime>

#include <map>
#include <thread>
#include <unistd.h>

using apptest::MainWindowTest;
using testsupport::iniBytes;

namespace {

QString collectorExe() { return QString(VELKARO_BINARY_DIR) + "/collector/console/QuillonServer"; }

class CollectorEndToEndTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        plat::setClock(nullptr);  // the collector runs on the real clock, and so does Tarvex here
        YYMMDDNow.clear();
    }
    void TearDown() override {
        WebThreadTerminate.store(true);
        while (WebThreadRun.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        collector_.terminate();
        if (!collector_.waitFinished(20000)) collector_.kill();
        sim_.stop();
        MainWindowTest::TearDown();
    }
    // Two presses on addresses of this test's own, ports chosen by the system.
    void startSimulator() {
        for (int i = 0; i < 2; ++i) {
            varnelsim::DeviceConfig d;
            d.host = "127.0.0." + std::to_string(150 + 50 * i + ::getpid() % 50);
            d.port = 0;
            d.kind = varnelsim::DeviceKind::Pivex;
            d.kindName = "pivex";
            d.serial = static_cast<uint16_t>(400 + i);
            std::string err;
            ASSERT_GE(sim_.addDevice(d, &err), 0) << err;
        }
        std::string err;
        ASSERT_TRUE(sim_.start(&err)) << err;
        sim_.setInput(0, 2, true);  // Lis 1 works the whole time, Lis 2 stands
    }
    // share: the collector also keeps a backup of its day files with Kordel.ini and its index in
    // a shared folder.
    void startCollector(bool share = false) {
        const QString cfg = tmp_.path() + "collector/Velkaro/Tarvex/";
        QDir().mkpath(cfg + "Data");
        QDir().mkpath(tmp_.path() + "run");
        http_ = testsupport::freeFixedPort();
        ASSERT_TRUE(testsupport::writeBytes(cfg + "Ambrel.ini",
                                            iniBytes("[Folders]\nLogDirModeStr=Common\nCoreDirSel=" +
                                                     cfg.toStdString() + "\nCoreDirOwn=" + cfg.toStdString() + "\n")));
        std::string kordel = "[Glob]\nRunMonAuto=1\nIpOrMac=1\nHttpPort=" + std::to_string(http_) +
                             "\nInspPort=" + std::to_string(testsupport::freeFixedPort()) +
                             "\nDataToDB=0\n";
        if (share)
            kordel += "ShareDataSw=1\nBakDataSw=1\nBakDataDir=" + shareDir().toStdString() + "\n";
        kordel += "[ModuleNameList]\nA0=Lis 1\nA1=Lis 2\n";
        for (int i = 0; i < 2; ++i)
            kordel += "[ModulNameCfg - Lis " + std::to_string(i + 1) + "]\nSwitchActivity=1\nIPAdr=" + sim_.host(i) +
                      "\nEthPort=" + std::to_string(sim_.port(i)) + "\n";
        ASSERT_TRUE(testsupport::writeBytes(cfg + "Kordel.ini", iniBytes(kordel)));
        collector_.setEnv(plat::kEnvCommonAppData, tmp_.path() + "collector");
        collector_.setEnv(plat::kEnvLocalAppData, tmp_.path() + "collector-local");
        collector_.setEnv(plat::kEnvRuntimeDir, tmp_.path() + "run");
        ASSERT_TRUE(collector_.start(collectorExe(), {}, QFileInfo(collectorExe()).absolutePath(),
                                     testsupport::ChildProcess::Output::Discard));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {  // a hang guard: the server answers once it listens
            if (InetGetUrl(address() + "data.xml?name=logxxxxxx.tvkd&size=-1&probe=" + QString::number(t.elapsed()))
                    .find("<dir") != std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        FAIL() << "the collector does not answer";
    }
    QString address() const { return QString("http://127.0.0.1:%1/").arg(http_); }
    QString shareDir() const { return tmp_.path() + "share/"; }

    // Pieces sent now on input 1 of a press, counted for the hour they were sent in. Not in the
    // last seconds of an hour, whose minute record could fall into the next.
    void send(int dev, int pieces) {
        while (QTime::currentTime().minute() == 59 && QTime::currentTime().second() >= 45)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sent_[dev][QTime::currentTime().hour()] += pieces;
        sim_.addCount(dev, 1, static_cast<uint32_t>(pieces));
    }
    // The grid row of a workplace; -1 while it is not shown.
    int rowOf(const QString& name) {
        TMainGridModel* m = win_->HourGrid()->GridModel();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->headerData(r, Qt::Vertical, Qt::DisplayRole).toString() == name) return r;
        return -1;
    }
    double countAt(int row, int hour) {
        TMainGridModel* m = win_->HourGrid()->GridModel();
        const double c = m->data(m->index(row, hour - SelHourOfset), TMainGridModel::CountRole).toDouble();
        return c < 0 ? 0 : c;
    }
    // Every piece sent is shown in its hour.
    bool allShown() {
        for (const auto& [dev, hours] : sent_) {
            const int r = rowOf(QString("Lis %1").arg(dev + 1));
            if (r < 0) return false;
            for (const auto& [hour, pieces] : hours)
                if (countAt(r, hour) != pieces) return false;
        }
        return true;
    }
    // No fetch kind is wanted or under way.
    static bool fetchIdle() {
        for (const auto& k : AnyFeState)
            if (k.load() != feIdle) return false;
        return true;
    }
    // The collector's day file has grown past the mirror's copy.
    bool collectorAhead() const {
        const QString day = TodayDayLogName();
        return GetFiSize(tmp_.path() + "collector/Velkaro/Tarvex/Data/" + day) > GetFiSize(LogDataDir + day);
    }
    // Ticks as the 400 ms timer would, until done holds (a hang guard bounds it). The fetch is
    // re-armed as soon as the collector has moved new records, instead of once a minute, when
    // the settings are taken over and nothing else is fetched.
    bool runUntil(const std::function<bool()>& done, int guardMs) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < guardMs) {
            if (GlobSetFetchOK && fetchIdle() && collectorAhead()) FetchReArmTime = 0;
            tick();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The collector collects, Tarvex (nothing set but the collector's address, and the shared
    // folder when asked) follows it until the pieces sent are in the grid.
    void followTheCollector(bool share) {
        if (!QFileInfo(collectorExe()).isExecutable()) GTEST_SKIP() << "QuillonServer is not built";
        startSimulator();
        startCollector(share);
        ASSERT_TRUE(sim_.waitConnected(0, true, 30000));
        ASSERT_TRUE(sim_.waitConnected(1, true, 30000));

        testsupport::writeBytes(env_.ExeDir + "TarvoToCore.ini", "[Glob]\r\nHttpGet=" + address().toStdString() + "\r\n");
        if (share)
            tarvexIni("[Glob]\nCliMonReadShare=1\nShareDataDir=" + shareDir().toStdString() + "\n");
        QDir().mkpath(cfgDirLo());
        ASSERT_TRUE(open());
        EXPECT_EQ(CmdLiToCore, address());
        // Over HTTP the list of day files names today's; the shared folder's index, written when
        // the collector started, does not: on-line, following the day, Tarvex selects today's
        // file as soon as it is here.
        if (share) click("btnDnes");
        // Once both presses are in the grid the collector has read their counters before: pieces
        // sent from then on are counted, not taken for the counter's start.
        ASSERT_TRUE(runUntil([&] { return rowOf("Lis 1") >= 0 && rowOf("Lis 2") >= 0; }, 180000))
            << "the collector's day did not reach the grid";
        send(0, 7);
        send(1, 3);
        send(0, 5);
        const bool shown = runUntil([&] { return allShown(); }, 240000);
        testsupport::SaveShot(*win_, share ? "tarvex-main-live-share" : "tarvex-main-live");
        ASSERT_TRUE(shown) << "the counts sent did not reach the grid";
        EXPECT_EQ(lstDayList1.Selected(), TodayDayLogName());
        EXPECT_TRUE(GlobSetFetchOK) << "the collector's Kordel.ini was taken over";
        EXPECT_TRUE(QFile::exists(cfgDirLo() + "LocalSet/Kordel.ini"));
        expectWorkedMinutes();
        const std::string alerts = AlertsFlush().alerts;
        EXPECT_EQ(alerts.find("!!!"), std::string::npos) << alerts;
    }
    // Lis 1 worked in every minute the collector logged, Lis 2 in none.
    void expectWorkedMinutes() {
        TMainGridModel* m = win_->HourGrid()->GridModel();
        const int lis1 = rowOf("Lis 1"), lis2 = rowOf("Lis 2");
        bool anyWorked = false;
        for (int c = 0; c < m->columnCount(); ++c) {
            const int h = c + SelHourOfset;
            const int worked1 = m->data(m->index(lis1, c), TMainGridModel::WorkedMinutesRole).toInt();
            const int worked2 = m->data(m->index(lis2, c), TMainGridModel::WorkedMinutesRole).toInt();
            int logged = 0;
            const int k = LastByName(aTvk_Hod[h], &TTvk_H_ourSumRec::H_TvkName, AnsiString("Lis 1"));
            if (k >= 0)
                for (uint8_t on : aTvk_Hod[h][static_cast<size_t>(k)].H_InXConOk) logged += on ? 1 : 0;
            EXPECT_EQ(std::max(worked1, 0), logged) << "hour " << h;
            EXPECT_LE(worked2, 0) << "hour " << h;
            anyWorked = anyWorked || worked1 > 0;
        }
        EXPECT_TRUE(anyWorked);
    }

    varnelsim::Simulator sim_;
    testsupport::ChildProcess collector_;
    int http_ = 0;
    std::map<int, std::map<int, int>> sent_;  // device -> hour -> pieces
};

TEST_F(CollectorEndToEndTest, TheGridsShowWhatTheSimulatorSent) { followTheCollector(false); }

TEST_F(CollectorEndToEndTest, FromTheSharedFolderTheGridsShowWhatTheSimulatorSent) { followTheCollector(true); }

}  // namespace
