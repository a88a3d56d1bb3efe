#pragma once
// The event object of a Pivex module or Tarvex terminal: what the device reports on its own.
// Input changes come from the driver (frame 13, compared with its cache); the piece count
// (frame 14) and the barcode (frame 15) come straight from the client's receive pass.
//
// The methods run on the workplace's device thread, inside the receive pass of its cycle or of a
// waiting request. The barcode fields of the workplace record (BarCout, BarTimeInc, BarSig,
// LastSig) are written only here and by the identification, both on that thread.
#include "collector/devices/udmEthVarnCli.h"
#include "collector/devices/ussPivex.h"
#include "platform/AnsiCodec.h"

#include <cstdint>

class TTvkOnEventObj : public IPivexInputsChange, public IVarnelAutoTxSink {
public:
    explicit TTvkOnEventObj(int HwNo) : EV_HwNo(HwNo) {}

    // Changes of inputs 1 to 3 as screen lines; recorded (day log and `log` row) when Debug is
    // on or the workplace asks for input 2 or 3 (SaveAutoNotify2/3).
    void LQInputsChange(const TIOsChngRec& list) override;
    // Frame 14: the piece count that belongs to the next barcode (7 data bytes).
    void LQInputBarCount(uint8_t sig, const AnsiString& data);
    // Frame 15: a barcode with its sequence number.
    void LQInputBarCode(uint8_t sig, const AnsiString& data);

    // 14 and 15 from the receive pass.
    bool AutoTxReceived_e(AnsiString& Err, const TVarnelFormat97& S97) override;

    const int EV_HwNo;
};

// Record 2/10 of one input change into today's temporary day file.
void InputChangeToTempFile(int Ndx, uint16_t InNum, bool Old, bool New);
// Its row of table `log` (the workplace's configuration part on the first row after a load).
void InputChangeToDbLog(int Ndx, uint16_t InNum, bool Old, bool New);

// The pieces counted between two readings of a device counter: 0 without a previous reading
// (Prev < 0), the difference, or across a wrap CntMaxX + Value + 1 - Prev.
int32_t TvkCntDiff(int32_t Value, int32_t Prev, int32_t CntMaxX);
