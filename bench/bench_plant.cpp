// The collector at the size of a large plant, as a whole program: QuillonServer of the build
// against 1000 and then 5000 fresh Pivex modules of tools/varnel-sim on loopback addresses (no
// product id or serial number in Kordel.ini yet, so the first identification writes them).
// For each size:
//   - the first connects: from the program's start until every device is identified (its
//     "connected" module message in the day log), against 60 s;
//   - the minute passes: for whole minutes after that, how many workplaces the pass read and
//     the second of the minute of its last counter record, against the 10 s the pass has;
//   - the CPU time of the collector process over those minutes (devices idle), in % of a core,
//     and its resident memory; the growth from 1000 to 5000 workplaces beside 5 (linear).
// Then the start of a configuration listing 100,000 workplaces (devices that refuse): the time
// from SIGTERM, sent while the start runs, to the end of the process, beside the same for a
// configuration without workplaces.
//
// PLANT_SIZES (default "1000,5000"), PLANT_MINUTES (default 2) and PLANT_BIG (default 100000,
// 0 leaves that case out) change the run; PLANT_COLLECTOR names another QuillonServer to run. The simulator's thread is not counted.
#include "VarnelSim.h"
#include "common/uLogFiles.h"
#include "platform/AnsiCodec.h"
#include "platform/ProcessLimits.h"
#include "platform/SpecialDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

std::vector<int> sizesFromEnv() {
    const char* s = std::getenv("PLANT_SIZES");
    std::vector<int> out;
    std::stringstream in(s ? s : "1000,5000");
    for (std::string part; std::getline(in, part, ',');)
        if (int n = std::atoi(part.c_str()); n > 0) out.push_back(n);
    return out;
}

int envInt(const char* name, int def) {
    const char* s = std::getenv(name);
    return s && *s ? std::atoi(s) : def;
}

int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

void writeFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), qint64(bytes.size()));
}

std::string deviceHost(int i) {
    return "127." + std::to_string(1 + i / 62500) + "." + std::to_string(1 + (i / 250) % 250) + "." +
           std::to_string(1 + i % 250);
}

// A collector's folders below root and its configuration: `hosts`/`ports` name each device.
struct TPlantConfig {
    QString root, cfg;
    int httpPort = 0, inspPort = 0;

    TPlantConfig(const QString& root_, const std::vector<std::string>& hosts, const std::vector<int>& ports)
        : root(root_), cfg(root_ + "/common/Velkaro/Tarvex/") {
        QDir().mkpath(cfg);
        QDir().mkpath(root + "/local");
        QDir().mkpath(root + "/run");
        QDir().mkpath(root + "/bin");
        httpPort = freePort();
        inspPort = freePort();
        const std::string c = cfg.toStdString();
        writeFile(cfg + "Ambrel.ini", "[Folders]\r\nLogDirModeStr=Common\r\nCoreDirSel=" + c + "\r\nCoreDirOwn=" + c + "\r\n");
        std::string k = "[Glob]\r\nRunMonAuto=1\r\nIpOrMac=1\r\nDataToDB=0\r\nHttpPort=" + std::to_string(httpPort) +
                        "\r\nInspPort=" + std::to_string(inspPort) + "\r\n[ModuleNameList]\r\n";
        k.reserve(hosts.size() * 90);
        for (size_t i = 0; i < hosts.size(); ++i) k += "A" + std::to_string(i) + "=Lis " + std::to_string(i + 1) + "\r\n";
        for (size_t i = 0; i < hosts.size(); ++i)
            k += "[ModulNameCfg - Lis " + std::to_string(i + 1) + "]\r\nSwitchActivity=1\r\nIPAdr=" + hosts[i] +
                 "\r\nEthPort=" + std::to_string(ports[i]) + "\r\n";
        writeFile(cfg + "Kordel.ini", k);
    }
    QString tempDir() const { return cfg + "Temp/"; }
    QString dataDir() const { return cfg + "Data/"; }
};

