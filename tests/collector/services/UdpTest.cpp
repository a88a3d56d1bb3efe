// The collector's UDP services on 127.0.0.0/8: the discovery query and the replies of fake
// converters (tools/udp-peers), which replies are taken, the 300 s validity of a learnt address,
// the barcode broadcast to a listener, and monitoring that connects the device simulator at the
// addresses the discovery learnt for workplaces configured by MAC address only.
#include "collector/services/udmCoreUdpLnx.h"
#include "collector/services/udmCoreUdpSrv.h"

#include "UdpPeers.h"
#include "VarnelSim.h"
#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreTimerThr.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "platform/IniFile.h"
#include "tests/collector/engine/EngineTestSupport.h"
#include "tests/support/LineClient.h"

#include <QDir>

using namespace testsupport;

namespace {

std::array<uint8_t, 6> mac(const char* text) {
    std::array<uint8_t, 6> m{};
    EXPECT_TRUE(udppeers::ParseMac(text, m));
    return m;
}

class UdpTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        savedAdr_ = {UdpAdr, LantronixAdr};
        savedPorts_ = {UdpPort, LantronixPort};
        {
            std::lock_guard g(csBarUdpStr);
            aBarUdpStr.clear();
        }
        BarUdpNew = false;
    }
    void TearDown() override {
        AppCore_Free();
        lnx_.reset();
        CoreDevEngine = CoreDevEngineDefault();
        UdpAdr = savedAdr_[0];
        LantronixAdr = savedAdr_[1];
        UdpPort = savedPorts_[0];
        LantronixPort = savedPorts_[1];
        {
            std::lock_guard g(csBarUdpStr);
            aBarUdpStr.clear();
        }
        EngineTest::TearDown();
    }
    TModulRec& workplace(const char* name, const char* macText) {
        TModulRec& m = aTvkCore.emplace_back();
        m.ModulName = name;
        m.MacAdresa = macText;
        return m;
    }
    // Converters at .81 (0A-1B-2C-3D-4E-5F) and .82 (00-00-00-00-00-03); the query goes to .81.
    void startConverters() {
        std::string err;
        ASSERT_TRUE(responder_.start({{"127.0.0.81", mac("0A-1B-2C-3D-4E-5F")}, {"127.0.0.82", mac("00-00-00-00-00-03")}},
                                     0, &err))
            << err;
        LantronixAdr = "127.0.0.81";
        LantronixPort = responder_.port();
        lnx_ = std::make_unique<TdmCoreUdpLnx>();
    }
    std::string ip(int i) { return aTvkCore[static_cast<size_t>(i)].getText(&TModulRec::IpAdresa); }

    udppeers::DiscoveryResponder responder_;
    std::unique_ptr<TdmCoreUdpLnx> lnx_;
    enginetest::ScopedTimerServices savedTimerServices_;
    std::array<AnsiString, 2> savedAdr_;
    std::array<int32_t, 2> savedPorts_;
};

TEST_F(UdpTest, SearchLearnsTheAddressesOfTheConvertersByMac) {
    workplace("Lis 1", "0A-1B-2C-3D-4E-5F");
    workplace("Lis 2", "0a-1b-2c-3d-4e-5f");  // the same converter in lower case: not matched
    workplace("Lis 3", "00-00-00-00-00-03");
    startConverters();
    EXPECT_EQ(lnx_->LantronixSearchStat, 0);
    lnx_->SetSearchDeadline(IncSecond(Now(), 3));
    lnx_->StartSearch();
    ASSERT_TRUE(responder_.waitQueries(1, 5000));
    EXPECT_EQ(responder_.lastQuery(), std::string("\x00\x00\x00\xF6", 4));
    ASSERT_TRUE(pumpUntil([&] { return aTvkCore[2].IpMacRecv.load() && aTvkCore[0].IpMacRecv.load(); }));
    EXPECT_EQ(ip(0), "127.0.0.81");
    EXPECT_EQ(ip(1), "");
    EXPECT_EQ(ip(2), "127.0.0.82");
    EXPECT_EQ(aTvkCore[0].getText(&TModulRec::IpMacAdr), "127.0.0.81");
    EXPECT_DOUBLE_EQ(aTvkCore[0].IpMacTOut.load(), IncSecond(Now(), 300));
    // No workplace is connected: the first reply ended the search.
    EXPECT_EQ(lnx_->LantronixSearchStat, 3);

    // The address holds for 300 s; a later search after that forgets it until the next reply.
    clock_.advanceSeconds(299);
    LantronixSearchProc();
    EXPECT_EQ(ip(0), "127.0.0.81");
    clock_.advanceSeconds(2);
    LantronixSearchProc();
    EXPECT_EQ(ip(0), "");
    EXPECT_FALSE(aTvkCore[0].IpMacRecv);
}

