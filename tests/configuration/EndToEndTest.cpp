// From Kordel to the collector: the demo's configuration is loaded, one workplace gets a new
// address, save-all writes the files, and the real QuillonServer, started on that folder,
// connects to the device simulator at the new address.
#include "VarnelSim.h"
#include "common/uDataLink.h"
#include "common/udmDbAdoGlob.h"
#include "configuration/uSetSave.h"
#include "platform/SpecialDirs.h"
#include "tests/configuration/SetTestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <unistd.h>

using settest::findNode;
using settest::SetTest;
using testsupport::cp;

namespace {

int freePort() {
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

QString serverExe() { return QString(VELKARO_BINARY_DIR) + "/collector/console/QuillonServer"; }

class EndToEndTest : public SetTest {
protected:
    void TearDown() override {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.terminate();
            if (!proc_.waitForFinished(15000)) {
                proc_.kill();
                proc_.waitForFinished(5000);
            }
        }
        sim_.stop();
        SetTest::TearDown();
    }
    QProcess proc_;
    varnelsim::Simulator sim_;
};

}  // namespace

TEST_F(EndToEndTest, AWorkplaceMovedInKordelIsCollectedAtItsNewAddress) {
    if (!QFileInfo(serverExe()).isExecutable()) GTEST_SKIP() << "QuillonServer is not built";

    // The device at an address of this test's own (one of 127.0.0.0/8 by the process id).
    varnelsim::DeviceConfig dev;
    dev.host = "127.0.0." + std::to_string(100 + ::getpid() % 100);
    dev.port = 0;
    dev.kind = varnelsim::DeviceKind::Pivex;
    dev.kindName = "pivex";
    std::string err;
    ASSERT_GE(sim_.addDevice(dev, &err), 0) << err;
    ASSERT_TRUE(sim_.start(&err)) << err;

    // The demo as its script sets it up: Kordel.ini and an SQLite database with its tables.
    writeKordel(settest::demoKordelIni(cfg()));
    ASSERT_TRUE(WriteDataLinkFile(cfg() + "Tarvex.udl", TDataLink{"SQLite", cfg() + "Tarvex.db", "", "", ""}));
    CfgNameDB = cfg() + "Tarvex.udl";
    {
        TdmDbAdoGlob setup;
        ASSERT_EQ(setup.CreateTables(), "");
        setup.ReleaseThreadConnection();
    }
    ASSERT_TRUE(start());

    // In the model: Lis 1 moves to the simulator; the other workplaces are switched off, and the
    // servers get ports of this test.
    auto& units = m.D.Units;
    for (auto& n : units) n.Checked = n.R.TvkName == "Lis 1";
    auto* lis = &units[0];
    ASSERT_EQ(lis->R.TvkName, "Lis 1");
    lis->R.IpAdr = sim_.host(0);
    lis->R.IpPort = sim_.port(0);
    lis->R.AnyChSave = true;
    m.MarkSettingsChanged(2);
    m.D.Glob.HttpPort = freePort();
    m.D.Glob.InspPort = freePort();
    m.MarkSettingsChanged(8);
    m.PrepareSaveAll();
    TdmDbAdoGlob db;
    ASSERT_TRUE(SaveAllSettings(m, &db).Completed) << prompt.texts().toStdString();
    db.ReleaseThreadConnection();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(plat::kEnvCommonAppData, tmp.path() + "common");
    env.insert(plat::kEnvLocalAppData, tmp.path() + "local");
    env.insert(plat::kEnvRuntimeDir, tmp.path() + "run");
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::MergedChannels);
    proc_.setWorkingDirectory(QFileInfo(serverExe()).absolutePath());
    proc_.start(serverExe(), {});
    ASSERT_TRUE(proc_.waitForStarted(5000));

    // The collector connects and identifies the device (a hang guard, not a timing).
    const bool connected = sim_.waitConnected(0, true, 30000);
    QByteArray out = proc_.readAll();
    ASSERT_TRUE(connected) << out.constData();
    EXPECT_TRUE(sim_.waitRequests(0, 2, 20000));
    QElapsedTimer t;
    t.start();
    while (!out.contains(QByteArray::fromStdString(sim_.host(0))) && t.elapsed() < 20000) {
        proc_.waitForReadyRead(200);
        out += proc_.readAll();
    }
    EXPECT_TRUE(out.contains(QByteArray::fromStdString(sim_.host(0)))) << out.constData();
}
