#pragma once
// The collector's client of an XML API server: it takes the record lines another collector
// streams and shows input states and counters of its own workplaces on the screen log. The
// collector creates it and never connects it (it has no setting that would); it stays idle until
// something calls Connect.
//
// Threads: the socket and its events live on the main thread; TimerProc runs on the timer thread.
// The received text is handed over under a lock of its own.
#include "collector/engine/uCoreApp.h"
#include "platform/AnsiCodec.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class TdmCoreApiCli final : public TCoreDataModule {
public:
    TdmCoreApiCli();
    ~TdmCoreApiCli() override;
    TdmCoreApiCli(const TdmCoreApiCli&) = delete;
    TdmCoreApiCli& operator=(const TdmCoreApiCli&) = delete;

    // The server to connect to: the local machine, port 10010, unless changed.
    QString Host = "127.0.0.1";
    int ApiPort = 10010;
    void Connect();

    // Work is waiting (received text or a disconnect).
    std::atomic<bool> TcpApiCliSw{false};
    // Received text not yet taken by TimerProc. Lock: csBuf.
    AnsiString TcpApiCliBuf;
    std::mutex csBuf;
    // Timer thread: takes the received lines apart and shows what they report.
    void TimerProc();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The client while it exists.
extern std::atomic<TdmCoreApiCli*> dmCoreApiCli;

// Registers the client as the ApiCli data module and its step with the timer thread.
void CoreApiCliRegister();
