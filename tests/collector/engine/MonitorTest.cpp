/*
 * Runs the engine's start and stop of monitoring, and its analog input evaluation, against faked
 * devices, threads and window. The fixture puts two ini files into the test's folder and replaces
 * thread creation, connection and peer creation with functions that write to one shared log, so
 * the order of calls can be compared as text. A typical test changes the files or the hooks, calls
 * MainCore_StartMonitoring and then looks at the global tables, the call log, the journal and the
 * screen lines. The engine keeps its state in globals, so a test that starts it twice first calls
 * AppCore_Free and opens both ini files again.
 */
#include "tests/collector/engine/EngineTestSupport.h"

#include "common/uLogFiles.h"
#include "common/uDataLink.h"
#include "common/uDateTimeUtils.h"
#include "common/udmDbAdoGlob.h"
#include "platform/IniFile.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using enginetest::EngineTest;
using enginetest::FakeThread;
using testsupport::cp;
using testsupport::fixture;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {


// Tests that need another configuration rewrite Kordel.ini after SetUp has opened it and rely on
// the start seeing the content written last.
class MonitorTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        QDir().mkpath(CfgGlobDirX);
        // Copies are used because the start writes to Quillon.ini; the fixtures themselves have to
        // stay as they are for the next test.
        writeBytes(CfgGlobDirX + "Kordel.ini", fixture("engine/Kordel.ini"));
        writeBytes(CfgGlobDirX + "Quillon.ini", fixture("engine/Quillon.ini"));
        IniFiGl = std::make_unique<plat::IniFile>(CfgGlobDirX + "Kordel.ini");
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
        HttpPort = 8181;
        // True addresses the workplaces by IP, which leaves out the network search and its pauses.
        IpOrMac = true;
        // With these off, a start neither copies to the share folder nor connects to a database;
        // the tests of those steps switch them on themselves.
        ShareDataSw = DataToDB = NoteToDB = false;
        // The fake thread writes to the same log, so its "tvk0.start" can be checked to follow
        // "thread 0".
        devices_.createThread = [this](int n) {
            log_.add("thread " + std::to_string(n));
            return std::make_unique<FakeThread>("tvk" + std::to_string(n), log_);
        };
        devices_.connect = [this](int ndx) {
            log_.add("connect " + std::to_string(ndx));
            return true;
        };
        // The entry "peer N" would break the exact log comparison in the first test if a socket
        // were created for the mobile peer.
        devices_.extCreate = [this](int ndx) {
            log_.add("peer " + std::to_string(ndx));
            return AnsiString();
        };
    }

    std::vector<AnsiString> names() const {
        std::vector<AnsiString> out;
        for (const auto& r : aTvkCore) out.push_back(r.ModulName);
        return out;
    }
    // The name is converted with cp because the table holds code page text. The reference points
    // into aTvkCore and is good only until that table changes. An unknown name throws, which fails
    // the test instead of returning some other record.
    const TModulRec& tvk(const char* utf8Name) const {
        for (const auto& r : aTvkCore)
            if (r.ModulName == cp(utf8Name)) return r;
        throw std::runtime_error("no workplace");
    }
    // Text and colour must match on the same line; the text may be just a part of it.
    bool screenHas(const std::vector<TCoreLmScrRec>& lines, const std::string& text, int32_t color) const {
        for (const auto& l : lines)
            if (contains(l.S, text) && l.Color == color) return true;
        return false;
    }

};

