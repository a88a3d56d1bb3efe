// Cost of one idle tick of Tarvex's 400 ms main timer (200 workplaces in the on-line state, 50
// running activities, nothing due, no fetch to start) beside a call of an empty function that
// the compiler cannot inline, the same count of calls. The clock is a manual one moved by one
// period per tick.
#include "BenchFolders.h"
#include "BenchRatio.h"
#include "platform/Clock.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebThread.h"
#include "reporting/views/uMainMonitor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<TMainMonitor> idleMonitor() {
    plat::setClock(&BenchClock());
    BenchFoldersIn(BenchScratchDir().path());
    TMonEnv env;
    env.LocalAppDataDir = BenchScratchDir().path() + "/local/";
    env.ExeDir = env.AppExeFolder = BenchScratchDir().path() + "/bin/";
    env.ExePath = env.ExeDir + "Tarvex";
    QDir().mkpath(env.LocalAppDataDir + "Velkaro/Tarvex/LocalData");
    auto mon = std::make_unique<TMainMonitor>(env);
    mon->FormCreate();
    mon->Init();
    mon->TimerProcRun = false;
    WebThreadRun.store(true);  // a fetch runs: the tick leaves the scheduler alone
    for (int i = 0; i < 200; ++i) {
        TTvk_Q_State q;
        q.Q_TvkName = "Lis " + std::to_string(i);
        q.Q_In12TOut = MaxDateTime;
        aTvk_QStt.push_back(q);
    }
    for (int i = 0; i < 50; ++i) {
        TAct_M_MinSttRec m;
        m.M_ActID = i;
        m.M_LastTime = MaxDateTime;
        aAct_MStt.push_back(m);
    }
    return mon;
}

void BM_TarvexIdleTick(benchmark::State& state) {
    auto mon = idleMonitor();
    for (auto _ : state) {
        BenchClock().advanceMs(400);
        mon->tmr1Timer();
    }
    WebThreadRun.store(false);
}
BENCHMARK(BM_TarvexIdleTick)->Unit(benchmark::kMicrosecond);

__attribute__((noinline)) void emptyCall(int* p) { benchmark::DoNotOptimize(p); }
void (*volatile gEmpty)(int*) = emptyCall;

void BM_EmptyCall(benchmark::State& state) {
    int x = 0;
    for (auto _ : state) gEmpty(&x);
}
BENCHMARK(BM_EmptyCall)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double tick = 0, call = 0;
    if (reporter.pair("BM_TarvexIdleTick", "BM_EmptyCall", tick, call))
        std::printf("idle tick: %.2f us = %.0f empty calls; %.5f %% of its 400 ms period\n", tick * 1e6, tick / call,
                    100.0 * tick * 1000.0 / 400.0);
    plat::setClock(nullptr);
    benchmark::Shutdown();
    return 0;
}
