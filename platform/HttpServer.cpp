#include "platform/HttpServer.h"

#include "platform/Clock.h"
#include "platform/SocketAddress.h"
#include "platform/ThreadName.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

namespace plat {

namespace {

// Answers are sent in pieces of about this size (fewer, larger writes; the rest waits in the
// thread's buffer).
constexpr size_t kFlushAt = 128 * 1024;
// Connections taken from the listen queue before the waiting ones are read again.
constexpr int kAcceptRound = 512;
// After the process ran out of descriptors, accepting rests this long.
constexpr uint64_t kAcceptPauseMs = 100;
// The acceptor looks at the clock at least this often (deadlines of an injected clock).
constexpr int kWaitMostMs = 1000;

const char* const kBodyTooBig =
    "<html><head><title>Request too big</title></head><body>Your HTTP header was too big for the memory "
    "constraints of this webserver.</body></html>";
const char* const kBodyMalformed =
    "<html><head><title>Request malformed</title></head><body>Your HTTP request was syntactically "
    "incorrect.</body></html>";
const char* const kBodyVersion =
    "<html><head><title>Requested HTTP version is not supported</title></head><body>Requested HTTP version is "
    "not supported.</body></html>";

std::string headText(int status, std::string_view type, int64_t length) {
    std::string h = "HTTP/1.1 " + std::to_string(status) + " ";
    h += HttpReason(status);
    h += "\r\nDate: ";
    h += HttpDate(static_cast<int64_t>(::time(nullptr)));
    h += "\r\nConnection: close\r\n";
    if (!type.empty()) {
        h += "Content-Type: ";
        h += type;
        h += "\r\n";
    }
    h += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
    return h;
}

// Ends a connection whose answer is out. The close sends the end of the answer; what the client
// sent beyond its request is taken off first, so that the close does not reset the connection
// under its answer (a connection closed with unread bytes is reset). A client that sent nothing
// more costs no look.
void closeAfterAnswer(int fd, bool answered, bool drain) {
    if (answered) {
        if (drain) {
            char sink[4096];
            for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
            }
        }
    } else {
        // A broken answer ends with a reset, so that no client takes a short body for a whole one.
        const linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
    ::close(fd);
}

// A short answer of the accepting thread itself (a malformed request); the socket buffer of a
// new connection takes it whole.
void cannedAnswer(int fd, int status, const char* body) {
    const std::string a = headText(status, {}, static_cast<int64_t>(std::strlen(body))) + body;
    ::send(fd, a.data(), a.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    closeAfterAnswer(fd, true, true);
}

// The request threads' buffer of answer bytes.
struct TSendBuf {
    std::unique_ptr<char[]> data;
    size_t cap = 0;
    size_t used = 0;
    void reserve(size_t n) {
        if (n <= cap) return;
        std::unique_ptr<char[]> b(new char[n]);
        if (used) std::memcpy(b.get(), data.get(), used);
        data = std::move(b);
        cap = n;
    }
};

}  // namespace

HttpHead HttpRequestLine(std::string_view head, HttpRequest& r) {
    std::string_view line = head.substr(0, head.find('\n'));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t s1 = line.find(' ');
    if (s1 == std::string_view::npos || s1 == 0) return HttpHead::Garbage;
    const size_t s2 = line.find(' ', s1 + 1);
    r.method.assign(line.substr(0, s1));
    if (s2 == std::string_view::npos) return HttpHead::Malformed;
    r.target.assign(line.substr(s1 + 1, s2 - s1 - 1));
    const std::string_view version = line.substr(s2 + 1);
    if (r.target.empty()) return HttpHead::Malformed;
    if (version == "HTTP/1.1" || version == "HTTP/1.0") return HttpHead::Ok;
    return version.starts_with("HTTP/") ? HttpHead::Version : HttpHead::Malformed;
}

size_t HttpHeadEnd(std::string_view b, size_t& scan) {
    for (size_t i = scan; i < b.size(); ++i) {
        if (b[i] != '\n') continue;
        size_t j = i + 1;
        if (j < b.size() && b[j] == '\r') ++j;
        if (j >= b.size()) {
            // The line after may still turn out empty: look here again when more comes.
            scan = i;
            return 0;
        }
        if (b[j] == '\n') return j + 1;
    }
    scan = b.size();
    return 0;
}

bool ByteSink::put(std::string_view bytes) {
    char* p = space(bytes.size());
    if (!p) return false;
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    return commit(bytes.size());
}

std::string_view HttpReason(int status) {
    switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        case 505: return "HTTP Version Not Supported";
        default: return "Unknown";
    }
}

std::string HttpDate(int64_t unixSeconds) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t t = static_cast<time_t>(unixSeconds);
    tm g{};
    ::gmtime_r(&t, &g);
    char s[40];
    std::snprintf(s, sizeof s, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[g.tm_wday % 7], g.tm_mday,
                  kMonths[g.tm_mon % 12], g.tm_year + 1900, g.tm_hour, g.tm_min, g.tm_sec);
    return s;
}

