/*
 * Drives a measuring device by request and reply through the workplace's EthVarn client, and turns
 * replies and unsolicited frames into measurements and events. ProcessMeasureData is the centre:
 * it stores the last measurement, has a copy linked into a list and posts messages. Nothing
 * reaches the owner's handlers until the owner calls ProcessMessages, which also runs the timer
 * for software-driven measuring, so it has to be called regularly. Events, handlers, the last
 * measurement and the list each have their own lock, and handlers are called with none of these
 * held.
 */
#include "collector/devices/uSorel6.h"

#include "collector/devices/uCoreModul.h"
#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"
#include "platform/Clock.h"

#include <exception>
#include <stdexcept>

namespace {

// The index is not checked, so callers test the length first. The cast keeps bytes from 0x80 up
// from turning negative where char is signed.
uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }
// High byte first: 0x01 0x2C reads as 300.
uint16_t WordAt(std::string_view s, size_t i) { return static_cast<uint16_t>(Byte(s, i) << 8 | Byte(s, i + 1)); }

// Each value is cut to its low byte, so callers can pass a word as `V >> 8, V`: 300 becomes 0x01
// 0x2C.
AnsiString Bytes(std::initializer_list<int> list) {
    AnsiString s;
    for (int b : list) s.push_back(static_cast<char>(b & 0xFF));
    return s;
}

constexpr int TimeoutDefault = -1;  // the client's default
constexpr double MsPerDay = 86400000.0;

// Status bytes the driver processes itself for software measuring: running / stopped, without
// the hardware flag (bit 1), so that status and start/stop events tell software mode.
constexpr uint8_t SwStartStatus = 0x09;
constexpr uint8_t SwStopStatus = 0x08;

// The text must end with an opening bracket; "Cannot Get Input Type [" with index 9 gives "Cannot
// Get Input Type [9]".
[[noreturn]] void Raise(const char* text, int Index) {
    throw std::runtime_error(text + AnIntToStr(Index) + "]");
}

}  // namespace

TSorel6Measure::~TSorel6Measure() {
    // Frees the list in a loop. Left to the default, each node would destroy the next from within
    // its own destructor, and a long list could exhaust the stack. Here a node has already lost
    // its successor when it is deleted.
    std::unique_ptr<TSorel6Measure> next = std::move(NextMeasure);
    while (next) next = std::move(next->NextMeasure);
}

// ---------------------------------------------------------------- parsers

void Sorel6ParseParams(const AnsiString& DATA, uint16_t& Interval, uint16_t& Counter, uint8_t& ButtonMode) {
    // Walks tagged values in any order. 01 03 E8 02 00 0A 10 01 gives Interval 1000, Counter 10
    // and ButtonMode 1. A tag that is absent leaves its output as the caller set it.
    size_t i = 0;
    while (i < DATA.size()) {
        const uint8_t tag = Byte(DATA, i);
        if ((tag == 0x01 || tag == 0x02) && i + 2 < DATA.size()) {
            (tag == 0x01 ? Interval : Counter) = WordAt(DATA, i + 1);
            i += 3;
        } else if (tag == 0x10 && i + 1 < DATA.size()) {
            ButtonMode = Byte(DATA, i + 1);
            i += 2;
        } else {
            // An unknown byte, or a known tag whose value is cut off, is stepped over singly, so
            // the loop always advances and never reads past the end.
            ++i;
        }
    }
}

bool Sorel6ParseCalibration(const AnsiString& DATA, int Index, uint16_t& Value) {
    // Records are 7 bytes long and Index counts from 1. An empty reply passes the division test
    // but has no record, so the last condition rejects it.
    if (DATA.size() % 7 != 0 || Index < 1 || static_cast<size_t>(Index) > DATA.size() / 7) return false;
    // The value follows the record's first byte: for Index 2 it is read from offsets 8 and 9.
    Value = WordAt(DATA, 7 * static_cast<size_t>(Index - 1) + 1);
    return true;
}

bool Sorel6ParseInputType(const AnsiString& DATA, int Index, uint8_t& Value) {
    // The reply carries a pair of bytes per input; an input beyond the reply has no type in it.
    if (DATA.size() != 8 || Index < 1 || 2 * static_cast<size_t>(Index) > DATA.size()) return false;
    // The type is the second byte of the pair, so Index 3 reads offset 5. With a reply of 8 bytes
    // the valid indexes are 1 to 4.
    Value = Byte(DATA, 2 * static_cast<size_t>(Index) - 1);
    return true;
}

