// Text messages through a modem on a pseudo-terminal, answered by a fake modem thread.
#include "common/uCommunicationUtils.h"
#include "common/uSerialPortComm.h"
#include "platform/IniFile.h"
#include "tests/support/CommonFixture.h"
#include "tests/support/FakeModem.h"

#include <gtest/gtest.h>

#include <QDir>

#include <atomic>
#include <string>
#include <thread>

namespace {

using testsupport::CommonFolderTest;
using testsupport::FakeModem;
using testsupport::ModemScript;

class SmsTest : public CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        // The folder must exist before a test writes Kordel.ini into it.
        QDir().mkpath(CfgGlobDirX);
    }
};

// The exact bytes the modem should receive in a complete dialogue. The number line ends with CR
// alone, because the modem then answers with its prompt, and Ctrl-Z (0x1A) after the text tells it
// to send.
std::string Dialogue(const std::string& number, const std::string& text) {
    return "AT\r\nAT+CMGF=1\r\nAT+CMGS=\"" + number + "\"\r" + text + "\x1A";
}
// What the modem has received when the dialogue stops at the prompt, before any character of the
// text.
const std::string kUpToPrompt = "AT\r\nAT+CMGF=1\r\nAT+CMGS=\"+420601234567\"\r";

// Each script changes one answer of an otherwise willing modem, and a null answer means that it
// stays quiet. The result separates an error reply from no reply, and the received bytes show at
// which step SendSMS stopped.
TEST_F(SmsTest, DialogueResults) {
    ModemScript confirmed;
    ModemScript echoing;
    // The echoed text comes back on the same line as the answers, so a message reading ERROR or OK
    // must not be taken for the modem's reply.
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
    ModemScript slow;
    slow.slow = true;
    ModemScript slowSilent = silent;
    slowSilent.slow = true;

    // Above the 160 characters of a single text message; the first 160 are sent and the result is
    // still success.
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
        {"slow modem", slow, "+420601234567", "t", SmsSent, Dialogue("+420601234567", "t")},
        {"slow silent modem", slowSilent, "+420601234567", "t", SmsNoAnswer, "AT\r\n"},
    };
    for (const auto& c : cases) {
        // A new modem for each case, so its record holds the bytes of this case alone.
        FakeModem modem(clock_, c.script);
        ASSERT_FALSE(modem.slavePath().isEmpty());
        EXPECT_EQ(SendSMS(modem.slavePath(), c.number, c.text), c.result) << c.name;
        // Compared for equality, so a text typed after a refused number fails the case just as
        // missing bytes do.
        EXPECT_EQ(modem.received(c.modemGot), c.modemGot) << c.name;
    }
}

TEST_F(SmsTest, ComNumberMappedThroughKordelIni) {
    FakeModem modem(clock_, ModemScript{});
    plat::IniFile ini(CfgGlobDirX + "Kordel.ini");
    // The entry leads from COM7 to the pseudo-terminal, whose name differs on each run.
    ASSERT_TRUE(ini.WriteStringW("SerialPorts", "COM7", modem.slavePath()));
    EXPECT_EQ(SendSMS("COM7", "+420601234567", "x"), SmsSent);
    EXPECT_EQ(modem.received(Dialogue("+420601234567", "x")), Dialogue("+420601234567", "x"));
}

TEST_F(SmsTest, DevicePathOfComValues) {
    plat::IniFile ini(CfgGlobDirX + "Kordel.ini");
    // An entry in the ini file goes before the computed name: "2" is looked up as COM2 and gives
    // /dev/ttyUSB1 instead of /dev/ttyS1. The stored backslashes come back as slashes.
    ASSERT_TRUE(ini.WriteString("SerialPorts", "COM2", "\\dev\\ttyUSB1"));
    // Without an entry COM n becomes ttyS(n-1), so COM3 gives /dev/ttyS2, in upper or lower case
    // and with or without the prefix. A full /dev path is returned unchanged, and other text, zero
    // or a signed number gives an empty path.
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
    // Three ways to fail: a device that does not exist, a file that exists but is no terminal, and
    // a text that is no port at all.
    for (const QString& port : {QString("/nonexistent/ttyX"), plainFile, QString("bogus")})
        EXPECT_EQ(SendSMS(port, "+420601234567", "x"), SmsNoChannel) << port.toStdString();
    // An ordinary file named as the port by mistake must keep its content.
    EXPECT_EQ(testsupport::readBytes(plainFile), "keep");
}

TEST_F(SmsTest, WithoutSerialProviderNoPortIsTouched) {
    FakeModem modem(clock_, ModemScript{});
    ASSERT_TRUE(CommProviders().Unregister("SERIAL_PORT"));
    const int result = SendSMS(modem.slavePath(), "+420601234567", "x");
    // Registered again before the result is checked, because the other tests need the provider
    // whatever the outcome here.
    RegisterSerialPortProvider(CommProviders());
    EXPECT_EQ(result, SmsNoChannel);
    EXPECT_EQ(modem.received(), "");
}

TEST_F(SmsTest, ConcurrentCallsTakeTurns) {
    FakeModem modem(clock_, ModemScript{});
    std::atomic<int> sent{0};
    std::vector<std::thread> callers;
    // The text is captured by value, since the loop variable moves on while the threads run; the
    // modem and the counter are shared by reference.
    for (const char* text : {"first", "second", "third"})
        callers.emplace_back([&, text] {
            if (SendSMS(modem.slavePath(), "+420601234567", text) == SmsSent) ++sent;
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(sent, 3);
    // Three whole dialogues, one after another in some order.
    const std::string got = modem.received();
    // The dialogue without a text has 40 bytes, so three of them and the 16 letters of the texts
    // make 136. With this total and each dialogue found whole below, nothing can be interleaved or
    // sent twice.
    EXPECT_EQ(got.size(), 3 * Dialogue("+420601234567", "").size() + 5 + 6 + 5);
    for (const char* text : {"first", "second", "third"})
        EXPECT_NE(got.find(Dialogue("+420601234567", text)), std::string::npos) << text;
}

}  // namespace
