// Frames per second of the Varnel receive path on a 128 KiB buffer of unsolicited frames:
// cutting frames with GetPacket, and the whole receive pass (reassembly, check, decode,
// dispatch) fed in 8 KiB chunks as the socket delivers them; beside a memchr scan for the frame
// starts of the same buffer, which is what reading the bytes costs at the least.
#include "collector/devices/udmEthVarnCli.h"
#include "collector/devices/uVarnel97.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr size_t kBufferSize = 128 * 1024;
constexpr size_t kChunk = 8 * 1024;

struct Frames {
    std::string bytes;
    int64_t count = 0;
};

// Input-change frames of a module, as it sends them when its inputs flicker.
const Frames& frames() {
    static const Frames f = [] {
        Frames r;
        AnsiString err;
        for (uint8_t sig = 0;; ++sig) {
            const AnsiString one = uVarnel97::Encode(err, 0x31, sig, VarnelAckInputs, std::string(1, static_cast<char>(sig & 7)));
            if (r.bytes.size() + one.size() > kBufferSize) break;
            r.bytes += one;
            ++r.count;
        }
        return r;
    }();
    return f;
}

struct CountingSink : IVarnelAutoTxSink {
    bool AutoTxReceived_e(AnsiString&, const TVarnelFormat97&) override {
        ++count;
        return true;
    }
    int64_t count = 0;
};

void BM_VarnelGetPacket(benchmark::State& state) {
    const Frames& f = frames();
    const std::string_view buf(f.bytes);
    for (auto _ : state) {
        int64_t n = 0;
        size_t pos = 0;
        AnsiString err;
        while (pos < buf.size()) {
            const AnsiString one = uVarnel97::GetPacket(err, buf.substr(pos));
            if (one.empty()) break;
            pos += one.size();
            ++n;
        }
        if (n != f.count) state.SkipWithError("frame count");
    }
    state.SetItemsProcessed(state.iterations() * f.count);
}
BENCHMARK(BM_VarnelGetPacket)->Unit(benchmark::kMicrosecond);

void BM_VarnelReceivePass(benchmark::State& state) {
    const Frames& f = frames();
    auto sink = std::make_shared<CountingSink>();
    TEthVarnCliObj cli;
    cli.SetAutoTxTargets(sink, TVarnelDriverKind::Pivex, nullptr);
    for (auto _ : state) {
        sink->count = 0;
        AnsiString err;
        for (size_t pos = 0; pos < f.bytes.size(); pos += kChunk) cli.DoDataRecive_e(err, f.bytes.substr(pos, kChunk));
        if (sink->count != f.count || !err.empty()) state.SkipWithError("frames lost");
    }
    state.SetItemsProcessed(state.iterations() * f.count);
}
BENCHMARK(BM_VarnelReceivePass)->Unit(benchmark::kMicrosecond);

void BM_VarnelMemchrScan(benchmark::State& state) {
    const Frames& f = frames();
    for (auto _ : state) {
        int64_t n = 0;
        const char* p = f.bytes.data();
        const char* end = p + f.bytes.size();
        while ((p = static_cast<const char*>(std::memchr(p, '*', static_cast<size_t>(end - p)))) != nullptr) {
            ++n;
            ++p;
        }
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * f.count);
}
BENCHMARK(BM_VarnelMemchrScan)->Unit(benchmark::kMicrosecond);


// The speed of a routine as a share of the memchr scan's over the same buffer.
void printRatio(const RatioReporter& rep, const char* what, const char* slow, const char* fast, const char* goal) {
    double s, f;
    if (!rep.pair(slow, fast, s, f)) return;
    const double n = static_cast<double>(frames().count);
    std::printf("%s: %.0f frames/s vs %.0f frames/s, speed ratio %.2f%s\n", what, n / s, n / f, f / s, goal);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%lld frames in %zu bytes\n", static_cast<long long>(frames().count), frames().bytes.size());
    printRatio(reporter, "GetPacket vs memchr scan", "BM_VarnelGetPacket", "BM_VarnelMemchrScan", "");
    printRatio(reporter, "receive pass vs memchr scan", "BM_VarnelReceivePass", "BM_VarnelMemchrScan",
               " (goal: at least 0.25)");
    benchmark::Shutdown();
    return 0;
}