// ---------------------------------------------------------------- the driver

TSorel6::TSorel6(uint8_t ADR, int HwNo) : fHwNo(HwNo) {
    // The address is handed to the client that exists at this moment; without a valid index or a
    // client the constructor does nothing more.
    if (TvkNdxOk(fHwNo)) {
        TModulRec& r = aTvkCore[static_cast<size_t>(fHwNo)];
        std::shared_ptr<TEthVarnCliObj> c;
        {
            std::lock_guard g(r.Lock);
            c = r.EthVarnObj;
        }
        if (c) c->SetADR(ADR);
    }
}

// The one way to the device for all commands. False covers an invalid workplace, no client and a
// failed exchange alike.
bool TSorel6::Request(uint8_t Inst, const AnsiString& Data, AnsiString& Back, int TimeOut) {
    Back.clear();
    if (!TvkNdxOk(fHwNo)) return false;
    TModulRec& r = aTvkCore[static_cast<size_t>(fHwNo)];
    std::shared_ptr<TEthVarnCliObj> c;
    {
        // The lock covers just the copying of the pointer. The exchange can last as long as its
        // time-out and must not block the others who need the record, while the copy keeps the
        // client alive.
        std::lock_guard g(r.Lock);
        c = r.EthVarnObj;
    }
    if (!c) return false;
    int ack = 0;
    return c->SndAndRcv(Inst, Data, Back, ack, TimeOut, true);
}

void TSorel6::Post(uint32_t Msg, uint32_t WParam, uint32_t LParam) {
    // Queues an event and does no more, so the code that receives data never runs the owner's
    // handlers itself.
    std::lock_guard g(csEvents);
    fMessages.push_back(TSorel6Message{Msg, WParam, LParam});
}

size_t TSorel6::PendingMessages() const {
    std::lock_guard g(csEvents);
    return fMessages.size();
}

// ---- handlers

TNotifySorel6Measure TSorel6::GetonMeasures() {
    // Returns a copy, so the caller can invoke the handler without the lock, and the handler may
    // even replace itself.
    std::lock_guard g(csHandlers);
    return fOnMeasures;
}
void TSorel6::SetonMeasures(TNotifySorel6Measure Handler) {
    std::lock_guard g(csHandlers);
    fOnMeasures = std::move(Handler);
}
TNotifyStartStop TSorel6::GetonStartStop() {
    std::lock_guard g(csHandlers);
    return fOnStartStop;
}
void TSorel6::SetonStartStop(TNotifyStartStop Handler) {
    std::lock_guard g(csHandlers);
    fOnStartStop = std::move(Handler);
}
TNotifyInputChange TSorel6::GetonInputChange() {
    std::lock_guard g(csHandlers);
    return fOnInputChange;
}
void TSorel6::SetonInputChange(TNotifyInputChange Handler) {
    std::lock_guard g(csHandlers);
    fOnInputChange = std::move(Handler);
}

// ---- measurements

void TSorel6::GetLastMeasure(TSorel6Measure& M) {
    // Copied field by field, because a measurement owns its successor in the list; the links of M
    // are left as they were.
    std::lock_guard g(csLastMeasure);
    M.Status = fLastMeasure.Status;
    M.ts = fLastMeasure.ts;
    M.SIG = fLastMeasure.SIG;
    M.Count = fLastMeasure.Count;
    M.Inputs = fLastMeasure.Inputs;
}

// Takes 4 bytes per input: number, status and a 16-bit value. 02 00 01 F4 gives input 2, status 0,
// raw value 500. An empty DATA counts as success but leaves Inputs unchanged, so true does not
// prove that new values came.
bool TSorel6::ParseInputsValues(const AnsiString& DATA, TSorel6InputsValues& Inputs) {
    if (DATA.size() % 4 != 0) return false;
    if (DATA.empty()) return true;
    Inputs.resize(DATA.size() / 4);
    for (size_t k = 0; k < Inputs.size(); ++k) {
        TSorel6InputValue& v = Inputs[k];
        v.number = Byte(DATA, 4 * k);
        v.Status = Byte(DATA, 4 * k + 1);
        v.ValueRaw = WordAt(DATA, 4 * k + 2);
        v.Value = ConvertValue(v.ValueRaw);
    }
    return true;
}

double TSorel6::ConvertValue(uint16_t Value) { return static_cast<double>(Value); }

