/*
 * Turns socket addresses into numeric text and wraps a few socket calls. SocketPeerText asks the
 * system for the peer and leaves the formatting to SocketAddressText, after unpacking an IPv4
 * address carried inside IPv6.
 */
#include "platform/SocketAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace plat {

std::string SocketAddressText(const sockaddr* address) {
    if (!address) return {};
    // Stays zeroed for any other family, so the result is then empty.
    char buf[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, buf, sizeof buf);
    else if (address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, buf, sizeof buf);
    return buf;
}

std::string SocketPeerText(intptr_t fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&a), &len) != 0) return {};
    if (a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            std::memcpy(&v4.sin_addr, v6->sin6_addr.s6_addr + 12, 4);
            return SocketAddressText(reinterpret_cast<const sockaddr*>(&v4));
        }
    }
    return SocketAddressText(reinterpret_cast<const sockaddr*>(&a));
}

void CloseSocket(intptr_t fd) { ::close(static_cast<int>(fd)); }

int ListenBacklogMost() { return SOMAXCONN; }

}  // namespace plat
