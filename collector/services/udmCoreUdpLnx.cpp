/*
 * Matches discovery replies to workplace records by their MAC text and stores the sender's address
 * in them. StartSearch sets state 2 and sends the query; the notifier then hands waiting datagrams
 * to udpServerLantronixUDPRead, which filters them, updates aTvkCore and moves the state to 3 once
 * no connected workplace with a MAC address still lacks an answer. The timer thread reads and sets
 * the same state through the Seam object, which stands in with state 0 while there is no module.
 */
#include "collector/services/udmCoreUdpLnx.h"

#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/uCoreUtil.h"
#include "common/uAnsiCompat.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/UdpSocket.h"

#include <QSocketNotifier>

#include <shared_mutex>

std::atomic<TdmCoreUdpLnx*> dmCoreUdpLnx{nullptr};

// The length is passed explicitly because the text starts with zero bytes, at which a plain C
// string would end.
std::string LantronixDiscovery() { return std::string("\x00\x00\x00\xF6", 4); }

std::string LantronixReplyMac(std::string_view bytes) {
    if (bytes.size() < 30 || static_cast<uint8_t>(bytes[3]) != 0xF7) return {};
    std::string mac;
    for (size_t i = 24; i < 30; ++i) {
        if (!mac.empty()) mac += '-';
        // The cast keeps the byte positive: F7 read as a signed char would be sign-extended and
        // give sixteen hex digits instead of two.
        mac += AnIntToHex(static_cast<uint8_t>(bytes[i]), 2);
    }
    return mac;
}

struct TdmCoreUdpLnx::Impl {
    plat::UdpSocket udpServerLantronix;
    std::unique_ptr<QSocketNotifier> notifier;
};

TdmCoreUdpLnx::TdmCoreUdpLnx() : LantronixSearchTime(MaxDateTime), d_(std::make_unique<Impl>()) {
    const std::string err = d_->udpServerLantronix.Open();
    if (!err.empty()) throw std::runtime_error("udpServerLantronix " + err);
    d_->notifier = std::make_unique<QSocketNotifier>(d_->udpServerLantronix.Fd(), QSocketNotifier::Read);
    QObject::connect(d_->notifier.get(), &QSocketNotifier::activated, d_->notifier.get(), [this] {
        std::string bytes, from;
        uint16_t port = 0;
        while (d_->udpServerLantronix.Receive(bytes, from, port)) udpServerLantronixUDPRead(bytes, from, port);
    });
    // Published last, so that other threads find the module only with its socket open; a failed
    // Open throws before this.
    dmCoreUdpLnx = this;
}

TdmCoreUdpLnx::~TdmCoreUdpLnx() {
    dmCoreUdpLnx = nullptr;
    d_->notifier.reset();
}

void TdmCoreUdpLnx::SetSearchDeadline(TDateTime deadline) { LantronixSearchTime = deadline; }

int TdmCoreUdpLnx::Port() const { return d_->udpServerLantronix.LocalPort(); }

void TdmCoreUdpLnx::StartSearch() {
    // Set before the send, since a reply that arrives in state 0 or 1 is thrown away.
    LantronixSearchStat = 2;
    const std::string err = d_->udpServerLantronix.SendTo(LantronixAdr, static_cast<uint16_t>(LantronixPort),
                                                          LantronixDiscovery());
    if (!err.empty()) AddStrToLogFi("LantronixSearchProc Send " + err);
}

void TdmCoreUdpLnx::udpServerLantronixUDPRead(std::string_view bytes, const std::string& fromAddr, uint16_t fromPort) {
    // Only an answer to our own query: while it runs, and from the port it went to.
    const int stat = LantronixSearchStat;
    if ((stat != 2 && stat != 3) || Now() > LantronixSearchTime.load()) return;
    if (fromPort != LantronixPort) return;
    const std::string mac = LantronixReplyMac(bytes);
    if (mac.empty()) return;
    const TDateTime validTo = IncSecond(Now(), 300);
    std::shared_lock size(csTvkCoreSize);
    bool complete = true;
    // The loop runs on after a match: records that share one MAC all get the address, and
    // completeness depends on the whole table.
    for (TModulRec& r : aTvkCore) {
        if (r.MacAdresa == mac) {
            AnsiString before;
            {
                // The old address is copied under the lock so that comparing and logging can
                // happen outside it.
                std::lock_guard g(r.Lock);
                before = r.IpAdresa;
                r.IpAdresa = fromAddr;
                r.IpMacAdr = fromAddr;
            }
            r.IpMacTOut = validTo;
            r.IpMacRecv = true;
            if (!before.empty() && before != fromAddr)
                AddLiToScrAndLogFi("Lantronix : " + r.ModulName + " MAC " + mac + AnU8(" - IP adresa změněna z ") +
                                       before + " na " + fromAddr,
                                   clScrOlive, false);
        }
        if (r.ConnectOK && !r.MacAdresa.empty() && !r.IpMacRecv) complete = false;
    }
    int searching = 2;
    // Only 2 becomes 3: a state that the timer thread has set in the meantime is left as it is.
    if (complete) LantronixSearchStat.compare_exchange_strong(searching, 3);
}

void CoreUdpLnxRegister() {
    CoreModuleRegister(TCoreModuleId::UdpLnx, [] { return std::make_unique<TdmCoreUdpLnx>(); });
    // The search as the engine sees it: idle while the module does not exist.
    struct Seam final : ICoreLantronix {
        bool Installed() const override { return true; }
        int SearchStt() override {
            TdmCoreUdpLnx* m = dmCoreUdpLnx;
            return m ? m->LantronixSearchStat.load() : 0;
        }
        void SetSearchStt(int stt) override {
            if (TdmCoreUdpLnx* m = dmCoreUdpLnx) m->LantronixSearchStat = stt;
        }
        TDateTime SearchDeadline() override {
            TdmCoreUdpLnx* m = dmCoreUdpLnx;
            return m ? m->LantronixSearchTime.load() : MaxDateTime;
        }
    };
    static Seam seam;
    CoreLantronix = &seam;
}