// The length tells what arrived: one byte is a status, 16 bytes are the values of four inputs, and
// other lengths are refused with nothing stored. In a status, bit 0 means running and bit 1
// hardware-driven. Data records get Status 0xFF to set them apart.
bool TSorel6::ProcessMeasureData(const AnsiString& DATA, uint8_t SIG, bool Continuous) {
    const bool isStatus = DATA.size() == 1;
    const uint8_t S = isStatus ? Byte(DATA, 0) : 0xFF;
    bool result = false;
    if (isStatus && (S & 0x01)) {
        fStatus = (S & 0x02) ? msContMeasuringHW : msContMeasuringSW;
        Post(Sorel6MsgStartStop, S, 0);
        // A start resets time and count before the record is stored below, so the start status
        // itself takes count 0 and the exact start time.
        std::lock_guard g(csLastMeasure);
        fCMeasureStart = Now();
        fCMeasureCounter = 0;
    }
    if (isStatus || DATA.size() == 16) {
        std::lock_guard g(csLastMeasure);
        fLastMeasure.SIG = SIG;
        if (!Continuous) {
            fLastMeasure.ts = Now();
        } else {
            const double stepMs = fTimerType == ttHW ? fInterval * HwIntervalMs : static_cast<double>(fTimerInterval);
            // In a continuous run the time is computed from the count, so delays in transfer do
            // not shift it. With a 20000 ms software timer, count 3 lies 60 seconds after the
            // start; the division converts to days.
            fLastMeasure.ts = fCMeasureStart + fCMeasureCounter * stepMs / MsPerDay;
        }
        fLastMeasure.Status = S;
        fLastMeasure.Count = fCMeasureCounter;
        // A status record carries no values, so it keeps the inputs of the last data record.
        if (!isStatus) ParseInputsValues(DATA, fLastMeasure.Inputs);
        ++fCMeasureCounter;
        // Called with csLastMeasure held, since it reads fLastMeasure by reference. AddMeasure
        // takes the handler, list and event locks inside, so none of those may be held while
        // waiting for csLastMeasure.
        AddMeasure(fLastMeasure);
        result = true;
    }
    // A stop is posted after its record has been queued, so the owner receives the last
    // measurements before the stop event. A start is posted the other way round, ahead of its
    // record.
    if (isStatus && !(S & 0x01)) {
        fStatus = msReady;
        Post(Sorel6MsgStartStop, S, 0);
    }
    return result;
}

void TSorel6::AddMeasure(const TSorel6Measure& M) {
    // Without a handler nobody would empty the list, so nothing is added to it.
    if (!GetonMeasures()) return;
    auto copy = std::make_unique<TSorel6Measure>();
    copy->Status = M.Status;
    copy->ts = M.ts;
    copy->SIG = M.SIG;
    copy->Count = M.Count;
    copy->Inputs = M.Inputs;
    std::lock_guard g(csMeasures);
    // The back link is a plain pointer, while ownership runs forward through NextMeasure from the
    // head fMeasures.
    copy->PrevMeasure = fLastMeasures;
    TSorel6Measure* tail = copy.get();
    if (fLastMeasures)
        fLastMeasures->NextMeasure = std::move(copy);
    else
        fMeasures = std::move(copy);
    fLastMeasures = tail;
    const uint64_t tick = GetTickCount64();
    // fLastCall holds the earliest tick of the next hand-over, not the last one. With the 250 ms
    // pause, a hand-over posted at 1000 sets 1250: data at 1100 just joins the list, data at 1300
    // posts again. A status record does not wait.
    if (tick > fLastCall || M.Status != 0xFF) {
        Post(Sorel6MsgMeasures, 0, 0);
        fLastCall = tick + HandOverMs;
    }
}

void TSorel6::DoMeasures() {
    std::unique_ptr<TSorel6Measure> head;
    {
        std::lock_guard g(csMeasures);
        // Takes the whole list at once and resets the tail with it, as a stale tail would make the
        // next AddMeasure link onto a node that has been given away. When two messages were
        // posted, the second finds no list and returns.
        head = std::move(fMeasures);
        fLastMeasures = nullptr;
    }
    if (!head) return;
    // The handler receives ownership of the whole chain and runs outside the list lock, so new
    // measurements can be added meanwhile.
    if (auto h = GetonMeasures()) h(std::move(head));
}

void TSorel6::HandOverIfDue() {
    // Measurements that arrived within 250 ms of the last hand-over wait for the next one; when
    // no further measurement or status comes to post it, the owner's cycle hands them over.
    {
        std::lock_guard g(csMeasures);
        const uint64_t tick = GetTickCount64();
        if (!fMeasures || tick <= fLastCall) return;
        fLastCall = tick + HandOverMs;
    }
    // Called after the block has released csMeasures, which DoMeasures takes itself.
    DoMeasures();
}

