/*
 * Turns typed calls on a Pivex module into instruction frames and turns its replies and
 * unsolicited frames into cached states. The first half holds stateless parsers and builders for
 * the frame data; the driver sends through Request, parses the reply and stores inputs, outputs
 * and counters in caches that the Get methods read. The device information decides the cache sizes
 * and the counter count, so it is fetched on first need. Each cache, the information and the
 * change target have their own lock, and no request is sent while one of them is held, because
 * unsolicited frames and reply callbacks take them on the receiving thread.
 */
#include "collector/devices/ussPivex.h"

#include "collector/devices/uCoreModul.h"
#include "common/uAnsiCompat.h"
#include "common/uErrLog.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace {

// The cast to unsigned matters where char is signed: 0x80 would otherwise become -128 and spoil
// shifts and comparisons.
uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// Keeps only the low 8 bits of each number, so callers can pass a word as Value >> 8, Value
// without masking it.
AnsiString Bytes(std::initializer_list<int> list) {
    AnsiString s;
    for (int b : list) s.push_back(static_cast<char>(b & 0xFF));
    return s;
}

// High byte first: 0x12 0x34 gives 0x1234. The caller must have checked that i + 1 lies inside the
// text.
uint16_t WordAt(std::string_view s, size_t i) { return static_cast<uint16_t>(Byte(s, i) << 8 | Byte(s, i + 1)); }

AnsiString HexBytes(std::string_view s) {
    AnsiString out;
    for (char c : s) out += AnIntToHex(static_cast<uint8_t>(c), 2);
    return out;
}

// The state of index i (from 0) of a bit-packed text.
bool PackedBit(std::string_view data, size_t i) {
    // The last byte holds indexes 0 to 7, lowest bit first, and the byte before it 8 to 15. In the
    // two bytes 0x01 0x80, index 7 is set (last byte, bit 7) and so is index 8 (first byte, bit
    // 0).
    return (Byte(data, data.size() - 1 - i / 8) >> (i % 8) & 1u) != 0;
}

// A Count of 0 or more fixes the size of States and clears it. A negative Count keeps the size of
// a non-empty States, or sizes an empty one to all bits of DATA.
bool ReadIO(const AnsiString& DATA, TPivexIOArray& States, int Count) {
    if (Count >= 0)
        States.assign(static_cast<size_t>(Count), false);
    else if (States.empty())
        States.assign(8 * DATA.size(), false);
    // Entries beyond the received bits keep the value they had; surplus bits are ignored. The
    // result is false when there was nothing to copy.
    const size_t n = std::min(States.size(), 8 * DATA.size());
    for (size_t i = 0; i < n; ++i) States[i] = PackedBit(DATA, i);
    return n > 0;
}

}  // namespace

// ---------------------------------------------------------------- parsers and builders

bool PIVEX_Parse_ReadIO(const AnsiString& DATA, TPivexIOArray& States, int Count) {
    try {
        return ReadIO(DATA, States, Count);
    } catch (const std::exception& e) {
        AddStrToLogFi("PIVEX_Parse_ReadIO|" + DATA + "|" + e.what());
        return false;
    }
}

bool PIVEX_Parse_ReadIO_e(AnsiString& Err, const AnsiString& DATA, TPivexIOArray& States, int Count) {
    try {
        return ReadIO(DATA, States, Count);
    } catch (const std::exception& e) {
        // Only an exception adds a text. Empty DATA returns false with Err unchanged, which
        // AutoTxReceived_e relies on to tell the two apart.
        Err += " PIVEX_Parse_ReadIO|" + DATA + "|:" + e.what();
        return false;
    }
}

// The inverse of PackedBit. 13 states need (13 + 7) / 8 = 2 bytes, and index 12 lands in byte 2 -
// 1 - 1 = 0, bit 4; the unused high bits stay 0.
AnsiString PIVEX_Pack_IO(const TPivexIOArray& States) {
    const size_t n = (States.size() + 7) / 8;
    AnsiString out(n, '\0');
    for (size_t k = 0; k < States.size(); ++k)
        if (States[k]) out[n - 1 - k / 8] = static_cast<char>(Byte(out, n - 1 - k / 8) | (1u << (k % 8)));
    return out;
}

