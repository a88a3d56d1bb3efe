/*
 * Starts, identifies and ends one collector process for a supervision client, either the service
 * or the viewer. Inspektor_Create fills in the client's identity and folders, Inspektor_Init
 * refuses when something competing runs and otherwise starts the collector through
 * Inspektor_ExecuteProcess, and Inspektor_SuspendProc closes it by the link, a window request or,
 * last, a kill. Two pids are compared throughout: the one the collector reported,
 * Inspektor_CoreWinHandle, and the one started here, kept in CoreProcessInfo. The restart
 * deadlines are shared state as well, and MaxDateTime in one of them means that it is not pending.
 */
#include "supervision/uInspektorProc.h"

#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/ProcessIdentity.h"
#include "platform/SpecialDirs.h"
#include "supervision/uInspektorUtils.h"
#include "supervision/udmInspCliSock.h"

#include <QFileInfo>

#include <cstring>
#include <exception>

// A record of the last successful start: the functions below do not clear it when the process
// ends, so a pid found here has to pass ProcessRunning before it counts as live.
TCoreProcessInfo CoreProcessInfo;
QString InspStartQuillonOrSrvPath;
bool InspStartPathRedir = false;
bool InspStartRemote = false;
QString AppExeDir;
QString Inspektor_CfgGlobDir;

namespace {

QString W(const char* utf8) { return QString::fromUtf8(utf8); }
const QChar quote('"');

QString exeName() { return Wi(Inspektor_CoreExeName); }

void journal(const QString& text) {
    if (InspIsService) StartInfoStrAdd(true, An(text));
}

QString errnoText(int code) { return QString::number(code) + " " + QString::fromLocal8Bit(std::strerror(code)); }

// Without a socket object the line is dropped; the caller gets no result either way.
void sockSend(const AnsiString& line) {
    if (dmInspCliSock) dmInspCliSock->SockSend(line);
}

// The collector this client started runs and holds a collector's window.
bool ownCollectorHoldsWindow() {
    // The test for a positive pid matters because FindWindowProcess gives 0 when no window exists:
    // with nothing started, 0 would equal 0 and look like a match.
    const pid_t own = CoreProcessInfo.dwProcessId;
    return own > 0 && (plat::FindWindowProcess(WndClassCore) == own || plat::FindWindowProcess(WndClassCoreServer) == own);
}

// The service's log folder: common, else local application data + "Service/".
bool makeLogDataDir() {
    const QString tries[] = {CommonAppDataDir + "Service/", LocalAppDataDir + "Service/"};
    // The first folder that can be made wins. A failure of the common folder is journalled but
    // still ends in true when the local one works; if both fail, LogDataDir keeps its earlier
    // value.
    for (const QString& dir : tries) {
        if (plat::ForceDirectories(dir)) {
            LogDataDir = dir;
            return true;
        }
        StartInfoStrAdd(true, "Create Dir Err : Not Force Dir " + An(dir));
    }
    return false;
}

}  // namespace

bool Inspektor_Create() {
    // A failed user name lookup does not stop the start. The two placeholders keep the cases apart
    // in the journal: question marks for an empty name, exclamation marks for an exception.
    try {
        ProgUserName = plat::ProcessUserName();
        if (ProgUserName.isEmpty()) ProgUserName = "????";
    } catch (...) {
        ProgUserName = "!!!!!";
    }
    Application_ExeNameStr = plat::ExecutablePath();
    AppExeDir = IncludeTrailingSlash(plat::ExecutableDir());
    Application_NameStr = QFileInfo(Application_ExeNameStr).completeBaseName();
    ApplyFolderSettings(DefaultFolderSettings());
    Inspektor_CfgGlobDir = CommonAppDataDir;
    Application_DefDataDir = CommonAppDataDir;
    // The viewer is done here and cannot fail; the steps below concern the service's journal and
    // log folder.
    if (!InspIsService) return true;

    StartInfoInit();
    // The result is kept instead of returned at once, so that the identity lines reach the journal
    // even when no log folder could be made.
    const bool ok = makeLogDataDir();
    StartInfoStrAdd(true, "UserName : " + An(ProgUserName));
    StartInfoStrAdd(true, "AppExeName : " + An(Application_ExeNameStr));
    StartInfoStrAdd(true, "AppDataDir : " + An(Application_DefDataDir));
    StartInfoStrAdd(true, "LogDataDir : " + An(LogDataDir));
    return ok;
}