bool TSorel6::ProcessInputData(const AnsiString& DATA) {
    if (DATA.size() != 1) return false;
    const uint8_t b = Byte(DATA, 0);
    const bool i1 = (b & 0x01) != 0, i2 = (b & 0x02) != 0;
    // exchange() stores the new level and returns the old one, so an event is posted only on a
    // change. The input number goes in the upper 16 bits and the level in the lower: input 2
    // switched on is 0x20001.
    if (fI1.exchange(i1) != i1) Post(Sorel6MsgInputChange, 0, (1u << 16) | (i1 ? 1u : 0u));
    if (fI2.exchange(i2) != i2) Post(Sorel6MsgInputChange, 0, (2u << 16) | (i2 ? 1u : 0u));
    return false;
}

// Sorts unsolicited frames by their acknowledge code and ignores other codes. Measurements from
// here belong to a continuous run, so their times are computed from the count.
void TSorel6::AutoTxReceived(const TVarnelFormat97& frame) {
    if (frame.INST_ACK == VarnelAckInputs)
        ProcessInputData(frame.DATA);
    else if (frame.INST_ACK == VarnelAckCount)
        ProcessMeasureData(frame.DATA, frame.SIG, true);
}

bool TSorel6::AutoTxReceived_e(AnsiString&, const TVarnelFormat97& S97) {
    AutoTxReceived(S97);
    return true;
}

// ---- events

void TSorel6::DoStartStop(bool StartStop, bool HwSw, bool Counter, TDateTime time) {
    if (auto h = GetonStartStop()) h(time, StartStop, HwSw, Counter);
}

void TSorel6::DoInputChange(uint8_t Input, bool Status, TDateTime time) {
    if (auto h = GetonInputChange()) h(time, Input, Status);
}

void TSorel6::MsgStartStop(const TSorel6Message& Message) {
    // Unpacks the status byte sent as WParam: 0x09 means started, software-driven, without the
    // counter bit. The time passed on is that of the dispatch, not of the arrival.
    DoStartStop((Message.WParam & 0x01) != 0, (Message.WParam & 0x02) != 0, (Message.WParam & 0x04) != 0, Now());
}

void TSorel6::MsgInputChange(const TSorel6Message& Message) {
    DoInputChange(static_cast<uint8_t>(Message.LParam >> 16), (Message.LParam & 0xFFFF) != 0, Now());
}

void TSorel6::WndProc(const TSorel6Message& Message) {
    switch (Message.Msg) {
        case Sorel6MsgMeasures: DoMeasures(); break;
        case Sorel6MsgStartStop: MsgStartStop(Message); break;
        case Sorel6MsgInputChange: MsgInputChange(Message); break;
        default: break;
    }
}

void TSorel6::EnableTimer(bool On) {
    // Enabling a timer that already runs keeps its deadline; a new one is set only when it was
    // off.
    if (On && !fTimerEnabled) fTimerDue = GetTickCount64() + fTimerInterval;
    fTimerEnabled = On;
}

void TSorel6::ProcessMessages() {
    try {
        if (fTimerEnabled && GetTickCount64() >= fTimerDue) {
            // The next deadline counts from now and is set before the step, so a late cycle causes
            // one step and not a burst to catch up.
            fTimerDue = GetTickCount64() + fTimerInterval;
            MeasureTimerProc();
        }
        std::deque<TSorel6Message> batch;
        {
            std::lock_guard g(csEvents);
            // Swapped out so that handlers run without the queue lock and can post. What they post
            // waits for the next call, while messages from the timer step above are still in this
            // batch.
            batch.swap(fMessages);
        }
        for (const TSorel6Message& m : batch) WndProc(m);
        HandOverIfDue();
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("TSorel6.ProcessMessages ") + e.what());
    }
}

// ---- parameters

bool TSorel6::CmdSetParam(const AnsiString& Params) {
    AnsiString back;
    return Request(0x54, Params, back, 100);
}

bool TSorel6::CmdGetParams() {
    AnsiString back;
    if (!Request(0x55, {}, back, 100)) return false;
    // Starts from the present values, because the parser leaves alone whatever the reply does not
    // mention.
    uint16_t interval = fInterval, counter = fCounter;
    uint8_t button = fButtonMode;
    Sorel6ParseParams(back, interval, counter, button);
    fInterval = interval;
    fCounter = counter;
    fButtonMode = button;
    return true;
}