// ---- HttpAnswer ----

namespace {
thread_local TSendBuf tSendBuf;
}

HttpAnswer::HttpAnswer(int fd, bool drain) : fd_(fd), drain_(drain) {}

HttpAnswer::~HttpAnswer() = default;

bool HttpAnswer::begin(int status, std::string_view contentType, int64_t length) {
    if (begun_ || failed_ || ended_) return false;
    begun_ = true;
    left_ = std::max<int64_t>(0, length);
    const std::string head = headText(status, contentType, left_);
    TSendBuf& b = tSendBuf;
    b.used = 0;
    b.reserve(kFlushAt + head.size() + 64 * 1024);
    std::memcpy(b.data.get(), head.data(), head.size());
    b.used = head.size();
    return true;
}

char* HttpAnswer::space(size_t n) {
    if (!begun_ || failed_ || ended_) return nullptr;
    TSendBuf& b = tSendBuf;
    // What is held goes out once it is a good piece; the head always with the body's start.
    if (b.used >= kFlushAt && !flush()) return nullptr;
    b.reserve(b.used + n);
    return b.data.get() + b.used;
}

bool HttpAnswer::commit(size_t n) {
    if (!begun_ || failed_ || ended_) return false;
    if (static_cast<int64_t>(n) > left_) {
        // More than the head announced: the client would read it as the next answer.
        failed_ = true;
        return false;
    }
    TSendBuf& b = tSendBuf;
    b.used += n;
    left_ -= static_cast<int64_t>(n);
    return b.used < kFlushAt || flush();
}

bool HttpAnswer::flush() {
    TSendBuf& b = tSendBuf;
    size_t off = 0;
    while (off < b.used) {
        const ssize_t k =
            ::send(fd_, b.data.get() + off, b.used - off, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            failed_ = true;
            b.used = 0;
            return false;
        }
        off += static_cast<size_t>(k);
    }
    b.used = 0;
    return true;
}

bool HttpAnswer::sendFile(int fd, int64_t offset, int64_t length) {
    if (!begun_ || failed_ || ended_) return false;
    if (length > left_) {
        failed_ = true;
        return false;
    }
    if (!flush()) return false;
    off_t off = static_cast<off_t>(offset);
    int64_t rest = length;
    while (rest > 0) {
        const ssize_t k = ::sendfile(fd_, fd, &off, static_cast<size_t>(std::min<int64_t>(rest, 1 << 30)));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            failed_ = true;
            return false;
        }
        rest -= k;
        left_ -= k;
    }
    return true;
}

bool HttpAnswer::send() { return begun_ && !failed_ && !ended_ && flush(); }

bool HttpAnswer::finish() {
    if (ended_) return !failed_;
    const bool whole = begun_ && !failed_ && flush() && left_ == 0;
    failed_ = !whole;
    ended_ = true;
    tSendBuf.used = 0;
    // The client has its answer with the close: whatever the serving thread does after it (its
    // files closed, its screen lines) costs the client nothing.
    closeAfterAnswer(fd_, whole, drain_);
    return whole;
}

// ---- HttpServer ----

struct HttpServer::Impl {
    struct Conn {
        int fd = -1;
        uint64_t slot = 0;
        std::string remote;
        std::string buf;
        size_t scan = 0;
        bool polled = false;  // in the epoll set
    };
    struct Job {
        int fd = -1;
        uint64_t slot = 0;
        bool drain = false;  // bytes came beyond the request
        HttpRequest req;
    };

    Options opt;
    Handler handler;
    NoticeFn notice;
    ConnSlots places;  // of the connections
    int listenFd = -1, epollFd = -1, stopFd = -1;
    int bound = -1;
    std::atomic<bool> active{false};