// Reads counter n, counted from 1, out of a reply whose first byte gives the width of every
// counter in bits. The values follow without gaps, high byte first.
bool PIVEX_Read_Counter(const AnsiString& DATA, int n, uint8_t& Bits, uint32_t& Value, AnsiString& Text) {
    Text.clear();
    if (DATA.empty() || n < 1) return false;
    Bits = Byte(DATA, 0);
    // Also keeps the width below from becoming 0, which would divide by zero.
    if (Bits == 0) return false;
    // Rounded up to whole bytes. With Bits = 16 the width is 2, so counter 3 starts at 1 + 2 * 2 =
    // 5 and the reply must have at least 7 bytes.
    const size_t width = (Bits + 7u) / 8u;
    if ((DATA.size() - 1) / width < static_cast<size_t>(n)) return false;
    const size_t from = 1 + width * static_cast<size_t>(n - 1);
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) {
        // Computed in 64 bits: v is at most 32 bits wide here, so v * 256 cannot wrap before the
        // check. Leading zero bytes of a wide counter therefore do no harm.
        const uint64_t next = v * 256 + Byte(DATA, from + i);
        if (next > std::numeric_limits<uint32_t>::max()) {
            Text = "Counter overflow =" + AnIntToStr(static_cast<int64_t>(v));
            v = 0;
            break;
        }
        v = next;
    }
    Value = static_cast<uint32_t>(v);
    // An overflow still returns true, with Bits and Value set to 0; a non-empty Text is the
    // caller's only sign of it.
    if (!Text.empty()) {
        Bits = 0;
        Value = 0;
    }
    return true;
}

bool PIVEX_Parse_ReadCounter(const AnsiString& DATA, int n, uint8_t& Bits, uint32_t& Value) {
    AnsiString text;
    const bool ok = PIVEX_Read_Counter(DATA, n, Bits, Value, text);
    if (!text.empty())
        AddStrToLogFi("PIVEX_Parse_ReadCounter " + text + " Data:|" + DATA + "|{" + HexBytes(DATA) + "}" +
                      " Len:" + AnIntToStr(static_cast<int64_t>(DATA.size())) + " Num:" + AnIntToStr(n));
    return ok;
}

// Only the part before the first semicolon is split at blanks. The result is true only when a
// token with input and output counts was found; otherwise both counts stay -1.
bool PIVEX_Parse_Info(const AnsiString& S, TPivexInfo& Info) {
    Info.InterfaceType.clear();
    Info.Inputs = -1;
    Info.Outputs = -1;
    if (!uVarnel97::ParseInfo(S, Info.DeviceInfo) || !uVarnel97::InfoDeviceKnown(S)) return false;
    const AnsiString first = S.substr(0, S.find(';'));
    bool counts = false;
    size_t pos = 0;
    while (pos < first.size()) {
        size_t end = first.find(' ', pos);
        if (end == AnsiString::npos) end = first.size();
        const AnsiString raw = AnTrim(std::string_view(first).substr(pos, end - pos));
        pos = end + 1;
        if (raw.empty()) continue;
        const AnsiString tok = AnUpperCase(raw);
        const size_t slash = tok.find('/');
        if (slash != AnsiString::npos) {
            // Takes the leading digits from a position and stops at the first other character, so
            // a token 8/4X gives 8 inputs and 4 outputs.
            auto digits = [&](size_t from) {
                size_t e = from;
                while (e < tok.size() && tok[e] >= '0' && tok[e] <= '9') ++e;
                return tok.substr(from, e - from);
            };
            int in = 0, out = 0;
            if (AnTryStrToInt(digits(0), in) && AnTryStrToInt(digits(slash + 1), out)) {
                Info.Inputs = in;
                Info.Outputs = out;
                counts = true;
            }
        } else if (tok == "ETH" || tok == "USB" || tok == "RS") {
            // Compared in upper case but stored as the device wrote it.
            Info.InterfaceType = raw;
        }
    }
    return counts;
}

// Each byte describes one counter: number in the low 6 bits, rise in bit 7, fall in bit 6. 0x83
// means counter 3 with rise only. The first match wins; without one, Rise and Fall stay unchanged.
bool PIVEX_Parse_CounterSetting(const AnsiString& DATA, int n, bool& Rise, bool& Fall) {
    for (char c : DATA) {
        const uint8_t b = static_cast<uint8_t>(c);
        if ((b & 0x3F) == n) {
            Rise = (b & 0x80) != 0;
            Fall = (b & 0x40) != 0;
            return true;
        }
    }
    return false;
}

// The data is one digit character and 20 bytes of text filled up with zero bytes. A first
// character that is no digit gives Digit 0.
bool PIVEX_Parse_Text(const AnsiString& DATA, AnsiString& Text, uint8_t& Digit) {
    if (DATA.size() != 21) return false;
    Digit = DATA[0] >= '0' && DATA[0] <= '9' ? static_cast<uint8_t>(DATA[0] - '0') : 0;
    // Stops at 1 so that an all-zero text gives an empty string and the digit is never cut off.
    size_t end = DATA.size();
    while (end > 1 && DATA[end - 1] == '\0') --end;
    Text = DATA.substr(1, end - 1);
    return true;
}

// Digit has to be 0 to 9: PIVEX_Parse_Text reads back a single character, and a longer number
// would shift the text.
AnsiString PIVEX_Build_Text(const AnsiString& Text, uint8_t Digit) {
    return PadStr(AnIntToStr(Digit) + Text, '\0', 21, true);
}

