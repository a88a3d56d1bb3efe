// Cost of the day-log writer, which opens, locks, appends, flushes to disk and closes the file for
// every record, against keeping one descriptor open and only appending and syncing; and the cost
// of the CDATA escaping of day files served over HTTP against a plain copy of the same bytes.
// Each pair runs in the same process so that the printed ratios compare like with like.
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace {

const std::string kRecord =
    "\"07:15:02\";\"2\";\"0F\";\"Lis 3\";\"Se\xF8\xEDzen\xED\";\"1\";\"S123\";\"End\";\"17\";\"0\";";

QTemporaryDir& benchDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    return dir;
}

void BM_DayLogAddLiToTempFi(benchmark::State& state) {
    LogTempDir = benchDir().path() + "/Temp/";
    YYMMDDNow.set("240315");
    QFile::remove(TempDayLogPath());
    for (auto _ : state) {
        if (AddLiToTempFi(kRecord) != dlrWritten) {
            state.SkipWithError("AddLiToTempFi failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DayLogAddLiToTempFi)->Unit(benchmark::kMicrosecond);

void BM_DayLogPlainAppendSync(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(benchDir().path() + "/plain.tvkd");
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("open failed");
        return;
    }
    const std::string line = kRecord + "\r\n";
    for (auto _ : state) {
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fdatasync(fd) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DayLogPlainAppendSync)->Unit(benchmark::kMicrosecond);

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
    printRatio(reporter, "day-log appends (AddLiToTempFi vs append+fdatasync), time ratio", "BM_DayLogAddLiToTempFi",
               "BM_DayLogPlainAppendSync");
    printRatio(reporter, "1 MiB blocks (EnCodeCData vs memcpy), time ratio", "BM_CDataEnCode", "BM_CDataMemcpy");
    benchmark::Shutdown();
    return 0;
}
