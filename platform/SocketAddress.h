#pragma once
// What a server needs to know of its sockets without the system's socket headers: the address
// of a peer as text, and the longest queue of waiting connections the system takes.
#include <cstdint>
#include <string>

struct sockaddr;

namespace plat {

// The numeric text of an IPv4 ("192.168.1.7") or IPv6 ("::1") address; empty for a null address
// or any other family.
std::string SocketAddressText(const sockaddr* address);

// The address of a connected socket's peer as text, an IPv4 address mapped into IPv6 written as
// IPv4 ("127.0.0.1"); empty when the system cannot say.
std::string SocketPeerText(intptr_t fd);
// Closes a socket descriptor that nothing else owns yet (a connection refused before it became
// a socket object).
void CloseSocket(intptr_t fd);

// The largest listen backlog the system accepts (a larger one is cut down to it).
int ListenBacklogMost();

}  // namespace plat
