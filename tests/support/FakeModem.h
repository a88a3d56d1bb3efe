#pragma once
// A GSM modem on a pseudo-terminal for the SMS tests: a thread answers the AT dialogue as its
// script says and keeps what it received. The slave side is the port to hand to SendSMS.
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace testsupport {

// What the modem answers; nullptr: it stays silent, and the clock moves past any wait.
struct ModemScript {
    const char* at = "OK";
    const char* cmgf = "OK";
    const char* cmgs = "> ";
    const char* send = "+CMGS: 17\r\n\r\nOK";
    bool echo = false;
    // Reads one byte at a time with a pause before each, as a modem thread on a loaded machine
    // would: the bytes after the last command's CR arrive after its caller is done.
    bool slow = false;
};

class FakeModem {
public:
    FakeModem(plat::ManualClock& clock, ModemScript script) : clock_(clock), script_(script) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        char name[128] = {0};
        if (::ptsname_r(master_, name, sizeof name) != 0) return;
        slave_ = name;
        thread_ = std::thread([this] { run(); });
    }
    ~FakeModem() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) ::close(master_);
    }
    QString slavePath() const { return QString::fromStdString(slave_); }
    std::string received() {
        std::lock_guard<std::mutex> g(m_);
        return rx_;
    }
    // What the modem received, once it has read `expected` (a caller's last bytes may still be on
    // their way to it when the caller returns); after 5 s whatever it has, for the test to show.
    std::string received(const std::string& expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            std::string got = received();
            if (got == expected || std::chrono::steady_clock::now() > deadline) return got;
            std::this_thread::yield();
        }
    }

private:
    void run() {
        auto lastByte = std::chrono::steady_clock::now();
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) {
                // A caller that waits for ever on a stopped clock would hang the suite: after a
                // long quiet spell the time runs out for it, and the test fails instead.
                if (std::chrono::steady_clock::now() - lastByte > std::chrono::seconds(2)) {
                    clock_.advanceMs(60000);
                    lastByte = std::chrono::steady_clock::now();
                }
                continue;
            }
            char buf[256];
            if (script_.slow) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const ssize_t n = ::read(master_, buf, script_.slow ? 1 : sizeof buf);
            if (n <= 0) {  // no terminal side open at the moment
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            lastByte = std::chrono::steady_clock::now();
            for (ssize_t i = 0; i < n; ++i) take(buf[i]);
        }
    }
    void take(char c) {
        {
            std::lock_guard<std::mutex> g(m_);
            rx_ += c;
        }
        if (textMode_) {
            if (c == '\x1A') {
                textMode_ = false;
                reply(script_.send);
            } else if (script_.echo) {
                write(std::string(1, c));
            }
            return;
        }
        if (script_.echo) write(std::string(1, c));
        if (c == '\n' && line_.empty()) return;
        if (c != '\r') {
            line_ += c;
            return;
        }
        const std::string cmd = line_;
        line_.clear();
        if (cmd == "AT") {
            reply(script_.at);
        } else if (cmd == "AT+CMGF=1") {
            reply(script_.cmgf);
        } else if (cmd.rfind("AT+CMGS=", 0) == 0) {
            reply(script_.cmgs);
            textMode_ = script_.cmgs && script_.cmgs[0] == '>';
        } else {
            reply("ERROR");
        }
    }
    void reply(const char* text) {
        if (!text) {
            clock_.advanceMs(10000);
            return;
        }
        write(text[0] == '>' ? std::string("\r\n") + text : std::string("\r\n") + text + "\r\n");
    }
    void write(const std::string& s) {
        if (::write(master_, s.data(), s.size()) < 0) ADD_FAILURE() << "modem write failed";
    }

    plat::ManualClock& clock_;
    ModemScript script_;
    int master_ = -1;
    std::string slave_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::string rx_;
    std::string line_;
    bool textMode_ = false;
};

}  // namespace testsupport
