// The device side at scale, in one process: 200 and then 1000 workplaces (10 and 50 device
// threads, each running the socket reactor of its 20 workplaces) against as many simulated Pivex
// modules of tools/varnel-sim over loopback. For each size: the time of a minute pass of every
// workplace (against the 55 s the pass has before the next one), and the collector's CPU time
// per hour of polling (the 100 ms cycles between passes, measured over a stretch of them, and 60
// minute passes), summed over the device threads and the main thread; the simulator's thread is
// not counted. The growth from 200 to 1000 workplaces is printed beside 5 (linear) and 25
// (quadratic).
//
// DEVTHREAD_BENCH_SECONDS (default 5) sets how long the idle cycles are measured.
#include "BenchFolders.h"
#include "VarnelSim.h"
#include "collector/devices/uCoreModul.h"
#include "collector/devices/uCoreRovel.h"
#include "collector/devices/uCoreTvkThread.h"
#include "collector/engine/uCoreDevHooks.h"
#include "common/uCoreSet.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/ProcessLimits.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kBudgetSec = TCoreTvkThread::MinutePassGapMs / 1000.0;

int idleSeconds() {
    const char* s = std::getenv("DEVTHREAD_BENCH_SECONDS");
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 5;
}

// CPU seconds of the collector's threads so far: the device threads (named "CoreTvkThr n") and
// the main thread, from the scheduler's own account of each.
double collectorCpuSec() {
    double ns = 0;
    const QString pid = QString::number(::getpid());
    for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::ifstream comm(("/proc/self/task/" + tid + "/comm").toStdString());
        std::string name;
        std::getline(comm, name);
        if (tid != pid && name.rfind("CoreTvkThr", 0) != 0) continue;
        std::ifstream stat(("/proc/self/task/" + tid + "/schedstat").toStdString());
        double run = 0;
        stat >> run;
        ns += run;
    }
    return ns / 1e9;
}

template <typename Pred>
bool waitFor(Pred pred, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!pred() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return pred();
}

struct TFigures {
    int workplaces = 0;
    double passSec = -1;      // one minute pass of every workplace, wall clock
    double cycleCpuSec = -1;  // per second of idle cycles
    double passCpuSec = -1;   // one minute pass
    double cpuPerHourSec() const { return cycleCpuSec * 3600.0 + passCpuSec * 60.0; }
};

TFigures runWith(int n, plat::ManualClock& clock) {
    TFigures f;
    f.workplaces = n;
    clock.set(EncodeDateTime(2024, 3, 15, 7, 15, 30, 0));
    varnelsim::Simulator sim;
    for (int i = 0; i < n; ++i) {
        varnelsim::DeviceConfig c;
        c.host = "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
        c.port = 0;
        c.kind = varnelsim::DeviceKind::Pivex;
        std::string err;
        if (sim.addDevice(c, &err) < 0) {
            std::fprintf(stderr, "device %d: %s\n", i, err.c_str());
            return f;
        }
    }
    if (!sim.start()) return f;
    aTvkCore.clear();
    for (int i = 0; i < n; ++i) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = "Lis " + std::to_string(i + 1);
        r.IpAdresa = sim.host(i);
        r.EthPort = sim.port(i);
        r.ReWriBeginDT = Now();
    }
    // As monitoring starts: the connects, then the device threads.
    for (int i = 0; i < n; ++i) TryRovelConnect(i);
    std::vector<std::unique_ptr<TCoreTvkThread>> threads;
    for (int t = 0; t < n / TCoreTvkThread::TvkPerThread; ++t) {
        threads.push_back(std::make_unique<TCoreTvkThread>(t));
        threads.back()->Start();
    }
    auto allConnected = [] {
        for (const TModulRec& r : aTvkCore)
            if (!r.ConnectOK) return false;
        return true;
    };
    const bool ready = waitFor(allConnected, 120);
    if (ready) {
        // Idle cycles between minute passes.
        const double c0 = collectorCpuSec();
        std::this_thread::sleep_for(std::chrono::seconds(idleSeconds()));
        f.cycleCpuSec = (collectorCpuSec() - c0) / idleSeconds();

        // One minute pass of every workplace.
        std::vector<int32_t> before;
        for (const TModulRec& r : aTvkCore) before.push_back(r.ReWriThrEndCntX);
        const double c1 = collectorCpuSec();
        const auto t0 = Clock::now();
        clock.set(EncodeDateTime(2024, 3, 15, 7, 16, 1, 0));
        const bool passed = waitFor(
            [&] {
                for (size_t i = 0; i < aTvkCore.size(); ++i)
                    if (aTvkCore[i].ReWriThrEndCntX == before[i]) return false;
                return true;
            },
            120);
        if (passed) {
            f.passSec = std::chrono::duration<double>(Clock::now() - t0).count();
            f.passCpuSec = collectorCpuSec() - c1;
        }
        if (!allConnected()) f.passSec = -1;  // a device dropped out of the pass
    }
    for (auto& t : threads) t->Terminate();
    for (auto& t : threads) t->WaitFor();
    threads.clear();
    aTvkCore.clear();
    sim.stop();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    plat::RaiseOpenFileLimit();  // a thousand device connections and the simulator's side of them
    QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    BenchFoldersIn(dir.path());
    ScrMode = 0;  // lines are not queued: nobody takes them here
    CoreDevRegister();
    plat::ManualClock clock(EncodeDateTime(2024, 3, 15, 7, 15, 30, 0));
    plat::ScopedClock scoped(clock);

    std::vector<TFigures> runs;
    for (int n : {200, 1000}) runs.push_back(runWith(n, clock));
    for (const TFigures& f : runs) {
        if (f.passSec < 0 || f.cycleCpuSec < 0) {
            std::printf("%d workplaces: the simulated devices did not all connect or answer\n", f.workplaces);
            continue;
        }
        std::printf("%d workplaces, %d device threads: minute pass %.2f s = %.4f of its %.0f s budget; collector CPU "
                    "per hour of polling %.1f s (idle cycles %.2f ms per second, minute pass %.1f ms), %.2f %% of one "
                    "core\n",
                    f.workplaces, f.workplaces / TCoreTvkThread::TvkPerThread, f.passSec, f.passSec / kBudgetSec,
                    kBudgetSec, f.cpuPerHourSec(), f.cycleCpuSec * 1000.0, f.passCpuSec * 1000.0,
                    f.cpuPerHourSec() / 3600.0 * 100.0);
    }
    if (runs.size() == 2 && runs[0].passSec > 0 && runs[1].passSec > 0)
        std::printf("growth from 200 to 1000 workplaces: CPU per hour x%.2f, minute pass x%.2f (linear: x5, "
                    "quadratic: x25)\n",
                    runs[1].cpuPerHourSec() / runs[0].cpuPerHourSec(), runs[1].passSec / runs[0].passSec);
    return 0;
}
