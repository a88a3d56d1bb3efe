// The QuillonService program itself, in the foreground as systemd runs it: readiness and state
// through a NOTIFY_SOCKET the test listens on, Stop, Pause and Continue as signals, the unit
// file it installs, and the whole road: a real QuillonServer that stops ticking is restarted
// within the supervision's deadlines and the administrator gets mail on loopback.
#include "tests/supervision/CollectorConfig.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SmtpServer.h"

#include "supervision/MainCoreService.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {


// QuillonService as a child of the test, with its folders below `root` and a datagram socket
// standing in for systemd's notification socket.
class ServiceProcess {
public:
    // The three folder variables keep the child away from the machine's real settings.
    // NOTIFY_SOCKET is removed because the test may itself run under a service manager, whose
    // socket the child would inherit; listenNotify puts in the test's own. The settings folder
    // gets 0755 whatever the umask, as [Redir] does not count in a folder others can write to.
    explicit ServiceProcess(const QString& root) : root_(root) {
        proc_.setEnv("VELKARO_COMMON_APPDATA", root + "common");
        proc_.setEnv("VELKARO_LOCAL_APPDATA", root + "local");
        proc_.setEnv("VELKARO_RUNTIME_DIR", root + "run");
        proc_.unsetEnv("NOTIFY_SOCKET");
        QDir().mkpath(cfg());
        ::chmod(QFile::encodeName(cfg()).constData(), 0755);
    }
    ~ServiceProcess() {
        // The service goes first; while it lives it could start a new collector after the loop
        // below has ended the old one.
        proc_.kill();
        // A collector the killed service leaves behind.
        for (const char* cls : {"TfMainCoreServer", "TfMainCore"}) {
            const pid_t pid = static_cast<pid_t>(
                QByteArray::fromStdString(testsupport::readBytes(root_ + "run/" + cls + ".pid")).trimmed().toLongLong());
            // A pid file may be stale and its number may by now belong to a stranger. Only a
            // process whose executable is one of the two copies below root is killed; a missing
            // file gives pid 0 and is skipped.
            const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
            if (pid > 0 && (exe == root_ + "bin/QuillonServer" || exe == root_ + "fake/fake-collector")) ::kill(pid, SIGKILL);
        }
        if (sock_ >= 0) ::close(sock_);
    }
    QString cfg() const { return root_ + "common/Velkaro/Tarvex/"; }
    // The collector runs from below the test's own root, so its path in /proc tells it apart from
    // any other collector on the machine.
    QString fake() const { return suptest::fakeCollectorCopy(root_ + "fake"); }
    QString quillonServer() const { return suptest::programCopy(suptest::quillonServerPath(), root_ + "bin"); }
    // One file for each day: on 15 March 2024 the name is Log_240315.txt.
    QString dayLogPath() const { return cfg() + "Service/Log_" + QDate::currentDate().toString("yyMMdd") + ".txt"; }
    QString dayLog() const { return plat::AnsiToWide(testsupport::readBytes(dayLogPath())); }
    // Adds what has arrived to all earlier output and decodes the whole again, so a character
    // whose bytes were split between two reads still comes out right, and earlier text stays
    // searchable.
    QString output() { return QString::fromLocal8Bit(out_ += proc_.readAvailable()); }
    void setEnv(const QString& name, const QString& value) { proc_.setEnv(name, value); }

