// Cost of the collector's day-log append (AddToTempFile: the lock, the waiting records, opening,
// locking, appending, flushing to disk and closing the file for every record) against keeping
// one descriptor open and only appending with fdatasync: the two alternate record by record, so
// that both meet the same disk at the same moment, and the median of the paired ratios is
// printed. Then many threads at once (as the device threads write a minute pass), whose records
// share flushes, against one writer that appends the same records with one fdatasync per batch
// of one record per thread. Beside it the cost of the CDATA escaping of day files served over
// HTTP against a plain copy of the same bytes.
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <atomic>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string kRecord =
    "\"07:15:02\";\"2\";\"0F\";\"Lis 3\";\"Se\xF8\xEDzen\xED\";\"1\";\"S123\";\"End\";\"17\";\"0\";";

QTemporaryDir& benchDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    return dir;
}

struct TPaired {
    double productUs = 0, plainUs = 0, ratio = 0;  // medians
    int records = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Record by record, in turns (the order swapped every record): the product's append, then the
// plain append of the same line with fdatasync.
TPaired pairedAppends(int records) {
    LogTempDir = benchDir().path() + "/Temp/";
    YYMMDDNow.set("240315");
    QFile::remove(TempDayLogPath());
    const QByteArray plainPath = QFile::encodeName(benchDir().path() + "/plain.tvkd");
    const int fd = ::open(plainPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    TPaired r;
    if (fd < 0) return r;
    const std::string line = kRecord + "\r\n";
    using Clock = std::chrono::steady_clock;
    auto us = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); };
    std::vector<double> product, plain, ratios;
    for (int i = 0; i < records; ++i) {
        double p = 0, q = 0;
        for (int k = 0; k < 2; ++k) {
            const auto t0 = Clock::now();
            if ((k == 0) == (i % 2 == 0)) {
                if (AddToTempFile(kRecord) != dlrWritten) return r;
                p = us(t0, Clock::now());
            } else {
                if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fdatasync(fd) != 0)
                    return r;
                q = us(t0, Clock::now());
            }
        }
        product.push_back(p);
        plain.push_back(q);
        ratios.push_back(p / q);
    }
    ::close(fd);
    r.productUs = median(product);
    r.plainUs = median(plain);
    r.ratio = median(ratios);
    r.records = records;
    return r;
}

struct TManyThreads {
    int threads = 0, records = 0;
    double productSec = 0, plainSec = 0;
    int flushes = 0;
};

std::atomic<int> gFlushes{0};
int countingWriter(std::span<const AnsiString> lines) {
    ++gFlushes;
    return AddLinesToTempFi(lines);
}

// `threads` writers of `each` records at once through AddToTempFile, then one writer of the same
// records in batches of one record per thread, each batch written and fdatasynced.
TManyThreads manyThreads(int threads, int each) {
    LogTempDir = benchDir().path() + "/Temp/";
    YYMMDDNow.set("240315");
    QFile::remove(TempDayLogPath());
    TManyThreads r;
    using Clock = std::chrono::steady_clock;
    gFlushes = 0;
    TempLinesWriter = &countingWriter;
    std::atomic<int> failed{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            ++ready;
            while (!go) std::this_thread::yield();
            for (int i = 0; i < each; ++i)
                if (AddToTempFile(kRecord) != dlrWritten) ++failed;
        });
    while (ready < threads) std::this_thread::yield();
    const auto t0 = Clock::now();
    go = true;
    for (auto& t : pool) t.join();
    r.productSec = std::chrono::duration<double>(Clock::now() - t0).count();
    TempLinesWriter = &AddLinesToTempFi;
    if (failed) return r;
    r.flushes = gFlushes;

    const QByteArray plainPath = QFile::encodeName(benchDir().path() + "/plain-batches.tvkd");
    const int fd = ::open(plainPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return r;
    std::string batch;
    for (int t = 0; t < threads; ++t) batch += kRecord + "\r\n";
    const auto t1 = Clock::now();
    for (int i = 0; i < each; ++i)
        if (::write(fd, batch.data(), batch.size()) != static_cast<ssize_t>(batch.size()) || ::fdatasync(fd) != 0) {
            ::close(fd);
            return r;
        }
    r.plainSec = std::chrono::duration<double>(Clock::now() - t1).count();
    ::close(fd);
    r.threads = threads;
    r.records = threads * each;
    return r;
}

// A day file's worth of records, with the bytes that the escaping has to replace.
const std::string& dayBlock() {
    static const std::string block = [] {
        std::string s;
        while (s.size() < (1u << 20)) s += kRecord + "\r\n";
        s += "]]>[x]\x7F";
        return s;
    }();
    return block;
}

void BM_CDataEnCode(benchmark::State& state) {
    const std::string& in = dayBlock();
    for (auto _ : state) {
        AnsiString out = EnCodeCData(in);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_CDataEnCode)->Unit(benchmark::kMicrosecond);

void BM_CDataMemcpy(benchmark::State& state) {
    const std::string& in = dayBlock();
    for (auto _ : state) {
        std::string out(in.size(), '\0');
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_CDataMemcpy)->Unit(benchmark::kMicrosecond);


void printRatio(const RatioReporter& rep, const char* what, const char* slow, const char* fast) {
    double s, f;
    if (!rep.pair(slow, fast, s, f)) return;
    std::printf("%s: %.0f/s vs %.0f/s, ratio %.2f\n", what, 1.0 / s, 1.0 / f, s / f);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    const TPaired d = pairedAppends(2000);
    if (d.records > 0)
        std::printf("day-log appends, %d records in turns: AddToTempFile %.1f us, append+fdatasync %.1f us "
                    "(medians); median of the paired time ratios %.2f\n",
                    d.records, d.productUs, d.plainUs, d.ratio);
    else
        std::printf("day-log appends: a write failed\n");
    for (int threads : {50, 250}) {
        const TManyThreads m = manyThreads(threads, 20);
        if (m.records == 0) {
            std::printf("%d threads: a write failed\n", threads);
            continue;
        }
        std::printf("%d threads x %d records at once through AddToTempFile: %.0f records/s in %d flushes (%.1f "
                    "records each); one writer, one fdatasync per batch of %d: %.0f records/s; time ratio %.2f\n",
                    m.threads, m.records / m.threads, m.records / m.productSec, m.flushes,
                    double(m.records) / std::max(1, m.flushes), m.threads, m.records / m.plainSec,
                    m.productSec / m.plainSec);
    }
    printRatio(reporter, "1 MiB blocks (EnCodeCData vs memcpy), time ratio", "BM_CDataEnCode", "BM_CDataMemcpy");
    benchmark::Shutdown();
    return 0;
}
