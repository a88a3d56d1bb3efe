/*
 * Runs non-blocking TCP client sockets from one epoll set. ClientSocket changes locked state and
 * posts tasks; the reactor's thread opens, reads and closes the descriptors and finds the client
 * of an event by its registration id. A round serves events, then posted tasks, then connect
 * deadlines, and is driven either by runFor or by a Qt event loop through the notifier that
 * bridgeTo installs. Connection ids and a generation counter let late events and tasks of an ended
 * connection be recognised and dropped.
 */
#include "platform/SocketReactor.h"

#include "platform/Clock.h"

#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

// EWOULDBLOCK has no case of its own because on Linux it equals EAGAIN. EPIPE shares a result with
// ECONNABORTED, and an errno without a case is passed through unchanged.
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
// The longest wait of a round while connects are in progress: their deadlines are looked at.
constexpr int kTimedRoundMs = 100;
// Bytes taken per read event at most, so that one chatty connection cannot starve the others;
// the descriptor stays readable and is served again in the next round.
constexpr size_t kReadPerEvent = 1u << 20;
// Descriptors beyond this number stay ready and are reported by a later epoll_wait.
constexpr int kEventsPerRound = 64;

thread_local SocketReactor* tlsCurrent = nullptr;
// Weak, so the thread does not keep its reactor alive: it goes with its last holder, and the next
// request makes a new one.
thread_local std::weak_ptr<SocketReactor> tlsLoopReactor;
}  // namespace

// ---------------------------------------------------------------- reactor

SocketReactor::SocketReactor() {
    ep_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (ep_ < 0 || wakeFd_ < 0) throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
    epoll_event ev{};
    ev.events = EPOLLIN;
    // No client may be registered under id 0, since runOnce takes it for the wake-up descriptor.
    ev.data.u64 = 0;  // id 0: the wake-up
    ::epoll_ctl(ep_, EPOLL_CTL_ADD, wakeFd_, &ev);
}

// Runs what is still queued before the descriptors go. A task may post another, hence several
// passes; the limit of 8 keeps tasks that go on posting from holding up the destructor forever.
SocketReactor::~SocketReactor() {
    // Releases that sockets posted on their way out close their descriptors here.
    for (int i = 0; i < 8; ++i) {
        {
            std::lock_guard g(taskMx_);
            if (tasks_.empty()) break;
        }
        runTasks();
    }
    // Copied by value, because the queued deletion below may run after this object is gone.
    const int ep = ep_, wk = wakeFd_;
    auto closeFds = [ep, wk] {
        ::close(wk);
        ::close(ep);
    };
    if (!bridge_) {
        closeFds();
    } else if (loopThread_.load() == std::this_thread::get_id()) {
        // Deleting the context also deletes the notifier and timer, its children, before the epoll
        // descriptor they depend on is closed.
        delete bridge_;
        closeFds();
    } else {
        // The notifier belongs to the loop's thread; the set it watches is closed after it.
        QObject* b = bridge_;
        QMetaObject::invokeMethod(b, [b, closeFds] {
            delete b;
            closeFds();
        }, Qt::QueuedConnection);
    }
}

std::shared_ptr<SocketReactor> SocketReactor::forThisThreadLoop() {
    if (auto r = tlsLoopReactor.lock()) return r;
    auto r = std::make_shared<SocketReactor>();
    r->bridgeTo(new QObject());
    tlsLoopReactor = r;
    return r;
}

