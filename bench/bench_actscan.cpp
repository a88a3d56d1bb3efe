// The activity list's scan (ActBeginEndScan) over 31 generated day files of about 10 MB each,
// beside reading the same bytes line by line, measured in one run (goal: the plain read at least
// a tenth of the scan's time).
#include "DayLogGen.h"
#include "reporting/data/uDayArr.h"
#include "reporting/data/uDayViews.h"

#include "BenchFolders.h"
#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

// Also the last day of month passed to EncodeDate, so a value above 31 would leave March.
constexpr int kDays = 31;

// Takes a zero-based day and pads to two digits: 0 gives Log240301.tvkd, 30 gives Log240331.tvkd.
// Generation and the plain read share it, so both use the same files.
QString dayName(int d) { return QString("Log2403%1.tvkd").arg(d + 1, 2, 10, QChar('0')); }

// The same bytes split into lines, each line touched once.
int64_t plainRead(const QString& path) {
    std::ifstream in(QFile::encodeName(path).constData(), std::ios::binary);
    std::vector<char> buf(1 << 16);
    int64_t lines = 0;
    while (in) {
        // The last read of a file comes up short and sets the fail state, but gcount still reports
        // its bytes, so they are searched before the loop ends.
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const char* p = buf.data();
        const char* end = p + in.gcount();
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            benchmark::DoNotOptimize(p);
            // A line cut by the block's end is counted when its newline turns up in a later block;
            // a tail without a newline is not counted.
            if (!nl) break;
            ++lines;
            p = nl + 1;
        }
    }
    return lines;
}

void BM_ActScan31Days(benchmark::State& state) {
    ILoadProgress progress;
    TActToTvkArr runs;
    for (auto _ : state) {
        ActBeginEndScan(LogDataDir, progress, EncodeDate(2024, 3, 1), EncodeDate(2024, 3, kDays), runs);
        benchmark::DoNotOptimize(runs.size());
    }
    state.counters["runs"] = static_cast<double>(runs.size());
}
BENCHMARK(BM_ActScan31Days)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ActScan31DaysPlainRead(benchmark::State& state) {
    for (auto _ : state)
        for (int d = 0; d < kDays; ++d) benchmark::DoNotOptimize(plainRead(LogDataDir + dayName(d)));
}
BENCHMARK(BM_ActScan31DaysPlainRead)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    plat::setClock(&BenchClock());
    // Must precede any use of LogDataDir, which it sets and creates.
    BenchFoldersIn(BenchScratchDir().path());
    std::printf("generating %d day files in %s ...\n", kDays, qPrintable(LogDataDir));
    int64_t total = 0;
    daylog::TGenOptions o;
    o.workplaces = 30;
    // Takes the options as an argument, so the workplace count has to be set first.
    o.inputsPerMinute = daylog::InputsPerMinuteFor(10'000'000, o);
    for (int d = 0; d < kDays; ++d) {
        // Seeds 200 to 230 differ by day but repeat on every run.
        o.seed = static_cast<uint64_t>(200 + d);
        int64_t size = 0;
        if (!daylog::WriteDayLog(LogDataDir + dayName(d), o, nullptr, &size)) return 1;
        total += size;
    }
    std::printf("  %.1f MB in all\n", total / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double scan = 0, plain = 0;
    // The names match without the iteration suffix, as the reporter keys on the bare function
    // name. If a filter leaves one benchmark out, nothing is printed. A scan of 800 ms against a
    // read of 100 ms gives 0.12, which meets the goal.
    if (reporter.pair("BM_ActScan31Days", "BM_ActScan31DaysPlainRead", scan, plain))
        std::printf("\nactivity scan of 31 days: %.0f ms, plain read %.0f ms, plain / scan = %.2f (goal at least 0.1)\n",
                    scan * 1e3, plain * 1e3, plain / scan);
    plat::setClock(nullptr);
    benchmark::Shutdown();
    return 0;
}
