#include "platform/SocketReactor.h"

#include "platform/Clock.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

int WinSockErrorFromErrno(int err) {
    switch (err) {
        case EINTR: return WSAEINTR;
        case EBADF: return WSAEBADF;
        case EACCES: return WSAEACCES;
        case EINVAL: return WSAEINVAL;
        case EMFILE: return WSAEMFILE;
        case EAGAIN: return WSAEWOULDBLOCK;
        case EINPROGRESS: return WSAEINPROGRESS;
        case EALREADY: return WSAEALREADY;
        case ENOTSOCK: return WSAENOTSOCK;
        case EMSGSIZE: return WSAEMSGSIZE;
        case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
        case EADDRINUSE: return WSAEADDRINUSE;
        case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
        case ENETDOWN: return WSAENETDOWN;
        case ENETUNREACH: return WSAENETUNREACH;
        case ENETRESET: return WSAENETRESET;
        case ECONNABORTED: return WSAECONNABORTED;
        case EPIPE: return WSAECONNABORTED;
        case ECONNRESET: return WSAECONNRESET;
        case ENOBUFS: return WSAENOBUFS;
        case EISCONN: return WSAEISCONN;
        case ENOTCONN: return WSAENOTCONN;
        case ESHUTDOWN: return WSAESHUTDOWN;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ECONNREFUSED: return WSAECONNREFUSED;
        case EHOSTDOWN: return WSAEHOSTDOWN;
        case EHOSTUNREACH: return WSAEHOSTUNREACH;
        default: return err;
    }
}

namespace {
constexpr int kTimeoutPollMs = 100;
// Bytes taken per read event at most, so that one chatty connection cannot starve the loop; the
// notifier fires again for the rest.
constexpr size_t kReadPerEvent = 1u << 20;
}  // namespace

struct ClientSocket::Impl : std::enable_shared_from_this<Impl> {
    enum class St { Idle, Connecting, Connected };

    // ---- owner thread only ----
    QObject* ctx = nullptr;
    QThread* owner = nullptr;
    QTimer* timer = nullptr;
    struct Conn {
        int fd = -1;
        uint64_t gen = 0;
        QSocketNotifier* rd = nullptr;
        QSocketNotifier* wr = nullptr;
    } cur;

    // ---- guarded by m ----
    mutable std::mutex m;
    int fd = -1;  // the descriptor send() may use; -1 once closed
    St st = St::Idle;
    uint64_t gen = 0;
    uint64_t deadline = 0;

    std::atomic<int> stAtomic{static_cast<int>(St::Idle)};
    std::atomic<int> timeoutMs{DefaultConnectTimeoutMs};

    std::mutex hm;
    Handlers h;

    bool onOwner() const { return QThread::currentThread() == owner; }

    void setState(St s) {  // under m
        st = s;
        stAtomic.store(static_cast<int>(s));
    }

    // Ends the connection of generation g under the lock; false when that connection is gone.
    bool endIfCurrent(uint64_t g, bool& wasConnected) {
        std::lock_guard lk(m);
        if (gen != g || st == St::Idle) return false;
        wasConnected = st == St::Connected;
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        fd = -1;
        ++gen;
        setState(St::Idle);
        return true;
    }

    // Owner thread: releases the notifiers and the descriptor of the owner-side connection.
    void releaseConn() {
        for (QSocketNotifier* n : {cur.rd, cur.wr}) {
            if (!n) continue;
            n->setEnabled(false);
            n->deleteLater();  // may be inside its own activated() handler
        }
        if (cur.fd >= 0) ::close(cur.fd);
        cur = Conn{};
        if (timer) timer->stop();
    }

    void post(std::function<void()> fn) { QMetaObject::invokeMethod(ctx, std::move(fn), Qt::QueuedConnection); }

    template <typename F>
    F handler(F Handlers::*which) {
        std::lock_guard lk(hm);
        return h.*which;
    }

    void fireConnect() {
        if (auto f = handler(&Handlers::onConnect)) f();
    }
    void fireDisconnect() {
        if (auto f = handler(&Handlers::onDisconnect)) f();
    }
    void fireError(int code) {
        if (auto f = handler(&Handlers::onError)) f(code);
    }
    void fireRead(std::string&& bytes) {
        if (auto f = handler(&Handlers::onRead)) f(std::move(bytes));
    }

