// Restarts of a collector whose ticks stop: the supervision (link, 300 ms step, process control)
// watches a real child process (tools/fake-collector serving the supervision port); each cycle
// stops the child with SIGSTOP right after its first good ticks, and measures the supervisor's
// time from that last tick to the first tick of the collector started in its place. The Part's
// own deadlines for that road add up to 15.8 s (1.8 s until a tick counts as missing, 5 s before
// the close request, 3 s until the process is ended, 3 s until it is started again, 1 s and 2 s
// before connecting); the ratio shows what the supervision itself adds: the 300 ms step and the
// real start of the process.
//
// Time: the supervisor's clock runs with the real clock while something real is under way (a
// child starting, a connection being made, the first ticks awaited) and jumps to the next pass
// of the 300 ms step after the next deadline while only deadlines are pending, so that 100
// cycles take about a minute instead of half an hour. Every cycle must restart; the program
// fails otherwise.
//
// SUPERVISION_BENCH_CYCLES (default 100) sets the number of cycles.
#include "BenchFolders.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/SpecialDirs.h"
#include "supervision/uInspektorProc.h"
#include "supervision/uInspektorUtils.h"
#include "supervision/udmInspCliSock.h"
#include "supervision/udmInspTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace {

constexpr int64_t kPassMs = 300;
constexpr double kNominalMs = 1800 + 5000 + 3000 + 3000 + 1000 + 2000;

int cycles() {
    const char* s = std::getenv("SUPERVISION_BENCH_CYCLES");
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : 100;
}

int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

int startsLogged(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return static_cast<int>(f.readAll().count('\n'));
}

