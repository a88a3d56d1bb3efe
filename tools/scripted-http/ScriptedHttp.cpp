/*
 * Accepts loopback connections on one thread and hands each to a worker, which reads the request
 * head, gets the reply from answerFor, waits out its delay and sends it. The handler, the queue
 * and the recorded targets are shared between the workers and the caller under m_. The destructor
 * sets stop_, which ends the accept loop and cuts delays short, and run joins the workers before
 * it returns.
 */
#include "tools/scripted-http/ScriptedHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace scripted {

namespace {

const char* reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

void sendAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        // The client may have gone; MSG_NOSIGNAL makes that an error return instead of a SIGPIPE,
        // which by default ends the process.
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

HttpServer::HttpServer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 16);
    // Port 0 let the system choose, so the real number is read back here for port() and base().
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

HttpServer::~HttpServer() {
    stop_.store(true);
    // The accept thread polls listen_, so it must have ended before the socket is closed.
    thread_.join();
    ::close(listen_);
}

std::string HttpServer::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

void HttpServer::setHandler(std::function<Reply(const std::string&)> handler) {
    std::lock_guard g(m_);
    handler_ = std::move(handler);
}

void HttpServer::push(Reply reply) {
    std::lock_guard g(m_);
    queue_.push_back(std::move(reply));
}

std::vector<std::string> HttpServer::targets() const {
    std::lock_guard g(m_);
    return targets_;
}

Reply HttpServer::answerFor(const std::string& target) {
    std::function<Reply(const std::string&)> h;
    {
        std::lock_guard g(m_);
        targets_.push_back(target);
        // Copied under the lock but called after its release, so a handler may take long or call
        // back into this object. It can run on several workers at once.
        h = handler_;
        if (!h) {
            if (queue_.empty()) return Reply{404, "", 0, false};
            Reply r = queue_.front();
            queue_.erase(queue_.begin());
            return r;
        }
    }
    return h(target);
}

void HttpServer::run() {
    while (!stop_.load()) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // A slow answer must not hold up the next connection.
        workers_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
    for (std::thread& w : workers_) w.join();
}

void HttpServer::serve(int fd) {
    std::string req;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The wait for the blank line ends after 5 seconds; what has arrived by then is still parsed
    // below.
    while (req.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
        if (r <= 0) return;
        req.append(buf, static_cast<size_t>(r));
    }
    const size_t sp1 = req.find(' ');
    const size_t sp2 = sp1 == std::string::npos ? sp1 : req.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) return;
    // In "GET /data.xml HTTP/1.1" the spaces are at 3 and 13, so the target is the 9 characters
    // from 4 on.
    const Reply r = answerFor(req.substr(sp1 + 1, sp2 - sp1 - 1));
    const auto wake = std::chrono::steady_clock::now() + std::chrono::milliseconds(r.delayMs);
    while (std::chrono::steady_clock::now() < wake && !stop_.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string head = "HTTP/1.1 " + std::to_string(r.status) + " " + reason(r.status) +
                             "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(r.body.size()) +
                             "\r\nConnection: close\r\n\r\n";
    sendAll(fd, head.data(), head.size());
    // With drop set, a body of 101 bytes sends 50 while Content-Length still says 101.
    sendAll(fd, r.body.data(), r.drop ? r.body.size() / 2 : r.body.size());
}

}  // namespace scripted
