// Request lines of the supervision protocol from any client. Whatever arrives, the answer is one
// well-formed line: known tags and names only, every value inside its quotes, no line break.
#include "collector/services/udmCoreInspSrv.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Echoes what the client sent, and list lines cut from the input, so that hostile bytes reach
// every value of the answer.
class EchoHandler final : public IInspQueHandler {
public:
    explicit EchoHandler(std::string_view input) : input_(input) {}
    void ListLines(int tag, std::vector<AnsiString>& lines) override {
        if (tag < itSst || tag > itSys) __builtin_trap();
        lines.clear();
        for (size_t i = 0; i < input_.size() && lines.size() < 4; i += 7) lines.emplace_back(input_.substr(i, 9));
    }
    AnsiString AttrValue(int tag, int attr, const AnsiString& value) override {
        if (tag < itTvk || tag > itHndl || attr < iaAll || attr > iaRst || attr == iaLin) __builtin_trap();
        return value;
    }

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    EchoHandler h(line);
    const AnsiString ans = InspQueAnswer(line, h);
    if (ans.empty() != (line.rfind("<que>", 0) != 0)) __builtin_trap();
    if (!ans.empty() && !wellFormed(ans)) __builtin_trap();
    return 0;
}
