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
// Windows are reached through CoreWindows (a tick without windows skips them), the sockets and
// the text they bring through CoreExtSockWork (uCoreExtSock); the e-mail queue (uCoreEml), the
// monitoring (uCoreMonitor) and the device threads' figures are called directly.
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
// The figures of one device thread, taken (and reset) by the debug report of the tick.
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

// Work over all workplaces' reader and peer sockets; only UdmTimProc calls them.
bool ExtBarNoCon();
bool ExtBarStrAdd();

// An exception that left an event handler or a slot of the main loop: to the main timer
// module's AppException while the module exists, else to the error log. Never throws.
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
    // DataModuleCreate: takes the exceptions of the main loop, TimerLast := Now. The timer stays off.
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

// Registers the main timer module. Program block, before the start-up.
void MainTimerRegister();
