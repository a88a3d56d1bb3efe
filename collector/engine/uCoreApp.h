#pragma once
#include "platform/ProcessIdentity.h"
// The collector's way from process start to a running main timer, and back to an orderly end:
// folders and identity (AppCore_Create), the start-up routine (MainCore_Init), the end request
// from any thread (CoreAppTerminate) and the engine release (AppCore_Free).
//
// The windows and the data modules of the collector come in through small interfaces so that
// this unit builds, runs and is tested without them: a window interface that may be null
// (console, tests) and a registry of data-module factories. A step whose module is not
// registered is skipped as if it had succeeded.
//
// How the collector's parts call each other, everywhere in collector/:
// - Down or sideways (services and windows into the engine, the engine into common/ and
//   platform/, one engine unit into another): plain function calls, never through a table.
// - Up (the device library into the engine, the engine into the network services and the
//   windows that sit above it): a small interface whose functions have neutral defaults, held
//   by one global pointer that the program's registration sets once, as CoreWindows here.
//   Devices: ICoreDevEngine, ICoreDevApiTest, ICoreDevTime (collector/devices/uCoreTvkHooks.h);
//   services: ICoreApiClient, ICoreApiServer, ICoreLantronix, ICoreBarcodeUdp (uCoreTimerThr.h),
//   ICoreInspLink (uCoreInspLink.h). An implementation calls the real routine directly, never
//   another seam, so a data path reads from call to call.
// - The engine's own calls that tests replace (the device library, the system, the external
//   sockets) go through interfaces the engine owns whose bodies are the real thing: ICoreDevices
//   (uCoreDevHooks.h), ICoreSystem (below), ICoreExtSockWork (uCoreExtSock.h), CoreTimerThrFactory.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

// ---- Windows of the collector, as the start-up and the monitoring see them ----
// The three status windows: system states and called actions, running activities, HTTP clients.
enum class TCoreStatusWindow { EvtStt, ActRun, HttpCli };
struct TCoreDebugReport;  // udmMainTimer.h
class ICoreWindows {
public:
    virtual ~ICoreWindows() = default;
    // "Kde je program Quillon uložen :" / "Data se ukládají do složky :" of the main window.
    virtual void ShowExePath(const QString& path) { (void)path; }
    virtual void ShowLogDataDir(const QString& dir) { (void)dir; }
    // Placement, display mode and caption of the main window (from Quillon.ini).
    virtual void LoadPlacement() {}
    // Captions of the screen-log columns from the loaded language.
    virtual void ScrColumnsFromLanguage() {}
    // The column switches, section [LogToScreen] of Kordel.ini.
    virtual void ReadLogToScreen(const plat::IniFile& kordel) { (void)kordel; }
    // The start-up information window (TfCoreInfo.Add) and showing it.
    virtual void InfoAdd(const QString& line) { (void)line; }
    virtual void InfoShow() {}
    // The status text after "Právě probíhá:".
    virtual void SetStatusText(const QString& text) { (void)text; }
    // The header line of the screen log.
    virtual void ScrHeaderLine() {}
    // The screen line of a workplace event; any thread may call it.
    virtual void ScrModulLine(int ndx, bool useClone, char kind, int32_t color, const AnsiString& text,
                              int32_t counter, uint8_t newState, uint8_t oldState, uint16_t input) {
        (void)ndx, (void)useClone, (void)kind, (void)color, (void)text, (void)counter, (void)newState,
            (void)oldState, (void)input;
    }
    // The hidden tick button of the main window reads "On" while the tick stop is on, else "Off".
    virtual void ShowTickStop(bool on) { (void)on; }
    // The status windows: whether one is shown, and its refill from the engine's tables (main
    // timer, main thread).
    virtual bool StatusWindowShown(TCoreStatusWindow window) const {
        (void)window;
        return false;
    }
    virtual void StatusWindowUpdateRX(TCoreStatusWindow window) { (void)window; }
    // The debug window is shown with "sledovat" ticked / shows the main timer's report.
    virtual bool DebugWatching() const { return false; }
    virtual void DebugShow(const TCoreDebugReport& report) { (void)report; }
    // ---- The main timer's and the supervision server's calls (main thread) ----
    // A main window exists: without one the clock label, the close and the debug report are skipped.
    virtual bool MainWindowExists() const { return false; }
    // The time since the last communication (pnl2 of the main window).
    virtual void ShowCommAlive(const QString& text) { (void)text; }
    // Flushes the screen-line queue into the screen log.
    virtual void LogMsgToRichEdit() {}
    // The counters of the summary page.
    virtual void ScrCountersUpdate() {}
    // Closes the main window, queued: the close releases the engine, and with it the main timer
    // that asks.
    virtual void CloseMainWindow() {}
    // The display mode the supervision server applies (0 no updates, 1 summary, 2 detail).
    virtual void ScrModeApply(int mode) { (void)mode; }
};
// Null: no windows (console program, tests). Set by the program block before MainCore_Init.
extern ICoreWindows* CoreWindows;

