// varnel-sim: simulated Pivex modules, Tarvex terminals and Ulvar modules on loopback addresses,
// for tests and the demo.
//
//   varnel-sim --device 127.0.0.2:10001:pivex --device 127.0.0.3:10001:tarvex --scenario demo.txt
//
// Runs until SIGINT/SIGTERM or until --duration seconds have passed.
#include "VarnelSim.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

using namespace varnelsim;

namespace {

// Only prints; the exit status is the caller's choice: 0 for --help or -h, 2 for a command line
// that can't be used.
void Usage() {
    std::cerr << "usage: varnel-sim [--device HOST:PORT:KIND[,key=value...]]... [--scenario FILE]\n"
                 "                  [--duration SECONDS] [--quiet]\n"
                 "  KIND: pivex, tarvex, tarvoplus, ulvar; HOST: an address of 127.0.0.0/8\n"
                 "  keys: name adr inputs outputs countermax product serial factory barsig\n"
                 "        autonotify resend stream info (info= takes the rest of the text)\n"
                 "  The scenario file format is described at the top of SimScenario.h.\n";
}

// Local wall-clock time for the output lines, independent of the simulator's injectable clock. The
// integer division cuts to milliseconds: 999999999 ns gives 999, so the field never grows to four
// digits.
std::string Stamp() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    localtime_r(&ts.tv_sec, &t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03ld", t.tm_hour, t.tm_min, t.tm_sec, ts.tv_nsec / 1000000);
    return buf;
}

// Two digits per byte, separated by spaces. The unsigned loop variable matters: a signed char of
// 0xFF would be widened to FFFFFFFF and cut off by the four-byte buffer.
std::string Hex(const AnsiString& s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X ", c);
        out += b;
    }
    // Drops the last separator; pop_back on an empty string is undefined, hence the test.
    if (!out.empty()) out.pop_back();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<DeviceConfig> devices;
    std::string scenarioFile;
    double duration = 0;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the value of the current option. It advances the loop's own i, so the value isn't
        // parsed as an option in the next round; a missing value ends the program with status 2.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
                std::exit(2);
            }
            return argv[++i];
        };
        std::string err;
        if (a == "--device") {
            DeviceConfig cfg;
            if (!ParseDeviceArg(next(), cfg, err)) {
                std::cerr << "varnel-sim: " << err << "\n";
                return 2;
            }
            devices.push_back(cfg);
        } else if (a == "--scenario") {
            scenarioFile = next();
        } else if (a == "--duration") {
            duration = std::atof(next().c_str());
        } else if (a == "--quiet") {
            quiet = true;
        } else {
            Usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    Scenario scenario;
    if (!scenarioFile.empty()) {
        std::ifstream in(scenarioFile, std::ios::binary);
        if (!in) {
            std::cerr << "varnel-sim: cannot read " << scenarioFile << "\n";
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string err;
        if (!ParseScenario(ss.str(), scenario, err)) {
            std::cerr << "varnel-sim: " << scenarioFile << ": " << err << "\n";
            return 2;
        }
    }
    // Devices may come from the command line, the scenario or both, so this can be checked only
    // after the scenario is parsed.
    if (devices.empty() && scenario.devices.empty()) {
        Usage();
        return 2;
    }

    // The loop thread inherits the blocked signals; the main thread takes them with sigwait.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    // Must precede sim.start(), as a thread copies its creator's mask. With SIGINT left unblocked
    // in some thread, its default action would end the process before sim.stop() runs.
    pthread_sigmask(SIG_BLOCK, &sigs, nullptr);

    // Declared before sim so that it is destroyed after it: the callbacks below hold a reference
    // to it.
    std::mutex outMu;
    Simulator sim;
    // Added before the scenario is loaded, because its steps may name these devices and an unknown
    // name fails the load. From here on failures exit with 1, not 2.
    for (const auto& cfg : devices) {
        std::string err;
        if (sim.addDevice(cfg, &err) < 0) {
            std::cerr << "varnel-sim: " << err << "\n";
            return 1;
        }
    }
    std::string err;
    if (!sim.loadScenario(scenario, &err)) {
        std::cerr << "varnel-sim: " << err << "\n";
        return 1;
    }
    // The listeners are already bound, so a device configured with port 0 shows the port it really
    // got.
    for (int i = 0; i < sim.deviceCount(); ++i) {
        DeviceState st = sim.state(i);
        std::cout << "device " << sim.name(i) << " listening on port " << sim.port(i) << ": " << st.inputs.size()
                  << " inputs, " << st.outputs.size() << " outputs\n";
    }
    std::cout << std::flush;  // a program that started the simulator may be waiting for the ports
    sim.setLogger([&](const std::string& line) {
        std::lock_guard<std::mutex> g(outMu);
        std::cout << Stamp() << " " << line << "\n" << std::flush;
    });
    // Quiet drops only the request lines; scenario steps and errors are still logged.
    if (!quiet)
        sim.setRequestObserver([&](int dev, const RequestRecord& r) {
            char head[64];
            std::snprintf(head, sizeof head, " <- inst %02X sig %02X adr %02X", r.inst, r.sig, r.adr);
            std::lock_guard<std::mutex> g(outMu);
            std::cout << Stamp() << " " << sim.name(dev) << head << " [" << Hex(r.data) << "] ack "
                      << (r.ack < 0 ? std::string("-") : std::to_string(r.ack)) << "\n"
                      << std::flush;
        });
    if (!sim.start(&err)) {
        std::cerr << "varnel-sim: " << err << "\n";
        return 1;
    }

    int sig = 0;
    if (duration > 0) {
        // Splits the seconds into whole and fraction: 2.5 becomes 2 s and 500000000 ns.
        timespec ts{static_cast<time_t>(duration), static_cast<long>((duration - static_cast<time_t>(duration)) * 1e9)};
        // Returns the signal number, or -1 once the time is up; both lead to the same orderly stop
        // and status 0.
        sig = sigtimedwait(&sigs, nullptr, &ts);
    } else {
        sigwait(&sigs, &sig);
    }
    sim.stop();
    return 0;
}
