#pragma once
// The driver of a Pivex I/O module (and, through TTarvoPlus, of a Tarvex terminal): inputs,
// outputs, counters, automatic notification and the module's settings as Varnel requests through
// the workplace's client, with caches of the input and output states and the counters.
//
// Threads and locks:
// - The driver is used from the workplace's device thread (reads, identification, unsolicited
//   frames through the receive pass), from the timer thread and from action threads (output
//   switching, next barcode) and from the receive pass that runs the reply handler of an output
//   switched without waiting.
// - csInputs guards fInputs; csOutputs guards fOutputs and is recursive, because the switch of
//   one output builds its new state list under it and hands it to SetNewOutputs, which takes it
//   again. csCounters guards fICounters, csInfo guards fInfo and fInfoValid. No lock is held
//   while a request runs or while the event object is called; csInfo and csTarget are always
//   taken last and held only to copy a value, so the locks cannot deadlock.
//
// Wiring by the identification: register the driver (it is an IVarnelAutoTxSink; frame 13 carries
// the bit-packed input states) with the client's SetAutoTxTargets, kind Pivex, together with the
// event object, and give the event object to SetInputsChangeTarget.
#include "collector/devices/udmEthVarnCli.h"
#include "collector/devices/uVarnel97.h"
#include "common/ui_MyInterfacedObject.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct TIOStatusRec {
    bool Status = false;
    bool Initialized = false;  // read since the cache was last resized
};
using TIOStatusRecs = std::vector<TIOStatusRec>;

struct TCounterValueRec {
    int32_t Value = 0;
    bool Initialized = false;
    bool SettingRise = false;
    bool SettingFall = false;
    bool SettingInitialized = false;
};
using TCounterValueRecs = std::vector<TCounterValueRec>;

// States by input or output number - 1.
using TPivexIOArray = std::vector<bool>;
using TPivexCounterArray = std::vector<int32_t>;

// One compared input: its index (input number - 1), the cached and the new state.
struct TioChngRec {
    uint16_t IO = 0;
    bool old = false;
    bool new_ = false;
};
using TIOsChngRec = std::vector<TioChngRec>;

struct TPivexInfo {
    TVarnelInfo DeviceInfo;
    AnsiString InterfaceType;
    int32_t Inputs = -1;
    int32_t Outputs = -1;
};

// The 8-byte record of instructions 0x1A (write) and 0x1B (read).
struct TPivexParams {
    int32_t B1 = 0;             // byte 1, 0..255
    bool B2Bit7 = false;        // byte 2 bit 7
    bool B2Bit5Clear = false;   // byte 2 bit 5 is clear
    bool B2Bit6 = false;        // byte 2 bit 6
    uint8_t B7 = 0;             // byte 7
    uint8_t B2Bit4 = 0;         // byte 2 bit 4 (0 or 1)
    int32_t B2Low = 0;          // byte 2 bits 0..3
    uint16_t W34 = 0;           // bytes 3-4, high byte first
    uint16_t W56 = 0;           // bytes 5-6, high byte first
    bool B8Set = false;         // byte 8 is not 0
    bool B8Two = false;         // byte 8 is 2 (else 1) when set
    bool operator==(const TPivexParams&) const = default;
};

// Receiver of the change lists of the inputs: the workplace's event object implements it and
// the identification registers it with SetInputsChangeTarget.
class IPivexInputsChange {
public:
    virtual ~IPivexInputsChange() = default;
    // Every compared input, one entry per input in input order.
    virtual void LQInputsChange(const TIOsChngRec& list) = 0;
};

class TPivex;

// Operations that send a request return false when it failed (the client writes its error-log
// line). With wait false a request is sent without waiting: the result tells whether the frame
// went out, and an operation that needs the reply's data returns false.
class IPivex {
public:
    virtual ~IPivex() = default;