// An epoll descriptor is itself readable while something in its set is ready, so one notifier lets
// the Qt loop serve every registered socket. Must be called on the loop's thread, which is
// recorded as the reactor's thread.
void SocketReactor::bridgeTo(QObject* ctx) {
    bridge_ = ctx;
    loopThread_ = std::this_thread::get_id();
    auto* n = new QSocketNotifier(ep_, QSocketNotifier::Read, ctx);
    QObject::connect(n, &QSocketNotifier::activated, ctx, [this, n] {
        // A thread that runs the reactor itself has taken it over.
        const std::thread::id r = runner_.load();
        if (r != std::thread::id() && r != std::this_thread::get_id()) {
            n->setEnabled(false);
            return;
        }
        // Timeout 0: the Qt loop does the waiting, so the round must not block it.
        runOnce(0);
    });
    // A connect that gets no answer raises no event, so the deadlines need a timer of their own.
    // It leaves them alone while a Runner is active, whose rounds check them.
    auto* t = new QTimer(ctx);
    t->setInterval(kTimedRoundMs);
    QObject::connect(t, &QTimer::timeout, ctx, [this] {
        if (runner_.load() == std::thread::id()) tickTimed();
    });
    t->start();
}

// Marks this thread as the one running the reactor for the lifetime of the Runner. The previous
// current reactor is kept and put back at the end, so Runners of different reactors can nest on
// one thread.
SocketReactor::Runner::Runner(SocketReactor& r) : r_(r), outer_(tlsCurrent) {
    r_.runner_ = std::this_thread::get_id();
    tlsCurrent = &r_;
}

SocketReactor::Runner::~Runner() {
    r_.runner_ = std::thread::id();
    tlsCurrent = outer_;
}

SocketReactor* SocketReactor::current() { return tlsCurrent; }

// An active Runner takes precedence over the bridged loop: while another thread runs the reactor,
// the loop's own thread gets false.
bool SocketReactor::onReactorThread() const {
    const std::thread::id r = runner_.load();
    if (r != std::thread::id()) return r == std::this_thread::get_id();
    return loopThread_.load() == std::this_thread::get_id();
}

// On a thread running a reactor the pause goes on serving sockets, and a wake() can end it early;
// elsewhere it is a plain sleep.
void SocketReactor::pause(int ms) {
    if (SocketReactor* r = current())
        r->runFor(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// One round. A negative timeout waits until something happens, except while connects are timed:
// then -1 or 5000 becomes 100, while 30 stays 30.
void SocketReactor::runOnce(int timeoutMs) {
    bool timed;
    {
        std::lock_guard g(regMx_);
        timed = timedCount_ > 0;
    }
    if (timed && (timeoutMs < 0 || timeoutMs > kTimedRoundMs)) timeoutMs = kTimedRoundMs;
    epoll_event evs[kEventsPerRound];
    int n = ::epoll_wait(ep_, evs, kEventsPerRound, timeoutMs);
    if (n < 0) n = 0;  // interrupted: a round without events
    for (int i = 0; i < n; ++i) {
        const uint64_t id = evs[i].data.u64;
        if (id == 0) {
            uint64_t v;
            // Reading resets the eventfd counter; left unread, it would stay readable and every
            // later wait would return at once.
            while (::read(wakeFd_, &v, sizeof v) > 0) {
            }
            continue;
        }
        std::shared_ptr<IReactorClient> c;
        {
            std::lock_guard g(regMx_);
            auto it = regs_.find(id);
            // An id removed earlier in this same batch is no longer found, so its event is
            // dropped. The strong reference keeps the client alive through the call, which is made
            // without the lock because the client may call remove or setTimed.
            if (it != regs_.end()) c = it->second.client.lock();
        }
        if (c) {
            c->onEvents(id, evs[i].events);
            dispatched_.fetch_add(1, std::memory_order_relaxed);
        }
    }
    runTasks();
    if (timed) tickTimed();
}

// Runs at least one round, even for 0 ms, and tests done only after a round. The time left is
// measured before each round, so once it has run out a last round without waiting is still made.
void SocketReactor::runFor(int ms, const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        runOnce(static_cast<int>(std::max<int64_t>(0, left)));
        if (done && done()) return;
        // Taking the flag back makes one wake() end one runFor; a wake() that came before the call
        // ends it after its first round.
        if (woken_.exchange(false)) return;
        if (left <= 0) return;
    }
}

// May be called from any thread. The task is queued before the eventfd is written, so the round
// that is woken finds it; the write also ends a wait already under way.
void SocketReactor::post(std::function<void()> fn) {
    {
        std::lock_guard g(taskMx_);
        tasks_.push_back(std::move(fn));
    }
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
}

// Unlike post, also makes runFor return instead of going on with the next round.
void SocketReactor::wake() {
    woken_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeFd_, &one, sizeof one);
}

