// The Ident tables of report types 8 and 9 over a generated day of operator, product and break
// runs: the break table and the activity-run table with parallel operators for 10 and 50
// workplaces, beside one pass that only reads the same minutes. Their row scans and passes per
// workplace could make them grow with the square of the workplaces: the growth from 10 to 50 is
// printed beside 5 (linear).
#include "BenchDayViews.h"
#include "BenchRatio.h"
#include "DayLogGen.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uIdentTabs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

BenchOneDayViews gViews;
const int kSizes[] = {10, 50};

QString dayName(int workplaces) { return "Log2403" + QString::number(10 + workplaces % 20) + ".tvkd"; }

// The day of that many workplaces in the day model, with the roles of its Ident activities; the
// runs the generator wrote.
size_t loadIdentDay(int workplaces) {
    daylog::TGenOptions o;
    o.seed = static_cast<uint64_t>(workplaces);
    o.workplaces = workplaces;
    o.identRuns = true;
    daylog::TDayLogTruth truth;
    if (!daylog::WriteDayLog(LogDataDir + dayName(workplaces), o, &truth)) return 0;
    aAct_SetCfg.clear();
    for (const daylog::TIdentActivity& a : daylog::IdentActivities()) {
        TAct_S_etDayRec s;
        s.S_ActName = a.name;
        s.S_ActTypSrv = a.srv;
        s.S_ActTypCre = a.cre;
        aAct_SetCfg.push_back(s);
    }
    KordelIniPresent = true;
    ActViewShown = true;
    gViews.activities = true;
    gViews.file = dayName(workplaces);
    DayFiForceReload = true;
    FtrMinFrom = 0, FtrMinTo = 1439, FtrHourOfs = 0;
    LoadDay();
    return truth.identRuns.size();
}

TIdentTabParams params(int workplaces) {
    TIdentTabParams p;
    for (int w = 0; w < workplaces; ++w) p.SelPlaces.push_back(daylog::WorkplaceName(w));
    p.DayFiName = dayName(workplaces);
    return p;
}

void BM_BreakTable(benchmark::State& state, int workplaces) {
    const size_t runs = loadIdentDay(workplaces);
    const TIdentTabParams p = params(workplaces);
    for (auto _ : state) IdentBreakTabFill(p);
    state.SetLabel(std::to_string(runs) + " runs, " + std::to_string(aIdentAndBreak.size()) + " rows");
}

void BM_RunTable(benchmark::State& state, int workplaces) {
    loadIdentDay(workplaces);
    const TIdentTabParams p = params(workplaces);
    for (auto _ : state) IdentPlanParTabFill(p);
    state.SetLabel(std::to_string(aIdentAndPlan.size()) + " rows");
}

// Every minute of every workplace's hours read once.
void BM_ReadMinutes(benchmark::State& state, int workplaces) {
    loadIdentDay(workplaces);
    for (auto _ : state) {
        double sum = 0;
        for (int h = 0; h < 24; ++h)
            for (const TTvk_H_ourSumRec& r : aTvk_Hod[h])
                for (size_t m = 0; m < 60; ++m) sum += r.H_In1CntMinR[m] + r.H_In2StatMin[m] + r.H_In3AlarmStt[m];
        benchmark::DoNotOptimize(sum);
    }
}

std::string name(const char* what, int workplaces) { return std::string(what) + "_" + std::to_string(workplaces); }

void printRatios(const RatioReporter& rep, const char* table) {
    double small = 0, large = 0, read = 0, unused = 0;
    if (!rep.pair(name(table, 50).c_str(), name("BM_ReadMinutes", 50).c_str(), large, read)) return;
    if (!rep.pair(name(table, 10).c_str(), name("BM_ReadMinutes", 10).c_str(), small, unused)) return;
    std::printf("%s, 50 workplaces: %.2f ms beside reading the minutes %.3f ms, ratio %.3f; 10 -> 50 workplaces: x%.2f "
                "(linear: x5)\n",
                table, large * 1e3, read * 1e3, read / large, large / small);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchDayModelIn(BenchTempDir().path(), gViews);
    for (int n : kSizes) {
        benchmark::RegisterBenchmark(name("BM_BreakTable", n).c_str(), BM_BreakTable, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_RunTable", n).c_str(), BM_RunTable, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(name("BM_ReadMinutes", n).c_str(), BM_ReadMinutes, n)->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatios(reporter, "BM_BreakTable");
    printRatios(reporter, "BM_RunTable");
    BenchDayModelOut();
    benchmark::Shutdown();
    return 0;
}
