#include "platform/CrashReport.h"

#include "platform/AnsiCodec.h"
#include "platform/Clock.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <new>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace plat {
namespace {

constexpr size_t kPathMax = 4096;
constexpr int kFrames = 48;

// Two buffers for the folder: a change writes the one not in use, then switches, so that a
// handler never reads a half-written path.
char folders[2][kPathMax];
std::atomic<int> folderIdx{-1};
char prefix[64];
char suffix[32];
// What the handlers write, in the 8-bit code page; filled once at the install.
std::string tSignal, tAddress, tSender, tThread, tTerminate, tException, tOutOfMemory;
// The executable's addresses, for the offsets of the frames that lie there (from its load
// address, as addr2line takes them).
uintptr_t exeBias = 0, exeBegin = 0, exeEnd = 0;
// The first cause is written; a second (abort after terminate, another thread's fault at the
// same moment) adds nothing.
std::atomic<bool> causeWritten{false};
std::atomic<int64_t> lastOutOfMemorySec{-1};
std::atomic<bool> installed{false};

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

const char* signalName(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGABRT: return "SIGABRT";
        default: return "?";
    }
}

// A line built without allocating.
struct Line {
    char b[1024];
    size_t n = 0;
    void add(const char* s, size_t len) {
        if (len > sizeof b - n) len = sizeof b - n;
        std::memcpy(b + n, s, len);
        n += len;
    }
    void add(const char* s) { add(s, std::strlen(s)); }
    void add(const std::string& s) { add(s.data(), s.size()); }
    void dec(uint64_t v, int width = 1) {
        char t[24];
        int k = 0;
        do {
            t[k++] = char('0' + v % 10);
            v /= 10;
        } while (v || k < width);
        while (k) add(&t[--k], 1);
    }
    void hex(uint64_t v) {
        add("0x");
        char t[16];
        int k = 0;
        do {
            t[k++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        while (k) add(&t[--k], 1);
    }
};

// Local civil time from the system clock and the offset the clock saw last.
void localNow(int& y, int& mo, int& d, int& h, int& mi, int& s) {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t t = int64_t(ts.tv_sec) + LocalUtcOffsetSec();
    int64_t days = t / 86400, secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    h = int(secs / 3600);
    mi = int(secs / 60 % 60);
    s = int(secs % 60);
    // Days since 1970-01-01 to the civil date (proleptic Gregorian).
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    mo = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (mo <= 2 ? 1 : 0));
}

int openLog(Line& stamp) {
    const int idx = folderIdx.load();
    if (idx < 0) return -1;
    int y, mo, d, h, mi, s;
    localNow(y, mo, d, h, mi, s);
    Line path;
    path.add(folders[idx]);
    path.add(prefix);
    path.dec(uint64_t(y % 100), 2);
    path.dec(uint64_t(mo), 2);
    path.dec(uint64_t(d), 2);
    path.add(suffix);
    path.b[path.n < sizeof path.b ? path.n : sizeof path.b - 1] = '\0';
    stamp.dec(uint64_t(h), 2);
    stamp.add(":");
    stamp.dec(uint64_t(mi), 2);
    stamp.add(":");
    stamp.dec(uint64_t(s), 2);
    stamp.add(" ");
    return ::open(path.b, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) return;
        p += w;
        n -= size_t(w);
    }
}

// The cause, then the thread's return addresses, each a line of its own.
void writeCause(const Line& text, bool frames) {
    Line stamp;
    const int fd = openLog(stamp);
    if (fd < 0) return;
    Line first = stamp;
    first.add(text.b, text.n);
    first.add("\r\n");
    writeAll(fd, first.b, first.n);
    if (frames) {
        void* addr[kFrames];
        const int n = ::backtrace(addr, kFrames);
        for (int i = 0; i < n; ++i) {
            Line l = stamp;
            l.add("  #");
            l.dec(uint64_t(i));
            l.add(" ");
            const uintptr_t a = reinterpret_cast<uintptr_t>(addr[i]);
            l.hex(a);
            if (a >= exeBegin && a < exeEnd) {
                l.add(" (+");
                l.hex(a - exeBias);
                l.add(")");
            }
            l.add("\r\n");
            writeAll(fd, l.b, l.n);
        }
    }
    ::fdatasync(fd);
    ::close(fd);
}

