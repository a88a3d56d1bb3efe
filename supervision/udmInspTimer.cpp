/*
 * Supervises the collector by polling: about every 300 ms tmr1 runs InspTimerProc, which takes one
 * time stamp and leads it through a fixed sequence of steps. The steps talk to each other and to
 * the socket through global flags and deadlines; a flag is cleared when it is handled, and a
 * deadline of MaxDateTime is switched off. Restarting a silent collector is a chain in which one
 * step arms the deadline of the next: close the window, terminate, start, wait, connect, expect
 * the first tick. Failures in that chain are left in Inspektor_FatalErrStr for stepFatal to
 * report.
 */
#include "supervision/udmInspTimer.h"

#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "supervision/uInspektorProc.h"
#include "supervision/uInspektorUtils.h"
#include "supervision/udmInspCliSock.h"

#include <exception>

int32_t LSec = -1, LMin = -1;
// Day zero differs from today, so the first pass already fills YYMMDDNow.
TDateTime LastDay = 0;
bool InspTimerProcRun = false;
TdmInspTimer* dmInspTimer = nullptr;

namespace {

QString W(const char* utf8) { return QString::fromUtf8(utf8); }
const QChar quote('"');

// The comparison is strict: a deadline set to the current now is not yet due in the same pass,
// even for a step that runs later in it. Steps use this to hand over to the next pass.
bool due(TDateTime deadline, TDateTime now) { return deadline != MaxDateTime && now > deadline; }

void send(const AnsiString& line) {
    if (dmInspCliSock) dmInspCliSock->SockSend(line);
}
void showConn(char letter) {
    if (dmInspCliSock) dmInspCliSock->ShowConnStt2(letter);
}
bool sockActive() { return dmInspCliSock && dmInspCliSock->SockActive(); }
void deactivate() {
    if (dmInspCliSock) dmInspCliSock->SockActive_False();
}

void log(const QString& text) { Inspektor_AddLiToLogFiOrView(text); }

// Arms the before-restart deadline when restarting is on and no restart is under way.
void armBeforeRestart(TDateTime now) {
    if (InspIfCoreNotRunThenRestart && InspPhasesOff())
        InspBeforeRestartCoreTime = InspNowPlusMs(now, InspBeforeRestartCoreTout);
}

// ---- Steps 1 to 3: the clock ----

void stepDayChange(TDateTime now) {
    if (DateOf(now) == DateOf(LastDay)) return;
    YYMMDDNow.set(QString::fromLatin1(FormatDateTime("yymmdd", now)));
    LastDay = now;
}

void stepSecondChange(TDateTime now) {
    int h, m, s, ms;
    DecodeTime(now, h, m, s, ms);
    // About three passes fall into one second and only the first gets through. Only a difference
    // is tested, so after a pause of five seconds there is one SecondStep, not five.
    if (s == LSec) return;
    LSec = s;
    InspektorView().SecondStep();
}

void stepMinuteChange(TDateTime now) {
    int h, m, s, ms;
    DecodeTime(now, h, m, s, ms);
    if (m == LMin) return;
    LMin = m;
    // stepQueries runs later in the same pass and picks this flag up.
    if (ViewScrMode == 1) Inspektor_AfterSumAllLi = true;
    if (ConnectOkOn) {
        // Closes the minute in the tick trace: with 58 writes and 60 seconds counted it adds
        // "(58/60)", a line break and the time that opens the next line.
        Inspektor_AddStrToLogFiOrVieW(Inspektor_TickToTimer + "(" + QString::number(Inspektor_TickMinWriCnt) + "/" +
                                      QString::number(Inspektor_TickMinSecCnt) + ")\r\n" +
                                      QString::fromLatin1(FormatDateTime("hh:nn:ss", now)) + " ");
        Inspektor_TickToTimer.clear();
        Inspektor_TickMinSecCnt = 0;
        // The sum is saved before the counter is zeroed, so the finished minute stays readable.
        Inspektor_LastMinWriSum = Inspektor_TickMinWriCnt;
        Inspektor_TickMinWriCnt = 0;
    }
    InspektorView().MinuteStep();
}

// ---- Steps 6 to 14: the link and the answers ----

void stepQueries() {
    if (Inspektor_AfterSumAllLi) {
        Inspektor_AfterSumAllLi = false;
        InspektorView().SummaryQuery();
    }
    if (ConnAfterActive) {
        ConnAfterActive = false;
        showConn('A');
    }
    if (ConnAfterConnect) {
        ConnAfterConnect = false;
        showConn('C');
        // The greeting goes in stages: a new connection sends QueSelfNameFunc, the "OK" to it
        // sends QueNameHndl, and once Inspektor_InitInfoOk is set stepIdentified sends QueApp.
        send(QueSelfNameFunc());
    }
    if (Inspektor_Cmd_Snm == "OK") {
        Inspektor_Cmd_Snm.clear();
        log(W("Spojení potvrzeno"));
        send(QueNameHndl);
    }
}

void stepIdentified() {
    if (!Inspektor_InitInfoOk) return;
    Inspektor_InitInfoOk = false;
    const QString exe = Wi(Inspektor_CoreExeName);
    log(exe + W(" přihlášen"));
    // A different account, or below a process this program did not start, only produces warnings
    // in the log; the greeting goes on in both cases.
    if (Wi(Inspektor_CoreUserName) != ProgUserName) {
        log(W("!!! Pozor !!!"));
        log(exe + W(" spuštěn pod účtem : ") + quote + Wi(Inspektor_CoreUserName) + quote);
        log(InspOwnName + W(" spuštěn pod účtem : ") + quote + ProgUserName + quote);
        log(W("!!! V systému mohou některé věci fungovat špatně !!!"));
    }
    // CoreProcessInfo describes the process started from here. The comparison matters only with
    // restarting switched on, because then this program may have to end the collector.
    if (InspIfCoreNotRunThenRestart && Inspektor_CoreProcessID != static_cast<uint32_t>(CoreProcessInfo.dwProcessId)) {
        log(W("!!! Pozor !!!"));
        log(W("Program ") + exe + W(" nebyl spuštěn programem ") + InspOwnName);
        log(W("V případě chyby nemusí jít program ") + exe + W(" ukončit programem ") + InspOwnName);
    }
    send(QueApp);
}

void stepInfoAndCommands() {
    IInspektorView& view = InspektorView();
    if (Inspektor_AppInfoOK) {
        Inspektor_AppInfoOK = false;
        Inspektor_AppInfoShow();
        view.AppInfoArrived();
    }
    if (Inspektor_SysInfoOK) {
        Inspektor_SysInfoOK = false;
        Inspektor_SysInfoShow();
        view.SysInfoArrived();
    }
    if (Inspektor_AfterSetScrMode) {
        Inspektor_AfterSetScrMode = false;
        view.ScrModeSetByUser();
        // A mode chosen by the user is sent to the collector. A mode that came from there, handled
        // below, is only shown and not sent back.
        send(QueScrMode(ViewScrMode));
    }
    if (Inspektor_AfterGetScrMode) {
        Inspektor_AfterGetScrMode = false;
        view.ScrModePushed();
        if (ViewScrMode == 1) Inspektor_AfterSumAllLi = true;
    }
    if (Inspektor_AfterGetServiceStt) {
        Inspektor_AfterGetServiceStt = false;
        view.ServiceStateArrived();
    }
    // The view is told before the answers are cleared below, while it can still read them.
    if (!Inspektor_Cmd_Smd.empty() || !Inspektor_Cmd_Eml.empty() || !Inspektor_Cmd_Svc.empty()) view.CmdAnswersArrived();
    if (Inspektor_Cmd_Smd == "OK") {
        Inspektor_Cmd_Smd.clear();
        if (ViewScrMode == 1) Inspektor_AfterSumAllLi = true;
    }
    Inspektor_Cmd_Eml.clear();
    Inspektor_Cmd_Svc.clear();
}

void stepQuitAnswer(TDateTime now) {
    if (Inspektor_Cmd_Qui.empty()) return;
    if (Inspektor_Cmd_Qui != "OK") {
        log(W("Chyba při ukončení sledování"));
    } else {
        log(W("Přijato potvrzení o ukončení sledování"));
        // If the link was up, this raises ConnAfterDisconnect, which stepSocketEvents handles
        // later in the same pass. Any answer other than "OK" leaves the link open.
        deactivate();
        if (Inspektor_Suspended) InspAfterSuspendCoreTime = InspNowPlusMs(now, InspAfterSuspendCoreTout);
    }
    Inspektor_Cmd_Qui.clear();
}

void stepAfterSuspend(TDateTime now) {
    if (!due(InspAfterSuspendCoreTime, now)) return;
    InspAfterSuspendCoreTime = MaxDateTime;
    const QString exe = Wi(Inspektor_CoreExeName);
    if (Inspektor_CoreWindowExists()) {
        log(W("Pozor - okno ") + exe + W(" nezmizelo"));
        // As long as the window is there the check arms itself again, so the warning repeats at
        // every timeout until the window is gone.
        InspAfterSuspendCoreTime = InspNowPlusMs(now, InspAfterSuspendCoreTout);
    } else {
        log(W("Okno ") + exe + W(" nebylo nalezeno - ukončení ověřeno"));
    }
}

// ---- Steps 15 to 17: ticks and reconnecting ----

void stepTickMissing(TDateTime now) {
    if (!due(Inspektor_TickTout, now)) return;
    if (ConnectOkOn) {
        // The next deadline is counted from the old one, not from now, so late passes do not
        // stretch the rhythm: due at 10.0 s and noticed at 10.2 s, it moves to 11.0 s. The trace
        // thus gets one '!' per missing second.
        Inspektor_TickTout = InspNowPlusMs(Inspektor_TickTout, 1000);
        Inspektor_TickToTimer += '!';
        Inspektor_TickOK = false;
        armBeforeRestart(now);
    } else {
        // Without a connection no ticks can be expected, so the watch is switched off instead of
        // counting them as missing.
        Inspektor_TickTout = MaxDateTime;
    }
}

void stepTrace() {
    if (Inspektor_TickToTimer.isEmpty()) return;
    Inspektor_AddStrToLogFiOrVieW(Inspektor_TickToTimer);
    Inspektor_TickToTimer.clear();
}

void stepReconnect(TDateTime now) {
    if (!due(InspSockReConectTime, now)) return;
    InspSockReConectTime = MaxDateTime;
    if (ConnectOkOn) return;
    // Armed before the attempt, so a failed or postponed attempt is followed by another. Only an
    // established connection leaves the deadline off.
    InspSockReConectTime = InspNowPlusMs(now, InspReConectTout);
    // While the collector is being restarted there is nothing to connect to. The attempt is
    // skipped, but the deadline set above keeps running.
    if (InspDuringRestartCoreTime == MaxDateTime && InspAfterRestartCoreTime == MaxDateTime &&
        InspBtwStartInitCoreTime == MaxDateTime && (InspIfSockErrThenReConect || InspIfSockDiscThenReConect) &&
        !sockActive() && dmInspCliSock)
        dmInspCliSock->SockActive_True();
}

// ---- Steps 18 to 23: the restart chain ----

void stepBeforeRestart(TDateTime now) {
    if (!due(InspBeforeRestartCoreTime, now)) return;
    InspBeforeRestartCoreTime = MaxDateTime;
    // Serves here as a mark rather than a timeout: while it is set, stepReconnect makes no
    // attempt. stepBetweenStart removes it when connecting may begin.
    InspDuringRestartCoreTime = InspNowPlusMs(now, InspDuringRestartCoreTout);
    Inspektor_ErrRestartGo = true;
    const QString idle = CoreAppName + W(" nepracuje");
    log(idle);
    if (InspIdleCloseToAdminEml) Inspektor_MailToAdmin(idle);
    deactivate();
    if (Inspektor_CoreWindowExists()) {
        log(CoreAppName + W(" nalezen mezi spuštěnými programy "));
        Inspektor_PostWinMsgClose();
        log(W("Příkaz ") + quote + "WinMsgClose" + quote + W(" pro ukončení byl odeslán"));
        InspCoreCloseTestTime = InspNowPlusMs(now, InspCloseTestTout);
    } else {
        log(W("Okno programu ") + CoreAppName + W(" NEnalezeno"));
        // With no window to wait for, the close check comes due in the next pass, not in this one,
        // because due() needs a later time.
        InspCoreCloseTestTime = now;
    }
}

// Second stage of the restart. If the window has gone, the kill check follows in the next pass;
// otherwise the process is terminated and given InspKillTestTout to vanish. If terminating fails,
// the kill check is not armed and the chain stops with a fatal error.
void stepCloseCheck(TDateTime now) {
    if (!due(InspCoreCloseTestTime, now)) return;
    InspCoreCloseTestTime = MaxDateTime;
    if (!Inspektor_CoreWindowExists()) {
        InspCoreKillTestTime = now;
        return;
    }
    log(W("Program není ukončen"));
    if (Inspektor_TerminateProcess()) {
        InspCoreKillTestTime = InspNowPlusMs(now, InspKillTestTout);
        log(W("Příkaz ") + quote + "Terminate" + quote + W(" pro ukončení byl proveden"));
    } else {
        Inspektor_FatalErrStr = W("při ukončování ") + CoreAppName;
        log(W("!!! Nepodařilo se provést příkaz ") + quote + "Terminate" + quote);
    }
}

void stepKillCheck(TDateTime now) {
    if (!due(InspCoreKillTestTime, now)) return;
    InspCoreKillTestTime = MaxDateTime;
    // A second collector must not be started beside one that is still there, so a window that
    // survived termination ends the chain with a fatal error.
    if (Inspektor_CoreWindowExists()) {
        Inspektor_FatalErrStr = CoreAppName + W(" nezmizel po ukončení");
        return;
    }
    log(CoreAppName + W(" je ukončen a bude znovu spuštěn"));
    if (Inspektor_ExecuteProcess()) {
        InspAfterRestartCoreTime = InspNowPlusMs(now, InspAfterRestartCoreTout);
    } else {
        log(W("Chyba při sluštění"));
        Inspektor_FatalErrStr = "on ExecuteProcess " + CoreAppName;
    }
}

void stepAfterRestart(TDateTime now) {
    if (!due(InspAfterRestartCoreTime, now)) return;
    InspAfterRestartCoreTime = MaxDateTime;
    // What is known of the collector belongs to the process that ended. It is wiped so that the
    // new one is not taken for the old before it has identified itself.
    Inspektor_CoreUserName.clear();
    Inspektor_CoreExeName.clear();
    Inspektor_ServiceName.clear();
    Inspektor_CoreProcessID = 0;
    Inspektor_CoreWinHandle = -1;
    InspBtwStartInitCoreTime = InspNowPlusMs(now, InspBtwStartInitCoreTout);
}

void stepBetweenStart(TDateTime now) {
    if (!due(InspBtwStartInitCoreTime, now)) return;
    InspBtwStartInitCoreTime = MaxDateTime;
    if (!InspIfAppStartThenSockConect) return;
    log(W("Start připojování přes TCP port : ") + QString::number(InspCliPort));
    // stepReconnect has already run in this pass, so the connection is tried in the next one. The
    // mark removed below would otherwise hold it back.
    InspSockReConectTime = now;
    InspDuringRestartCoreTime = MaxDateTime;
    // This timeout is in seconds, the others are passed on as milliseconds: 60 becomes 60000. The
    // product is formed in 64 bits so that a large setting cannot overflow.
    InspBeforeTickOKCoreTime = InspNowPlusMs(now, int64_t(InspBeforeTickOKCoreTout) * 1000);
}

void stepBeforeFirstTick(TDateTime now) {
    if (!due(InspBeforeTickOKCoreTime, now)) return;
    InspBeforeTickOKCoreTime = MaxDateTime;
    Inspektor_FatalErrStr = CoreAppName + W(" se nepřihlásil v časovém limitu");
}

// ---- Step 24: socket events ----

void stepSocketEvents(TDateTime now) {
    // The order of the rows matters. Dropping the socket in one of the first two rows can raise
    // ConnAfterDisconnect and raises ConnAfterDeActive, and both are then handled further down in
    // the same loop. The last row has no text: it is shown, but plans no reconnect or restart.
    struct Event {
        bool* flag;
        char letter;
        const char* text;
    } events[] = {
        {&ConnAfterSockErr, 'E', "Deactivace po socket erroru"},
        {&ConnAfterExceptErr, 'X', "Deactivace po výjimce na socketu"},
        {&ConnAfterDisconnect, 'D', "Deactivace po disconnectu"},
        {&ConnAfterDeActive, 'V', nullptr},
    };
    for (const Event& e : events) {
        if (!*e.flag) continue;
        *e.flag = false;
        showConn(e.letter);
        if (!e.text) continue;
        if (sockActive()) {
            log(W(e.text));
            deactivate();
        }
        bool rearm = InspIfSockErrThenReConect;
        if (e.letter == 'D') {
            // A disconnect asked for by button is intended, so the planned reconnect is cancelled
            // and no restart is armed.
            if (ConnAfterBtnDisconnect) {
                ConnAfterBtnDisconnect = false;
                InspSockReConectTime = MaxDateTime;
                continue;
            }
            rearm = InspIfSockDiscThenReConect;
        }
        // A deadline already running is kept. An error followed by its disconnect in the same pass
        // therefore does not push the reconnect further away.
        if (rearm && InspSockReConectTime == MaxDateTime) InspSockReConectTime = InspNowPlusMs(now, InspReConectTout);
        armBeforeRestart(now);
    }
}

// ---- Steps 25 to 27: reports and requests ----

void stepFatal() {
    if (Inspektor_FatalErrStr.isEmpty()) return;
    const QString text = W("!!! Fatal error !!! ") + Inspektor_FatalErrStr;
    // Cleared before mailing and logging, so one failure is reported once even if one of these
    // calls throws.
    Inspektor_FatalErrStr.clear();
    if (InspErrToAdminEml) Inspektor_MailToAdmin(text);
    log(text);
}

void stepRequests() {
    if (!Inspektor_RecvCmdEmlToAdmin.empty()) {
        // The text is put together first because it quotes the sender, which the clear below
        // removes.
        const QString text = W("Test - povel odeslan z : ") + Wi(Inspektor_RecvCmdEmlToAdmin) +
                             W(" , e-mail odeslan z : ") + InspOwnName;
        Inspektor_RecvCmdEmlToAdmin.clear();
        log(W("Přišel povel pro testovací e-mail"));
        log(text);
        Inspektor_MailToAdmin(text);
    }
    if (Inspektor_RecvCmdSendProcHndl) {
        Inspektor_RecvCmdSendProcHndl = false;
        // The value sent is the process id of the collector started from here.
        send(QueCmdProc("proc_hndl", AnIntToStr(CoreProcessInfo.dwProcessId)));
        log(W("Přišel dotaz na ProcessHandle"));
    }
}

// ---- Steps 28 and 29: the daily restart ----

// The daily restart is a restart: once the close is confirmed the collector is started again.
void dailyStartAgain() {
    log(W("Sběr dat bude znovu spuštěn"));
    if (!Inspektor_Init()) Inspektor_FatalErrStr = "on ExecuteProcess " + CoreAppName;
}

void stepDailyRestart(TDateTime now) {
    if (!(now > InspAutoRestartDtStart)) return;
    // The time of day is kept in minutes and a day is 1.0: 180 gives 180/1440 = 0.125, so 03:00
    // tomorrow. It is set before the attempt, so a failed one waits for the next day instead of
    // repeating in each pass.
    InspAutoRestartDtStart = DateOf(now) + 1 + InspAutoRestartTime / 1440.0;
    log(W("Start pravidelného automatického restartu"));
    if (Inspektor_SuspendProc()) {
        InspAutoRestartDtTestTi = InspNowPlusMs(now, InspDailyPollTout);
        InspAutoRestartDtTestCnt = 0;
        InspAutoRestartDtTestStt = 1;
    } else {
        log(W("Chyba při automatickém restartu"));
    }
}

void stepDailyPoll(TDateTime now) {
    if (!due(InspAutoRestartDtTestTi, now)) return;
    InspAutoRestartDtTestTi = MaxDateTime;
    // Tested first, so a collector that ended by itself is started again at once, whatever the
    // count says.
    if (!Inspektor_CoreStillRunning()) {
        log(W("Sběr dat byl ukončen"));
        dailyStartAgain();
        return;
    }
    // The count rises after each poll, so polls 1 to 20 see 0 to 19 and only wait; poll 21 sees 20
    // and terminates the collector. State 2 records that force was used.
    if (InspAutoRestartDtTestCnt > 19 && InspAutoRestartDtTestStt == 1) {
        if (Inspektor_TerminateProcess()) {
            log(W("Příkaz ") + quote + "Terminate" + quote + W(" pro ukončení byl proveden"));
            InspAutoRestartDtTestCnt = 0;
            InspAutoRestartDtTestStt = 2;
            dailyStartAgain();
        } else {
            log(W("Chyba při použití příkazu ") + quote + "Terminate" + quote);
        }
    } else {
        InspAutoRestartDtTestTi = InspNowPlusMs(now, InspDailyPollTout);
    }
    ++InspAutoRestartDtTestCnt;
}

}  // namespace

