#pragma once
// Discovery of the serial-to-Ethernet converters of workplaces that are configured by MAC
// address (Kordel.ini [Glob] IpOrMac 0): a query is broadcast, every converter answers with its
// MAC address, and the sender address of the answer becomes the workplace's IP address for
// 300 s. The query goes to [Glob] LantronixAdr:LantronixPort (255.255.255.255:30718 unless set).
//
// A reply is taken only while a search runs (from the query until the search's deadline) and
// only from the discovery port, so that no datagram from elsewhere can point a workplace at
// another address; a reply that moves a workplace to another address is logged.
//
// Threads: the socket's replies are handled on the main thread (the thread that made the
// module); the query is sent by the timer thread. The state and deadline are atomics; the
// address fields of the workplaces are changed under each record's lock.
#include "collector/engine/uCoreApp.h"
#include "platform/DateTime.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

class TdmCoreUdpLnx final : public TCoreLantronixModule {
public:
    // DataModuleCreate: state 0, no deadline; the socket takes its ephemeral port.
    TdmCoreUdpLnx();
    ~TdmCoreUdpLnx() override;
    TdmCoreUdpLnx(const TdmCoreUdpLnx&) = delete;
    TdmCoreUdpLnx& operator=(const TdmCoreUdpLnx&) = delete;

    void SetSearchDeadline(TDateTime deadline) override;
    // State 2 and the query to the discovery address; timer thread.
    void StartSearch() override;
    // One received datagram and its sender; main thread.
    void udpServerLantronixUDPRead(std::string_view bytes, const std::string& fromAddr, uint16_t fromPort);
    // The port the queries leave from and the replies come to.
    int Port() const override;

    // 0 idle, 1 requested, 2 searching (query sent), 3 ended.
    std::atomic<int> LantronixSearchStat{0};
    std::atomic<double> LantronixSearchTime;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The discovery query: 00 00 00 F6.
std::string LantronixDiscovery();
// The MAC address text of a reply ("0A-1B-2C-3D-4E-5F"); empty when the datagram is no reply
// (shorter than 30 bytes, or byte 3 not F7).
std::string LantronixReplyMac(std::string_view bytes);

// The module while it exists.
extern std::atomic<TdmCoreUdpLnx*> dmCoreUdpLnx;

// Registers the module as the UdpLnx data module and its state with the timer thread.
void CoreUdpLnxRegister();
