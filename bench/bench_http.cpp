// The HTTP data server's data.xml answers for a 40 MB day file, over loopback: the whole file in
// one answer (time and peak memory beside reading the file); blocks of 64 KB and 1 MB against a
// minimal HTTP server that sends the very bytes of the same answer to the same client, the two
// asked in turns (the median of each and their ratio, goal at least 0.8); the requests per
// second of 10 concurrent clients; and how long another client waits for its answer while a
// flood of 20,000 connections from 2,000 addresses sends half requests and holds on.
#include "BenchFolders.h"
#include "collector/services/udmCoreHttpSrv.h"
#include "common/uCoreSet.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "tests/support/LoopbackClient.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int64_t kDayBytes = 40ll << 20;
const char* const kDay = "Log240315.tvkd";

struct Env {
    QTemporaryDir dir{QDir::tempPath() + "/velkaro-bench-http-XXXXXX"};
    std::unique_ptr<TdmCoreHttpSrv> srv;
    int port = 0;
    int64_t daySize = 0;
    QString dayPath;
};

Env& env() {
    static Env* e = [] {
        auto* e = new Env;
        BenchFoldersIn(e->dir.path());
        QDir().mkpath(LogDataDir);
        ScrMode = 0;
        // Records as the collector writes them, Czech letters and all.
        std::string day = DayLogHeaderText();
        const std::string rec =
            "\"07:15:02\";\"2\";\"0F\";\"Lis 3\";\"Se\xF8\xEDzen\xED\";\"1\";\"S123\";\"End\";\"17\";\"0\";\r\n";
        day.reserve(static_cast<size_t>(kDayBytes) + rec.size());
        while (static_cast<int64_t>(day.size()) < kDayBytes) day += rec;
        e->dayPath = LogDataDir + kDay;
        QFile f(e->dayPath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(day.data(), static_cast<qint64>(day.size()));
        f.close();
        e->daySize = static_cast<int64_t>(day.size());
        e->srv = std::make_unique<TdmCoreHttpSrv>();
        e->srv->SetPort(0);
        e->srv->SetActive(true);
        e->port = e->srv->Port();
        return e;
    }();
    return *e;
}

// One GET from the given loopback address; the answer's bytes are counted, not kept, so that
// the client's memory does not count as the server's.
int64_t testFetch(int port, const std::string& target, const std::string& from) {
    const int s = testsupport::LoopbackConnect(port, from);
    if (s < 0) return -1;
    const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
    static thread_local char buf[1 << 16];
    int64_t total = 0;
    for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) total += n;
    ::close(s);
    return total;
}

int64_t fetch(const std::string& target, const std::string& from) { return testFetch(env().port, target, from); }

// Every request differs from the one before it: the server ignores an identical request of the
// same address within 50 s.
std::atomic<int64_t> requestNo{0};
std::string nonce() { return "&n=" + std::to_string(requestNo++); }

int64_t statusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + std::strlen(key));
    return -1;
}
double wholePeakMb = -1, wholeRssMb = -1;

void BM_DataXmlWholeFile(benchmark::State& state) {
    env();
    // The peak counter starts again from the present size (Linux: "5" to clear_refs).
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const int64_t before = statusKb("VmRSS:");
    int64_t bytes = 0;
    for (auto _ : state) {
        const int64_t n = fetch("/data.xml?name=" + std::string(kDay) + "&size=-1" + nonce(), "127.0.0.2");
        if (n < env().daySize) {
            state.SkipWithError("short answer");
            break;
        }
        bytes += n;
    }
    const int64_t peak = statusKb("VmHWM:");
    wholePeakMb = (peak - before) / 1024.0;
    wholeRssMb = before / 1024.0;
    state.counters["peak_over_rss_MB"] = wholePeakMb;
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_DataXmlWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ReadFileWhole(benchmark::State& state) {
    const int fd = ::open(QFile::encodeName(env().dayPath).constData(), O_RDONLY | O_CLOEXEC);
    std::string buf(static_cast<size_t>(env().daySize), '\0');
    for (auto _ : state) {
        if (::pread(fd, buf.data(), buf.size(), 0) != static_cast<ssize_t>(buf.size())) state.SkipWithError("read");
        benchmark::DoNotOptimize(buf.data());
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * env().daySize);
}
BENCHMARK(BM_ReadFileWhole)->Unit(benchmark::kMillisecond)->UseRealTime();

// Blocks at offsets that walk through the file.
void dataXmlBlocks(benchmark::State& state, int countKb, const std::string& from) {
    env();
    const int64_t block = countKb * 1024ll;
    int64_t seek = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        const std::string q = "/data.xml?name=" + std::string(kDay) + "&size=-1&signo=0&seek=" + std::to_string(seek) +
                              "&count=" + std::to_string(countKb) + nonce();
        const int64_t n = fetch(q, from);
        if (n <= 0) {
            state.SkipWithError("no answer");
            break;
        }
        bytes += n;
        seek += block;
        if (seek + block > env().daySize) seek = 0;
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations());
}