AnsiString PIVEX_Build_Params(const TPivexParams& Rec) {
    // Bit 5 is stored inverted, so B2Bit5Clear leaves it 0. Bit 4 is set only for the value 1 of
    // B2Bit4, and B2Low is cut to 4 bits.
    int b2 = (Rec.B2Bit7 ? 0x80 : 0) + (Rec.B2Bit6 ? 0x40 : 0) + (Rec.B2Bit5Clear ? 0 : 0x20) +
             (Rec.B2Bit4 == 1 ? 0x10 : 0) + (Rec.B2Low & 0x0F);
    return Bytes({Rec.B1, b2, Rec.W34 >> 8, Rec.W34, Rec.W56 >> 8, Rec.W56, Rec.B7,
                  Rec.B8Set ? (Rec.B8Two ? 2 : 1) : 0});
}

bool PIVEX_Parse_Params(const AnsiString& DATA, TPivexParams& Rec) {
    if (DATA.size() != 8) return false;
    const uint8_t b2 = Byte(DATA, 1);
    Rec.B1 = Byte(DATA, 0);
    Rec.B2Bit7 = (b2 & 0x80) != 0;
    Rec.B2Bit6 = (b2 & 0x40) != 0;
    Rec.B2Bit5Clear = (b2 & 0x20) == 0;
    Rec.B2Bit4 = (b2 & 0x10) != 0 ? 1 : 0;
    Rec.B2Low = b2 & 0x0F;
    Rec.W34 = WordAt(DATA, 2);
    Rec.W56 = WordAt(DATA, 4);
    Rec.B7 = Byte(DATA, 6);
    Rec.B8Set = Byte(DATA, 7) != 0;
    // The builder writes 0 for not set, 1 or 2. Being even, 0 also gives B8Two true, so B8Two has
    // a meaning only when B8Set is true.
    Rec.B8Two = (Byte(DATA, 7) & 1) == 0;
    return true;
}

bool PIVEX_Parse_Inst14(const AnsiString& DATA, bool& P1, uint16_t& P2, uint16_t& P3, uint16_t& P4) {
    // The six fields carry the tags 1 to 6 at these offsets, with their values in between. Every
    // tag is checked, but only the values behind tags 1 to 4 are returned.
    static constexpr size_t tagPos[] = {0, 2, 5, 8, 11, 22};
    if (DATA.size() != 33) return false;
    for (size_t t = 0; t < std::size(tagPos); ++t)
        if (Byte(DATA, tagPos[t]) != t + 1) return false;
    P1 = Byte(DATA, 1) == 1;
    P2 = WordAt(DATA, 3);
    P3 = WordAt(DATA, 6);
    P4 = WordAt(DATA, 9);
    return true;
}

// Mask must come in with the wanted size, as it decides how many bits are needed: 12 entries need
// 2 bytes after the first one. With fewer, Mask stays unchanged and only On is delivered.
bool PIVEX_Parse_AutoNotifyMask(const AnsiString& DATA, bool& On, TPivexIOArray& Mask) {
    if (DATA.empty()) return false;
    On = Byte(DATA, 0) == 1;
    const std::string_view bits = std::string_view(DATA).substr(1);
    if (8 * bits.size() >= Mask.size())
        for (size_t i = 0; i < Mask.size(); ++i) Mask[i] = PackedBit(bits, i);
    return true;
}

// The caller holds the lock of the cache. A known InfoCount sets the exact size; with -1 the cache
// only grows, to Wanted.
void PivexResizeCache(TIOStatusRecs& Cache, size_t Wanted, int InfoCount) {
    size_t len = Cache.size();
    if (InfoCount >= 0) {
        if (len == static_cast<size_t>(InfoCount)) return;
        len = static_cast<size_t>(InfoCount);
    } else {
        if (len >= Wanted) return;
        len = Wanted;
    }
    Cache.resize(len);
    // A change of size makes every entry unknown again, also those that keep their Status, until
    // the next states arrive.
    for (TIOStatusRec& r : Cache) r.Initialized = false;
}

// ---------------------------------------------------------------- the driver

TPivex::TPivex(uint8_t ADR, int HwNo) : fHwNo(HwNo) {
    if (auto c = Client()) c->SetADR(ADR);
}

// Hands out a shared pointer copied under the record's lock, so the client stays alive during a
// request even if the record lets go of it meanwhile.
std::shared_ptr<TEthVarnCliObj> TPivex::Client() const {
    if (!TvkNdxOk(fHwNo)) return nullptr;
    TModulRec& r = aTvkCore[static_cast<size_t>(fHwNo)];
    std::lock_guard g(r.Lock);
    return r.EthVarnObj;
}

