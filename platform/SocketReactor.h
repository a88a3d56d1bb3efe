#pragma once
// Non-blocking TCP client sockets whose events run on the event loop of the thread that created
// them (the main thread in the programs): connect, read, disconnect and error, as the Windows
// programs received them from their asynchronous client sockets.
//
// Threads: create, open and destroy a socket on its owner thread; send, close and the state
// queries are safe from any thread (they run under the connection's lock). Handlers always run on
// the owner thread and never while the lock is held, so a handler may call back into the socket.
//
// Errors carry Windows socket error numbers (10061 refused, 10060 timed out, 10053 aborted,
// 10054 reset ...), because the programs' texts and logs name those numbers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

// Windows socket error numbers used by the programs.
enum WinSockError : int {
    WSAEINTR = 10004,
    WSAEBADF = 10009,
    WSAEACCES = 10013,
    WSAEINVAL = 10022,
    WSAEMFILE = 10024,
    WSAEWOULDBLOCK = 10035,
    WSAEINPROGRESS = 10036,
    WSAEALREADY = 10037,
    WSAENOTSOCK = 10038,
    WSAEMSGSIZE = 10040,
    WSAEAFNOSUPPORT = 10047,
    WSAEADDRINUSE = 10048,
    WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050,
    WSAENETUNREACH = 10051,
    WSAENETRESET = 10052,
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOBUFS = 10055,
    WSAEISCONN = 10056,
    WSAENOTCONN = 10057,
    WSAESHUTDOWN = 10058,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTDOWN = 10064,
    WSAEHOSTUNREACH = 10065,
};

// The Windows socket error number for a Linux errno. A broken pipe (writing after the connection
// was lost) counts as an aborted connection. A value without a Windows counterpart is returned
// unchanged (below 10000, so it cannot be mistaken for one).
int WinSockErrorFromErrno(int err);

class ClientSocket {
public:
    struct Handlers {
        std::function<void()> onConnect;
        // The connection ended: closed by the peer, or closed here while it was open.
        std::function<void()> onDisconnect;
        // Bytes received; all that were available at the time.
        std::function<void(std::string&& bytes)> onRead;
        // A connect or connection failure; the socket is already closed and reports nothing else.
        std::function<void(int winSockError)> onError;
    };

    // Default for the connect timeout: about what a Windows connect waits before 10060.
    static constexpr int DefaultConnectTimeoutMs = 21000;

    ClientSocket();
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    void setHandlers(Handlers handlers);
    void clearHandlers();

    // A connect that has not completed within this time fails with 10060. Measured on the
    // programs' clock (plat::clock()), so tests move it instead of waiting.
    void setConnectTimeoutMs(int ms);
    int connectTimeoutMs() const;

    // Owner thread. Closes a previous connection without events and starts a non-blocking
    // connect to a numeric IPv4 or IPv6 address. The outcome arrives as onConnect or onError.
    // False with a message when the connect could not be started at all (bad address, no socket).
    bool open(const std::string& address, uint16_t port, std::string& message);

    // Any thread. A connection that was open reports onDisconnect afterwards (on the owner
    // thread); a connect in progress is dropped silently.
    void close();

    // Any thread: the connection is established and not closed.
    bool isConnected() const;
    // Any thread: a connect is in progress or the connection is established.
    bool isActive() const;

    // Any thread. Writes as many bytes as the connection accepts without blocking and returns
    // their count; -1 with winSockError set when nothing could be written because of an error
    // (10057 when not connected).
    int64_t send(std::string_view data, int& winSockError);

    // Owner thread: fails a connect that has passed its deadline. Runs on a timer while a
    // connect is in progress; callable directly after moving the clock.
    void checkConnectTimeout();

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

}  // namespace plat
