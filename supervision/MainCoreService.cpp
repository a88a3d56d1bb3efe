/*
 * Runs the supervision of the collector as a long-lived process and installs it as a systemd unit.
 * QuillonServiceRun claims the one-per-machine identity, starts a TfMainCoreService and enters the
 * Qt event loop; its control handlers turn stop, pause and continue requests into calls on that
 * object. Stop and pause share suspendAndWait, which suspends supervision, waits for the collector
 * to go, terminates it if need be, and leaves its verdict in collectorLeft_ for the exit code or
 * the status text. Settings travel in global variables, so the ini has to be read before
 * Inspektor_Init is called.
 */
#include "supervision/MainCoreService.h"

#include "ServiceUnit.h"
#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "common/uQuillonServiceIni.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/ProcessIdentity.h"
#include "platform/ServiceManager.h"
#include "platform/SpecialDirs.h"
#include "supervision/uInspektorProc.h"
#include "supervision/uInspektorUtils.h"
#include "supervision/udmInspCliSock.h"
#include "supervision/udmInspTimer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <thread>

namespace {

QString W(const char* utf8) { return QString::fromUtf8(utf8); }
const QChar quote('"');

void log(const QString& text) { Inspektor_AddLiToLogFiOrView(text); }
void journal(const QString& text) { StartInfoStrAdd(true, An(text)); }

// Polls of the collector's window while Stop or Pause waits, and their spacing.
constexpr int kStopPolls = 51;
constexpr int kPollMs = 300;
// How far the service manager's stop timeout is moved on at each poll.
constexpr int kExtendUsec = 5 * 1000 * 1000;

// Name for messages: the recorded executable name if there is one, otherwise the program name that
// the settings chose.
QString exeName() { return Inspektor_CoreExeName.empty() ? CoreAppName : Wi(Inspektor_CoreExeName); }

}  // namespace

// ---- Settings ----

bool Inspektor_ReadCoreServiceIni() {
    namespace Q = QuillonServiceIni;
    // An empty list is the sign of success all the way down: each step adds its problem here, and
    // later steps test the list before they let a value go live.
    QStringList errors;
    const QString path = QuillonServiceIniPath(Inspektor_CfgGlobDir);
    try {
        const TDateTime now = Now();
        // Seeded from the current globals, so that with a missing file, when nothing is read into
        // s, the assignments further down put the same values back.
        TQuillonServiceIni s;
        s.ErrToAdminEml = InspErrToAdminEml;
        s.IdleCloseToAdminEml = InspIdleCloseToAdminEml;
        s.IdleReOpenToAdminEml = InspIdleReOpenToAdminEml;
        s.InspAutoRestartSw = InspAutoRestartSw;
        s.InspAutoRestartTime = InspAutoRestartTime;
        s.Eml = EmlAdmin;
        const plat::IniFile ini(path);
        if (!QFileInfo::exists(path)) {
            // Every key would be missing: the file is what to name.
            errors << W("Soubor s nastavením chybí: ") + path + W(" - zapíše ho uložení nastavení v programu Kordel");
        } else {
            ReadQuillonServiceIni(ini, s);
            // Every value the service cannot use is named, each on its own line; what the
            // service trusts is checked as well.
            errors = QuillonServiceIniProblems(ini, s, true);
        }
        // Port, start timeout and choice of program go live only if nothing was wrong up to here;
        // after an error the earlier values stay. The mail and restart settings below are taken
        // over in either case.
        if (errors.isEmpty()) {
            InspCliPort = s.InspPort;
            InspBeforeTickOKCoreTout = s.StartCoreTout;
            InspSvcStartServer = s.SvcStartServer == 1;
        }
        InspErrToAdminEml = s.ErrToAdminEml;
        InspIdleCloseToAdminEml = s.IdleCloseToAdminEml;
        InspIdleReOpenToAdminEml = s.IdleReOpenToAdminEml;
        InspAutoRestartSw = s.InspAutoRestartSw;
        InspAutoRestartTime = s.InspAutoRestartTime;

        // MaxDateTime stays when the switch is off or the minute lies outside the day. Otherwise
        // the minute becomes a fraction of a day: 150 gives 150 / 1440, which is 02:30 today. Read
        // at 08:00 that moment has passed, so it moves to 02:30 tomorrow; a time equal to now
        // moves on as well.
        InspAutoRestartDtStart = MaxDateTime;
        if (InspAutoRestartSw && InspAutoRestartTime >= 0 && InspAutoRestartTime < Q::MinutesPerDay) {
            InspAutoRestartDtStart = DateOf(now) + InspAutoRestartTime / 1440.0;
            if (now >= InspAutoRestartDtStart) InspAutoRestartDtStart += 1;
        }

        // The program beside the service is set first, so a path is present even when the
        // redirection below is empty or refused.
        const QString program = InspSvcStartServer ? QStringLiteral("QuillonServer") : QStringLiteral("Quillon");
        InspStartQuillonOrSrvPath = AppExeDir + program;
        InspStartPathRedir = false;
        const QString redir = InspSvcStartServer ? s.RedirQuillonServer : s.RedirQuillon;
        if (errors.isEmpty() && !redir.isEmpty()) {
            // Another program than the one beside the service runs with the service's rights:
            // only from a file nobody else can change, and only a program nobody else can.
            QString why;
            // The file is checked before the program it names, and the second check runs only if
            // the first passed, so why holds the reason of the one that failed. A refusal makes
            // the whole read fail; the service does not quietly fall back to the program beside
            // it.
            if (!InspSettingsFileTrusted(path, why) || !InspProgramTrusted(redir, why)) errors << why;
            else {
                InspStartQuillonOrSrvPath = redir;
                InspStartPathRedir = true;
            }
        }

        // A port outside 1 to 65535, such as 0 or 70000, is replaced and logged here, but this
        // check adds nothing to errors and so does not stop the service from starting.
        if (s.Eml.SMTPport < 1 || s.Eml.SMTPport > 65535) {
            log(W("Chybná hodnota SMTPport ") + QString::number(s.Eml.SMTPport) + W(", použije se 465 (") + path +
                ")");
            s.Eml.SMTPport = 465;
        }
        EmlAdmin = s.Eml;
    } catch (const std::exception& e) {
        // Globals assigned before the exception keep their new values; only the result false tells
        // the caller that the settings are incomplete.
        errors << "Exception : " + QString::fromLocal8Bit(e.what());
    }
    if (errors.isEmpty()) return true;
    // The heading and the path follow the problems, so the path is the last line. Both the day log
    // and the start journal get the full list.
    for (const QString& line : errors + QStringList{W("Chyba při načítání nastavení z :"), path}) {
        log(line);
        journal(line);
    }
    return false;
}