TEST_F(UdpTest, OnlyRepliesToARunningSearchFromTheDiscoveryPortAreTaken) {
    workplace("Lis 1", "0A-1B-2C-3D-4E-5F");
    startConverters();
    const std::string reply = udppeers::DiscoveryReply(mac("0A-1B-2C-3D-4E-5F"));
    const uint16_t port = static_cast<uint16_t>(LantronixPort);
    struct Case {
        const char* what;
        int stat;
        std::string bytes;
        uint16_t fromPort;
        int deadlineSec;
    };
    const Case ignored[] = {
        {"29 bytes", 2, reply.substr(0, 29), port, 3},
        {"a query, not a reply", 2, reply.substr(0, 3) + "\xF6" + reply.substr(4), port, 3},
        {"from another port", 2, reply, static_cast<uint16_t>(port + 1), 3},
        {"no search runs", 0, reply, port, 3},
        {"after the deadline", 2, reply, port, -1},
    };
    for (const Case& k : ignored) {
        SCOPED_TRACE(k.what);
        lnx_->LantronixSearchStat = k.stat;
        lnx_->SetSearchDeadline(IncSecond(Now(), k.deadlineSec));
        lnx_->udpServerLantronixUDPRead(k.bytes, "127.0.0.99", k.fromPort);
        EXPECT_EQ(ip(0), "");
        EXPECT_FALSE(aTvkCore[0].IpMacRecv);
    }
    // A 31-byte reply counts; a later one that moves the workplace is logged.
    lnx_->LantronixSearchStat = 2;
    lnx_->SetSearchDeadline(IncSecond(Now(), 3));
    lnx_->udpServerLantronixUDPRead(reply + "x", "127.0.0.81", port);
    EXPECT_EQ(ip(0), "127.0.0.81");
    EXPECT_EQ(errLog().find(cp("změněna")), std::string::npos);
    lnx_->udpServerLantronixUDPRead(reply, "127.0.0.98", port);
    EXPECT_EQ(ip(0), "127.0.0.98");
    EXPECT_NE(errLog().find(cp("Lis 1 MAC 0A-1B-2C-3D-4E-5F - IP adresa změněna z 127.0.0.81 na 127.0.0.98")),
              std::string::npos);
}

TEST_F(UdpTest, BarcodeLinesGoOutInOrderAsSevenBitText) {
    udppeers::BarcodeListener listener;
    std::string err;
    ASSERT_TRUE(listener.start("127.0.0.85", 0, &err)) << err;
    UdpAdr = "127.0.0.85";
    UdpPort = listener.port();
    TdmCoreUdpSrv srv;
    UdpSw = true;
    BarCodeToAddUdpStr("Lis 1", cp("Seřízení"), 3, "12", 7, "Begin", "S123");
    {
        std::lock_guard g(csBarUdpStr);
        aBarUdpStr.push_back("second\r\n");
    }
    ASSERT_TRUE(BarUdpNew);
    srv.BarcodeUdpSendProc();
    EXPECT_FALSE(BarUdpNew);
    ASSERT_TRUE(listener.waitDatagrams(2, 5000));
    const auto got = listener.datagrams();
    EXPECT_NE(got[0].find("Se?\?zen?"), std::string::npos) << got[0];
    EXPECT_EQ(got[0].substr(got[0].size() - 2), "\r\n");
    EXPECT_EQ(got[1], "second\r\n");
    std::lock_guard g(csBarUdpStr);
    EXPECT_TRUE(aBarUdpStr.empty());
}

