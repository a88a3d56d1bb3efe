#pragma once
// One simulated Varnel device: a Pivex I/O module, a Tarvex/TarvoPlus terminal or an Ulvar
// (Sorel6 family) analog module. The model knows only frames as fields (address, SIG,
// instruction or acknowledgement, payload); the transport encodes them and applies faults.
// A device object is used by one thread at a time (the simulator's loop thread).
#include "platform/AnsiCodec.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnelsim {

enum class DeviceKind { Pivex, Terminal, Ulvar };

// Acknowledgement codes of the device.
namespace ack {
constexpr uint8_t Ok = 0;
constexpr uint8_t Unknown = 1;   // the device does not know the instruction
constexpr uint8_t BadData = 2;   // wrong payload length or a value out of range
constexpr uint8_t Locked = 3;    // a settings write without the preceding write access (0xE4)
constexpr uint8_t Inputs = 13;   // unsolicited: input states
constexpr uint8_t Count = 14;    // unsolicited: piece count of a terminal, measurement of an Ulvar
constexpr uint8_t Barcode = 15;  // unsolicited: barcode of a terminal
}  // namespace ack

constexpr uint8_t AnyAddress = 0xFE;

struct DeviceConfig {
    std::string name;          // how scenarios name the device; empty: host, or host:port
    std::string host = "127.0.0.2";
    uint16_t port = 10001;     // 0: a free port chosen by the system
    DeviceKind kind = DeviceKind::Pivex;
    std::string kindName;      // as given ("tarvex", "tarvoplus" ...); picks the default info text
    uint8_t address = 0x31;
    int inputs = -1;           // -1: the kind's default
    int outputs = -1;
    uint32_t counterMax = 65535;  // counters wrap to 0 after this value (16 or 32 bits on the wire)
    AnsiString info;           // reply to 0xF3; empty: built from kind, counts and product
    uint16_t productId = 0;    // 0: the kind's default
    uint16_t serial = 1;
    uint32_t factoryData = 0;
    uint8_t firstBarSig = 0;   // sequence number of the first barcode read
    uint8_t autoNotify = 0;    // mode byte of automatic input reports at power-on (0 = off)
    int resendMs = 5000;       // an unconfirmed barcode is sent again after this long; 0 = never
    int measureMinMs = 100;    // shortest period of the Ulvar measurement stream
    AnsiString barcodeSuffix = "\r\n";
};

// Parses "pivex", "tarvex", "tarvoplus", "terminal", "ulvar", "sorel6".
std::optional<DeviceKind> ParseKind(const std::string& text);
const char* KindName(DeviceKind kind);

// A frame leaving the device: a reply (the request's SIG) or an unsolicited report.
struct OutFrame {
    uint8_t adr = 0;
    uint8_t sig = 0;
    uint8_t ack = 0;
    AnsiString data;
    bool reply = false;
};

struct Request {
    uint8_t adr = 0;
    uint8_t sig = 0;
    uint8_t inst = 0;
    AnsiString data;
};

// Bit-packed states: state k (from 1) is bit (k-1) mod 8 of the byte (k-1) div 8 counted from
// the end, so the last byte holds states 1 to 8.
AnsiString PackStates(const std::vector<bool>& states);
std::vector<bool> UnpackStates(std::string_view bytes, size_t count);

struct StoredBarcode {
    AnsiString code;
    uint8_t seq = 0;
    bool sent = false;
};

// What tests and the console read back.
struct DeviceState {
    std::vector<bool> inputs;
    std::vector<bool> outputs;
    std::vector<uint32_t> counters;
    std::vector<bool> counterRise, counterFall;
    uint8_t autoNotify = 0;
    std::vector<bool> notifyMask;
    std::deque<StoredBarcode> barcodes;
    uint8_t nextBarSig = 0;
    std::vector<uint16_t> analog;
    bool measuring = false;
    uint16_t interval = 0, measureCounter = 0;
    uint8_t buttonMode = 0;
    // Stored values of the setting instructions, keyed by the reading instruction << 8 | index.
    std::map<uint16_t, AnsiString> settings;
};

class SimDevice {
public:
    explicit SimDevice(DeviceConfig cfg);

