// Bytes from a device connection: frames cut from the start of a buffer, checked, decoded and
// encoded back; the info reply parser; and the receive pass over the bytes in two chunks.
#include "collector/devices/udmEthVarnCli.h"
#include "collector/devices/uVarnel97.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct NullSink : IVarnelAutoTxSink {
    bool AutoTxReceived_e(AnsiString&, const TVarnelFormat97& S97) override { return S97.INST_ACK != 14; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    AnsiString buf = text;
    while (!buf.empty()) {
        AnsiString err;
        const AnsiString f = uVarnel97::GetPacket(err, buf, true);
        if (f.empty()) {
            if (err.empty()) buf.erase(0, 1);  // nothing at the start: step past one byte
            continue;
        }
        if (f.size() < 4 || f[0] != '*' || f[1] != 'a' || f.back() != '\r') __builtin_trap();
        TVarnelFormat97 fr;
        const bool decoded = uVarnel97::Decode(err, f, fr);
        if (uVarnel97::Check(err, f) == 0 && f.size() >= VarnelMinFrame) {
            // A valid frame decodes and encodes back to the same bytes.
            AnsiString e2;
            if (!decoded || uVarnel97::Encode(e2, fr.ADR, fr.SIG, fr.INST_ACK, fr.DATA) != f) __builtin_trap();
        }
    }

    TVarnelInfo info;
    std::vector<AnsiString> other;
    uVarnel97::ParseInfo(text, info, &other);
    uVarnel97::InfoDeviceKnown(text);

    TEthVarnCliObj cli;
    cli.SetAutoTxTargets(std::make_shared<NullSink>(), TVarnelDriverKind::Pivex, std::make_shared<NullSink>());
    AnsiString err;
    cli.GetFreeSig_e(err, 0x31, 1000);
    const size_t half = size / 2;
    cli.DoDataRecive_e(err, text.substr(0, half));
    cli.DoDataRecive_e(err, text.substr(half));
    if (cli.BufferX().size() > TEthVarnCliObj::BufferLimit) __builtin_trap();
    return 0;
}
