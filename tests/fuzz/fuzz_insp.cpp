// The supervision protocol from both ends, on any bytes. The server's answer to a request line
// is one well-formed line (known tags and names only, every value inside its quotes, no line
// break), and the walk the clients read answers with gives back every value the server wrote,
// control characters blanked. The clients' received-line loop never keeps more than one
// overlong line's worth of text, and reads the server's answer without failing.
#include "collector/services/udmCoreInspSrv.h"
#include "common/uInspProtocol.h"
#include "common/uXmlUtils.h"
#include "supervision/uInspektorUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// Echoes what the client sent, and list lines cut from the input, so that hostile bytes reach
// every value of the answer; keeps what it answered, in order.
class EchoHandler final : public IInspQueHandler {
public:
    explicit EchoHandler(std::string_view input) : input_(input) {}
    void ListLines(int tag, std::vector<AnsiString>& lines) override {
        check(InspListTag(tag));
        lines.clear();
        for (size_t i = 0; i < input_.size() && lines.size() < 4; i += 7) lines.emplace_back(input_.substr(i, 9));
        listed.push_back(lines);
    }
    AnsiString AttrValue(int tag, int attr, const AnsiString& value) override {
        check(tag >= itTvk && tag <= itHndl && attr >= iaAll && attr <= iaRst && attr != iaLin);
        answered.emplace_back(attr, value);
        return value;
    }
    std::vector<std::vector<AnsiString>> listed;
    std::vector<std::pair<int, AnsiString>> answered;

private:
    std::string_view input_;
};

bool eat(std::string_view& s, std::string_view prefix) {
    if (s.substr(0, prefix.size()) != prefix) return false;
    s.remove_prefix(prefix.size());
    return true;
}

// "<answ>" ( " <" tag ( " " name "=\"" value "\"" )* " />" )* " </answ>"
bool wellFormed(std::string_view s) {
    if (!eat(s, "<answ>")) return false;
    while (s != " </answ>" && eat(s, " <")) {
        const size_t b = s.find(' ');
        if (b == std::string_view::npos || InspTagNo(s.substr(0, b)) == 0) return false;
        s.remove_prefix(b);
        while (!eat(s, " />")) {
            if (!eat(s, " ")) return false;
            const size_t eq = s.find("=\"");
            if (eq == std::string_view::npos || InspAttrNo(s.substr(0, eq)) == 0) return false;
            s.remove_prefix(eq + 2);
            const size_t q = s.find('"');
            if (q == std::string_view::npos) return false;
            for (char c : s.substr(0, q))
                if (c == '<' || c == '>' || static_cast<unsigned char>(c) < 32) return false;
            s.remove_prefix(q + 1);
        }
    }
    return s == " </answ>";
}

AnsiString blanked(AnsiString s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return s;
}

// The values the walk reads from the answer are the handler's, in order.
void answerReadsBack(const AnsiString& ans, const EchoHandler& h) {
    size_t attr = 0, list = 0;
    TInspElementWalk walk(ans, 6);
    while (walk.NextElement()) {
        const std::vector<AnsiString>* lines = InspListTag(walk.Tag()) ? &h.listed.at(list++) : nullptr;
        // A list line stands in the place of the attribute whose number it carries.
        for (size_t n = 0; walk.NextAttr(); ++n) {
            const AnsiString value = XmlUnEscAn(walk.Value());
            if (walk.Attr() == iaLin) {
                check(lines && value == blanked(lines->at(n)));
            } else {
                const auto& [no, v] = h.answered.at(attr++);
                check(walk.Attr() == no && value == blanked(v));
            }
        }
    }
    check(attr == h.answered.size() && list == h.listed.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static IInspektorView quiet;  // the supervision log goes nowhere
    InspektorViewSet(&quiet);
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The server.
    EchoHandler h(input);
    const AnsiString ans = InspQueAnswer(input, h);
    check(ans.empty() == (input.rfind("<que>", 0) != 0));
    if (!ans.empty()) {
        check(wellFormed(ans));
        answerReadsBack(ans, h);
        check(Inspektor_InspCliSckParse(ans + "\r\n"));
    }

    // The clients.
    ConnOnReadString = input;
    ConnAfterReceive = true;
    Inspektor_ReceivedLines();
    check(ConnOnReadString.size() <= InspMaxLine && ConnOnReadString.find("\r\n") == std::string::npos);
    return 0;
}