// ---- The service ----

bool TfMainCoreService::ServiceCreate() { return Inspektor_Create(); }

// Blocks the calling thread: no event of the main loop is served during the sleep.
void TfMainCoreService::PollPause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool TfMainCoreService::SystemShuttingDown() const { return plat::SystemShuttingDown(); }

void TfMainCoreService::ServiceStart(bool& started) {
    started = false;
    // A single blank means "not succeeded yet". It is cleared only at the end of the successful
    // path, so a step that returns false without an exception still counts as an error below.
    QString err = " ";
    try {
        // The service sets the connect, reconnect and restart switches itself instead of taking
        // them from a file, and it talks to the collector on its own machine over the loopback
        // address.
        InspIfAppStartThenSockConect = InspIfSockErrThenReConect = InspIfSockDiscThenReConect =
            InspIfCoreNotRunThenRestart = true;
        InspIpAdr = "127.0.0.1";
        if (dmInspTimer) dmInspTimer->tmr1.start();
        journal("ServiceStart");
        log(QString());
        log("ServiceStart    = \\/ = \\/ = \\/ = \\/ = \\/ = \\/ = \\/ = \\/ =");
        log(W("QuillonService spuštěn v účtu : ") + ProgUserName);
        if (Inspektor_ReadCoreServiceIni()) {
            // Has to follow the ini read, which sets InspSvcStartServer.
            CoreAppName = InspSvcStartServer ? QStringLiteral("QuillonServer") : QStringLiteral("Quillon");
            if (Inspektor_Init()) err.clear();
        }
    } catch (const std::exception& e) {
        err = QString::fromLocal8Bit(e.what());
    }
    if (!err.isEmpty()) {
        log("ServiceStart error " + err);
        InspEventLog(true, "ServiceStart error " + err);
        return;
    }
    started = true;
}

// One sign of life is enough. Both window classes are asked, so a collector of the other kind than
// the configured one counts too; the process id is tested only when one above 0 is recorded.
bool TfMainCoreService::collectorAlive() const {
    return Inspektor_CoreWindowExists() || plat::FindWindowProcess(WndClassCore) ||
           plat::FindWindowProcess(WndClassCoreServer) ||
           (CoreProcessInfo.dwProcessId > 0 && plat::ProcessRunning(CoreProcessInfo.dwProcessId));
}

