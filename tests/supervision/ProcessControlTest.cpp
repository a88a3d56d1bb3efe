// Control of the collector's process: the refusals of the start, the close request and its
// fall-backs, and the trust checks of a program that a settings file names.
#include "tests/supervision/SupervisionFixture.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using suptest::ScriptedServer;
using suptest::SupervisionTest;

namespace {


// Drives the supervision functions inside the test's own process, against fake collector processes
// and a scripted server. It judges them by the shared Insp and Inspektor globals, by the service
// log and by whether a process still lives. The first tests start a collector or see the start
// refused, the next two ask a running one to close, and the last checks which program and settings
// file may be used at all. The globals outlive a table case, so each case must put back the state,
// the log and the processes it depends on.
class ProcessControlTest : public SupervisionTest {
protected:
    void SetUp() override {
        SupervisionTest::SetUp();
        InspIfCoreNotRunThenRestart = true;
    }
    // Starts a fake collector as the code under test does: it becomes CoreProcessInfo.
    pid_t executeFake(const QString& windowClass, bool ignoreTerm = false) {
        useFakeCollector(ignoreTerm, windowClass);
        int err = 0;
        // Returns 0 when ExecuteProcess fails. The wait below wants exactly one entry in the list
        // of starts, so a caller that comes here twice must remove starts.txt in between.
        if (!ExecuteProcess(InspStartQuillonOrSrvPath, {}, {}, err, false)) return 0;
        testsupport::spinUntil([&] { return starts().size() == 1; });
        return CoreProcessInfo.dwProcessId;
    }
    bool logHas(const QString& text) const { return log().contains(text); }
};

TEST_F(ProcessControlTest, InitRefusesWhileAnotherCollectorOrTheServiceRuns) {
    struct Case {
        const char* what;
        const char* runningClass;  // a fake collector holding this window class, or nullptr
        bool runningIsStartPath;   // that process runs the start path itself
        const char* startPath;     // nullptr: the fake collector
        const char* refusal;
    } cases[] = {
        {"the service supervises", "fMainCoreSvc", false, nullptr, "Zastavte službu QuillonSvc a spusťte QuillonServer znovu"},
        {"no program at the start path", nullptr, false, "/nonexistent/QuillonServer",
         "Cesta pro spuštění QuillonServer je chybná, nebo není nastavena"},
        {"the windowed collector runs", "TfMainCore", false, nullptr, "Zavřete Quillon a spusťte znovu"},
        {"the console collector runs", "TfMainCoreServer", false, nullptr, "Zavřete QuillonServer a spusťte znovu"},
        {"the start path runs without a window", "SomethingElse", true, nullptr, " a spusťte znovu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(ServiceLogPath());
        const pid_t running = c.runningClass ? startFake(c.runningClass) : 0;
        // If the fake did not come up, Inspektor_Init would have nothing to refuse and the case
        // would fail for a misleading reason.
        if (c.runningClass) {
            ASSERT_GT(running, 0);
        }
        InspStartQuillonOrSrvPath = c.startPath ? QString(c.startPath) : fake();
        EXPECT_FALSE(Inspektor_Init());
        EXPECT_TRUE(logHas(U(c.refusal))) << log().toStdString();
        EXPECT_TRUE(logHas("Init error ???"));
        // A refusal must leave no half-made start: no pid, and MaxDateTime, the value of a step
        // that is not scheduled, as the restart time.
        EXPECT_EQ(CoreProcessInfo.dwProcessId, 0);
        EXPECT_EQ(InspAfterRestartCoreTime, MaxDateTime);
        // The class SomethingElse gives the message no program name, so the refusal has to name
        // the executable: "Zavřete ", the path of the fake, then " a spusťte znovu".
        if (c.runningIsStartPath) {
            EXPECT_TRUE(logHas(U("Zavřete ") + fake()));
        }
        // A fake left alive would be found in the next case too and could hide the refusal that
        // case is about.
        if (running) plat::KillProcess(running);
    }
    // Only watching: no start, the connection is made at once.
    InspIfCoreNotRunThenRestart = false;
    EXPECT_TRUE(Inspektor_Init());
    // Comparing times for equality works because the clock is the test's own and stands still
    // between passes.
    EXPECT_EQ(InspSockReConectTime, Now());
    EXPECT_EQ(CoreProcessInfo.dwProcessId, 0);
}

TEST_F(ProcessControlTest, InitStartsAProgramWhosePathHoldsBlanks) {
    // Blanks stand both in the folder names and in the file name, so a start that split its
    // command at blanks would not find the program.
    const QString dir = tmp_.path() + "Program Files/Velkaro Quillon/";
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(QFile::copy(fake(), dir + "Quillon Server"));
    useFakeCollector(false);
    InspStartQuillonOrSrvPath = dir + "Quillon Server";
    ASSERT_TRUE(Inspektor_Init());
    ASSERT_TRUE(waitStarts(1));
    // The pid comes from three sides: the collector's own entry, CoreProcessInfo and a search by
    // executable path. If they agree, the started process is the program itself and no shell in
    // between.
    EXPECT_EQ(starts()[0], CoreProcessInfo.dwProcessId);
    EXPECT_EQ(plat::FindProcessByExe(dir + "Quillon Server"), CoreProcessInfo.dwProcessId);
    EXPECT_EQ(InspAfterRestartCoreTime, IncMilliSecond(Now(), 1000));
    EXPECT_TRUE(logHas(U("Spouští se : ") + dir + "Quillon Server"));
}

TEST_F(ProcessControlTest, ACollectorThatTicksIsAskedToCloseOverTheLink) {
    const pid_t pid = startFake("TfMainCoreServer");
    handshake(pid);
    // True means that the request went out, not that the collector has ended; the end is verified
    // by later passes.
    ASSERT_TRUE(Inspektor_SuspendProc());
    pass();
    EXPECT_EQ(server_.lines.back(), QueQuit);
    EXPECT_TRUE(plat::ProcessRunning(pid));  // the window was not used
    EXPECT_TRUE(Inspektor_Suspended);
    // The deadline lies 5000 ms after the request and the one pass since then moved the clock by
    // 300 ms, so 4700 ms are left.
    EXPECT_EQ(MilliSecondsBetweenSigned(Now(), InspDuringRestartCoreTime), 5000 - 300);
    EXPECT_TRUE(logHas(U("Příkaz \"TcpXmlClose\" pro ukončení QuillonServer byl odeslán")));
    // The confirmation is checked against the window two seconds later.
    ASSERT_TRUE(passUntil([&] { return logHas("Pozor - okno QuillonServer nezmizelo"); }, 20));
    // The scripted server only records QueQuit, so the fake process never hears of it and keeps
    // its window. That produces the warning first; closing it here lets the repeated check find
    // the window gone.
    plat::RequestClose(pid);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !plat::ProcessRunning(pid); }));
    ASSERT_TRUE(passUntil([&] { return logHas(U("Okno QuillonServer nebylo nalezeno - ukončení ověřeno")); }, 20));
}

