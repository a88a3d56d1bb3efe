#pragma once
// The driver of a Tarvex terminal: the Pivex operations and the terminal's barcode instructions.
// The identification creates it for Pivex modules as well; the barcode instructions then fail.
#include "collector/devices/ussPivex.h"

#include <functional>

using TeventSerialDataNotify = std::function<void(uint8_t sig, const AnsiString& data)>;

class ITarvoPlus : public virtual IPivex {
public:
    // 0x50: asks the terminal for its next stored barcode; true when the reply carries no data.
    virtual bool cmdSend(bool wait) = 0;
    // 0x40: the terminal's current barcode sequence number.
    virtual bool cmdGetBarSig(int32_t& Sig, bool wait) = 0;
    virtual TeventSerialDataNotify GetOnEventSerialDataNotify() = 0;
    // Only stored: barcode frames go to the workplace's event object.
    virtual void SetOnEventSerialDataNotify(TeventSerialDataNotify Handler) = 0;
};

class TTarvoPlus : public TPivex, public ITarvoPlus {
public:
    TTarvoPlus(uint8_t ADR, int HwNo) : TPivex(ADR, HwNo) {}

    bool cmdSend(bool wait) override;
    bool cmdGetBarSig(int32_t& Sig, bool wait) override;
    TeventSerialDataNotify GetOnEventSerialDataNotify() override;
    void SetOnEventSerialDataNotify(TeventSerialDataNotify Handler) override;

private:
    std::mutex csNotify;
    TeventSerialDataNotify fOnEventSerialDataNotify;  // csNotify
};