    // The accepting thread's own (whichever thread accepts now; the hand-over goes through qm).
    std::unordered_map<int, Conn> waiting;          // by descriptor
    std::unordered_map<uint64_t, int> waitingSlot;  // slot -> descriptor
    uint64_t acceptPausedUntil = 0;
    std::vector<Job> ready;  // requests that came whole in this round
    char scratch[16384];

    // The pool: requests waiting for a thread, whether a thread accepts, the threads waiting for
    // either. A thread waits only while neither is wanted.
    std::mutex qm;
    std::condition_variable qcv;
    std::deque<Job> jobs;
    bool accepting = false;
    int idle = 0;
    bool stopping = false;

    std::vector<std::thread> threads;

    void tell(Notice n, const std::string& remote) {
        if (!notice) return;
        try {
            notice(n, remote);
        } catch (...) {
        }
    }

    // ---- A thread of the pool ----

    void work() {
        SetCurrentThreadName(opt.threadName);
        std::unique_lock g(qm);
        for (;;) {
            if (!jobs.empty()) {
                Job j = std::move(jobs.front());
                jobs.pop_front();
                const bool skip = stopping;
                const bool wake = wanted();
                g.unlock();
                if (wake) qcv.notify_one();
                if (skip)
                    ::close(j.fd);
                else
                    serve(j);
                places.release(j.slot);
                g.lock();
            } else if (stopping) {
                return;
            } else if (!accepting) {
                accepting = true;
                g.unlock();
                acceptTurn();
                g.lock();
            } else {
                ++idle;
                qcv.wait(g, [this] { return stopping || !jobs.empty() || !accepting; });
                --idle;
            }
        }
    }

    // Under qm: an idle thread is wanted for a queued request or for the accepting. Every
    // thread that takes one of them asks again, so one wake-up is made for each.
    bool wanted() const { return idle > 0 && (!jobs.empty() || !accepting); }

    void serve(Job& j) {
        HttpAnswer a(j.fd, j.drain);
        try {
            handler(j.req, a);
        } catch (...) {
        }
        if (!a.begun()) a.begin(500, {}, 0);
        a.finish();
    }

    // ---- Accepting ----

    // Accepts and reads until requests came whole while another thread is free to accept in
    // this one's place (the requests are queued, and this thread takes the first of them), or
    // until the server stops.
    void acceptTurn() {
        epoll_event ev[256];
        for (;;) {
            const int n = ::epoll_wait(epollFd, ev, 256, waitMs());
            if (n < 0 && errno != EINTR) {
                handOver(true);
                return;
            }
            bool stop = false;
            for (int i = 0; i < n; ++i) {
                const int fd = ev[i].data.fd;
                if (fd == stopFd)
                    stop = true;
                else if (fd == listenFd)
                    acceptSome();
                else
                    readConn(fd);
            }
            if (stop) {
                handOver(true);
                return;
            }
            resumeAccepting();
            expireDue();
            if (opt.tick) {
                try {
                    opt.tick();
                } catch (...) {
                }
            }
            if (!ready.empty() && handOver(false)) return;
        }
    }

    // Queues the requests of this round; true when this thread stops accepting (an idle thread
    // takes over, or the server stops: asked to, or its descriptors failed).
    bool handOver(bool stop) {
        {
            std::lock_guard g(qm);
            for (Job& j : ready) jobs.push_back(std::move(j));
            ready.clear();
            if (!stop && idle == 0) return false;
            accepting = false;
            stopping = stopping || stop;
        }
        if (stop) qcv.notify_all();
        return true;
    }

    int waitMs() const {
        const uint64_t now = clock().tickMs();
        uint64_t next = places.nextDeadline();
        if (acceptPausedUntil != 0 && (next == 0 || acceptPausedUntil < next)) next = acceptPausedUntil;
        if (next == 0) return kWaitMostMs;
        return next <= now ? 0 : static_cast<int>(std::min<uint64_t>(next - now, kWaitMostMs));
    }

