/*
 * Builds the viewer's windows and modules in a fixed order, after the globals that name the
 * program and say it is not the service are set. Other modules reach the windows through global
 * pointers, so the destructor clears those before the members free the windows.
 */
#include "supervision/view/QuillonView.h"

#include "supervision/uInspektorUtils.h"
#include "supervision/udmInspCliSock.h"
#include "supervision/udmInspTimer.h"
#include "supervision/view/uCoreStateWindows.h"
#include "supervision/view/uCoreViewAlert.h"
#include "supervision/view/uCoreViewDebug.h"
#include "supervision/view/uCoreViewSet.h"
#include "supervision/view/uMainCoreView.h"
#include "supervision/view/uServiceLog.h"

TQuillonView::TQuillonView() {
    InspIsService = false;
    InspOwnName = QStringLiteral("QuillonView");
    main = std::make_unique<TMainCoreView>();
    actRun = std::make_unique<TfCoreActRun>();
    evtStt = std::make_unique<TfCoreEvtStt>();
    httpCli = std::make_unique<TfCoreHttpCli>();
    sock = std::make_unique<TdmInspCliSock>();
    timer = std::make_unique<TdmInspTimer>();
    serviceLog = std::make_unique<TfServiceLog>();
    settings = std::make_unique<TfCoreViewSet>();
    debug = std::make_unique<TfCoreViewDebug>();
    alert = std::make_unique<TfCoreViewAlert>();
}

TQuillonView::~TQuillonView() {
    // The timer goes before the link, so no supervision pass can start while the link is being
    // destroyed.
    timer.reset();
    sock.reset();
    InspektorViewSet(nullptr);
    // The windows still exist here; code that tests these pointers skips them from now on.
    fCoreViewAlert = nullptr;
    fCoreViewDebug = nullptr;
    fCoreViewSet = nullptr;
    fServiceLog = nullptr;
    fCoreHttpCli = nullptr;
    fCoreEvtStt = nullptr;
    fCoreActRun = nullptr;
}

void TQuillonView::Show() {
    main->FormShow();
    main->show();
}
