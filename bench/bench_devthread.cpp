// One device thread serving 20 simulated Pivex modules over loopback: the time of a full minute
// read pass with every device answering at once, with one slow device and with five (each reply
// 200 ms late), beside the 55 s the pass has before the next one; and the CPU time the collector
// spends per device and hour of polling (its 100 ms cycles and 60 minute passes), measured on the
// device thread and on the main thread that carries the socket events. The simulator's own
// thread is not counted.
#include "BenchFolders.h"
#include "VarnelSim.h"
#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreRovel.h"
#include "collector/devices/uCoreTvkHooks.h"
#include "collector/devices/uCoreTvkThread.h"
#include "collector/engine/uCoreDevHooks.h"
#include "common/uCoreSet.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kDevices = 20;
constexpr int kSlowDelayMs = 200;
constexpr double kBudgetSec = TCoreTvkThread::MinutePassGapMs / 1000.0;

double threadCpuSec() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// CPU seconds of one run: on the worker (the device thread's role) and on this thread.
struct TCpu {
    double worker = 0.0;
    double main = 0.0;
};

// Runs fn on a thread of its own while this thread runs the event loop that carries the socket
// events. The loop sleeps until an event comes: the worker's end wakes it with a queued call.
template <typename Fn>
TCpu runOnWorker(Fn fn) {
    std::atomic<bool> done{false};
    std::atomic<double> workerCpu{0.0};
    const double mainStart = threadCpuSec();
    std::thread t([&] {
        const double s = threadCpuSec();
        fn();
        workerCpu = threadCpuSec() - s;
        done = true;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    t.join();
    return TCpu{workerCpu, threadCpuSec() - mainStart};
}

struct Rig {
    QTemporaryDir dir{QDir::tempPath() + "/velkaro-bench-XXXXXX"};
    varnelsim::Simulator sim;
    std::unique_ptr<TCoreTvkThread> thr;
    bool ready = false;

    Rig() {
        BenchFoldersIn(dir.path());
        QDir().mkpath(LogTempDir);
        QDir().mkpath(LogDataDir);
        ScrMode = 0;  // lines are not queued: nobody takes them here
        CoreDevRegister();
        // This bench carries the socket events on the main loop, as its load threads do not run them.
        TvkReactorsOnEventLoop(true);

        aTvkCore.clear();
        for (int i = 0; i < kDevices; ++i) {
            varnelsim::DeviceConfig c;
            c.host = "127.0.1." + std::to_string(i + 1);
            c.port = 0;
            c.kind = varnelsim::DeviceKind::Pivex;
            if (sim.addDevice(c) < 0) return;
        }
        if (!sim.start()) return;
        for (int i = 0; i < kDevices; ++i) {
            TModulRec& r = aTvkCore.emplace_back();
            r.ModulName = "Lis " + std::to_string(i + 1);
            r.IpAdresa = sim.host(i);
            r.EthPort = sim.port(i);
            r.ReWriBeginDT = Now();
        }
        for (int i = 0; i < kDevices; ++i) TryRovelConnect(i);
        QElapsedTimer t;
        t.start();
        auto allConnected = [] {
            for (const auto& r : aTvkCore)
                if (!r.EthVarnObj_OnConnect) return false;
            return true;
        };
        while (!allConnected() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        thr = std::make_unique<TCoreTvkThread>(0);
        thr->InitTime = MaxDateTime;  // the passes are started by the benchmarks
        runOnWorker([this] { thr->TvkTimProc(); });  // identifies all of them
        ready = true;
        for (const auto& r : aTvkCore) ready = ready && r.ConnectOK;
    }
    ~Rig() {
        thr.reset();
        aTvkCore.clear();
        sim.stop();
    }

    void slow(int n) {
        for (int i = 0; i < kDevices; ++i) {
            varnelsim::Faults f;
            if (i < n) f.delayMs = kSlowDelayMs;
            sim.setFaults(i, f);
        }
    }
};

// Made on first use, ended before the application object.
std::unique_ptr<Rig> gRig;
Rig& rig() {
    if (!gRig) gRig = std::make_unique<Rig>();
    return *gRig;
}

double gPassCpuSec = 0.0;

void minutePass(benchmark::State& state, int slow) {
    Rig& r = rig();
    if (!r.ready) {
        state.SkipWithError("the simulated devices are not connected");
        return;
    }
    r.slow(slow);
    double cpu = 0.0;
    for (auto _ : state) {
        const TCpu c = runOnWorker([&] { r.thr->TvkMinutePass(Now()); });
        cpu += c.worker + c.main;
    }
    for (const auto& rec : aTvkCore)
        if (!rec.ConnectOK) state.SkipWithError("a device dropped out of the pass");
    if (slow == 0) gPassCpuSec = cpu / static_cast<double>(state.iterations());
    r.slow(0);
}

// CPU seconds of one 100 ms cycle over the 20 connected devices, measured over a stretch of them
// (idle devices leave the main thread nothing to do between minute reads).
double cycleCpuSec(int cycles) {
    Rig& r = rig();
    const TCpu c = runOnWorker([&] {
        for (int i = 0; i < cycles; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(TCoreTvkThread::CycleMs));
            r.thr->ExecuteStep();
        }
    });
    return (c.worker + c.main) / cycles;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const struct {
        const char* name;
        int slow;
        int iterations;
    } runs[] = {{"BM_MinutePassAllAnswering", 0, 5}, {"BM_MinutePassOneSlow", 1, 2}, {"BM_MinutePassFiveSlow", 5, 2}};
    for (const auto& run : runs)
        benchmark::RegisterBenchmark(run.name, [slow = run.slow](benchmark::State& s) { minutePass(s, slow); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(run.iterations);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nminute pass of %d devices against its %.0f s budget:\n", kDevices, kBudgetSec);
    for (const auto& run : runs) {
        auto it = reporter.secondsPerIter.find(run.name);
        if (it == reporter.secondsPerIter.end()) continue;
        std::printf("  %-28s %9.1f ms = %.5f of the budget (%d device(s) answering %d ms late)\n", run.name,
                    it->second * 1000.0, it->second / kBudgetSec, run.slow, kSlowDelayMs);
    }
    if (rig().ready && gPassCpuSec > 0.0) {
        const int cycles = 30;
        const double cycle = cycleCpuSec(cycles);
        const double perHour = (cycle * 36000.0 + gPassCpuSec * 60.0) / kDevices;
        std::printf("collector CPU per device and hour of polling: %.1f ms (%d cycles measured: %.1f us each over "
                    "%d devices; minute pass %.2f ms) = %.5f %% of one core\n",
                    perHour * 1000.0, cycles, cycle * 1e6, kDevices, gPassCpuSec * 1000.0, perHour / 3600.0 * 100.0);
    }
    gRig.reset();
    benchmark::Shutdown();
    return 0;
}