    // Compares the states with the input cache and hands the change list to the event object.
    virtual void SetNewInputs(const TPivexIOArray& States) = 0;
    virtual TPivex* GetObj() = 0;
    virtual bool cmdGetInputs(TPivexIOArray& States, bool wait) = 0;   // 0x31
    virtual bool cmdGetOutputs(TPivexIOArray& States, bool wait) = 0;  // 0x30
    // State of input (output) n from a fresh read; false when n is outside the states read.
    virtual bool cmdGetInput(int n, bool& State) = 0;
    virtual bool cmdGetOutput(int n, bool& State) = 0;
    // Timer not 0: 0x23 (the output falls back when it runs out); else 0x20.
    virtual bool cmdSetOutput(int n, bool State, uint8_t Timer, bool wait) = 0;
    virtual bool cmdSetOutputs(const TPivexIOArray& States, bool wait) = 0;  // 0x20
    virtual bool cmdInst25(const std::vector<int32_t>& Values) = 0;
    // 0x60 for counter n: the first counter value of the reply.
    virtual bool cmdGetCounter(int n, int32_t& Value, bool HighBit, bool wait) = 0;
    // 0x60 for all: counters 1..GetCounterCount into Values (grown when shorter) and the cache.
    virtual bool cmdGetCounters(TPivexCounterArray& Values, bool HighBit, bool wait) = 0;
    virtual bool cmdSetCounter(int n, uint16_t Value) = 0;  // 0x61
    virtual bool SetAutoNotify(uint8_t Mode) = 0;           // 0x10
    virtual bool GetAutoNotify(bool& On) = 0;               // 0x11: on when the first byte is 0x61
    virtual bool cmdGetCounterSetting(int n, bool& Rise, bool& Fall) = 0;  // 0x6B
    virtual bool cmdSetCounterSetting(int n, bool Rise, bool Fall) = 0;    // 0x6A
    // The module's info, read (0xF3) while it is not valid yet.
    virtual bool GetInfo(TPivexInfo& Info) = 0;
    virtual bool cmdGetAll(bool Outputs, bool Inputs, bool Counters, bool CounterSettings) = 0;
    // Copies of the caches: the number of states, or 0 when any of them has not been read.
    virtual int GetInputs(TPivexIOArray& States) = 0;
    virtual int GetOutputs(TPivexIOArray& States) = 0;
    virtual bool GetInputState(int n, bool& State) = 0;
    virtual bool GetOutputState(int n, bool& State) = 0;
    virtual bool GetCounterValue(int n, int32_t& Value) = 0;
    virtual bool GetCounterSettingValue(int n, bool& Rise, bool& Fall) = 0;
    // min(GetInputCount, 60); the counter cache follows it.
    virtual int GetCounterCount() = 0;
    virtual int GetInputCount() = 0;
    virtual int GetOutputCount() = 0;
    virtual bool cmdGetText3B(uint8_t Index, AnsiString& Text, uint8_t& Digit) = 0;
    virtual bool cmdSetText2B(uint8_t Index, const AnsiString& Text, uint8_t Digit) = 0;
    virtual bool cmdGetText3A(uint8_t Index, AnsiString& Text, uint8_t& Digit) = 0;
    virtual bool cmdSetText2A(uint8_t Index, const AnsiString& Text, uint8_t Digit) = 0;
    virtual bool cmdSetParams1A(const TPivexParams& Rec) = 0;
    virtual bool cmdGetParams1B(uint8_t Index, TPivexParams& Rec) = 0;
    virtual bool cmdInst26(int32_t P1, bool P2, bool P3, uint8_t P4) = 0;
    virtual bool cmdInst36(uint8_t Index, bool& P1, bool& P2, uint8_t& P3) = 0;
    virtual bool cmdInst1C(uint8_t V) = 0;
    virtual bool cmdInst1D(uint8_t& V) = 0;
    virtual bool cmdInst13(uint8_t P1, uint16_t P2, uint16_t P3, uint16_t P4) = 0;
    virtual bool cmdInst14(bool& P1, uint16_t& P2, uint16_t& P3, uint16_t& P4) = 0;
    virtual bool cmdInst62(uint8_t V) = 0;
    virtual bool cmdInst63(uint8_t& V) = 0;
    virtual bool SetAutoNotifyMask(uint8_t Mode, const TPivexIOArray& Mask) = 0;  // 0x10 with a mask
    // Mask is sized to GetInputCount and filled only when the reply holds enough bits.
    virtual bool GetAutoNotifyMask(bool& On, TPivexIOArray& Mask) = 0;

    // The receiver of the input change lists (the workplace's event object); held weakly.
    virtual void SetInputsChangeTarget(std::weak_ptr<IPivexInputsChange> Target) = 0;
};

class TPivex : public TMyInterfacedObject, public virtual IPivex, public IVarnelAutoTxSink {
public:
    static constexpr int MaxCounters = 60;
    static constexpr int TimeoutShort = 500;
    static constexpr int TimeoutLong = 1000;
    static constexpr int TimeoutDefault = -1;  // the client's default

