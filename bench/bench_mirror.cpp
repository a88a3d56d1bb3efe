// Tarvex's mirror of a running collector over loopback: 31 days of 10 MB day files fetched by
// the scheduler and the fetch thread (list, then each file whole, parsed and merged) against a
// plain HTTP download of the same files' bytes from the same server, as bytes per second and
// their ratio; then the steady-state cost of following today's file, one incremental fetch of a
// minute's new records at a time, as the client's CPU time per hour.
#include "DayLogGen.h"
#include "platform/HttpGet.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/SpecialDirs.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/data/uWebThread.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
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

int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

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
        const int http = freePort();
        auto ini = [](const QString& path, const std::string& text) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(text.data(), qint64(text.size()));
        };
        ini(cfg + "Ambrel.ini", "[Folders]\r\nLogDirModeStr=Common\r\nCoreDirSel=" + cfg.toStdString() +
                                    "\r\nCoreDirOwn=" + cfg.toStdString() + "\r\n");
        ini(cfg + "Kordel.ini", "[Glob]\r\nRunMonAuto=1\r\nHttpPort=" + std::to_string(http) + "\r\nInspPort=" +
                                    std::to_string(freePort()) + "\r\nDataToDB=0\r\n");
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
BENCHMARK(BM_Mirror31Days)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int gPlainRound = 0;
void BM_PlainDownload31Days(benchmark::State& state) {
    if (!collector().ok) return state.SkipWithError("the collector does not answer");
    int64_t got = 0;
    for (auto _ : state) {
        for (int i = 0; i < kDays; ++i) {
            // The served file as it lies in the collector's configuration folder, through the
            // same libcurl transfer the fetch uses.
            const AnsiString body =
                InetGetUrl(collector().base + "Data/" + dayName(i) + "?round=" + QString::number(gPlainRound));
            if (body.rfind("Status:", 0) != 0) got += int64_t(body.size());
        }
        ++gPlainRound;
    }
    if (got != state.iterations() * collector().bytes) state.SkipWithError("a plain download came short");
    state.SetBytesProcessed(got);
}
BENCHMARK(BM_PlainDownload31Days)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
        std::printf("31 days of 10 MB: mirror %.1f MB/s vs plain download %.1f MB/s, time ratio %.2f\n", mb / mirror,
                    mb / plain, mirror / plain);
    }
    gCollector.reset();
    benchmark::Shutdown();
    return 0;
}
