#pragma once
// A UDP socket for the collector's small datagram services (discovery queries and their replies,
// the barcode broadcast): IPv4, broadcasting allowed, bound to a port when it is opened (0: one
// the system chooses) and kept until it is closed.
//
// Threads: SendTo may be called from any thread (each datagram is one system call); Open and
// Close belong to the owner's thread. Receive never blocks; the owner watches Fd() with its event
// loop and calls it when something waits.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace plat {

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to localAddr:port; empty on success, else the reason. An open socket is closed first.
    std::string Open(uint16_t port = 0, const std::string& localAddr = "0.0.0.0");
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    // The bound port; 0 while closed.
    uint16_t LocalPort() const;
    // One datagram to an IPv4 address (dotted quad); opens the socket on an ephemeral port when it
    // is not open yet. Empty on success, else the reason.
    std::string SendTo(const std::string& addr, uint16_t port, std::string_view bytes);
    // The next waiting datagram and its sender; false when none waits.
    bool Receive(std::string& bytes, std::string& fromAddr, uint16_t& fromPort);
    void Close();

private:
    std::string openLocked(uint16_t port, const std::string& localAddr);
    std::atomic<int> fd_{-1};
    std::mutex openLock_;
};

}  // namespace plat
