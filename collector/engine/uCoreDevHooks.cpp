#include "collector/engine/uCoreDevHooks.h"

#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreRovel.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "collector/devices/uCoreTvkThread.h"
#include "collector/devices/ussTarvoPlus.h"
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreEval.h"
#include "collector/engine/uCoreExtSock.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreRecBuild.h"
#include "collector/engine/uCoreSysEvt.h"
#include "collector/engine/uCoreTables.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "platform/Beep.h"
#include "platform/Clock.h"

#include <stdexcept>

namespace {

void fillDeviceHooks() {
    TCoreTvkHooks& h = CoreTvkHooks;
    h.InputToLogFile = [](int ndx, bool clone, uint16_t subtype, uint16_t inNum, int32_t value) {
        InputToLogFile(ndx, clone, subtype, inNum, value);
    };
    h.InputToDbLog = [](int ndx, uint16_t subtype, uint16_t inNum, int32_t value) {
        InputToDbLog(ndx, subtype, inNum, value);
    };
    h.ModulMsgToLogFile = [](int ndx, uint16_t kind, const AnsiString& text) { ModulMsgToLogFile(ndx, kind, text); };
    h.ModulMsgToDbLog = [](int ndx, uint16_t kind, const AnsiString& text) { ModulMsgToDbLog(ndx, kind, text); };
    h.SttWorkSwapProc = SttWorkSwapProc;
    CodeEvalInstall(h.EvalAndBarStrToLog);
    h.NextBarcodeQueue = [](int ndx) {
        {
            std::lock_guard g(csLeBarArr);
            LeBarArr.push_back(ndx);
        }
        SendNextBarcodeGo = true;
    };
    h.UlvarRcvObjCreate = [](int ndx, std::shared_ptr<ISorel6> ulvar, TNotifySorel6Measure& meri) {
        auto rcv = std::make_shared<TUlvarRcvObj>(ndx, std::move(ulvar));
        // Weak: the receiver holds the driver, and the driver holds this handler.
        meri = [w = std::weak_ptr<TUlvarRcvObj>(rcv)](std::unique_ptr<TSorel6Measure> m) {
            if (auto p = w.lock()) p->Meri(std::move(m));
        };
        return rcv;
    };
    h.ExtBarCliObj_Create = [](int ndx) {
        return CoreMonitorHooks.ExtBarCliObj_Create ? CoreMonitorHooks.ExtBarCliObj_Create(ndx) : AnsiString();
    };
    h.KordelWriteInteger = [](const AnsiString& section, const char* key, int value) {
        return IniFiGl && IniFiGl->WriteInteger(section, key, value);
    };
    h.TryConnectRequest = [] { TryConnectGo = true; };
    h.CommAlive = [] { CommAliveTime = Now(); };
    h.FatalErrAdd = [](int delta) { FatalErrCnt += delta; };
    h.FatalErrSet = [](int value) { FatalErrCnt = value; };
    // Without the discovery module there is no search to wait for: it counts as ended.
    h.LantronixSearchStt = [] { return CoreLantronix->Installed() ? CoreLantronix->SearchStt() : 3; };
    h.LantronixSearchRequest = [] {
        CoreLantronix->SetSearchStt(1);
        if (auto* lnx = dynamic_cast<TCoreLantronixModule*>(CoreModule(TCoreModuleId::UdpLnx)))
            lnx->SetSearchDeadline(IncMilliSecond(Now(), 3000));
        LantronixSearchGo = true;
    };
    h.Beep = plat::Beep;
}

void fillEngineHooks() {
    CoreMonitorHooks.CreateTvkThread = [](int number) -> std::unique_ptr<ICoreTvkThread> {
        return std::make_unique<TCoreTvkThread>(number);
    };
    CoreMonitorHooks.TryRovelConnect = [](int ndx) { return TryRovelConnect(ndx); };
    CoreMonitorHooks.TvkConnInfoStr = [](int ndx) {
        AnsiString s;
        TvkConnInfoStr(ndx, s);
        return s;
    };

    ExtSockInstall();

    CoreAppHooks.CmdSendNextBarcode = [](int ndx) {
        if (!TvkNdxOk(ndx)) return;
        TModulRec& r = aTvkCore[static_cast<size_t>(ndx)];
        std::shared_ptr<ITarvoPlus> drv;
        {
            std::lock_guard g(r.Lock);
            drv = r.RPivex;
        }
        if (!drv) throw std::runtime_error("RPivex = nil, " + r.ModulName);
        if (!drv->cmdSend(true)) throw std::runtime_error("Not OK " + r.ModulName);
    };
}

}  // namespace

void CoreDevRegister() {
    fillDeviceHooks();
    fillEngineHooks();
}
