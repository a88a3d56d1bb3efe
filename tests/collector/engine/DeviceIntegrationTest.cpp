// The collector's device side as a whole: monitoring starts on a Kordel.ini whose workplaces
// point at a Pivex module, a Tarvex terminal and an Ulvar module of the device simulator (plus a
// workplace with an invalid address), the real device thread identifies and polls them, and
// the records, rows and screen lines come out of the real engine; a stopped workplace raises its
// system event and the event's e-mail reaches an SMTP server on loopback. Time-driven rules are met by
// moving the injected clock; the socket events run on this thread's event loop.
#include "tests/collector/engine/EngineTestSupport.h"

#include "VarnelSim.h"
#include "collector/devices/uCoreScrLine.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "collector/devices/uCoreTvkThread.h"
#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCorePutAct.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uLogFiles.h"
#include "platform/IniFile.h"
#include "tests/support/SmtpServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using enginetest::EngineTest;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;
using varnelsim::DeviceConfig;
using varnelsim::DeviceKind;

namespace {

// Runs this thread's event loop until pred holds; the limit only guards against a hang.
template <typename Pred>
bool spinUntil(Pred pred, int limitMs = 20000) {
    QTimer wake;
    wake.start(5);
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return pred();
}

// The engine's screen lines of workplace events (the analog receiver's) go to the screen log.
class ForwardingWindows final : public ICoreWindows {
public:
    void ScrModulLine(int ndx, bool useClone, char kind, int32_t color, const AnsiString& text, int32_t counter,
                      uint8_t newState, uint8_t oldState, uint16_t input) override {
        {
            std::lock_guard g(m_);
            lines_.push_back({ndx, input, newState});
        }
        ::ScrModulLine(ndx, useClone, kind, color, text, counter, newState, oldState, input);
    }
    bool hasLine(int ndx, uint16_t input, uint8_t newState) {
        std::lock_guard g(m_);
        for (const auto& l : lines_)
            if (l.ndx == ndx && l.input == input && l.newState == newState) return true;
        return false;
    }

private:
    struct Line {
        int ndx;
        uint16_t input;
        uint8_t newState;
    };
    std::mutex m_;
    std::vector<Line> lines_;
};

enum : int { kPivex = 0, kTerm = 1, kUlvar = 2, kDemo = 3 };

// Real pauses; the simulated workplace runs steadily.
class SteadyDevTime final : public ICoreDevTime {
public:
    int Random(int n) override { return n - 1; }
};

class DeviceIntegrationTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        CoreWindows = &win2_;
        IpOrMac = true;
        DataToDB = NoteToDB = false;
        TryConnectGo = false;
        TryConnectRun = false;
        {
            std::lock_guard g(csLeBarArr);
            LeBarArr.clear();
        }

        const struct {
            const char* host;
            DeviceKind kind;
            const char* kindName;
        } devices[] = {{"127.0.0.11", DeviceKind::Pivex, "pivex"},
                       {"127.0.0.12", DeviceKind::Terminal, "tarvex"},
                       {"127.0.0.13", DeviceKind::Ulvar, "ulvar"}};
        for (const auto& d : devices) {
            DeviceConfig c;
            c.host = d.host;
            c.port = 0;
            c.kind = d.kind;
            c.kindName = d.kindName;
            std::string err;
            ASSERT_GE(sim_.addDevice(c, &err), 0) << err;
        }
        std::string err;
        ASSERT_TRUE(sim_.start(&err)) << err;

        QDir().mkpath(CfgGlobDirX);
        kordel_ = CfgGlobDirX + "Kordel.ini";
        std::string ini = "[ModuleNameList]\r\n0=Lis Pivex\r\n1=Term\r\n2=Ulvar\r\n3=Demo\r\n";
        const char* names[] = {"Lis Pivex", "Term", "Ulvar"};
        for (int i = 0; i < 3; ++i)
            ini += std::string("[ModulNameCfg - ") + names[i] + "]\r\nSwitchActivity=1\r\nModulToGroup=Lisy\r\nIPAdr=" +
                   sim_.host(i) + "\r\nEthPort=" + std::to_string(sim_.port(i)) + "\r\n" +
                   (i == kPivex ? "SaveAutoNotify2=1\r\n" : "");
        ini += "[ModulNameCfg - Demo]\r\nSwitchActivity=1\r\nModulToGroup=Lisy\r\nIPAdr=192.168.300.1\r\n";
        ASSERT_TRUE(writeBytes(kordel_, ini));
        ASSERT_TRUE(writeBytes(CfgGlobDirX + "Quillon.ini", ""));
        IniFiGl = std::make_unique<plat::IniFile>(kordel_);
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");