// Without ticks the link is not used, and the way out depends on what the collector reported
// (handle and pid) and on what this client started (CoreProcessInfo). A present window gets the
// close request, a missing one leads to ending the process, but only if it is our own. With a
// reported pid of pid + 100000 the two disagree, so the call returns false and the process lives
// on.
TEST_F(ProcessControlTest, ACollectorThatDoesNotTickIsClosedByItsWindowOrItsProcess) {
    struct Case {
        const char* what;
        const char* windowClass;  // of the collector this client starts (nullptr: none started)
        int handle;               // 1: its pid is reported as the handle, -1 unknown
        int reportedPid;          // 1: its own pid, 2: another pid, 0 none
        bool result;
        const char* logged;
        bool ended;
    } cases[] = {
        {"window known and present: the close request", "TfMainCoreServer", 1, 1, true, "Příkaz \"WinMsgClose\"", true},
        {"handle known, window gone, our process: ended", "NoWindow", 1, 1, true, "Příkaz \"Terminate\"", true},
        {"handle unknown, our process: ended", "NoWindow", -1, 0, true, "nezná handle okna", true},
        {"another instance is left alone", "NoWindow", 1, 2, false, "spustil jinou instanci", false},
        {"not started by us, handle unknown", nullptr, -1, 0, false, "nespustil", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(ServiceLogPath());
        // executeFake waits for exactly one entry, which a line left by the preceding case would
        // turn into two.
        QFile::remove(tmp_.path() + "starts.txt");
        // The last case starts nothing itself; a pid left here would make the foreign collector
        // look like our own.
        CoreProcessInfo = {};
        Inspektor_Suspended = false;
        pid_t pid = 0;
        if (c.windowClass) {
            pid = executeFake(c.windowClass);
            ASSERT_GT(pid, 0);
        } else {
            pid = startFake("TfMainCoreServer");
        }
        Inspektor_TickOK = false;
        // The pid doubles as the window handle here. The class NoWindow with a known handle
        // therefore gives a handle whose window cannot be found.
        Inspektor_CoreWinHandle = c.handle == 1 ? pid : -1;
        Inspektor_CoreProcessID = c.reportedPid == 1 ? pid : c.reportedPid == 2 ? pid + 100000 : 0;
        Inspektor_CoreExeName = "QuillonServer";
        EXPECT_EQ(Inspektor_SuspendProc(), c.result);
        EXPECT_TRUE(logHas(U(c.logged))) << log().toStdString();
        EXPECT_EQ(Inspektor_Suspended, c.result);
        // For a case that ends the collector this waits until the process is gone; for the others
        // it is met as soon as the process is seen running.
        EXPECT_TRUE(testsupport::spinUntil([&] { return plat::ProcessRunning(pid) != c.ended; }));
        if (!c.result) {
            EXPECT_TRUE(logHas(U("Nepodařlo se ukončit program QuillonServer")));
        }
        plat::KillProcess(pid);
    }
}

TEST_F(ProcessControlTest, OnlyATrustedProgramNamedBySettingsIsStarted) {
    const QString dir = tmp_.path() + "bin/";
    ASSERT_TRUE(QDir().mkpath(dir));
    // The mode is set after the copy with chmod, which the umask does not touch, so the bits are
    // exactly those given.
    auto make = [&](const QString& name, mode_t mode) {
        const QString p = dir + name;
        QFile::copy(fake(), p);
        ::chmod(QFile::encodeName(p).constData(), mode);
        return p;
    };
    // Against the accepted 0755, mode 0775 adds only the write bit of the group and 0757 only that
    // of others; either one is enough for a refusal. The folder exists but is no file, so it gets
    // the same reason as the missing path.
    struct Case {
        QString path;
        const char* reason;  // nullptr: trusted
    } cases[] = {
        {make("good", 0755), nullptr},
        {make("groupw", 0775), "soubor mohou měnit i jiní uživatelé"},
        {make("otherw", 0757), "soubor mohou měnit i jiní uživatelé"},
        {"bin/good", "není úplná cesta"},
        {dir + "missing", "neexistuje nebo není soubor"},
        {tmp_.path() + "bin", "neexistuje nebo není soubor"},
    };
    // A symbolic link on Linux shows mode 0777 itself, so the link can pass only if its target is
    // what gets judged.
    ASSERT_TRUE(QFile::link(dir + "good", dir + "link"));
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(InspProgramTrusted(c.path, why), c.reason == nullptr) << c.path.toStdString();
        if (c.reason) {
            EXPECT_TRUE(why.contains(U(c.reason))) << why.toStdString();
        }
    }
    QString why;
    EXPECT_TRUE(InspProgramTrusted(dir + "link", why));
    // Giving a file to another owner needs root, so this part is skipped for an ordinary account.
    // The new owner is then neither root nor the account the test runs under.
    if (::geteuid() == 0) {
        const QString other = make("foreign", 0755);
        ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        EXPECT_FALSE(InspProgramTrusted(other, why));
        EXPECT_TRUE(why.contains(U("nepatří uživateli root ani účtu služby")));
    }

    // The check holds at every start: a program made writable after the settings were read is
    // refused.
    useFakeCollector(false);
    InspStartQuillonOrSrvPath = dir + "good";
    // Marks the path as one taken from the settings; the refusal logged below carries the [Redir]
    // prefix.
    InspStartPathRedir = true;
    ::chmod(QFile::encodeName(dir + "good").constData(), 0777);
    EXPECT_FALSE(Inspektor_ExecuteProcess());
    EXPECT_EQ(CoreProcessInfo.dwProcessId, 0);
    EXPECT_TRUE(logHas(U("ExecuteProcess err : [Redir] ") + dir + "good"));

    // The settings file itself: [Redir] counts only in a file nobody else can change.
    const QString ini = tmp_.path() + "cfg/QuillonService.ini";
    ASSERT_TRUE(QDir().mkpath(tmp_.path() + "cfg"));
    ASSERT_TRUE(testsupport::writeBytes(ini, "[Redir]\r\n"));
    ::chmod(QFile::encodeName(tmp_.path() + "cfg").constData(), 0755);
    struct FileCase {
        mode_t file, folder;
        bool trusted;
    } files[] = {{0644, 0755, true}, {0664, 0755, false}, {0644, 0777, false}};
    // A sound file mode is not enough: in a folder with mode 0777 anyone could replace the file,
    // so 0644 is refused there too.
    for (const FileCase& f : files) {
        ::chmod(QFile::encodeName(ini).constData(), f.file);
        ::chmod(QFile::encodeName(tmp_.path() + "cfg").constData(), f.folder);
        EXPECT_EQ(InspSettingsFileTrusted(ini, why), f.trusted) << std::oct << f.file << " " << f.folder;
    }
}

}  // namespace
