// Cost of system events on the timer thread: one pass over 1000 workplaces whose 200 configured
// events are all running (each workplace watched by one event, every action entry scheduled),
// beside the same pass without events, against the 250 ms between two passes.
#include "BenchFolders.h"
#include "collector/devices/uCoreModul.h"
#include "collector/engine/uCoreMonitor.h"
#include "collector/engine/uCoreSysEvt.h"  // AonPos kinds
#include "collector/engine/uCoreTables.h"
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
#include <string>

namespace {

constexpr int kWorkplaces = 1000;
constexpr int kEvents = 200;

// 1000 workplaces; with events, event i watches workplaces 5i .. 5i+4, its type and actions
// taken in turn from Idle, downtime and inactivity.
void setUp(bool events) {
    BenchFoldersIn(BenchScratchDir().path());
    plat::setClock(&BenchClock());
    CoreTablesClear();
    aTvkCore.clear();
    ScrMode = 1;
    MonitorStt = 2;
    CommAliveTime = Now();
    for (int i = 0; i < kWorkplaces; ++i) {
        TModulRec& r = aTvkCore.emplace_back();
        r.ModulName = "Lis " + std::to_string(i);
        r.ConnectOK = true;
        r.ReWriBeginDT = Now();
        if (events) r.SttNameArr = {"Stav " + std::to_string(i / (kWorkplaces / kEvents))};
    }
    if (!events) return;
    const char* types[] = {"Idle", "downtime", "inactivity"};
    std::lock_guard g(csCfgTables);
    for (int e = 0; e < kEvents; ++e) {
        TEvtSttRec s;
        s.EvtName = "Stav " + std::to_string(e);
        s.EvtTypeStr = types[e % 3];
        s.BeginPutAct = "Akce " + std::to_string(e) + " B";
        s.EndPutAct = "Akce " + std::to_string(e) + " E";
        s.SttBegTvkOffTi = s.SttEndTvkOnTi = 0;
        s.MaxCallPutAct = 5;
        s.SttToutHoldOn = 5;
        aEvtStt.push_back(s);
        for (const AnsiString& name : {s.BeginPutAct, s.EndPutAct}) {
            TAonCfgRec a;
            a.AonName = name;
            a.AonModeStr = "PutSMS";
            aAonCfg.push_back(a);
        }
    }
}

// Every event has begun on each workplace it watches, as the minute reads leave the tables:
// the state active, its action entry called and scheduled far ahead (Idle and downtime their
// begin action, inactivity its end action), so the passes only look at the schedules.
void beginAll() {
    const TDateTime later = Now() + 100000.0 * 60.0 * OneSecond;
    std::lock_guard c(csCfgTables);
    std::lock_guard r(csRunTables);
    for (int i = 0; i < kWorkplaces; ++i) {
        const TEvtSttRec& e = aEvtStt[static_cast<size_t>(i / (kWorkplaces / kEvents))];
        TSttWorkType s;
        s.SttName = e.EvtName;
        s.TvkName = aTvkCore[static_cast<size_t>(i)].ModulName;
        s.LastInX = 0.0;
        s.FromBegToEndOn = true;
        aSttWork.push_back(s);
        TAonWorkRec a;
        a.AonName = e.EvtTypeStr == "inactivity" ? e.EndPutAct : e.BeginPutAct;
        a.TvkName = s.TvkName;
        a.SttName = e.EvtName;
        a.AonPos = e.EvtTypeStr == "Idle" ? AonPosIdle : e.EvtTypeStr == "downtime" ? AonPosDowntimeBegin : AonPosInactivity;
        a.AonModeStr = "PutSMS";
        a.AonCallCnt = e.EvtTypeStr == "Idle" ? e.MaxCallPutAct - 1 : 2;
        a.NextAonTime = later;
        aAonWork.push_back(a);
    }
}

void pass(benchmark::State& state, bool events) {
    setUp(events);
    if (events) beginAll();
    TCoreTimerThr thr(false);
    for (auto _ : state) {
        BenchClock().advanceMs(250);
        thr.ThrTimProc();
    }
    std::lock_guard g(csRunTables);
    state.counters["entries"] = static_cast<double>(aAonWork.size());
}

void BM_PassWithEvents(benchmark::State& state) { pass(state, true); }
void BM_PassWithoutEvents(benchmark::State& state) { pass(state, false); }
BENCHMARK(BM_PassWithEvents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PassWithoutEvents)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double with = 0, without = 0;
    if (reporter.pair("BM_PassWithEvents", "BM_PassWithoutEvents", with, without))
        std::printf("timer-thread pass, 1000 workplaces: with 200 events %.4f ms, without %.4f ms, ratio %.2f; "
                    "with events %.4f %% of the 250 ms period\n",
                    with * 1000.0, without * 1000.0, with / without, 100.0 * with * 1000.0 / 250.0);
    CoreTablesClear();
    aTvkCore.clear();
    plat::setClock(nullptr);
    benchmark::Shutdown();
    return 0;
}