void TSorel6::SetInterval(uint32_t V) {
    // Intervals that do not fit the device's 16 bits are timed by the software. V counts fifths of
    // a millisecond: 100000 gives a timer of 20000 ms. Nothing is sent to the device in this case.
    if (V > 0xFFFF) {
        fTimerType = ttSW;
        fTimerInterval = V / 5;
        return;
    }
    fTimerType = ttHW;
    // The new value is adopted only once the device has accepted it; after a refusal the device's
    // own parameters are read back. The other two setters below work the same way.
    if (CmdSetParam(Bytes({0x01, static_cast<int>(V >> 8), static_cast<int>(V)})))
        fInterval = static_cast<uint16_t>(V);
    else
        CmdGetParams();
}

void TSorel6::SetCounter(uint16_t V) {
    if (CmdSetParam(Bytes({0x02, V >> 8, V})))
        fCounter = V;
    else
        CmdGetParams();
}

void TSorel6::SetButtonMode(uint8_t V) {
    if (CmdSetParam(Bytes({0x10, V})))
        fButtonMode = V;
    else
        CmdGetParams();
}

void TSorel6::SetAutoIONotify(bool V) {
    AnsiString back;
    if (Request(0x10, Bytes({V ? 1 : 0}), back, TimeoutDefault)) fAutoIONotify = V;
}

// ---- measuring

bool TSorel6::CmdMeasure() {
    AnsiString back;
    if (!Request(0x51, {}, back, 100)) return false;
    // Goes through the common path, so the result becomes the last measurement and is queued for
    // the handler. The overloads with an Inputs argument only fill that argument.
    return ProcessMeasureData(back, 0, false);
}

bool TSorel6::CmdMeasureAndParse(uint8_t INST, TSorel6InputsValues& Inputs) {
    AnsiString back;
    return Request(INST, {}, back, 100) && ParseInputsValues(back, Inputs);
}

bool TSorel6::CmdMeasure(TSorel6InputsValues& Inputs) { return CmdMeasureAndParse(0x51, Inputs); }
bool TSorel6::CmdMeasureRAW(TSorel6InputsValues& Inputs) { return CmdMeasureAndParse(0x5F, Inputs); }

bool TSorel6::CmdMeasureContinuousStart(uint32_t interval, uint16_t counter) {
    // An interval of 0 keeps the present one, along with the choice of hardware or software timing
    // made when it was set.
    if (interval != 0) SetInterval(interval);
    if (fTimerType == ttHW) {
        const uint16_t iv = interval != 0 ? static_cast<uint16_t>(interval) : fInterval.load();
        AnsiString back;
        // Sends both parameters in one command: interval 1000 and counter 10 become 01 03 E8 02 00
        // 0A. The state is not changed here; that happens when a status byte passes through
        // ProcessMeasureData.
        return Request(0x52, Bytes({0x01, iv >> 8, iv, 0x02, counter >> 8, counter}), back, 100);
    }
    fCounter = counter;
    fStatus = msContMeasuringSW;
    // Feeds in a start status as if the device had sent it, so count, start time, record and event
    // come about just as in a hardware run. It has to precede the first step, whose time is
    // computed from them.
    ProcessMeasureData(AnsiString(1, static_cast<char>(SwStartStatus)), 0, true);
    // The timer runs before the first step, so that a step that fails leaves measuring stopped.
    EnableTimer(true);
    MeasureTimerProc();
    return false;
}

bool TSorel6::CmdMeasureContinuousStop(bool) {
    if (fTimerType == ttHW) {
        AnsiString back;
        return Request(0x53, {}, back, TimeoutDefault);
    }
    // In software mode the device knows of no run, so stopping needs no request.
    StopMeasuringSw();
    return true;
}

// One step of a software run: measure, then decide whether to go on. A failed request ends the
// run, and a counter of 0 means no limit.
void TSorel6::MeasureTimerProc() {
    AnsiString back;
    bool keep = false;
    if (Request(0x51, {}, back, 100)) {
        ProcessMeasureData(back, 1, true);
        uint32_t done;
        {
            std::lock_guard g(csLastMeasure);
            done = fCMeasureCounter;
        }
        keep = fCounter == 0 || done < fCounter;
    }
    if (!keep) {
        EnableTimer(false);
        StopMeasuringSw();
    }
}