void SocketReactor::runTasks() {
    std::vector<std::function<void()>> todo;
    {
        std::lock_guard g(taskMx_);
        // The queue is taken over whole and run without the lock, so a task may post again. What
        // it posts runs in the next round, which the eventfd written by post keeps from sleeping.
        todo.swap(tasks_);
    }
    for (auto& fn : todo) fn();
    if (!todo.empty()) dispatched_.fetch_add(todo.size(), std::memory_order_relaxed);
}

// Collects strong references under the lock and calls them after it, because onTick may end a
// connection and so come back to remove, which takes the same lock.
void SocketReactor::tickTimed() {
    std::vector<std::shared_ptr<IReactorClient>> due;
    {
        std::lock_guard g(regMx_);
        if (timedCount_ == 0) return;
        for (auto& [id, reg] : regs_)
            if (reg.timed)
                if (auto c = reg.client.lock()) due.push_back(std::move(c));
    }
    for (auto& c : due) c->onTick();
}

uint64_t SocketReactor::newId() { return nextId_.fetch_add(1); }

// Registers the client before the descriptor can report, so its first event finds an entry. The
// entry starts untimed and is taken back when epoll refuses the descriptor.
bool SocketReactor::add(int fd, uint64_t id, uint32_t events, std::weak_ptr<IReactorClient> client) {
    {
        std::lock_guard g(regMx_);
        regs_[id] = Reg{std::move(client), false};
    }
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    if (::epoll_ctl(ep_, EPOLL_CTL_ADD, fd, &ev) == 0) return true;
    std::lock_guard g(regMx_);
    regs_.erase(id);
    return false;
}

bool SocketReactor::modify(int fd, uint64_t id, uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = id;
    return ::epoll_ctl(ep_, EPOLL_CTL_MOD, fd, &ev) == 0;
}

// The descriptor must still be open here. An unknown id leaves the registrations alone, and a
// timed entry also gives back its share of timedCount_.
void SocketReactor::remove(int fd, uint64_t id) {
    ::epoll_ctl(ep_, EPOLL_CTL_DEL, fd, nullptr);
    std::lock_guard g(regMx_);
    auto it = regs_.find(id);
    if (it == regs_.end()) return;
    if (it->second.timed) --timedCount_;
    regs_.erase(it);
}

void SocketReactor::setTimed(uint64_t id, bool timed) {
    std::lock_guard g(regMx_);
    auto it = regs_.find(id);
    // A repeated call with the same value must not count twice, since timedCount_ decides whether
    // rounds are shortened and ticks are made.
    if (it == regs_.end() || it->second.timed == timed) return;
    it->second.timed = timed;
    timedCount_ += timed ? 1 : -1;
}

size_t SocketReactor::watched() const {
    std::lock_guard g(regMx_);
    return regs_.size();
}

// ---------------------------------------------------------------- client socket

struct ClientSocket::Impl final : IReactorClient, std::enable_shared_from_this<Impl> {
    // Idle goes to Connecting in open, to Connected when the connect succeeds, and back to Idle
    // through endLocked from either state.
    enum class St { Idle, Connecting, Connected };

    // The reactor outlives every call of a socket's own methods (the socket holds it) and every
    // call the reactor makes or runs for the socket.
    SocketReactor* re = nullptr;