        CoreDevRegister();
        CoreDevices = CoreDevicesReal();  // the fixture's fake devices give way to the real ones
        CoreDevTime = &steady_;
    }
    void TearDown() override {
        // Threads first: they use the hooks and the tables put back below.
        AppCore_Free();
        sim_.stop();
        CoreDevEngine = CoreDevEngineDefault();
        CoreDevTime = CoreDevTimeDefault();
        TryConnectGo = false;
        TryConnectRun = false;
        {
            std::lock_guard g(csLeBarArr);
            LeBarArr.clear();
        }
        EngineTest::TearDown();
    }

    TModulRec& tvk(int i) { return aTvkCore[static_cast<size_t>(i)]; }
    std::vector<int> insts(int dev) {
        std::vector<int> out;
        for (const auto& r : sim_.requests(dev)) out.push_back(r.inst);
        return out;
    }
    std::string tempFile() { return readBytes(TempDayLogPath()); }
    // A record line of the temporary day file, from its type on.
    bool recorded(const std::string& part) { return tempFile().find(part) != std::string::npos; }
    std::string rec3(int ndx, const char* lrts, int in, int value) {
        return std::string("\"3\";\"") + lrts + "\";\"" + std::string(tvk(ndx).ModulName) + "\";\"Lisy\";\"" +
               std::string(tvk(ndx).IpAdresa) + "\";\"" + std::to_string(tvk(ndx).EthPort) + "\";\"" +
               std::to_string(in) + "\";\"" + std::to_string(value) + "\";";
    }
    std::vector<std::string> screenTexts() {
        std::vector<std::string> out;
        for (const auto& l : screen()) out.push_back(std::string(AnIntToHex(l.Color, 6)) + " " + l.S);
        return out;
    }
    static bool has(const std::vector<std::string>& lines, const std::string& part) {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // Moves the clock and waits until the device thread has run a cycle at the new time.
    void cycleAt(int min, int sec) {
        clock_.set(EncodeDateTime(2024, 3, 15, 7, min, sec, 0));
        const TDateTime t = Now();
        CommAliveTime = 0.0;
        ASSERT_TRUE(spinUntil([&] { return CommAliveTime.load() == t; }));
    }
    // Runs a minute pass at 07:min:01 and waits until every workplace has been read.
    void minutePassAt(int min) {
        std::vector<int32_t> before;
        for (size_t i = 0; i < aTvkCore.size(); ++i) before.push_back(aTvkCore[i].ReWriThrIncTestX);
        clock_.set(EncodeDateTime(2024, 3, 15, 7, min, 1, 0));
        ASSERT_TRUE(spinUntil([&] {
            for (size_t i = 0; i < aTvkCore.size(); ++i)
                if (aTvkCore[i].ReWriThrIncTestX == before[i] || aTvkCore[i].ReWriThrEndCntX < 1) return false;
            return true;
        }));
    }

    varnelsim::Simulator sim_;
    ForwardingWindows win2_;
    QString kordel_;
    enginetest::ScopedTimerServices savedTimerServices_;
    SteadyDevTime steady_;
};

}  // namespace