    const DeviceConfig& config() const { return cfg_; }
    DeviceKind kind() const { return cfg_.kind; }
    int inputCount() const { return static_cast<int>(inputs_.size()); }
    int outputCount() const { return static_cast<int>(outputs_.size()); }
    int counterCount() const { return static_cast<int>(counters_.size()); }
    AnsiString infoText() const { return info_; }

    // A request that reached the device. Requests for another address are ignored (nothing is
    // returned). A forced acknowledgement refuses the instruction without carrying it out.
    std::vector<OutFrame> handle(const Request& req, uint64_t nowMs, std::optional<uint8_t> forcedAck = {});

    // Connection changes: unsolicited reports go out only while connected.
    void connected(uint64_t nowMs);
    void disconnected();
    bool isConnected() const { return connected_; }

    // Operator actions. Each returns the unsolicited frames it causes.
    std::vector<OutFrame> setInput(int n, bool on);
    std::vector<OutFrame> pulse(int n, int times);
    void addCount(int n, uint32_t pieces);
    void setCounter(int n, uint32_t value);
    std::vector<OutFrame> readBarcode(const AnsiString& code, uint64_t nowMs);
    // The stored barcode at the head of the store goes out again with its sequence number.
    std::vector<OutFrame> resendBarcode(uint64_t nowMs);
    void setAnalog(int channel, uint16_t raw);

    // Time-driven work due at nowMs: timed outputs, the measurement stream, barcode resends.
    std::vector<OutFrame> tick(uint64_t nowMs);
    // Earliest time at which tick has work, or UINT64_MAX.
    uint64_t nextDue() const;

    // An unsolicited frame of the current state (inputs, or a measurement for an Ulvar), used
    // by the fault that puts a reply and a report into one segment.
    OutFrame currentReport();

    DeviceState state() const;

private:
    OutFrame reply(const Request& req, uint8_t code, AnsiString data = {}) const;
    OutFrame report(uint8_t code, AnsiString data);
    std::vector<OutFrame> inputReport();
    void countEdge(int n, bool before, bool after);
    uint32_t wrapAdd(uint32_t value, uint64_t add) const;
    int counterBytes() const;
    AnsiString counterBytesOf(uint32_t value) const;
    AnsiString terminalCountData() const;
    std::vector<OutFrame> sendHead(uint64_t nowMs);

    std::vector<OutFrame> handleCommon(const Request& req, bool& handled);
    std::vector<OutFrame> handlePivex(const Request& req, uint64_t nowMs);
    std::vector<OutFrame> handleUlvar(const Request& req, uint64_t nowMs);
    AnsiString measurement() const;
    std::vector<OutFrame> startMeasuring(uint64_t nowMs);
    std::vector<OutFrame> stopMeasuring(bool byCounter);
    uint64_t measurePeriodMs() const;

    DeviceConfig cfg_;
    AnsiString info_;
    bool connected_ = false;
    uint8_t reportSig_ = 0;  // the device's own sequence number of input and measurement reports

    std::vector<bool> inputs_, outputs_;
    std::vector<uint32_t> counters_;
    std::vector<bool> rise_, fall_;
    uint8_t autoNotify_ = 0;
    std::vector<bool> notifyMask_;  // empty: every input
    struct TimedOutput {
        int n;
        bool state;
        uint64_t dueMs;
    };
    std::vector<TimedOutput> timed_;

    // Terminal barcodes.
    std::deque<StoredBarcode> barcodes_;
    uint8_t nextBarSig_ = 0;
    uint64_t headSentMs_ = 0;
    uint64_t connectedMs_ = 0;

    // Ulvar.
    std::vector<uint16_t> analog_;
    uint16_t interval_ = 100, measureCount_ = 0;
    uint8_t buttonMode_ = 0;
    bool measuring_ = false;
    uint32_t measuredInRun_ = 0;
    uint64_t nextMeasureMs_ = 0;
    bool writeAccess_ = false;
    std::vector<uint16_t> calibration_;
    std::vector<uint8_t> inputTypes_;

    std::map<uint16_t, AnsiString> settings_;
};

}  // namespace varnelsim
