// Text messages through a modem on a pseudo-terminal, answered by a fake modem thread.
#include "common/uCommunicationUtils.h"
#include "common/uSerialPortComm.h"
#include "platform/IniFile.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::CommonFolderTest;

// What the modem answers; nullptr: it stays silent, and the clock moves past any wait.
struct ModemScript {
    const char* at = "OK";
    const char* cmgf = "OK";
    const char* cmgs = "> ";
    const char* send = "+CMGS: 17\r\n\r\nOK";
    bool echo = false;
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
            const ssize_t n = ::read(master_, buf, sizeof buf);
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

class SmsTest : public CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        QDir().mkpath(CfgGlobDirX);
    }
};

std::string Dialogue(const std::string& number, const std::string& text) {
    return "AT\r\nAT+CMGF=1\r\nAT+CMGS=\"" + number + "\"\r" + text + "\x1A";
}
const std::string kUpToPrompt = "AT\r\nAT+CMGF=1\r\nAT+CMGS=\"+420601234567\"\r";

TEST_F(SmsTest, DialogueResults) {
    ModemScript confirmed;
    ModemScript echoing;
    echoing.echo = true;
    ModemScript silent;
    silent.at = nullptr;
    ModemScript atError;
    atError.at = "ERROR";
    ModemScript refusedNumber;
    refusedNumber.cmgs = "+CMS ERROR: 304";
    ModemScript noPrompt;
    noPrompt.cmgs = nullptr;
    ModemScript networkRefused;
    networkRefused.send = "+CMS ERROR: 500";
    ModemScript unconfirmed;
    unconfirmed.send = nullptr;
    ModemScript plainError;
    plainError.send = "ERROR";

    const std::string text200(200, 'x');
    const struct {
        const char* name;
        ModemScript script;
        QString number;
        std::string text;
        int result;
        std::string modemGot;
    } cases[] = {
        {"confirmed", confirmed, "+420601234567", "Stroj 3 stoji", SmsSent, Dialogue("+420601234567", "Stroj 3 stoji")},
        {"number and text cannot carry commands", confirmed, "+420 601-234\"\r\nATD5;",
         "Ahoj\r\nAT+CMGD=1,4\x1A\x1B" "konec", SmsSent, Dialogue("+4206012345", "AhojAT+CMGD=1,4konec")},
        {"long text cut to 160", confirmed, "+420601234567", text200, SmsSent,
         Dialogue("+420601234567", std::string(160, 'x'))},
        {"echoed text that reads ERROR", echoing, "+420601234567", "ERROR", SmsSent,
         Dialogue("+420601234567", "ERROR")},
        {"echoed text that reads OK", echoing, "+420601234567", "OK", SmsSent, Dialogue("+420601234567", "OK")},
        {"modem silent", silent, "+420601234567", "t", SmsNoAnswer, "AT\r\n"},
        {"error to AT", atError, "+420601234567", "t", SmsModemError, "AT\r\n"},
        {"number refused: text not typed", refusedNumber, "+420601234567", "t", SmsModemError, kUpToPrompt},
        {"no prompt: text not typed", noPrompt, "+420601234567", "t", SmsNoAnswer, kUpToPrompt},
        {"network refused", networkRefused, "+420601234567", "t", SmsModemError, Dialogue("+420601234567", "t")},
        {"plain ERROR after the text", plainError, "+420601234567", "t", SmsModemError,
         Dialogue("+420601234567", "t")},
        {"never confirmed", unconfirmed, "+420601234567", "t", SmsNoAnswer, Dialogue("+420601234567", "t")},
    };
    for (const auto& c : cases) {
        FakeModem modem(clock_, c.script);
        ASSERT_FALSE(modem.slavePath().isEmpty());
        EXPECT_EQ(SendSMS(modem.slavePath(), c.number, c.text), c.result) << c.name;
        EXPECT_EQ(modem.received(), c.modemGot) << c.name;
    }
}

TEST_F(SmsTest, ComNumberMappedThroughKordelIni) {
    FakeModem modem(clock_, ModemScript{});
    plat::IniFile ini(CfgGlobDirX + "Kordel.ini");
    ASSERT_TRUE(ini.WriteStringW("SerialPorts", "COM7", modem.slavePath()));
    EXPECT_EQ(SendSMS("COM7", "+420601234567", "x"), SmsSent);
    EXPECT_EQ(modem.received(), Dialogue("+420601234567", "x"));
}

TEST_F(SmsTest, DevicePathOfComValues) {
    plat::IniFile ini(CfgGlobDirX + "Kordel.ini");
    ASSERT_TRUE(ini.WriteString("SerialPorts", "COM2", "\\dev\\ttyUSB1"));
    const struct {
        const char* comport;
        const char* path;
    } cases[] = {
        {"1", "/dev/ttyS0"},       {"COM3", "/dev/ttyS2"}, {"com12", "/dev/ttyS11"},
        {"2", "/dev/ttyUSB1"},     {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"0", ""},                 {"COM", ""},            {"+3", ""},
        {"ttyS0", ""},             {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SerialPortDevicePath(c.comport), QString(c.path)) << c.comport;
}

TEST_F(SmsTest, PortThatDoesNotOpenGivesOne) {
    const QString plainFile = tmp_.file("not-a-tty");
    ASSERT_TRUE(testsupport::writeBytes(plainFile, "keep"));
    for (const QString& port : {QString("/nonexistent/ttyX"), plainFile, QString("bogus")})
        EXPECT_EQ(SendSMS(port, "+420601234567", "x"), SmsNoChannel) << port.toStdString();
    EXPECT_EQ(testsupport::readBytes(plainFile), "keep");
}

TEST_F(SmsTest, WithoutSerialProviderNoPortIsTouched) {
    FakeModem modem(clock_, ModemScript{});
    ASSERT_TRUE(CommProviders().Unregister("SERIAL_PORT"));
    const int result = SendSMS(modem.slavePath(), "+420601234567", "x");
    RegisterSerialPortProvider(CommProviders());
    EXPECT_EQ(result, SmsNoChannel);
    EXPECT_EQ(modem.received(), "");
}

TEST_F(SmsTest, ConcurrentCallsTakeTurns) {
    FakeModem modem(clock_, ModemScript{});
    std::atomic<int> sent{0};
    std::vector<std::thread> callers;
    for (const char* text : {"first", "second", "third"})
        callers.emplace_back([&, text] {
            if (SendSMS(modem.slavePath(), "+420601234567", text) == SmsSent) ++sent;
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(sent, 3);
    // Three whole dialogues, one after another in some order.
    const std::string got = modem.received();
    EXPECT_EQ(got.size(), 3 * Dialogue("+420601234567", "").size() + 5 + 6 + 5);
    for (const char* text : {"first", "second", "third"})
        EXPECT_NE(got.find(Dialogue("+420601234567", text)), std::string::npos) << text;
}

}  // namespace