TEST_F(DeviceIntegrationTest, MonitoringConnectsIdentifiesPollsAndReconnectsTheDevices) {
    MainCore_StartMonitoring();
    MonitorStt = 2;
    ASSERT_EQ(aTvkCore.size(), 4u);
    ASSERT_EQ(aTvkThr.size(), 1u);  // 4 names: one thread serves them all
    const auto startLines = screenTexts();
    EXPECT_TRUE(has(startLines, "008000 2024-03-15 07:15:02\t HW ? ProductID=-1 ? \"Lis Pivex\" " +
                                    cp("připojen na IP adresu 127.0.0.11")));
    EXPECT_TRUE(has(startLines, cp("\"Demo\" spuštěn v režimu DEMO - IP adresa 192.168.300.1 je neplatná")));

    // The device thread identifies each device on its connect.
    ASSERT_TRUE(spinUntil([&] { return tvk(kPivex).ConnectOK && tvk(kTerm).ConnectOK && tvk(kUlvar).ConnectOK; }));
    const std::vector<int> pivexStart = {0xF3, 0x11, 0x10, 0x6B, 0xF3, 0x60, 0x60, 0x6B, 0x60, 0x40, 0xFA};
    // The simulator logs a request after it has answered it.
    EXPECT_TRUE(sim_.waitRequests(kPivex, pivexStart.size()));
    EXPECT_TRUE(sim_.waitRequests(kTerm, pivexStart.size()));
    EXPECT_TRUE(sim_.waitRequests(kUlvar, 3));
    EXPECT_EQ(insts(kPivex), pivexStart);
    EXPECT_EQ(insts(kTerm), pivexStart);
    EXPECT_EQ(insts(kUlvar), (std::vector<int>{0xF3, 0x54, 0x52}));
    EXPECT_EQ(tvk(kPivex).DevType, 1);
    EXPECT_EQ(tvk(kTerm).DevType, 2);
    EXPECT_EQ(tvk(kUlvar).DevType, 3);
    EXPECT_TRUE(recorded("\"1\";\"02\";\"Lis Pivex\";\"Lisy\";\"" + cp("Start připojování") + "\";"));
    for (const char* name : {"Lis Pivex", "Term", "Ulvar"}) {
        const std::string connected = std::string("\"1\";\"03\";\"") + name + "\";\"Lisy\";\"" + cp("Připojeno zařízení") + "\";";
        EXPECT_TRUE(spinUntil([&] { return recorded(connected); })) << name;
    }
    // The factory numbers go to Kordel.ini with the main timer's next write.
    KordelIniWritesFlush();
    plat::IniFile check(kordel_);
    EXPECT_EQ(check.ReadInteger("ModulNameCfg - Lis Pivex", "ProductID", 0), 228);
    EXPECT_EQ(check.ReadInteger("ModulNameCfg - Term", "ProductID", 0), 503);
    EXPECT_EQ(check.ReadInteger("ModulNameCfg - Term", "SerialNo", 0), 1);

    // Between minute reads: pieces, an input change, a barcode and analog values.
    sim_.pulse(kPivex, 1, 5);
    sim_.setInput(kPivex, 2, true);
    sim_.readBarcode(kTerm, "ABC");
    sim_.setAnalog(kUlvar, 2, 1500);
    ASSERT_TRUE(spinUntil([&] { return recorded("\"2\";\"10\";\"Lis Pivex\";\"Lisy\";\"127.0.0.11\""); }));
    ASSERT_TRUE(spinUntil([&] {
        std::lock_guard g(csLeBarArr);
        return !LeBarArr.empty();
    }));
    EXPECT_TRUE(recorded("\"2\";\"0F\";\"Term\";"));
    EXPECT_NE(tempFile().find("\"ABC\""), std::string::npos);
    // The measurement stream runs on the clock; the receiver evaluates it on the device thread.
    // The first measurement only sets a channel's state, so channel 1 is switched until a
    // switching on is seen. The clock stays out of the first ten seconds of a minute meanwhile.
    clock_.set(EncodeDateTime(2024, 3, 15, 7, 15, 10, 0));
    auto stepsUntil = [&](int n, const std::function<bool()>& pred) {
        for (int i = 0; i < n && !pred(); ++i) {
            clock_.advanceMs(100);
            sim_.step();
            spinUntil(pred, 10);
        }
        return pred();
    };
    bool switchedOn = false;
    for (int k = 0; k < 3 && !switchedOn; ++k) {
        sim_.setAnalog(kUlvar, 1, 500);
        stepsUntil(5, [] { return false; });
        sim_.setAnalog(kUlvar, 1, 1500);
        switchedOn = stepsUntil(40, [&] { return win2_.hasLine(kUlvar, 1, 1); });
    }
    ASSERT_TRUE(switchedOn);

    // The next-barcode request goes to the terminal.
    std::atomic<bool> sent{false};
    std::thread t([&] {
        SendNextBarcodeProc();
        sent = true;
    });
    EXPECT_TRUE(spinUntil([&] { return sent.load(); }));
    t.join();
    EXPECT_TRUE(sim_.waitRequests(kTerm, pivexStart.size() + 1));
    EXPECT_EQ(insts(kTerm).back(), 0x50);

    // The minute read of every workplace.
    screenTexts();
    minutePassAt(16);
    const std::string sPivex = std::to_string(tvk(kPivex).EthPort);
    EXPECT_TRUE(recorded(rec3(kPivex, "60", 1, 5)));
    EXPECT_TRUE(recorded(rec3(kPivex, "31", 2, 1)));
    EXPECT_TRUE(recorded(rec3(kTerm, "60", 1, 0)));
    EXPECT_TRUE(recorded(rec3(kTerm, "31", 2, 0)));
    EXPECT_TRUE(recorded(rec3(kUlvar, "60", 1, 1)));
    EXPECT_TRUE(recorded(rec3(kUlvar, "31", 2, 1)));
    EXPECT_TRUE(recorded(rec3(kDemo, "60", 1, 6)));
    EXPECT_TRUE(recorded(rec3(kDemo, "31", 2, 1)));
    EXPECT_NEAR(DataWriDeadline.load(), Now() + 180.0 * OneSecond, OneSecond);
    // The readings are kept for a restart, with the device's identity, once the pass is over.
    EXPECT_TRUE(spinUntil([&] {
        const plat::IniFile bases(CfgGlobDirX + "TvkCntBase0.ini");
        return bases.ReadInteger("Lis Pivex", "Cnt1", -1) == tvk(kPivex).CntInBak[1].load() &&
               bases.ReadInteger("Lis Pivex", "SerialNo", -1) == tvk(kPivex).SerialNo.load();
    }));
    const std::vector<int> read = {0x31, 0x60, 0x31, 0x60, 0x31};
    EXPECT_TRUE(sim_.waitRequests(kPivex, pivexStart.size() + read.size()));
    const auto pv = insts(kPivex);
    EXPECT_EQ(std::vector<int>(pv.end() - 5, pv.end()), read);
    const auto lines = screenTexts();
    EXPECT_TRUE(has(lines, "800000 2024-03-15 07:16:01\t" + cp("<< vys >> přij <<") + "\tLis Pivex\tLisy\t127.0.0.11\t" +
                               sPivex + "\t1\t5\t- 0 -\t"));
    EXPECT_TRUE(has(lines, "\tUlvar\tLisy\t127.0.0.13\t"));
    EXPECT_TRUE(has(lines, cp("** automat **") + "\tDemo\t"));
    EXPECT_FALSE(StartInfoRun);  // the start journal ended with the first reads
    EXPECT_NE(journal().find("Start - OK"), std::string::npos);

    // 55 s later, still within the first ten seconds of a minute: no second pass.
    const int32_t passes = tvk(kPivex).ReWriThrIncTestX;
    cycleAt(16, 5);
    cycleAt(16, 9);
    EXPECT_EQ(tvk(kPivex).ReWriThrIncTestX, passes);

    // A cut connection is reported, asked for again by the next minute read, and restored by
    // the main timer's connect sweep.
    sim_.disconnect(kPivex);
    ASSERT_TRUE(spinUntil([&] { return !tvk(kPivex).ConnectOK; }));
    EXPECT_TRUE(has(screenTexts(), "800080 2024-03-15 07:16:09\t" + cp("Odpojeno zařízení Lis Pivex")));
    EXPECT_TRUE(recorded("\"1\";\"05\";\"Lis Pivex\";\"Lisy\";\"" + cp("Odpojeno zařízení") + "\";"));
    sim_.addCount(kPivex, 1, 7);  // counted while disconnected
    minutePassAt(17);
    EXPECT_TRUE(tvk(kPivex).BuildCiTvk);
    EXPECT_TRUE(TryConnectGo);
    TdmMainTimer timer;
    bool reconnected = false;
    for (int i = 0; i < 400 && !reconnected; ++i) {  // at most 40 s: before the next minute read
        clock_.advanceMs(100);
        timer.UdmTimProc();
        reconnected = spinUntil([&] { return tvk(kPivex).ConnectOK.load(); }, 10);
    }
    ASSERT_TRUE(reconnected);
    EXPECT_EQ(sim_.connectionCount(kPivex), 2);
    EXPECT_EQ(tvk(kPivex).CntInRun[1], 5);  // the pieces of the gap fall into the next minute
    minutePassAt(18);
    EXPECT_TRUE(recorded(rec3(kPivex, "60", 1, 7)));
}