// ---- The collector's window ----

pid_t Inspektor_CoreWindowPid() {
    // Both -1 (not identified) and 0 become 0 here, which leads straight to the collector this
    // client started.
    const pid_t h = Inspektor_CoreWinHandle > 0 ? static_cast<pid_t>(Inspektor_CoreWinHandle) : 0;
    if (h > 0) {
        if (plat::FindWindowProcess(WndClassCore) == h || plat::FindWindowProcess(WndClassCoreServer) == h) return h;
        // The handle of a collector that is still there but has let go of its window.
        if (plat::ProcessRunning(h)) return 0;
        // A collector that has ended: the handle is stale (a restart has started another one,
        // which has not identified itself yet).
    }
    // Not identified yet: the collector we started is its window while it runs, so that a hung
    // collector is closed and ended before another one is started beside it.
    if (CoreProcessInfo.dwProcessId > 0 && plat::ProcessRunning(CoreProcessInfo.dwProcessId))
        return CoreProcessInfo.dwProcessId;
    return 0;
}

bool Inspektor_CoreStillRunning() {
    if (Inspektor_CoreWindowExists()) return true;
    const pid_t reported = Inspektor_CoreWinHandle > 0 ? static_cast<pid_t>(Inspektor_CoreWinHandle) : 0;
    // Both pids count because they can differ after a restart: with 500 reported earlier and 620
    // started since, either one still running means that the collector has not ended.
    for (pid_t pid : {reported, CoreProcessInfo.dwProcessId})
        if (pid > 0 && plat::ProcessRunning(pid)) return true;
    return false;
}

bool Inspektor_PostWinMsgClose() {
    const pid_t pid = Inspektor_CoreWindowPid();
    // Pid 0 must not get through: POSIX delivers a signal sent to pid 0 to the sender's whole
    // process group.
    return pid > 0 && plat::RequestClose(pid);
}

AnsiString QueSelfNameFunc() {
    AnsiString line = "<que> <cmd selfname=\"" + An(InspOwnName) + "\" pro=\"" +
                      AnIntToStr(CoreProcessInfo.dwProcessId) + "\"";
    // With pid 620 and restart minute 90 the line carries pro="620" and rst="90". While the daily
    // restart is off, rst is left out altogether, not sent as 0.
    if (InspAutoRestartSw) line += " rst=\"" + AnIntToStr(InspAutoRestartTime) + "\"";
    return line + " /> </que>\r\n";
}

// ---- Start ----

bool Inspektor_Init() {
    // Failure is the default: a branch that refuses only logs its reason and leaves this text, and
    // a branch that succeeds has to clear it.
    QString err = "???";
    try {
        const TDateTime now = Now();
        const pid_t svc = plat::FindWindowProcess(WndClassService);
        const QString progName = InspStartRemote ? QStringLiteral("---") : CoreAppName;
        // The service itself holds this window class, so its own pid is excepted. This test comes
        // first, so a viewer gives way to a running service even when it would only connect.
        if (svc != 0 && svc != plat::CurrentProcessId()) {
            Inspektor_AddLiToLogFiOrView(W("Zastavte službu QuillonSvc a spusťte ") + CoreAppName + W(" znovu"));
        } else if (!InspIfCoreNotRunThenRestart) {
            // This client does not start the collector, so init succeeds without looking for one;
            // a connection is at most made due at once.
            if (InspIfAppStartThenSockConect) InspSockReConectTime = now;
            err.clear();
        } else if (InspStartQuillonOrSrvPath.isEmpty() || !QFileInfo(InspStartQuillonOrSrvPath).isFile()) {
            Inspektor_AddLiToLogFiOrView(W("Cesta pro spuštění ") + progName + W(" je chybná, nebo není nastavena"));
            Inspektor_AddLiToLogFiOrView(W("Nastavení cesty : ") + InspStartQuillonOrSrvPath);
        } else if (plat::FindWindowProcess(WndClassCore)) {
            Inspektor_AddLiToLogFiOrView(W("Zavřete Quillon a spusťte znovu"));
        } else if (plat::FindWindowProcess(WndClassCoreServer)) {
            Inspektor_AddLiToLogFiOrView(W("Zavřete QuillonServer a spusťte znovu"));
        } else if (plat::FindProcessByExe(InspStartQuillonOrSrvPath)) {
            // Catches a program running from the start path that holds neither window class, such
            // as a collector that has let go of its window but not yet ended.
            Inspektor_AddLiToLogFiOrView(W("Zavřete ") + InspStartQuillonOrSrvPath + W(" a spusťte znovu"));
        } else {
            const bool started = Inspektor_ExecuteProcess();
            if (!started) Inspektor_AddLiToLogFiOrView(W("Pokus o spuštění selhal."));
            // A failed start is an init failure for the service only. The viewer carries on with
            // the same deadlines as after a successful start.
            if (started || !InspIsService) {
                // Only the stage after the start is pending: the two earlier stages are switched
                // off, and the new collector gets InspAfterRestartCoreTout milliseconds from now.
                InspBeforeRestartCoreTime = MaxDateTime;
                InspDuringRestartCoreTime = MaxDateTime;
                InspAfterRestartCoreTime = InspNowPlusMs(Now(), InspAfterRestartCoreTout);
                err.clear();
            }
        }
    } catch (const std::exception& e) {
        err = "ExcProc : " + QString::fromLocal8Bit(e.what());
    }
    if (err.isEmpty()) return true;
    Inspektor_AddLiToLogFiOrView("Init error " + err);
    journal("Init error " + err);
    return false;
}