    // ---- guarded by m ----
    mutable std::mutex m;
    // Only a second view of the descriptor: own holds the entry that gets closed, so setting this
    // to -1 closes nothing.
    int fd = -1;       // the descriptor send() may use; -1 once closed
    St st = St::Idle;
    uint64_t cur = 0;  // the reactor id of the current connection; 0 none
    // Lets the task posted by close() notice that the socket was opened again. If close leaves 6
    // here, a following open makes it 7, and the task reports no disconnect.
    uint64_t gen = 0;  // changes with every open and close
    uint64_t deadline = 0;

    // A copy of st for isConnected and isActive, which so need no lock; setState keeps the two in
    // step.
    std::atomic<int> stAtomic{static_cast<int>(St::Idle)};
    std::atomic<int> timeoutMs{DefaultConnectTimeoutMs};

    // Separate from m, so that handlers can be exchanged without touching the connection state.
    std::mutex hm;
    Handlers h;

    // ---- the reactor's thread only: registered descriptors by connection id ----
    std::map<uint64_t, int> own;

    void setState(St s) {  // under m
        st = s;
        stAtomic.store(static_cast<int>(s));
    }

    // Ends the current connection under the lock (shut down for senders at once; its descriptor
    // is closed by the reactor's thread). Returns the id it had, 0 when there was none.
    uint64_t endLocked(bool& wasConnected) {
        wasConnected = st == St::Connected;
        if (st == St::Idle) return 0;
        // Shut down but not closed: the number stays taken while the epoll set and own still refer
        // to it, so the system cannot give it to another socket before release runs.
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        fd = -1;
        const uint64_t id = cur;
        cur = 0;
        ++gen;
        setState(St::Idle);
        return id;
    }

    // Ends the connection `id` when it is still the current one.
    bool endIfCurrent(uint64_t id, bool& wasConnected) {
        // The check and the ending share one lock, so of several parties that end a connection
        // only one gets true and reports it.
        std::lock_guard lk(m);
        if (cur != id || st == St::Idle) return false;
        endLocked(wasConnected);
        return true;
    }

    // Reactor thread only. An id already released is no longer in own, so a second call does
    // nothing; the descriptor leaves the epoll set before it is closed.
    void release(uint64_t id) {
        auto it = own.find(id);
        if (it == own.end()) return;
        re->remove(it->second, id);
        ::close(it->second);
        own.erase(it);
    }
    void releaseAll() {
        while (!own.empty()) release(own.begin()->first);
    }
    // Asks the reactor's thread to close what a connection left behind.
    void postRelease(uint64_t id) {
        if (id == 0) return;
        // Holds the socket weakly: if it is gone by then, its destructor has taken over the
        // releasing.
        re->post([w = weak_from_this(), id] {
            if (auto p = w.lock()) p->release(id);
        });
    }