// QuillonServer of the build, copied into the configuration's bin folder so that its start
// journal lands there.
struct TCollectorProcess {
    QProcess proc;
    QString out;  // what the program printed
    SteadyClock::time_point started;

    explicit TCollectorProcess(const TPlantConfig& c) {
        const QString exe = c.root + "/bin/QuillonServer";
        const char* other = std::getenv("PLANT_COLLECTOR");
        QFile::copy(other && *other ? QString::fromLocal8Bit(other)
                                    : QString(VELKARO_BENCH_BINARY_DIR) + "/collector/console/QuillonServer",
                    exe);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(plat::kEnvCommonAppData, c.root + "/common");
        env.insert(plat::kEnvLocalAppData, c.root + "/local");
        env.insert(plat::kEnvRuntimeDir, c.root + "/run");
        proc.setProcessEnvironment(env);
        proc.setProgram(exe);
        out = c.root + "/collector.out";
        proc.setStandardOutputFile(out);
        proc.setStandardErrorFile(out, QIODevice::Append);
        started = SteadyClock::now();
        proc.start();
        if (!proc.waitForStarted(30000))
            std::printf("  QuillonServer did not start: %s\n", proc.errorString().toLocal8Bit().constData());
    }
    ~TCollectorProcess() { stop(); }
    pid_t pid() const { return pid_t(proc.processId()); }
    // utime + stime of the process, in seconds.
    double cpuSec() const {
        std::ifstream f("/proc/" + std::to_string(pid()) + "/stat");
        std::string s((std::istreambuf_iterator<char>(f)), {});
        const size_t close = s.rfind(')');
        if (close == std::string::npos) return -1;
        std::istringstream rest(s.substr(close + 2));
        std::string field;
        double ut = 0, st = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) ut = std::atof(field.c_str());
            if (i == 15) st = std::atof(field.c_str());
        }
        return (ut + st) / double(sysconf(_SC_CLK_TCK));
    }
    double rssMb() const {
        std::ifstream f("/proc/" + std::to_string(pid()) + "/status");
        for (std::string line; std::getline(f, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
        return -1;
    }
    bool running() const { return proc.state() != QProcess::NotRunning && ::kill(pid(), 0) == 0; }
    // Seconds from SIGTERM to the end of the process; -1 when it had not ended after `limitSec`.
    double termSeconds(int limitSec) {
        const auto t0 = SteadyClock::now();
        proc.terminate();
        if (!proc.waitForFinished(limitSec * 1000)) return -1;
        return std::chrono::duration<double>(SteadyClock::now() - t0).count();
    }
    void stop() {
        if (proc.state() == QProcess::NotRunning) return;
        proc.terminate();
        if (!proc.waitForFinished(60000)) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
};

// What the day log of today says so far: the workplaces that reported their device connected,
// and for each minute the workplaces whose counter 1 the minute pass recorded and the second of
// the last of them. The data-folder file is read on from where the last look ended; the
// temporary file (at most 20 s of records) whole each time.
struct TDayLogWatch {
    QString temp, data;
    int64_t dataPos = 0;
    std::set<std::string> connected;
    struct TMinute {
        std::set<std::string> read;
        int lastSecond = -1;
    };
    std::map<std::string, TMinute> minutes;  // "hh:nn"

    void line(std::string_view l) {
        std::string v[5];
        int n = 0;
        ForEachDayLogValue(l, [&](int i, std::string_view text) {
            if (i < 5) v[i] = std::string(text);
            n = i + 1;
        });
        if (n < 4 || v[0].size() != 8) return;
        if (v[1] == "1" && v[2] == "03") connected.insert(v[3]);
        if (v[1] == "3" && v[2] == "60") {
            TMinute& m = minutes[v[0].substr(0, 5)];
            m.read.insert(v[3]);
            m.lastSecond = std::max(m.lastSecond, std::atoi(v[0].c_str() + 6));
        }
    }
    void block(const std::string& bytes) {
        const size_t end = bytes.rfind("\r\n");
        if (end == std::string::npos) return;
        ForEachDayLogLine(std::string_view(bytes).substr(0, end + 2), [&](std::string_view l) { line(l); });
    }
    void look() {
        {
            QFile f(data);
            if (f.open(QIODevice::ReadOnly) && f.size() > dataPos) {
                f.seek(dataPos);
                const QByteArray b = f.readAll();
                const std::string s(b.constData(), size_t(b.size()));
                const size_t end = s.rfind("\r\n");
                if (end != std::string::npos) {
                    block(s.substr(0, end + 2));
                    dataPos += int64_t(end + 2);
                }
            }
        }
        QFile f(temp);
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray b = f.readAll();
            block(std::string(b.constData(), size_t(b.size())));
        }
    }
};

std::string minuteText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return buf;
}

