#pragma once
// A TCP connection from a chosen loopback address, so that a server's per-address rules can
// tell several "hosts" apart. Used by the tests and the benchmarks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// A connected socket from `from` to 127.0.0.1:port, -1 when the connect failed.
inline int LoopbackConnect(int port, const std::string& from) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &a.sin_addr);
    sockaddr_in d{};
    d.sin_family = AF_INET;
    d.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &d.sin_addr);
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

}  // namespace testsupport