// ---- Close ----

bool Inspektor_SuspendProc() {
    QString ok, err;
    try {
        // Set when no orderly close could be requested, which leaves ending the process as the
        // last resort.
        bool processStep = false;
        if (Inspektor_TickOK) {
            // A working link is preferred, and handing over the quit line already counts as the
            // close; no answer is awaited here.
            sockSend(QueQuit);
            ok = "TcpXmlClose";
        } else if (Inspektor_CoreWinHandle == -1) {
            Inspektor_AddLiToLogFiOrView(W("Pozor : ") + InspOwnName + W(" nezná handle okna ") + exeName());
            // Not identified yet (it was started a moment ago): the collector this client
            // started is asked to close in order while it holds its window.
            if (ownCollectorHoldsWindow() && Inspektor_PostWinMsgClose())
                ok = "WinMsgClose";
            else
                processStep = true;
        } else if (Inspektor_PostWinMsgClose()) {
            ok = "WinMsgClose";
        } else {
            // Provisional: a successful termination below clears this text, and the other outcomes
            // replace it with their own.
            err = W("Okno programu nebylo nalezeno");
            processStep = true;
        }
        if (processStep) {
            // Only a process this client started may be killed. With 620 started and 500 reported
            // by the collector, the kill is refused; a reported id of 0 means unknown and does not
            // block it.
            if (CoreProcessInfo.dwProcessId == 0) {
                err = InspOwnName + W(" nespustil ") + exeName() + W(" , nemůže ho tedy ukončit");
            } else if (Inspektor_CoreProcessID != 0 &&
                       Inspektor_CoreProcessID != static_cast<uint32_t>(CoreProcessInfo.dwProcessId)) {
                err = InspOwnName + W(" spustil jinou instanci ") + exeName() + W(" , proto ji nemůže ukončit");
            } else if (Inspektor_TerminateProcess()) {
                // Ending the process is a close, also when its window had gone already.
                ok = "Terminate";
                err.clear();
            } else {
                err = W("Chyba při ukončení ") + exeName();
            }
        }
    } catch (const std::exception& e) {
        err = "Except : " + QString::fromLocal8Bit(e.what());
    }
    // Both are tested because an exception can leave an error after a close method was already
    // noted. Returning here leaves the deadlines and Inspektor_Suspended untouched, so supervision
    // goes on as before.
    if (ok.isEmpty() || !err.isEmpty()) {
        Inspektor_AddLiToLogFiOrView(W("Nepodařlo se ukončit program ") + exeName());
        Inspektor_AddLiToLogFiOrView(err.isEmpty() ? W("Neznámá chyba") : err);
        return false;
    }
    Inspektor_AddLiToLogFiOrView(W("Příkaz ") + quote + ok + quote + W(" pro ukončení ") + exeName() + W(" byl odeslán"));
    // The collector is being ended on purpose: a restart under way goes no further (it would
    // start another collector behind the close).
    for (TDateTime* d : {&InspBeforeRestartCoreTime, &InspCoreCloseTestTime, &InspCoreKillTestTime,
                         &InspAfterRestartCoreTime, &InspBtwStartInitCoreTime, &InspBeforeTickOKCoreTime})
        *d = MaxDateTime;
    // Left out of the loop above because this deadline is set, not called off: it falls due
    // InspDuringRestartCoreTout milliseconds from now.
    InspDuringRestartCoreTime = InspNowPlusMs(Now(), InspDuringRestartCoreTout);
    Inspektor_Suspended = true;
    return true;
}