    // Must be called before start, since the child gets its environment when it is started. False
    // means that there is no socket to listen on.
    bool listenNotify() {
        const QByteArray path = QFile::encodeName(root_ + "notify");
        sock_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // A path as long as sun_path would leave no room for the closing zero byte; the structure
        // is zeroed above, so a shorter path is terminated without further work.
        if (sock_ < 0 || static_cast<size_t>(path.size()) >= sizeof a.sun_path) return false;
        std::memcpy(a.sun_path, path.constData(), static_cast<size_t>(path.size()));
        if (::bind(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
        proc_.setEnv("NOTIFY_SOCKET", QString::fromLocal8Bit(path));
        return true;
    }
    bool start(const QStringList& args = {}) {
        return proc_.start(suptest::quillonServicePath(), args, {}, testsupport::ChildProcess::Output::Merged);
    }
    void signal(int sig) { proc_.signal(sig); }
    qint64 pid() const { return proc_.pid(); }
    // Waits (at most ms) for a notification that contains text; every one received is kept.
    bool waitNotify(const QString& text, int ms) {
        // Notes received before the call count as well, so a text that was sent earlier is found
        // at once. The notes are searched before the time is checked, which means that whatever
        // the last receive brought is still looked at.
        QElapsedTimer t;
        t.start();
        for (;;) {
            for (const QString& n : notes)
                if (n.contains(text)) return true;
            if (t.elapsed() > ms) return false;
            receive(50);
        }
    }
    // Waits for the end of the program, reading its notifications meanwhile (as the service
    // manager does: a full socket would hold the sender).
    bool waitExit(int ms, int& code) {
        QElapsedTimer t;
        t.start();
        // Waits in slices of 50 ms so that the pipe and the socket are emptied in between. On a
        // timeout the program is left running and code is not touched.
        while (!proc_.waitFinished(50)) {
            out_ += proc_.readAvailable();  // a full pipe would hold the program too
            if (t.elapsed() > ms) return false;
            receive(0);
        }
        // Datagrams sent just before the end stay in the test's socket, so waitNotify can still
        // find them after the program has gone.
        code = proc_.exitCode();
        return true;
    }
    std::vector<QString> notes;

private:
    // Waits up to waitMs for the first datagram only, then takes whatever else is queued without
    // waiting. Each recv gives one whole notification, cut at 4096 bytes. Without a socket the
    // loop is skipped, so waitExit also works for a service started without listenNotify.
    void receive(int waitMs) {
        pollfd p{sock_, POLLIN, 0};
        while (sock_ >= 0 && ::poll(&p, 1, waitMs) == 1) {
            char buf[4096];
            const ssize_t n = ::recv(sock_, buf, sizeof buf, 0);
            if (n <= 0) break;
            notes.push_back(QString::fromUtf8(buf, static_cast<int>(n)));
            waitMs = 0;
        }
        QCoreApplication::processEvents();
    }

public:
private:
    QString root_;
    testsupport::ChildProcess proc_;
    QByteArray out_;
    int sock_ = -1;
};

// The pid written in a collector's pid file; 0 when there is none.
qint64 pidInFile(const QString& path) { return QByteArray::fromStdString(testsupport::readBytes(path)).trimmed().toLongLong(); }

// A child of `parent` that runs `program`, other than `except`; 0 while there is none. This is
// the moment the supervision starts a collector, however long the collector then needs to start.
qint64 childRunning(qint64 parent, const QString& program, qint64 except) {
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 pid = name.toLongLong();
        // Entries of /proc that are not processes, such as "meminfo", convert to 0 and are passed
        // over.
        if (pid <= 0 || pid == except) continue;
        const QByteArray stat = QByteArray::fromStdString(testsupport::readBytes("/proc/" + name + "/stat"));
        // The program name stands in parentheses and may itself hold blanks or a parenthesis, so
        // the split begins behind the last one: "123 (a b) S 45 ..." gives "S" and "45", the
        // parent. If the process has ended meanwhile, the text is empty, the split gives a single
        // field and the entry is skipped.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');  // state, ppid, ...
        // The executable is compared too because a child between fork and exec still shows the
        // service's own program.
        if (fields.size() > 1 && fields[1].toLongLong() == parent &&
            QFile::symLinkTarget("/proc/" + name + "/exe") == program)
            return pid;
    }
    return 0;
}

// Waits on real time, since the service is another process that the test's clock cannot move. The
// condition runs once per round and may have side effects, such as storing a pid or collecting
// mail. Events are processed between rounds to keep helpers inside the test process working.
template <typename Cond>
bool waitReal(Cond cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

class ServiceProgramTest : public ::testing::Test {
protected:
    testsupport::TempDir tmp_;
    QString root() const { return tmp_.path(); }
    // One pid per line in the order of the starts, over the whole test: after a restart the list
    // has two entries, not one. No file means no start.
    std::vector<qint64> starts() const {
        std::vector<qint64> pids;
        for (const QByteArray& l : QByteArray::fromStdString(testsupport::readBytes(root() + "starts.txt")).split('\n'))
            if (!l.isEmpty()) pids.push_back(l.toLongLong());
        return pids;
    }
    // The mode is set to 0644 because [Redir] is refused in a file that others can change. A
    // failed ASSERT_TRUE leaves only this helper; the test itself runs on, already marked as
    // failed.
    void writeIni(ServiceProcess& s, const std::string& text) {
        const QString path = s.cfg() + "QuillonService.ini";
        ASSERT_TRUE(testsupport::writeBytes(path, text));
        ::chmod(QFile::encodeName(path).constData(), 0644);
    }
    // Settings that start tools/fake-collector as the collector.
    void fakeCollector(ServiceProcess& s) {
        // SvcStartServer=1 selects QuillonServer rather than Quillon, and [Redir] puts the fake in
        // its place.
        writeIni(s, "[Inspektor]\r\nInspPort=" + std::to_string(suptest::freePort()) +
                        "\r\nStartCoreTout=30\r\nSvcStartServer=1\r\n[Redir]\r\nQuillonServer=" +
                        s.fake().toStdString() + "\r\n");
        // The variable is set for the service and reaches the fake by inheritance. It gives the
        // window class to hold and the file that starts() reads.
        s.setEnv("VELKARO_FAKE_CORE", "class=TfMainCoreServer;log=" + root() + "starts.txt");
    }
};

TEST_F(ServiceProgramTest, ReadyOnlyAfterTheStartAndSignalsPauseContinueAndStopIt) {
    ServiceProcess svc(root());
    fakeCollector(svc);
    ASSERT_TRUE(svc.listenNotify());
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(svc.waitNotify("READY=1", 10000)) << svc.output().toStdString();
    // Readiness comes from the service but the entry from the collector itself, which may still be
    // starting, so the entry needs its own wait.
    ASSERT_TRUE(waitReal([&] { return starts().size() == 1; }, 5000));
    const pid_t first = static_cast<pid_t>(starts()[0]);

    svc.signal(SIGUSR1);
    ASSERT_TRUE(svc.waitNotify("STATUS=Pozastaveno", 10000)) << svc.dayLog().toStdString();
    // Signal 0 only asks whether the pid exists, and it still succeeds for a child that has ended
    // but was not waited for. A failure thus shows that the service collected its child.
    EXPECT_TRUE(waitReal([&] { return ::kill(first, 0) != 0; }, 5000));  // ended and reaped
    EXPECT_TRUE(svc.dayLog().contains(U("Program QuillonService byl pozastaven")));

    svc.signal(SIGUSR2);
    ASSERT_TRUE(svc.waitNotify(U("STATUS=Sledování běží"), 10000));
    ASSERT_TRUE(waitReal([&] { return starts().size() == 2; }, 5000));
    const pid_t second = static_cast<pid_t>(starts()[1]);

    svc.signal(SIGTERM);
    EXPECT_TRUE(svc.waitNotify("STOPPING=1", 10000));
    int code = -1;
    ASSERT_TRUE(svc.waitExit(20000, code));
    EXPECT_EQ(code, 0) << svc.dayLog().toStdString();
    // No wait here: the service has to end its collector before it exits itself.
    EXPECT_NE(::kill(second, 0), 0);
    EXPECT_TRUE(suptest::inOrder(svc.dayLog(), {"ServiceStart", "ServicePause", "ServiceContinue", "ServiceStop",
                                           U("Program QuillonServer byl ukončen")}));
}

TEST_F(ServiceProgramTest, ARefusedStartEndsTheProgramWithoutReadiness) {
    ServiceProcess svc(root());
    fakeCollector(svc);
    ASSERT_TRUE(svc.listenNotify());
    // A collector already runs (started by hand): the service will not start a second one.
    testsupport::ChildProcess running;
    // Both must share the runtime folder, where a collector's pid file is named after its window
    // class; with another folder the service would not notice this one.
    running.setEnv("VELKARO_RUNTIME_DIR", root() + "run");
    // Logs to a file of its own, so that starts.txt stays absent unless the service starts a
    // collector after all.
    running.setEnv("VELKARO_FAKE_CORE", "class=TfMainCoreServer;log=" + root() + "byhand.txt");
    ASSERT_TRUE(running.start(svc.fake(), {}));
    // Starting the service before the collector is up would be a race, and the start might not be
    // refused.
    ASSERT_TRUE(waitReal([&] { return testsupport::fileExists(root() + "byhand.txt"); }, 5000));

    ASSERT_TRUE(svc.start());
    int code = -1;
    ASSERT_TRUE(svc.waitExit(20000, code));
    EXPECT_EQ(code, 1);
    // The program has ended, so nothing new can arrive; the short wait only collects what is still
    // queued.
    EXPECT_FALSE(svc.waitNotify("READY=1", 100));
    EXPECT_TRUE(svc.waitNotify(U("STATUS=Službu se nepodařilo spustit"), 1000));
    EXPECT_TRUE(svc.dayLog().contains(U("Zavřete QuillonServer a spusťte znovu")));
    EXPECT_TRUE(svc.dayLog().contains("ServiceStart error"));
    EXPECT_TRUE(starts().empty());
    running.kill();
}

// Started by hand (no service manager listens), the service says on its console what it writes
// to its day log: its start, a refused start with every reason and the file, pause and stop.
TEST_F(ServiceProgramTest, InTheForegroundTheConsoleSaysWhatTheDayLogSays) {
    {
        // The block ends this service, with its destructor, before the second one uses the same
        // folders.
        ServiceProcess refused(root());
        // InspPort is present but no number and is reported as bad; the other two are absent and
        // reported as missing. All three must appear in one run, so that the administrator need
        // not mend them one at a time.
        writeIni(refused, "[Inspektor]\r\nInspPort=abc\r\n");
        ASSERT_TRUE(refused.start({"--foreground"}));
        int code = -1;
        ASSERT_TRUE(refused.waitExit(20000, code));
        EXPECT_EQ(code, 1);
        const QString out = refused.output();
        EXPECT_TRUE(suptest::inOrder(out, {U("Chybná hodnota InspPort=abc"), U(" Chybí hodnota StartCoreTout"),
                                           U(" Chybí hodnota SvcStartServer"), U("Chyba při načítání nastavení z :"),
                                           refused.cfg() + "QuillonService.ini", "ServiceStart error"}))
            << out.toStdString();
    }
    // At the end each line of the day log is looked up in the second service's output. Lines of
    // the refused start would be in the same file but not in that output.
    QFile::remove(root() + "common/Velkaro/Tarvex/Service/Log_" + QDate::currentDate().toString("yyMMdd") + ".txt");
    ServiceProcess svc(root());
    fakeCollector(svc);
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(waitReal([&] { return starts().size() == 1; }, 10000)) << svc.output().toStdString();
    svc.signal(SIGUSR1);
    ASSERT_TRUE(waitReal([&] { return svc.output().contains(U("Program QuillonService byl pozastaven")); }, 10000))
        << svc.output().toStdString();
    svc.signal(SIGTERM);
    int code = -1;
    ASSERT_TRUE(svc.waitExit(20000, code));
    EXPECT_EQ(code, 0);
    const QString out = svc.output();
    EXPECT_TRUE(suptest::inOrder(out, {"ServiceStart", U("QuillonService spuštěn v účtu : "), "ServicePause",
                                       U("Program QuillonService byl pozastaven"), "ServiceStop"}))
        << out.toStdString();
    // Line for line what the day log holds, without its CR.
    for (const QString& line : svc.dayLog().split("\r\n", Qt::SkipEmptyParts))
        EXPECT_TRUE(out.contains(line + "\n")) << line.toStdString();
}

// Where systemctl cannot install the unit (a machine without systemd), nothing stays behind and
// the foreground mode is named.
TEST_F(ServiceProgramTest, InstallThatSystemdRefusesRemovesTheUnitAndNamesTheForegroundMode) {
    ServiceProcess svc(root());
    svc.setEnv("VELKARO_SYSTEMD_DIR", root() + "systemd");
    // A command that fails whatever its arguments are, which stands for a systemctl that cannot do
    // its work.
    svc.setEnv("VELKARO_SYSTEMCTL", "/bin/false");
    QDir().mkpath(root() + "systemd");
    ASSERT_TRUE(svc.start({"--install"}));
    int code = -1;
    ASSERT_TRUE(svc.waitExit(20000, code));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(testsupport::fileExists(root() + "systemd/QuillonService.service"));
    const QString out = svc.output();
    EXPECT_TRUE(out.contains(root() + "systemd/QuillonService.service")) << out.toStdString();
    EXPECT_TRUE(out.contains(suptest::quillonServicePath() + " --foreground")) << out.toStdString();
}

TEST_F(ServiceProgramTest, InstallWritesAndEnablesTheUnitAndUninstallRemovesIt) {
    ServiceProcess svc(root());
    svc.setEnv("VELKARO_SYSTEMD_DIR", root() + "systemd");
    svc.setEnv("VELKARO_SYSTEMCTL", QString(VELKARO_FIXTURES) + "/supervision/systemctl-recorder");
    svc.setEnv("SYSTEMCTL_LOG", root() + "systemctl.log");
    QDir().mkpath(root() + "systemd");
    ASSERT_TRUE(svc.start({"--install"}));
    int code = -1;
    ASSERT_TRUE(svc.waitExit(20000, code));
    EXPECT_EQ(code, 0) << svc.output().toStdString();
    const std::string unit = testsupport::readBytes(root() + "systemd/QuillonService.service");
    const std::string exe = suptest::quillonServicePath().toStdString();
    // The line breaks in the searched texts make sure that the entry is a whole line and not a
    // part of another one.
    EXPECT_NE(unit.find("\nType=notify\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nExecStart=\"" + exe + "\"\n"), std::string::npos) << unit;
    EXPECT_NE(unit.find("\nWorkingDirectory=" + exe.substr(0, exe.rfind('/')) + "\n"), std::string::npos);
    EXPECT_NE(unit.find("\nDescription=Quillon - Tarvex - Velkaro s.r.o.\n"), std::string::npos);
    EXPECT_NE(unit.find("\nWantedBy=multi-user.target\n"), std::string::npos);
    // The folders the service finds are those the program was installed with.
    for (const char* env : {"VELKARO_COMMON_APPDATA=", "VELKARO_LOCAL_APPDATA=", "VELKARO_RUNTIME_DIR="})
        EXPECT_NE(unit.find(std::string("\nEnvironment=\"") + env + root().toStdString()), std::string::npos)
            << env << unit;
    // The reload comes first, because systemd has to read the new unit before it can enable it.
    EXPECT_EQ(testsupport::readBytes(root() + "systemctl.log"), "daemon-reload\nenable QuillonService.service\n");

    // A second service object on the same root, as the uninstall is a separate run of the program;
    // it finds the unit the first run wrote.
    ServiceProcess again(root());
    again.setEnv("VELKARO_SYSTEMD_DIR", root() + "systemd");
    again.setEnv("VELKARO_SYSTEMCTL", QString(VELKARO_FIXTURES) + "/supervision/systemctl-recorder");
    again.setEnv("SYSTEMCTL_LOG", root() + "systemctl.log");
    ASSERT_TRUE(again.start({"--uninstall"}));
    ASSERT_TRUE(again.waitExit(20000, code));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(testsupport::fileExists(root() + "systemd/QuillonService.service"));
    // The recorder appends, so the first two lines are those of the installation. Uninstalling
    // stops and disables the unit first and reloads at the end, so that systemd forgets it.
    EXPECT_EQ(testsupport::readBytes(root() + "systemctl.log"),
              "daemon-reload\nenable QuillonService.service\ndisable --now QuillonService.service\ndaemon-reload\n");
}

TEST(ServiceUnit, PathsAreWrittenSoThatSystemdReadsThemBack) {
    // systemd expands % in a unit file, so a literal one is doubled: "100%" becomes "100%%". The
    // quote inside the quoted ExecStart gets a backslash, while WorkingDirectory is written
    // without quotes.
    const QString unit = ServiceUnitText("/opt/Velkaro 100%/bin/Quillon\"Service");
    EXPECT_TRUE(unit.contains("\nExecStart=\"/opt/Velkaro 100%%/bin/Quillon\\\"Service\"\n")) << unit.toStdString();
    EXPECT_TRUE(unit.contains("\nWorkingDirectory=/opt/Velkaro 100%%/bin\n"));
    EXPECT_FALSE(unit.contains("\nEnvironment="));
    // Environment lines appear only for the variables passed in, and the doubling of % applies to
    // their values as well.
    const QString withEnv = ServiceUnitText("/opt/bin/QuillonService", {"VELKARO_COMMON_APPDATA=/srv/data 100%"});
    EXPECT_TRUE(withEnv.contains("\nEnvironment=\"VELKARO_COMMON_APPDATA=/srv/data 100%%\"\n")) << withEnv.toStdString();
}

// ---- The whole road ----

TEST_F(ServiceProgramTest, ACollectorWhoseTicksStopIsRestartedAndTheAdministratorMailed) {
    testsupport::SmtpServer smtp;
    const QString smtpError = smtp.start();
    ASSERT_TRUE(smtpError.isEmpty()) << smtpError.toStdString();
    suptest::CollectorConfig config(root());  // the same common folder as the service's
    ServiceProcess svc(root());
    // The port is the one the real collector was configured with, otherwise the two would never
    // meet. InspAutoRestartSw=0 rules out the daily restart, which could otherwise fall into the
    // measured time.
    writeIni(svc, "[Inspektor]\r\nInspPort=" + std::to_string(config.inspPort) +
                      "\r\nStartCoreTout=30\r\nErrToAdminEml=1\r\nSvcStartServer=1\r\nIdleCloseToAdminEml=1\r\n"
                      "IdleReOpenToAdminEml=1\r\nInspAutoRestartSw=0\r\n"
                      "[Eml]\r\nServerName=127.0.0.1\r\nSMTPport=" +
                      std::to_string(smtp.port("plain")) +
                      "\r\nEmlFrom=quillonservice@example.test\r\nEmlTo=spravce@example.test\r\n"
                      "EmlSubj=Kontrola\r\nEmlBody=Hlaseni\r\nAuthentication=0\r\nEmlSslOn=0\r\n"
                      "[Redir]\r\nQuillonServer=" +
                      svc.quillonServer().toStdString() + "\r\n");
    ASSERT_TRUE(svc.listenNotify());
    ASSERT_TRUE(svc.start());
    ASSERT_TRUE(svc.waitNotify("READY=1", 10000)) << svc.output().toStdString();
    const QString pidFile = root() + "run/TfMainCoreServer.pid";
    ASSERT_TRUE(waitReal([&] { return svc.dayLog().contains(U("QuillonServer přihlášen")) && svc.dayLog().contains(" ."); },
                         30000))
        << svc.dayLog().toStdString() << svc.output().right(3000).toStdString();
    const qint64 first = pidInFile(pidFile);
    ASSERT_GT(first, 0);

    // The collector hangs: its ticks stop.
    ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGSTOP), 0);
    QElapsedTimer sinceStop;
    sinceStop.start();
    qint64 second = 0;
    // Looks for the new process among the service's children and leaves out the frozen one, which
    // is still a child until it is ended. The pid file would show the change only later, once the
    // new collector is up, and would lengthen the measured time.
    ASSERT_TRUE(waitReal([&] { return (second = childRunning(svc.pid(), svc.quillonServer(), first)) > 0; }, 30000))
        << svc.dayLog().toStdString();
    const qint64 restartedAfter = sinceStop.elapsed();
    // 1.8 s until a tick is missing, 5 s before the close request, 3 s until the process is
    // ended, 3 s until it is started again, each noticed by a pass of 300 ms; the last tick came
    // up to a second before the stop.
    EXPECT_GE(restartedAfter, 11000);
    // The four waits add up to 12.8 s. A last tick one second before the stop lowers that to 11.8
    // s, and four passes of 300 ms raise it to 14 s. The limits of 11 s and 18 s leave a margin on
    // both sides, the larger one for a slow machine.
    EXPECT_LE(restartedAfter, 18000);
    EXPECT_NE(::kill(static_cast<pid_t>(first), 0), 0);  // ended and reaped
    // Now the collector itself must come up and claim the pid file; only after that can the
    // service report that it works again.
    ASSERT_TRUE(waitReal([&] { return pidInFile(pidFile) == second; }, 30000)) << svc.dayLog().toStdString();
    ASSERT_TRUE(waitReal([&] { return svc.dayLog().contains(U("QuillonServer znovu pracuje")); }, 30000))
        << svc.dayLog().toStdString();