// Checks up to 51 times with 300 ms between, about 15 seconds, and once more after the last pause.
// polls_ counts the pauses and not the checks: a collector that is gone at the first look leaves
// it at 0.
bool TfMainCoreService::pollCollectorGone() {
    for (int i = 0; i < kStopPolls; ++i) {
        if (!Inspektor_CoreStillRunning()) return true;
        // Sent before each pause. The 5 seconds asked for are far longer than the 300 ms until the
        // next request, so systemd's stop timeout does not run out while the polling goes on.
        plat::ServiceNotify("EXTEND_TIMEOUT_USEC=" + QString::number(kExtendUsec));
        PollPause(kPollMs);
        ++polls_;
    }
    return !Inspektor_CoreStillRunning();
}

// Runs the whole request and reports through the logs and collectorLeft_; it returns nothing and
// catches standard exceptions. If Inspektor_SuspendProc refuses, the waiting is skipped and err
// keeps its blank, which is logged as an error with the prefix alone.
void TfMainCoreService::suspendAndWait(const char* journalText, const QString& dayLogText, const char* errorPrefix,
                                       bool pause) {
    QString err = " ";
    polls_ = 0;
    try {
        journal(journalText);
        log(dayLogText);
        if (Inspektor_SuspendProc()) {
            // Stays set until ServiceContinue succeeds. The timer is stopped before the wait
            // begins, and ServicePause starts it again afterwards.
            ConnAfterBtnDisconnect = true;
            if (dmInspTimer) dmInspTimer->tmr1.stop();
            if (pause) log(W("Program QuillonService byl pozastaven"));
            bool gone = pollCollectorGone();
            // Terminating is the second resort, after the full wait. A terminated process may need
            // a moment to disappear, so it is looked for at once and again after one more pause,
            // which can bring polls_ to 52.
            if (!gone) {
                if (Inspektor_TerminateProcess()) {
                    log(W("Příkaz ") + quote + "Terminate" + quote + W(" pro ukončení byl proveden"));
                    gone = !Inspektor_CoreStillRunning();
                    if (!gone) {
                        PollPause(kPollMs);
                        ++polls_;
                        gone = !Inspektor_CoreStillRunning();
                    }
                } else {
                    log(W("!!! Nepodařilo se provést příkaz ") + quote + "Terminate" + quote);
                }
            }
            if (gone) {
                log(W("Program ") + exeName() + " byl ukončen");
                err.clear();
            } else {
                err = W("!!! Pozor !!! Program ") + exeName() + W(" !!! nebyl !!! ukončen");
            }
        }
    } catch (const std::exception& e) {
        err = QString::fromLocal8Bit(e.what());
    }
    // A collector that is still there is a failure of the request, whatever the texts said.
    collectorLeft_ = collectorAlive();
    // The two reports are independent. A refused suspend with no collector around gives only this
    // one; a collector that survived being terminated gives both.
    if (!err.isEmpty()) {
        log(errorPrefix + err);
        InspEventLog(false, errorPrefix + err);
    }
    if (collectorLeft_) {
        const QString text = QString(errorPrefix) + W("Program ") + exeName() + W(" stále běží");
        log(text);
        InspEventLog(true, text);
    }
}

void TfMainCoreService::ServiceStop(bool& stopped) {
    suspendAndWait("ServiceStop", "ServiceStop    = /\\ = /\\ = /\\ = /\\ = /\\ = /\\ = /\\ = /\\ =", "ServiceStop error ",
                   false);
    // Set even if the collector survived, as in ServicePause: the request counts as carried out,
    // and the caller learns the rest from CollectorLeftRunning.
    stopped = true;
}

void TfMainCoreService::ServiceShutdown() { log("ServiceShutdown"); }

void TfMainCoreService::StopRequested(bool& stopped) {
    if (SystemShuttingDown()) ServiceShutdown();
    ServiceStop(stopped);
}

void TfMainCoreService::ServicePause(bool& paused) {
    suspendAndWait("ServicePause", "ServicePause    --- /\\ --- /\\ --- /\\ --- /\\ --- /\\ ---", "ServicePause error ",
                   true);
    paused = true;
    // Supervision stays suspended; the passes go on.
    if (dmInspTimer) dmInspTimer->tmr1.start();
}

// Unlike ServiceStart this does not call Inspektor_ReadCoreServiceIni. The timer starts first and
// keeps running if Inspektor_Init fails, but ConnAfterBtnDisconnect is cleared only on success.
void TfMainCoreService::ServiceContinue(bool& continued) {
    continued = false;
    QString err = " ";
    try {
        if (dmInspTimer) dmInspTimer->tmr1.start();
        journal("ServiceContinue");
        log("ServiceContinue    --- \\/ --- \\/ --- \\/ --- \\/ --- \\/ ---");
        if (Inspektor_Init()) {
            ConnAfterBtnDisconnect = false;
            err.clear();
        }
    } catch (const std::exception& e) {
        err = QString::fromLocal8Bit(e.what());
    }
    if (!err.isEmpty()) {
        log("ServiceContinue error " + err);
        return;
    }
    continued = true;
}

