#pragma once
// The supervision link, shared by QuillonService and QuillonView: the state of the connection to
// the collector's supervision port, the request lines, the splitting of received text into
// lines, the parse of answers, ticks, state, command and report lines into the globals below,
// the deadlines of the supervision step (udmInspTimer) and the supervision log, the one channel
// through which every part of the supervision reports (a day log file in the service, the
// service-log window in the viewer).
//
// Threads: everything here runs on the main thread (socket events and the 300 ms step); the
// service's control requests arrive as signals that the main loop turns into calls, so nothing
// here is shared with another thread. Only the mails to the administrator are sent by threads
// of their own (Inspektor_MailToAdmin), whose result lines the next step logs.
#include "common/uInspProtocol.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string_view>

// ---- Who we are ----

// "QuillonService" or "QuillonView": the own name in the selfname line and the log texts.
extern QString InspOwnName;
// The service runs the steps headless and writes the supervision log to its day log file.
extern bool InspIsService;

// What the viewer adds to the supervision: its windows. The service installs nothing, and
// every call then does nothing (the log goes to the day log file instead).
class IInspektorView {
public:
    virtual ~IInspektorView() = default;
    // The service-log window: a new line (already time-stamped) / text added to its last line.
    virtual void LogLineAdd(const QString& line) { (void)line; }
    virtual void LogTextAppend(const QString& text) { (void)text; }
    virtual void StatusText(const QString& text) { (void)text; }
    // The debug list: every request sent and every answer, state and command line received.
    virtual void DebugAdd(const AnsiString& line) { (void)line; }
    // A link event by its letter ('A', 'C', 'E', 'X', 'D', 'V').
    virtual void ConnState(char letter) { (void)letter; }
    // A received line, before it is parsed.
    virtual void LineReceived(const AnsiString& line) { (void)line; }
    virtual void AnswerParsed() {}
    virtual void TickShown(int sec) { (void)sec; }
    // View_text_add was raised: a report line is ready.
    virtual void ReportLine() {}
    // A list answer (sst 6, ppa 7, htk 8): the window's grids are reset / one line added.
    virtual void StateListInit(int tag) { (void)tag; }
    virtual void StateListAdd(int tag, const AnsiString& line) { (void)tag; (void)line; }
    // Additions to the steps of the supervision timer (see udmInspTimer).
    virtual void SecondStep() {}
    virtual void MinuteStep() {}
    virtual void TrimStep() {}
    virtual void SummaryQuery() {}
    virtual void ScrModeSetByUser() {}
    virtual void ScrModePushed() {}
    virtual void ServiceStateArrived() {}
    virtual void CmdAnswersArrived() {}
    virtual void AppInfoArrived() {}
    virtual void SysInfoArrived() {}
};
// nullptr: the service. The caller keeps the view alive while it is installed.
void InspektorViewSet(IInspektorView* view);
IInspektorView& InspektorView();
bool InspektorViewInstalled();

// ---- Settings of the link ----

extern QString InspIpAdr;     // the service: "127.0.0.1"
extern int32_t InspCliPort;   // 8182

// ---- Link state (socket events and SockActive_*; read and cleared by the timer step) ----

extern bool ConnectOkOn;      // connected; requests go out only now
extern bool ConnActiveGo;     // a connection attempt runs
extern bool ConnAnyErrOn;     // the last socket action failed
extern QString ConnAnyError;  // error texts not logged yet, each ended by CR
extern AnsiString ConnOnReadString;  // received text not parsed yet
extern bool ConnAfterActive, ConnAfterConnect, ConnAfterReceive, ConnAfterSockErr, ConnAfterExceptErr,
    ConnAfterDisconnect, ConnAfterDeActive;
// The next disconnect was asked for (viewer button, service Stop): it disarms the reconnect.
extern bool ConnAfterBtnDisconnect;

// ---- Answer store ----

extern AnsiString Inspektor_Tvk_All, Inspektor_Tvk_Con, Inspektor_Tvk_Run;
extern AnsiString Inspektor_Act_All, Inspektor_Act_Typ, Inspektor_Act_Spd;
extern AnsiString Inspektor_Tvj_All, Inspektor_Tvj_Run;
extern AnsiString Inspektor_Mem_All;
extern AnsiString Inspektor_Cmd_Qui, Inspektor_Cmd_Err, Inspektor_Cmd_Snm, Inspektor_Cmd_Smd, Inspektor_Cmd_Eml,
    Inspektor_Cmd_Svc;
