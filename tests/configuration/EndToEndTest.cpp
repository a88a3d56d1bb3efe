// From Kordel to the collector: the demo's configuration is loaded, one workplace gets a new
// address, save-all writes the files, and the real QuillonServer, started on that folder,
// connects to the device simulator at the new address.
#include "VarnelSim.h"
#include "common/uDataLink.h"
#include "common/udmDbAdoGlob.h"
#include "configuration/uSetSave.h"
#include "tests/configuration/SetTestSupport.h"

#include <QElapsedTimer>

#include <unistd.h>

using settest::findNode;
using testsupport::cp;

namespace {

class EndToEndTest : public settest::CollectorTest {
protected:
    void TearDown() override {
        sim_.stop();
        CollectorTest::TearDown();
    }
    varnelsim::Simulator sim_;
};

}  // namespace

TEST_F(EndToEndTest, AWorkplaceMovedInKordelIsCollectedAtItsNewAddress) {
    if (!collectorBuilt()) GTEST_SKIP() << "QuillonServer is not built";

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
    m.D.Glob.HttpPort = testsupport::freeFixedPort();
    m.D.Glob.InspPort = testsupport::freeFixedPort();
    m.MarkSettingsChanged(8);
    m.PrepareSaveAll();
    TdmDbAdoGlob db;
    ASSERT_TRUE(SaveAllSettings(m, &db).Completed) << prompt.texts().toStdString();
    db.ReleaseThreadConnection();

    ASSERT_TRUE(startCollector());

    // The collector connects and identifies the device (a hang guard, not a timing).
    const bool connected = sim_.waitConnected(0, true, 30000);
    QByteArray out = collector_.readAvailable();
    ASSERT_TRUE(connected) << out.constData();
    EXPECT_TRUE(sim_.waitRequests(0, 2, 20000));
    QElapsedTimer t;
    t.start();
    while (!out.contains(QByteArray::fromStdString(sim_.host(0))) && t.elapsed() < 20000) {
        out += collector_.read(200);
    }
    EXPECT_TRUE(out.contains(QByteArray::fromStdString(sim_.host(0)))) << out.constData();
}
