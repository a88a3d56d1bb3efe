#pragma once
// The network adapters of this computer (getifaddrs), in the order the system lists them. The
// loopback interface is left out.
#include <QByteArray>
#include <QString>

#include <vector>

namespace plat {

struct NetAddress4 {
    QString Address;  // dotted decimal
    QString Mask;     // dotted decimal
};

struct NetAdapter {
    QString Name;                        // interface name ("eth0")
    QByteArray Mac;                      // hardware address, empty when none
    std::vector<NetAddress4> Addresses;  // IPv4 addresses in the system's order
};

// False when the system call fails; no adapter at all is an empty list and true.
bool ListNetAdapters(std::vector<NetAdapter>& out);

}  // namespace plat
