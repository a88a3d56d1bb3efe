#pragma once
// The XML API server: outside programs connect over TCP and receive the collector's day-log
// records as one-line XML records (common/uApiXmlLog.h): the live feed of what the collector
// stores on the common stream (ID 0), and on request the records of a period from the stored day
// files, day by day, on the stream of the request's ID, with progress and end messages.
//
// A request is one line ended by CR with attributes name="value": Len (the line's length without
// the CR), ID (the client's number for it), Type ("Start", "Stop", "Error"), and for Start From,
// To and optionally MaxLi (a limit on the stream's line counter).
//
// Who may connect: the server listens on 127.0.0.1 and on those addresses of Kordel.ini [Glob]
// ApiListenAdr that belong to this computer, and accepts clients from 127.0.0.1 and from the
// addresses of that list, up to MaxConnections at once and MaxConnectionsPerAddress from one
// address; others are closed at once and said in the error log once in 10 s with their number.
//
// Threads: the sockets live on the main thread, which alone reads and writes them. The work step
// TcpApiSrvProc runs on the timer thread: it takes the requests, reads the day files and fills
// the clients' send buffers (aTcpApi, under aTcpApiLock), then asks the main thread to send.
// Text a client has not taken yet is held in its buffers: the stream of a period reads on only
// while little of it waits, and a client that holds back more than kSendHeldMax is closed, so
// that a client that does not read cannot take the collector's memory.
#include "collector/engine/uCoreApp.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

// Further addresses to listen on and accept clients from: Kordel.ini [Glob] ApiListenAdr, read
// when the server opens (tests may set it while no Kordel.ini is open).
extern QString ApiListenAdr;

// The value of attribute `name` in a request line: the text after its first name=" up to the next
// double quote; nothing when the line does not hold name=".
std::optional<std::string_view> ApiInstrAttr(std::string_view line, std::string_view name);
// A client's text as it may appear in a message: control characters and markup characters
// (< > &) become blanks.
AnsiString ApiClientText(std::string_view text);

// The purple screen line of a client connection that failed: "TcpApiSrvClientError " + the
// client's address + ":" + local port + ":" + remote port + "-" + its handle.
AnsiString ApiSrvClientErrorLine(const AnsiString& address, int localPort, int remotePort, int32_t handle);

class TdmCoreApiSrv final : public TCoreDataModule {
public:
    TdmCoreApiSrv();
    ~TdmCoreApiSrv() override;
    TdmCoreApiSrv(const TdmCoreApiSrv&) = delete;
    TdmCoreApiSrv& operator=(const TdmCoreApiSrv&) = delete;

    // ApiPort; 0 lets the system choose (see Port()).
    void SetPort(int port) override;
    // Opens or closes the listening sockets; a port that cannot be opened throws
    // std::runtime_error with the reason, so that the start-up fails.
    void SetActive(bool active) override;
    int Port() const override;
    bool Active() const;
    // Open client connections; any thread.
    int Connections() const;
    // Bytes held for the clients, in their send buffers and in the sockets; main thread.
    size_t HeldBytes() const;

    // The work step (timer thread): at most one request per client, one block of the stream of a
    // period per client, then a send request to the main thread.
    void TcpApiSrvProc();
    // Main thread: hands what the clients' buffers hold to their sockets.
    void SendWaiting();

    // Caps of the next opening (tests lower them). Each client may hold up to kSendHeldMax.
    int MaxConnections = 32;
    int MaxConnectionsPerAddress = 8;
    // Received text without a line end that a client may hold; more closes the connection.
    static constexpr size_t kRecvBufMax = 64 * 1024;
    // Bytes read from a day file per step.
    static constexpr int kBlockMax = 65535;
    // The stream of a period reads its next block only while less than this waits to be sent.
    static constexpr size_t kStreamAhead = 256 * 1024;
    // Bytes a socket is given beyond what the client has taken.
    static constexpr int64_t kSocketAhead = 256 * 1024;
    // Text held for a client that does not read; more closes the connection.
    static constexpr size_t kSendHeldMax = 16u << 20;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The server while it exists (set and cleared on the main thread, read by the timer thread).
extern std::atomic<TdmCoreApiSrv*> dmCoreApiSrv;

// A test error asked for by a client (Type "Error", only with ErrTestSw on): the next failed
// device connection raises it. Set here, taken by the device identification.
extern std::atomic<bool> ApiTestErrGo;

// Registers the server as the ApiSrv data module of the start-up and its step with the timer
// thread.
void CoreApiSrvRegister();
