// Texts from outside: ISO date-time texts of HTTP queries and day files, dollar-escaped HTTP
// parameters, INI files written by other programs.
#include "common/uDateTimeUtils.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    TDateTime dt;
    TryIsoStrToDateTime(text, dt, true);

    AnsiString decoded;
    if (TryDeCodeString(text, decoded)) {
        // Whatever decodes must encode and decode back to the same bytes.
        AnsiString again;
        if (!TryDeCodeString(EnCodeString(decoded), again) || again != decoded) __builtin_trap();
    }
    if (DeCodeCData(EnCodeCData(text)) != text) __builtin_trap();

    plat::IniDocument doc(text);
    for (const auto& s : doc.sections()) {
        for (const auto& k : doc.sectionKeys(s)) {
            std::string v;
            doc.readValue(s, k, v);
        }
    }
    doc.setValue("Fuzz", "Key", "Value");
    plat::IniDocument reread(doc.serialize());
    std::string v;
    if (!reread.readValue("Fuzz", "Key", v) || v != "Value") __builtin_trap();
    return 0;
}
