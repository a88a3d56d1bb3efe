// Tick jitter of the supervision server: 10 supervising clients on loopback record when each
// tick arrives, while the main thread also carries the socket events of 200 workplaces that 10
// load threads poll every 100 ms against simulated devices (tools/varnel-sim), as the device
// threads do (two Varnel exchanges per workplace per cycle, then the receive pass). The largest
// gap between two ticks is set beside the 1800 ms after which a supervisor counts a tick as
// missing; the same measurement without the workplaces is the baseline (the 300 ms step alone
// puts 0.7 to 1.3 s between ticks).
//
// INSP_BENCH_SECONDS (default 10) sets how long each measurement runs.
#include "BenchFolders.h"
#include "collector/devices/uCoreModul.h"
#include "collector/devices/udmEthVarnCli.h"
#include "collector/services/udmCoreInspSrv.h"
#include "common/uCoreSet.h"
#include "common/uTvgGlob.h"
#include "VarnelSim.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kWorkplaces = 200;
constexpr int kPerThread = 20;
constexpr int kClients = 10;
constexpr double kMissingMs = 1800.0;

using Clock = std::chrono::steady_clock;

int seconds() {
    const char* s = std::getenv("INSP_BENCH_SECONDS");
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 10;
}

// Runs the main loop for ms milliseconds.
void runLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool pumpUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// The supervising clients: one thread reading every connection, noting each tick's arrival.
class Supervisors {
public:
    explicit Supervisors(int port) {
        for (int i = 0; i < kClients; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in d{};
            d.sin_family = AF_INET;
            d.sin_port = htons(static_cast<uint16_t>(port));
            ::inet_pton(AF_INET, "127.0.0.1", &d.sin_addr);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&d), sizeof d) != 0) {
                ::close(fd);
                continue;
            }
            fds_.push_back(fd);
        }
        last_.assign(fds_.size(), Clock::time_point{});
        in_.assign(fds_.size(), std::string());
        thr_ = std::thread([this] { run(); });
    }
    ~Supervisors() {
        stop_ = true;
        thr_.join();
        for (int fd : fds_) ::close(fd);
    }
    double maxGapMs() const { return maxGapUs_.load() / 1000.0; }
    long ticks() const { return ticks_.load(); }
    size_t connected() const { return fds_.size(); }

private:
    void run() {
        std::vector<pollfd> p(fds_.size());
        for (size_t i = 0; i < fds_.size(); ++i) p[i] = {fds_[i], POLLIN, 0};
        char buf[4096];
        while (!stop_) {
            if (::poll(p.data(), p.size(), 50) <= 0) continue;
            const auto now = Clock::now();
            for (size_t i = 0; i < p.size(); ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                const ssize_t n = ::recv(fds_[i], buf, sizeof buf, 0);
                if (n <= 0) continue;
                in_[i].append(buf, static_cast<size_t>(n));
                for (size_t e; (e = in_[i].find("\r\n")) != std::string::npos;) {
                    if (in_[i].rfind("<tick ", 0) == 0) tick(i, now);
                    in_[i].erase(0, e + 2);
                }
            }
        }
    }
    void tick(size_t i, Clock::time_point now) {
        if (last_[i] != Clock::time_point{}) {
            const long gap = std::chrono::duration_cast<std::chrono::microseconds>(now - last_[i]).count();
            if (gap > maxGapUs_) maxGapUs_ = gap;
        }
        last_[i] = now;
        ++ticks_;
    }
    std::vector<int> fds_;
    std::vector<Clock::time_point> last_;
    std::vector<std::string> in_;
    std::atomic<bool> stop_{false};
    std::atomic<long> maxGapUs_{0};
    std::atomic<long> ticks_{0};
    std::thread thr_;
};

struct Env {
    QTemporaryDir dir{QDir::tempPath() + "/velkaro-bench-insp-XXXXXX"};
    std::unique_ptr<TdmCoreInspSrv> srv;
    varnelsim::Simulator sim;
    bool devicesUp = false;

    Env() {
        BenchFoldersIn(dir.path());
        QDir().mkpath(LogDataDir);
        ScrMode = 0;
        // This bench carries the socket events on the main loop, as its load threads do not run them.
        TvkReactorsOnEventLoop(true);
        srv = std::make_unique<TdmCoreInspSrv>();  // its 300 ms timer runs on the real clock
        srv->SetPort(0);
        srv->SetActive(true);
    }