// A minimal HTTP server on loopback: reads a request up to its blank line and sends the bytes it
// was given, then closes; what any server has to do at the least for the same answer.
class MinimalServer {
public:
    explicit MinimalServer(std::string answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
        const int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 64);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thr_ = std::thread([this] { run(); });
    }
    ~MinimalServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thr_.join();
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    void run() {
        pthread_setname_np(pthread_self(), "MinimalSrv");
        char buf[4096];
        while (!stop_) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string req;
            for (ssize_t n; req.find("\r\n\r\n") == std::string::npos && (n = ::recv(c, buf, sizeof buf, 0)) > 0;)
                req.append(buf, static_cast<size_t>(n));
            for (size_t sent = 0; sent < answer_.size();) {
                const ssize_t n = ::send(c, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }
    std::string answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thr_;
};

// The whole raw answer (status line, headers, body) to one GET.
std::string rawGet(int port, const std::string& target, const std::string& from) {
    const int s = testsupport::LoopbackConnect(port, from);
    if (s < 0) return {};
    const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
    std::string raw;
    char buf[1 << 16];
    for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) raw.append(buf, static_cast<size_t>(n));
    ::close(s);
    return raw;
}

struct TBlockPair {
    double oursMs = 0, minimalMs = 0;  // medians
    double escapeMs = 0;               // counting and escaping the block's bytes alone, in memory
    int64_t bytes = 0;
    int turns = 0;
};