void TSorel6::StopMeasuringSw() {
    EnableTimer(false);
    // The stop status sets msReady, queues a closing record and posts the stop event, the
    // counterpart of the start status.
    ProcessMeasureData(AnsiString(1, static_cast<char>(SwStopStatus)), 0, true);
}

// ---- inputs and outputs

bool TSorel6::GetInput(int Index) {
    // Answers from the state last reported by an input frame, without asking the device;
    // CmdGetInput does ask it.
    if (Index == 1) return fI1;
    if (Index == 2) return fI2;
    throw std::out_of_range("Invalid Input Index");
}

bool TSorel6::GetOutput(int Index) {
    // The state last acknowledged through CmdSetOutput, again without a request.
    if (Index == 1) return fO1;
    if (Index == 2) return fO2;
    throw std::out_of_range("Invalid Output Index");
}

void TSorel6::SetOutput(int Index, bool Value) {
    // Other indexes are ignored without an exception, unlike in GetOutput.
    if (Index == 1 || Index == 2) CmdSetOutput(static_cast<uint8_t>(Index), Value);
}

bool TSorel6::CmdSetOutput(uint8_t Output, bool Status) {
    AnsiString back;
    // Bit 7 carries the wanted state and the lower seven the output number: output 2 is 0x82 for
    // on and 0x02 for off. The remembered state changes only after the device has agreed.
    if (!Request(0x20, Bytes({(Output & 0x7F) + (Status ? 0x80 : 0)}), back, TimeoutDefault)) return false;
    if (Output == 1) fO1 = Status;
    if (Output == 2) fO2 = Status;
    return true;
}

namespace {

// Input (output) n of a one-byte state reply is bit n - 1, as in the unsolicited input byte.
bool StateBit(const AnsiString& back, uint8_t n, bool& Status) {
    // The bounds keep the shift inside the byte. For n = 2 a reply of 0x02 means on.
    if (back.size() != 1 || n < 1 || n > 8) return false;
    Status = (Byte(back, 0) >> (n - 1) & 1u) != 0;
    return true;
}

}  // namespace

bool TSorel6::CmdGetOutput(uint8_t Output, bool& Status) {
    // Reads the device's present state but leaves the remembered one, which GetOutput returns, as
    // it is.
    AnsiString back;
    return Request(0x31, {}, back, TimeoutDefault) && StateBit(back, Output, Status);
}

bool TSorel6::CmdGetInput(uint8_t Input, bool& Status) {
    AnsiString back;
    return Request(0x30, {}, back, TimeoutDefault) && StateBit(back, Input, Status);
}

// ---- settings

bool TSorel6::CmdAccesWriteSettings() {
    AnsiString back;
    return Request(0xE4, {}, back, 200);
}

uint16_t TSorel6::GetCalibrationValues(int Index) {
    AnsiString back;
    // The whole table is fetched for each single value. The two messages tell a failed exchange
    // from an index that the table does not hold.
    if (!Request(0x13, {}, back, 1000)) Raise("Cannot Get Calibration Constant [", Index);
    uint16_t v = 0;
    if (!Sorel6ParseCalibration(back, Index, v)) Raise("Cannot Get Calibration Constant - Index invalid [", Index);
    return v;
}

void TSorel6::SetCalibrationValues(int Index, uint16_t V) {
    AnsiString back;
    // The access command must succeed first; if it fails, the write is not sent. Index 3 with
    // value 300 goes out as 03 01 2C.
    if (!CmdAccesWriteSettings() || !Request(0x12, Bytes({Index, V >> 8, V}), back, 250))
        Raise("Cannot Set Calibration Constant [", Index);
}

uint8_t TSorel6::GetInputType(int Index) {
    // An index outside 1 to 8 is refused before anything is sent. Indexes 5 to 8 pass here but
    // fail in the parser, as a reply holds four pairs.
    if (Index < 1 || Index > 8) Raise("Cannot Get Input Type - Index invalid [", Index);
    AnsiString back;
    uint8_t v = 0;
    if (!Request(0x1B, {}, back, 100) || !Sorel6ParseInputType(back, Index, v)) Raise("Cannot Get Input Type [", Index);
    return v;
}

void TSorel6::SetInputType(int Index, uint8_t V) {
    AnsiString back;
    // Needs the access command first, like the calibration; the type itself is a single byte.
    if (!CmdAccesWriteSettings() || !Request(0x1A, Bytes({Index, V}), back, 100)) Raise("Cannot Set Input Type [", Index);
}