    void acceptSome() {
        // A request that came whole goes to its serving at once: the next connections wait for
        // the next round (the listening socket is reported again while any wait).
        for (int i = 0; i < kAcceptRound && ready.empty(); ++i) {
            sockaddr_storage sa{};
            socklen_t len = sizeof sa;
            // Blocking, for the request thread; the accepting thread itself never waits on it.
            const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK) pauseAccepting();
                return;
            }
            const std::string remote = SocketAddressText(reinterpret_cast<const sockaddr*>(&sa));
            const ConnSlots::Admission a = places.admit(remote, clock().tickMs());
            if (a.evicted) dropWaiting(a.evicted, Notice::TakenOver);
            if (!a.id) {
                ::close(fd);
                tell(a.refusal == ConnSlots::Refusal::Address   ? Notice::RefusedAddress
                     : a.refusal == ConnSlots::Refusal::Reserve ? Notice::RefusedReserve
                                                                : Notice::RefusedFull,
                     remote);
                continue;
            }
            Conn c;
            c.fd = fd;
            c.slot = a.id;
            c.remote = remote;
            waiting.emplace(fd, std::move(c));
            waitingSlot[a.id] = fd;
            // Most clients have sent their request by now: it goes on without another round.
            if (!readConn(fd)) continue;
            epoll_event e{};
            e.events = EPOLLIN | EPOLLRDHUP;
            e.data.fd = fd;
            if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &e) == 0)
                waiting.at(fd).polled = true;
            else
                closeWaiting(fd);
        }
    }

    void pauseAccepting() {
        epoll_event e{};
        e.data.fd = listenFd;
        ::epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &e);
        acceptPausedUntil = clock().tickMs() + kAcceptPauseMs;
    }

    void resumeAccepting() {
        if (acceptPausedUntil == 0 || clock().tickMs() < acceptPausedUntil) return;
        acceptPausedUntil = 0;
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = listenFd;
        ::epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &e);
    }

    void unpoll(const Conn& c) {
        if (c.polled) ::epoll_ctl(epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
    }

    void closeWaiting(int fd) {
        auto it = waiting.find(fd);
        if (it == waiting.end()) return;
        unpoll(it->second);
        ::close(fd);
        waitingSlot.erase(it->second.slot);
        places.release(it->second.slot);
        waiting.erase(it);
    }

    // A waiting connection whose slot is gone already (taken over) or whose time is up.
    void dropWaiting(uint64_t slot, Notice why) {
        auto s = waitingSlot.find(slot);
        if (s == waitingSlot.end()) return;
        const int fd = s->second;
        auto it = waiting.find(fd);
        const std::string remote = it == waiting.end() ? std::string() : it->second.remote;
        closeWaiting(fd);
        tell(why, remote);
    }

    void expireDue() {
        for (uint64_t slot : places.expired(clock().tickMs())) dropWaiting(slot, Notice::RequestTimedOut);
    }

    // Reads what came; true while the connection waits for more of its request.
    bool readConn(int fd) {
        auto it = waiting.find(fd);
        if (it == waiting.end()) return false;
        Conn& c = it->second;
        const size_t most = static_cast<size_t>(std::max(1024, opt.requestBytes));
        for (;;) {
            const size_t room = std::min(sizeof scratch, most + 1 - std::min(most, c.buf.size()));
            const ssize_t k = ::recv(fd, scratch, room, MSG_DONTWAIT);
            if (k < 0 && errno == EINTR) continue;
            if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            if (k <= 0) {
                closeWaiting(fd);  // gone before its request was whole
                return false;
            }
            c.buf.append(scratch, static_cast<size_t>(k));
            // Blank lines before a request line are allowed.
            const size_t lead = c.buf.find_first_not_of("\r\n");
            if (lead != 0) {
                c.buf.erase(0, lead == std::string::npos ? c.buf.size() : lead);
                c.scan = 0;
            }
            const size_t end = HttpHeadEnd(c.buf, c.scan);
            if (end != 0) {
                requestWhole(fd, end);
                return false;
            }
            if (c.buf.size() > most) {
                const std::string remote = c.remote;
                endWaiting(fd, 431, kBodyTooBig);
                tell(Notice::RequestTooLarge, remote);
                return false;
            }
        }
    }

    // A waiting connection that gets a short answer of its own and ends.
    void endWaiting(int fd, int status, const char* body) {
        auto it = waiting.find(fd);
        if (it == waiting.end()) return;
        unpoll(it->second);
        if (status)
            cannedAnswer(fd, status, body);
        else
            ::close(fd);
        waitingSlot.erase(it->second.slot);
        places.release(it->second.slot);
        waiting.erase(it);
    }

    void requestWhole(int fd, size_t end) {
        Conn& c = waiting.at(fd);
        Job j;
        switch (HttpRequestLine(std::string_view(c.buf).substr(0, end), j.req)) {
            case HttpHead::Garbage: endWaiting(fd, 0, nullptr); return;
            case HttpHead::Malformed: endWaiting(fd, 400, kBodyMalformed); return;
            case HttpHead::Version: endWaiting(fd, 505, kBodyVersion); return;
            case HttpHead::Ok: break;
        }
        j.fd = fd;
        j.slot = c.slot;
        j.drain = c.buf.size() > end;
        j.req.remote = std::move(c.remote);
        unpoll(c);
        places.requestDone(c.slot);
        waitingSlot.erase(c.slot);
        waiting.erase(fd);
        ready.push_back(std::move(j));
    }
};

