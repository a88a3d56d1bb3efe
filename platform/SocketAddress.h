#pragma once
// What a server needs to know of its sockets without the system's socket headers: the address
// of a peer as text, and the longest queue of waiting connections the system takes.
#include <string>

struct sockaddr;

namespace plat {

// The numeric text of an IPv4 ("192.168.1.7") or IPv6 ("::1") address; empty for a null address
// or any other family.
std::string SocketAddressText(const sockaddr* address);

// The largest listen backlog the system accepts (a larger one is cut down to it).
int ListenBacklogMost();

}  // namespace plat