// The earliest armed deadline the step acts on; MaxDateTime when none.
TDateTime nextDeadline() {
    TDateTime next = MaxDateTime;
    for (TDateTime d : {Inspektor_TickTout, InspSockReConectTime, InspBeforeRestartCoreTime, InspCoreCloseTestTime,
                        InspCoreKillTestTime, InspAfterRestartCoreTime, InspBtwStartInitCoreTime,
                        InspBeforeTickOKCoreTime})
        next = std::min(next, d);
    return next;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    const QString root = tmp.path();
    BenchFoldersIn(root);
    LogDataDir = root + "/Service/";
    qputenv(plat::kEnvRuntimeDir, QFile::encodeName(root + "/run"));
    // A copy of the child of this run alone: the supervision refuses to start a program that runs.
    const QString child = root + "/fake-collector";
    QFile::copy(QString(VELKARO_BENCH_BINARY_DIR) + "/tools/fake-collector/fake-collector", child);
    const QString starts = root + "/starts.txt";
    const int port = freePort();
    qputenv("VELKARO_FAKE_CORE", QString("class=TfMainCoreServer;port=%1;log=%2").arg(port).arg(starts).toLocal8Bit());

    plat::ManualClock clock(EncodeDateTime(2024, 3, 15, 7, 0, 0, 0));
    plat::ScopedClock scoped(clock);
    Inspektor_ResetState();
    InspIsService = true;
    InspIfCoreNotRunThenRestart = true;
    CoreAppName = "QuillonServer";
    InspIpAdr = "127.0.0.1";
    InspCliPort = port;
    InspStartQuillonOrSrvPath = child;
    ProgUserName = plat::ProcessUserName();
    TdmInspCliSock sock;
    if (!Inspektor_Init()) {
        std::fprintf(stderr, "the first collector did not start (see %s)\n", ServiceLogPath().toLocal8Bit().constData());
        return 1;
    }

    const int wanted = cycles();
    std::vector<double> restartMs, realMs;
    TDateTime lastTick = -1, lastPass = Now();
    pid_t current = CoreProcessInfo.dwProcessId, stopped = 0;
    int spawned = 1;
    QElapsedTimer real;
    real.start();
    int64_t realAtLastStep = 0, realStartOfChild = 0;

    while (static_cast<int>(restartMs.size()) < wanted && real.elapsed() < 30LL * 60 * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (CoreProcessInfo.dwProcessId != current) {  // the supervision started another collector
            current = CoreProcessInfo.dwProcessId;
            ++spawned;
            realStartOfChild = real.elapsed();
        }
        // Something real under way: the supervisor's clock follows the real one.
        const bool realWork = startsLogged(starts) < spawned || sock.Connecting() ||
                              InspBeforeTickOKCoreTime != MaxDateTime;
        const int64_t realNow = real.elapsed();
        if (realWork) {
            clock.advanceMs(realNow - realAtLastStep);
        } else {
            // Only deadlines pending: on to the first pass of the step after the next one.
            const TDateTime next = nextDeadline();
            const int64_t ahead = next == MaxDateTime ? kPassMs : MilliSecondsBetweenSigned(lastPass, next) + 1;
            const int64_t passes = std::max<int64_t>(1, (ahead + kPassMs - 1) / kPassMs);
            clock.set(IncMilliSecond(lastPass, passes * kPassMs));
        }
        realAtLastStep = realNow;
        if (MilliSecondsBetweenSigned(lastPass, Now()) >= kPassMs) {
            lastPass = Now();
            InspTimerProc();
        }
        // A new collector ticks in order: the end of a cycle and the start of the next.
        if (Inspektor_TickOK && current != stopped) {
            if (stopped != 0) {
                restartMs.push_back(static_cast<double>(MilliSecondsBetweenSigned(lastTick, Now())));
                realMs.push_back(static_cast<double>(real.elapsed() - realStartOfChild));
                if (plat::ProcessRunning(stopped)) {
                    std::fprintf(stderr, "cycle %zu: the stopped collector %d still runs\n", restartMs.size(),
                                 static_cast<int>(stopped));
                    return 1;
                }
            }
            stopped = current;
            ::kill(stopped, SIGSTOP);
            lastTick = Now();
        }
        if (!Inspektor_FatalErrStr.isEmpty()) {
            std::fprintf(stderr, "fatal: %s\n", Inspektor_FatalErrStr.toLocal8Bit().constData());
            break;
        }
    }
    if (CoreProcessInfo.dwProcessId > 0) plat::KillProcess(CoreProcessInfo.dwProcessId);
    if (std::getenv("SUPERVISION_BENCH_LOG")) {
        QFile f(ServiceLogPath());
        if (f.open(QIODevice::ReadOnly)) std::fwrite(f.readAll().constData(), 1, static_cast<size_t>(f.size()), stdout);
    }

    const size_t n = restartMs.size();
    if (static_cast<int>(n) < wanted) {
        std::fprintf(stderr, "only %zu of %d cycles restarted (log: %s)\n", n, wanted,
                     ServiceLogPath().toLocal8Bit().constData());
        tmp.setAutoRemove(false);
        return 1;
    }
    std::vector<double> sorted = restartMs;
    std::sort(sorted.begin(), sorted.end());
    const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(n);
    const double realMean = realMs.empty() ? 0 : std::accumulate(realMs.begin(), realMs.end(), 0.0) / realMs.size();
    std::printf("restarts of a collector whose ticks stopped: %zu cycles, every one restarted\n", n);
    std::printf("  last tick -> first tick of the new collector (supervisor's time):\n");
    std::printf("    mean %.0f ms, min %.0f ms, median %.0f ms, max %.0f ms\n", mean, sorted.front(), sorted[n / 2],
                sorted.back());
    std::printf("  the deadlines of that road: %.0f ms\n", kNominalMs);
    std::printf("  ratio mean / deadlines: %.3f (max / deadlines: %.3f)\n", mean / kNominalMs, sorted.back() / kNominalMs);
    std::printf("  real time from the start of the new process to its first ticks: mean %.0f ms\n", realMean);
    return 0;
}
