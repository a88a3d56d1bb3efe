// Replies and unsolicited frames of Pivex modules, Tarvex terminals and Sorel6/Ulvar devices:
// every reply parser of the two drivers, and the drivers' receivers fed the bytes as frames.
#include "collector/devices/uSorel6.h"
#include "collector/devices/ussTarvoPlus.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Runs one input through the reply parsers as a plain string, then through the receivers of two
// driver objects as frame data. The first byte also serves as count, index or flag, so the input
// varies the arguments too. A broken relation between input and result traps; calls whose result
// is not checked just have to return.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const AnsiString d(reinterpret_cast<const char*>(data), size);
    const uint8_t first = size ? data[0] : 0;

    // Bit-packed states read back what was packed.
    TPivexIOArray states;
    // With -1 the data sets the count: 3 bytes give 24 states and pack into the same 3 bytes.
    // Empty data is refused.
    if (PIVEX_Parse_ReadIO(d, states, -1) != !d.empty()) __builtin_trap();
    if (states.size() != 8 * d.size() || PIVEX_Pack_IO(states) != d) __builtin_trap();
    TPivexIOArray counted;
    PIVEX_Parse_ReadIO(d, counted, first);
    // A given count wins over the length of the data, whether that is too short or too long.
    if (counted.size() != first) __builtin_trap();

    for (int n = 0; n <= 4; ++n) {
        uint8_t bits = 0;
        uint32_t v = 0;
        AnsiString text;
        const bool ok = PIVEX_Read_Counter(d, n, bits, v, text);
        // A reply that yields a text counts as success, but leaves value and bits at zero.
        if (!text.empty() && (!ok || v != 0 || bits != 0)) __builtin_trap();
    }

    TPivexInfo info;
    if (PIVEX_Parse_Info(d, info) && (info.Inputs < 0 || info.Outputs < 0)) __builtin_trap();

    bool rise = false, fall = false;
    PIVEX_Parse_CounterSetting(d, first & 0x3F, rise, fall);
    AnsiString text;
    uint8_t digit = 0;
    if (PIVEX_Parse_Text(d, text, digit) && (text.size() > 20 || digit > 9)) __builtin_trap();
    if (PIVEX_Build_Text(d, first).size() != 21) __builtin_trap();
    TPivexParams params;
    // The parse comes first because d[7] may be read only once it has succeeded. Larger values of
    // that byte are left out of the round trip.
    if (PIVEX_Parse_Params(d, params) && static_cast<uint8_t>(d[7]) <= 2 && PIVEX_Build_Params(params) != d)
        __builtin_trap();
    bool p1 = false;
    uint16_t p2 = 0, p3 = 0, p4 = 0;
    PIVEX_Parse_Inst14(d, p1, p2, p3, p4);
    bool on = false;
    TPivexIOArray mask(first % 40, false);
    PIVEX_Parse_AutoNotifyMask(d, on, mask);
    // The caller sets the mask's size, 0 to 39, and the parser must keep it: a first byte of 45
    // gives 5.
    if (mask.size() != first % 40u) __builtin_trap();

    uint16_t interval = 0, counter = 0, calib = 0;
    uint8_t button = 0, type = 0;
    Sorel6ParseParams(d, interval, counter, button);
    Sorel6ParseCalibration(d, first % 12, calib);
    Sorel6ParseInputType(d, first % 10, type);

    // The receivers of unsolicited frames, without a workplace behind them.
    auto pivex = TMyInterfacedObject::Create<TTarvoPlus>(0x31, -1);
    TVarnelFormat97 f;
    f.INST_ACK = VarnelAckInputs;
    f.DATA = d;
    AnsiString err;
    if (!pivex->AutoTxReceived_e(err, f)) __builtin_trap();
    TPivexIOArray cached;
    pivex->GetInputs(cached);
    if (cached.size() != 8 * d.size()) __builtin_trap();

    auto sorel = TMyInterfacedObject::Create<TSorel6>(0x31, -1);
    size_t handed = 0;
    // The handler owns the measure it gets and counts the whole chain hanging from it.
    sorel->SetonMeasures([&](std::unique_ptr<TSorel6Measure> m) {
        for (const TSorel6Measure* p = m.get(); p; p = p->NextMeasure.get()) ++handed;
    });
    const bool measured = sorel->ProcessMeasureData(d, first, (first & 1) != 0);
    // Just lengths 1 and 16 are accepted.
    if (measured != (d.size() == 1 || d.size() == 16)) __builtin_trap();
    sorel->ProcessInputData(d);
    f.INST_ACK = VarnelAckCount;
    sorel->AutoTxReceived_e(err, f);
    TSorel6InputsValues in;
    // Empty data passes as well, 0 being a multiple of 4.
    if (sorel->ParseInputsValues(d, in) != (d.size() % 4 == 0)) __builtin_trap();
    sorel->ProcessMessages();
    // Counted after ProcessMessages: an accepted block yields two measures, and the input and
    // count frames add none.
    if (handed != (measured ? 2u : 0u)) __builtin_trap();
    return 0;
}