// One pass of the supervision. All steps share one now, so deadlines set and tested in a pass
// agree. Received lines come before the steps that act on answers, and the socket events come
// after the steps that may drop the link, so both are handled without waiting for the next pass.
// An exception skips the remaining steps; flags and deadlines not yet handled stay set for the
// next pass.
void InspTimerProc() {
    const TDateTime now = Now();
    // Children that ended are reaped at once: an ended collector is never a live one.
    plat::ReapChildren();
    Inspektor_MailResultsLog();
    stepDayChange(now);
    stepSecondChange(now);
    stepMinuteChange(now);
    if (ConnAfterReceive) Inspektor_ReceivedLines();
    InspektorView().TrimStep();
    stepQueries();
    stepIdentified();
    stepInfoAndCommands();
    stepQuitAnswer(now);
    stepAfterSuspend(now);
    stepTickMissing(now);
    stepTrace();
    stepReconnect(now);
    stepBeforeRestart(now);
    stepCloseCheck(now);
    stepKillCheck(now);
    stepAfterRestart(now);
    stepBetweenStart(now);
    stepBeforeFirstTick(now);
    stepSocketEvents(now);
    stepFatal();
    stepRequests();
    stepDailyRestart(now);
    stepDailyPoll(now);
}

TdmInspTimer::TdmInspTimer() {
    dmInspTimer = this;
    int h, m, s, ms;
    DecodeTime(Now(), h, m, s, ms);
    // Starting from the current second and minute keeps the first pass from reporting a change
    // that did not happen.
    LSec = s;
    LMin = m;
    tmr1.setInterval(300);
    connect(&tmr1, &QTimer::timeout, this, &TdmInspTimer::tmr1Timer);
    tmr1.start();
}

TdmInspTimer::~TdmInspTimer() {
    if (dmInspTimer == this) dmInspTimer = nullptr;
}

void TdmInspTimer::tmr1Timer() {
    // The timer works on one thread, so this is reached only when a step runs an event loop of its
    // own, such as a dialog. A nested pass would work on half-handled flags, so it is logged and
    // dropped.
    if (InspTimerProcRun) {
        Inspektor_AddLiToLogFiOrView("InspTimerProc to nestihl !!!");
        return;
    }
    InspTimerProcRun = true;
    try {
        InspTimerProc();
    } catch (const std::exception& e) {
        Inspektor_AddLiToLogFiOrView("Err InspTimerProc : " + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Inspektor_AddLiToLogFiOrView("Err InspTimerProc : ?");
    }
    // Reached after an exception too, since both handlers fall through to here. Left set, the mark
    // would stop all later passes.
    InspTimerProcRun = false;
}
