// The link client against the real QuillonServer of the build, started by the supervision
// itself, in real time: the handshake, ticks in order, and the close over the link.
#include "tests/supervision/CollectorConfig.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <csignal>

using suptest::SupervisionTest;

namespace {


class CollectorTest : public SupervisionTest {};

TEST_F(CollectorTest, StartsIdentifiesWatchesAndClosesTheRealCollector) {
    suptest::CollectorConfig config(tmp_.path() + "q/");
    plat::SystemClock realTime;
    plat::ScopedClock scoped(realTime);
    InspIfCoreNotRunThenRestart = true;
    // The collector may start slowly on a loaded machine (under a sanitizer, many times slower):
    // periods far beyond that, so that a slow start is no missing tick nor a failed start.
    InspTickTout = 60000;
    InspBeforeTickOKCoreTout = 600;
    InspCliPort = config.inspPort;
    InspStartQuillonOrSrvPath = suptest::programCopy(suptest::quillonServerPath(), tmp_.path() + "bin");
    ProgUserName = plat::ProcessUserName();
    TdmInspTimer timer;

    ASSERT_TRUE(Inspektor_Init());
    const pid_t pid = CoreProcessInfo.dwProcessId;
    ASSERT_GT(pid, 0);
    // The first good tick may come before the collector's answer that names it.
    ASSERT_TRUE(suptest::runUntil([] { return Inspektor_TickOK && Inspektor_CoreProcessID != 0; }, 300000))
        << log().toStdString();
    EXPECT_EQ(Inspektor_CoreExeName, "QuillonServer");
    EXPECT_EQ(Inspektor_CoreProcessID, static_cast<uint32_t>(pid));
    EXPECT_EQ(Inspektor_CoreWinHandle, pid);
    EXPECT_EQ(Inspektor_CoreUserName, plat::WideToAnsi(ProgUserName));
    EXPECT_EQ(plat::FindWindowProcess("TfMainCoreServer"), pid);
    EXPECT_TRUE(InspPhasesOff());

    ASSERT_TRUE(Inspektor_SuspendProc());
    EXPECT_TRUE(suptest::runUntil([&] { return !plat::ProcessRunning(pid); }, 120000));
    EXPECT_TRUE(suptest::runUntil([&] { return log().contains(U("ukončení ověřeno")); }, 120000));
    QString missing;
    EXPECT_TRUE(inOrder(log(), {U("Spouští se : "), U("Start připojování přes TCP port : "), "Client Connect",
                                U("Spojení potvrzeno"), U("QuillonServer přihlášen"),
                                U("Příkaz \"TcpXmlClose\" pro ukončení QuillonServer byl odeslán"),
                                U("Přijato potvrzení o ukončení sledování"),
                                U("Okno QuillonServer nebylo nalezeno - ukončení ověřeno")},
                        &missing))
        << missing.toStdString() << "\n"
        << log().toStdString();
    EXPECT_FALSE(log().contains("!!!"));
}

// A collector that ends by a fault says so in its own error log, with the addresses of the
// thread that ended it, where the supervision's user finds why it had to be started again.
TEST_F(CollectorTest, ACollectorEndedByAFatalSignalLeavesTheCauseInItsErrorLog) {
    suptest::CollectorConfig config(tmp_.path() + "q/");
    plat::SystemClock realTime;
    plat::ScopedClock scoped(realTime);
    InspIfCoreNotRunThenRestart = true;
    InspCliPort = config.inspPort;
    InspStartQuillonOrSrvPath = suptest::programCopy(suptest::quillonServerPath(), tmp_.path() + "bin");
    ProgUserName = plat::ProcessUserName();
    TdmInspTimer timer;
    ASSERT_TRUE(Inspektor_Init());
    const pid_t pid = CoreProcessInfo.dwProcessId;
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(suptest::runUntil([] { return Inspektor_TickOK; }, 30000)) << log().toStdString();

    ASSERT_EQ(::kill(pid, SIGSEGV), 0);
    ASSERT_TRUE(suptest::runUntil([&] { return !plat::ProcessRunning(pid); }, 20000));
    const QString errDir = config.cfg + "Data/ErrDir/";
    std::string errLog;
    for (const QString& name : QDir(errDir).entryList({"ErrLog_*.txt"}, QDir::Files))
        errLog += testsupport::readBytes(errDir + name);
    const std::string cause = plat::WideToAnsi(QString::fromUtf8("Neočekávaný konec programu: signál 11 (SIGSEGV), poslal proces ") +
                                               QString::number(::getpid()) + QString::fromUtf8(", vlákno \"QuillonServer\""));
    EXPECT_NE(errLog.find(cause), std::string::npos) << errLog;
    EXPECT_NE(errLog.find("  #0 0x"), std::string::npos) << errLog;
}

}  // namespace
