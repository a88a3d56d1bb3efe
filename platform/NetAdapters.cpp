#include "NetAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

namespace plat {
namespace {

QString dotted(const sockaddr* sa) {
    if (!sa || sa->sa_family != AF_INET) return QStringLiteral("0.0.0.0");
    char buf[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

NetAdapter& adapterNamed(std::vector<NetAdapter>& list, const QString& name) {
    for (auto& a : list)
        if (a.Name == name) return a;
    NetAdapter& a = list.emplace_back();
    a.Name = name;
    return a;
}

}  // namespace

bool ListNetAdapters(std::vector<NetAdapter>& out) {
    out.clear();
    ifaddrs* head = nullptr;
    if (::getifaddrs(&head) != 0) return false;
    for (const ifaddrs* i = head; i; i = i->ifa_next) {
        if (!i->ifa_name || (i->ifa_flags & IFF_LOOPBACK) || !i->ifa_addr) continue;
        const int family = i->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_PACKET) continue;
        NetAdapter& a = adapterNamed(out, QString::fromLocal8Bit(i->ifa_name));
        if (family == AF_INET) {
            a.Addresses.push_back({dotted(i->ifa_addr), dotted(i->ifa_netmask)});
        } else {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(i->ifa_addr);
            const int len = ll->sll_halen < 8 ? ll->sll_halen : 8;
            a.Mac = QByteArray(reinterpret_cast<const char*>(ll->sll_addr), len);
        }
    }
    ::freeifaddrs(head);
    return true;
}

}  // namespace plat
