#pragma once
// QuillonView's windows and data modules, made in the order the program makes them: the main
// window, the state windows, the link and the supervision timer, the service log, the settings,
// debug and alert windows.
#include <memory>

class TMainCoreView;
class TfCoreActRun;
class TfCoreEvtStt;
class TfCoreHttpCli;
class TdmInspCliSock;
class TdmInspTimer;
class TfServiceLog;
class TfCoreViewSet;
class TfCoreViewDebug;
class TfCoreViewAlert;

class TQuillonView {
public:
    TQuillonView();
    ~TQuillonView();
    TQuillonView(const TQuillonView&) = delete;
    TQuillonView& operator=(const TQuillonView&) = delete;

    // FormShow and the main window on the screen.
    void Show();

    std::unique_ptr<TMainCoreView> main;
    std::unique_ptr<TfCoreActRun> actRun;
    std::unique_ptr<TfCoreEvtStt> evtStt;
    std::unique_ptr<TfCoreHttpCli> httpCli;
    std::unique_ptr<TdmInspCliSock> sock;
    std::unique_ptr<TdmInspTimer> timer;
    std::unique_ptr<TfServiceLog> serviceLog;
    std::unique_ptr<TfCoreViewSet> settings;
    std::unique_ptr<TfCoreViewDebug> debug;
    std::unique_ptr<TfCoreViewAlert> alert;
};