// ---- The program ----

namespace {

void notify(const QString& state) { plat::ServiceNotify(state); }

// Waits a little for mails still on their way, so that a stop does not cut them off.
void waitForMails() {
    // At most 200 rounds of 50 ms, 10 seconds; the results are logged even if some mails are still
    // running then.
    for (int i = 0; i < 200 && Inspektor_MailRunning() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Inspektor_MailResultsLog();
}

}  // namespace

int QuillonServiceRun() {
    InspIsService = true;
    InspOwnName = ServiceName;
    // Run by hand, the service says on its console what it writes to its day log; under
    // systemd the system log has it.
    ServiceLogToConsole = !plat::ServiceManagerListens();
    TfMainCoreService service;
    service.ServiceCreate();
    // One service per machine: a second one would start a second collector beside the first.
    plat::ProcessIdentity identity;
    if (!identity.Acquire(WndClassService)) {
        const QString text = W("QuillonService už běží (") + plat::PidFilePath(WndClassService) + ")";
        log(text);
        journal(text);
        InspEventLog(true, text);
        // With the console log on, log() has already shown the text there, so stderr gets it only
        // in the other case.
        if (!ServiceLogToConsole) std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return 1;
    }
    TdmInspCliSock sock;
    TdmInspTimer timer;

    int exitCode = 0;
    bool stopping = false;
    // Shared by SIGTERM and SIGINT. stopping is never reset, so a second signal does nothing, and
    // pause and continue are ignored from then on. The code given to exit() is what exec() returns
    // below.
    auto stop = [&] {
        if (stopping) return;
        stopping = true;
        notify("STOPPING=1");
        bool stopped = false;
        service.StopRequested(stopped);
        exitCode = service.CollectorLeftRunning() ? 1 : 0;
        QCoreApplication::exit(exitCode);
    };
    using plat::ServiceControl;
    plat::InstallServiceControlHandler(ServiceControl::Stop, stop);
    plat::InstallServiceControlHandler(ServiceControl::Interrupt, stop);
    plat::InstallServiceControlHandler(ServiceControl::Pause, [&] {
        if (stopping) return;
        bool paused = false;
        service.ServicePause(paused);
        notify(service.CollectorLeftRunning() ? W("STATUS=Pozastavení se nepodařilo") : W("STATUS=Pozastaveno"));
    });
    plat::InstallServiceControlHandler(ServiceControl::Continue, [&] {
        if (stopping) return;
        bool continued = false;
        service.ServiceContinue(continued);
        notify(continued ? W("STATUS=Sledování běží") : W("STATUS=Pokračování se nepodařilo"));
    });

    bool started = false;
    service.ServiceStart(started);
    // Stays 1 when the start fails, because the event loop is then not entered at all.
    int rc = 1;
    if (started) {
        notify(W("READY=1\nSTATUS=Sledování běží"));
        rc = QCoreApplication::exec();
    } else {
        notify(W("STATUS=Službu se nepodařilo spustit, viz ") + ServiceLogPath());
    }
    // Runs after a failed start too.
    waitForMails();
    // The handlers refer to local variables of this function, so they have to be removed before it
    // returns.
    for (ServiceControl c :
         {ServiceControl::Stop, ServiceControl::Interrupt, ServiceControl::Pause, ServiceControl::Continue})
        plat::RemoveServiceControlHandler(c);
    return rc;
}

// ---- Installation ----

namespace {

// A value for a unit file: specifiers and escapes written so that systemd reads the text back.
QString unitEscape(const QString& text) {
    // Each character is judged once, so the backslashes added here are not escaped again, as could
    // happen with replacements made one after another. For example 50%"a becomes 50%%\"a. The
    // surrounding quotes are left to the caller.
    QString out;
    for (QChar c : text) {
        if (c == '%') out += "%%";
        else if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else out += c;
    }
    return out;
}

QString systemctlPath() {
    const QString o = QString::fromLocal8Bit(qgetenv("VELKARO_SYSTEMCTL"));
    if (!o.isEmpty()) return o;
    return QFileInfo::exists("/usr/bin/systemctl") ? QStringLiteral("/usr/bin/systemctl") : QStringLiteral("/bin/systemctl");
}

// Runs systemctl with the arguments; true when it ended with status 0.
bool systemctl(const QStringList& args) {
    int err = 0;
    const pid_t pid = plat::SpawnProcess(systemctlPath(), args, {}, &err);
    // Starts at -1 so that an exit code that could not be read is not taken for success.
    int code = -1;
    if (pid > 0 && plat::WaitChild(pid, 120000) && plat::ChildExitCode(pid, code) && code == 0) return true;
    // Without a child the system's error text is shown; a wait that did not finish and a status
    // other than 0 share one message.
    std::fprintf(stderr, "systemctl %s: %s\n", args.join(' ').toLocal8Bit().constData(),
                 pid > 0 ? "skončil chybou" : std::strerror(err));
    return false;
}

void say(const QString& text) { std::printf("%s\n", text.toLocal8Bit().constData()); }

const QString unitName() { return QString(ServiceName) + ".service"; }

}  // namespace

QString ServiceUnitPath() {
    QString dir = QString::fromLocal8Bit(qgetenv("VELKARO_SYSTEMD_DIR"));
    if (dir.isEmpty()) dir = "/etc/systemd/system";
    return IncludeTrailingSlash(dir) + unitName();
}

QString ServiceUnitText(const QString& exePath, const QStringList& environment) {
    QString text = QString::fromUtf8(QuillonServiceUnitTemplate);
    // Quoted so that a path with spaces remains one word of the command line; the working
    // directory takes the rest of its line and needs no quotes.
    text.replace("{ExecStart}", quote + unitEscape(exePath) + quote);
    text.replace("{WorkingDirectory}", unitEscape(QFileInfo(exePath).absolutePath()));
    QString env;
    for (const QString& e : environment) env += QStringLiteral("Environment=") + quote + unitEscape(e) + quote + "\n";
    // The placeholder goes together with its line break, since each variable brings its own. With
    // no variables the line vanishes without leaving an empty one.
    text.replace("{Environment}\n", env);
    return text;
}

QStringList ServiceFolderVariables() {
    QStringList out;
    for (const char* name : {plat::kEnvCommonAppData, plat::kEnvLocalAppData, plat::kEnvRuntimeDir, plat::kEnvEtcDir}) {
        // Unset and empty variables are left out, so the unit does not set a folder to an empty
        // value.
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty()) out << QString::fromLatin1(name) + "=" + value;
    }
    return out;
}

