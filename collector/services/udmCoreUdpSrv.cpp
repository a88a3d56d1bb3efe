/*
 * Empties the shared barcode queue into datagrams. Calls enter through the Seam object, which
 * forwards them while the module exists and otherwise leaves the queue alone. BarcodeUdpSendProc
 * swaps the queue out under csBarUdpStr and sends without the lock, so that queuing a line does
 * not wait for the network.
 */
#include "collector/services/udmCoreUdpSrv.h"

#include "collector/engine/uCoreTimerThr.h"
#include "common/uCoreSet.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "platform/UdpSocket.h"

#include <mutex>
#include <vector>

std::atomic<TdmCoreUdpSrv*> dmCoreUdpSrv{nullptr};

AnsiString BarcodeUdpMsg(std::string_view line) {
    AnsiString s(line);
    for (char& c : s)
        if (static_cast<unsigned char>(c) > 127) c = '?';
    return s;
}

struct TdmCoreUdpSrv::Impl {
    plat::UdpSocket udpSeverBarcode;
    std::atomic<bool> running{false};
};

TdmCoreUdpSrv::TdmCoreUdpSrv() : d_(std::make_unique<Impl>()) { dmCoreUdpSrv = this; }

TdmCoreUdpSrv::~TdmCoreUdpSrv() { dmCoreUdpSrv = nullptr; }

void TdmCoreUdpSrv::BarcodeUdpSendProc() {
    // Cleared before the queue is taken; cleared later, it could wipe out the flag raised for a
    // line queued in between.
    BarUdpNew = false;
    // The exchange tests and sets in one step, so a second caller leaves with the queue untouched.
    if (d_->running.exchange(true)) return;
    // The whole queue is taken at once: the evaluation appends to an empty queue meanwhile, and
    // what it appends waits for the next pass.
    std::vector<AnsiString> lines;
    {
        std::lock_guard g(csBarUdpStr);
        lines.swap(aBarUdpStr);
    }
    AnsiString err;
    for (const AnsiString& line : lines) {
        const std::string why = d_->udpSeverBarcode.SendTo(UdpAdr, static_cast<uint16_t>(UdpPort), BarcodeUdpMsg(line));
        if (!why.empty()) {
            err = "Send " + why;
            break;
        }
    }
    d_->running = false;
    if (!err.empty()) AddStrToLogFi("BarcodeUdpSendProc " + err);
}

void CoreUdpSrvRegister() {
    CoreModuleRegister(TCoreModuleId::UdpSrv, [] { return std::make_unique<TdmCoreUdpSrv>(); });
    struct Seam final : ICoreBarcodeUdp {
        void BarcodeUdpSendProc() override {
            if (TdmCoreUdpSrv* m = dmCoreUdpSrv) m->BarcodeUdpSendProc();
        }
    };
    static Seam seam;
    CoreBarcodeUdp = &seam;
}
