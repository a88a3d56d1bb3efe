// The XML API server over loopback.
// 1. The stream of a period: 31 day files of 10 MB to one client that reads as fast as it can,
//    the server's step run back to back: record lines per second, beside reading the same files
//    (ratio of the two times); and the rate the collector's 250 ms timer pass allows (one 64 KB
//    block per pass).
// 2. The live feed with 200 workplaces: one 20-second window of records (one per workplace and
//    second) moved from the temporary day file into the data folder, fed to the client and sent:
//    from the start of the move to the client's last line. A device frame's record waits for the
//    next move first (up to 20 s) and then for the next timer pass (up to 250 ms).
#include "BenchFolders.h"
#include "collector/engine/uCoreDataDir.h"
#include "collector/services/udmCoreApiSrv.h"
#include "common/uApiXmlLog.h"
#include "common/uCoreSet.h"
#include "common/uDateTimeUtils.h"
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "tests/support/LoopbackClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string record(int h, int m, int s, int workplace) {
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  "\"%02d:%02d:%02d\";\"3\";\"31\";\"Lis %d\";\"Lisovna\";\"10.0.%d.%d\";\"10001\";\"1\";\"1\";\r\n", h, m,
                  s, workplace, workplace / 250, workplace % 250);
    return buf;
}