    // Sets the address of the workplace's client (when it has one) to ADR.
    TPivex(uint8_t ADR, int HwNo);
    ~TPivex() override = default;

    void SetNewInputs(const TPivexIOArray& States) override;
    TPivex* GetObj() override { return this; }
    bool cmdGetInputs(TPivexIOArray& States, bool wait) override;
    bool cmdGetOutputs(TPivexIOArray& States, bool wait) override;
    bool cmdGetInput(int n, bool& State) override;
    bool cmdGetOutput(int n, bool& State) override;
    bool cmdSetOutput(int n, bool State, uint8_t Timer, bool wait) override;
    bool cmdSetOutputs(const TPivexIOArray& States, bool wait) override;
    bool cmdInst25(const std::vector<int32_t>& Values) override;
    bool cmdGetCounter(int n, int32_t& Value, bool HighBit, bool wait) override;
    bool cmdGetCounters(TPivexCounterArray& Values, bool HighBit, bool wait) override;
    bool cmdSetCounter(int n, uint16_t Value) override;
    bool SetAutoNotify(uint8_t Mode) override;
    bool GetAutoNotify(bool& On) override;
    bool cmdGetCounterSetting(int n, bool& Rise, bool& Fall) override;
    bool cmdSetCounterSetting(int n, bool Rise, bool Fall) override;
    bool GetInfo(TPivexInfo& Info) override;
    bool cmdGetAll(bool Outputs, bool Inputs, bool Counters, bool CounterSettings) override;
    int GetInputs(TPivexIOArray& States) override;
    int GetOutputs(TPivexIOArray& States) override;
    bool GetInputState(int n, bool& State) override;
    bool GetOutputState(int n, bool& State) override;
    bool GetCounterValue(int n, int32_t& Value) override;
    bool GetCounterSettingValue(int n, bool& Rise, bool& Fall) override;
    int GetCounterCount() override;
    int GetInputCount() override;
    int GetOutputCount() override;
    bool cmdGetText3B(uint8_t Index, AnsiString& Text, uint8_t& Digit) override;
    bool cmdSetText2B(uint8_t Index, const AnsiString& Text, uint8_t Digit) override;
    bool cmdGetText3A(uint8_t Index, AnsiString& Text, uint8_t& Digit) override;
    bool cmdSetText2A(uint8_t Index, const AnsiString& Text, uint8_t Digit) override;
    bool cmdSetParams1A(const TPivexParams& Rec) override;
    bool cmdGetParams1B(uint8_t Index, TPivexParams& Rec) override;
    bool cmdInst26(int32_t P1, bool P2, bool P3, uint8_t P4) override;
    bool cmdInst36(uint8_t Index, bool& P1, bool& P2, uint8_t& P3) override;
    bool cmdInst1C(uint8_t V) override;
    bool cmdInst1D(uint8_t& V) override;
    bool cmdInst13(uint8_t P1, uint16_t P2, uint16_t P3, uint16_t P4) override;
    bool cmdInst14(bool& P1, uint16_t& P2, uint16_t& P3, uint16_t& P4) override;
    bool cmdInst62(uint8_t V) override;
    bool cmdInst63(uint8_t& V) override;
    bool SetAutoNotifyMask(uint8_t Mode, const TPivexIOArray& Mask) override;
    bool GetAutoNotifyMask(bool& On, TPivexIOArray& Mask) override;
    void SetInputsChangeTarget(std::weak_ptr<IPivexInputsChange> Target) override;

    // Unsolicited frames: 13 carries the bit-packed input states; others are ignored.
    bool AutoTxReceived_e(AnsiString& Err, const TVarnelFormat97& S97) override;

    // 0xF3, parsed into fInfo; fInfoValid follows the parse.
    bool cmdGetInfo();
    // 0x6B for all counters: Rise and Fall sized to GetCounterCount.
    bool cmdGetCounterSettings(std::vector<bool>& Rise, std::vector<bool>& Fall);
    // Compares the states with the output cache. Output states are not input changes: no list
    // goes to the event object.
    void SetNewOutputs(const TPivexIOArray& States);

