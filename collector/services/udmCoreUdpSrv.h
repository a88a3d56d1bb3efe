#pragma once
// The barcode broadcast: every evaluated barcode line that the code evaluation queues (while
// Kordel.ini [Glob] UdpSw is on) goes out as one datagram to [Glob] UdpAdr:UdpPort
// (255.255.255.255:10011 unless set), 7-bit text with '?' for every other character.
//
// Threads: the queue is filled by the code evaluation and emptied by the timer thread, which
// sends; the socket is the module's own.
#include "collector/engine/uCoreApp.h"
#include "platform/AnsiCodec.h"

#include <atomic>
#include <memory>
#include <string_view>

class TdmCoreUdpSrv final : public TCoreDataModule {
public:
    // DataModuleCreate: the sender is not running; the socket binds on its first send.
    TdmCoreUdpSrv();
    ~TdmCoreUdpSrv() override;
    TdmCoreUdpSrv(const TdmCoreUdpSrv&) = delete;
    TdmCoreUdpSrv& operator=(const TdmCoreUdpSrv&) = delete;

    // Sends the queued lines in order and empties the queue; a line that cannot be sent ends the
    // sending and the rest of the queue is dropped (written to the error log). Timer thread.
    void BarcodeUdpSendProc();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// A queued line as its datagram: 7-bit characters as they are, every other as '?'.
AnsiString BarcodeUdpMsg(std::string_view line);

extern std::atomic<TdmCoreUdpSrv*> dmCoreUdpSrv;

// Registers the module as the UdpSrv data module and its sender with the timer thread.
void CoreUdpSrvRegister();