// Back is emptied first, so no caller parses an old reply after a failure. Without a client the
// result is false and nothing is sent.
bool TPivex::Request(uint8_t Inst, const AnsiString& Data, AnsiString& Back, int TimeOut, bool wait,
                     TCallBackDataRcv CallBack) {
    Back.clear();
    auto c = Client();
    if (!c) return false;
    int ack = 0;
    return c->SndAndRcv(Inst, Data, Back, ack, TimeOut, wait, std::move(CallBack));
}

bool TPivex::InfoValid() const {
    std::lock_guard g(csInfo);
    return fInfoValid;
}

// Returns -1 while the information is not valid, which PivexResizeCache takes as an unknown size.
int TPivex::InfoCount(bool Inputs) const {
    std::lock_guard g(csInfo);
    if (!fInfoValid) return -1;
    return Inputs ? fInfo.Inputs : fInfo.Outputs;
}

void TPivex::SetInputsChangeTarget(std::weak_ptr<IPivexInputsChange> Target) {
    std::lock_guard g(csTarget);
    fInputsTarget = std::move(Target);
}

// Brings a cache up to date and, for inputs, reports to the target. Lock is a template parameter
// so that the caches may use different mutex types.
template <class Lock>
void TPivex::SetNewIO(const TPivexIOArray& States, TIOStatusRecs& Cache, Lock& CacheLock, int InfoCount,
                      bool Notify) {
    AnsiString t;
    TIOsChngRec list;
    try {
        std::lock_guard g(CacheLock);
        PivexResizeCache(Cache, States.size(), InfoCount);
        for (size_t i = 0; i < States.size() && i < Cache.size(); ++i) {
            TIOStatusRec& r = Cache[i];
            // Recorded before the cache is overwritten, so it pairs the old state with the new
            // one. Unchanged entries are listed too; the receiver has to compare.
            list.push_back(TioChngRec{static_cast<uint16_t>(i), r.Status, States[i]});
            if (States[i] != r.Status || !r.Initialized) {
                r.Status = States[i];
                r.Initialized = true;
            }
        }
    } catch (const std::exception& e) {
        t = AnsiString(" 1") + e.what() + " ";
    }
    if (Notify && !list.empty()) {
        try {
            std::shared_ptr<IPivexInputsChange> target;
            {
                // The target is taken under csTarget but called with no lock held, so it can read
                // the driver's states without a deadlock.
                std::lock_guard g(csTarget);
                target = fInputsTarget.lock();
            }
            if (target) target->LQInputsChange(list);
        } catch (const std::exception& e) {
            t += AnsiString(" 2") + e.what();
        }
    }
    if (!t.empty()) AddStrToLogFi("SetNewIO " + t);
}

void TPivex::SetNewInputs(const TPivexIOArray& States) {
    try {
        SetNewIO(States, fInputs, csInputs, InfoCount(true), true);
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("SetNewInputs ") + e.what());
    }
}

void TPivex::SetNewOutputs(const TPivexIOArray& States) { SetNewIO(States, fOutputs, csOutputs, InfoCount(false), false); }

// Other acknowledgements are accepted without effect. Input states go through SetNewInputs on the
// receiving thread, so the target is notified there too; empty data leaves the cache alone and is
// no error.
bool TPivex::AutoTxReceived_e(AnsiString& Err, const TVarnelFormat97& S97) {
    if (S97.INST_ACK != VarnelAckInputs) return true;
    AnsiString t;
    TPivexIOArray states;
    if (PIVEX_Parse_ReadIO_e(t, S97.DATA, states, -1)) SetNewInputs(states);
    Err += t;
    return t.empty();
}

// Without waiting the request is sent, but no reply is evaluated: the result is false and the
// cache stays as it is. A non-empty States keeps its size, so pass an empty one to get all
// received bits.
bool TPivex::cmdGetInputs(TPivexIOArray& States, bool wait) {
    AnsiString back;
    if (!Request(0x31, {}, back, TimeoutShort, wait) || !wait) return false;
    if (!PIVEX_Parse_ReadIO(back, States, -1)) return false;
    SetNewInputs(States);
    return true;
}

bool TPivex::cmdGetOutputs(TPivexIOArray& States, bool wait) {
    AnsiString back;
    if (!Request(0x30, {}, back, TimeoutShort, wait) || !wait) return false;
    if (!PIVEX_Parse_ReadIO(back, States, -1)) return false;
    SetNewOutputs(States);
    return true;
}

// Reads all inputs from the device, which also refreshes the cache, then picks n, counted from 1.
// GetInputState answers from the cache instead.
bool TPivex::cmdGetInput(int n, bool& State) {
    TPivexIOArray s;
    if (!cmdGetInputs(s, true) || n < 1 || static_cast<size_t>(n) > s.size()) return false;
    State = s[static_cast<size_t>(n - 1)];
    return true;
}

bool TPivex::cmdGetOutput(int n, bool& State) {
    TPivexIOArray s;
    if (!cmdGetOutputs(s, true) || n < 1 || static_cast<size_t>(n) > s.size()) return false;
    State = s[static_cast<size_t>(n - 1)];
    return true;
}

