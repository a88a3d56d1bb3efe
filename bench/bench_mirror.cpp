// Tarvex's mirror of a running collector over loopback: 31 days of 10 MB day files fetched by
// the scheduler and the fetch thread (list, then each file whole, taken from the answer and
// merged) against downloading the same data.xml answers with the same client, as bytes per
// second and their ratio; then the steady-state cost of following today's file, one
// incremental fetch of a minute's new records at a time, as the client's CPU time per hour.
#include "DayLogGen.h"
#include "platform/HttpGet.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/SpecialDirs.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"
#include "tests/support/Ports.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <ctime>
#include <thread>

namespace {

constexpr int kDays = 31;
constexpr int64_t kDayBytes = 10'000'000;
constexpr int64_t kMinuteBytes = kDayBytes / 1440;  // what a minute adds to such a day

QTemporaryDir& benchDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    return dir;
}
QString root() { return benchDir().path(); }
QString coreData() { return root() + "/common/Velkaro/Tarvex/Data/"; }
QString dayName(int i) { return QString::asprintf("Log2401%02d.tvkd", i + 1); }

struct TCollector {
    QProcess proc;
    QString base;
    int64_t bytes = 0;
    bool ok = false;

    TCollector() {
        const QString cfg = root() + "/common/Velkaro/Tarvex/";
        QDir().mkpath(coreData());
        daylog::TGenOptions opt;
        opt.workplaces = 30;
        opt.inputsPerMinute = daylog::InputsPerMinuteFor(kDayBytes, opt);
        for (int i = 0; i < kDays; ++i) {
            opt.seed = uint64_t(i + 1);
            int64_t size = 0;
            daylog::WriteDayLog(coreData() + dayName(i), opt, nullptr, &size);
            bytes += size;
        }
        // Ports below the range the kernel hands out for port 0: the outgoing connections of
        // programs running beside the bench cannot take them first.
        const int http = testsupport::freeFixedPort();
        auto ini = [](const QString& path, const std::string& text) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text.data(), qint64(text.size()));
        };
        ini(cfg + "Ambrel.ini", "[Folders]\r\nLogDirModeStr=Common\r\nCoreDirSel=" + cfg.toStdString() +
                                    "\r\nCoreDirOwn=" + cfg.toStdString() + "\r\n");
        ini(cfg + "Kordel.ini", "[Glob]\r\nRunMonAuto=1\r\nHttpPort=" + std::to_string(http) + "\r\nInspPort=" +
                                    std::to_string(testsupport::freeFixedPort()) + "\r\nDataToDB=0\r\n");
        QDir().mkpath(root() + "/run");
        qputenv(plat::kEnvCommonAppData, (root() + "/common").toUtf8());
        qputenv(plat::kEnvLocalAppData, (root() + "/local").toUtf8());
        qputenv(plat::kEnvRuntimeDir, (root() + "/run").toUtf8());
        proc.setProgram(QString(VELKARO_BENCH_BINARY_DIR) + "/collector/console/QuillonServer");
        proc.setStandardOutputFile(QProcess::nullDevice());
        proc.start();
        base = QString("http://127.0.0.1:%1/").arg(http);
        for (int probe = 0; probe < 100 && !ok; ++probe) {
            QByteArray body;
            QString err;
            ok = plat::HttpGetBody(base + "data.xml?name=Kordel.ini&size=-1&probe=" + QString::number(probe), body, err, 500,
                             2000);
            if (!ok) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // Every day served once before anything is timed, so that neither side of a ratio meets
        // the files cold.
        for (int i = 0; ok && i < kDays; ++i) InetGetUrl(base + "data.xml?name=" + dayName(i) + "&size=-1&warm=1");
    }
    ~TCollector() {
        proc.terminate();
        if (!proc.waitForFinished(20000)) proc.kill();
    }
};

std::unique_ptr<TCollector> gCollector;
TCollector& collector() {
    if (!gCollector) gCollector = std::make_unique<TCollector>();
    return *gCollector;
}

void mirrorInto(const QString& dir) {
    CfgDirLo = dir + "/";
    LogDataDir = CfgDirLo + "LocalData/";
    LogDataDirNotGet = LogDataDir;
    QDir(CfgDirLo).removeRecursively();
    QDir().mkpath(LogDataDir);
    CmdLiToCore = collector().base;
    FetchBlockMax = 0;
    FetchGlobalsReset();
    FetchSchedulerReset();
    FirstListWanted = false;
}