// A workplace whose machine stops raises its Idle event; the event's e-mail action reaches the
// SMTP server on loopback; the event ends when the machine runs again.
TEST_F(DeviceIntegrationTest, AStoppedWorkplaceMailsItsAlarmAndTheEventEndsWhenItRunsAgain) {
    testsupport::SmtpServer smtp;
    const QString why = smtp.start();
    ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    std::string ini = readBytes(kordel_);
    ini += "[EvtSttNameList]\r\nA0=Stoji\r\n"
           "[EvtSttNameCfg - Stoji]\r\nSwitchActivity=1\r\nEvtActType=Idle\r\nEvtTvkWatchLi=|Lis Pivex|\r\n"
           "EvtBeginPutAct=Alarm\r\nEvtSttBegTvkOffTi=0\r\nEvtSttEndTvkOnTi=0\r\nMaxCallPutAct=2\r\nSttToutHoldOn=5\r\n"
           "[ActionNameList]\r\nA0=Alarm\r\n"
           "[ActionNameCfg - Alarm]\r\nSwitchActivity=1\r\nPutMode=2\r\nEmlFrom=quillon@example.test\r\n"
           "EmlTo=mistr@example.test\r\nEmlSubj=Lis stoji\r\nEmlBody=" + cp("Lis Pivex stojí") +
           "\r\nServerName=127.0.0.1\r\nUserName=mailer\r\nPassword=Heslo-Tajne-42\r\nSMTPport=" +
           std::to_string(smtp.port("plain")) + "\r\nSSLOn=0\r\nAuthentication=1\r\n";
    ASSERT_TRUE(writeBytes(kordel_, ini));
    IniFiGl = std::make_unique<plat::IniFile>(kordel_);
    PutActAnyChGo = false;
    PutActThrSet(nullptr);

    MainCore_StartMonitoring();
    MonitorStt = 2;
    ASSERT_TRUE(spinUntil([&] { return tvk(kPivex).ConnectOK.load(); }));
    TCoreTimerThr timer(false);
    auto dayLog = [&] { return readBytes(DataDayLogPath()) + tempFile(); };

    sim_.setInput(kPivex, 2, true);
    minutePassAt(16);
    EXPECT_EQ(dayLog().find(cp("(přerušení práce)")), std::string::npos);

    // The machine stops: the next minute read begins the event and calls its action.
    sim_.setInput(kPivex, 2, false);
    minutePassAt(17);
    EXPECT_NE(dayLog().find(cp("\"5\";\"1\";\"Stoji\";\"Na pracovičti 'Lis Pivex' nastala systémová událost "
                               "'Stoji'(přerušení práce) a volá akci: 'Alarm'\";")),
              std::string::npos);
    ASSERT_TRUE(PutActAnyChGo);
    timer.ThrTimProc();  // starts the action thread
    ASSERT_TRUE(PutActThrEndAll(30000));
    timer.ThrTimProc();  // reports its result
    const auto mails = smtp.take();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["subject"].toString(), "Lis stoji");
    EXPECT_EQ(mails[0]["rcpt_tos"].toArray().at(0).toString(), "mistr@example.test");
    EXPECT_NE(dayLog().find(cp("\"6\";\"2\";\"Alarm\";\"Dokončena akce: 'Alarm' spustění události: 'Stoji' na "
                               "pracovišti: 'Lis Pivex'. Výsledek: 'E-Mail úspěšně odeslán\";")),
              std::string::npos);

    auto active = [] {
        std::lock_guard g(csRunTables);
        return aSttWork.size() == 1 && aSttWork[0].FromBegToEndOn;
    };
    EXPECT_TRUE(active());  // one of its two calls made

    // The machine runs again: the event ends; an Idle event calls nothing at its end.
    screenTexts();
    sim_.setInput(kPivex, 2, true);
    minutePassAt(18);
    EXPECT_FALSE(active());
    EXPECT_TRUE(has(screenTexts(), "800080 2024-03-15 07:18:01\t" +
                                       cp("Nebylo nalezeno jméno akce volané systémovou událostí: \"Stoji\" na "
                                          "pracovišti: \"Lis Pivex")));
    EXPECT_TRUE(smtp.take().empty());
}
