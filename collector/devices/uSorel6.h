#pragma once
// The driver of a Sorel6 measuring device or an Ulvar analog module: measuring (single, and
// continuous timed by the device or by the driver), parameters, inputs and outputs, calibration
// and input types, as Varnel requests through the workplace's client. Every request waits for
// its reply.
//
// Events: the code that receives data (the receive pass on whatever thread runs it) never calls
// a handler. It posts an event into the driver's queue; the thread that owns the driver (the
// workplace's device thread) calls ProcessMessages in its cycle, which raises the handlers
// there, hands queued measurements over as one chain (at most one hand-over per 250 ms) and runs
// the software measuring timer.
//
// Locks: csLastMeasure guards fLastMeasure and the run's start time and counter; csMeasures the
// queue of measurements; csEvents the event queue; csHandlers the three handlers. Order:
// csLastMeasure, then csMeasures, then csEvents; csHandlers is held only to copy a handler. No
// lock is held while a handler runs or a request waits.
//
// Wiring by the identification: register the driver (it is an IVarnelAutoTxSink) with the
// client's SetAutoTxTargets, kind Sorel6, and call ProcessMessages in every device-thread cycle.
#include "collector/devices/udmEthVarnCli.h"
#include "common/ui_MyInterfacedObject.h"
#include "platform/AnsiCodec.h"
#include "platform/DateTime.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

enum TSorel6Status { msNotConnected, msConnected, msReady, msContMeasuringHW, msContMeasuringSW };
enum TTimerType { ttHW, ttSW };
enum TDeviceSorelType { dtUnknown, dtSorel5, dtSorel6, dtSorel4 };

// One input value of a measurement.
struct TSorel6InputValue {
    uint8_t number = 0;  // input number from the device
    uint8_t Status = 0;
    uint16_t ValueRaw = 0;
    double Value = 0.0;
    bool operator==(const TSorel6InputValue&) const = default;
};
using TSorel6InputsValues = std::vector<TSorel6InputValue>;

// One measured record (Status 0xFF) or status record (the status byte). The driver hands a chain
// of them to its measurement handler, which takes ownership: each record owns the ones after it.
struct TSorel6Measure {
    TSorel6Measure() = default;
    TSorel6Measure(const TSorel6Measure&) = delete;
    TSorel6Measure& operator=(const TSorel6Measure&) = delete;
    ~TSorel6Measure();  // releases the rest of the chain without recursion

    uint8_t Status = 0;
    TDateTime ts = 0.0;
    uint8_t SIG = 0;
    uint32_t Count = 0;  // record number in the run
    TSorel6InputsValues Inputs;
    std::unique_ptr<TSorel6Measure> NextMeasure;
    TSorel6Measure* PrevMeasure = nullptr;
};
using PSorel6Measure = TSorel6Measure*;

using TNotifySorel6Measure = std::function<void(std::unique_ptr<TSorel6Measure> Measures)>;
using TNotifyStartStop = std::function<void(TDateTime time, bool StartStop, bool HwSw, bool Counter)>;
using TNotifyInputChange = std::function<void(TDateTime time, uint8_t Input, bool Status)>;

// Events of the driver's queue.
constexpr uint32_t Sorel6MsgMeasures = 1025;     // hand the queued measurements over
constexpr uint32_t Sorel6MsgStartStop = 1026;    // WParam: the status byte
constexpr uint32_t Sorel6MsgInputChange = 1027;  // LParam: low word the state, high word the input
struct TSorel6Message {
    uint32_t Msg = 0;
    uint32_t WParam = 0;
    uint32_t LParam = 0;
};

class ISorel6 {
public:
    virtual ~ISorel6() = default;

