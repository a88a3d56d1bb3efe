// Tick jitter of the supervision server: 10 supervising clients on loopback record when each
// tick arrives, while 10 load threads poll 200 workplaces every 100 ms against simulated devices
// (tools/varnel-sim) as the device threads do: each runs the socket reactor of its 20 workplaces
// and makes two Varnel exchanges per workplace per cycle, then the receive pass. The largest gap
// between two ticks with that load is set beside the same without it (the load must add less
// than 20 ms) and beside the 1800 ms after which a supervisor counts a tick as missing (the
// 300 ms step alone puts 0.7 to 1.3 s between ticks).
//
// INSP_BENCH_SECONDS (default 10) sets how long each measurement runs.
#include "BenchFolders.h"
#include "collector/devices/uCoreModul.h"
#include "collector/devices/udmEthVarnCli.h"
#include "platform/SocketReactor.h"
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
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Must be a multiple of kPerThread: the device threads number 200 / 20 = 10 by integer division,
// and a remainder would leave workplaces that no thread polls. Workplace i also gets 2 + i as the
// last byte of its device's address, so at most 254 workplaces fit.
constexpr int kWorkplaces = 200;
constexpr int kPerThread = 20;
constexpr int kClients = 10;
constexpr double kMissingMs = 1800.0;

using Clock = std::chrono::steady_clock;

// atoi gives 0 for text that does not start with a number, so an unset, unreadable, zero or
// negative setting falls back to 10; "2.5" counts as 2.
int seconds() {
    const char* s = std::getenv("INSP_BENCH_SECONDS");
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 10;
}

// Runs the main loop for ms milliseconds.
void runLoop(int ms) {
    // The server lives on this thread and its timer fires only while events are processed here, so
    // a plain sleep would stop the ticks being measured.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Spins through the event queue, at most about 5 ms per pass, until pred holds or ms have gone by.
// The last call of pred decides the result, so a condition met in the final pass still counts.
bool pumpUntil(const std::function<bool()>& pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// The supervising clients: one thread reading every connection, noting each tick's arrival.
class Supervisors {
public:
    // The connects may block this thread although the server runs on it: the kernel completes them
    // for a listening socket before the server accepts. A client that cannot connect is left out,
    // so connected() can be below kClients.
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
        // Both lists share their index with fds_ and get their size before the thread starts; from
        // then on only that thread touches them, so they need no lock. A default time point means
        // that no tick has arrived yet.
        last_.assign(fds_.size(), Clock::time_point{});
        in_.assign(fds_.size(), std::string());
        thr_ = std::thread([this] { run(); });
    }
    // The sockets are closed only after the join, since the thread polls them until it sees stop_,
    // at the latest after one 50 ms poll timeout.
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
            // One time serves every connection found readable in this pass and is taken before the
            // reads, so the time spent splitting lines does not enter the gaps.
            const auto now = Clock::now();
            for (size_t i = 0; i < p.size(); ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                const ssize_t n = ::recv(fds_[i], buf, sizeof buf, 0);
                if (n <= 0) continue;
                in_[i].append(buf, static_cast<size_t>(n));
                // TCP keeps no message borders: a read may hold several lines or part of one.
                // After "<tick 1>\r\n<ti" one tick is noted and "<ti" stays until the rest
                // arrives; a split tick gets the time of the read that completes it.
                for (size_t e; (e = in_[i].find("\r\n")) != std::string::npos;) {
                    if (in_[i].rfind("<tick ", 0) == 0) tick(i, now);
                    in_[i].erase(0, e + 2);
                }
            }
        }
    }
    void tick(size_t i, Clock::time_point now) {
        // The first tick of a connection only sets the starting point, so the wait from connecting
        // to that tick is not taken for a gap.
        if (last_[i] != Clock::time_point{}) {
            const long gap = std::chrono::duration_cast<std::chrono::microseconds>(now - last_[i]).count();
            // Comparing and storing in two steps is enough because only this thread writes the
            // maximum; it is atomic for the main thread's reads.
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
        srv = std::make_unique<TdmCoreInspSrv>();  // its 300 ms timer runs on the real clock
        // The clients ask Port() for the port actually in use, so no fixed number has to be free
        // on the machine.
        srv->SetPort(0);
        srv->SetActive(true);
    }

    // 200 simulated devices on 127.0.0.2 .. 127.0.0.201, one connected client per workplace; the
    // device threads run their reactors from the start, idle until the load switches them on.
    bool startDevices();
    static bool fail(const std::string& why) {
        std::fprintf(stderr, "devices: %s\n", why.c_str());
        return false;
    }
    // Declares DeviceThreads ahead of its definition; startDevices, which creates one, therefore
    // has its body below that class.
    std::unique_ptr<class DeviceThreads> threads;
};

