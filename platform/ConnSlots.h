#pragma once
// The connection slots of one server port, so that no sender can take them all: at most `total`
// connections at once and at most `perAddress` of one remote address; the last `reserve` slots
// go only to addresses that hold none, so that a few busy senders never shut out a new one.
//
// A server that reads a request before it serves it (the HTTP data server) marks each connection
// whose request is complete; until then the connection has a deadline for its whole request, and
// when every slot is taken an address that holds none takes the slot of the oldest connection
// still waiting for its request. A flood of connections that send nothing therefore never keeps
// another client waiting longer than it takes to arrive. Servers whose clients stay connected
// (the supervision and XML API ports) use the caps only.
//
// Times are milliseconds of a steady counter given by the caller (tests give their own). Any
// thread; the table has a lock of its own.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat {

class ConnSlots {
public:
    struct Limits {
        int total = 256;
        int perAddress = 32;
        int reserve = 64;
        // The time a connection has for its whole request; 0: none (no deadline, never taken over).
        int64_t requestMs = 0;
    };
    enum class Refusal { None, Address, Reserve, Full };
    struct Admission {
        uint64_t id = 0;          // 0: refused
        Refusal refusal = Refusal::None;
        uint64_t evicted = 0;     // a connection whose slot was given to this one; the caller closes it
    };

    ConnSlots() = default;
    explicit ConnSlots(const Limits& limits) : limits_(limits) {}
    void setLimits(const Limits& limits);
    Limits limits() const;

    // A new connection of `address` at `nowMs`.
    Admission admit(const std::string& address, uint64_t nowMs);
    // Its request is complete: no deadline, and its slot is no longer taken over.
    void requestDone(uint64_t id);
    void release(uint64_t id);
    // The connections whose request deadline has passed (oldest first); they stay counted until
    // released.
    std::vector<uint64_t> expired(uint64_t nowMs) const;
    // The next request deadline, 0 when none is pending.
    uint64_t nextDeadline() const;

    int held() const;
    int heldBy(const std::string& address) const;

private:
    struct Entry {
        std::string address;
        uint64_t deadline = 0;  // 0: the request is complete (or there is no deadline)
        bool waiting = true;    // the request is not complete yet
    };
    // The oldest connection still waiting for its request; 0 when none.
    uint64_t oldestWaiting() const;
    void drop(std::map<uint64_t, Entry>::iterator it);

    mutable std::mutex m_;
    Limits limits_;
    std::map<uint64_t, Entry> entries_;  // by id, which is the order of arrival
    std::unordered_map<std::string, int> perAddress_;
    uint64_t nextId_ = 1;
};

}  // namespace plat
