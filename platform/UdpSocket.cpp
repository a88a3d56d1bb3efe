/*
 * Sends and receives IPv4 datagrams over one non-blocking descriptor, kept in an atomic where -1
 * means closed. Opening and closing replace it under openLock_, while SendTo, Receive and the
 * queries read it without the lock. SendTo opens a closed socket by itself, on a port the system
 * chooses. Text results are empty on success and otherwise hold the reason.
 */
#include "platform/UdpSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {

std::string reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool toAddress(const std::string& addr, uint16_t port, sockaddr_in& out) {
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return ::inet_pton(AF_INET, addr.c_str(), &out.sin_addr) == 1;
}

}  // namespace

UdpSocket::~UdpSocket() { Close(); }

std::string UdpSocket::Open(uint16_t port, const std::string& localAddr) {
    std::lock_guard g(openLock_);
    return openLocked(port, localAddr);
}

// The caller holds openLock_. The mutex is not recursive, so SendTo, which already has it, calls
// this instead of Open. After a failure the socket is closed, even if it was open before.
std::string UdpSocket::openLocked(uint16_t port, const std::string& localAddr) {
    if (fd_ >= 0) ::close(fd_.exchange(-1));
    sockaddr_in a{};
    if (!toAddress(localAddr, port, a)) return "not an IPv4 address: " + localAddr;
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return reason("socket");
    const int on = 1;
    if (::setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // The text is built before close, which may overwrite errno.
        std::string why = reason("bind");
        ::close(s);
        return why;
    }
    // Stored only once bound, so a thread reading fd_ without the lock does not meet a
    // half-prepared socket.
    fd_ = s;
    return {};
}

uint16_t UdpSocket::LocalPort() const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

std::string UdpSocket::SendTo(const std::string& addr, uint16_t port, std::string_view bytes) {
    if (fd_ < 0) {
        std::lock_guard g(openLock_);
        // Checked again under the lock: another thread may have opened the socket meanwhile, and
        // openLocked would close that one and change the port.
        if (fd_ < 0) {
            std::string why = openLocked(0, "0.0.0.0");
            if (!why.empty()) return why;
        }
    }
    sockaddr_in d{};
    if (!toAddress(addr, port, d)) return "not an IPv4 address: " + addr;
    for (;;) {
        const ssize_t n = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&d), sizeof d);
        if (n == static_cast<ssize_t>(bytes.size())) return {};
        // Only an interrupted call is repeated. A full send buffer does not block but is returned
        // as a reason, and the datagram is not sent.
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? reason("sendto") : "sendto: datagram cut";
    }
}

bool UdpSocket::Receive(std::string& bytes, std::string& fromAddr, uint16_t& fromPort) {
    if (fd_ < 0) return false;
    // Larger than the biggest IPv4 UDP payload (65507 bytes), so no datagram is cut.
    char buf[65536];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n;
    do {
        n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    } while (n < 0 && errno == EINTR);
    // An empty queue and a real error both give false and leave the outputs untouched. An empty
    // datagram has n == 0 and counts as received.
    if (n < 0) return false;
    bytes.assign(buf, static_cast<size_t>(n));
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    fromAddr = text;
    fromPort = ntohs(from.sin_port);
    return true;
}

void UdpSocket::Close() {
    std::lock_guard g(openLock_);
    const int s = fd_.exchange(-1);
    if (s >= 0) ::close(s);
}

}  // namespace plat
