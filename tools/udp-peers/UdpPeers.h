#pragma once
// Fake UDP peers of the collector, each served by a poll loop in a thread of its own:
// - a discovery responder that plays serial-to-Ethernet converters: one socket per converter
//   address, all on one port; a query (00 00 00 F6) to any of them makes every converter answer
//   the query's sender from its own address with a 30-byte reply carrying its MAC address;
// - a barcode listener that keeps every datagram it receives.
// Every public member may be called from any thread.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace udppeers {

struct Converter {
    std::string address;              // an IPv4 address of this computer (tests: 127.0.0.0/8)
    std::array<uint8_t, 6> mac{};
};

// "0A-1B-2C-3D-4E-5F" into bytes; false when it is no such text.
bool ParseMac(const std::string& text, std::array<uint8_t, 6>& mac);
// The reply of a converter: 30 bytes, byte 3 F7, the MAC address in bytes 24..29.
std::string DiscoveryReply(const std::array<uint8_t, 6>& mac);

class Peer {
public:
    virtual ~Peer();
    void stop();

protected:
    bool startLoop(std::string* err);
    // Called on the loop thread for each datagram; fd is the socket it came to.
    virtual void onDatagram(int fd, const std::string& bytes, const std::string& fromAddr, uint16_t fromPort) = 0;
    // Binds a UDP socket; -1 and err on failure.
    int bindUdp(const std::string& address, uint16_t port, std::string* err);
    static uint16_t portOf(int fd);
    std::vector<int> fds_;
    mutable std::mutex m_;
    std::condition_variable cv_;

private:
    void loop();
    std::thread thr_;
    std::atomic<bool> stop_{false};
};

class DiscoveryResponder final : public Peer {
public:
    // Binds every converter's socket on one port (0: the first gets a free one, the others the
    // same) and starts answering.
    bool start(const std::vector<Converter>& converters, uint16_t port = 0, std::string* err = nullptr);
    uint16_t port() const { return port_; }
    // Queries answered so far, and the bytes of the last one.
    int queries() const;
    std::string lastQuery() const;
    // Waits up to ms for at least n queries.
    bool waitQueries(int n, int ms);
    ~DiscoveryResponder() override { stop(); }

private:
    void onDatagram(int fd, const std::string& bytes, const std::string& fromAddr, uint16_t fromPort) override;
    std::vector<Converter> converters_;
    uint16_t port_ = 0;
    int queries_ = 0;
    std::string last_;
};

class BarcodeListener final : public Peer {
public:
    bool start(const std::string& address, uint16_t port = 0, std::string* err = nullptr);
    uint16_t port() const { return port_; }
    std::vector<std::string> datagrams() const;
    // Waits up to ms for at least n datagrams.
    bool waitDatagrams(size_t n, int ms);
    ~BarcodeListener() override { stop(); }

private:
    void onDatagram(int fd, const std::string& bytes, const std::string& fromAddr, uint16_t fromPort) override;
    uint16_t port_ = 0;
    std::vector<std::string> got_;
};

}  // namespace udppeers
