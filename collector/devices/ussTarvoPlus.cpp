/*
 * Builds the two barcode instructions on Request and guards the stored handler with csNotify.
 */
#include "collector/devices/ussTarvoPlus.h"

bool TTarvoPlus::cmdSend(bool wait) {
    AnsiString back;
    return Request(0x50, {}, back, TimeoutShort, wait) && back.empty();
}

bool TTarvoPlus::cmdGetBarSig(int32_t& Sig, bool wait) {
    AnsiString back;
    // With wait false, Request still runs, but the result is false and Sig stays unchanged.
    if (!Request(0x40, {}, back, TimeoutShort, wait) || !wait || back.size() != 1) return false;
    // Read as unsigned, so byte 0xF0 gives 240, not -16.
    Sig = static_cast<uint8_t>(back[0]);
    return true;
}

TeventSerialDataNotify TTarvoPlus::GetOnEventSerialDataNotify() {
    std::lock_guard g(csNotify);
    return fOnEventSerialDataNotify;
}

void TTarvoPlus::SetOnEventSerialDataNotify(TeventSerialDataNotify Handler) {
    std::lock_guard g(csNotify);
    fOnEventSerialDataNotify = std::move(Handler);
}