// Sleeps until the next whole minute of the wall clock; returns that minute.
std::time_t sleepToMinute() {
    const std::time_t next = (std::time(nullptr) / 60 + 1) * 60;
    while (std::time(nullptr) < next) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return next;
}

struct TPlantFigures {
    int workplaces = 0;
    int identified = 0;
    double connectSec = -1;  // -1: not all within five minutes
    std::vector<std::pair<std::string, TDayLogWatch::TMinute>> passes;
    double cpuPercent = -1;
    double rssMb = -1;
};

TPlantFigures runPlant(int n, int minutes, const QString& scratch) {
    TPlantFigures f;
    f.workplaces = n;
    varnelsim::Simulator sim;
    std::vector<std::string> hosts;
    std::vector<int> ports;
    for (int i = 0; i < n; ++i) {
        varnelsim::DeviceConfig c;
        c.host = deviceHost(i);
        // One port on many addresses: ports chosen by the system would take thousands of them,
        // among them the one the collector's servers are to listen on.
        c.port = 10001;
        c.kind = varnelsim::DeviceKind::Pivex;
        c.serial = uint16_t(1 + i % 65000);
        std::string err;
        if (sim.addDevice(c, &err) < 0 && (c.port = 0, sim.addDevice(c, &err) < 0)) {
            std::fprintf(stderr, "device %d: %s\n", i, err.c_str());
            return f;
        }
        hosts.push_back(sim.host(i));
        ports.push_back(sim.port(i));
    }
    if (!sim.start()) return f;
    const TPlantConfig cfg(scratch + "/plant" + QString::number(n), hosts, ports);
    TDayLogWatch watch;
    {
        const QString day = "Log" + QString::fromStdString([] {
                                char b[8];
                                const std::time_t t = std::time(nullptr);
                                std::tm tm{};
                                localtime_r(&t, &tm);
                                std::strftime(b, sizeof b, "%y%m%d", &tm);
                                return std::string(b);
                            }()) + ".tvkd";
        watch.temp = cfg.tempDir() + day;
        watch.data = cfg.dataDir() + day;
    }
    TCollectorProcess core(cfg);
    // First connects, up to five minutes.
    while (core.running() && SteadyClock::now() - core.started < std::chrono::minutes(5)) {
        watch.look();
        if (int(watch.connected.size()) >= n) {
            f.connectSec = std::chrono::duration<double>(SteadyClock::now() - core.started).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    f.identified = int(watch.connected.size());
    if (!core.running()) {
        QFile o(core.out);
        o.open(QIODevice::ReadOnly);
        const QByteArray text = o.readAll();
        std::printf("  the collector ended (exit %d), its last output:\n%s\n", core.proc.exitCode(),
                    text.right(2000).constData());
    }
    std::printf("  %d workplaces: %d identified after %.1f s\n", n, f.identified,
                std::chrono::duration<double>(SteadyClock::now() - core.started).count());
    std::fflush(stdout);
    if (!core.running()) return f;
    // Whole minutes of idle devices: the CPU from one minute's start to another's, the passes
    // of those minutes once the next pass has begun.
    std::time_t first = sleepToMinute();
    const double cpu0 = core.cpuSec();
    const auto t0 = SteadyClock::now();
    std::time_t last = first;
    for (int m = 0; m < minutes; ++m) last = sleepToMinute();
    const double cpu1 = core.cpuSec();
    f.cpuPercent = (cpu1 - cpu0) / std::chrono::duration<double>(SteadyClock::now() - t0).count() * 100.0;
    f.rssMb = core.rssMb();
    std::this_thread::sleep_for(std::chrono::seconds(25));  // the pass of `last` moved to the data folder
    watch.look();
    for (std::time_t t = first; t <= last; t += 60) f.passes.emplace_back(minuteText(t), watch.minutes[minuteText(t)]);
    return f;
}

// SIGTERM while the start of a configuration of n workplaces runs (n = 0: an idle program).
double termDuringStart(int n, const QString& scratch) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const int port = closed.serverPort();
    closed.close();  // devices that refuse
    std::vector<std::string> hosts;
    std::vector<int> ports;
    for (int i = 0; i < n; ++i) {
        hosts.push_back(deviceHost(i));
        ports.push_back(port);
    }
    const TPlantConfig cfg(scratch + "/start" + QString::number(n), hosts, ports);
    TCollectorProcess core(cfg);
    // Well inside the start: the program has read its settings and is working on the list.
    std::this_thread::sleep_for(std::chrono::seconds(8));
    if (!core.running()) return -2;
    return core.termSeconds(600);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    plat::RaiseOpenFileLimit();  // the simulator's listeners and connections
    QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    const int minutes = std::max(1, envInt("PLANT_MINUTES", 2));
    double load[3] = {};
    if (getloadavg(load, 3) > 0) std::printf("machine load at the start: %.1f %.1f %.1f\n", load[0], load[1], load[2]);

    std::vector<TPlantFigures> runs;
    for (int n : sizesFromEnv()) {
        runs.push_back(runPlant(n, minutes, dir.path()));
        const TPlantFigures& f = runs.back();
        if (f.cpuPercent < 0) {
            std::printf("%d workplaces: the collector ended early\n", n);
            continue;
        }
        if (f.connectSec < 0)
            std::printf("%d workplaces: first connects: %d of them after 300 s; then", n, f.identified);
        else
            std::printf("%d workplaces: first connects %.1f s = %.2f of 60 s;", n, f.connectSec, f.connectSec / 60.0);
        std::printf(" collector CPU %.2f %% of a core with idle devices, %.0f MB resident\n", f.cpuPercent, f.rssMb);
        for (const auto& [minute, p] : f.passes)
            std::printf("  minute pass %s: %zu of %d workplaces read, last at second %d = %.2f of 10 s\n", minute.c_str(),
                        p.read.size(), n, p.lastSecond, (p.lastSecond + 1) / 10.0);
        std::fflush(stdout);
    }
    if (runs.size() >= 2 && runs.front().cpuPercent > 0 && runs.back().cpuPercent > 0)
        std::printf("growth from %d to %d workplaces: CPU x%.2f (linear: x%.1f)\n", runs.front().workplaces,
                    runs.back().workplaces, runs.back().cpuPercent / runs.front().cpuPercent,
                    double(runs.back().workplaces) / runs.front().workplaces);

    if (const int big = envInt("PLANT_BIG", 100000); big > 0) {
        const double idle = termDuringStart(0, dir.path());
        const double start = termDuringStart(big, dir.path());
        if (idle < 0 || start < 0)
            std::printf("SIGTERM during the start: the program %s\n",
                        idle == -2 || start == -2 ? "ended before the signal" : "did not end within 600 s");
        else
            std::printf("SIGTERM 8 s into the start: %d workplaces end after %.2f s, none after %.2f s, ratio %.1f\n",
                        big, start, idle, start / idle);
    }
    if (getloadavg(load, 3) > 0) std::printf("machine load at the end: %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    return 0;
}