// What the collector must do at the least that the minimal server does not: count and escape the
// block's bytes (the median of many runs, the bytes already in memory).
double escapeAloneMs(int countKb) {
    QFile f(env().dayPath);
    f.open(QIODevice::ReadOnly);
    f.seek(4096);
    const QByteArray block = f.read(countKb * 1024ll);
    const std::string_view bytes(block.constData(), static_cast<size_t>(block.size()));
    std::string out(3 * bytes.size() + kEnCodeCDataSlack, '\0');
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(EnCodeCDataSize(bytes));
        benchmark::DoNotOptimize(EnCodeCDataTo(out.data(), bytes));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The collector's answer to one block request and the minimal server's copy of the same bytes,
// asked in turns by the same client (the order swapped every turn).
TBlockPair blockAgainstMinimal(int countKb, int turns, const std::string& from) {
    TBlockPair r;
    const std::string q = "/data.xml?name=" + std::string(kDay) + "&size=-1&signo=0&seek=4096&count=" +
                          std::to_string(countKb);
    const std::string answer = rawGet(env().port, q + nonce(), from);
    if (answer.find("HTTP/1.1 200") != 0) return r;
    MinimalServer minimal(answer);
    using Clock = std::chrono::steady_clock;
    std::vector<double> ours, plain;
    for (int i = 0; i < turns; ++i) {
        for (int k = 0; k < 2; ++k) {
            const bool oursNow = (k == 0) == (i % 2 == 0);
            const auto t0 = Clock::now();
            const int64_t n = oursNow ? fetch(q + nonce(), from) : testFetch(minimal.port(), "/x", from);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (n != static_cast<int64_t>(answer.size())) return r;
            (oursNow ? ours : plain).push_back(ms);
        }
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    r.oursMs = median(ours);
    r.minimalMs = median(plain);
    r.escapeMs = escapeAloneMs(countKb);
    r.bytes = static_cast<int64_t>(answer.size());
    r.turns = turns;
    return r;
}

// Ten clients, each from its own address, fetching 64 KB blocks: the answers share the data.xml
// lock, so this is the server's rate for a busy floor of reporting programs.
void BM_TenClients64K(benchmark::State& state) {
    dataXmlBlocks(state, 64, "127.0.1." + std::to_string(10 + state.thread_index()));
}
BENCHMARK(BM_TenClients64K)->Threads(10)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same ten clients asking for stat.xml, which takes no file lock.
void BM_TenClientsStat(benchmark::State& state) {
    env();
    const std::string from = "127.0.2." + std::to_string(10 + state.thread_index());
    for (auto _ : state)
        if (fetch("/stat.xml?a=1" + nonce(), from) <= 0) state.SkipWithError("no answer");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TenClientsStat)->Threads(10)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The flood: connections from 127.9.x.y that send the start of a request and hold on; the
// oldest are let go beyond 15,000 open (the descriptors of the process), as a flooder would.
struct TFloodProbe {
    int opened = 0, probes = 0, answered = 0, mostHeld = 0;
    double worstMs = 0;
};

TFloodProbe floodProbe(int total) {
    TFloodProbe r;
    std::atomic<bool> done{false};
    std::atomic<int> opened{0};
    std::thread flood([&] {
        std::vector<int> open;
        for (int i = 0; i < total; ++i) {
            const int s = testsupport::LoopbackConnect(
                env().port, "127.9." + std::to_string(i % 2000 / 250) + "." + std::to_string(1 + i % 250));
            if (s >= 0) {
                ::send(s, "GET /stat.xml?f=", 16, MSG_NOSIGNAL | MSG_DONTWAIT);
                open.push_back(s);
            }
            if (open.size() > 15000) {
                ::close(open.front());
                open.erase(open.begin());
            }
            ++opened;
        }
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (int s : open) ::close(s);
    });
    using Clock = std::chrono::steady_clock;
    // Probes from addresses of their own while the flood comes, and a few once it all holds on.
    for (int tail = 0; tail < 5;) {
        if (opened >= total) ++tail;
        const std::string from = "127.10.0." + std::to_string(1 + r.probes % 250);
        const auto t0 = Clock::now();
        const int64_t n = fetch("/stat.xml?probe=" + std::to_string(r.probes) + nonce(), from);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ++r.probes;
        if (n > 0) ++r.answered;
        r.worstMs = std::max(r.worstMs, ms);
        r.mostHeld = std::max(r.mostHeld, env().srv->Connections());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.opened = opened;
    done = true;
    flood.join();
    return r;
}

void printRatio(const RatioReporter& rep, const char* what, const char* slow, const char* fast) {
    double s, f;
    if (!rep.pair(slow, fast, s, f)) return;
    std::printf("%s: %.3f ms vs %.3f ms, ratio %.1f\n", what, s * 1e3, f * 1e3, s / f);
}

void printRate(const RatioReporter& rep, const char* what, const char* name) {
    auto it = rep.secondsPerIter.find(name);
    if (it == rep.secondsPerIter.end() || it->second <= 0) return;
    std::printf("%s: %.0f requests/s\n", what, 1.0 / it->second);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // "--blocks N [KB]": only the block comparisons (or that of one block size), N times over,
    // for a profile or a spread.
    int blockRounds = 0;
    if (argc >= 3 && std::strcmp(argv[1], "--blocks") == 0) blockRounds = std::max(1, std::atoi(argv[2]));
    if (blockRounds > 0) {
        const int onlyKb = argc >= 4 ? std::atoi(argv[3]) : 0;
        for (int i = 0; i < blockRounds; ++i)
            for (const auto& [kb, turns] : {std::pair{64, 400}, std::pair{1024, 100}}) {
                if (onlyKb && kb != onlyKb) continue;
                const TBlockPair b = blockAgainstMinimal(kb, turns, "127.0.0.5");
                if (b.turns > 0)
                    std::printf("%d KB: collector %.3f ms, minimal %.3f ms, ratio %.2f; escaping alone %.3f ms, best "
                                "ratio %.2f\n",
                                kb, b.oursMs, b.minimalMs, b.minimalMs / b.oursMs, b.escapeMs,
                                b.minimalMs / (b.minimalMs + b.escapeMs));
            }
        env().srv.reset();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "40 MB day file, whole data.xml answer vs reading it", "BM_DataXmlWholeFile",
               "BM_ReadFileWhole");
    if (wholePeakMb >= 0)
        std::printf("whole answer: peak memory %.1f MB above the %.1f MB resident before it (file %.1f MB)\n",
                    wholePeakMb, wholeRssMb, env().daySize / 1048576.0);
    for (const auto& [kb, turns] : {std::pair{64, 400}, std::pair{1024, 100}}) {
        const TBlockPair b = blockAgainstMinimal(kb, turns, "127.0.0.5");
        if (b.turns == 0) {
            std::printf("%d KB block: no answer\n", kb);
            continue;
        }
        std::printf("%d KB block (%lld bytes answered), %d requests each in turns: collector %.3f ms, minimal server "
                    "%.3f ms (medians); ratio %.2f (goal: at least 0.8)\n",
                    kb, static_cast<long long>(b.bytes), b.turns, b.oursMs, b.minimalMs, b.minimalMs / b.oursMs);
        std::printf("  counting and escaping the block alone: %.3f ms, so at best a ratio of %.2f\n", b.escapeMs,
                    b.minimalMs / (b.minimalMs + b.escapeMs));
    }
    printRate(reporter, "10 concurrent clients, 64 KB blocks", "BM_TenClients64K");
    printRate(reporter, "10 concurrent clients, stat.xml", "BM_TenClientsStat");
    const TFloodProbe f = floodProbe(20000);
    std::printf("flood of %d connections from 2000 addresses holding half requests: %d of %d other clients "
                "answered, the longest wait %.1f ms (goal: under 1000 ms); the server held at most %d connections\n",
                f.opened, f.answered, f.probes, f.worstMs, f.mostHeld);
    env().srv.reset();
    benchmark::Shutdown();
    return 0;
}
