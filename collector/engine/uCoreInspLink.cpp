/*
 * Holds the shared state of the supervision link and passes port and status to the supervisors'
 * window, if one is registered.
 */
#include "uCoreInspLink.h"

std::atomic<bool> InspTickStopOn{false};
AnsiString Insp_Cmd_Err_Str;
std::atomic<int32_t> ScrModeReq{1};
std::atomic<bool> ScrModeReqGo{false};
std::atomic<int32_t> InspRestartMinute{-1};
std::atomic<double> InspRestartNext{MaxDateTime};

// One do-nothing instance, so CoreInspLink can be called without a null check before a server is
// installed.
ICoreInspLink* CoreInspLinkNone() {
    static ICoreInspLink none;
    return &none;
}

ICoreInspLink* CoreInspLink = CoreInspLinkNone();

namespace {

QString portText;                             // what the server wrote, for a window created later
ICoreInspektorView* inspektorView = nullptr;  // main thread

}  // namespace

void CoreInspektorViewSet(ICoreInspektorView* view) { inspektorView = view; }

QString CoreInspektorPortText() { return portText; }

void CoreInspektorSetPort(int port) {
    // Stored before the window is told, so a window created later can still read it through
    // CoreInspektorPortText.
    portText = QString::number(port);
    if (inspektorView) inspektorView->ShowPort(portText);
}

void CoreInspektorUpdate(bool serviceOn, bool viewOn) {
    if (inspektorView) inspektorView->ShowState(serviceOn, viewOn);
}