int QuillonServiceInstall() {
    TfMainCoreService service;
    service.ServiceCreate();
    const QString path = ServiceUnitPath();
    const QString exe = plat::ExecutablePath();
    if (!plat::ReplaceFileAtomic(path, ServiceUnitText(exe, ServiceFolderVariables()).toStdString(), 0644)) {
        std::fprintf(stderr, "%s\n", (W("Nelze zapsat soubor služby ") + path).toLocal8Bit().constData());
        return 1;
    }
    // systemd has to read the new unit before it can enable it. Enabling does not start the
    // service: it runs from the next boot or when started by hand.
    const bool reloaded = systemctl({"daemon-reload"});
    if (reloaded && systemctl({"enable", unitName()})) {
        journal("Service Installed");
        say(W("Služba QuillonService je nainstalována a povolena: ") + path);
        return 0;
    }
    // Nothing half-installed stays behind: the unit goes, and systemd forgets it again.
    QFile::remove(path);
    // Left out if the first reload failed, since the same call would most likely fail again and
    // print a second error.
    if (reloaded) systemctl({"daemon-reload"});
    const QString why = plat::SystemdRunning() ? W("Službu se nepodařilo nainstalovat")
                                               : W("Na tomto počítači neběží systemd, službu nelze nainstalovat");
    const QString text = why + W(" (soubor ") + path + W(" byl odstraněn).") + "\n" +
                         W("Bez systemd spusťte sledování v popředí: ") + exe + " --foreground";
    journal(why);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return 1;
}

int QuillonServiceUninstall() {
    TfMainCoreService service;
    service.ServiceCreate();
    const QString path = ServiceUnitPath();
    bool ok = true;
    if (QFileInfo::exists(path)) {
        // The unit is stopped and disabled while its file still exists, then removed, then
        // forgotten by the reload. In the next two steps ok stands after the call, so each runs
        // even if an earlier one failed. A unit file that is not there counts as success.
        ok = systemctl({"disable", "--now", unitName()});
        ok = QFile::remove(path) && ok;
        ok = systemctl({"daemon-reload"}) && ok;
    }
    journal("Service Uninstalled");
    if (ok) say(W("Služba QuillonService je odinstalována."));
    return ok ? 0 : 1;
}
