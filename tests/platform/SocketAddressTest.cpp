/*
 * Checks the text made from a raw socket address: the usual notation for IPv4 and IPv6, and an
 * empty string for a local socket or a null pointer.
 */
#include "platform/SocketAddress.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace {

TEST(SocketAddress, TextOfEachFamily) {
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    v4.sin_port = htons(8080);  // the port is not part of the text
    ASSERT_EQ(::inet_pton(AF_INET, "192.168.1.7", &v4.sin_addr), 1);
    EXPECT_EQ(plat::SocketAddressText(reinterpret_cast<const sockaddr*>(&v4)), "192.168.1.7");

    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    // An IPv4 address mapped into IPv6 keeps its prefix and is not shortened to 127.0.0.1.
    ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &v6.sin6_addr), 1);
    EXPECT_EQ(plat::SocketAddressText(reinterpret_cast<const sockaddr*>(&v6)), "::ffff:127.0.0.1");
    // The scope id is still zero, so no zone suffix is expected.
    ASSERT_EQ(::inet_pton(AF_INET6, "fe80::1", &v6.sin6_addr), 1);
    EXPECT_EQ(plat::SocketAddressText(reinterpret_cast<const sockaddr*>(&v6)), "fe80::1");

    sockaddr_un local{};
    local.sun_family = AF_UNIX;
    EXPECT_EQ(plat::SocketAddressText(reinterpret_cast<const sockaddr*>(&local)), "");
    EXPECT_EQ(plat::SocketAddressText(nullptr), "");
}

}  // namespace
