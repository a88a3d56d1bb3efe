// The query texts of the HTTP data server: splitting and URL decoding, the dollar escapes of
// the posted values, and the checks that keep request names inside their folders.
#include "collector/services/udmCoreHttpSrv.h"
#include "common/uTvgGlob.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

bool plainSafe(std::string_view n) {
    if (n.empty() || n.find("..") != std::string_view::npos) return false;
    for (char c : n)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const THttpParams p = HttpQueryParse(in);
    check(HttpUrlDecode(in).size() <= in.size());
    for (const auto& [name, value] : p.items) {
        check(name.size() + value.size() <= in.size());
        // A name that passes is a plain name: nothing that could leave the data folder.
        if (HttpPlainFileName(value)) check(plainSafe(value));
        AnsiString decoded;
        if (TryDeCodeString(value, decoded)) check(decoded.size() <= value.size());
        check(p.Has(name));
    }
    p.Value("Name");
    p.Value("size");
    // A document path that passes has no ".." part, whatever the separators.
    if (HttpDocPathInside(in)) {
        size_t start = 0;
        while (start <= in.size()) {
            size_t end = in.find_first_of("/\\", start);
            if (end == std::string_view::npos) end = in.size();
            check(in.substr(start, end - start) != "..");
            start = end + 1;
        }
    }
    return 0;
}