    virtual void GetLastMeasure(TSorel6Measure& M) = 0;
    // A status byte (1 byte) or a measurement of four inputs (16 bytes); other lengths give false.
    virtual bool ProcessMeasureData(const AnsiString& DATA, uint8_t SIG, bool Continuous) = 0;
    // One byte of input states (bit 0 input 1, bit 1 input 2); posts a change event per input.
    virtual bool ProcessInputData(const AnsiString& DATA) = 0;
    virtual uint32_t GetInterval() = 0;
    // Above 65535 the driver times the measuring itself (interval / 5 ms) and sends nothing.
    virtual void SetInterval(uint32_t V) = 0;
    virtual uint16_t GetCounter() = 0;
    virtual void SetCounter(uint16_t V) = 0;
    virtual uint8_t GetButtonMode() = 0;
    virtual void SetButtonMode(uint8_t V) = 0;
    virtual TNotifySorel6Measure GetonMeasures() = 0;
    virtual void SetonMeasures(TNotifySorel6Measure Handler) = 0;
    virtual TNotifyStartStop GetonStartStop() = 0;
    virtual void SetonStartStop(TNotifyStartStop Handler) = 0;
    // Unsolicited frames: 13 input states, 14 measurement data.
    virtual void AutoTxReceived(const TVarnelFormat97& frame) = 0;
    virtual void AddMeasure(const TSorel6Measure& M) = 0;
    virtual void DoStartStop(bool StartStop, bool HwSw, bool Counter, TDateTime time) = 0;
    virtual void DoInputChange(uint8_t Input, bool Status, TDateTime time) = 0;
    virtual void DoMeasures() = 0;
    virtual void MsgStartStop(const TSorel6Message& Message) = 0;
    virtual void MsgInputChange(const TSorel6Message& Message) = 0;
    virtual void WndProc(const TSorel6Message& Message) = 0;
    virtual bool CmdGetParams() = 0;
    virtual TSorel6Status GetStatus() = 0;
    virtual bool GetAutoIONotify() = 0;
    virtual void SetAutoIONotify(bool V) = 0;
    virtual TNotifyInputChange GetonInputChange() = 0;
    virtual void SetonInputChange(TNotifyInputChange Handler) = 0;
    // Inputs and outputs 1 and 2; other indexes throw "Invalid Input Index" / "Invalid Output Index".
    virtual bool GetInput(int Index) = 0;
    virtual bool GetOutput(int Index) = 0;
    virtual void SetOutput(int Index, bool Value) = 0;
    virtual void MeasureTimerProc() = 0;
    virtual void StopMeasuringSw() = 0;
    // Throw std::runtime_error with "Cannot Get Calibration Constant [n]" and the like.
    virtual uint16_t GetCalibrationValues(int Index) = 0;
    virtual void SetCalibrationValues(int Index, uint16_t V) = 0;
    virtual TDeviceSorelType GetDeviceSorelType() = 0;
    virtual bool ParseInputsValues(const AnsiString& DATA, TSorel6InputsValues& Inputs) = 0;
    virtual uint8_t GetInputType(int Index) = 0;
    virtual void SetInputType(int Index, uint8_t V) = 0;
    // 0x51: the measurement is recorded and queued like a received one.
    virtual bool CmdMeasure() = 0;
    // 0x51 / 0x5F: only the input values; nothing is recorded or queued.
    virtual bool CmdMeasure(TSorel6InputsValues& Inputs) = 0;
    virtual bool CmdMeasureRAW(TSorel6InputsValues& Inputs) = 0;
    virtual bool CmdMeasureAndParse(uint8_t INST, TSorel6InputsValues& Inputs) = 0;
    // A non-zero interval is applied first; in software mode the result is false.
    virtual bool CmdMeasureContinuousStart(uint32_t interval, uint16_t counter) = 0;
    virtual bool CmdMeasureContinuousStop(bool force) = 0;
    virtual bool CmdSetParam(const AnsiString& Params) = 0;
    virtual bool CmdSetOutput(uint8_t Output, bool Status) = 0;
    // Output (input) n is bit n - 1 of the one-byte reply; n from 1 to 8.
    virtual bool CmdGetOutput(uint8_t Output, bool& Status) = 0;
    virtual bool CmdGetInput(uint8_t Input, bool& Status) = 0;
    virtual bool CmdAccesWriteSettings() = 0;
    virtual double ConvertValue(uint16_t Value) = 0;

    // The owning thread's turn: runs a due step of software measuring, raises the queued events,
    // and hands over measurements that have waited out the 250 ms. Call it every cycle.
    virtual void ProcessMessages() = 0;
};

class TSorel6 : public TMyInterfacedObject, public ISorel6, public IVarnelAutoTxSink {
public:
    static constexpr int HandOverMs = 250;
    // Length of one unit of the device's interval in milliseconds.
    static constexpr double HwIntervalMs = 0.1999918619792;

    // Sets the address of the workplace's client (when it has one) to ADR.
    TSorel6(uint8_t ADR, int HwNo);
    ~TSorel6() override = default;

