/*
 * Runs client sockets against real listeners on the loopback address and checks the events they
 * report. open only starts a connect; its outcome arrives later through the handlers, which are
 * set beforehand. In most tests those handlers run on the main thread, so the test has to keep the
 * event loop turning with spinUntil before it looks at the recorded results. The last test instead
 * gives each of two threads its own reactor and leaves the main thread without a loop.
 */
#include "platform/Clock.h"
#include "platform/SocketReactor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/support/EventLoop.h"

using testsupport::spinUntil;

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using plat::ClientSocket;

namespace {


// A listening socket on 127.0.0.1 with a port chosen by the system.
struct Listener {
    int fd = -1;
    uint16_t port = 0;
    explicit Listener(int backlog = 8) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(fd, backlog);
        // bind was given port 0, so the real port is known only by asking the socket afterwards.
        socklen_t len = sizeof(a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    ~Listener() { ::close(fd); }
    // Returns -1 at once when nobody is waiting, as the listener does not block. On Linux the
    // accepted socket does not inherit that, so a recv on it waits for data.
    int tryAccept() const { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

// Handlers that record what arrived and on which thread.
struct Recorder {
    int connects = 0, disconnects = 0;
    std::vector<int> errors;
    std::string data;
    // Once set it stays set, so one check at the end of a test covers every event before it.
    bool offThread = false;
    void check() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) offThread = true;
    }
    // The order is connect, disconnect, data, error. The handlers keep a pointer to this recorder,
    // so it must outlive the socket; the tests declare it first for that reason.
    ClientSocket::Handlers handlers() {
        return {[this] {
                    check();
                    ++connects;
                },
                [this] {
                    check();
                    ++disconnects;
                },
                [this](std::string&& b) {
                    check();
                    data += b;
                },
                [this](int e) {
                    check();
                    errors.push_back(e);
                }};
    }
};

// Gives a port on which nothing listens any more, so that a connect to it is refused.
uint16_t unusedPort() {
    Listener l;
    return l.port;  // closed again when l goes
}

TEST(SocketReactor, ErrnoBecomesTheWindowsNumber) {
    // Two errno values may share one number, as ECONNABORTED and EPIPE do with 10053. ENOENT
    // stands for an errno without a counterpart, which comes back unchanged.
    struct Case {
        int err, win;
    } cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ECONNABORTED, 10053}, {EPIPE, 10053},
        {ECONNRESET, 10054},   {EHOSTUNREACH, 10065}, {ENETUNREACH, 10051}, {ENOTCONN, 10057},
        {EAGAIN, 10035},       {ENOENT, ENOENT},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::WinSockErrorFromErrno(c.err), c.win) << c.err;
}

TEST(SocketReactor, ConnectReadAndPeerClose) {
    Listener l;
    Recorder rec;
    ClientSocket s;
    s.setHandlers(rec.handlers());
    std::string msg;
    ASSERT_TRUE(s.open("127.0.0.1", l.port, msg)) << msg;
    int peer = -1;
    // Both ends are polled in one loop: the accept on this side, and the connect event, which
    // needs the event loop. The test on peer keeps a second accept from overwriting the first.
    ASSERT_TRUE(spinUntil([&] {
        if (peer < 0) peer = l.tryAccept();
        return peer >= 0 && rec.connects == 1;
    }));
    EXPECT_TRUE(s.isConnected());

    ASSERT_EQ(::send(peer, "hello", 5, 0), 5);
    // TCP may deliver the five bytes in pieces, so the wait is for the collected text and not for
    // one event.
    ASSERT_TRUE(spinUntil([&] { return rec.data == "hello"; }));

    // Bytes that precede the close are delivered before the disconnect.
    ASSERT_EQ(::send(peer, "x", 1, 0), 1);
    ::close(peer);
    ASSERT_TRUE(spinUntil([&] { return rec.disconnects == 1; }));
    EXPECT_EQ(rec.data, "hellox");
    EXPECT_FALSE(s.isConnected());
    EXPECT_FALSE(s.isActive());
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_FALSE(rec.offThread);

    int err = 0;
    // Sending on a closed socket fails in the call itself, with the number in err.
    EXPECT_EQ(s.send("late", err), -1);
    EXPECT_EQ(err, plat::WSAENOTCONN);
}