void threadName(Line& l) {
    char name[17] = {};
    if (::prctl(PR_GET_NAME, name, 0, 0, 0) == 0) {
        l.add(tThread);
        l.add("\"");
        l.add(name);
        l.add("\"");
    }
}

void onFatalSignal(int sig, siginfo_t* info, void*) {
    const int saved = errno;
    if (!causeWritten.exchange(true)) {
        Line l;
        l.add(tSignal);
        l.dec(uint64_t(sig));
        l.add(" (");
        l.add(signalName(sig));
        l.add(")");
        if (info && info->si_code <= 0) {  // sent: kill, raise, abort
            l.add(tSender);
            l.dec(uint64_t(info->si_pid));
        } else if (info && sig != SIGABRT) {
            l.add(tAddress);
            l.hex(reinterpret_cast<uintptr_t>(info->si_addr));
        }
        threadName(l);
        writeCause(l, true);
    }
    // Its default course: the handler was reset on entry, the signal is blocked until the
    // return, and then ends the process (a fault comes back at once by itself).
    ::raise(sig);
    errno = saved;
}

void onTerminate() {
    if (!causeWritten.exchange(true)) {
        Line l;
        l.add(tTerminate);
        if (std::exception_ptr e = std::current_exception()) {
            l.add(tException);
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                l.add(x.what());
            } catch (...) {
                l.add("?");
            }
        }
        threadName(l);
        writeCause(l, true);
    }
    std::abort();
}

// Memory ran out: said once a second at most, then the failure takes its usual course.
void onOutOfMemory() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    if (lastOutOfMemorySec.exchange(ts.tv_sec) != ts.tv_sec) {
        Line l;
        l.add(tOutOfMemory);
        threadName(l);
        writeCause(l, false);
    }
    throw std::bad_alloc();
}

int findExecutable(dl_phdr_info* info, size_t, void*) {
    // The first object is the program itself.
    uintptr_t lo = UINTPTR_MAX, hi = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        lo = std::min<uintptr_t>(lo, info->dlpi_addr + ph.p_vaddr);
        hi = std::max<uintptr_t>(hi, info->dlpi_addr + ph.p_vaddr + ph.p_memsz);
    }
    if (lo < hi) {
        exeBias = info->dlpi_addr;
        exeBegin = lo;
        exeEnd = hi;
    }
    return 1;
}

void copyText(char* to, size_t size, const char* from) {
    std::strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

}  // namespace

void SetCrashReportFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (path.size() + 1 > int(kPathMax)) return;
    const int idx = folderIdx.load();
    if (idx >= 0 && path == folders[idx]) return;
    const int next = idx == 0 ? 1 : 0;
    copyText(folders[next], kPathMax, path.constData());
    folderIdx.store(next);
}

void InstallCrashReport(const QString& folder, const char* filePrefix, const char* fileSuffix, const CrashTexts& texts) {
    SetCrashReportFolder(folder);
    if (installed.exchange(true)) return;
    copyText(prefix, sizeof prefix, filePrefix);
    copyText(suffix, sizeof suffix, fileSuffix);
    tSignal = WideToAnsi(texts.signal);
    tAddress = WideToAnsi(texts.address);
    tSender = WideToAnsi(texts.sender);
    tThread = WideToAnsi(texts.thread);
    tTerminate = WideToAnsi(texts.terminate);
    tException = WideToAnsi(texts.exception);
    tOutOfMemory = WideToAnsi(texts.outOfMemory);
    ::dl_iterate_phdr(findExecutable, nullptr);
    // The first backtrace loads the unwinder; a handler must not be the one that does.
    void* warm[2];
    ::backtrace(warm, 2);
    SystemClock().now();  // the offset to UTC is known before any end

    // The main thread's own stack may be what ran out: its handler runs on a stack of its own.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ::sigaltstack(&ss, nullptr);
    for (int sig : kFatalSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = onFatalSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
        ::sigaction(sig, &sa, nullptr);
    }
    std::set_terminate(onTerminate);
    std::set_new_handler(onOutOfMemory);
}

}  // namespace plat
