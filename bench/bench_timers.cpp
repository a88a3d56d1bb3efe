// Cost of one main-timer tick (200 workplaces, 500 screen lines queued for the flush) and of one
// timer-thread pass (200 workplaces), each against the period it has to fit in: 300 ms for the
// main timer, 250 ms between the passes of the timer thread. The clock is a manual one moved by
// one period per call, so minute steps, moves and counter refreshes come at their real rate.
#include "BenchFolders.h"
#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreDevHooks.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreTimerThr.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uCoreSet.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace {

void setUpEngine(int workplaces) {
    BenchFoldersIn(BenchScratchDir().path());
    QDir().mkpath(LogTempDir);
    QDir().mkpath(LogDataDir);
    plat::setClock(&BenchClock());
    aTvkCore.clear();
    for (int i = 0; i < workplaces; ++i) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = "Lis " + std::to_string(i);
        r.ConMode = i % 10 == 9 ? 2 : 0;
        r.ConnectOK = i % 3 != 0;
        r.ReWriBeginDT = Now();
    }
    MonitorStt = 2;
    CommAliveTime = Now();
}

// A main window whose screen log only counts the lines it takes.
struct BenchWindows final : ICoreWindows {
    bool MainWindowExists() const override { return true; }
    void LogMsgToRichEdit() override { flushed += CoreLmScr_Take().size(); }
    size_t flushed = 0;
};

// Every connection starts at once; no socket is opened.
class ConnectingDevices final : public ICoreDevices {
public:
    bool TryRovelConnect(int) override { return true; }
};

void BM_MainTimerTick(benchmark::State& state) {
    setUpEngine(200);
    ScrMode = 2;
    BenchWindows windows;
    CoreWindows = &windows;
    const size_t& flushed = windows.flushed;
    ConnectingDevices devices;
    CoreDevices = &devices;
    TdmMainTimer timer;
    const std::string line(90, 'x');
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 500; ++i) AddLiToScr(line, 0, true);
        // A few workplaces ask to be reconnected now and then.
        if (++n % 10 == 0) {
            aTvkCore[static_cast<size_t>(n % 200)].BuildCiTvk = true;
            TryConnectGo = true;
        }
        BenchClock().advanceMs(300);
        state.ResumeTiming();
        timer.UdmTimProc();
    }
    state.counters["lines"] = static_cast<double>(flushed) / static_cast<double>(state.iterations());
    CoreLmScr_Free();
    CoreWindows = nullptr;
    CoreDevices = CoreDevicesReal();
}
BENCHMARK(BM_MainTimerTick)->Unit(benchmark::kMicrosecond);

void BM_TimerThreadPass(benchmark::State& state) {
    setUpEngine(200);
    ScrMode = 1;  // the pass's dated lines are not queued, as with the summary on screen
    TCoreTimerThr thr(false);
    NextInspCountTime = Now();
    for (auto _ : state) {
        BenchClock().advanceMs(250);
        thr.ThrTimProc();
    }
}
BENCHMARK(BM_TimerThreadPass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto share = [&](const char* name, double periodMs) {
        auto it = reporter.secondsPerIter.find(name);
        if (it == reporter.secondsPerIter.end()) return;
        const double ms = it->second * 1000.0;
        std::printf("%s: %.4f ms = %.6f of its %.0f ms period (%.4f %%)\n", name, ms, ms / periodMs, periodMs,
                    100.0 * ms / periodMs);
    };
    share("BM_MainTimerTick", 300.0);
    share("BM_TimerThreadPass", 250.0);
    aTvkCore.clear();
    plat::setClock(nullptr);
    benchmark::Shutdown();
    return 0;
}