// The clock stands at 2024-03-15 07:15:02, and that decides which stored runs go on: ends at 14:00
// and 09:00 of that day are still ahead.
TEST_F(MonitorTest, StartFillsTheTablesFromKordelAndTakesUpTheStoredRunsAndWorks) {
    MainCore_StartMonitoring();

    // Workplaces: switched-off and virtual ones get no record.
    EXPECT_EQ(names(), (std::vector<AnsiString>{"Lis 1", "Lis 2", "Software", "Peer"}));
    const TModulRec& lis1 = tvk("Lis 1");
    EXPECT_EQ(lis1.ConMode, 0);  // 3 is taken as a device workplace
    EXPECT_EQ(lis1.ProductID, 12);
    EXPECT_EQ(lis1.SerialNo, 345);
    EXPECT_EQ(lis1.TvkCode, "WP1");
    EXPECT_EQ(lis1.GroupName, An(L_Nezarazene));
    EXPECT_DOUBLE_EQ(lis1.In1Multi, 2.5);
    EXPECT_DOUBLE_EQ(lis1.In12WorkCntOff, 0.5);
    EXPECT_DOUBLE_EQ(lis1.In12WorkCntOn, 1.5);
    EXPECT_EQ(lis1.UlvarIn[1].Hi, 900);
    EXPECT_EQ(lis1.UlvarIn[1].Lo, 800);
    EXPECT_EQ(lis1.UlvarIn[2].Hi, 1010);
    EXPECT_EQ(lis1.WrShiftNo[2], 45);
    EXPECT_EQ(lis1.WrShiftNo[3], 30);
    EXPECT_EQ(lis1.ExtBarXapiAdr, "127.0.0.2");
    EXPECT_EQ(lis1.ExtBarXapiPort, 4001);
    EXPECT_EQ(lis1.CountQueryTime.load(), 0.0);  // [Timers] CountQueryPeriod=0
    EXPECT_EQ(lis1.SttNameArr, (std::vector<AnsiString>{"Prostoj"}));
    EXPECT_EQ(lis1.CntInRun[2].load(), -1);
    const TModulRec& lis2 = tvk("Lis 2");
    EXPECT_EQ(lis2.GroupName, "Lisovna");
    EXPECT_DOUBLE_EQ(lis2.In12WorkCntOff, 3.0);
    EXPECT_DOUBLE_EQ(lis2.In12WorkCntOn, 7.0);
    EXPECT_EQ(lis2.SttNameArr, (std::vector<AnsiString>{"Prostoj"}));
    EXPECT_FALSE(lis2.ConnectOK);
    const TModulRec& sw = tvk("Software");
    // Connected without the connect hook: the exact log below holds no "connect 2", the index of
    // this record.
    EXPECT_TRUE(sw.ConnectOK);
    EXPECT_EQ(sw.EthPort, 8181);
    EXPECT_TRUE(sw.SttNameArr.empty());
    const TModulRec& peer = tvk("Peer");
    EXPECT_EQ(peer.SttRunExt, 1);
    EXPECT_EQ(peer.ExtBarXapiAdr, "127.0.0.3");
    EXPECT_EQ(peer.ExtBarXapiPort, 5000);

    // Only the device workplace with a valid address is connected; the mobile peer gets no
    // socket; one device thread for six names.
    EXPECT_EQ(log_.get(), (std::vector<std::string>{"connect 0", "thread 0", "tvk0.start"}));
    // ASSERT is used where entries are indexed next, since a shorter table would otherwise be read
    // past its end.
    ASSERT_EQ(aTvkThr.size(), 1u);

    // Configuration tables.
    ASSERT_EQ(aActCfg.size(), 3u);
    EXPECT_EQ(aActCfg[0].ActName, cp("Vrtání"));
    EXPECT_EQ(aActCfg[0].EndTOut, 8);
    EXPECT_EQ(aActCfg[0].BegTOut, 5);
    EXPECT_DOUBLE_EQ(aActCfg[0].SpeedReq, 2.5);  // "2,5"
    EXPECT_DOUBLE_EQ(aActCfg[1].SpeedReq, 2.5);  // "2.5"
    EXPECT_EQ(aActCfg[1].ActTypSrv, 1);
    EXPECT_EQ(aActCfg[2].EndTOut, 10);
    EXPECT_DOUBLE_EQ(aActCfg[2].SpeedReq, -1.0);
    ASSERT_EQ(aEvtStt.size(), 1u);
    EXPECT_EQ(aEvtStt[0].EvtTypeStr, "downtime");
    EXPECT_EQ(aEvtStt[0].SttBegTvkOffTi, 3);
    EXPECT_EQ(aEvtStt[0].SttEndTvkOnTi, -1);
    ASSERT_EQ(aAonCfg.size(), 3u);
    EXPECT_EQ(aAonCfg[0].AonModeStr, "PutSMS");
    EXPECT_EQ(aAonCfg[0].Ps1, "1");
    EXPECT_EQ(aAonCfg[0].Ps2, "+420123456789");
    EXPECT_EQ(aAonCfg[0].Ps3, cp("Stojí"));
    EXPECT_EQ(aAonCfg[1].AonModeStr, "PutEmail");
    EXPECT_EQ(aAonCfg[1].Ps5, "127.0.0.1");
    EXPECT_EQ(aAonCfg[1].Ps7, cp("tajné"));  // a plain value of an earlier version is still read
    EXPECT_EQ(aAonCfg[1].Ps8, "25");
    EXPECT_EQ(aAonCfg[1].Ps9, "1");
    EXPECT_EQ(aAonCfg[1].PsA, "0");
    EXPECT_EQ(aAonCfg[2].AonModeStr, "7");
    EXPECT_EQ(aAonCfg[2].Ps1, "");
    ASSERT_EQ(aBarMark.size(), 1u);
    EXPECT_EQ(aBarMark[0].BarMarkCode, "M1");
    EXPECT_EQ(aBarMark[0].ActName, cp("Výrobek 1"));

    // Runs: 9998 timed out and 9999 finished are erased; 10000, 0 and 2 go on.
    ASSERT_EQ(aActWork.size(), 3u);
    // The counter stands at the number of the last run taken up, 2, and not at the largest number,
    // 10000.
    EXPECT_EQ(ActWorkID, 2);
    const TActWorkRec& oper = aActWork[0];
    EXPECT_EQ(oper.W_ActID, 10000);
    EXPECT_EQ(oper.ActName, cp("Obsluha Novák"));
    EXPECT_EQ(oper.BeginTime, EncodeDateTime(2024, 3, 15, 6, 0, 0, 0));
    EXPECT_EQ(oper.TOutEndTime, EncodeDateTime(2024, 3, 15, 14, 0, 0, 0));
    EXPECT_EQ(oper.TOutBegTime, EncodeDateTime(2024, 3, 15, 6, 5, 0, 0));
    EXPECT_TRUE(oper.TOutBegSw);
    EXPECT_EQ(oper.W_WorkID, 0);
    const TActWorkRec& ident = aActWork[1];
    EXPECT_EQ(ident.W_ActID, 0);
    // The parent is named by its activity number, not by its position in aActWork, which is 0.
    EXPECT_EQ(ident.MarkParentIDX, 10000);
    // An end this far ahead means that the run cannot time out in practice.
    EXPECT_EQ(ident.TOutEndTime, EncodeDate(9999, 12, 31));
    EXPECT_EQ(ident.TOutBegTime, ident.BeginTime);
    EXPECT_EQ(ident.W_WorkID, 0);
    const TActWorkRec& drill = aActWork[2];
    EXPECT_EQ(drill.W_ActID, 2);
    // Equality with Now() holds because the test clock does not advance.
    EXPECT_EQ(drill.BeginTime, Now());  // "??" does not parse
    EXPECT_EQ(drill.TOutEndTime, EncodeDateTime(2024, 3, 15, 9, 0, 0, 0));  // the older key TOutTime
    EXPECT_EQ(drill.ActTypSrv, -1);
    EXPECT_EQ(drill.W_WorkID, -1);

    // Works: 0 goes on; 1 ended while its runs go on (-1); 2 open without its runs (-3); 3 dropped.
    ASSERT_EQ(aWorkInPlace.size(), 1u);
    const TWorkInPlaceRec& w = aWorkInPlace[0];
    EXPECT_EQ(w.WorkID, 7);
    EXPECT_EQ(w.StNo, 0);
    // OperID and IdentID are positions in aActWork, not activity numbers: 0 is the run numbered
    // 10000 and 1 is the run numbered 0. In the other direction, the W_WorkID 0 of those runs
    // leads to this work, although its WorkID is 7.
    EXPECT_EQ(w.OperID, 0);
    EXPECT_EQ(w.IdentID, 1);
    EXPECT_EQ(w.Plan, cp("Plán 42"));
    EXPECT_EQ(w.CntProduct, -120);
    EXPECT_EQ(w.StartTi, EncodeDateTime(2024, 3, 15, 6, 40, 0, 0));
    EXPECT_EQ(w.NoteArr, (std::vector<AnsiString>{cp("{_O+} Obsluha Dvořák"), "[^I+] Lis 2"}));
    // The two dropped works are reported: (StNo, WorkID) and the duration mark with its note.
    const std::string reports = readBytes(LogReportDir + "Log" + AnFormatDateTime("yymmdd", Now()).c_str() + ".txt");
    // The two positions split the report: the text between them belongs to work 5 and the rest to
    // work 6, so each duration mark is checked in its own record.
    const size_t first = reports.find("\",\"5\",");
    const size_t second = reports.find("\"0\",\"6\",");
    // A missing record must end the test here, because substr with npos as its start would throw.
    ASSERT_NE(first, std::string::npos) << reports;
    ASSERT_NE(second, std::string::npos) << reports;
    EXPECT_LT(first, second);
    EXPECT_TRUE(contains(reports.substr(first, second - first), "\"-1\","));
    EXPECT_TRUE(contains(reports.substr(first, second - first), "\"! work end but activity not\","));
    EXPECT_TRUE(contains(reports.substr(second), "\"-3\","));
    EXPECT_TRUE(contains(reports.substr(second), "\"! work not end but activity yes\","));
    // Two line ends in the whole file show that the work that goes on was not reported.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), 2);
    EXPECT_EQ(FatalErrCnt, 0);
    // The start also rewrites the state file; comparing bytes covers the order of sections and the
    // line ends as well as the values.
    EXPECT_EQ(readBytes(CfgGlobDirX + "Quillon.ini"), fixture("engine/Quillon.restored.ini"));

    // Journal and screen.
    const std::string j = journal();
    // The connected figure is 1 although the hook returned true for Lis 1. It is also 1 when that
    // hook throws, and in both cases Software has ConnectOK set.
    EXPECT_TRUE(contains(j, "-> HW Tarvo Set : 4 , active : 4 , connected : 1\r\n")) << j;
    EXPECT_EQ(StartInfoCnt, 1);
    EXPECT_TRUE(ModSetGo);
    EXPECT_TRUE(contains(j, cp("--------------- Sledování spustěno ---------------")));
    EXPECT_TRUE(contains(j, "-> MainCore_StartMonitoring proc-end"));
    auto lines = screen();
    EXPECT_TRUE(screenHas(lines,
                          cp("2024-03-15 07:15:02\t Pokračuje se v aktivitě ID: 10000  Jméno: \"Obsluha Novák\"  "
                             "Čárový kód významu: \"Begin\"  Pracoviště: \"Lis 1\"  Začátek aktivity: 2024-03-15 06:00:00"),
                          clScrOlive));
    EXPECT_TRUE(screenHas(lines, cp(" ID výchozí aktivity: \"10000\" "), clScrOlive));
    EXPECT_TRUE(screenHas(lines, cp("\t HW Tarvex \"Lis 2\" spuštěn v režimu DEMO - IP adresa 300.1.1.1 je neplatná"),
                          clScrPurple));
    EXPECT_TRUE(screenHas(lines, cp("\t HW Tarvex \"Software\" Čeká na data od Tarvexu SWI"), clScrGreen));
    EXPECT_TRUE(screenHas(lines, "HW Lis 1 OK", clScrGreen));
    EXPECT_EQ(win_.headers, 1);
    ASSERT_FALSE(win_.status.empty());
    EXPECT_EQ(win_.status.back(), QString::fromUtf8("sledování pracopvišť"));
}

