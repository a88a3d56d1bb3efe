// Cost of building the reporting program's day model: LoadDay of generated day files of about
// 1 MB (5 workplaces), 10 MB (30) and 80 MB (100 workplaces, fast inputs) against reading the
// same bytes with a plain buffered read and splitting them into lines, measured in one run; the
// peak resident memory of each load beside the file's size; and a from-to report load of 31
// days of 10 MB files against reading them plainly.
#include "DayLogGen.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uDayFilter.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/data/uSumArrMon.h"

#include "BenchDayViews.h"
#include "BenchFolders.h"
#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct TDayFile {
    const char* label;
    int64_t target;
    int workplaces;
    QString name;
    int64_t size = 0;
};

TDayFile gFiles[] = {
    {"1 MB, 5 workplaces", 1'000'000, 5, "Log240301.tvkd"},
    {"10 MB, 30 workplaces", 10'000'000, 30, "Log240302.tvkd"},
    {"80 MB, 100 workplaces", 80'000'000, 100, "Log240303.tvkd"},
};
constexpr int kFromToDays = 31;

BenchOneDayViews gViews;

void loadDay(const QString& name) {
    gViews.file = name;
    LoadDay();
}

// A plain buffered read of the file, split into lines; the number of lines.
int64_t plainRead(const QString& path) {
    std::ifstream in(QFile::encodeName(path).constData(), std::ios::binary);
    std::vector<char> buf(1 << 16);
    std::string carry;
    int64_t lines = 0;
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        const size_t n = static_cast<size_t>(in.gcount());
        const char* p = buf.data();
        const char* end = p + n;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (!nl) {
                carry.append(p, end);
                break;
            }
            carry.append(p, nl);
            benchmark::DoNotOptimize(carry.data());
            carry.clear();
            ++lines;
            p = nl + 1;
        }
    }
    return lines;
}

void BM_LoadDay(benchmark::State& state, int i) {
    const TDayFile& f = gFiles[i];
    SelMinFrom = 0, SelMinTo = 1439, SelHourOfset = 0;
    for (auto _ : state) loadDay(f.name);
    state.SetBytesProcessed(state.iterations() * f.size);
    state.SetLabel(f.label);
}

void BM_PlainRead(benchmark::State& state, int i) {
    const TDayFile& f = gFiles[i];
    for (auto _ : state) benchmark::DoNotOptimize(plainRead(LogDataDir + f.name));
    state.SetBytesProcessed(state.iterations() * f.size);
    state.SetLabel(f.label);
}

QString fromToName(int d) { return QString("Log2404%1.tvkd").arg(d + 1, 2, 10, QChar('0')); }

void BM_FromTo31Days(benchmark::State& state) {
    SelMinFrom = 0, SelMinTo = 1439, SelHourOfset = 0;
    DaySet.ReportType = "ReportBasic";
    for (auto _ : state) {
        for (int d = 0; d < kFromToDays; ++d) {
            ReloadBitsActive = ReloadBitReport;
            FromToRepState = 2;
            loadDay(fromToName(d));
            ReloadBitsActive = 0;
        }
    }
    DaySet.ReportType.clear();
}
BENCHMARK(BM_FromTo31Days)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FromTo31DaysPlainRead(benchmark::State& state) {
    for (auto _ : state)
        for (int d = 0; d < kFromToDays; ++d) benchmark::DoNotOptimize(plainRead(LogDataDir + fromToName(d)));
}
BENCHMARK(BM_FromTo31DaysPlainRead)->Unit(benchmark::kMillisecond)->Iterations(1);

// Resident memory of the process in kB ("VmRSS" or "VmHWM" of /proc/self/status).
long statusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
    return -1;
}

// Peak resident memory of one load into an empty model, each file in a fresh process of this
// program (so that no earlier load's memory hides it), beside the file's size.
int peakChild(const QString& dir, int i) {
    BenchDayModelIn(dir, gViews);
    const long before = statusKb("VmRSS:");
    SelMinFrom = 0, SelMinTo = 1439, SelHourOfset = 0;
    loadDay(gFiles[i].name);
    std::printf("%ld %ld\n", before, statusKb("VmHWM:"));
    return 0;
}

void printPeakMemory(const char* self) {
    for (int i = 0; i < 3; ++i) {
        const TDayFile& f = gFiles[i];
        QProcess child;
        child.start(QString::fromLocal8Bit(self), {"--peak", QString::number(i), BenchTempDir().path()});
        long before = 0, peak = 0;
        if (!child.waitForFinished(600000) ||
            std::sscanf(child.readAllStandardOutput().constData(), "%ld %ld", &before, &peak) != 2)
            continue;
        std::printf("%s: file %.1f MB, peak resident %.1f MB, %.1f MB of it the load's (%.2f x the file)\n", f.label,
                    f.size / 1e6, peak / 1024.0, (peak - before) / 1024.0,
                    (peak - before) * 1024.0 / static_cast<double>(f.size));
    }
}

void printRatio(const RatioReporter& rep, const std::string& what, const std::string& slow, const std::string& fast) {
    double s, f;
    if (!rep.pair(slow.c_str(), fast.c_str(), s, f)) return;
    std::printf("%s: LoadDay %.3f s, plain read %.3f s, ratio %.2f (goal at least 0.10)\n", what.c_str(), s, f, f / s);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) return peakChild(QString::fromLocal8Bit(argv[3]), std::atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchDayModelIn(BenchTempDir().path(), gViews);

    std::printf("generating day files in %s ...\n", qPrintable(LogDataDir));
    for (TDayFile& f : gFiles) {
        daylog::TGenOptions o;
        o.seed = static_cast<uint64_t>(f.workplaces);
        o.workplaces = f.workplaces;
        o.inputsPerMinute = daylog::InputsPerMinuteFor(f.target, o);
        if (!daylog::WriteDayLog(LogDataDir + f.name, o, nullptr, &f.size)) return 1;
        std::printf("  %s: %.1f MB, %.2f input records per workplace and minute\n", f.label, f.size / 1e6,
                    o.inputsPerMinute);
    }
    daylog::TGenOptions o;
    o.workplaces = 30;
    o.inputsPerMinute = daylog::InputsPerMinuteFor(10'000'000, o);
    for (int d = 0; d < kFromToDays; ++d) {
        o.seed = static_cast<uint64_t>(100 + d);
        if (!daylog::WriteDayLog(LogDataDir + fromToName(d), o)) return 1;
    }

    // One name per size: the ratio reporter keys its figures by name.
    for (int i = 0; i < 3; ++i) {
        benchmark::RegisterBenchmark(("BM_LoadDay_" + std::to_string(i)).c_str(), BM_LoadDay, i)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PlainRead_" + std::to_string(i)).c_str(), BM_PlainRead, i)
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int i = 0; i < 3; ++i)
        printRatio(reporter, gFiles[i].label, "BM_LoadDay_" + std::to_string(i), "BM_PlainRead_" + std::to_string(i));
    printRatio(reporter, "from-to 31 days of 10 MB", "BM_FromTo31Days", "BM_FromTo31DaysPlainRead");
    printPeakMemory(argv[0]);
    InstallDayFilter(nullptr);
    benchmark::Shutdown();
    return 0;
}