    std::vector<std::string> mails;
    // The result is not checked here, because the count below fails with the day log attached.
    // Each round adds the mails that have come in since the last one; the bodies arrive in base64.
    waitReal([&] {
        for (const QJsonObject& m : smtp.take())
            mails.push_back(QByteArray::fromBase64(m.value("body").toString().toLatin1()).toStdString());
        return mails.size() >= 2;
    }, 20000);
    ASSERT_EQ(mails.size(), 2u) << svc.dayLog().toStdString();
    // Sorted so that the test does not depend on the order of delivery: "nepracuje" comes before
    // "znovu".
    std::sort(mails.begin(), mails.end());
    // The text from EmlBody comes first, then the line for the event.
    EXPECT_EQ(mails[0], "Hlaseni\r\nQuillonServer nepracuje\r\n");
    EXPECT_EQ(mails[1], "Hlaseni\r\nQuillonServer znovu pracuje\r\n");

    svc.signal(SIGTERM);
    int code = -1;
    ASSERT_TRUE(svc.waitExit(30000, code)) << svc.dayLog().toStdString() << svc.output().right(3000).toStdString();
    EXPECT_EQ(code, 0) << svc.dayLog().toStdString();
    // The second collector was a child of the service, not of the test, so its end can only be
    // seen by asking for its pid until that is gone.
    EXPECT_TRUE(waitReal([&] { return ::kill(static_cast<pid_t>(second), 0) != 0; }, 10000));
    EXPECT_TRUE(svc.dayLog().contains(U("Příkaz \"TcpXmlClose\" pro ukončení QuillonServer byl odeslán")));
}

}  // namespace