    void GetLastMeasure(TSorel6Measure& M) override;
    bool ProcessMeasureData(const AnsiString& DATA, uint8_t SIG, bool Continuous) override;
    bool ProcessInputData(const AnsiString& DATA) override;
    uint32_t GetInterval() override { return fInterval.load(); }
    void SetInterval(uint32_t V) override;
    uint16_t GetCounter() override { return fCounter.load(); }
    void SetCounter(uint16_t V) override;
    uint8_t GetButtonMode() override { return fButtonMode.load(); }
    void SetButtonMode(uint8_t V) override;
    TNotifySorel6Measure GetonMeasures() override;
    void SetonMeasures(TNotifySorel6Measure Handler) override;
    TNotifyStartStop GetonStartStop() override;
    void SetonStartStop(TNotifyStartStop Handler) override;
    void AutoTxReceived(const TVarnelFormat97& frame) override;
    void AddMeasure(const TSorel6Measure& M) override;
    void DoStartStop(bool StartStop, bool HwSw, bool Counter, TDateTime time) override;
    void DoInputChange(uint8_t Input, bool Status, TDateTime time) override;
    void DoMeasures() override;
    void MsgStartStop(const TSorel6Message& Message) override;
    void MsgInputChange(const TSorel6Message& Message) override;
    void WndProc(const TSorel6Message& Message) override;
    bool CmdGetParams() override;
    TSorel6Status GetStatus() override { return fStatus.load(); }
    bool GetAutoIONotify() override { return fAutoIONotify.load(); }
    void SetAutoIONotify(bool V) override;
    TNotifyInputChange GetonInputChange() override;
    void SetonInputChange(TNotifyInputChange Handler) override;
    bool GetInput(int Index) override;
    bool GetOutput(int Index) override;
    void SetOutput(int Index, bool Value) override;
    void MeasureTimerProc() override;
    void StopMeasuringSw() override;
    uint16_t GetCalibrationValues(int Index) override;
    void SetCalibrationValues(int Index, uint16_t V) override;
    TDeviceSorelType GetDeviceSorelType() override { return fDeviceSorelType; }
    bool ParseInputsValues(const AnsiString& DATA, TSorel6InputsValues& Inputs) override;
    uint8_t GetInputType(int Index) override;
    void SetInputType(int Index, uint8_t V) override;
    bool CmdMeasure() override;
    bool CmdMeasure(TSorel6InputsValues& Inputs) override;
    bool CmdMeasureRAW(TSorel6InputsValues& Inputs) override;
    bool CmdMeasureAndParse(uint8_t INST, TSorel6InputsValues& Inputs) override;
    bool CmdMeasureContinuousStart(uint32_t interval, uint16_t counter) override;
    bool CmdMeasureContinuousStop(bool force) override;
    bool CmdSetParam(const AnsiString& Params) override;
    bool CmdSetOutput(uint8_t Output, bool Status) override;
    bool CmdGetOutput(uint8_t Output, bool& Status) override;
    bool CmdGetInput(uint8_t Input, bool& Status) override;
    bool CmdAccesWriteSettings() override;
    double ConvertValue(uint16_t Value) override;
    void ProcessMessages() override;

    // The client's receive pass hands unsolicited frames here (register with SetAutoTxTargets,
    // kind Sorel6). Always true: a frame the driver cannot use is simply not recorded.
    bool AutoTxReceived_e(AnsiString& Err, const TVarnelFormat97& S97) override;

    // State read by the owning thread and by tests.
    TTimerType TimerType() const { return fTimerType.load(); }
    bool TimerEnabled() const { return fTimerEnabled.load(); }
    uint32_t TimerInterval() const { return fTimerInterval.load(); }
    size_t PendingMessages() const;
    int HwNo() const { return fHwNo; }

private:
    bool Request(uint8_t Inst, const AnsiString& Data, AnsiString& Back, int TimeOut);
    void Post(uint32_t Msg, uint32_t WParam, uint32_t LParam);
    void EnableTimer(bool On);
    void HandOverIfDue();

    const int fHwNo;
    std::atomic<TSorel6Status> fStatus{msNotConnected};
    std::atomic<TTimerType> fTimerType{ttHW};
    std::atomic<bool> fTimerEnabled{false};
    std::atomic<uint32_t> fTimerInterval{1000};  // ms
    std::atomic<uint64_t> fTimerDue{0};          // tick of the next software measuring step
    uint64_t fLastCall = 0;                      // csMeasures: no hand-over posted before this tick
    std::atomic<uint16_t> fInterval{100};
    std::atomic<uint16_t> fCounter{0};
    std::atomic<uint8_t> fButtonMode{0};
    std::atomic<bool> fAutoIONotify{false};
    std::atomic<bool> fI1{false}, fI2{false};
    std::atomic<bool> fO1{false}, fO2{false};
    TSorel6Measure fLastMeasure;  // csLastMeasure
    TDateTime fCMeasureStart = 0; // csLastMeasure
    uint32_t fCMeasureCounter = 0;// csLastMeasure
    std::mutex csLastMeasure;
    std::unique_ptr<TSorel6Measure> fMeasures;  // csMeasures: head of the queue
    TSorel6Measure* fLastMeasures = nullptr;    // csMeasures: its tail
    std::mutex csMeasures;
    mutable std::mutex csEvents;
    std::deque<TSorel6Message> fMessages;  // csEvents
    std::mutex csHandlers;
    TNotifySorel6Measure fOnMeasures;      // csHandlers
    TNotifyStartStop fOnStartStop;         // csHandlers
    TNotifyInputChange fOnInputChange;     // csHandlers
    const TDeviceSorelType fDeviceSorelType = dtUnknown;
};

// ---- Reply parsers (no requests) ----
// The tagged parameters of a 0x55 reply: 0x01 interval, 0x02 counter (2 bytes each, high first),
// 0x10 button mode (1 byte); other bytes are skipped, a tag without its value bytes is ignored.
// Fields not found keep their values.
void Sorel6ParseParams(const AnsiString& DATA, uint16_t& Interval, uint16_t& Counter, uint8_t& ButtonMode);
// Calibration constant Index (from 1) of a 0x13 reply of 7-byte records.
bool Sorel6ParseCalibration(const AnsiString& DATA, int Index, uint16_t& Value);
// Input type Index (1 to 8) of an 8-byte 0x1B reply: byte 2 x Index, when the reply holds it.
bool Sorel6ParseInputType(const AnsiString& DATA, int Index, uint8_t& Value);