extern AnsiString Inspektor_CoreUserName, Inspektor_CoreExeName, Inspektor_ServiceName;
extern uint32_t Inspektor_CoreProcessID;  // 0 until answered
extern int64_t Inspektor_CoreWinHandle;   // -1 until answered; the collector's pid on this platform
extern std::array<AnsiString, 4> Inspektor_AppInfoArr;  // path, version, user, next restart
extern bool Inspektor_AppInfoOK;
extern std::array<AnsiString, 4> Inspektor_SysInfoArr;  // computer, data folder, configuration folder, launcher
extern bool Inspektor_SysInfoOK;
extern bool Inspektor_InitInfoOk;
extern int32_t ViewScrMode;  // 0 no updates, 1 summary, 2 detail
extern bool Inspektor_AfterGetScrMode, Inspektor_AfterGetServiceStt, Inspektor_AfterSetScrMode,
    Inspektor_AfterSumAllLi;
extern AnsiString Inspektor_RecvCmdEmlToAdmin;
extern bool Inspektor_RecvCmdSendProcHndl;

// ---- Tick state ----

extern int32_t Inspektor_TickLast;      // -1 after connecting
extern TDateTime Inspektor_TickTout;    // MaxDateTime: no tick awaited
extern bool Inspektor_TickOK;
extern QString Inspektor_TickToTimer;   // trace of the minute: "." good, "-" out of order, "!" missing
extern int32_t Inspektor_TickMinSecCnt, Inspektor_TickMinWriCnt, Inspektor_LastMinWriSum;

// ---- Report state (the last "<report " line) ----

extern AnsiString View_text;
extern int32_t View_color;
extern bool View_tab;
extern TDateTime View_datetime;  // -1 when absent
extern bool View_tab_Last, View_tab_First, View_text_add;

extern bool Inspektor_AddStrPrev;  // a partial line is open in the supervision log

// ---- Deadlines (MaxDateTime: off; due when now is later) ----

extern TDateTime InspSockReConectTime;
extern TDateTime InspBeforeRestartCoreTime;  // the five phase deadlines: before-restart,
extern TDateTime InspDuringRestartCoreTime;  // during-restart,
extern TDateTime InspAfterRestartCoreTime;   // after-restart,
extern TDateTime InspBtwStartInitCoreTime;   // between-start-and-connect,
extern TDateTime InspBeforeTickOKCoreTime;   // before-first-tick
extern TDateTime InspCoreCloseTestTime;
extern TDateTime InspCoreKillTestTime;
extern TDateTime InspAfterSuspendCoreTime;
extern TDateTime InspAutoRestartDtStart;     // the next daily restart
extern TDateTime InspAutoRestartDtTestTi;    // the next poll of the daily close
extern int32_t InspAutoRestartDtTestCnt;     // polls of the daily close
extern int32_t InspAutoRestartDtTestStt;     // 1 close asked, 2 process ended

// Delays in milliseconds, except InspBeforeTickOKCoreTout (seconds, QuillonService.ini
// StartCoreTout).
extern int32_t InspBeforeRestartCoreTout;   // 5000
extern int32_t InspDuringRestartCoreTout;   // 5000
extern int32_t InspAfterRestartCoreTout;    // 1000
extern int32_t InspBtwStartInitCoreTout;    // 2000
extern int32_t InspBeforeTickOKCoreTout;    // 60 s
extern int32_t InspAfterSuspendCoreTout;    // 2000
extern int32_t InspTickTout;                // 1800: a tick missing this long after the last one
constexpr int32_t InspReConectTout = 2000;
constexpr int32_t InspCloseTestTout = 3000;
constexpr int32_t InspKillTestTout = 3000;
constexpr int32_t InspDailyPollTout = 1000;

extern bool Inspektor_ErrRestartGo;  // a restart for missing ticks is under way
extern QString Inspektor_FatalErrStr;
extern bool Inspektor_Suspended;     // a close request was sent by Inspektor_SuspendProc
extern QString CoreAppName;          // "QuillonServer" or "Quillon"

// ---- Switches ----