// ---- Process primitives ----

bool ExecuteProcess(const QString& fileName, const QStringList& params, const QString& folder, int& errCode,
                    bool minimized) {
    (void)minimized;  // a console or window program decides its own window
    errCode = 0;
    const pid_t pid = plat::SpawnProcess(fileName, params, folder, &errCode);
    if (pid <= 0) return false;
    // Written only after a successful spawn, so a failed start keeps the pid of the previous
    // process.
    CoreProcessInfo.dwProcessId = pid;
    return true;
}

bool Inspektor_ExecuteProcess() {
    const QString path = InspStartQuillonOrSrvPath;
    QString err;
    try {
        QString why;
        // Tested again although Inspektor_Init has looked already: the file may have vanished
        // since, and this function can also be called on its own.
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            err = "FileNotExist";
        } else if (InspStartPathRedir && !InspProgramTrusted(path, why)) {
            err = why;
        } else {
            int code = 0;
            if (!ExecuteProcess(path, {}, {}, code, false)) err = "Not Exec : " + errnoText(code);
        }
    } catch (const std::exception& e) {
        err = "ExcProc : " + QString::fromLocal8Bit(e.what());
    }
    if (err.isEmpty()) {
        // Success means that the process was spawned, not that the collector is ready or has
        // identified itself.
        Inspektor_AddLiToLogFiOrView(W("Spouští se : ") + path);
        return true;
    }
    Inspektor_AddLiToLogFiOrView("ExecuteProcess err : " + err + " Path : " + path);
    return false;
}

bool Inspektor_TerminateProcess() {
    QString err;
    try {
        int code = 0;
        const pid_t pid = CoreProcessInfo.dwProcessId;
        // A collector that has ended meanwhile needs no ending.
        if (pid > 0 && !plat::ProcessRunning(pid)) return true;
        if (!plat::KillProcess(pid, &code)) err = "GetLastError : " + errnoText(code);
    } catch (const std::exception& e) {
        err = "Exception : " + QString::fromLocal8Bit(e.what());
    }
    if (err.isEmpty()) return true;
    Inspektor_AddLiToLogFiOrView("Terminate error : " + err);
    return false;
}

// ---- Trust of what a settings file names ----

namespace {

// Uid 0 is root. For a client running as uid 998, files owned by 0 or 998 pass and one owned by
// 1000 does not.
bool ownerTrusted(uint32_t owner) { return owner == 0 || owner == plat::ProcessUserId(); }

}  // namespace

bool InspProgramTrusted(const QString& path, QString& why) {
    const QString pre = "[Redir] " + path + " : ";
    // A relative path would depend on the current folder, so the file checked and the file started
    // might differ.
    if (!path.startsWith('/')) {
        why = pre + W("není úplná cesta");
        return false;
    }
    const plat::FileFacts f = plat::StatFileFacts(path);
    if (!f.exists || !f.regular) {
        why = pre + W("neexistuje nebo není soubor");
        return false;
    }
    // Octal 022 is the write bit of the group and of others: 0755 gives 0 and passes, 0775 gives
    // 020 and is refused.
    if (f.mode & 022) {
        why = pre + W("soubor mohou měnit i jiní uživatelé");
        return false;
    }
    if (!ownerTrusted(f.owner)) {
        why = pre + W("soubor nepatří uživateli root ani účtu služby");
        return false;
    }
    return true;
}

bool InspSettingsFileTrusted(const QString& path, QString& why) {
    const QString folder = QFileInfo(path).absolutePath();
    // The folder is held to the same rule because write access to a folder is enough to replace a
    // file in it: a 0644 file in a 0777 folder is refused.
    for (const QString& p : {path, folder}) {
        const plat::FileFacts f = plat::StatFileFacts(p);
        if (f.exists && (f.mode & 022) == 0 && ownerTrusted(f.owner)) continue;
        // A missing file, a loose mode and a foreign owner share this reason, which names the
        // settings file even when its folder failed the test.
        why = "[Redir] " + W("v souboru ") + path + W(", který mohou měnit i jiní uživatelé");
        return false;
    }
    return true;
}
