#pragma once
// A program a test runs beside itself (the collector, a simulator, a test server), started with
// fork and exec rather than QProcess: QProcess starts its child with a memory-sharing clone that
// ThreadSanitizer follows into the child, which spoils its view of every later lock in the test
// program (it then reports locked hand-overs as races).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

class ChildProcess {
public:
    // Pipe: stdout to the test (read, readLine); Merged: stdout and stderr to the test.
    enum class Output { Inherit, Discard, Pipe, Merged };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // A child still running is asked to end and, if it does not within 20 s, killed.
    ~ChildProcess() {
        if (running()) {
            terminate();
            if (!waitFinished(20000)) kill();
        }
        closeInput();
        if (output_ >= 0) ::close(output_);
    }

    // The child's environment is the test's with these changes.
    void setEnv(const QString& name, const QString& value) { env_[name.toStdString()] = value.toStdString(); }
    void unsetEnv(const QString& name) { env_[name.toStdString()] = std::nullopt; }

    // stdin is a pipe the test can close (closeInput) when wantInput, else /dev/null; stderr is
    // the test's own unless merged.
    bool start(const QString& program, const QStringList& args, const QString& workDir = {},
               Output out = Output::Inherit, bool wantInput = false) {
        std::vector<std::string> argv{program.toStdString()};
        for (const QString& a : args) argv.push_back(a.toStdString());
        std::vector<std::string> envv = environment();
        const std::vector<char*> argp = pointers(argv), envp = pointers(envv);
        const std::string dir = workDir.toStdString();
        const bool piped = out == Output::Pipe || out == Output::Merged;
        int in[2] = {-1, -1}, o[2] = {-1, -1};
        if (wantInput && ::pipe2(in, O_CLOEXEC) != 0) return false;
        if (piped && ::pipe2(o, O_CLOEXEC) != 0) return false;
        finished_ = false;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(wantInput ? in[0] : devNull, 0);
            if (piped) ::dup2(o[1], 1);
            if (out == Output::Merged) ::dup2(o[1], 2);
            if (out == Output::Discard) ::dup2(devNull, 1);
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
            ::execve(argp[0], argp.data(), envp.data());
            ::_exit(127);
        }
        if (in[0] >= 0) ::close(in[0]);
        if (o[1] >= 0) ::close(o[1]);
        input_ = in[1];
        output_ = o[0];
        return pid_ > 0;
    }

    pid_t pid() const { return pid_; }
    bool running() {
        if (pid_ <= 0 || finished_) return false;
        reap(WNOHANG);
        return !finished_;
    }
    void signal(int sig) {
        if (running()) ::kill(pid_, sig);
    }
    void terminate() { signal(SIGTERM); }
    void kill() {
        if (running()) ::kill(pid_, SIGKILL);
        reap(0);
    }
    // True once the child has ended within ms.
    bool waitFinished(int ms) {
        if (pid_ <= 0 || finished_) return true;
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            ::poll(&p, 1, ms);
            ::close(pidfd);
            reap(WNOHANG);
        } else {
            reap(0);  // no pidfd on this kernel: wait without a limit
        }
        return finished_;
    }
    // Exit code of a child that ended normally, -1 otherwise.
    int exitCode() const { return finished_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // What the child printed so far, waiting up to ms for the first bytes; empty at its end.
    QByteArray read(int ms) {
        if (output_ < 0) return {};
        pollfd p{output_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return {};
        char buf[4096];
        const ssize_t n = ::read(output_, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, static_cast<int>(n)) : QByteArray();
    }
    // All the output that is there now, without waiting.
    QByteArray readAvailable() {
        QByteArray got;
        for (QByteArray more = read(0); !more.isEmpty(); more = read(0)) got += more;
        return got;
    }
    // Output up to and including the first line end, within ms; what came so far otherwise.
    QByteArray readLine(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        QByteArray got;
        while (!got.contains('\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            const QByteArray more = read(static_cast<int>(left.count()));
            if (more.isEmpty()) break;
            got += more;
        }
        return got;
    }

private:
    std::vector<std::string> environment() const {
        std::vector<std::string> envv;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!env_.count(entry.substr(0, entry.find('=')))) envv.push_back(entry);
        }
        for (const auto& [name, value] : env_)
            if (value) envv.push_back(name + "=" + *value);
        return envv;
    }
    static std::vector<char*> pointers(std::vector<std::string>& texts) {
        std::vector<char*> ptrs;
        for (std::string& t : texts) ptrs.push_back(t.data());
        ptrs.push_back(nullptr);
        return ptrs;
    }
    void reap(int flags) {
        if (pid_ <= 0 || finished_) return;
        if (::waitpid(pid_, &status_, flags) == pid_) finished_ = true;
    }

    std::map<std::string, std::optional<std::string>> env_;
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    int status_ = 0;
    bool finished_ = false;
};

}  // namespace testsupport