// The device threads' work: each serves 20 workplaces, running their reactor between cycles
// and inside its exchanges, and polls them every 100 ms while the load is on.
class DeviceThreads {
public:
    DeviceThreads() {
        for (int t = 0; t < kWorkplaces / kPerThread; ++t) thr_.emplace_back([this, t] { run(t * kPerThread); });
    }
    // stop_ is set before the wakes, so a reactor woken from its wait finds the stop condition
    // true and the joins need not sit out the rest of a cycle.
    ~DeviceThreads() {
        stop_ = true;
        for (auto& r : reactors_) r->wake();
        for (auto& t : thr_) t.join();
    }
    void load(bool on) { load_ = on; }
    long exchanges() const { return exchanges_.load(); }
    long failures() const { return failures_.load(); }
    void resetCounts() { exchanges_ = failures_ = 0; }

private:
    void run(int first) {
        std::shared_ptr<plat::SocketReactor> reactor = TvkReactorOf(first);
        {
            std::lock_guard g(m_);
            reactors_.push_back(reactor);
        }
        plat::SocketReactor::Runner runner(*reactor);
        auto next = Clock::now();
        while (!stop_) {
            if (load_) {
                for (int i = first; i < first + kPerThread; ++i) {
                    TEthVarnCliObj& cli = *aTvkCore[static_cast<size_t>(i)].EthVarnObj;
                    AnsiString info, err;
                    uint16_t product = 0, serial = 0;
                    uint32_t factory = 0;
                    const bool ok = cli.CmdGetInfo(info) && cli.CmdGetFactoryInfo(product, serial, factory);
                    cli.DoDataReciveBuff_e(err);
                    exchanges_ += 2;
                    // Counts once per workplace and cycle, whichever of the two exchanges failed.
                    if (!ok) ++failures_;
                }
            }
            // The due time moves on a fixed 100 ms grid, not from the end of the work. A cycle of
            // 30 ms waits 70 ms; one of 130 ms waits 0, and a following one of 30 ms ends at 160
            // and waits 40 ms, back on the grid.
            next += std::chrono::milliseconds(100);
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            reactor->runFor(static_cast<int>(std::max<int64_t>(0, left)), [this] { return stop_.load(); });
        }
    }
    std::atomic<bool> stop_{false}, load_{false};
    std::atomic<long> exchanges_{0}, failures_{0};
    std::mutex m_;
    std::vector<std::shared_ptr<plat::SocketReactor>> reactors_;
    // Declared last, so the flags, the mutex and the reactor list exist before the constructor
    // starts the first thread.
    std::vector<std::thread> thr_;
};

// Stops at the first error, an empty text meaning success. devicesUp is set only at the very end.
bool Env::startDevices() {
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
    // All records exist before the first client is created, because a later emplace_back could
    // reallocate the vector and move them.
    for (int i = 0; i < kWorkplaces; ++i) aTvkCore.emplace_back().ModulName = "Lis " + std::to_string(i + 1);
    for (int i = 0; i < kWorkplaces; ++i) {
        AnsiString e;
        EthVarnObj_Create(i, e);
        if (!e.empty()) return fail(e);
    }
    // Must come before the connects: the main thread only starts them and then sleeps, so the
    // reactors on these threads have to complete them.
    threads = std::make_unique<DeviceThreads>();
    for (int i = 0; i < kWorkplaces; ++i) {
        AnsiString res;
        aTvkCore[static_cast<size_t>(i)].EthVarnObj->ConnectSocketStart(sim.host(i), sim.port(i), res);
        if (!res.empty()) return fail(res);
    }
    // One deadline for all 200 connections together, not one for each.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    auto connected = [] {
        for (const TModulRec& r : aTvkCore)
            if (!r.EthVarnObj_OnConnect) return false;
        return true;
    };
    while (!connected() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!connected()) return fail("the workplaces did not connect");
    devicesUp = true;
    return true;
}

// Built on first use and never deleted, so its destructor cannot run after the application object
// is gone; main stops the device threads itself.
Env& env() {
    static Env* e = new Env;
    return *e;
}

// -1 marks a benchmark that did not run, for example when a filter left it out; main then prints
// no figure for it.
double gapIdleMs = -1, gapLoadedMs = -1;

// With 10 clients, 100 ticks in 10000 ms give 100 / 10 / 10 = 1 tick per client and second; a gap
// of 900 ms gives a ratio of 0.5.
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
        // The reported time is just the chosen run length; the result is in the counters.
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
        // Cleared before the load goes on, so the counts cover this run only.
        e.threads->resetCounts();
        e.threads->load(true);
        runLoop(ms);
        e.threads->load(false);
        report(state, sup, ms, gapLoadedMs);
        state.counters["exchanges_per_s"] = e.threads->exchanges() / (ms / 1000.0);
        state.counters["failed_polls"] = static_cast<double>(e.threads->failures());
        state.SetIterationTime(ms / 1000.0);
    }
}

// One iteration already lasts the whole measurement. The idle case is registered first, so it is
// measured before any device or device thread exists.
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
    // The difference needs both measurements: 760 ms idle and 772 ms loaded print as 12 ms added.
    if (gapIdleMs >= 0 && gapLoadedMs >= 0)
        std::printf("the load adds %.1f ms to the largest gap (goal: less than 20 ms)\n", gapLoadedMs - gapIdleMs);
    // Joins the device threads before main returns; otherwise they would still be running while
    // the program's globals are destroyed.
    env().threads.reset();
    return 0;
}