    // 200 simulated devices on 127.0.0.2 .. 127.0.0.201, one connected client per workplace.
    bool startDevices() {
        std::string err;
        for (int i = 0; i < kWorkplaces; ++i) {
            varnelsim::DeviceConfig c;
            c.host = "127.0.0." + std::to_string(2 + i);
            c.port = 0;
            c.kind = varnelsim::DeviceKind::Pivex;
            if (sim.addDevice(c, &err) < 0) return fail(err);
        }
        if (!sim.start(&err)) return fail(err);
        aTvkCore.clear();
        for (int i = 0; i < kWorkplaces; ++i) aTvkCore.emplace_back().ModulName = "Lis " + std::to_string(i + 1);
        for (int i = 0; i < kWorkplaces; ++i) {
            AnsiString e, res;
            EthVarnObj_Create(i, e);
            if (!e.empty()) return fail(e);
            aTvkCore[static_cast<size_t>(i)].EthVarnObj->ConnectSocketStart(sim.host(i), sim.port(i), res);
            if (!res.empty()) return fail(res);
        }
        if (!pumpUntil(
                [] {
                    for (const TModulRec& r : aTvkCore)
                        if (!r.EthVarnObj_OnConnect) return false;
                    return true;
                },
                10000))
            return fail("the workplaces did not connect");
        devicesUp = true;
        return true;
    }
    static bool fail(const std::string& why) {
        std::fprintf(stderr, "devices: %s\n", why.c_str());
        return false;
    }
};

Env& env() {
    static Env* e = new Env;
    return *e;
}

// The work of the device threads: each serves 20 workplaces every 100 ms.
class PollLoad {
public:
    PollLoad() {
        for (int t = 0; t < kWorkplaces / kPerThread; ++t)
            thr_.emplace_back([this, t] { run(t * kPerThread); });
    }
    ~PollLoad() {
        stop_ = true;
        for (auto& t : thr_) t.join();
    }
    long exchanges() const { return exchanges_.load(); }
    long failures() const { return failures_.load(); }

private:
    void run(int first) {
        auto next = Clock::now();
        while (!stop_) {
            for (int i = first; i < first + kPerThread; ++i) {
                TEthVarnCliObj& cli = *aTvkCore[static_cast<size_t>(i)].EthVarnObj;
                AnsiString info, err;
                uint16_t product = 0, serial = 0;
                uint32_t factory = 0;
                const bool ok = cli.CmdGetInfo(info) && cli.CmdGetFactoryInfo(product, serial, factory);
                cli.DoDataReciveBuff_e(err);
                exchanges_ += 2;
                if (!ok) ++failures_;
            }
            next += std::chrono::milliseconds(100);
            std::this_thread::sleep_until(next);
        }
    }
    std::atomic<bool> stop_{false};
    std::atomic<long> exchanges_{0}, failures_{0};
    std::vector<std::thread> thr_;
};

double gapIdleMs = -1, gapLoadedMs = -1;

void report(benchmark::State& state, const Supervisors& sup, double runMs, double& gapOut) {
    gapOut = sup.maxGapMs();
    state.counters["max_gap_ms"] = sup.maxGapMs();
    state.counters["ratio_to_1800ms"] = sup.maxGapMs() / kMissingMs;
    state.counters["ticks_per_client_s"] = sup.ticks() / static_cast<double>(sup.connected()) / (runMs / 1000.0);
}

void BM_TickGap_Idle(benchmark::State& state) {
    Env& e = env();
    for (auto _ : state) {
        Supervisors sup(e.srv->Port());
        pumpUntil([&] { return e.srv->Connections() == kClients; }, 3000);
        const int ms = seconds() * 1000;
        runLoop(ms);
        report(state, sup, ms, gapIdleMs);
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_TickGap_200Workplaces(benchmark::State& state) {
    Env& e = env();
    if (!e.devicesUp && !e.startDevices()) {
        state.SkipWithError("the simulated devices did not start");
        return;
    }
    for (auto _ : state) {
        Supervisors sup(e.srv->Port());
        pumpUntil([&] { return e.srv->Connections() >= kClients; }, 3000);
        const int ms = seconds() * 1000;
        PollLoad load;
        runLoop(ms);
        report(state, sup, ms, gapLoadedMs);
        state.counters["exchanges_per_s"] = load.exchanges() / (ms / 1000.0);
        state.counters["failed_polls"] = static_cast<double>(load.failures());
        state.SetIterationTime(ms / 1000.0);
    }
}

BENCHMARK(BM_TickGap_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickGap_200Workplaces)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, gap] : {std::pair{"idle", gapIdleMs}, std::pair{"200 workplaces polled", gapLoadedMs}})
        if (gap >= 0)
            std::printf("largest gap between two ticks, %s, 10 clients: %.1f ms; ratio to the %.0f ms limit: %.3f\n",
                        name, gap, kMissingMs, gap / kMissingMs);
    return 0;
}
