#pragma once
// The Varnel device simulator: one TCP listener per simulated device on a loopback address,
// served by a POSIX poll loop in a thread of its own. Each device takes one connection at a
// time (a newer connection replaces the older one, as a device server does after its peer
// vanished).
//
// Time: scenario steps, late replies, timed outputs, barcode resends and the measurement stream
// run on the injectable clock (platform/Clock.h, GetTickCount64). The loop looks at the clock
// at least every 50 ms; tests move a ManualClock and call step() to have due work done at once.
// Only the gaps between the segments of a split reply are real time.
//
// Every public member may be called from any thread; calls that change or read device state
// run on the loop thread and return when done.
#include "SimDevice.h"
#include "SimScenario.h"
#include "platform/DateTime.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnelsim {

// One frame received by a device.
struct RequestRecord {
    uint64_t tickMs = 0;
    TDateTime time = 0;
    uint8_t adr = 0;
    uint8_t sig = 0;
    uint8_t inst = 0;
    AnsiString data;
    int ack = -1;  // acknowledgement of the reply as built; -1: not for this device
};

class Simulator {
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Binds the device's listener at once (port 0 picks a free port); -1 and err on failure.
    int addDevice(const DeviceConfig& cfg, std::string* err = nullptr);
    int deviceCount() const;
    // Index of the device with this name, "host:port" or (when unique) host; -1 when none.
    int findDevice(const std::string& ref) const;
    uint16_t port(int dev) const;
    std::string host(int dev) const;
    std::string name(int dev) const;

    // Devices declared by the scenario are added; steps naming unknown devices fail the load.
    // The scenario's time 0 is the clock's tick at the load.
    bool loadScenario(const Scenario& sc, std::string* err = nullptr);

    bool start(std::string* err = nullptr);
    void stop();

    // Takes what clients sent or opened before the call, runs the work that is due on the clock
    // now (scenario steps, late replies, device timers) and sends what it produces.
    void step();

    // Operator actions (as the scenario steps of the same names).
    void setInput(int dev, int n, bool on);
    void pulse(int dev, int n, int times = 1);
    void addCount(int dev, int n, uint32_t pieces);
    void setCounter(int dev, int n, uint32_t value);
    void readBarcode(int dev, const AnsiString& code);
    void resendBarcode(int dev);
    void setAnalog(int dev, int channel, uint16_t raw);
    void disconnect(int dev);

    void setFaults(int dev, const Faults& f);
    Faults faults(int dev) const;
    bool applyFault(int dev, const std::vector<std::string>& args, std::string* err = nullptr);

    DeviceState state(int dev) const;
    std::vector<RequestRecord> requests(int dev) const;
    void clearRequests(int dev);
    bool isConnected(int dev) const;
    int connectionCount(int dev) const;  // connections accepted so far

    // Bounded waits on real time for what another thread (a client) causes.
    bool waitRequests(int dev, size_t count, int timeoutMs = 3000) const;
    bool waitConnected(int dev, bool connected, int timeoutMs = 3000) const;

    // Called on the loop thread for every received request (the console prints them).
    void setRequestObserver(std::function<void(int dev, const RequestRecord&)> fn);
    // Called on the loop thread with a line for each executed scenario step and each error.
    void setLogger(std::function<void(const std::string&)> fn);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace varnelsim
