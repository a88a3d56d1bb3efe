#pragma once
// Non-blocking TCP client sockets whose events (connect, read, disconnect, error, as the Windows
// programs received them from their asynchronous client sockets) run on the thread that runs
// their reactor.
//
// A reactor is an epoll set of its own. The collector's device threads each run one and wait on
// the sockets of their own workplaces only, so no thread looks at sockets it does not own and
// the cost of a wake-up does not grow with the number of devices. A reactor can instead be run by
// the event loop of a thread (forThisThreadLoop), which is what a socket made without a reactor
// uses.
//
// Threads: open, send, close and the state queries of a socket are safe from any thread (they
// run under the connection's lock); descriptors are created, registered and closed only on the
// reactor's thread (what another thread asks for is posted there), so a descriptor is never
// reused under a reader. Handlers always run on the reactor's thread and never while the lock is
// held, so a handler may call back into the socket.
//
// Errors carry Windows socket error numbers (10061 refused, 10060 timed out, 10053 aborted,
// 10054 reset ...), because the programs' texts and logs name those numbers.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QObject;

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

// What a reactor calls back for one registered descriptor, on its own thread.
class IReactorClient {
public:
    virtual ~IReactorClient() = default;
    virtual void onEvents(uint64_t id, uint32_t epollEvents) = 0;
    // A client registered as timed: called about every 100 ms and at every round.
    virtual void onTick() = 0;
};

class SocketReactor {
public:
    SocketReactor();
    ~SocketReactor();
    SocketReactor(const SocketReactor&) = delete;
    SocketReactor& operator=(const SocketReactor&) = delete;

    // The reactor that the calling thread's event loop runs (one per thread, made on first use;
    // the thread needs a running Qt event loop).
    static std::shared_ptr<SocketReactor> forThisThreadLoop();

    // Makes the calling thread the one that runs the reactor until the guard goes. A reactor run
    // by an event loop hands its events to this thread from then on.
    class Runner {
    public:
        explicit Runner(SocketReactor& r);
        ~Runner();
        Runner(const Runner&) = delete;
        Runner& operator=(const Runner&) = delete;

    private:
        SocketReactor& r_;
        SocketReactor* outer_;
    };

    // The reactor's thread: waits up to timeoutMs for events, then dispatches them, the posted
    // tasks and the timed clients once.
    void runOnce(int timeoutMs);
    // The reactor's thread: dispatches for up to ms milliseconds; returns early when `done`
    // holds after a round, or when wake() was called.
    void runFor(int ms, const std::function<bool()>& done = {});
    // Any thread: fn runs on the reactor's thread at its next round.
    void post(std::function<void()> fn);
    // Any thread: ends the current wait of runFor.
    void wake();
    // The calling thread is the reactor's thread.
    bool onReactorThread() const;
    // Socket events handed to their clients and posted tasks run so far: a thread that waits
    // for "anything happened" compares it before and after a round.
    uint64_t dispatched() const { return dispatched_.load(std::memory_order_relaxed); }

    // The reactor that the calling thread runs, null when none.
    static SocketReactor* current();
    // A pause of the calling thread that keeps its reactor (if any) running meanwhile.
    static void pause(int ms);

    // ---- registration (the reactor's thread) ----
    uint64_t newId();
    bool add(int fd, uint64_t id, uint32_t events, std::weak_ptr<IReactorClient> client);
    bool modify(int fd, uint64_t id, uint32_t events);
    void remove(int fd, uint64_t id);
    void setTimed(uint64_t id, bool timed);
    // Descriptors registered.
    size_t watched() const;

private:
    struct Reg {
        std::weak_ptr<IReactorClient> client;
        bool timed = false;
    };
    void runTasks();
    void tickTimed();
    void bridgeTo(QObject* ctx);

    int ep_ = -1;
    int wakeFd_ = -1;
    std::atomic<uint64_t> nextId_{1};
    mutable std::mutex regMx_;
    std::map<uint64_t, Reg> regs_;  // regMx_
    int timedCount_ = 0;            // regMx_
    std::mutex taskMx_;
    std::vector<std::function<void()>> tasks_;  // taskMx_
    std::atomic<bool> woken_{false};
    std::atomic<uint64_t> dispatched_{0};
    std::atomic<std::thread::id> runner_{};     // the thread of a Runner
    std::atomic<std::thread::id> loopThread_{}; // the thread whose event loop runs it
    QObject* bridge_ = nullptr;
};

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

    // Events on the calling thread's event loop.
    ClientSocket();
    // Events on the thread that runs the reactor.
    explicit ClientSocket(std::shared_ptr<SocketReactor> reactor);
    ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    void setHandlers(Handlers handlers);
    void clearHandlers();
    const std::shared_ptr<SocketReactor>& reactor() const { return reactor_; }

    // A connect that has not completed within this time fails with 10060. Measured on the
    // programs' clock (plat::clock()), so tests move it instead of waiting.
    void setConnectTimeoutMs(int ms);
    int connectTimeoutMs() const;

    // Any thread. Closes a previous connection without events and starts a non-blocking
    // connect to a numeric IPv4 or IPv6 address. The outcome arrives as onConnect or onError.
    // False with a message when the address is no address.
    bool open(const std::string& address, uint16_t port, std::string& message);

    // Any thread. A connection that was open reports onDisconnect afterwards (on the reactor's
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

    // The reactor's thread: fails a connect that has passed its deadline. The reactor does it
    // on its own about every 100 ms; callable directly after moving the clock.
    void checkConnectTimeout();

private:
    struct Impl;
    std::shared_ptr<SocketReactor> reactor_;
    std::shared_ptr<Impl> d;
};

}  // namespace plat
