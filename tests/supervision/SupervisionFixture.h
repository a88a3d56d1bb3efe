#pragma once
// The supervision link and step against a scripted supervision server on loopback, with time
// moved by the injected clock; collectors played by tools/fake-collector (a real process that
// holds a collector pid file, optionally ignoring the close request) or by the real
// QuillonServer of the build.
#include "common/uTvgGlob.h"
#include "platform/AnsiCodec.h"
#include "platform/Process.h"
#include "platform/ProcessIdentity.h"
#include "platform/SpecialDirs.h"
#include "supervision/uInspektorProc.h"
#include "supervision/uInspektorUtils.h"
#include "supervision/udmInspCliSock.h"
#include "supervision/udmInspTimer.h"
#include "tests/support/CommonFixture.h"
#include "tests/support/Ports.h"
#include "tests/support/EventLoop.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace suptest {

inline QString binary(const char* rel) { return QString(VELKARO_BINARY_DIR) + "/" + rel; }
inline QString fakeCollectorPath() { return binary("tools/fake-collector/fake-collector"); }
// Copies of the collectors of the test's own: a supervision client refuses to start a program
// that already runs, so two runs of the tests at once must not share an executable.
inline QString programCopy(const QString& program, const QString& folder) {
    QDir().mkpath(folder);
    const QString path = folder + "/" + QFileInfo(program).fileName();
    if (!QFile::exists(path)) QFile::copy(program, path);
    return path;
}
inline QString fakeCollectorCopy(const QString& folder) { return programCopy(fakeCollectorPath(), folder); }
inline QString quillonServerPath() { return binary("collector/console/QuillonServer"); }
inline QString quillonServicePath() { return binary("supervision/QuillonService"); }

using testsupport::freeFixedPort;
using testsupport::freePort;

// The text contains the parts in this order; the first one missing in *missing.
inline bool inOrder(const QString& text, const std::vector<QString>& parts, QString* missing = nullptr) {
    qsizetype at = 0;
    for (const QString& p : parts) {
        const qsizetype i = text.indexOf(p, at);
        if (i < 0) {
            if (missing) *missing = p;
            return false;
        }
        at = i + p.size();
    }
    return true;
}

// A supervision server whose answers the test writes. Lines received from the client are kept;
// a responder may answer each one as it arrives.
class ScriptedServer {
public:
    using Responder = std::function<void(ScriptedServer&, const QByteArray& line)>;

    ScriptedServer() {
        QObject::connect(&srv_, &QTcpServer::newConnection, [this] { accept(); });
    }
    bool listen() { return srv_.listen(QHostAddress::LocalHost, 0); }
    int port() const { return srv_.serverPort(); }
    bool hasPending() const { return srv_.hasPendingConnections(); }
    bool hasPeer() const { return peer_ && peer_->state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray& bytes) {
        if (!hasPeer()) return;
        peer_->write(bytes);
        outCur += static_cast<uint64_t>(bytes.size());
    }
    // Closes the connection from the server's side.
    void drop() {
        if (peer_) peer_->disconnectFromHost();
        peer_ = nullptr;
    }
    // Lines received, with their CR LF.
    std::vector<QByteArray> lines;
    int connections = 0;
    uint64_t inCur = 0, outCur = 0;  // bytes of the current connection
    Responder responder;

private:
    void accept() {
        while (QTcpSocket* s = srv_.nextPendingConnection()) {
            peer_ = s;
            ++connections;
            inCur = outCur = 0;
            buf_.clear();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                const QByteArray b = s->readAll();
                if (s != peer_) return;
                inCur += static_cast<uint64_t>(b.size());
                buf_ += b;
                for (int cr; (cr = buf_.indexOf("\r\n")) >= 0;) {
                    const QByteArray line = buf_.left(cr + 2);
                    buf_.remove(0, cr + 2);
                    lines.push_back(line);
                    if (responder) responder(*this, line);
                }
            });
        }
    }
    QTcpServer srv_;
    QPointer<QTcpSocket> peer_;
    QByteArray buf_;
};

