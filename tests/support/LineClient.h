#pragma once
// A line-speaking TCP client of a collector's server for the tests: a plain non-blocking socket,
// optionally from another loopback address, read while the test's event loop runs.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

// Runs the event loop until pred holds; the bound only guards against a hang.
inline bool pumpUntil(const std::function<bool()>& pred, int ms = 3000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// A client: a plain non-blocking socket, optionally from another loopback address.
class Client {
public:
    // rcvBuf > 0: a small receive buffer, so that a client that reads slowly holds the server back
    // soon.
    explicit Client(int port, const char* from = "127.0.0.1", const char* to = "127.0.0.1", int rcvBuf = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (rcvBuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvBuf, sizeof rcvBuf);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &a.sin_addr);
        sockaddr_in d{};
        d.sin_family = AF_INET;
        d.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, to, &d.sin_addr);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              ::connect(fd_, reinterpret_cast<sockaddr*>(&d), sizeof d) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Client() { close(); }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool ok() const { return ok_; }
    int fd() const { return fd_; }
    void send(const std::string& s) { ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL); }
    // The next line without its CR LF; "" when none came within the bound.
    std::string line() {
        pumpUntil([this] {
            pull();
            return in_.find("\r\n") != std::string::npos;
        });
        const size_t e = in_.find("\r\n");
        if (e == std::string::npos) return {};
        std::string l = in_.substr(0, e);
        in_.erase(0, e + 2);
        return l;
    }
    // The next line that is not a tick.
    std::string answer() {
        for (;;) {
            std::string l = line();
            if (l.rfind("<tick ", 0) != 0) return l;
        }
    }
    // The server closed the connection.
    bool closedByPeer(int waitMs = 3000) {
        pumpUntil(
            [this] {
                pull();
                return eof_;
            },
            waitMs);
        return eof_;
    }

    // Reads at most n bytes of what has arrived; the bytes read so far stay in received().
    void pullAtMost(size_t n) {
        std::string buf(n, '\0');
        const ssize_t got = ::recv(fd_, buf.data(), n, 0);
        if (got > 0) in_.append(buf.data(), static_cast<size_t>(got));
        if (got == 0) eof_ = true;
    }
    std::string& received() { return in_; }
    // Waits up to ms for something to read (loopback delivery may lag behind the send on a busy
    // machine).
    bool waitReadable(int ms) {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }

private:
    void pull() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                in_.append(buf, static_cast<size_t>(n));
                continue;
            }
            // An orderly close or a reset both end the connection.
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) eof_ = true;
            return;
        }
    }
    int fd_ = -1;
    bool ok_ = false;
    bool eof_ = false;
    std::string in_;
};

// A flood of n connections from `from`; true once exactly `closed` of them were closed by the
// server (while the event loop runs).
inline std::vector<std::unique_ptr<Client>> Flood(int port, int n, const char* from = "127.0.0.1") {
    std::vector<std::unique_ptr<Client>> flood;
    for (int i = 0; i < n; ++i) flood.push_back(std::make_unique<Client>(port, from));
    return flood;
}
inline bool FloodClosed(std::vector<std::unique_ptr<Client>>& flood, int closed) {
    int k = 0;
    const bool ok = pumpUntil([&] {
        k = 0;
        for (auto& c : flood) k += c->closedByPeer(0);
        return k == closed;
    });
    if (!ok) std::fprintf(stderr, "%d of the flood closed, not %d\n", k, closed);
    return ok;
}

}  // namespace testsupport