// ---- Data modules ----
// A data module of the collector. Listening modules open on SetActive(true) after SetPort; the
// main timer runs on SetActive(true). A failure is thrown as std::exception with the reason.
class TCoreDataModule {
public:
    virtual ~TCoreDataModule() = default;
    virtual void SetPort(int port) { (void)port; }
    virtual void SetActive(bool active) { (void)active; }
    // The port listened on while open; -1 for a module without one.
    virtual int Port() const { return -1; }
};
// The Lantronix discovery module.
class TCoreLantronixModule : public TCoreDataModule {
public:
    // Replies are taken until this moment.
    virtual void SetSearchDeadline(TDateTime deadline) = 0;
    // Search state 2 and the discovery query to UDP port 30718.
    virtual void StartSearch() = 0;
};

enum class TCoreModuleId : int {
    ApiCli,     // TdmCoreApiCli
    InspSrv,    // TdmCoreInspSrv (supervision server)
    UdpSrv,     // TdmCoreUdpSrv
    UdpLnx,     // TdmCoreUdpLnx (a TCoreLantronixModule)
    ApiSrv,     // TdmCoreApiSrv (XML API server)
    HttpSrv,    // TdmCoreHttpSrv
    MainTimer,  // TdmMainTimer, created by the program block
    Count
};
using TCoreModuleFactory = std::function<std::unique_ptr<TCoreDataModule>()>;
// Main thread, before the start-up.
void CoreModuleRegister(TCoreModuleId id, TCoreModuleFactory factory);
void CoreModuleRegistryClear();
// Creates the module when its factory is registered and it does not exist yet; true when it
// exists afterwards. A factory's exception passes to the caller.
bool CoreModuleCreate(TCoreModuleId id);
// The module, null when not created.
TCoreDataModule* CoreModule(TCoreModuleId id);
void CoreModuleFree(TCoreModuleId id);

// ---- Timer thread ----
// The 250 ms timer thread: created at start-up, idle until monitoring runs.
class ICoreTimerThread {
public:
    virtual ~ICoreTimerThread() = default;
    // Asks the loop to end, without waiting.
    virtual void Terminate() = 0;
    virtual void WaitFor() = 0;
};
extern std::function<std::unique_ptr<ICoreTimerThread>()> CoreTimerThrFactory;
extern std::unique_ptr<ICoreTimerThread> CoreTimerThr;
// Called by the timer thread when its loop has ended: the engine release runs on the main thread.
void CoreTimerThrLoopEnded();