// The main timer's steps until no kind is wanted, running or finished.
void runScheduler() {
    for (;;) {
        if (!WebThreadRun.load(std::memory_order_acquire)) {
            if (FetchStartWanted) FetchNextStart();
            if (FetchDoneDue.load(std::memory_order_acquire)) FetchDoneProc();
            bool busy = WebThreadRun.load();
            for (auto& s : AnyFeState) busy = busy || s.load() != feIdle;
            if (!busy) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void BM_Mirror31Days(benchmark::State& state) {
    if (!collector().ok) return state.SkipWithError("the collector does not answer");
    for (auto _ : state) {
        state.PauseTiming();
        mirrorInto(root() + "/tarvex");
        state.ResumeTiming();
        AnyFeState[2].store(feWanted);
        FetchStartWanted = true;
        runScheduler();
    }
    int files = 0;
    for (int i = 0; i < kDays; ++i) files += QFile(LogDataDir + dayName(i)).size() > 0;
    if (files != kDays) state.SkipWithError("not every day was mirrored");
    state.SetBytesProcessed(state.iterations() * collector().bytes);
    AlertsFlush();
}
BENCHMARK(BM_Mirror31Days)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int gPlainRound = 0;
// The same data.xml answers the mirror takes (the list, then each day whole) through the same
// libcurl transfer, only kept in memory, on a thread of their own as the fetch thread runs. The
// collector refuses a query it answered less than a minute ago, so each round adds a parameter
// of its own that the collector ignores.
void BM_PlainDownload31Days(benchmark::State& state) {
    if (!collector().ok) return state.SkipWithError("the collector does not answer");
    int64_t got = 0;
    const char* error = nullptr;
    for (auto _ : state) {
        const QString round = "&round=" + QString::number(gPlainRound++);
        int64_t roundBytes = 0;
        std::thread([&] {
            const AnsiString list = InetGetUrl(collector().base + "data.xml?name=logxxxxxx.tvkd&size=-1" + round);
            if (list.rfind("Status:", 0) == 0) error = "the list was refused";
            for (int i = 0; i < kDays && !error; ++i) {
                const AnsiString body =
                    InetGetUrl(collector().base + "data.xml?name=" + dayName(i) + "&size=-1" + round);
                if (body.rfind("Status:", 0) == 0) error = "an answer was refused";
                roundBytes += int64_t(body.size());
            }
        }).join();
        // The answers hold the days encoded: at least their bytes.
        if (!error && roundBytes < collector().bytes) error = "the answers came short";
        if (error) return state.SkipWithError(error);
        got += roundBytes;
    }
    state.SetBytesProcessed(got);
}
BENCHMARK(BM_PlainDownload31Days)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One minute of a followed day: the collector's today file grows by a minute's records and
// one incremental fetch takes them over.
void BM_FollowTodayFetch(benchmark::State& state) {
    if (!collector().ok) return state.SkipWithError("the collector does not answer");
    const QString today = TodayDayLogName();
    {
        daylog::TGenOptions opt;
        opt.workplaces = 30;
        opt.inputsPerMinute = daylog::InputsPerMinuteFor(kDayBytes, opt);
        opt.lastHour = 11;
        daylog::WriteDayLog(coreData() + today, opt);
    }
    mirrorInto(root() + "/follow");
    AnyFeState[0].store(feWanted);
    FetchStartWanted = true;
    runScheduler();  // the whole of today's file once
    std::string minute;
    for (int n = 0; int64_t(minute.size()) < kMinuteBytes; ++n)
        minute += "\"12:00:" + std::to_string(10 + n % 50) + "\";\"3\";\"60\";\"Lis 1\";\"-!-\";\"127.0.0.1\";\"10001\";\"1\";\"3\";\r\n";
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile f(coreData() + today);
        f.open(QIODevice::Append);
        f.write(minute.data(), qint64(minute.size()));
        f.close();
        LastFetchUrl = "*";  // as a minute after the previous fetch
        state.ResumeTiming();
        const double c0 = processCpuSeconds();
        AnyFeState[0].store(feWanted);
        FetchStartWanted = true;
        runScheduler();
        cpu += processCpuSeconds() - c0;
        std::lock_guard g(csFetchHandOver);
        OnlineTextBlock.clear();
    }
    state.counters["cpu_ms_per_fetch"] = 1000.0 * cpu / double(state.iterations());
    state.counters["cpu_s_per_hour"] = 60.0 * cpu / double(state.iterations());
    if (QFile(LogDataDir + today).size() != QFile(coreData() + today).size()) state.SkipWithError("mirror behind");
    AlertsFlush();
}
BENCHMARK(BM_FollowTodayFetch)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double mirror, plain;
    if (reporter.pair("BM_Mirror31Days", "BM_PlainDownload31Days", mirror, plain)) {
        const double mb = double(collector().bytes) / 1e6;
        std::printf("31 days of 10 MB: mirror %.1f MB/s vs downloading the data.xml answers %.1f MB/s, "
                    "the mirror reaches %.3f of the download\n",
                    mb / mirror, mb / plain, plain / mirror);
    }
    gCollector.reset();
    benchmark::Shutdown();
    return 0;
}
