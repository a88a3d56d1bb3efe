// The records of XML-API peers come from programs outside the collector: the attribute parser
// must hold up against any bytes, and what it finds must read back the same when written again.
#include "collector/engine/uCoreExtApi.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const AnsiString line(reinterpret_cast<const char*>(data), size);
    const auto attrs = XApiPeerAttributes(line);
    AnsiString again = "<data";
    for (const auto& [name, value] : attrs) {
        check(!name.empty() && !value.empty());
        check(value.find('"') == AnsiString::npos);
        again += " " + name + "=\"" + value + "\"";
    }
    check(XApiPeerAttributes(again) == attrs);
    return 0;
}
