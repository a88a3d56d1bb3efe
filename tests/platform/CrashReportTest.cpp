#include "platform/CrashReport.h"
#include "platform/AnsiCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

plat::CrashTexts texts() {
    plat::CrashTexts t;
    t.signal = QString::fromUtf8("Konec: signál ");
    t.address = ", adresa ";
    t.sender = ", od ";
    t.thread = QString::fromUtf8(", vlákno ");
    t.terminate = "Konec: std::terminate";
    t.exception = QString::fromUtf8(", výjimka: ");
    t.outOfMemory = QString::fromUtf8("Nedostatek paměti");
    return t;
}

// Everything the crash report wrote into the folder.
std::string logsIn(const QString& folder) {
    std::string all;
    for (const QString& name : QDir(folder).entryList({"ErrLog_*.txt"}, QDir::Files)) {
        QFile f(folder + name);
        f.open(QIODevice::ReadOnly);
        all += f.readAll().toStdString();
    }
    return all;
}

void throwUncaught() { throw std::runtime_error("disk gone"); }

char* volatile gKept = nullptr;

void exhaustMemory() {
    // The address space is capped a little above what the process holds, whatever the system's
    // overcommit setting: a gigabyte more cannot be had.
    rlimit rl{};
    ::getrlimit(RLIMIT_AS, &rl);
    std::ifstream status("/proc/self/status");
    size_t vmKb = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0) vmKb = std::stoul(line.substr(7));
    rl.rlim_cur = (vmKb + 64 * 1024) * 1024;
    ::setrlimit(RLIMIT_AS, &rl);
    gKept = new char[size_t(1) << 30];
}

}  // namespace

// A child process installs the report and ends by each cause; its error log names the cause and
// the addresses of the thread, and the process still ends by the signal the cause gives.
TEST(CrashReport, AnUnexpectedEndLeavesItsCauseInTheErrorLog) {
    struct Case {
        const char* name;
        std::function<void()> end;
        int signal;
        std::vector<std::string> lines;
    } cases[] = {
        {"fault", [] {
             volatile int* volatile p = nullptr;
             *p = 1;
         },
         SIGSEGV, {"Konec: sign\xE1l 11 (SIGSEGV), adresa 0x0, vl\xE1kno \""}},
        {"bus error sent by another process", [] { ::kill(::getpid(), SIGBUS); }, SIGBUS,
         {"Konec: sign\xE1l 7 (SIGBUS), od "}},
        {"exception nobody caught", throwUncaught, SIGABRT,
         {"Konec: std::terminate, v\xFDjimka: disk gone, vl\xE1kno \""}},
        {"memory gone", exhaustMemory, SIGABRT,
         {"Nedostatek pam\xECti, vl\xE1kno \"", "Konec: std::terminate, v\xFDjimka: std::bad_alloc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        // The sanitizer's allocator ends the process itself when memory runs out.
        if (std::string(c.name) == "memory gone") continue;
#endif
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/ErrDir/";
        ASSERT_TRUE(QDir().mkpath(folder));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plat::InstallCrashReport(folder, "ErrLog_", ".txt", texts());
            // On a thread of its own: nothing of the test's frame catches what it raises.
            std::thread(c.end).join();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        const std::string log = logsIn(folder);
        for (const std::string& line : c.lines) EXPECT_NE(log.find(line), std::string::npos) << log;
        // One cause only (the abort after std::terminate adds none), then the frames.
        EXPECT_EQ(log.find("Konec: "), log.rfind("Konec: ")) << log;
        EXPECT_NE(log.find("  #0 0x"), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    }
}