extern bool InspIfAppStartThenSockConect;  // connect when supervision starts
extern bool InspIfSockErrThenReConect;
extern bool InspIfSockDiscThenReConect;
extern bool InspIfCoreNotRunThenRestart;   // start the collector and restart it
extern bool InspErrToAdminEml, InspIdleCloseToAdminEml, InspIdleReOpenToAdminEml;
extern bool InspAutoRestartSw;
extern int32_t InspAutoRestartTime;        // minute of the day
extern bool InspSvcStartServer;

// Puts every global above back to its start value (program start, tests).
void Inspektor_ResetState();

// All five phase deadlines are off.
bool InspPhasesOff();
TDateTime InspNowPlusMs(TDateTime now, int64_t ms);

// ---- Request lines (each with CR LF) ----

AnsiString QueCmdProc(std::string_view name, std::string_view value);
AnsiString QueSelfNameFunc();
AnsiString QueCmdErrProc(std::string_view letter);
AnsiString QueCmdSvcProc(std::string_view text);
AnsiString QueCmdEmlProc(std::string_view text);
extern const char* const QueNameHndl;   // <que> <name usr="" prg="" svc="" /> <hndl pro="" win="" /> </que>
extern const char* const QueApp;
extern const char* const QueSys;
extern const char* const QueSst;
extern const char* const QuePpa;
extern const char* const QueHtk;
extern const char* const QueSumAll;     // tvk, act, tvj, mem
extern const char* const QueQuit;
AnsiString QueScrMode(int mode);

// ---- Parse ----

// Line types by their beginning.
enum TInspLineType : int { iltNone = 0, iltAnsw = 1, iltReport = 2, iltTick = 3, iltState = 4, iltCmd = 5 };
// The type of the buffer's first line; 0 when it holds no CR LF.
int Inspektor_PreParseTest(std::string_view buffer);
void Inspektor_ParseReadLine(int type, std::string_view line);
// An answer line; false (and a log line) when it failed.
bool Inspektor_InspCliSckParse(std::string_view line);
// A report line: 1 a text was found, 2 only a time > 0, 0 otherwise.
int Inspektor_CoreViweReportParse(std::string_view line);
void Inspektor_TickParse(std::string_view line);
void Inspektor_StateParse(std::string_view line);
void Inspektor_CmdParse(std::string_view line);
// The received-line loop of the timer step: every whole line of ConnOnReadString.
void Inspektor_ReceivedLines();
// The longest text kept without CR LF; more is dropped.
constexpr size_t InspMaxLine = 300;

// What a received line says, in words for the viewer's status bar (the report's text, the tick's
// second, what an answer carried ...); empty for a line that says nothing to the user.
QString Inspektor_LineStatusText(std::string_view line);

void Inspektor_AppInfoInit();
void Inspektor_AppInfoAdd(const AnsiString& text);
void Inspektor_AppInfoShow();
void Inspektor_SysInfoInit();
void Inspektor_SysInfoAdd(const AnsiString& text);
void Inspektor_SysInfoShow();

// ---- Supervision log ----

void Inspektor_AddLiToLogFiOrView(const QString& text);
void Inspektor_AddStrToLogFiOrVieW(const QString& text);

// The service's day log: LogDataDir + "Log_" + YYMMDD + ".txt". A line is "hh:nn:ss" + blank +
// text + CR LF; a text is appended as it is. A missing folder is created; when that fails the
// executable's folder is used and the failure noted in the text. True when written.
bool ServiceLogAddLi(const AnsiString& text);
// The service started by hand (no service manager listens) also prints what its day log gets
// on its console, as it is written.
extern bool ServiceLogToConsole;
bool ServiceLogAddStr(const AnsiString& text);
QString ServiceLogPath();

// The service's entries in the system log (the event log), under the service's name; the
// viewer has none.
void InspEventLog(bool error, const QString& text);

// ---- Mail to the administrator ----

// Sends body + CR LF + text with the [Eml] settings of QuillonService.ini (EmlAdmin). With
// `wait` the send happens here and its result is returned; otherwise a thread of its own sends
// it, the result lines reach the log at the next step (Inspektor_MailResultsLog) and the
// result is true when the send was started.
bool Inspektor_MailToAdmin(const QString& text, bool wait = false);
void Inspektor_MailResultsLog();
// Mails whose thread has not finished yet. The three mail routines run on the main thread only.
int Inspektor_MailRunning();
