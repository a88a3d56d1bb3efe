// Header and record lines of day files come from files other programs and older versions
// wrote: the header parser and the XML-API line must hold up against any bytes.
#include "common/uApiXmlLog.h"
#include "common/uLogFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

size_t count(std::string_view s, char c) {
    size_t n = 0;
    for (char x : s) n += x == c;
    return n;
}

void check(bool ok) {
    if (!ok) std::abort();
}

// An XML-API line is one line whose Len is its length; no value opens an element ('>' stays
// unescaped in values, as peers read it in "->>").
void checkApiLine(const AnsiString& line) {
    check(line.size() > 2 && line.compare(line.size() - 2, 2, "\r\n") == 0);
    std::string_view body(line.data(), line.size() - 2);
    check(count(body, '\r') == 0 && count(body, '\n') == 0);
    check(body.substr(0, 10) == "<xml Len=\"");
    size_t q = body.find('"', 10);
    check(q != std::string_view::npos && q - 10 >= 3);
    check(std::strtoul(std::string(body.substr(10, q - 10)).c_str(), nullptr, 10) == body.size());
    check(body.size() >= 9 && body.substr(body.size() - 9) == " /></xml>");
    check(count(body, '<') == 3 && count(body, '>') >= 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        TodayRecTypeLiInit();
        aTcpApi.emplace_back();
        aTcpApi[0]._Connected = true;
        aTcpApi[0].ID = 1;
        return true;
    }();
    (void)ready;
    std::string_view in(reinterpret_cast<const char*>(data), size);

    TRecTypeLi list;
    RecTypeLiAddStr(list, in);
    check(list.size() == 1);
    for (const auto& e : list[0]) check(e.find(']') == AnsiString::npos);

    // The fuzzed line both as a header of the instruction stream and as a record on each stream.
    {
        std::lock_guard g(aTcpApiLock);
        RecTypeLiFree(aTcpApi[0].RecTypeID);
        aTcpApi[0].RecTypeID = list;
    }
    AnsiString out;
    LogLiToApiXml(0, in, false, out, 45366.302106);
    checkApiLine(out);
    LogLiToApiXml(0, in, true, out, 45366.302106);
    checkApiLine(out);
    ApiXmlText(0, in, false, out);
    checkApiLine(out);
    return 0;
}