// Reads everything the server sends on a thread of its own; counts record lines and notes when
// a line holding `until` has come.
class Reader {
public:
    explicit Reader(int fd) : fd_(fd), thr_([this] { run(); }) {}
    ~Reader() {
        stop_ = true;
        thr_.join();
    }
    void expect(const std::string& text) {
        std::lock_guard g(m_);
        until_ = text;
        seen_ = false;
    }
    bool seen() {
        std::lock_guard g(m_);
        return seen_;
    }
    Clock::time_point seenAt() {
        std::lock_guard g(m_);
        return seenAt_;
    }
    int64_t records() const { return records_; }
    int64_t bytes() const { return bytes_; }

private:
    void run() {
        std::string in;
        std::vector<char> buf(1 << 20);
        while (!stop_) {
            const ssize_t n = ::recv(fd_, buf.data(), buf.size(), MSG_DONTWAIT);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            bytes_ += n;
            in.append(buf.data(), static_cast<size_t>(n));
            size_t p = 0;
            for (size_t e; (e = in.find("\r\n", p)) != std::string::npos; p = e + 2) {
                const std::string_view line(in.data() + p, e - p);
                if (line.find(" LRTP=\"3\"") != std::string_view::npos) ++records_;
                std::lock_guard g(m_);
                if (!until_.empty() && line.find(until_) != std::string_view::npos) {
                    seen_ = true;
                    seenAt_ = Clock::now();
                }
            }
            in.erase(0, p);
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<int64_t> records_{0}, bytes_{0};
    std::mutex m_;
    std::string until_;
    bool seen_ = false;
    Clock::time_point seenAt_;
    std::thread thr_;
};

std::string request(const std::string& attrs) {
    const std::string body = " " + attrs + " />";
    char len[8];
    std::snprintf(len, sizeof len, "%04zu", 10 + 4 + 1 + body.size());
    return "<xml Len=\"" + std::string(len) + "\"" + body + "\r\n";
}

// Runs the server's step and the main loop until the reader has seen its line.
double stepUntilSeen(TdmCoreApiSrv& srv, Reader& reader, int64_t* steps, Clock::time_point t0 = Clock::now()) {
    *steps = 0;
    while (!reader.seen() && secondsSince(t0) < 600) {
        srv.TcpApiSrvProc();
        ++*steps;
        QCoreApplication::processEvents();
    }
    return std::chrono::duration<double>(reader.seenAt() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-api-XXXXXX");
    BenchFoldersIn(dir.path());
    ScrMode = 0;
    ApiSw = true;
    TodayRecTypeLiInit();

    // ---- 31 day files of 10 MB ----
    const int days = argc > 1 ? std::atoi(argv[1]) : 31;
    constexpr int64_t kDayBytes = 10ll << 20;
    const TDateTime first = EncodeDate(2024, 1, 1);
    int64_t fileRecords = 0, fileBytes = 0;
    for (int d = 0; d < days; ++d) {
        std::string day = DayLogHeaderText();
        for (int i = 0; static_cast<int64_t>(day.size()) < kDayBytes; ++i, ++fileRecords)
            day += record((i / 3600) % 24, (i / 60) % 60, i % 60, i % 200);
        fileBytes += static_cast<int64_t>(day.size());
        if (!plat::ReplaceFileAtomic(LogDataDir + DayLogName(first + d), day)) {
            std::fprintf(stderr, "cannot write the day files\n");
            return 1;
        }
    }
    // Reading the same files: each read whole and its lines counted.
    auto t0 = Clock::now();
    int64_t readLines = 0;
    for (int d = 0; d < days; ++d) {
        std::string bytes;
        plat::ReadOnlyFile f(LogDataDir + DayLogName(first + d));
        f.readAll(bytes);
        for (char c : bytes) readLines += c == '\n';
    }
    const double readSec = secondsSince(t0);

    TdmCoreApiSrv srv;
    srv.SetPort(0);
    srv.SetActive(true);
    const int fd = testsupport::LoopbackConnect(srv.Port(), "127.0.0.1");
    if (fd < 0) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    while (srv.Connections() < 1) QCoreApplication::processEvents();
    Reader reader(fd);
    const std::string end = "Konec prov";  // the end message of the request
    reader.expect(end);
    const std::string start = request("ID=\"1\" Type=\"Start\" From=\"2024-01-01 00:00:00\" To=\"" +
                                      std::string(DateTimeToIsoFixedAn(first + days - 1)).substr(0, 10) + " 23:59:59\"");
    ::send(fd, start.data(), start.size(), MSG_NOSIGNAL);
    while (true) {
        QCoreApplication::processEvents();
        std::lock_guard g(aTcpApiLock);
        if (!aTcpApi.empty() && !aTcpApi.front().RecvBuf.empty()) break;
    }
    int64_t steps = 0;
    const double streamSec = stepUntilSeen(srv, reader, &steps);
    const int64_t streamed = reader.records();
    std::printf("Stream of a period: %d day files, %.0f MB, %lld records\n", days, fileBytes / 1048576.0,
                static_cast<long long>(fileRecords));
    std::printf("  streamed %lld record lines (%.0f MB of XML) in %.2f s, %lld steps: %.0f lines/s\n",
                static_cast<long long>(streamed), reader.bytes() / 1048576.0, streamSec,
                static_cast<long long>(steps), streamed / streamSec);
    std::printf("  reading the same files: %.2f s (%.0f lines/s); stream / read time ratio %.1f\n", readSec,
                readLines / readSec, streamSec / readSec);
    std::printf("  at one 64 KB block per 250 ms timer pass the collector streams about %.0f lines/s; "
                "the whole period takes %.0f min\n",
                static_cast<double>(fileRecords) / (fileBytes / 65535.0 * 0.25),
                fileBytes / 65535.0 * 0.25 / 60.0);

    // ---- Live feed, 200 workplaces ----
    constexpr int kWorkplaces = 200, kSeconds = 20;
    const QString name = TodayDayLogName();
    double worst = 0, sum = 0;
    const int rounds = 5;
    for (int round = 0; round < rounds; ++round) {
        std::string window;
        for (int s = 0; s < kSeconds; ++s)
            for (int w = 0; w < kWorkplaces; ++w) window += record(7, round, s, w);
        // The last record of the window is the one whose line is waited for.
        const std::string lastMark = "\"Lis " + std::to_string(kWorkplaces + round) + "\"";
        window += record(7, round, kSeconds - 1, kWorkplaces + round);
        plat::ReplaceFileAtomic(LogTempDir + name, window);
        reader.expect("ModulName=" + lastMark);
        const auto m0 = Clock::now();
        LogTempFileToDataDir(name);
        int64_t n = 0;
        const double sec = stepUntilSeen(srv, reader, &n, m0);
        worst = std::max(worst, sec);
        sum += sec;
    }
    std::printf("Live feed, %d workplaces, %d records per 20 s move: move to the client's last line %.1f ms "
                "on average, %.1f ms at most (%d moves); plus the wait for the move (up to 20 s) and for "
                "the next timer pass (up to 250 ms)\n",
                kWorkplaces, kWorkplaces * kSeconds + 1, sum / rounds * 1000, worst * 1000, rounds);
    ::close(fd);
    return 0;
}
