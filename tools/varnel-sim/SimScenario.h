#pragma once
// Fault switches of a simulated device and the scenario file that drives the simulator.
//
// Scenario file: one step per line, "#" starts a comment.
//   device NAME HOST:PORT KIND [key=value ...]   declares a device (same keys as --device)
//   repeat SECONDS                                 runs the steps again every SECONDS
//   TIME DEVICE ACTION [ARGS]                      TIME in seconds from the start ("2.5"), or
//                                                  after the previous step ("+0.5")
// Actions:
//   input N on|off     pulse N [TIMES]     count N PIECES     counter N VALUE
//   barcode TEXT       (the rest of the line; \r \n \t \\ \xHH escapes)      resend
//   analog CHANNEL RAW disconnect
//   fault delay MS | noreply | badsum | split PARTS | coalesce first|after | cut |
//         refuse on|off | ack INST CODE | off      [inst=INST] [count=N]
#include "SimDevice.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace varnelsim {

enum class Coalesce { Off, ReportFirst, ReplyFirst };

struct Faults {
    // Reply faults (delay, noReply, badChecksum, split, coalesce) hit only replies to this
    // instruction (-1: every reply), and only the next `count` of them (-1: no limit).
    int inst = -1;
    int count = -1;
    int delayMs = 0;           // late reply, on the simulator's clock
    bool noReply = false;      // the request is carried out but not answered
    bool badChecksum = false;  // the reply's checksum byte is wrong
    int splitParts = 0;        // the reply goes out in this many TCP segments (2 or more)
    int splitGapMs = 20;       // real time between those segments
    Coalesce coalesce = Coalesce::Off;  // the reply shares one segment with an input/measurement report
    bool cutNext = false;      // the next frame leaves half-sent and the connection closes (once)
    bool refuseConnect = false;  // the listener is closed: connects are refused
    std::map<uint8_t, uint8_t> forcedAck;  // instruction -> acknowledgement 1..5 (refused)

    bool replyFaults() const {
        return delayMs > 0 || noReply || badChecksum || splitParts > 1 || coalesce != Coalesce::Off;
    }
};

// Changes `f` by the arguments of a "fault" step ("delay 300 inst=0x60 count=2").
bool ApplyFaultArgs(Faults& f, const std::vector<std::string>& args, std::string& err);

struct ScenarioStep {
    uint64_t atMs = 0;
    std::string device;
    std::string action;
    std::vector<std::string> args;
    AnsiString text;  // barcode bytes
    int line = 0;
};

struct Scenario {
    std::vector<DeviceConfig> devices;
    std::vector<ScenarioStep> steps;  // in time order
    uint64_t repeatMs = 0;            // 0: once
};

bool ParseScenario(std::string_view text, Scenario& out, std::string& err);
// "HOST:PORT:KIND[,key=value...]"; "info=" takes the rest of the text.
bool ParseDeviceArg(const std::string& arg, DeviceConfig& out, std::string& err);
bool ApplyDeviceOption(DeviceConfig& cfg, const std::string& key, const std::string& value, std::string& err);
// \r \n \t \\ \xHH escapes of barcode texts.
AnsiString Unescape(std::string_view text);
// Accepts decimal, 0x-hex and $-hex numbers within [lo, hi].
bool ParseNumber(const std::string& text, int64_t lo, int64_t hi, int64_t& out);

}  // namespace varnelsim