    int HwNo() const { return fHwNo; }

protected:
    // One request to the driver's address through the workplace's client.
    bool Request(uint8_t Inst, const AnsiString& Data, AnsiString& Back, int TimeOut, bool wait = true,
                 TCallBackDataRcv CallBack = {});
    std::shared_ptr<TEthVarnCliObj> Client() const;

private:
    template <class Lock>
    void SetNewIO(const TPivexIOArray& States, TIOStatusRecs& Cache, Lock& CacheLock, int InfoCount, bool Notify);
    // Count of the valid info (inputs or outputs), -1 while the info is not valid.
    int InfoCount(bool Inputs) const;
    bool InfoValid() const;
    void OutputSwitched(const TVarnelFormat97& Snd, const TVarnelFormat97& Rcv);
    void StoreCounter(int n, int32_t Value);
    void StoreCounterSetting(int n, bool Rise, bool Fall);

    const int fHwNo;
    TIOStatusRecs fInputs;        // csInputs
    TIOStatusRecs fOutputs;       // csOutputs
    TCounterValueRecs fICounters; // csCounters
    std::mutex csInputs;
    std::recursive_mutex csOutputs;
    std::mutex csCounters;
    mutable std::mutex csInfo;
    TPivexInfo fInfo;             // csInfo
    bool fInfoValid = false;      // csInfo
    mutable std::mutex csTarget;
    std::weak_ptr<IPivexInputsChange> fInputsTarget;  // csTarget
};

// Resizes a state cache for a wanted length: with a valid info (InfoCount >= 0) the cache takes
// the info's count, else it only grows. Every Initialized flag is cleared after a resize.
void PivexResizeCache(TIOStatusRecs& Cache, size_t Wanted, int InfoCount);

// ---- Reply parsers and payload builders (no requests) ----

// Bit-packed states: state k (from 1) is bit (k - 1) mod 8 of byte N - (k - 1) div 8 (bytes from
// 1), so the last byte holds states 1 to 8. Count -1: an empty States takes 8 x the DATA length
// (a non-empty one keeps its length); another Count sets the length. True when a state was set.
// A failure is written to the error log.
bool PIVEX_Parse_ReadIO(const AnsiString& DATA, TPivexIOArray& States, int Count);
// The same; a failure is appended to Err (" PIVEX_Parse_ReadIO|DATA|:reason").
bool PIVEX_Parse_ReadIO_e(AnsiString& Err, const AnsiString& DATA, TPivexIOArray& States, int Count);
// Packs states the same way (complete groups of 8 from the end, a partial group first).
AnsiString PIVEX_Pack_IO(const TPivexIOArray& States);

// The reply of 0x60: byte 1 is the counter width in bits, then the counters, high byte first.
// False when the reply does not hold counter n. A value beyond 32 bits gives the text
// "Counter overflow =<value so far>", reads 0 and is still true. This form leaves the text to the
// caller; PIVEX_Parse_ReadCounter writes it to the error log.
bool PIVEX_Read_Counter(const AnsiString& DATA, int n, uint8_t& Bits, uint32_t& Value, AnsiString& Text);
bool PIVEX_Parse_ReadCounter(const AnsiString& DATA, int n, uint8_t& Bits, uint32_t& Value);

// The info reply of a Pivex module or Tarvex terminal: accepted when the codec's parser accepts
// it and the device is known; true when a token "<inputs>/<outputs>" was read from the first item.
bool PIVEX_Parse_Info(const AnsiString& S, TPivexInfo& Info);

// Counter edge setting of counter n from a 0x6B reply (the first byte whose low 6 bits equal n).
bool PIVEX_Parse_CounterSetting(const AnsiString& DATA, int n, bool& Rise, bool& Fall);
// Text replies of 0x3A/0x3B (exactly 21 bytes): a digit and up to 20 bytes of text.
bool PIVEX_Parse_Text(const AnsiString& DATA, AnsiString& Text, uint8_t& Digit);
// Payload of 0x2A/0x2B after the index: the digit's decimal text and Text, 21 bytes.
AnsiString PIVEX_Build_Text(const AnsiString& Text, uint8_t Digit);
AnsiString PIVEX_Build_Params(const TPivexParams& Rec);
bool PIVEX_Parse_Params(const AnsiString& DATA, TPivexParams& Rec);
bool PIVEX_Parse_Inst14(const AnsiString& DATA, bool& P1, uint16_t& P2, uint16_t& P3, uint16_t& P4);
// Reply of 0x11 read as a mask: On and, when the bytes after the first hold enough bits, Mask.
bool PIVEX_Parse_AutoNotifyMask(const AnsiString& DATA, bool& On, TPivexIOArray& Mask);