// ---- What the start-up asks of the system ----
// Its own bodies are the real ones; a program that watches the answers (the console's drive
// prompt) or a test installs its own.
class ICoreSystem {
public:
    virtual ~ICoreSystem() = default;
    // Drive type text of a path (DriveTypeStr of uTvgGlob).
    virtual QString DriveTypeStr(const QString& path);
    // A pause that lets the main loop process its messages meanwhile.
    virtual void Pause(int ms);
};
// Never null: the real system unless a program or test installs its own (and puts back
// CoreSystemReal()).
extern ICoreSystem* CoreSystem;
ICoreSystem* CoreSystemReal();

// ---- Globals of the start-up ----
extern std::atomic<bool> AppClosing;           // an end was requested
// An end was requested: AppClosing, or a close request (SIGTERM, SIGINT) that waits for the main
// loop while the main thread is busy. Long work of the main thread (the monitoring start) looks
// at it between its steps and gives way, so that the loop can close the program.
bool CoreCloseRequested();
// The program's exit code: 0, or CoreExitFatal once the fatal-error rule has ended it, so that a
// supervisor (systemd, QuillonService) sees a failure.
constexpr int CoreExitFatal = 3;
extern std::atomic<int> CoreAppExitCode;
extern std::atomic<bool> CoreInfoPending;      // the information window has something to show
extern std::atomic<double> CommAliveTime;      // time stamp of the communication loops
extern std::atomic<bool> SendNextBarcodeGo;    // the timer thread is to run SendNextBarcodeProc
extern std::atomic<bool> LantronixSearchGo;    // the timer thread is to run LantronixSearchProc
extern int64_t CoreProcessId;                  // own process id, reported to the supervisors
extern int64_t CoreMainWndHandle;              // the main window's handle: the pid while a window exists
// Window class of the program's main window ("TfMainCore", "TfMainCoreServer"), set by the
// program block; MainCore_Init holds its pid file for the supervisors. Empty: none held.
extern QString CoreWindowClass;
extern plat::ProcessIdentity CoreWindowIdentity;
extern QString AppExeName_Extract_Dir;         // folder of the executable, with '/'

// Kordel.ini and Quillon.ini of the configuration folder, opened once by the start-up and kept
// until the engine release. Replaced only while no other thread runs; IniFile locks itself.
extern std::unique_ptr<plat::IniFile> IniFiGl;
extern std::unique_ptr<plat::IniFile> IniFiCore;

// Integer keys of Kordel.ini that the device threads learn (a device's product id and serial
// number at its first identification), gathered and written by the main timer in one re-read
// and rewrite of the file per pass, instead of a rewrite of the whole file for every key under
// the device threads. Any thread may hand a key over; the flush runs on the main thread (and
// once more at the engine release). A key that cannot be written gives the red line
// "Pozor! - Nepodařilo se zapsat do soubouKordel.ini", a beep and FatalErrCnt + 1.
void KordelIniWriteLater(const AnsiString& section, const char* key, int value);
void KordelIniWritesFlush();
// Keys handed over and not written yet.
size_t KordelIniWritesWaiting();

// ---- Routines ----
// Folders, identity and core objects; never fails (its failures go to the start journal).
void AppCore_Create();
// The start-up; true when the collector may run. Main thread.
bool MainCore_Init();
// After a failed start-up: shows the information window for 5 s when it has something, then
// asks for the end.
void MainCore_Failed();
// The end request; callable from any thread. Sets AppClosing and posts the end of the main loop,
// which releases the engine first.
void CoreAppTerminate();
// The fatal-error rule ends the program: CoreAppExitCode := CoreExitFatal and the reason
// (CoreAppEndText) to the error log. The end itself is the caller's terminate request.
void CoreAppFatalEnd();
// Why the program ended with a non-zero code, for the console; empty after a normal end.
QString CoreAppEndText();
// Releases the engine, threads first; after a run that monitored, the temporary day files are
// then moved into the data folder once more. A second call releases nothing. Called from another
// thread it hands itself to the main thread.
void AppCore_Free();
// Asks every terminal listed in LeBarArr for its next stored barcode.
void SendNextBarcodeProc();
// One round of Lantronix discovery.
void LantronixSearchProc();