// Output number in the low 7 bits, wanted state in bit 7: output 3 gives 0x83 for on and 0x03 for
// off. With a Timer another instruction is used, and the cache is not updated here.
bool TPivex::cmdSetOutput(int n, bool State, uint8_t Timer, bool wait) {
    const int b = (n & 0x7F) + (State ? 0x80 : 0);
    AnsiString back;
    if (Timer != 0) return Request(0x23, Bytes({Timer, b}), back, TimeoutShort, wait);
    if (!wait) {
        // The reply may come after the driver is gone; the weak pointer lets the callback notice
        // this and do nothing.
        std::weak_ptr<TMyInterfacedObject> self = weak_from_this();
        return Request(0x20, Bytes({b}), back, TimeoutShort, false,
                       [self](const TVarnelFormat97& Snd, const TVarnelFormat97& Rcv) {
                           if (auto me = self.lock()) static_cast<TPivex*>(me.get())->OutputSwitched(Snd, Rcv);
                       });
    }
    if (!Request(0x20, Bytes({b}), back, TimeoutShort, true)) return false;
    size_t len;
    {
        std::lock_guard g(csOutputs);
        len = fOutputs.size();
    }
    if (n >= 0 && static_cast<size_t>(n) < len) {
        TPivexIOArray s;
        // The result is ignored on purpose of the return value: the device has already confirmed
        // the switching, so a failed read back does not turn it into a failure.
        cmdGetOutputs(s, true);
    } else {
        const int count = InfoCount(false);
        // Held across SetNewOutputs, which locks csOutputs again, so this mutex must be recursive.
        // InfoCount is also called inside it, hence code holding csInfo must never take csOutputs.
        std::lock_guard g(csOutputs);
        PivexResizeCache(fOutputs, static_cast<size_t>(std::max(n, 0)), count);
        TPivexIOArray s(fOutputs.size());
        // SetNewOutputs overwrites every entry, so the other outputs are filled with their cached
        // states and only n changes.
        for (size_t i = 0; i < fOutputs.size(); ++i) s[i] = fOutputs[i].Status;
        if (n >= 1 && static_cast<size_t>(n) <= s.size()) s[static_cast<size_t>(n - 1)] = State;
        SetNewOutputs(s);
    }
    return true;
}

// Runs when the reply to an unwaited switch arrives. The new states come from the request as sent,
// and are stored only if the device confirmed them.
void TPivex::OutputSwitched(const TVarnelFormat97& Snd, const TVarnelFormat97& Rcv) {
    if (Rcv.INST_ACK != VarnelAckOk) return;
    try {
        size_t highest = 0;
        // The highest output number in the request; it sizes the cache only while the device
        // information is not known.
        for (char c : Snd.DATA) highest = std::max<size_t>(highest, static_cast<uint8_t>(c) & 0x7F);
        const int count = InfoCount(false);
        std::lock_guard g(csOutputs);
        PivexResizeCache(fOutputs, highest, count);
        for (char c : Snd.DATA) {
            const size_t n = static_cast<uint8_t>(c) & 0x7F;
            if (n < 1 || n > fOutputs.size()) continue;
            fOutputs[n - 1].Status = (static_cast<uint8_t>(c) & 0x80) != 0;
            fOutputs[n - 1].Initialized = true;
        }
    } catch (const std::exception& e) {
        AddStrToLogFi(AnsiString("cmdSetOutput ") + e.what());
    }
}

// One byte per output, numbered from 1: on, off gives 0x81 0x02. The number has 7 bits, which
// limits States to 127 entries. The cache is not updated here.
bool TPivex::cmdSetOutputs(const TPivexIOArray& States, bool wait) {
    AnsiString data;
    for (size_t i = 0; i < States.size(); ++i)
        data.push_back(static_cast<char>(((i + 1) & 0x7F) + (States[i] ? 0x80 : 0)));
    AnsiString back;
    return Request(0x20, data, back, TimeoutShort, wait);
}

bool TPivex::cmdInst25(const std::vector<int32_t>& Values) {
    AnsiString data;
    for (int32_t v : Values) data.push_back(static_cast<char>(v & 0xFF));
    AnsiString back;
    return Request(0x25, data, back, TimeoutDefault);
}

void TPivex::StoreCounter(int n, int32_t Value) {
    // Called before csCounters is taken, because GetCounterCount locks it itself and may run a
    // whole exchange. The size is checked again under the lock since it can change in between.
    const int cc = GetCounterCount();
    if (n < 1 || n > cc) return;
    std::lock_guard g(csCounters);
    if (static_cast<size_t>(n) > fICounters.size()) return;
    fICounters[static_cast<size_t>(n - 1)].Value = Value;
    fICounters[static_cast<size_t>(n - 1)].Initialized = true;
}