TEST(SocketReactor, RefusedConnectIsAnErrorEvent) {
    const uint16_t port = unusedPort();
    Recorder rec;
    ClientSocket s;
    s.setHandlers(rec.handlers());
    std::string msg;
    // open succeeds although nobody listens, because the refusal is known only later and comes as
    // an event.
    ASSERT_TRUE(s.open("127.0.0.1", port, msg)) << msg;
    ASSERT_TRUE(spinUntil([&] { return !rec.errors.empty(); }));
    EXPECT_EQ(rec.errors, std::vector<int>{10061});
    EXPECT_EQ(rec.connects + rec.disconnects, 0);
    EXPECT_FALSE(s.isActive());

    // Text that is no address fails at once and is explained in msg.
    EXPECT_FALSE(s.open("not-an-address", 1, msg));
    EXPECT_FALSE(msg.empty());
}

TEST(SocketReactor, SendAndCloseFromAnotherThread) {
    Listener l;
    Recorder rec;
    ClientSocket s;
    s.setHandlers(rec.handlers());
    std::string msg;
    ASSERT_TRUE(s.open("127.0.0.1", l.port, msg));
    int peer = -1;
    ASSERT_TRUE(spinUntil([&] {
        if (peer < 0) peer = l.tryAccept();
        return peer >= 0 && rec.connects == 1;
    }));

    int64_t sent = 0;
    // Starts at -1, so that the 0 expected below must have been written by send.
    int err = -1;
    // The main thread waits in join and runs no events meanwhile, so the send must get through
    // without its loop. The join also makes sent and err readable without a lock.
    std::thread([&] { sent = s.send("abc", err); }).join();
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(err, 0);
    char buf[8];
    ASSERT_EQ(::recv(peer, buf, sizeof(buf), 0), 3);

    // close takes effect before the join returns, but the disconnect event still has to wait for
    // the main thread's loop.
    std::thread([&] { s.close(); }).join();
    EXPECT_FALSE(s.isConnected()) << "closed at once for every thread";
    ASSERT_TRUE(spinUntil([&] { return rec.disconnects == 1; }));
    EXPECT_FALSE(rec.offThread) << "the disconnect is reported on the socket's own thread";
    EXPECT_EQ(::recv(peer, buf, sizeof(buf), 0), 0) << "the peer sees the close";
    ::close(peer);

    // The socket opens again after a close.
    ASSERT_TRUE(s.open("127.0.0.1", l.port, msg));
    // Without this reset the loop would keep the closed descriptor and never accept the second
    // connection.
    peer = -1;
    ASSERT_TRUE(spinUntil([&] {
        if (peer < 0) peer = l.tryAccept();
        return peer >= 0 && rec.connects == 2;
    }));
    ::close(peer);
    ASSERT_TRUE(spinUntil([&] { return rec.disconnects == 2; }));
}

TEST(SocketReactor, ConnectTimeoutRunsOnTheClock) {
    // Time moves only when the test advances it, so the timeout is reached without waiting three
    // seconds.
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    // A listener with a full accept queue drops further SYNs, so a connect stays in progress.
    Listener l(0);
    // Takes the single place that a backlog of 0 leaves in the accept queue. Nothing accepts it,
    // so the queue stays full.
    int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(l.port);
    ::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    // The filler becomes writable once its connect has finished; before that the queue might still
    // have room for the socket under test.
    ASSERT_TRUE(spinUntil([&] {
        pollfd p{filler, POLLOUT, 0};
        return ::poll(&p, 1, 0) == 1;
    }));

    Recorder rec;
    ClientSocket s;
    s.setConnectTimeoutMs(3000);
    s.setHandlers(rec.handlers());
    std::string msg;
    ASSERT_TRUE(s.open("127.0.0.1", l.port, msg));
    // One millisecond short of the limit of 3000: the connect must still be pending. The step of 2
    // below brings the total to 3001, past the limit.
    clock.advanceMs(2999);
    s.checkConnectTimeout();
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_TRUE(s.isActive());
    clock.advanceMs(2);
    s.checkConnectTimeout();
    EXPECT_EQ(rec.errors, std::vector<int>{10060});
    EXPECT_EQ(rec.connects, 0);
    EXPECT_FALSE(s.isActive());
    ::close(filler);
}

