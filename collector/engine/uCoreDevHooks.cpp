/*
 * Joins the device library and the engine in both directions. Calls coming up from the devices
 * land in TCoreDevEngine, which forwards them to global engine routines or leaves a value, a queue
 * entry or a raised flag in shared state for others to pick up. Calls going down pass through the
 * ICoreDevices bodies, which lead to the device routines and driver objects. CoreDevRegister sets
 * the upward pointer, while the downward one, CoreDevices, gets its value from its own
 * initialiser.
 */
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

// The engine's side of the device library's upward seam: each call goes straight to the engine
// routine that does the work.
class TCoreDevEngine final : public ICoreDevEngine {
public:
    // The leading :: picks the global function; without it the method would call itself without
    // end. The same holds for the other forwarders that share a name with their target.
    void InputToLogFile(int ndx, bool clone, uint16_t subtype, uint16_t inNum, int32_t value) override {
        ::InputToLogFile(ndx, clone, subtype, inNum, value);
    }
    void InputToDbLog(int ndx, uint16_t subtype, uint16_t inNum, int32_t value) override {
        ::InputToDbLog(ndx, subtype, inNum, value);
    }
    void ModulMsgToLogFile(int ndx, uint16_t kind, const AnsiString& text) override { ::ModulMsgToLogFile(ndx, kind, text); }
    void ModulMsgToDbLog(int ndx, uint16_t kind, const AnsiString& text) override { ::ModulMsgToDbLog(ndx, kind, text); }
    void SttWorkSwapProc(int ndx, int in2, int cnt2, int cnt1) override { ::SttWorkSwapProc(ndx, in2, cnt2, cnt1); }
    bool EvalAndBarStrToLog(int ndx, int barSig, const AnsiString& code, int inCount) override {
        return ::EvalAndBarStrToLog(ndx, barSig, code, inCount);
    }
    // The index is queued before the flag goes up, so whoever reacts to the flag finds it there.
    // The inner block releases csLeBarArr before that.
    void NextBarcodeQueue(int ndx) override {
        {
            std::lock_guard g(csLeBarArr);
            LeBarArr.push_back(ndx);
        }
        SendNextBarcodeGo = true;
    }
    std::shared_ptr<TUlvarRcvObj> UlvarRcvObjCreate(int ndx, std::shared_ptr<ISorel6> ulvar,
                                                    TNotifySorel6Measure& meri) override {
        auto rcv = std::make_shared<TUlvarRcvObj>(ndx, std::move(ulvar));
        // Weak: the receiver holds the driver, and the driver holds this handler.
        meri = [w = std::weak_ptr<TUlvarRcvObj>(rcv)](std::unique_ptr<TSorel6Measure> m) {
            // lock() gives a strong pointer that keeps the receiver alive during Meri, or null
            // once the receiver is gone; the measurement is then dropped.
            if (auto p = w.lock()) p->Meri(std::move(m));
        };
        // The handler does not keep the receiver alive, so the caller has to hold this pointer for
        // as long as measurements are wanted.
        return rcv;
    }
    AnsiString ExtBarCliObj_Create(int ndx) override { return ExtBarCliObjCreateAndConnect(ndx); }
    bool KordelIntegerToWrite(const AnsiString& section, const char* key, int value) override {
        // The result is true whatever becomes of the write; it does not say that the file already
        // holds the value.
        KordelIniWriteLater(section, key, value);
        return true;
    }
    void TryConnectRequest() override { TryConnectGo = true; }
    void CommAlive() override { CommAliveTime = Now(); }
    void FatalErrAdd(int delta) override { FatalErrCnt += delta; }
    void FatalErrSet(int value) override { FatalErrCnt = value; }
    // Without the discovery module there is no search to wait for: it counts as ended.
    int LantronixSearchStt() override { return CoreLantronix->Installed() ? CoreLantronix->SearchStt() : 3; }
    // State and deadline are set before the flag is raised, so whoever acts on the flag finds
    // both. The search gets 3000 ms from now.
    void LantronixSearchRequest() override {
        CoreLantronix->SetSearchStt(1);
        // The cast gives null when the module is of another class; the request then goes out
        // without a new deadline.
        if (auto* lnx = dynamic_cast<TCoreLantronixModule*>(CoreModule(TCoreModuleId::UdpLnx)))
            lnx->SetSearchDeadline(IncMilliSecond(Now(), 3000));
        LantronixSearchGo = true;
    }
};

}  // namespace

std::unique_ptr<ICoreTvkThread> ICoreDevices::CreateTvkThread(int number) {
    return std::make_unique<TCoreTvkThread>(number);
}

bool ICoreDevices::TryRovelConnect(int ndx) { return ::TryRovelConnect(ndx); }

AnsiString ICoreDevices::TvkConnInfoStr(int ndx) {
    AnsiString s;
    ::TvkConnInfoStr(ndx, s);
    return s;
}

// An index outside the table is ignored, whereas a workplace without a driver, or a driver that
// answers false, ends in an exception naming the module.
void ICoreDevices::CmdSendNextBarcode(int ndx) {
    if (!TvkNdxOk(ndx)) return;
    TModulRec& r = aTvkCore[static_cast<size_t>(ndx)];
    std::shared_ptr<ITarvoPlus> drv;
    {
        // Only the pointer is copied under the lock. The copy keeps the driver alive even if the
        // record gets another one meanwhile, and r.Lock is not held while cmdSend waits for the
        // reply.
        std::lock_guard g(r.Lock);
        drv = r.RPivex;
    }
    if (!drv) throw std::runtime_error("RPivex = nil, " + r.ModulName);
    if (!drv->cmdSend(true)) throw std::runtime_error("Not OK " + r.ModulName);
}

AnsiString ICoreDevices::ExtBarCliObj_Create(int ndx) { return ExtBarCliObjCreateAndConnect(ndx); }

AnsiString ICoreDevices::ExtBarXapiRelease(int ndx) { return ::ExtBarXapiRelease(ndx); }

// The object is made on the first call, so the initialiser of CoreDevices can use it, and later
// calls return the same one.
ICoreDevices* CoreDevicesReal() {
    static ICoreDevices real;
    return &real;
}
ICoreDevices* CoreDevices = CoreDevicesReal();

void CoreDevRegister() {
    // Static, because CoreDevEngine keeps pointing to the object after this function returns; a
    // second call installs the same one.
    static TCoreDevEngine engine;
    CoreDevEngine = &engine;
}