void TPivex::StoreCounterSetting(int n, bool Rise, bool Fall) {
    const int cc = GetCounterCount();
    if (n < 1 || n > cc) return;
    std::lock_guard g(csCounters);
    if (static_cast<size_t>(n) > fICounters.size()) return;
    TCounterValueRec& r = fICounters[static_cast<size_t>(n - 1)];
    r.SettingRise = Rise;
    r.SettingFall = Fall;
    r.SettingInitialized = true;
}

// Asks for one counter, number in the low 6 bits and HighBit in bit 7. The reply holds just this
// counter, so it is parsed as number 1 whatever n is.
bool TPivex::cmdGetCounter(int n, int32_t& Value, bool HighBit, bool wait) {
    AnsiString back;
    if (!Request(0x60, Bytes({(n & 0x3F) + (HighBit ? 0x80 : 0)}), back, TimeoutShort, wait) || !wait) return false;
    uint8_t bits = 0;
    uint32_t v = 0;
    if (!PIVEX_Parse_ReadCounter(back, 1, bits, v)) return false;
    // The cache and the callers use signed 32-bit values; a larger count is refused rather than
    // turned negative.
    if (v > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
    Value = static_cast<int32_t>(v);
    StoreCounter(n, Value);
    return true;
}

// Number 0 asks for all counters in one reply. A counter that cannot be read makes the result
// false but does not stop the others, and its entry in Values keeps what it held.
bool TPivex::cmdGetCounters(TPivexCounterArray& Values, bool HighBit, bool wait) {
    AnsiString back;
    if (!Request(0x60, Bytes({HighBit ? 0x80 : 0x00}), back, TimeoutShort, wait) || !wait) return false;
    const int cc = GetCounterCount();
    if (Values.size() < static_cast<size_t>(cc)) Values.resize(static_cast<size_t>(cc));
    bool ok = true;
    for (int i = 1; i <= cc; ++i) {
        uint8_t bits = 0;
        uint32_t v = 0;
        if (!PIVEX_Parse_ReadCounter(back, i, bits, v) ||
            v > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
            ok = false;
            continue;
        }
        Values[static_cast<size_t>(i - 1)] = static_cast<int32_t>(v);
        StoreCounter(i, static_cast<int32_t>(v));
    }
    return ok;
}

bool TPivex::cmdSetCounter(int n, uint16_t Value) {
    AnsiString back;
    return Request(0x61, Bytes({n & 0x3F, Value >> 8, Value}), back, TimeoutDefault);
}

bool TPivex::SetAutoNotify(uint8_t Mode) {
    AnsiString back;
    return Request(0x10, Bytes({Mode}), back, TimeoutLong);
}

bool TPivex::GetAutoNotify(bool& On) {
    AnsiString back;
    if (!Request(0x11, {}, back, TimeoutShort)) return false;
    if (back.size() != 1 && back.size() != 2) return false;
    On = Byte(back, 0) == 0x61;
    return true;
}

bool TPivex::cmdGetCounterSetting(int n, bool& Rise, bool& Fall) {
    AnsiString back;
    if (!Request(0x6B, Bytes({n}), back, TimeoutShort)) return false;
    // The reply is searched for n in its low 6 bits, so a number above 63 finds no match.
    if (!PIVEX_Parse_CounterSetting(back, n, Rise, Fall)) return false;
    StoreCounterSetting(n, Rise, Fall);
    return true;
}

bool TPivex::cmdSetCounterSetting(int n, bool Rise, bool Fall) {
    AnsiString back;
    return Request(0x6A, Bytes({(n & 0x3F) + (Rise ? 0x80 : 0) + (Fall ? 0x40 : 0)}), back, TimeoutShort);
}

bool TPivex::cmdGetCounterSettings(std::vector<bool>& Rise, std::vector<bool>& Fall) {
    AnsiString back;
    if (!Request(0x6B, Bytes({0x00}), back, TimeoutShort)) return false;
    const int cc = GetCounterCount();
    // Both lists get one entry per counter; those missing from the reply stay false and make the
    // result false.
    Rise.assign(static_cast<size_t>(cc), false);
    Fall.assign(static_cast<size_t>(cc), false);
    bool ok = true;
    for (int i = 1; i <= cc; ++i) {
        bool r = false, f = false;
        if (!PIVEX_Parse_CounterSetting(back, i, r, f)) {
            ok = false;
            continue;
        }
        Rise[static_cast<size_t>(i - 1)] = r;
        Fall[static_cast<size_t>(i - 1)] = f;
        StoreCounterSetting(i, r, f);
    }
    return ok;
}

bool TPivex::cmdGetInfo() {
    AnsiString back;
    if (!Request(VarnelInstInfo, {}, back, TimeoutShort)) return false;
    TPivexInfo info;
    const bool ok = PIVEX_Parse_Info(back, info);
    // Request and parsing are done before locking. A reply that does not parse replaces the old
    // information and marks it invalid, while a failed request leaves the old one in force.
    std::lock_guard g(csInfo);
    fInfo = info;
    fInfoValid = ok;
    return ok;
}

bool TPivex::GetInfo(TPivexInfo& Info) {
    if (!InfoValid()) cmdGetInfo();
    std::lock_guard g(csInfo);
    Info = fInfo;
    return fInfoValid;
}

// The information comes first because cache sizes and the counter count depend on it. The parts
// are read in a fixed order and the first failure ends the call, with earlier parts already in the
// caches.
bool TPivex::cmdGetAll(bool Outputs, bool Inputs, bool Counters, bool CounterSettings) {
    if (!InfoValid()) cmdGetInfo();
    if (!InfoValid()) return false;
    if (Outputs) {
        TPivexIOArray s;
        if (!cmdGetOutputs(s, true)) return false;
    }
    if (Inputs) {
        TPivexIOArray s;
        if (!cmdGetInputs(s, true)) return false;
    }
    if (Counters) {
        TPivexCounterArray v;
        if (!cmdGetCounters(v, false, true)) return false;
    }
    if (CounterSettings) {
        std::vector<bool> r, f;
        if (!cmdGetCounterSettings(r, f)) return false;
    }
    return true;
}

namespace {

// States is filled in any case and never shortened. The count is returned only when every entry
// has been received; a single unknown entry gives 0, as does an empty cache.
template <class Lock>
int CopyCache(const TIOStatusRecs& Cache, Lock& L, TPivexIOArray& States) {
    std::lock_guard g(L);
    if (States.size() < Cache.size()) States.resize(Cache.size());
    bool all = true;
    for (size_t i = 0; i < Cache.size(); ++i) {
        States[i] = Cache[i].Status;
        all = all && Cache[i].Initialized;
    }
    return all ? static_cast<int>(Cache.size()) : 0;
}

template <class Lock>
bool CachedState(const TIOStatusRecs& Cache, Lock& L, int n, bool& State) {
    std::lock_guard g(L);
    // An entry not received yet counts as a failure and leaves State unchanged, so a default false
    // is not mistaken for a real state.
    if (n < 1 || static_cast<size_t>(n) > Cache.size() || !Cache[static_cast<size_t>(n - 1)].Initialized) return false;
    State = Cache[static_cast<size_t>(n - 1)].Status;
    return true;
}

}  // namespace

int TPivex::GetInputs(TPivexIOArray& States) { return CopyCache(fInputs, csInputs, States); }
int TPivex::GetOutputs(TPivexIOArray& States) { return CopyCache(fOutputs, csOutputs, States); }
bool TPivex::GetInputState(int n, bool& State) { return CachedState(fInputs, csInputs, n, State); }
bool TPivex::GetOutputState(int n, bool& State) { return CachedState(fOutputs, csOutputs, n, State); }

bool TPivex::GetCounterValue(int n, int32_t& Value) {
    const int cc = GetCounterCount();
    std::lock_guard g(csCounters);
    if (n < 1 || n > cc || static_cast<size_t>(n) > fICounters.size()) return false;
    const TCounterValueRec& r = fICounters[static_cast<size_t>(n - 1)];
    if (!r.Initialized) return false;
    Value = r.Value;
    return true;
}

bool TPivex::GetCounterSettingValue(int n, bool& Rise, bool& Fall) {
    const int cc = GetCounterCount();
    std::lock_guard g(csCounters);
    if (n < 1 || n > cc || static_cast<size_t>(n) > fICounters.size()) return false;
    const TCounterValueRec& r = fICounters[static_cast<size_t>(n - 1)];
    if (!r.SettingInitialized) return false;
    Rise = r.SettingRise;
    Fall = r.SettingFall;
    return true;
}

// One counter per input, up to MaxCounters. Callers must not hold csCounters, which is locked here
// to fit the table to the count. With no inputs known the result is 0 and the table stays as it
// was.
int TPivex::GetCounterCount() {
    const int n = std::min(GetInputCount(), MaxCounters);
    if (n > 0) {
        std::lock_guard g(csCounters);
        if (fICounters.size() != static_cast<size_t>(n)) fICounters.resize(static_cast<size_t>(n));
    }
    return std::max(n, 0);
}

// May block for an exchange while the information is not valid. An unknown count is returned as 0,
// so loops over it simply do nothing.
int TPivex::GetInputCount() {
    if (!InfoValid()) cmdGetInfo();
    return std::max(InfoCount(true), 0);
}

int TPivex::GetOutputCount() {
    if (!InfoValid()) cmdGetInfo();
    return std::max(InfoCount(false), 0);
}

bool TPivex::cmdGetText3B(uint8_t Index, AnsiString& Text, uint8_t& Digit) {
    AnsiString back;
    return Request(0x3B, Bytes({Index}), back, TimeoutDefault) && PIVEX_Parse_Text(back, Text, Digit);
}

bool TPivex::cmdSetText2B(uint8_t Index, const AnsiString& Text, uint8_t Digit) {
    AnsiString back;
    return Request(0x2B, Bytes({Index}) + PIVEX_Build_Text(Text, Digit), back, TimeoutDefault);
}

bool TPivex::cmdGetText3A(uint8_t Index, AnsiString& Text, uint8_t& Digit) {
    AnsiString back;
    return Request(0x3A, Bytes({Index}), back, TimeoutDefault) && PIVEX_Parse_Text(back, Text, Digit);
}

bool TPivex::cmdSetText2A(uint8_t Index, const AnsiString& Text, uint8_t Digit) {
    AnsiString back;
    return Request(0x2A, Bytes({Index}) + PIVEX_Build_Text(Text, Digit), back, TimeoutDefault);
}

bool TPivex::cmdSetParams1A(const TPivexParams& Rec) {
    AnsiString back;
    return Request(0x1A, PIVEX_Build_Params(Rec), back, TimeoutDefault);
}

bool TPivex::cmdGetParams1B(uint8_t Index, TPivexParams& Rec) {
    AnsiString back;
    return Request(0x1B, Bytes({Index}), back, TimeoutDefault) && PIVEX_Parse_Params(back, Rec);
}

bool TPivex::cmdInst26(int32_t P1, bool P2, bool P3, uint8_t P4) {
    AnsiString back;
    // The second byte is 0 when P2 is false, whatever P3 is; otherwise 2 for P3 true and 3 for P3
    // false.
    return Request(0x26, Bytes({P1 & 0xFF, P2 ? (P3 ? 2 : 3) : 0, P4}), back, TimeoutDefault);
}

bool TPivex::cmdInst36(uint8_t Index, bool& P1, bool& P2, uint8_t& P3) {
    AnsiString back;
    if (!Request(0x36, Bytes({Index}), back, TimeoutDefault) || back.size() != 2) return false;
    // Matches the coding of cmdInst26, whose P2 and P3 come back here as P1 and P2: 2 gives true
    // and true, 3 gives true and false.
    P1 = (Byte(back, 0) & 0x02) != 0;
    P2 = (Byte(back, 0) & 0x01) == 0;
    P3 = Byte(back, 1);
    return true;
}

bool TPivex::cmdInst1C(uint8_t V) {
    AnsiString back;
    return Request(0x1C, Bytes({0x00, V}), back, TimeoutDefault);
}

bool TPivex::cmdInst1D(uint8_t& V) {
    AnsiString back;
    if (!Request(0x1D, {}, back, TimeoutDefault) || back.size() != 2) return false;
    V = Byte(back, 1);
    return true;
}

bool TPivex::cmdInst13(uint8_t P1, uint16_t P2, uint16_t P3, uint16_t P4) {
    AnsiString back;
    // Tagged fields, words high byte first, with the tags 1 to 4 at offsets 0, 2, 5 and 8 as
    // PIVEX_Parse_Inst14 expects them.
    return Request(0x13, Bytes({0x01, P1, 0x02, P2 >> 8, P2, 0x03, P3 >> 8, P3, 0x04, P4 >> 8, P4}), back,
                   TimeoutDefault);
}

bool TPivex::cmdInst14(bool& P1, uint16_t& P2, uint16_t& P3, uint16_t& P4) {
    AnsiString back;
    return Request(0x14, Bytes({0x01}), back, TimeoutDefault) && PIVEX_Parse_Inst14(back, P1, P2, P3, P4);
}

bool TPivex::cmdInst62(uint8_t V) {
    AnsiString back;
    return Request(0x62, Bytes({V}), back, TimeoutDefault);
}

bool TPivex::cmdInst63(uint8_t& V) {
    AnsiString back;
    if (!Request(0x63, {}, back, TimeoutDefault) || back.size() != 1) return false;
    V = Byte(back, 0);
    return true;
}

bool TPivex::SetAutoNotifyMask(uint8_t Mode, const TPivexIOArray& Mask) {
    AnsiString back;
    // The same instruction as SetAutoNotify, with the packed mask behind the mode: 13 inputs give
    // 1 + 2 = 3 bytes.
    return Request(0x10, Bytes({Mode}) + PIVEX_Pack_IO(Mask), back, TimeoutDefault);
}

bool TPivex::GetAutoNotifyMask(bool& On, TPivexIOArray& Mask) {
    // Sized before the request because the parser takes the number of inputs from Mask. If the
    // reply is too short for it, all entries stay false.
    Mask.assign(static_cast<size_t>(GetInputCount()), false);
    AnsiString back;
    return Request(0x11, {}, back, TimeoutDefault) && PIVEX_Parse_AutoNotifyMask(back, On, Mask);
}
