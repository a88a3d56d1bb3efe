// What the supervision clients read from the collector's supervision port. Any bytes: the
// received-line loop never keeps more than one overlong line's worth of text. A value the server
// wrote into an answer (escaped as it escapes it) comes back to the client as it was, control
// characters blanked.
#include "collector/services/udmCoreInspSrv.h"
#include "supervision/uInspektorUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static IInspektorView quiet;  // the supervision log goes nowhere
    InspektorViewSet(&quiet);
    const std::string input(reinterpret_cast<const char*>(data), size);

    ConnOnReadString = input;
    ConnAfterReceive = true;
    Inspektor_ReceivedLines();
    if (ConnOnReadString.size() > InspMaxLine || ConnOnReadString.find("\r\n") != std::string::npos) __builtin_trap();

    const std::string value = input.substr(0, 200);
    std::string expected = value;
    for (char& c : expected)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    Inspektor_CoreUserName.clear();
    const std::string answer = "<answ> <name usr=\"" + InspAttrEsc(value) + "\" prg=\"QuillonServer\" svc=\"Nil\" /> </answ>\r\n";
    if (!Inspektor_InspCliSckParse(answer) || Inspektor_CoreUserName != expected) __builtin_trap();
    return 0;
}
