#pragma once
// The heartbeat of the collector's main thread: a 300 ms timer whose tick (UdmTimProc) refreshes
// the clock label and the screen log, moves the monitoring state machine and, while monitoring
// runs, serves the sockets of external readers and XML-API peers one workplace per tick, checks
// how many of its own sections failed, refreshes the share folder once a day, starts and
// collects the e-mail send thread, reconnects workplaces one per tick, closes the main window
// when the program ends and refreshes the status and debug windows.
//
// Every step runs in a named timing section: an exception is logged with the step's name and
// the rest of the tick still runs. Other threads only raise the "Go" flags below.
//
// Windows and sockets are reached through TMainTimerHooks; a hook that is not set is skipped (a
// missing MainWindowExists means: no main window). The e-mail queue (uCoreEml) is called directly.
#include "collector/devices/uExtBarXapi.h"
#include "collector/engine/uCoreApp.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QEvent>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

// ---- Flags and sweep positions (a Go flag is raised by any thread and cleared here) ----
extern int32_t UdmLastSec, UdmLastMin;    // second and minute of the last tick, -1 none
extern TDateTime ErrCheckTime;            // next check of UdmTimErrCnt
extern int32_t ErrCheckMinutes;           // period of that check, 2
extern std::atomic<int32_t> UdmTimErrCnt; // failed sections since the last check
// ExtSockEventGo and ExtBarStrAddGo: beside the socket object (uExtBarXapi).
extern bool ExtSockEventRun;
extern int32_t ExtSockEventNdx;
extern bool MinExtSockRun;                // once-a-minute socket sweep
extern int32_t MinExtSockNdx;
extern std::atomic<bool> ExtBarNoConGo;   // replies kept for a disconnected socket wait
extern std::atomic<bool> SendMailStartGo, SendMailThrResGo;
extern TDateTime SendMailDeadline;        // limit of the running send thread (SendMailMaxMs), MaxDateTime none
extern std::atomic<bool> TryConnectGo;    // some workplace asks to be connected
extern bool TryConnectRun;
extern int32_t TryConnectNdx;
extern std::atomic<bool> EvtSttUpdateGo, ActRunUpdateGo, HttpCliUpdateGo;  // status windows
extern std::atomic<bool> ErrTestGo;       // an error-test command arrived over the supervision link

// ---- Timing of the tick (milliseconds; main thread) ----
extern int64_t UdmSecStartTic, UdmTicSum, UdmSecMaxTic, UdmLastTicSum;
extern AnsiString UdmSecName, UdmSecErrStr, UdmSecMaxName;
extern int64_t UdmTmrLen, UdmTmrPeriod;
extern int32_t UdmTmrDepth;
extern int64_t DebugMinTic;  // memo threshold of the debug window, 10000000 until it is shown

void UdmSecBegin(const AnsiString& name);
void UdmSecErr(const AnsiString& text);
// An error of the section counts in UdmTimErrCnt and goes out as a module message of kind 7.
void UdmSecEnd();

// ---- The debug window's report ----
// The figures of one device thread, taken (and reset) by TMainTimerHooks::TvkThrFiguresTake.
struct TTvkThrFigures {
    int64_t TvkReWriSumCntTicEnd = 0;
    int64_t TvkReWriMaxTicEnd = 0;
    AnsiString TvkReWriMaxNameEnd;
    int64_t TvkTimProcLenTicMax = 0;
    int64_t TvkTimProcDelTicMax = 0;
};
struct TCoreDebugReport {
    AnsiString lbl1, lbl2, lbl3, lbl4;
    std::vector<AnsiString> memo;  // lines to append: sections of DebugMinTic ms or more
};
TCoreDebugReport CoreDebugReportMake(const std::vector<TTvkThrFigures>& threads);

// ---- Calls into windows, sockets and modules built elsewhere ----
// The status and debug windows are the engine's windows (CoreWindows); the error test is
// ErrorTestCmd of uCoreUtil.
struct TMainTimerHooks {
    std::function<bool()> MainWindowExists;
    // The main window's panel pnl2 (time since the last communication).
    std::function<void(const QString& text)> ShowCommAlive;
    // The flush of the screen-line queue into the screen log (LogMsgToRichEdit).
    std::function<void()> LogMsgToRichEdit;
    std::function<void()> ScrCountersUpdate;
    std::function<void()> CloseMainWindow;
    std::function<std::vector<TTvkThrFigures>()> TvkThrFiguresTake;

    // The socket object of an external reader or XML-API peer, by workplace index.
    std::function<void(int ndx)> ExtSockEventProc;
    std::function<void(int ndx)> MinExtSockProc;
    std::function<void(int ndx)> ExtSockSttTestProc;
    std::function<int32_t(int ndx)> ExtCliSockConDiscGo;  // 0 idle, 1 connecting, 2 closing
    // SocketSend: 0 sent, 4 not connected, other codes failed (err says why).
    std::function<int(int ndx, AnsiString& err, const AnsiString& text)> SocketSend;
    std::function<int32_t(int ndx)> SendTimCnt;
    std::function<void(int ndx, int32_t value)> SetSendTimCnt;
    // A peer's XML-API record stored for a workplace (by name); answer: the reply to send.
    std::function<void(const AnsiString& tvkName, const AnsiString& line, AnsiString& answer)> ExtTvkApiToLogFile;
    // A code for a workplace (sequence number and piece count -1 here).
    std::function<bool(int ndx, int32_t sig, const AnsiString& code, int32_t count)> EvalAndBarStrToLog;
};
extern TMainTimerHooks MainTimerHooks;

// Work over all workplaces' reader and peer sockets; only UdmTimProc calls them.
bool ExtBarNoCon();
bool ExtBarStrAdd();

// The application-wide exception event: set by the main timer module while it exists; the
// program's event loop hands it every exception that reaches it.
extern std::function<void(const AnsiString& message, const AnsiString& stackTrace)> CoreAppExceptionEvent;

// An exception that left an event handler or a slot of the main loop: to CoreAppExceptionEvent,
// or to the error log while no main timer module exists. Never throws.
void CoreAppExceptionRaise(const char* message);

// The application object of Quillon (TApp = QApplication) and QuillonServer (QCoreApplication):
// an exception that escapes an event handler or a slot becomes a red line and an error-log
// entry, and the program keeps running instead of ending.
template <class TApp>
class TCoreApplication final : public TApp {
public:
    TCoreApplication(int& argc, char** argv) : TApp(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return TApp::notify(receiver, event);
        } catch (const std::exception& e) {
            CoreAppExceptionRaise(e.what());
        } catch (...) {
            CoreAppExceptionRaise("?");
        }
        return false;
    }
};

class TdmMainTimer final : public TCoreDataModule {
public:
    // DataModuleCreate: the exception event, TimerLast := Now. The timer stays off.
    TdmMainTimer();
    ~TdmMainTimer() override;
    void SetActive(bool active) override;

    void tmrOnTimer();
    void UdmTimProc();
    // The message and its stack trace as red dated lines and in the error log.
    static void AppException(const AnsiString& message, const AnsiString& stackTrace);

    QTimer tmrComp;  // 300 ms
    TDateTime TimerLast = 0.0;

private:
    int64_t prevStart_ = 0;
};

// Registers the main timer module and hands IniFilesToShareDir to monitoring start. Program
// block, before the start-up.
void MainTimerRegister();