    // Owner thread: the connect of generation g failed with errno err.
    void fail(uint64_t g, int err) {
        bool wasConnected = false;
        if (!endIfCurrent(g, wasConnected)) return;
        releaseConn();
        fireError(WinSockErrorFromErrno(err));
    }

    void checkTimeout() {
        uint64_t g;
        {
            std::lock_guard lk(m);
            if (st != St::Connecting || clock().tickMs() < deadline) return;
            g = gen;
        }
        fail(g, ETIMEDOUT);
    }

    void onWritable(uint64_t g) {
        int f;
        {
            std::lock_guard lk(m);
            if (gen != g || st != St::Connecting) return;
            f = fd;
        }
        int err = 0;
        socklen_t len = sizeof(err);
        if (::getsockopt(f, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err == EINPROGRESS || err == EALREADY) return;
        if (err != 0) {
            fail(g, err);
            return;
        }
        {
            std::lock_guard lk(m);
            if (gen != g) return;
            setState(St::Connected);
        }
        if (timer) timer->stop();
        if (cur.wr) cur.wr->setEnabled(false);
        if (cur.rd) cur.rd->setEnabled(true);
        fireConnect();
    }

    void onReadable(uint64_t g) {
        int f;
        {
            std::lock_guard lk(m);
            if (gen != g || st != St::Connected) {
                if (cur.gen == g && cur.rd) cur.rd->setEnabled(false);
                return;
            }
            f = fd;
        }
        std::string data;
        bool eof = false;
        int err = 0;
        char buf[65536];
        while (data.size() < kReadPerEvent) {
            const ssize_t n = ::recv(f, buf, sizeof(buf), MSG_DONTWAIT);
            if (n > 0) {
                data.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) {
                eof = true;
            } else if (errno == EINTR) {
                continue;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                err = errno;
            }
            break;
        }
        if (!data.empty()) fireRead(std::move(data));
        if (!eof && err == 0) return;
        bool wasConnected = false;
        if (!endIfCurrent(g, wasConnected)) return;  // a handler closed or reopened it meanwhile
        releaseConn();
        if (err != 0)
            fireError(WinSockErrorFromErrno(err));
        else
            fireDisconnect();
    }
};

ClientSocket::ClientSocket() : d(std::make_shared<Impl>()) {
    d->owner = QThread::currentThread();
    d->ctx = new QObject();
}

ClientSocket::~ClientSocket() {
    clearHandlers();
    std::shared_ptr<Impl> impl = d;
    {
        std::lock_guard lk(impl->m);
        if (impl->fd >= 0) ::shutdown(impl->fd, SHUT_RDWR);
        impl->fd = -1;
        ++impl->gen;
        impl->setState(Impl::St::Idle);
    }
    if (impl->onOwner()) {
        impl->releaseConn();
        impl->ctx->deleteLater();
    } else {
        // Notifiers belong to the owner thread; it releases them and the descriptor.
        impl->post([impl] {
            impl->releaseConn();
            impl->ctx->deleteLater();
        });
    }
}

void ClientSocket::setHandlers(Handlers handlers) {
    std::lock_guard lk(d->hm);
    d->h = std::move(handlers);
}

void ClientSocket::clearHandlers() {
    std::lock_guard lk(d->hm);
    d->h = Handlers{};
}

void ClientSocket::setConnectTimeoutMs(int ms) { d->timeoutMs.store(ms > 0 ? ms : DefaultConnectTimeoutMs); }

int ClientSocket::connectTimeoutMs() const { return d->timeoutMs.load(); }

bool ClientSocket::open(const std::string& address, uint16_t port, std::string& message) {
    Impl& s = *d;
    if (!s.onOwner()) {
        message = "open outside the socket's thread";
        return false;
    }
    {
        std::lock_guard lk(s.m);
        if (s.fd >= 0) ::shutdown(s.fd, SHUT_RDWR);
        s.fd = -1;
        ++s.gen;
        s.setState(Impl::St::Idle);
    }
    s.releaseConn();

    sockaddr_storage sa{};
    socklen_t saLen = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&sa);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&sa);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        saLen = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        saLen = sizeof(sockaddr_in6);
    } else {
        message = "Invalid address \"" + address + "\"";
        return false;
    }

    const int f = ::socket(sa.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (f < 0) {
        message = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Requests are a few bytes each and the device answers one before the next is sent.
    const int one = 1;
    ::setsockopt(f, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

    // An interrupted connect goes on in the background like one in progress.
    const int rc = ::connect(f, reinterpret_cast<sockaddr*>(&sa), saLen);
    const int connectErr = rc == 0 ? 0 : errno;

    uint64_t g;
    {
        std::lock_guard lk(s.m);
        g = ++s.gen;
        s.fd = f;
        s.deadline = clock().tickMs() + static_cast<uint64_t>(s.timeoutMs.load());
        s.setState(rc == 0 ? Impl::St::Connected : Impl::St::Connecting);
    }
    s.cur.fd = f;
    s.cur.gen = g;
    std::weak_ptr<Impl> w = d;
    s.cur.rd = new QSocketNotifier(f, QSocketNotifier::Read, s.ctx);
    s.cur.rd->setEnabled(rc == 0);
    QObject::connect(s.cur.rd, &QSocketNotifier::activated, s.ctx, [w, g] {
        if (auto p = w.lock()) p->onReadable(g);
    });

    if (rc == 0) {
        s.post([w, g] {
            auto p = w.lock();
            if (!p) return;
            {
                std::lock_guard lk(p->m);
                if (p->gen != g) return;
            }
            p->fireConnect();
        });
    } else if (connectErr == EINPROGRESS || connectErr == EINTR) {
        s.cur.wr = new QSocketNotifier(f, QSocketNotifier::Write, s.ctx);
        QObject::connect(s.cur.wr, &QSocketNotifier::activated, s.ctx, [w, g] {
            if (auto p = w.lock()) p->onWritable(g);
        });
        if (!s.timer) {
            s.timer = new QTimer(s.ctx);
            s.timer->setInterval(kTimeoutPollMs);
            QObject::connect(s.timer, &QTimer::timeout, s.ctx, [w] {
                if (auto p = w.lock()) p->checkTimeout();
            });
        }
        s.timer->start();
    } else {
        // Refused at once (loopback does that): reported from the loop like any other outcome.
        s.post([w, g, connectErr] {
            if (auto p = w.lock()) p->fail(g, connectErr);
        });
    }
    return true;
}

void ClientSocket::close() {
    std::shared_ptr<Impl> impl = d;
    bool wasConnected = false;
    uint64_t g;
    {
        std::lock_guard lk(impl->m);
        if (impl->st == Impl::St::Idle) return;
        wasConnected = impl->st == Impl::St::Connected;
        if (impl->fd >= 0) ::shutdown(impl->fd, SHUT_RDWR);
        impl->fd = -1;
        g = ++impl->gen;
        impl->setState(Impl::St::Idle);
    }
    std::weak_ptr<Impl> w = impl;
    auto finish = [w, g, wasConnected] {
        auto p = w.lock();
        if (!p) return;
        {
            std::lock_guard lk(p->m);
            if (p->gen != g) return;  // reopened meanwhile: the new connection is not touched
        }
        p->releaseConn();
        if (wasConnected) p->fireDisconnect();
    };
    if (impl->onOwner()) {
        impl->releaseConn();
        // The caller may be inside a handler; the disconnect is reported from the loop.
        if (wasConnected)
            impl->post([w, g] {
                auto p = w.lock();
                if (!p) return;
                {
                    std::lock_guard lk(p->m);
                    if (p->gen != g) return;
                }
                p->fireDisconnect();
            });
    } else {
        impl->post(finish);
    }
}

bool ClientSocket::isConnected() const { return d->stAtomic.load() == static_cast<int>(Impl::St::Connected); }

bool ClientSocket::isActive() const { return d->stAtomic.load() != static_cast<int>(Impl::St::Idle); }

int64_t ClientSocket::send(std::string_view data, int& winSockError) {
    winSockError = 0;
    std::lock_guard lk(d->m);
    if (d->st != Impl::St::Connected || d->fd < 0) {
        winSockError = WSAENOTCONN;
        return -1;
    }
    size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(d->fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && sent == 0) {
            winSockError = WinSockErrorFromErrno(errno);
            return -1;
        }
        break;
    }
    return static_cast<int64_t>(sent);
}

void ClientSocket::checkConnectTimeout() { d->checkTimeout(); }

}  // namespace plat