// A workplace the collector cannot connect to is said to run as a simulated device, and is never
// connected: an address that is no IPv4 address of four numbers, a Varnel port outside 1..65535.
TEST_F(MonitorTest, WorkplacesThatCannotBeReachedAreSaidToRunAsDemo) {
    QFile::remove(CfgGlobDirX + "Kordel.ini");
    // P0 is valid and shows that connecting is tried at all. Each of the others has one fault: P1
    // a host name, P2 only three numbers, P3 the port 0. All four are switched on, so the index in
    // the log equals the number in the name.
    writeBytes(CfgGlobDirX + "Kordel.ini",
               "[ModuleNameList]\r\nA0=P0\r\nA1=P1\r\nA2=P2\r\nA3=P3\r\n"
               "[ModulNameCfg - P0]\r\nSwitchActivity=1\r\nIPAdr=127.0.0.3\r\nEthPort=10001\r\n"
               "[ModulNameCfg - P1]\r\nSwitchActivity=1\r\nIPAdr=localhost\r\nEthPort=10001\r\n"
               "[ModulNameCfg - P2]\r\nSwitchActivity=1\r\nIPAdr=192.168.1\r\nEthPort=10001\r\n"
               "[ModulNameCfg - P3]\r\nSwitchActivity=1\r\nIPAdr=127.0.0.4\r\nEthPort=0\r\n");
    // The attempt is what counts here, so it is logged before the hook reports failure.
    devices_.connect = [this](int ndx) {
        log_.add("connect " + std::to_string(ndx));
        return false;
    };

    MainCore_StartMonitoring();

    EXPECT_TRUE(log_.has("connect 0"));
    for (const char* other : {"connect 1", "connect 2", "connect 3"}) EXPECT_FALSE(log_.has(other)) << other;
    const auto lines = screen();
    for (const char* said : {"\"P1\" spuštěn v režimu DEMO - IP adresa localhost je neplatná",
                             "\"P2\" spuštěn v režimu DEMO - IP adresa 192.168.1 je neplatná",
                             "\"P3\" spuštěn v režimu DEMO - TCP port 0 je neplatný"})
        EXPECT_TRUE(screenHas(lines, cp(said), clScrPurple)) << said;
}

