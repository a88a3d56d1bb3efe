#pragma once
// Ports for the test's listeners and for the programs a test starts.
#include <QHostAddress>
#include <QTcpServer>

#include <random>

namespace testsupport {

// A loopback port nobody listens on (it was free a moment ago), for the test's own listeners.
inline int freePort() {
    QTcpServer s;
    return s.listen(QHostAddress::LocalHost, 0) ? s.serverPort() : 0;
}

// A port for a program that the test starts to listen on later: one below the range the kernel
// hands out for port 0, so that the port-0 binds of tests running beside this one cannot take it
// between this check and the program's own listen.
inline int freeFixedPort() {
    static std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> pick(20000, 32000);
    for (int i = 0; i < 200; ++i) {
        const int port = pick(rng);
        QTcpServer s;
        if (s.listen(QHostAddress::Any, static_cast<quint16>(port))) return port;
    }
    return freePort();
}

}  // namespace testsupport
