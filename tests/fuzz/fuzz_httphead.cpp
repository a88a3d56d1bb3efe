// The head of a request as the HTTP server reads it from a connection: its end is found the same
// whether the bytes come at once or in pieces of any size, and the request line's parts are parts
// of the head.
#include "platform/HttpServer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte sets the size of the pieces the rest comes in.
    const size_t piece = 1 + data[0] % 17;
    const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
    size_t scan = 0;
    const size_t whole = plat::HttpHeadEnd(in, scan);
    check(whole <= in.size());
    size_t pieceScan = 0, got = 0;
    for (size_t have = 0; have < in.size() && got == 0;) {
        have = std::min(in.size(), have + piece);
        got = plat::HttpHeadEnd(in.substr(0, have), pieceScan);
        check(pieceScan <= have);
    }
    check(got == whole);
    if (whole == 0) return 0;
    plat::HttpRequest r;
    const std::string_view head = in.substr(0, whole);
    if (plat::HttpRequestLine(head, r) == plat::HttpHead::Ok) {
        check(!r.method.empty() && !r.target.empty());
        check(head.find(r.method) == 0 && head.find(r.target) != std::string_view::npos);
    }
    return 0;
}