HttpServer::HttpServer() : d_(std::make_unique<Impl>()) {}

HttpServer::~HttpServer() { stop(); }

void HttpServer::start(const Options& options, Handler handler, NoticeFn notice) {
    stop();
    Impl& d = *d_;
    if (options.port < 0 || options.port > 65535)
        throw std::runtime_error("port " + std::to_string(options.port) + " out of range");
    const auto fail = [&d](const std::string& what) {
        const int e = errno;
        for (int* fd : {&d.listenFd, &d.epollFd, &d.stopFd})
            if (*fd >= 0) ::close(std::exchange(*fd, -1));
        throw std::runtime_error(what + (e ? ": " + std::string(std::strerror(e)) : std::string()));
    };
    const std::string onPort = "Could not bind socket on port " + std::to_string(options.port);
    d.listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (d.listenFd < 0) fail(onPort);
    const int one = 1;
    ::setsockopt(d.listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Options the connections take over from the listening socket: an answer goes out in a few
    // large writes, each sent at once, and a write waits for a client that does not read at most
    // the send time-out.
    ::setsockopt(d.listenFd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int ms = std::max(1, options.sendTimeoutMs);
    const timeval tv{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(d.listenFd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(options.port));
    if (::bind(d.listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fail(onPort);
    if (::listen(d.listenFd, ListenBacklogMost()) != 0) fail(onPort);
    // A connection is handed over only once its first bytes came: one that sends nothing costs
    // the process nothing (the system takes it after a while all the same, and then its request
    // deadline runs).
    const int deferSec = 1;
    ::setsockopt(d.listenFd, IPPROTO_TCP, TCP_DEFER_ACCEPT, &deferSec, sizeof deferSec);
    socklen_t len = sizeof a;
    ::getsockname(d.listenFd, reinterpret_cast<sockaddr*>(&a), &len);
    d.bound = ntohs(a.sin_port);

    d.epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    d.stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (d.epollFd < 0 || d.stopFd < 0) fail("HTTP server");
    for (int fd : {d.listenFd, d.stopFd}) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        if (::epoll_ctl(d.epollFd, EPOLL_CTL_ADD, fd, &e) != 0) fail("HTTP server");
    }

    d.opt = options;
    d.handler = std::move(handler);
    d.notice = std::move(notice);
    d.places.setLimits(options.limits);
    d.stopping = false;
    d.accepting = false;
    d.idle = 0;
    d.acceptPausedUntil = 0;
    d.active = true;
    // One thread more than may serve at once: while they all serve, it accepts.
    for (int i = 0; i <= std::max(1, options.threads); ++i) d.threads.emplace_back([&d] { d.work(); });
}

void HttpServer::stop() {
    Impl& d = *d_;
    if (!d.active.exchange(false)) return;
    {
        std::lock_guard g(d.qm);
        d.stopping = true;
    }
    d.qcv.notify_all();
    const uint64_t one = 1;
    if (::write(d.stopFd, &one, sizeof one) < 0) {
    }
    for (std::thread& t : d.threads) t.join();
    d.threads.clear();
    // Requests that had not come whole, and those queued when the last thread ended.
    for (auto& [fd, c] : d.waiting) {
        ::close(fd);
        d.places.release(c.slot);
    }
    d.waiting.clear();
    d.waitingSlot.clear();
    for (Impl::Job& j : d.jobs) {
        ::close(j.fd);
        d.places.release(j.slot);
    }
    d.jobs.clear();
    d.ready.clear();
    for (int* fd : {&d.listenFd, &d.epollFd, &d.stopFd})
        if (*fd >= 0) ::close(std::exchange(*fd, -1));
    d.bound = -1;
}

bool HttpServer::running() const { return d_->active; }

int HttpServer::port() const { return d_->active ? d_->bound : -1; }

int HttpServer::connections() const { return d_->places.held(); }

}  // namespace plat