TEST_F(UdpTest, ALineThatCannotBeSentDropsTheRestAndIsLogged) {
    udppeers::BarcodeListener listener;
    ASSERT_TRUE(listener.start("127.0.0.85"));
    UdpAdr = "127.0.0.85";
    UdpPort = listener.port();
    TdmCoreUdpSrv srv;
    {
        std::lock_guard g(csBarUdpStr);
        aBarUdpStr = {"first\r\n", std::string(70000, 'x'), "third\r\n"};  // the second is no datagram
    }
    srv.BarcodeUdpSendProc();
    ASSERT_TRUE(listener.waitDatagrams(1, 5000));
    // The third would have come by the time the first did; a later pass sends only new lines.
    {
        std::lock_guard g(csBarUdpStr);
        EXPECT_TRUE(aBarUdpStr.empty());
        aBarUdpStr.push_back("fourth\r\n");
    }
    srv.BarcodeUdpSendProc();
    ASSERT_TRUE(listener.waitDatagrams(2, 5000));
    EXPECT_EQ(listener.datagrams(), (std::vector<std::string>{"first\r\n", "fourth\r\n"}));
    EXPECT_NE(errLog().find("BarcodeUdpSendProc Send sendto"), std::string::npos);
}

// Monitoring starts on a Kordel.ini whose workplaces carry only MAC addresses: the discovery
// finds the converters, and the device simulator is connected and identified at their addresses.
TEST_F(UdpTest, MonitoringConnectsTheDevicesAtTheAddressesTheDiscoveryLearnt) {
    varnelsim::Simulator sim;
    const char* hosts[] = {"127.0.0.83", "127.0.0.84"};
    for (const char* host : hosts) {
        varnelsim::DeviceConfig c;
        c.host = host;
        c.port = 0;
        c.kind = varnelsim::DeviceKind::Pivex;
        c.kindName = "pivex";
        std::string err;
        ASSERT_GE(sim.addDevice(c, &err), 0) << err;
    }
    std::string err;
    ASSERT_TRUE(sim.start(&err)) << err;
    ASSERT_TRUE(responder_.start({{"127.0.0.83", mac("00-20-4A-00-00-01")}, {"127.0.0.84", mac("00-20-4A-00-00-02")}},
                                 0, &err))
        << err;

    QDir().mkpath(CfgGlobDirX);
    std::string ini = "[Glob]\r\nIpOrMac=0\r\n[ModuleNameList]\r\n0=Lis A\r\n1=Lis B\r\n";
    for (int i = 0; i < 2; ++i)
        ini += std::string("[ModulNameCfg - Lis ") + char('A' + i) + "]\r\nSwitchActivity=1\r\nMacAdr=00-20-4A-00-00-0" +
               std::to_string(i + 1) + "\r\nEthPort=" + std::to_string(sim.port(i)) + "\r\n";
    ASSERT_TRUE(writeBytes(CfgGlobDirX + "Kordel.ini", ini));
    ASSERT_TRUE(writeBytes(CfgGlobDirX + "Quillon.ini", ""));
    IniFiGl = std::make_unique<plat::IniFile>(CfgGlobDirX + "Kordel.ini");
    IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
    IpOrMac = false;
    LantronixAdr = "127.0.0.83";
    LantronixPort = responder_.port();
    CoreDevRegister();
    CoreDevices = CoreDevicesReal();  // the fixture's fake devices give way to the real ones
    CoreUdpLnxRegister();
    ASSERT_TRUE(CoreModuleCreate(TCoreModuleId::UdpLnx));
    // The start-up's pause lets the main loop take the replies, as in the program.
    system_.onPause = [](int ms) {
        pumpUntil([] { return aTvkCore.size() == 2 && aTvkCore[0].IpMacRecv.load() && aTvkCore[1].IpMacRecv.load(); }, ms);
    };

    MainCore_StartMonitoring();
    MonitorStt = 2;
    ASSERT_EQ(aTvkCore.size(), 2u);
    EXPECT_EQ(ip(0), "127.0.0.83");
    EXPECT_EQ(ip(1), "127.0.0.84");
    EXPECT_TRUE(pumpUntil([&] { return aTvkCore[0].ConnectOK.load() && aTvkCore[1].ConnectOK.load(); }, 20000));
    EXPECT_TRUE(sim.waitRequests(0, 1));
    EXPECT_TRUE(sim.waitRequests(1, 1));
    AppCore_Free();
    sim.stop();
}

}  // namespace