// The expected thread count is names / 20 + 1 in whole numbers: 19 names give 1, 20 give 2 and 40
// give 3. It follows the names and not the records: 40 names with 10 switched off leave 30
// records, which would give only 2 threads. Without a configuration there is still one thread.
struct ThreadCase {
    int names;     // names in ModuleNameList; 0: no Kordel.ini at all
    int off;       // of them switched off
    int records;   // workplace records expected
    int threads;   // device threads expected
};

class ThreadCountTest : public MonitorTest, public ::testing::WithParamInterface<ThreadCase> {};

TEST_P(ThreadCountTest, OneDeviceThreadPerTwentyNamesAndOneMore) {
    const ThreadCase& c = GetParam();
    QFile::remove(CfgGlobDirX + "Kordel.ini");
    if (c.names > 0) {
        std::string list = "[ModuleNameList]\r\n", cfg;
        // The first c.off names are the ones switched off.
        for (int i = 0; i < c.names; ++i) {
            list += "A" + std::to_string(i) + "=P" + std::to_string(i) + "\r\n";
            cfg += "[ModulNameCfg - P" + std::to_string(i) + "]\r\nSwitchActivity=" + (i < c.off ? "0" : "1") + "\r\n";
        }
        writeBytes(CfgGlobDirX + "Kordel.ini", list + cfg);
    }
    // This hook does not log, so the log holds nothing but the thread entries built below.
    devices_.connect = [](int) { return false; };

    MainCore_StartMonitoring();

    EXPECT_EQ(static_cast<int>(aTvkCore.size()), c.records);
    std::vector<std::string> expected;
    for (int i = 0; i < c.threads; ++i) {
        // Each thread is started right after it is created, before the next one is made.
        expected.push_back("thread " + std::to_string(i));
        expected.push_back("tvk" + std::to_string(i) + ".start");
    }
    EXPECT_EQ(log_.get(), expected);
    EXPECT_TRUE(contains(journal(), "HW Tarvo Set : " + std::to_string(c.records) + " , active : " +
                                        std::to_string(c.records) + " , connected : 0\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadCountTest,
                         ::testing::Values(ThreadCase{0, 0, 0, 1}, ThreadCase{19, 0, 19, 1}, ThreadCase{20, 0, 20, 2},
                                           ThreadCase{40, 10, 30, 3}));

// A failed step of the start is reported and the start goes on: the collector never runs
// with its workplaces unconnected and no device thread.
struct StepFailCase {
    // Becomes the suffix of the test name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    const char* step;  // as the reports name it
    bool share;        // the copy to the share folder fails; else the connection of Lis 1
};

class StepFailTest : public MonitorTest, public ::testing::WithParamInterface<StepFailCase> {};

TEST_P(StepFailTest, FailureIsReportedAndTheWorkplacesAreStillConnected) {
    const StepFailCase& c = GetParam();
    if (c.share) {
        ShareDataSw = true;
        BakDataDir.clear();  // the copy to the share folder has nowhere to go
    } else {
        // An exception differs from a returned false, which is an ordinary failed connection: it
        // would leave the whole start if the step did not catch it.
        devices_.connect = [](int) -> bool { throw std::runtime_error("socket"); };
    }

    MainCore_StartMonitoring();

    // The same text is expected in three places: the error log, the journal and a red screen line.
    const std::string text = std::string("MainCore_StartMonitoring ") + c.step;
    EXPECT_TRUE(contains(errLog(), text)) << errLog();
    EXPECT_TRUE(contains(journal(), text));
    EXPECT_TRUE(screenHas(screen(), text, clScrRed));
    EXPECT_TRUE(log_.has("tvk0.start"));
    // The throwing hook logs nothing, so "connect 0" appears only in the share case, where the
    // fixture's hook is still in place.
    EXPECT_EQ(log_.has("connect 0"), c.share);
    // Software comes after Lis 1 in the table, so this shows that the failure of one workplace did
    // not end the work on the later ones.
    EXPECT_TRUE(tvk("Software").ConnectOK);
    EXPECT_TRUE(contains(journal(), "connected : 1\r\n"));
    EXPECT_TRUE(contains(journal(), cp("Sledování spustěno")));
}

INSTANTIATE_TEST_SUITE_P(Cases, StepFailTest,
                         ::testing::Values(StepFailCase{"ShareFolder", "IniFilesToShareDir", true},
                                           StepFailCase{"OneWorkplace", "TryConnect Lis 1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonitorTest, DiscoveryRunsOnlyForWorkplacesAddressedByMac) {
    for (bool byMac : {false, true}) {
        SCOPED_TRACE(byMac);
        IpOrMac = !byMac;
        AppCore_Free();  // the previous round's engine
        // Opened only after the release, because the engine's end leaves IniFiGl empty, as the
        // stop test checks.
        IniFiGl = std::make_unique<plat::IniFile>(CfgGlobDirX + "Kordel.ini");
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
        registerModules();
        CoreModuleCreate(TCoreModuleId::UdpLnx);
        // The cast is unchecked and relies on registerModules having supplied a FakeModule under
        // this id.
        auto* lnx = static_cast<enginetest::FakeModule*>(CoreModule(TCoreModuleId::UdpLnx));
        // The log keeps growing over both rounds, so only entries added from here on are judged.
        const size_t before = log_.get().size();

        MainCore_StartMonitoring();

        std::string calls;
        auto all = log_.get();
        for (size_t i = before; i < all.size(); ++i) calls += all[i] + "|";
        std::string pauses;
        // Twenty pauses of 100 ms make 2 seconds of waiting for answers between the search and the
        // first connection, well within the 5 seconds of the deadline.
        for (int i = 0; i < 20; ++i) pauses += "pause 100|";
        // Joining the entries with a bar makes one substring search prove that the calls follow
        // each other with nothing in between. Comparing with byMac also demands that the sequence
        // is absent when addressing by IP.
        EXPECT_EQ(contains(calls, "UdpLnx.deadline|UdpLnx.search|" + pauses + "connect 0|"), byMac) << calls;
        EXPECT_EQ(contains(calls, "UdpLnx"), byMac);
        if (byMac) {
            // The faked pauses do not move the clock, so Now() still gives the time from which the
            // deadline was set.
            EXPECT_EQ(lnx->deadline_, IncMilliSecond(Now(), 5000));
        }
    }
}

TEST_F(MonitorTest, DatabaseConnectionResultIsShown) {
    DataToDB = true;
    CfgNameDB = tmp_.file("Tarvex.udl");
    // An SQLite file opens; one in a missing folder does not (and starts the retry hold-off, so
    // it comes last).
    for (const char* file : {"tarvex.sqlite", "missing/folder/tarvex.sqlite"}) {
        SCOPED_TRACE(file);
        // The expected result is derived from the path, so a file added to the list opens unless
        // its path contains "missing".
        const bool opens = !contains(file, "missing");
        AppCore_Free();
        IniFiGl = std::make_unique<plat::IniFile>(CfgGlobDirX + "Kordel.ini");
        IniFiCore = std::make_unique<plat::IniFile>(CfgGlobDirX + "Quillon.ini");
        ASSERT_TRUE(WriteDataLinkFile(CfgNameDB, TDataLink{"SQLite", tmp_.file(file), {}, {}, {}}));
        dmDbAdoGlob = new TdmDbAdoGlob();
        DbConNextTry = 0.0;  // no hold-off left by an earlier failure
        MainCore_StartMonitoring();
        auto lines = screen();
        if (opens) {
            EXPECT_TRUE(screenHas(lines, cp("\t Připojen k databázi"), clScrGreen));
        } else {
            EXPECT_TRUE(screenHas(lines, cp("\t Chyba při připojování k databázi"), clScrRed));
        }
    }
    AppCore_Free();
    // The hold-off is a global and would otherwise carry the failure of the last round into later
    // tests of the same process.
    DbConNextTry = 0.0;
}

TEST_F(MonitorTest, StopEndsTheTimerThreadAndItsEndReleasesTheEngine) {
    // The fake has no loop of its own, so the test sets CoreTimerThrOn by hand and later reports
    // the end of the loop itself.
    CoreTimerThr = std::make_unique<FakeThread>("timer", log_);
    MainCore_StartMonitoring();
    CoreTimerThrOn = true;

    MainCore_StopMonitoring();

    EXPECT_FALSE(CoreTimerThrOn);
    EXPECT_TRUE(log_.has("timer.terminate"));
    EXPECT_TRUE(contains(journal(), cp("----------- Sledování zastaveno ------------")));
    EXPECT_FALSE(aTvkCore.empty());  // released only when the timer thread's loop has ended

    CoreTimerThrLoopEnded();
    // Pending events are processed before the tables are checked, so a release that is queued to
    // the event loop has been carried out by then.
    QCoreApplication::processEvents();
    EXPECT_TRUE(aTvkCore.empty());
    EXPECT_TRUE(aTvkThr.empty());
    // Both entries are required: the device thread is told to end and is also waited for.
    EXPECT_TRUE(log_.has("tvk0.terminate"));
    EXPECT_TRUE(log_.has("tvk0.wait"));
    EXPECT_EQ(IniFiGl, nullptr);
}

TEST_F(MonitorTest, StartIsServedBeforeStopAndNeverAgainAfterIt) {
    std::vector<std::string> sections;
    // Stands in for the timer's measuring wrapper. It has to call the step, since the work of the
    // tick happens only inside it.
    TCoreTimedSection timed = [&](const char* name, const std::function<void()>& step) {
        sections.push_back(name);
        step();
    };
    StartMonitoringGo = StopMonitoringGo = true;
    EXPECT_FALSE(MonitorSttTick(timed));  // start-up not finished
    EXPECT_TRUE(sections.empty());

    // Both requests are pending, and each tick serves one: the first goes from 0 to 2 by starting,
    // the second from 2 to 4 by stopping. The stop request therefore has to survive the first
    // tick.
    MonitorStt = 0;
    EXPECT_FALSE(MonitorSttTick(timed));
    EXPECT_EQ(MonitorStt, 2);
    EXPECT_TRUE(StopMonitoringGo);
    EXPECT_FALSE(MonitorSttTick(timed));
    EXPECT_EQ(MonitorStt, 4);
    EXPECT_EQ(sections, (std::vector<std::string>{"MainCore_StartMonitoring", "MainCore_StopMonitoring"}));

    // State 4 is final: the new request is cleared without running a step, so the number of
    // sections stays at 2.
    StartMonitoringGo = true;
    EXPECT_FALSE(MonitorSttTick(timed));
    EXPECT_EQ(MonitorStt, 4);
    EXPECT_FALSE(StartMonitoringGo);
    EXPECT_EQ(sections.size(), 2u);

    MonitorStt = 2;
    EXPECT_TRUE(MonitorSttTick(timed));  // running, nothing to change: the running work follows
}

TEST_F(MonitorTest, UnreadableStateFileIsReportedAndCounted) {
    // An empty pointer takes the place of a state file that could not be opened; the restore has
    // to report it without using it.
    IniFiCore.reset();
    ActWorkRestoreFromIni();
    EXPECT_TRUE(screenHas(screen(), L_Pozor + " - " + L_NeCistSoubor + "Quillon.ini", clScrRed));
    EXPECT_EQ(FatalErrCnt, 1);
}

TEST_F(MonitorTest, StoredWorkNoteCannotForgeKeys) {
    TWorkInPlaceRec w;
    w.WorkID = 3;
    w.Tvk = "Lis 1";
    // Written as it is, the line break would turn "WorkEnd=1" into a key of its own, and the work
    // would be read back as ended. CR and LF each become one space, hence the two spaces expected
    // below.
    w.NoteArr = {"konec\r\nWorkEnd=1"};
    aWorkInPlace = {w};
    AddWorkInPlaceToIni(0);
    // A second reader on the same path shows that the values have reached the file. The section is
    // numbered 0, not by the WorkID 3.
    plat::IniFile ini(CfgGlobDirX + "Quillon.ini");
    EXPECT_EQ(ini.ReadString("WorkInPlaceID - 0", "WorkEnd", "?"), "0");
    EXPECT_EQ(ini.ReadString("WorkInPlaceID - 0", "Note0", ""), "konec  WorkEnd=1");
    EXPECT_EQ(ini.ReadInteger("Glob", "WorkInPlaceLen", 0), 1);
}

// ---- Analog inputs ----

std::unique_ptr<TSorel6Measure> chain(std::initializer_list<std::vector<uint16_t>> values) {
    // Builds a linked list of measurements, one for each inner list. Each element owns the next
    // one through NextMeasure while PrevMeasure only points back, so destroying the returned head
    // frees the whole chain. With no values the result is null.
    std::unique_ptr<TSorel6Measure> head;
    TSorel6Measure* tail = nullptr;
    for (const auto& v : values) {
        auto m = std::make_unique<TSorel6Measure>();
        m->Status = 0xFF;
        for (uint16_t raw : v) m->Inputs.push_back({1, 0, raw, 0.0});
        // Taken before the move, because m is empty after either branch.
        TSorel6Measure* p = m.get();
        if (tail) {
            m->PrevMeasure = tail;
            tail->NextMeasure = std::move(m);
        } else {
            head = std::move(m);
        }
        tail = p;
    }
    return head;
}

TEST_F(MonitorTest, AnalogInputSwitchesAtItsThresholdsAndCountsSwitchingsOn) {
    struct Case {
        uint16_t hi, lo;
        std::vector<uint16_t> values;
        std::vector<bool> states;
        int count;
    };
    // In the first case 1005 lies between the thresholds and keeps the state, 1011 switches on,
    // 999 switches off and the last 1011 switches on again, so the count is 2. In the second, 950
    // is above Hi but below Lo and ends as off; only 1100 switches on, so the count is 1.
    const Case cases[] = {
        {1010, 1000, {1005, 1011, 1005, 999, 1011}, {false, true, true, false, true}, 2},
        // Hi below Lo: the test against Lo comes later and wins.
        {900, 1000, {800, 950, 1100, 950}, {false, false, true, false}, 1},
    };
    for (const Case& c : cases) {
        // A new record for each case, so that state and count start afresh; the reference from the
        // previous round is no longer valid after this.
        aTvkCore.clear();
        TModulRec& r = aTvkCore.emplace_back();
        r.ConnectOK = true;
        r.UlvarIn[1].Hi = c.hi;
        r.UlvarIn[1].Lo = c.lo;
        TUlvarRcvObj rcv(0, nullptr);
        std::vector<bool> states;
        for (uint16_t v : c.values) {
            // The first value of a measurement goes to UlvarIn[1], as the inputs are numbered from
            // 1 there. The short second measurement must change nothing, which the later check of
            // LastVal confirms.
            rcv.Meri(chain({{v, 0, 0, 0}, {1, 2}}));  // the second record has too few inputs
            states.push_back(r.UlvarIn[1].NewState);
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(r.UlvarIn[1].Count, c.count);
        EXPECT_EQ(r.UlvarIn[1].LastVal, c.values.back());
    }
    // Each change of state is one screen line of the workplace.
    ASSERT_EQ(win_.lines.size(), 5u);
    // The five lines are three changes in the first case (on, off, on) and two in the second (on,
    // off). The first line already carries the count 1, so the switching is counted before it is
    // shown.
    EXPECT_EQ(win_.lines[0].text, "1011");
    EXPECT_EQ(win_.lines[0].counter, 1);
    EXPECT_EQ(win_.lines[0].newState, 1);
    EXPECT_EQ(win_.lines[0].oldState, 0);
    EXPECT_EQ(win_.lines[0].input, 1);
}

TEST_F(MonitorTest, MeasurementsOfAnUnconnectedOrUnknownWorkplaceAreIgnored) {
    aTvkCore.clear();
    TModulRec& r = aTvkCore.emplace_back();
    // Index 0 exists but has no ConnectOK, 1 lies just past the end of the table and -1 before its
    // start.
    for (int ndx : {0, 1, -1}) {
        TUlvarRcvObj rcv(ndx, nullptr);
        rcv.Meri(chain({{2000, 2000, 2000, 0}}));
    }
    // Still set, so no measurement has been taken over for this input.
    EXPECT_TRUE(r.UlvarIn[1].First);
    EXPECT_TRUE(win_.lines.empty());
}

}  // namespace