// Device threads each run a reactor of their own: a socket's events run only on the thread of
// its reactor, and no event loop of another thread is needed for them.
TEST(SocketReactor, EachThreadRunsOnlyItsOwnReactorsSockets) {
    Listener l(32);
    // One device thread with its reactor, its sockets and a record of its events. The mutex guards
    // seen and data, which the handlers write and the test thread reads.
    struct Side {
        std::shared_ptr<plat::SocketReactor> reactor = std::make_shared<plat::SocketReactor>();
        std::atomic<bool> stop{false};
        // Written before the thread runs any handler. The test reads it only after taking the
        // mutex that note has used, so the value is visible by then.
        std::thread::id runner;
        std::mutex m;
        std::vector<std::thread::id> seen;  // threads the handlers ran on
        std::string data;
        std::vector<std::unique_ptr<ClientSocket>> sockets;
        std::thread t;
        void note() {
            std::lock_guard g(m);
            seen.push_back(std::this_thread::get_id());
        }
        void start() {
            t = std::thread([this] {
                runner = std::this_thread::get_id();
                plat::SocketReactor::Runner run(*reactor);
                while (!stop) reactor->runFor(1000, [this] { return stop.load(); });
            });
        }
        // stop is set before the wake, so the woken thread sees it and leaves its loop. The other
        // way round it could check too early and go back to waiting.
        void end() {
            stop = true;
            reactor->wake();
            t.join();
        }
    } a, b;
    for (Side* side : {&a, &b}) {
        side->start();
        for (int i = 0; i < 3; ++i) {
            // The socket is created and opened on the test thread, but its events belong to the
            // reactor it is given.
            auto s = std::make_unique<ClientSocket>(side->reactor);
            s->setHandlers({[side] { side->note(); }, [side] { side->note(); },
                            [side](std::string&& d) {
                                // note comes before the data is added: when the test sees three
                                // bytes, all three reads are already in seen. It also releases the
                                // mutex on return, which must happen before the next line locks it
                                // again.
                                side->note();
                                std::lock_guard g(side->m);
                                side->data += d;
                            },
                            [side](int) { side->note(); }});
            std::string msg;
            ASSERT_TRUE(s->open("127.0.0.1", l.port, msg)) << msg;
            side->sockets.push_back(std::move(s));
        }
    }
    // This thread runs no event loop while the peers talk to both sides.
    std::vector<int> peers;
    // One limit of five seconds for both waiting loops, so a lost event fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto allConnected = [&] {
        for (Side* side : {&a, &b})
            for (auto& s : side->sockets)
                if (!s->isConnected()) return false;
        return true;
    };
    while ((peers.size() < 6 || !allConnected()) && std::chrono::steady_clock::now() < deadline) {
        // Connections of both sides arrive mixed, and it does not matter which is which: each peer
        // gets one byte, so each side must end with three.
        const int p = l.tryAccept();
        if (p >= 0) peers.push_back(p);
        std::this_thread::yield();
    }
    ASSERT_EQ(peers.size(), 6u);
    ASSERT_TRUE(allConnected());
    for (int p : peers) ASSERT_EQ(::send(p, "z", 1, 0), 1);
    auto got = [](Side& side) {
        std::lock_guard g(side.m);
        return side.data.size();
    };
    while ((got(a) < 3 || got(b) < 3) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(got(a), 3u);
    EXPECT_EQ(got(b), 3u);
    EXPECT_EQ(a.reactor->watched(), 3u);
    EXPECT_EQ(b.reactor->watched(), 3u);
    for (Side* side : {&a, &b}) {
        std::lock_guard g(side->m);
        EXPECT_EQ(side->seen.size(), 6u);  // three connects, three reads
        for (std::thread::id id : side->seen) EXPECT_EQ(id, side->runner);
    }
    // The sockets go while their reactor is still running, then the thread is stopped. It has to
    // be joined before its Side is destroyed, since destroying a running std::thread ends the
    // program.
    for (Side* side : {&a, &b}) {
        side->sockets.clear();
        side->end();
    }
    for (int p : peers) ::close(p);
}

}  // namespace

