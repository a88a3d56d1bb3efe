// QuillonServer as it is built and wired (the registration Quillon shares): codes posted over
// HTTP begin and end a run, and the supervision port's run list follows.
#include "platform/AnsiCodec.h"
#include "platform/IniFile.h"
#include "platform/SpecialDirs.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Ports.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <string>

using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::freeFixedPort;
using testsupport::iniBytes;

namespace {

// One HTTP GET; the body of the answer, empty when none came.
std::string httpGet(int port, const std::string& target) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!s.waitForConnected(5000)) return {};
    s.write(("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").c_str());
    QByteArray all;
    while (s.waitForReadyRead(10000)) all += s.readAll();
    const qsizetype body = all.indexOf("\r\n\r\n");
    return body < 0 ? std::string() : all.mid(body + 4).toStdString();
}

// A supervising client of the collector's port.
class Supervisor {
public:
    bool connect(int port) {
        sock_.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        return sock_.waitForConnected(5000);
    }
    // The answer to one request line (ticks and other lines are skipped).
    std::string ask(const std::string& elements) {
        sock_.write(("<que> " + elements + " </que>\r\n").c_str());
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            const qsizetype e = buf_.indexOf("\r\n");
            if (e >= 0) {
                const std::string line = buf_.left(e).toStdString();
                buf_.remove(0, e + 2);
                if (line.rfind("<answ>", 0) == 0) return line;
                continue;
            }
            if (sock_.waitForReadyRead(1000)) buf_ += sock_.readAll();
        }
        return {};
    }

private:
    QTcpSocket sock_;
    QByteArray buf_;
};

TEST(ProgramWiringTest, AnEndCodeEndsItsRunInTheRunningCollector) {
    TempDir tmp;
    const QString cfg = tmp.path() + "common/Velkaro/Tarvex/";
    QDir().mkpath(cfg);
    ScopedEnv common(plat::kEnvCommonAppData, tmp.path() + "common");
    ScopedEnv local(plat::kEnvLocalAppData, tmp.path() + "local");
    ScopedEnv run(plat::kEnvRuntimeDir, tmp.path() + "run");
    const int http = freeFixedPort(), insp = freeFixedPort();
    ASSERT_TRUE(testsupport::writeBytes(cfg + "Ambrel.ini",
                                        iniBytes("[Folders]\nLogDirModeStr=Common\nCoreDirSel=" + cfg.toStdString() +
                                                 "\nCoreDirOwn=" + cfg.toStdString() + "\n")));
    ASSERT_TRUE(testsupport::writeBytes(
        cfg + "Kordel.ini",
        iniBytes("[Glob]\nRunMonAuto=1\nHttpPort=" + std::to_string(http) + "\nInspPort=" + std::to_string(insp) +
                 "\n[ModuleNameList]\nA0=Lis 1\n[ModulNameCfg - Lis 1]\nSwitchActivity=1\nConMode=1\n"
                 "[ActivityNameList]\nA0=Vrtání\n[ActivityNameCfg - Vrtání]\nBeginCode=V1\nEndCode=V0\n")));

    testsupport::ChildProcess collector;
    ASSERT_TRUE(collector.start(QString(VELKARO_BINARY_DIR) + "/collector/console/QuillonServer", {}, {},
                                testsupport::ChildProcess::Output::Pipe));
    // The console tells when the supervision port listens.
    QByteArray console;
    for (QByteArray more = "-"; !console.contains("Quillon nasloucha na TCP portu") && !more.isEmpty();)
        console += more = collector.read(20000);
    ASSERT_TRUE(console.contains("Quillon nasloucha na TCP portu")) << console.toStdString();
    Supervisor s;
    ASSERT_TRUE(s.connect(insp));
    // Monitoring runs once the counters know the workplace.
    QElapsedTimer t;
    t.start();
    while (s.ask("<tvk all=\"\" />") != "<answ> <tvk all=\"1\" /> </answ>" && t.elapsed() < 20000)
        collector.readAvailable();  // the console's pipe never fills

    // The answer: the moment, then "OK" or "Error".
    auto posted = [&](const char* code) {
        const std::string body = httpGet(http, std::string("/barcode.xml?tvk=Lis$201&Text=") + code);
        return body.size() > 2 && body.compare(body.size() - 2, 2, "OK") == 0;
    };
    EXPECT_TRUE(posted("V1"));
    const std::string running = s.ask("<ppa />");
    EXPECT_EQ(running.rfind(plat::WideToAnsi(QString::fromUtf8("<answ> <ppa lin=\"1|Vrtání|Lis 1|")), 0), 0u)
        << running;
    EXPECT_TRUE(posted("V0"));
    EXPECT_EQ(s.ask("<ppa />"), "<answ> <ppa /> </answ>");

    EXPECT_EQ(s.ask("<cmd quit=\"\" />"), "<answ> <cmd quit=\"OK\" /> </answ>");
    ASSERT_TRUE(collector.waitFinished(20000));
    EXPECT_EQ(collector.exitCode(), 0);
    // The run is gone from the state file too: a restart does not bring it back.
    plat::IniFile quillon(cfg + "Quillon.ini");
    EXPECT_FALSE(quillon.SectionExists("ActWorkID - 1"));
    EXPECT_EQ(quillon.ReadInteger("Glob", "ActWorkID", -1), 1);
    EXPECT_EQ(quillon.ReadInteger("Glob", "ActLowID", -1), 1);
}

}  // namespace
