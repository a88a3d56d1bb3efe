#include "common/uCommunicationUtils.h"

#include "common/uAnsiCompat.h"
#include "common/uci_ICommunicationInterface.h"
#include "platform/Clock.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One dialogue at a time: the modem would mix two.
std::mutex SmsLock;

constexpr size_t kSmsMaxLen = 160;

std::vector<AnsiString> AnswerLines(const AnsiString& answer) {
    std::vector<AnsiString> lines;
    AnsiString cur;
    auto flush = [&] {
        const AnsiString t = AnTrim(cur);
        if (!t.empty()) lines.push_back(plat::AnsiUpper(t));
        cur.clear();
    };
    for (char c : answer) {
        if (c == '\r' || c == '\n') flush();
        else cur += c;
    }
    flush();
    return lines;
}

// Result codes stand on lines of their own, so a word "error" inside an echoed command or text
// is not taken for the modem's answer.
bool HasErrorLine(const AnsiString& answer) {
    for (const AnsiString& l : AnswerLines(answer))
        if (l == "ERROR" || (l.rfind("+CM", 0) == 0 && l.find("ERROR") != AnsiString::npos)) return true;
    return false;
}

bool HasLine(const AnsiString& answer, std::string_view prefix) {
    for (const AnsiString& l : AnswerLines(answer))
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

bool Finished(const AnsiString& answer) { return HasErrorLine(answer) || HasLine(answer, "OK"); }
bool Prompted(const AnsiString& answer) { return HasErrorLine(answer) || answer.find('>') != AnsiString::npos; }

// Writes a text and collects the answer for up to waitMs (on the injected clock), ending early
// once `done` holds. The time runs from before the write, so a modem that answers at once is
// never missed.
AnsiString Exchange(ICommunicationInterface& ch, const AnsiString& text, uint64_t waitMs,
                    const std::function<bool(const AnsiString&)>& done) {
    const uint64_t deadline = GetTickCount64() + waitMs;
    ch.WriteStr(text);
    AnsiString answer;
    if (waitMs == 0) return answer;
    for (;;) {
        answer += ch.ReadStr();
        if (done(answer) || GetTickCount64() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return answer + ch.ReadStr();
}

int Dialogue(ICommunicationInterface& ch, const AnsiString& number, const AnsiString& text) {
    ch.ReadStr();  // whatever the modem said before we came
    AnsiString answer = Exchange(ch, "AT\r\n", 100, Finished);
    if (answer.empty()) return SmsNoAnswer;
    if (HasErrorLine(answer)) return SmsModemError;
    answer = Exchange(ch, "AT+CMGF=1\r\n", 100, Finished);
    if (HasErrorLine(answer)) return SmsModemError;
    answer = Exchange(ch, "AT+CMGS=\"" + number + "\"\r", 500, Prompted);
    if (HasErrorLine(answer)) return SmsModemError;
    // Without the prompt the modem is still in command mode: the text would be typed there and
    // spoil the next command.
    if (answer.find('>') == AnsiString::npos) return SmsNoAnswer;
    Exchange(ch, text, 0, Finished);
    // A modem that echoes gives the text back first; the text is no answer of its own.
    auto withoutEcho = [&text](const AnsiString& a) {
        return !text.empty() && a.rfind(text, 0) == 0 ? a.substr(text.size()) : a;
    };
    answer = withoutEcho(Exchange(ch, AnsiString(1, '\x1A'), 8000,
                                  [&](const AnsiString& a) { return Finished(withoutEcho(a)); }));
    if (HasErrorLine(answer)) return SmsModemError;
    // Only the modem's reference number says the network took the message.
    return HasLine(answer, "+CMGS:") ? SmsSent : SmsNoAnswer;
}

}  // namespace

AnsiString SmsCleanNumber(const QString& number) {
    AnsiString out;
    for (QChar c : number)
        if (c == '+' || (c >= '0' && c <= '9')) out += static_cast<char>(c.unicode());
    return out;
}

AnsiString SmsCleanText(const AnsiString& text) {
    AnsiString out;
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127) continue;
        if (out.size() == kSmsMaxLen) break;
        out += c;
    }
    return out;
}

int SendSMS(const QString& port, const QString& number, const AnsiString& text) {
    std::lock_guard<std::mutex> g(SmsLock);
    std::shared_ptr<ICommunicationInterface> ch;
    if (!CreateCommFromConnStr("provider=SERIAL_PORT;comport=" + An(port) + ";baudrate=9600", ch)) return SmsNoChannel;
    ch->SetActive(true);
    if (!ch->GetActive()) {
        ch->SetActive(false);
        return SmsNoChannel;
    }
    const int result = Dialogue(*ch, SmsCleanNumber(number), SmsCleanText(text));
    ch->SetActive(false);
    return result;
}
