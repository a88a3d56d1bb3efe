/*
 * Binds UDP sockets and serves them from one thread per peer: loop polls them and passes each
 * datagram with its sender to onDatagram, where the responder replies and the listener stores.
 * Sockets are bound before startLoop and closed after the thread is joined, so the thread reads
 * fds_ without a lock. Results are guarded by m_, and cv_ wakes callers that wait for a count.
 */
#include "UdpPeers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace udppeers {

bool ParseMac(const std::string& text, std::array<uint8_t, 6>& mac) {
    unsigned v[6];
    char tail = 0;
    // The seventh conversion catches trailing text: six pairs alone give 6, one more character
    // gives 7 and is refused. A refused text leaves mac unchanged.
    if (std::sscanf(text.c_str(), "%2x-%2x-%2x-%2x-%2x-%2x%c", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &tail) != 6)
        return false;
    for (int i = 0; i < 6; ++i) mac[static_cast<size_t>(i)] = static_cast<uint8_t>(v[i]);
    return true;
}

std::string DiscoveryReply(const std::array<uint8_t, 6>& mac) {
    std::string r(30, '\0');
    r[3] = static_cast<char>(0xF7);
    for (size_t i = 0; i < 6; ++i) r[24 + i] = static_cast<char>(mac[i]);
    return r;
}

Peer::~Peer() { stop(); }

// The derived destructors call this too, because the loop calls their onDatagram and must end
// before their members are gone. A repeated call finds no thread and no sockets.
void Peer::stop() {
    stop_ = true;
    if (thr_.joinable()) thr_.join();
    for (int fd : fds_) ::close(fd);
    fds_.clear();
}

int Peer::bindUdp(const std::string& address, uint16_t port, std::string* err) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (s < 0 || ::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // The message is built before close, which may change errno.
        if (err) *err = address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        if (s >= 0) ::close(s);
        return -1;
    }
    return s;
}

uint16_t Peer::portOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

bool Peer::startLoop(std::string* err) {
    if (fds_.empty()) {
        if (err && err->empty()) *err = "no socket";
        return false;
    }
    stop_ = false;
    thr_ = std::thread([this] { loop(); });
    return true;
}

void Peer::loop() {
    std::vector<pollfd> p;
    for (int fd : fds_) p.push_back({fd, POLLIN, 0});
    char buf[65536];
    while (!stop_) {
        if (::poll(p.data(), p.size(), 20) <= 0) continue;
        for (const pollfd& x : p) {
            if (!(x.revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(x.fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // The sockets do not block, so a wake-up with nothing to read is skipped here. An
            // empty datagram has n equal to 0 and is passed on.
            if (n < 0) continue;
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            onDatagram(x.fd, std::string(buf, static_cast<size_t>(n)), text, ntohs(from.sin_port));
        }
    }
}

// ---- Discovery responder ----

bool DiscoveryResponder::start(const std::vector<Converter>& converters, uint16_t port, std::string* err) {
    converters_ = converters;
    for (const Converter& c : converters) {
        const int fd = bindUdp(c.address, port, err);
        if (fd < 0) {
            // Closes the sockets bound so far, so a failed start leaves none open.
            stop();
            return false;
        }
        fds_.push_back(fd);
        port = portOf(fd);
    }
    port_ = port;
    return startLoop(err);
}

void DiscoveryResponder::onDatagram(int, const std::string& bytes, const std::string& fromAddr, uint16_t fromPort) {
    // The fourth byte alone marks a query; other datagrams get no reply and are not counted.
    if (bytes.size() < 4 || static_cast<uint8_t>(bytes[3]) != 0xF6) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(fromPort);
    ::inet_pton(AF_INET, fromAddr.c_str(), &to.sin_addr);
    // start added the sockets in the order of the converters, so index i pairs an address with its
    // own MAC.
    for (size_t i = 0; i < converters_.size(); ++i) {
        const std::string reply = DiscoveryReply(converters_[i].mac);
        ::sendto(fds_[i], reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Counted after the sends, so waitQueries does not return for this query before the replies
    // have been attempted.
    std::lock_guard g(m_);
    ++queries_;
    last_ = bytes;
    cv_.notify_all();
}

int DiscoveryResponder::queries() const {
    std::lock_guard g(m_);
    return queries_;
}

std::string DiscoveryResponder::lastQuery() const {
    std::lock_guard g(m_);
    return last_;
}

bool DiscoveryResponder::waitQueries(int n, int ms) {
    std::unique_lock g(m_);
    // The count runs from construction, not from this call, so earlier queries can satisfy it at
    // once. False means the time ran out.
    return cv_.wait_for(g, std::chrono::milliseconds(ms), [&] { return queries_ >= n; });
}

// ---- Barcode listener ----

bool BarcodeListener::start(const std::string& address, uint16_t port, std::string* err) {
    const int fd = bindUdp(address, port, err);
    if (fd < 0) return false;
    fds_.push_back(fd);
    port_ = portOf(fd);
    return startLoop(err);
}

void BarcodeListener::onDatagram(int, const std::string& bytes, const std::string&, uint16_t) {
    std::lock_guard g(m_);
    got_.push_back(bytes);
    cv_.notify_all();
}

std::vector<std::string> BarcodeListener::datagrams() const {
    std::lock_guard g(m_);
    return got_;
}

bool BarcodeListener::waitDatagrams(size_t n, int ms) {
    std::unique_lock g(m_);
    // Counts everything received so far; to wait for one more datagram, pass the present number
    // plus one.
    return cv_.wait_for(g, std::chrono::milliseconds(ms), [&] { return got_.size() >= n; });
}

}  // namespace udppeers
