#pragma once
// The engine's side of the supervision link: the requests and switches that the main window,
// the engine helpers, the console and the supervision server (collector/services, a higher
// library) share, the engine's calls into that server (CoreInspLink), and the status shown in
// the supervisors' window (uCoreInspektor, in the window library). The server ends the program
// by CoreAppTerminate and applies display modes through CoreWindows.
//
// Threads: everything here is used on the main thread, except the atomics, which the main
// timer, the timer thread and the windows read and write from theirs.
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>

#include <atomic>
#include <cstdint>

// ---- Requests and switches shared with the supervision server ----

// While on, no ticks go out (the supervisors then see the collector as hanging). Toggled by the
// main window's hidden On/Off button and by the error test "!".
extern std::atomic<bool> InspTickStopOn;
// The letter of the last error-test command; read by the main timer's error test after
// ErrTestGo. Main thread only.
extern AnsiString Insp_Cmd_Err_Str;
// Display-mode request (0 no updates, 1 summary, 2 detail) and its change flag: raised by the
// supervision command "scrmode" and by the main window's radio buttons, served by the server's
// timer step.
extern std::atomic<int32_t> ScrModeReq;
extern std::atomic<bool> ScrModeReqGo;
// The daily restart announced by QuillonService: its minute of the day (-1 none) and the next
// restart moment (MaxDateTime until announced), shown in the program list.
extern std::atomic<int32_t> InspRestartMinute;
extern std::atomic<double> InspRestartNext;

// ---- The supervision server, as the engine reaches it ----
// Installed once by the server's registration (CoreInspLinkInstall); the default instance stands
// for a program without the server. Every call is answered also while the server's module does
// not exist.
class ICoreInspLink {
public:
    virtual ~ICoreInspLink() = default;
    // One screen-log line for the viewer: mirrored while the server has a connection, else the
    // viewer's pending report bytes are dropped. The screen-log flush calls it for every line;
    // any thread.
    virtual void LogLineToView(const AnsiString& text, int32_t color, bool tab) { (void)text, (void)color, (void)tab; }
    // "QuillonView" or "QuillonService" when that supervisor started this process, else empty.
    virtual AnsiString GetNameLauncher() { return {}; }
    // The test e-mail request for a slot (1 QuillonView, 2 QuillonService, 0 the collector).
    virtual void EmlRequest(int slot) { (void)slot; }
};
// Never null.
extern ICoreInspLink* CoreInspLink;
// The default instance (tests put it back).
ICoreInspLink* CoreInspLinkNone();

// ---- What the supervisors' window shows ----

// The supervisors' window as the link reaches it: the window registers itself while it exists
// (main thread).
class ICoreInspektorView {
public:
    virtual ~ICoreInspektorView() = default;
    virtual void ShowState(bool serviceOn, bool viewOn) = 0;
    virtual void ShowPort(const QString& port) = 0;
};
void CoreInspektorViewSet(ICoreInspektorView* view);
// The port the server wrote last, for a window created later (empty before).
QString CoreInspektorPortText();

// Written by the server when it opens: shown in the window now and whenever it is created.
void CoreInspektorSetPort(int port);
// The supervisors' states, every new second; nothing without the window.
void CoreInspektorUpdate(bool serviceOn, bool viewOn);