// The answers of a well-behaved collector to the handshake lines; ticks are sent by the test.
inline void collectorAnswers(ScriptedServer& s, const QByteArray& line, qint64 pid, const char* user = "root") {
    if (line.contains("selfname=")) s.send("<answ> <cmd selfname=\"OK\" pro=\"OK\" rst=\"OK\" /> </answ>\r\n");
    else if (line.contains("<name "))
        s.send(QByteArray("<answ> <name usr=\"") + user + "\" prg=\"QuillonServer\" svc=\"QuillonService\" /> <hndl pro=\"" +
               QByteArray::number(pid) + "\" win=\"" + QByteArray::number(pid) + "\" /> </answ>\r\n");
    else if (line.contains("<app "))
        s.send("<answ> <app lin=\"/opt/QuillonServer\" lin=\"1.0.0.1\" lin=\"root\" lin=\"2024-03-16 03:10:00\" /> </answ>\r\n");
    else if (line.contains("quit=")) s.send("<answ> <cmd quit=\"OK\" /> </answ>\r\n");
}

// The answers of the collector this client started. A real collector reports its window only
// once it holds it; the scripted one waits for the fake collector's pid file before it answers
// the handle query, so that a supervisor never acts on a collector that is still starting.
inline void startedCollectorAnswers(ScriptedServer& s, const QByteArray& line) {
    const pid_t pid = CoreProcessInfo.dwProcessId;
    if (line.contains("<name ")) {
        // Not the event loop: this runs inside the server's read handler.
        for (int i = 0; i < 1000; ++i) {
            if (plat::FindWindowProcess(WndClassCoreServer) == pid || plat::FindWindowProcess(WndClassCore) == pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    collectorAnswers(s, line, pid);
}

// Folders in a temporary folder, the clock standing at 15 March 2024 07:15:02, the supervision
// state as at program start (service flavour), a scripted server and the client socket.
class SupervisionTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        savedRun_ = qgetenv(plat::kEnvRuntimeDir);
        savedFake_ = qgetenv("VELKARO_FAKE_CORE");
        savedCommon_ = qgetenv(plat::kEnvCommonAppData);
        savedLocal_ = qgetenv(plat::kEnvLocalAppData);
        qputenv(plat::kEnvRuntimeDir, QFile::encodeName(tmp_.path() + "run"));
        // Whatever looks the folders up again (the viewer's start) stays in the test's folder.
        qputenv(plat::kEnvCommonAppData, QFile::encodeName(tmp_.path() + "appdata"));
        qputenv(plat::kEnvLocalAppData, QFile::encodeName(tmp_.path() + "appdata-local"));
        qunsetenv("VELKARO_FAKE_CORE");
        Inspektor_ResetState();
        InspIsService = true;
        InspOwnName = "QuillonService";
        InspektorViewSet(nullptr);
        LogDataDir = tmp_.path() + "Service/";
        ProgUserName = "root";
        CoreProcessInfo = {};
        CoreAppName = "QuillonServer";
        InspStartQuillonOrSrvPath.clear();
        InspStartPathRedir = false;
        InspStartRemote = false;
        LSec = LMin = -1;
        LastDay = 0;
        EmlAdmin = TEmlAccount{};
        ASSERT_TRUE(server_.listen());
        InspIpAdr = "127.0.0.1";
        InspCliPort = server_.port();
        sock_ = std::make_unique<TdmInspCliSock>();
    }
    void TearDown() override {
        sock_.reset();
        for (pid_t pid : children_) plat::KillProcess(pid);
        if (CoreProcessInfo.dwProcessId > 0) plat::KillProcess(CoreProcessInfo.dwProcessId);
        // Whatever collector still holds a window in the test's own runtime folder was started
        // for the test; a test that stopped half-way must not leave it running.
        for (const char* cls : {WndClassCore, WndClassCoreServer})
            if (const pid_t pid = plat::FindWindowProcess(cls)) plat::KillProcess(pid);
        testsupport::spinUntil([] { return Inspektor_MailRunning() == 0; });
        InspektorViewSet(nullptr);
        restoreEnv(plat::kEnvRuntimeDir, savedRun_);
        restoreEnv(plat::kEnvCommonAppData, savedCommon_);
        restoreEnv(plat::kEnvLocalAppData, savedLocal_);
        restoreEnv("VELKARO_FAKE_CORE", savedFake_);
        CommonFolderTest::TearDown();
    }
    static void restoreEnv(const char* name, const QByteArray& value) {
        if (value.isEmpty()) qunsetenv(name);
        else qputenv(name, value);
    }

    // Waits until the link has nothing in flight: connections accepted, every byte sent by one
    // side read by the other.
    void settle() {
        testsupport::spinUntil([&] {
            if (server_.hasPending() || sock_->Connecting()) return false;
            if (!ConnectOkOn || !server_.hasPeer()) return true;
            return server_.inCur == sock_->BytesSent() && sock_->BytesReceived() == server_.outCur;
        });
    }
    // One supervision pass after the clock moved on.
    void pass(int ms = 300) {
        settle();
        clock_.advanceMs(ms);
        InspTimerProc();
        settle();
    }
    // Passes of 300 ms until cond holds; false when it did not within maxPasses.
    template <typename Cond>
    bool passUntil(Cond cond, int maxPasses = 400) {
        for (int i = 0; i < maxPasses; ++i) {
            if (cond()) return true;
            pass();
        }
        return cond();
    }
    // A tick line for the current second of the clock.
    void tick(int wri = 0) {
        int h, m, s, ms;
        DecodeTime(Now(), h, m, s, ms);
        QByteArray line = "<tick sec=\"" + QByteArray::number(s).rightJustified(2, '0') + "\"";
        if (wri > 0) line += " wri=\"" + QByteArray::number(wri) + "\"";
        server_.send(line + " />\r\n");
    }

    QString fake() const { return fakeCollectorCopy(tmp_.path() + "fake"); }
    // The collector is played by tools/fake-collector, started by the code under test; onClose is
    // what it does with the close request ("ignore", "linger"; empty: it ends).
    void useFakeCollector(const char* onClose, const QString& windowClass = "TfMainCoreServer") {
        QString opts = "class=" + windowClass + ";log=" + tmp_.path() + "starts.txt";
        if (*onClose) opts += QString(";term=") + onClose;
        qputenv("VELKARO_FAKE_CORE", opts.toLocal8Bit());
        InspStartQuillonOrSrvPath = fake();
    }
    void useFakeCollector(bool ignoreTerm, const QString& windowClass = "TfMainCoreServer") {
        useFakeCollector(ignoreTerm ? "ignore" : "", windowClass);
    }
    // Starts a fake collector here (not as the code under test's child) and waits for its pid file.
    pid_t startFake(const QString& windowClass, bool ignoreTerm = false) {
        const QByteArray saved = qgetenv("VELKARO_FAKE_CORE");
        qputenv("VELKARO_FAKE_CORE", ("class=" + windowClass + (ignoreTerm ? ";term=ignore" : "")).toLocal8Bit());
        const pid_t pid = plat::SpawnProcess(fake(), {}, {});
        restoreEnv("VELKARO_FAKE_CORE", saved);
        if (pid > 0) {
            children_.push_back(pid);
            testsupport::spinUntil([&] { return plat::FindWindowProcess(windowClass) == pid; });
        }
        return pid;
    }
    // Pids the fake collectors wrote as they started.
    std::vector<qint64> starts() const {
        std::vector<qint64> pids;
        for (const QByteArray& l : QByteArray::fromStdString(testsupport::readBytes(tmp_.path() + "starts.txt")).split('\n'))
            if (!l.isEmpty()) pids.push_back(l.toLongLong());
        return pids;
    }
    bool waitStarts(size_t n) {
        return testsupport::spinUntil([&] { return starts().size() >= n; });
    }
    // The service's day log as text.
    QString log() const { return plat::AnsiToWide(testsupport::readBytes(ServiceLogPath())); }
    static bool inOrder(const QString& text, const std::vector<QString>& parts, QString* missing = nullptr) {
        return suptest::inOrder(text, parts, missing);
    }
    // Brings the link to "identified and ticking" with the given collector pid.
    void handshake(qint64 pid) {
        server_.responder = [pid](ScriptedServer& s, const QByteArray& l) { collectorAnswers(s, l, pid); };
        InspSockReConectTime = Now();
        ASSERT_TRUE(passUntil([&] { return Inspektor_CoreWinHandle == pid && !Inspektor_AppInfoArr[3].empty(); }, 20));
        tick();
        pass(1000);
        tick();
        pass(1000);
        ASSERT_TRUE(Inspektor_TickOK);
    }

    ScriptedServer server_;
    std::unique_ptr<TdmInspCliSock> sock_;
    std::vector<pid_t> children_;

private:
    QByteArray savedRun_, savedFake_, savedCommon_, savedLocal_;
};

}  // namespace suptest