    template <typename F>
    F handler(F Handlers::*which) {
        // Returns a copy, so the handler runs without the lock and may itself set or clear
        // handlers.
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

    // The connect or connection `id` failed with errno err.
    void fail(uint64_t id, int err) {
        bool wasConnected = false;
        const bool current = endIfCurrent(id, wasConnected);
        // Released even when the connection is no longer the current one; only the error report
        // depends on that.
        release(id);
        if (current) fireError(WinSockErrorFromErrno(err));
    }

    void checkTimeout() {
        uint64_t id;
        {
            std::lock_guard lk(m);
            // Only a connect still in progress can time out. The lock is dropped before fail,
            // which takes it again.
            if (st != St::Connecting || clock().tickMs() < deadline) return;
            id = cur;
        }
        fail(id, ETIMEDOUT);
    }
    void onTick() override { checkTimeout(); }

    // The reactor's thread: creates the descriptor of connection `id` and starts its connect.
    void doOpen(uint64_t id, const sockaddr_storage& sa, socklen_t saLen) {
        {
            std::lock_guard lk(m);
            // Between open and this task the socket may have been closed or reopened; its id then
            // differs and no descriptor is made.
            if (cur != id) return;  // closed or opened again meanwhile
        }
        const int f = ::socket(sa.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (f < 0) {
            fail(id, errno);
            return;
        }
        // Requests are a few bytes each and the device answers one before the next is sent.
        const int one = 1;
        ::setsockopt(f, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        // An interrupted connect goes on in the background like one in progress.
        const int rc = ::connect(f, reinterpret_cast<const sockaddr*>(&sa), saLen);
        // errno is saved at once, before the calls that follow can change it.
        const int err = rc == 0 ? 0 : errno;
        {
            std::lock_guard lk(m);
            // Closed directly, because the descriptor is not yet in own and release would not find
            // it.
            if (cur != id) {
                ::close(f);
                return;
            }
            fd = f;
            if (rc == 0) setState(St::Connected);
        }
        own[id] = f;
        // A connect in progress reports its outcome by becoming writable, so EPOLLOUT is watched
        // first; a finished one goes straight to reading.
        if (!re->add(f, id, rc == 0 ? EPOLLIN : EPOLLOUT, weak_from_this())) {
            fail(id, errno);
            return;
        }
        if (rc == 0)
            fireConnect();
        else if (err == EINPROGRESS || err == EINTR)
            re->setTimed(id, true);
        else
            fail(id, err);  // refused at once (loopback does that)
    }

    // The event mask is not needed: the state tells what to look at, and errors or hang-ups come
    // to light through SO_ERROR or recv.
    void onEvents(uint64_t id, uint32_t) override {
        St s;
        {
            std::lock_guard lk(m);
            s = cur == id ? st : St::Idle;
        }
        if (s == St::Connecting)
            onWritable(id);
        else if (s == St::Connected)
            onReadable(id);
        else
            release(id);  // a connection closed meanwhile
    }

    void onWritable(uint64_t id) {
        const auto it = own.find(id);
        if (it == own.end()) return;
        const int f = it->second;
        int err = 0;
        socklen_t len = sizeof(err);
        // Writable only means that the connect has ended; SO_ERROR tells how, with 0 for success.
        if (::getsockopt(f, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err == EINPROGRESS || err == EALREADY) return;
        if (err != 0) {
            fail(id, err);
            return;
        }
        {
            std::lock_guard lk(m);
            if (cur != id) return;
            setState(St::Connected);
        }
        re->setTimed(id, false);
        // A connected socket is writable nearly all the time, so leaving EPOLLOUT on would make
        // every round return at once.
        re->modify(f, id, EPOLLIN);
        fireConnect();
    }

    void onReadable(uint64_t id) {
        const auto it = own.find(id);
        if (it == own.end()) return;
        const int f = it->second;
        std::string data;
        bool eof = false;
        int err = 0;
        char buf[65536];
        // Tested before each recv, so the last one may pass the limit: with 1048575 bytes
        // collected, up to 65536 more can still be added. What remains is announced again in the
        // next round.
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
        // Bytes that came before the end or a fault are delivered first, so the peer's last data
        // is not lost. The handler may close or reopen the socket, which is why the connection is
        // checked again below.
        if (!data.empty()) fireRead(std::move(data));
        if (!eof && err == 0) return;
        bool wasConnected = false;
        const bool current = endIfCurrent(id, wasConnected);
        release(id);
        if (!current) return;  // a handler closed or reopened it meanwhile
        if (err != 0)
            fireError(WinSockErrorFromErrno(err));
        else
            fireDisconnect();
    }
};

ClientSocket::ClientSocket() : ClientSocket(SocketReactor::forThisThreadLoop()) {}

ClientSocket::ClientSocket(std::shared_ptr<SocketReactor> reactor)
    : reactor_(std::move(reactor)), d(std::make_shared<Impl>()) {
    d->re = reactor_.get();
}

// Handlers go first, so that the shutdown is not reported. The descriptors are released here on
// the reactor's thread, otherwise by a task that holds the Impl strongly and so keeps it alive
// until they are closed.
ClientSocket::~ClientSocket() {
    clearHandlers();
    {
        std::lock_guard lk(d->m);
        bool was = false;
        d->endLocked(was);
    }
    if (reactor_->onReactorThread())
        d->releaseAll();
    else
        reactor_->post([impl = d] { impl->releaseAll(); });
}

void ClientSocket::setHandlers(Handlers handlers) {
    std::lock_guard lk(d->hm);
    d->h = std::move(handlers);
}

void ClientSocket::clearHandlers() {
    std::lock_guard lk(d->hm);
    d->h = Handlers{};
}

// Zero or a negative value restores the default. A connect already in progress keeps the deadline
// computed when it was opened.
void ClientSocket::setConnectTimeoutMs(int ms) { d->timeoutMs.store(ms > 0 ? ms : DefaultConnectTimeoutMs); }

int ClientSocket::connectTimeoutMs() const { return d->timeoutMs.load(); }

// Takes numeric IPv4 or IPv6 addresses only and resolves no names. False means the address could
// not be read, and an existing connection is then untouched; true means only that the attempt was
// queued, its outcome coming through onConnect or onError.
bool ClientSocket::open(const std::string& address, uint16_t port, std::string& message) {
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
    Impl& s = *d;
    uint64_t old, id;
    {
        std::lock_guard lk(s.m);
        bool was = false;
        // An active connection is replaced without a disconnect report; postRelease only has its
        // descriptor closed.
        old = s.endLocked(was);
        id = reactor_->newId();
        s.cur = id;
        ++s.gen;
        // The time runs from this call, so waiting for the reactor's thread counts towards it.
        s.deadline = clock().tickMs() + static_cast<uint64_t>(s.timeoutMs.load());
        s.setState(Impl::St::Connecting);
    }
    s.postRelease(old);
    // The descriptor is made on the reactor's thread; the outcome is reported from there.
    reactor_->post([w = std::weak_ptr<Impl>(d), id, sa, saLen] {
        if (auto p = w.lock()) p->doOpen(id, sa, saLen);
    });
    return true;
}

// Senders are cut off at once, while closing the descriptor and reporting are left to the
// reactor's thread. A connect given up before it succeeded is ended without any report, and an
// idle socket is left as it is.
void ClientSocket::close() {
    std::shared_ptr<Impl> impl = d;
    bool wasConnected = false;
    uint64_t old, g;
    {
        std::lock_guard lk(impl->m);
        old = impl->endLocked(wasConnected);
        if (old == 0) return;
        g = impl->gen;
    }
    // The caller may be inside a handler: the disconnect is reported from the next round, and
    // not when the socket was opened again meanwhile.
    reactor_->post([w = std::weak_ptr<Impl>(impl), old, g, wasConnected] {
        auto p = w.lock();
        if (!p) return;
        p->release(old);
        {
            std::lock_guard lk(p->m);
            if (p->gen != g) return;
        }
        if (wasConnected) p->fireDisconnect();
    });
}

bool ClientSocket::isConnected() const { return d->stAtomic.load() == static_cast<int>(Impl::St::Connected); }

bool ClientSocket::isActive() const { return d->stAtomic.load() != static_cast<int>(Impl::St::Idle); }

// May take fewer bytes than given, and returns 0 when the send buffer is full; the caller keeps
// the rest. The lock is held throughout, so the connection cannot be ended between the check and
// the sends.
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
        // A fault after some bytes went out is not reported here: with 100 of 300 bytes taken the
        // result is 100. MSG_NOSIGNAL turns a broken connection into an error code instead of a
        // SIGPIPE.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && sent == 0) {
            winSockError = WinSockErrorFromErrno(errno);
            return -1;
        }
        break;
    }
    return static_cast<int64_t>(sent);
}

// Lets the caller test the deadline without waiting for the next tick. A timeout found here runs
// fail, and with it onError, on the calling thread; fail also touches own, so this belongs on the
// reactor's thread.
void ClientSocket::checkConnectTimeout() { d->checkTimeout(); }

}  // namespace plat
