#pragma once
// The engine's background worker: while monitoring runs, one pass every 250 ms plus the length
// of the pass (ThrTimProc) does what the engine must do periodically off the main thread - the
// day change, the settings records, the 20-second move of the temporary day files, the
// automatically added activities in Kordel.ini, the minute supervision of the workplaces, the
// running-activity records, the fatal-error rule, the postponed and threaded actions, the
// supervision counters and the hand-over of terminate, barcode, UDP and discovery requests.
// Every step runs in a named timing section: an exception is logged with the step's name and
// the pass goes on.
//
// The network services above the engine are reached through their small interfaces below
// (CoreApiClient, CoreApiServer, CoreLantronix, CoreBarcodeUdp). System events (uCoreSysEvt),
// action threads (uCorePutAct), the end of expired runs (uCoreUtil), the device threads and the
// connection drop (uCoreRovel) and the beep (platform) are called directly.
#include "collector/engine/uCoreApp.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// ---- Request flags (raised by one thread, cleared by the timer thread) ----
extern std::atomic<bool> AutoActAdded;       // an activity was added automatically (never cleared)
extern std::atomic<bool> RaiseExceptTestGo;  // the connection routine raised its test exception
extern std::atomic<bool> AppTerminateGo;     // end the program
extern std::atomic<bool> PutActAnyChGo;      // run the action-thread step
// Next refresh of the supervision counters; MaxDateTime until a supervision client connects or
// the screen switches to the counters.
extern std::atomic<double> NextInspCountTime;

// Error text left by the screen-log flush. Lock: csScrErrMsg.
extern AnsiString ScrErrMsg;
extern std::mutex csScrErrMsg;

// ---- Clocks of the pass (timer thread only; set before the thread works) ----
extern TDateTime ThrLastRunTime;  // Now of the previous pass
extern TDateTime NextMoveTime;    // next move of the temporary day files
extern int32_t ThrLastMin;        // minute of the previous pass, -1 none
extern bool ActWorkLogRun;        // running-activity record sweep in progress
extern int32_t ActWorkLogNdx;     // its next aActWork index
extern bool FatalFirst;           // the fatal banner has not been shown
extern TDateTime FatalEndTime;    // the end request after the banner
extern int32_t PutActWaitCnt, PutActFreeCnt, PutActDelayCnt;

// ---- Supervision counters (written by the timer thread, read by the supervision server) ----
extern std::atomic<int32_t> InspTvkAll, InspTvkCon, InspTvkRun;
extern std::atomic<int32_t> InspActAll, InspActTyp0, InspActTyp1, InspActTyp2, InspActTyp3, InspActSpd;
extern std::atomic<int32_t> InspTvjAll, InspTvjRun;
extern std::atomic<int64_t> InspMemAll;  // KB

// ---- Timing of the pass (milliseconds; the "Last" values are read by the debug window) ----
extern int64_t ThrSecStartTic, ThrTicSum, ThrSecMaxTic;
extern AnsiString ThrSecName, ThrSecErrStr, ThrSecMaxName;
extern std::atomic<int64_t> ThrLastTicSum, ThrLastSecMaxTic, ThrRunLen, ThrRunPeriod;
// The longest section of the last pass. Lock: csThrLastName.
extern AnsiString ThrLastSecMaxName;
extern std::mutex csThrLastName;
AnsiString ThrLastSecMaxNameGet();

// ---- The action thread ----
// The thread of one called action (aAonWork entry) as this step sees it.
class ICorePutActThr {
public:
    virtual ~ICorePutActThr() = default;
    // Asks the thread to end, without waiting.
    virtual void Terminate() = 0;
};
// The most recently started action thread; null once it has ended. The action thread clears it
// at its end (PutActThrSet(nullptr)). Lock: inside the two routines.
std::shared_ptr<ICorePutActThr> PutActThrGet();
void PutActThrSet(std::shared_ptr<ICorePutActThr> thr);

// ---- The network services, as the timer thread reaches them ----
// Each service module of collector/services (a higher library) installs its own once, in its
// registration; until then the default instance stands for a program without that service.
// Called on the timer thread.

// The XML API client (TdmCoreApiCli).
class ICoreApiClient {
public:
    virtual ~ICoreApiClient() = default;
    // Its module exists and TcpApiCliSw is on.
    virtual bool Active() { return false; }
    virtual void TimerProc() {}
};
extern ICoreApiClient* CoreApiClient;

// The XML API server (TdmCoreApiSrv).
class ICoreApiServer {
public:
    virtual ~ICoreApiServer() = default;
    // The connections of its listening socket, -1 when the module or the socket does not exist
    // (asked with aTcpApiLock held too: the server changes the count under that lock).
    virtual int Connections() { return -1; }
    virtual void TcpApiSrvProc() {}
};
extern ICoreApiServer* CoreApiServer;

// The Lantronix discovery (TdmCoreUdpLnx): its search state (0 idle, 1 asked, 2 searching,
// 3 answered or timed out) and the search's deadline.
class ICoreLantronix {
public:
    virtual ~ICoreLantronix() = default;
    // False for the default instance: no discovery module in this program.
    virtual bool Installed() const { return false; }
    virtual int SearchStt() { return 0; }
    virtual void SetSearchStt(int stt) { (void)stt; }
    virtual TDateTime SearchDeadline() { return MaxDateTime; }
};
extern ICoreLantronix* CoreLantronix;

// The UDP barcode sender (TdmCoreUdpSrv).
class ICoreBarcodeUdp {
public:
    virtual ~ICoreBarcodeUdp() = default;
    virtual void BarcodeUdpSendProc() {}
};
extern ICoreBarcodeUdp* CoreBarcodeUdp;

// Every service back to its default instance (tests).
void CoreTimerServicesReset();

// The working-set size of this process in bytes (VmRSS); throws std::system_error when it cannot
// be read.
int64_t ProcessWorkingSetSize();

// ---- Timing sections ----
void ThrSecBegin(const AnsiString& name);
void ThrSecErr(const AnsiString& text);
// With log, an error of the section goes out as a module message of kind 7.
void ThrSecEnd(bool log);

class TCoreTimerThr final : public ICoreTimerThread {
public:
    // Clears ThrLastRunTime, NextMoveTime := Now, CoreTimerThrOn := false; with start the thread
    // runs at once (tests make it without a thread and call ThrTimProc themselves), a pass every
    // period.
    explicit TCoreTimerThr(bool start = true, std::chrono::milliseconds period = std::chrono::milliseconds(250));
    ~TCoreTimerThr() override;
    void Terminate() override;
    void WaitFor() override;
    // One pass.
    void ThrTimProc();

private:
    void Execute();
    const std::chrono::milliseconds period_;
    std::thread thr_;
    std::mutex m_;
    std::condition_variable cv_;
    bool terminated_ = false;
};

// CoreTimerThrFactory := a running TCoreTimerThr. Program block, before the start-up.
void CoreTimerThrRegister();
