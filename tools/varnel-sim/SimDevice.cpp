/*
 * Models one device as plain state with no socket, thread or clock: the caller passes in requests,
 * operator actions and the time, and sends the frames that come back. A request goes through
 * handle, first to the instructions shared by the kinds and then to the table of its kind.
 * Operator actions change the same inputs, counters and barcode store that requests read. Timed
 * work is only noted with its due time and happens when the caller runs tick, for which nextDue
 * gives the moment. Reports caused by actions, requests or tick are held back until connected has
 * been called, while the state behind them still changes.
 */
#include "SimDevice.h"

#include <algorithm>
#include <limits>

namespace varnelsim {

namespace {

// The largest time value, so std::min replaces it with whichever due time exists.
constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();
constexpr int UlvarChannels = 4;
// Requests carry a counter number in the low six bits of a byte, so it could not grow beyond 63
// without changing those masks.
constexpr int MaxCounters = 60;
constexpr int TextLen = 21;

// High byte first, whatever the host's byte order: 0x1234 becomes the bytes 12 34.
AnsiString Word(uint16_t w) {
    AnsiString s(2, '\0');
    s[0] = static_cast<char>(w >> 8);
    s[1] = static_cast<char>(w & 0xFF);
    return s;
}

// The cast matters where char is signed: a byte of 0x80 or more would turn negative in comparisons
// and shifts. The length is not checked here or in WordAt, so callers test the payload size first.
uint8_t Byte(const AnsiString& s, size_t i) { return static_cast<uint8_t>(s[i]); }
uint16_t WordAt(const AnsiString& s, size_t i) { return static_cast<uint16_t>(Byte(s, i) << 8 | Byte(s, i + 1)); }

// Takes numbers rather than a literal because the payloads contain zero bytes, at which a C string
// would end.
AnsiString Bytes(std::initializer_list<int> list) {
    AnsiString s;
    for (int b : list) s.push_back(static_cast<char>(b));
    return s;
}

struct KindDefaults {
    const char* name;
    int inputs, outputs;
    uint16_t product;
    const char* version;
    const char* formats;
};

// Only the exact kindName "tarvex" selects the Tarvex row; a terminal with another or an empty
// kindName gets the TarvoPlus values.
KindDefaults Defaults(const DeviceConfig& cfg) {
    switch (cfg.kind) {
        case DeviceKind::Pivex: return {"Pivex ETH", 10, 1, 228, "2.7", "F65,66,97"};
        case DeviceKind::Terminal:
            if (cfg.kindName == "tarvex") return {"Tarvex ETH", 4, 2, 503, "3.1", "F97"};
            return {"TarvoPlus ETH", 4, 2, 683, "1.5", "F97"};
        case DeviceKind::Ulvar: return {"UlvarETH", 2, 2, 293, "1.0", "F97"};
    }
    return {"?", 0, 0, 0, "0.0", "F97"};
}

}  // namespace

// Letter case is ignored. Several names fall into one kind, so the difference between the two
// terminals survives only in DeviceConfig::kindName.
std::optional<DeviceKind> ParseKind(const std::string& text) {
    std::string t = plat::AnsiLower(text);
    if (t == "pivex") return DeviceKind::Pivex;
    if (t == "tarvex" || t == "tarvoplus" || t == "terminal") return DeviceKind::Terminal;
    if (t == "ulvar" || t == "sorel6") return DeviceKind::Ulvar;
    return std::nullopt;
}

const char* KindName(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::Pivex: return "pivex";
        case DeviceKind::Terminal: return "terminal";
        case DeviceKind::Ulvar: return "ulvar";
    }
    return "?";
}

// Ten states with 1 and 10 on give two bytes: k = 0 sets bit 0 of the last byte and k = 9 sets bit
// 1 of the first, so the result is 02 01. No states give an empty string.
AnsiString PackStates(const std::vector<bool>& states) {
    size_t n = (states.size() + 7) / 8;
    AnsiString out(n, '\0');
    for (size_t k = 0; k < states.size(); ++k)
        if (states[k]) out[n - 1 - k / 8] = static_cast<char>(out[n - 1 - k / 8] | (1 << (k % 8)));
    return out;
}

// The result has count entries whatever the input length: states without a byte stay false and
// surplus bytes at the front are ignored. One byte 01 with count 10 yields state 1 on and 2 to 10
// off.
std::vector<bool> UnpackStates(std::string_view bytes, size_t count) {
    std::vector<bool> out(count, false);
    size_t n = bytes.size();
    for (size_t k = 0; k < count && k < 8 * n; ++k)
        out[k] = (static_cast<uint8_t>(bytes[n - 1 - k / 8]) >> (k % 8)) & 1;
    return out;
}

SimDevice::SimDevice(DeviceConfig cfg) : cfg_(std::move(cfg)) {
    KindDefaults d = Defaults(cfg_);
    // Negative asks for the default, so an explicit 0 is kept and makes a device without inputs.
    // The counts must be settled before the vectors and the info text below are built from them.
    if (cfg_.inputs < 0) cfg_.inputs = d.inputs;
    if (cfg_.outputs < 0) cfg_.outputs = d.outputs;
    if (cfg_.productId == 0) cfg_.productId = d.product;
    // With a maximum of 0, wrapAdd would reduce each count modulo 1 and the counters would stay at
    // 0.
    if (cfg_.counterMax == 0) cfg_.counterMax = 65535;
    inputs_.assign(static_cast<size_t>(cfg_.inputs), false);
    outputs_.assign(static_cast<size_t>(cfg_.outputs), false);
    if (cfg_.kind != DeviceKind::Ulvar) {
        // Counter n belongs to input n. A device with 64 inputs gets 60 counters, and inputs 61 to
        // 64 switch without being counted.
        size_t nc = static_cast<size_t>(std::min(cfg_.inputs, MaxCounters));
        counters_.assign(nc, 0);
        // Counting only rising edges at power-on makes one full pulse count once.
        rise_.assign(nc, true);
        fall_.assign(nc, false);
    } else {
        // An Ulvar keeps counters_ empty and the other kinds keep analog_ empty; the range checks
        // in the counter and analog methods then turn calls for the wrong kind into no-ops.
        analog_.assign(UlvarChannels, 0);
        calibration_.assign(UlvarChannels, 1000);
        inputTypes_.assign(UlvarChannels, 0);
    }
    info_ = cfg_.info;
    // A default Pivex reads "Pivex ETH 10/1;F65,66,97;V228.2.7". Configured counts and product
    // number show up here too.
    if (info_.empty())
        info_ = std::string(d.name) + " " + std::to_string(cfg_.inputs) + "/" + std::to_string(cfg_.outputs) +
                ";" + d.formats + ";V" + std::to_string(cfg_.productId) + "." + d.version;
    autoNotify_ = cfg_.autoNotify;
    nextBarSig_ = cfg_.firstBarSig;
}

// Data passed along with a code other than Ok is dropped, so a refusal has an empty payload. The
// SIG is the request's own, and reportSig_ is not touched.
OutFrame SimDevice::reply(const Request& req, uint8_t code, AnsiString data) const {
    return OutFrame{cfg_.address, req.sig, code, code == ack::Ok ? std::move(data) : AnsiString(), true};
}

// Each call uses up a sequence number, which wraps from 255 to 0. A report built and then thrown
// away would leave a gap, so test connected_ before calling.
OutFrame SimDevice::report(uint8_t code, AnsiString data) {
    return OutFrame{cfg_.address, reportSig_++, code, std::move(data), false};
}

void SimDevice::connected(uint64_t nowMs) {
    connected_ = true;
    // With the sent marks cleared, tick times the head barcode from here: connecting at 1000 ms
    // with resendMs 5000 makes it due at 6000 ms, unless a 0x50 fetches it sooner.
    connectedMs_ = nowMs;
    // What was sent on the old connection may never have arrived.
    for (auto& b : barcodes_) b.sent = false;
}

// Nothing else is reset: barcodes stay stored, output timers run on and a measuring run continues
// without sending.
void SimDevice::disconnected() { connected_ = false; }

uint32_t SimDevice::wrapAdd(uint32_t value, uint64_t add) const {
    // Needs 64 bits, as a counterMax of 0xFFFFFFFF plus one does not fit into 32. With counterMax
    // 65535, adding 10 to 65530 gives 65540 mod 65536 = 4.
    uint64_t range = static_cast<uint64_t>(cfg_.counterMax) + 1;
    return static_cast<uint32_t>((static_cast<uint64_t>(value) + add) % range);
}

// The width follows the configured maximum, not the present value, so replies keep their length
// while a counter grows.
int SimDevice::counterBytes() const { return cfg_.counterMax > 0xFFFF ? 4 : 2; }

AnsiString SimDevice::counterBytesOf(uint32_t value) const {
    AnsiString s;
    for (int i = counterBytes() - 1; i >= 0; --i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return s;
}

// Numbers above counterCount are expected here, since there can be more inputs than counters. With
// both edge flags set a pulse counts twice, with neither it does not count.
void SimDevice::countEdge(int n, bool before, bool after) {
    if (n < 1 || n > counterCount() || before == after) return;
    size_t i = static_cast<size_t>(n - 1);
    if ((after && rise_[i]) || (!after && fall_[i])) counters_[i] = wrapAdd(counters_[i], 1);
}

// Any nonzero mode byte switches reports on. The report carries all inputs, not just the one that
// changed.
std::vector<OutFrame> SimDevice::inputReport() {
    if (!connected_ || autoNotify_ == 0) return {};
    return {report(ack::Inputs, PackStates(inputs_))};
}

// Setting an input to the state it already has neither counts nor reports.
std::vector<OutFrame> SimDevice::setInput(int n, bool on) {
    if (n < 1 || n > inputCount()) return {};
    size_t i = static_cast<size_t>(n - 1);
    if (inputs_[i] == on) return {};
    bool before = inputs_[i];
    inputs_[i] = on;
    countEdge(n, before, on);
    // Checked after the edge is counted: the mask silences the report of an input but not its
    // counter.
    if (!notifyMask_.empty() && (i >= notifyMask_.size() || !notifyMask_[i])) return {};
    return inputReport();
}

std::vector<OutFrame> SimDevice::pulse(int n, int times) {
    std::vector<OutFrame> out;
    if (n < 1 || n > inputCount()) return out;
    // Each pulse leaves the resting state and returns to it, so an input that rests on goes off
    // and on again. Three pulses make up to six reports.
    bool rest = inputs_[static_cast<size_t>(n - 1)];
    for (int t = 0; t < times; ++t) {
        for (auto& f : setInput(n, !rest)) out.push_back(std::move(f));
        for (auto& f : setInput(n, rest)) out.push_back(std::move(f));
    }
    return out;
}

void SimDevice::addCount(int n, uint32_t pieces) {
    if (n >= 1 && n <= counterCount()) counters_[static_cast<size_t>(n - 1)] = wrapAdd(counters_[static_cast<size_t>(n - 1)], pieces);
}

// Clamps where addCount wraps: with counterMax 65535, setting 70000 gives 65535, while adding
// 70000 to 0 gives 4464. Neither sends a report.
void SimDevice::setCounter(int n, uint32_t value) {
    if (n >= 1 && n <= counterCount()) counters_[static_cast<size_t>(n - 1)] = std::min(value, cfg_.counterMax);
}

void SimDevice::setAnalog(int channel, uint16_t raw) {
    if (channel >= 1 && channel <= static_cast<int>(analog_.size())) analog_[static_cast<size_t>(channel - 1)] = raw;
}

AnsiString SimDevice::terminalCountData() const {
    // Counter number 1, then the 16-bit readings of counters 1 to 3.
    AnsiString d(1, '\x01');
    // Always three words, with 0 for a counter the device does not have. Only the low 16 bits go
    // out, so a count of 65537 is sent as 1.
    for (size_t i = 0; i < 3; ++i) d += Word(i < counters_.size() ? static_cast<uint16_t>(counters_[i] & 0xFFFF) : 0);
    return d;
}

// Count and barcode leave as a pair under the number stored with the code, not reportSig_, so a
// resend repeats its number. The count is read afresh each time. The head stays stored until 0x50
// removes it.
std::vector<OutFrame> SimDevice::sendHead(uint64_t nowMs) {
    if (!connected_ || barcodes_.empty()) return {};
    StoredBarcode& head = barcodes_.front();
    head.sent = true;
    headSentMs_ = nowMs;
    return {OutFrame{cfg_.address, head.seq, ack::Count, terminalCountData(), false},
            OutFrame{cfg_.address, head.seq, ack::Barcode, head.code + cfg_.barcodeSuffix, false}};
}

std::vector<OutFrame> SimDevice::readBarcode(const AnsiString& code, uint64_t nowMs) {
    if (cfg_.kind != DeviceKind::Terminal) return {};
    // The number is given when the code is read, even while disconnected, so codes keep their
    // order and numbers until they can be sent.
    barcodes_.push_back(StoredBarcode{code, nextBarSig_++, false});
    // Only the head of the store is out at a time; the next one follows on the collector's 0x50.
    if (barcodes_.size() == 1) return sendHead(nowMs);
    return {};
}

std::vector<OutFrame> SimDevice::resendBarcode(uint64_t nowMs) { return sendHead(nowMs); }

// Four bytes per channel: its number, a zero and the raw value high byte first. Raw 0x0102 on
// channel 2 gives 02 00 01 02.
AnsiString SimDevice::measurement() const {
    AnsiString d;
    for (size_t i = 0; i < analog_.size(); ++i) {
        d.push_back(static_cast<char>(i + 1));
        d.push_back('\0');
        d += Word(analog_[i]);
    }
    return d;
}

uint64_t SimDevice::measurePeriodMs() const {
    // The interval counts units of about 0.2 ms; the stream is held to a humane rate.
    uint64_t ms = (static_cast<uint64_t>(interval_) + 4) / 5;
    // Rounded up, interval 1000 gives 200 ms; interval 100 gives 20 ms, which the default minimum
    // lifts to 100 ms. The inner max keeps the period at 1 ms or more even if measureMinMs is 0 or
    // negative.
    return std::max<uint64_t>(ms, static_cast<uint64_t>(std::max(cfg_.measureMinMs, 1)));
}

std::vector<OutFrame> SimDevice::startMeasuring(uint64_t nowMs) {
    measuring_ = true;
    measuredInRun_ = 0;
    // Due at once, so the first measurement comes with the next tick rather than a period later.
    // Starting during a run begins its count again.
    nextMeasureMs_ = nowMs;
    if (!connected_) return {};
    // Bit 0 marks a running stream and bit 2 one limited by a count: 0x03 for an endless run, 0x07
    // for a limited one. This one-byte payload shares the Count code with the longer measurements.
    uint8_t status = 0x03 | (measureCount_ ? 0x04 : 0);
    return {report(ack::Count, AnsiString(1, static_cast<char>(status)))};
}

std::vector<OutFrame> SimDevice::stopMeasuring(bool byCounter) {
    measuring_ = false;
    if (!connected_) return {};
    // Bit 0 is now clear: 0x06 when the run reached its count, 0x02 when an instruction ended it.
    uint8_t status = 0x02 | (byCounter ? 0x04 : 0);
    return {report(ack::Count, AnsiString(1, static_cast<char>(status)))};
}

// Checks neither the connection nor the report mode, which is left to the caller, and uses up a
// report number.
OutFrame SimDevice::currentReport() {
    if (cfg_.kind == DeviceKind::Ulvar) return report(ack::Count, measurement());
    return report(ack::Inputs, PackStates(inputs_));
}

std::vector<OutFrame> SimDevice::tick(uint64_t nowMs) {
    std::vector<OutFrame> out;
    for (auto it = timed_.begin(); it != timed_.end();) {
        if (it->dueMs <= nowMs) {
            // The number was checked by 0x23 before it was stored and outputs_ keeps its size, so
            // the index is in range.
            outputs_[static_cast<size_t>(it->n - 1)] = it->state;
            it = timed_.erase(it);
        } else {
            ++it;
        }
    }
    if (measuring_ && nowMs >= nextMeasureMs_) {
        // One measurement per pass: a clock that jumps ahead does not release a flood.
        if (connected_) out.push_back(report(ack::Count, measurement()));
        // Counted even while disconnected, so a limited run ends after the same number of
        // measurements with or without a listener.
        ++measuredInRun_;
        // Measured from now, not from the old due time: due at 100, handled at 130 with a period
        // of 100, the next is due at 230.
        nextMeasureMs_ = nowMs + measurePeriodMs();
        // A count of 0 means no end. Instruction 0x54 can lower the count during a run, hence >=
        // and not ==. The closing status follows the last measurement in the same pass.
        if (measureCount_ && measuredInRun_ >= measureCount_)
            for (auto& f : stopMeasuring(true)) out.push_back(std::move(f));
    }
    if (cfg_.resendMs > 0 && connected_ && !barcodes_.empty()) {
        // A head not yet sent on this connection waits from the connect time. Each sendHead renews
        // headSentMs_, so the code repeats every resendMs until it is taken.
        uint64_t base = barcodes_.front().sent ? headSentMs_ : connectedMs_;
        if (nowMs >= base + static_cast<uint64_t>(cfg_.resendMs))
            for (auto& f : sendHead(nowMs)) out.push_back(std::move(f));
    }
    return out;
}

// Has to mirror the conditions in tick. Timed work added there but not here would be late for a
// caller that sleeps until this time.
uint64_t SimDevice::nextDue() const {
    uint64_t due = Never;
    for (const auto& t : timed_) due = std::min(due, t.dueMs);
    if (measuring_) due = std::min(due, nextMeasureMs_);
    if (cfg_.resendMs > 0 && connected_ && !barcodes_.empty())
        due = std::min(due, (barcodes_.front().sent ? headSentMs_ : connectedMs_) + static_cast<uint64_t>(cfg_.resendMs));
    return due;
}

std::vector<OutFrame> SimDevice::handle(const Request& req, uint64_t nowMs, std::optional<uint8_t> forcedAck) {
    // The address comes before the forced acknowledgement, so a request for another device stays
    // unanswered even then. A request to AnyAddress is answered with the device's real address.
    if (req.adr != cfg_.address && req.adr != AnyAddress) return {};
    if (forcedAck) return {reply(req, *forcedAck)};
    bool handled = false;
    std::vector<OutFrame> out = handleCommon(req, handled);
    if (handled) return out;
    return cfg_.kind == DeviceKind::Ulvar ? handleUlvar(req, nowMs) : handlePivex(req, nowMs);
}

std::vector<OutFrame> SimDevice::handleCommon(const Request& req, bool& handled) {
    handled = true;
    switch (req.inst) {
        case 0xF3: return {reply(req, ack::Ok, info_)};
        case 0xFA: {
            // Product 228 with serial 1 and factory data 0 gives 00 E4 00 01 00 00 00 00.
            AnsiString d = Word(cfg_.productId) + Word(cfg_.serial) + Word(static_cast<uint16_t>(cfg_.factoryData >> 16)) +
                           Word(static_cast<uint16_t>(cfg_.factoryData & 0xFFFF));
            return {reply(req, ack::Ok, d)};
        }
    }
    handled = false;
    return {};
}

// Serves terminals as well; only 0x40 and 0x50 are refused for a Pivex. Each case checks the whole
// payload before it changes anything, so a refusal leaves the state as it was.
std::vector<OutFrame> SimDevice::handlePivex(const Request& req, uint64_t nowMs) {
    const AnsiString& d = req.data;
    auto ok = [&](AnsiString data = {}) { return std::vector<OutFrame>{reply(req, ack::Ok, std::move(data))}; };
    auto refuse = [&](uint8_t code) { return std::vector<OutFrame>{reply(req, code)}; };
    auto validCounter = [&](int n) { return n >= 1 && n <= counterCount(); };
    // The default is returned but not stored, so settings_ lists only what was really written.
    auto stored = [&](uint16_t key, const AnsiString& def) {
        auto it = settings_.find(key);
        return it == settings_.end() ? def : it->second;
    };
    bool terminal = cfg_.kind == DeviceKind::Terminal;

    switch (req.inst) {
        // Inputs are 0x31 and outputs 0x30 here; the Ulvar has these two numbers the other way
        // round.
        case 0x31: return ok(PackStates(inputs_));
        case 0x30: return ok(PackStates(outputs_));
        case 0x20: {
            if (d.empty()) return refuse(ack::BadData);
            // A first pass over all bytes, so that a bad number at the end does not leave the
            // earlier outputs switched. 0x81 turns output 1 on, 0x01 turns it off.
            for (char c : d)
                if ((c & 0x7F) < 1 || (c & 0x7F) > outputCount()) return refuse(ack::BadData);
            for (char c : d) {
                int n = c & 0x7F;
                outputs_[static_cast<size_t>(n - 1)] = (c & 0x80) != 0;
                // A plain switch cancels a running timer, which would otherwise flip the output
                // later.
                std::erase_if(timed_, [n](const TimedOutput& t) { return t.n == n; });
            }
            return ok();
        }
        case 0x23: {
            // Timer counts tenths of a second; the output falls back when it runs out.
            if (d.size() != 2) return refuse(ack::BadData);
            int n = Byte(d, 1) & 0x7F;
            if (n < 1 || n > outputCount()) return refuse(ack::BadData);
            bool on = (Byte(d, 1) & 0x80) != 0;
            outputs_[static_cast<size_t>(n - 1)] = on;
            std::erase_if(timed_, [n](const TimedOutput& t) { return t.n == n; });
            // Payload 05 81 at 1000 ms turns output 1 on and lets tick turn it off at 1500 ms.
            // Time 0 sets the output for good. The erase above keeps one timer per output.
            if (Byte(d, 0)) timed_.push_back({n, !on, nowMs + 100ull * Byte(d, 0)});
            return ok();
        }
        case 0x25: settings_[0x2500] = d; return ok();
        case 0x60: {
            if (d.size() != 1) return refuse(ack::BadData);
            int n = Byte(d, 0) & 0x3F;
            if (n != 0 && !validCounter(n)) return refuse(ack::BadData);
            // The reply starts with the width in bits, 16 or 32, by which the reader can split the
            // rest. Counter 1 at 5 gives 10 00 05; number 0 asks for all counters in order.
            AnsiString r(1, static_cast<char>(8 * counterBytes()));
            if (n == 0)
                for (uint32_t v : counters_) r += counterBytesOf(v);
            else
                r += counterBytesOf(counters_[static_cast<size_t>(n - 1)]);
            return ok(r);
        }
        case 0x61: {
            if (d.size() != 3) return refuse(ack::BadData);
            int n = Byte(d, 0) & 0x3F;
            uint32_t v = WordAt(d, 1);
            // A value above counterMax is refused here, not clamped as in setCounter.
            if (!validCounter(n) || v > cfg_.counterMax) return refuse(ack::BadData);
            counters_[static_cast<size_t>(n - 1)] = v;
            return ok();
        }
        case 0x10: {
            if (d.empty()) return refuse(ack::BadData);
            autoNotify_ = Byte(d, 0);
            // A mode byte without a mask brings back reports for all inputs. A mask shorter than
            // the inputs leaves the uncovered ones silent.
            notifyMask_.clear();
            if (d.size() > 1) notifyMask_ = UnpackStates(std::string_view(d).substr(1), inputs_.size());
            return ok();
        }
        case 0x11: {
            AnsiString r(1, static_cast<char>(autoNotify_));
            if (!notifyMask_.empty()) r += PackStates(notifyMask_);
            return ok(r);
        }
        case 0x6A: {
            if (d.size() != 1) return refuse(ack::BadData);
            int n = Byte(d, 0) & 0x3F;
            if (!validCounter(n)) return refuse(ack::BadData);
            // Both flags are replaced together: 0xC1 makes counter 1 count both edges, 0x01
            // neither.
            rise_[static_cast<size_t>(n - 1)] = (Byte(d, 0) & 0x80) != 0;
            fall_[static_cast<size_t>(n - 1)] = (Byte(d, 0) & 0x40) != 0;
            return ok();
        }
        case 0x6B: {
            if (d.size() != 1) return refuse(ack::BadData);
            int n = Byte(d, 0) & 0x3F;
            if (n != 0 && !validCounter(n)) return refuse(ack::BadData);
            AnsiString r;
            for (int i = 1; i <= counterCount(); ++i) {
                if (n != 0 && i != n) continue;
                size_t k = static_cast<size_t>(i - 1);
                // Same layout as 0x6A takes, so counter 2 with its initial flags reads 0x82.
                r.push_back(static_cast<char>(i | (rise_[k] ? 0x80 : 0) | (fall_[k] ? 0x40 : 0)));
            }
            return ok(r);
        }
        case 0x2A:
        case 0x2B: {
            if (d.size() != 1 + TextLen) return refuse(ack::BadData);
            uint8_t readInst = req.inst == 0x2A ? 0x3A : 0x3B;
            // Filed under the reading instruction, so that 0x3A finds what 0x2A wrote: index 1
            // goes to key 0x3A01.
            settings_[static_cast<uint16_t>(readInst << 8 | Byte(d, 0))] = d.substr(1);
            return ok();
        }
        case 0x3A:
        case 0x3B: {
            if (d.size() != 1) return refuse(ack::BadData);
            AnsiString def = "0" + AnsiString(TextLen - 1, '\0');
            return ok(stored(static_cast<uint16_t>(req.inst << 8 | Byte(d, 0)), def));
        }
        case 0x1A: {
            if (d.size() != 8) return refuse(ack::BadData);
            // The index byte is stored along with the value, as 0x1B returns all eight bytes; 0x26
            // below strips it because 0x36 returns only two.
            settings_[static_cast<uint16_t>(0x1B00 | Byte(d, 0))] = d;
            return ok();
        }
        case 0x1B: {
            if (d.size() != 1) return refuse(ack::BadData);
            return ok(stored(static_cast<uint16_t>(0x1B00 | Byte(d, 0)), d + AnsiString(7, '\0')));
        }
        case 0x26: {
            if (d.size() != 3) return refuse(ack::BadData);
            settings_[static_cast<uint16_t>(0x3600 | Byte(d, 0))] = d.substr(1);
            return ok();
        }
        case 0x36: {
            if (d.size() != 1) return refuse(ack::BadData);
            return ok(stored(static_cast<uint16_t>(0x3600 | Byte(d, 0)), AnsiString(2, '\0')));
        }
        case 0x1C: {
            if (d.size() != 2) return refuse(ack::BadData);
            settings_[0x1D00] = d.substr(1);
            return ok();
        }
        case 0x1D: return ok(AnsiString(1, '\0') + stored(0x1D00, AnsiString(1, '\0')));
        case 0x13: {
            // The tags 1 to 4 must stand at their fixed places, since 0x14 sends the stored block
            // back unchanged.
            if (d.size() != 11 || Byte(d, 0) != 1 || Byte(d, 2) != 2 || Byte(d, 5) != 3 || Byte(d, 8) != 4)
                return refuse(ack::BadData);
            settings_[0x1400] = d;
            return ok();
        }
        case 0x14: {
            if (d.size() != 1 || Byte(d, 0) != 1) return refuse(ack::BadData);
            AnsiString p = stored(0x1400, Bytes({1, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0}));
            // Sections 5 and 6 are not settable and are sent as zeros, which makes the reply 11 +
            // 11 + 11 = 33 bytes.
            return ok(p + AnsiString(1, '\x05') + AnsiString(10, '\0') + AnsiString(1, '\x06') + AnsiString(10, '\0'));
        }
        case 0x62: {
            if (d.size() != 1) return refuse(ack::BadData);
            settings_[0x6300] = d;
            return ok();
        }
        case 0x63: return ok(stored(0x6300, AnsiString(1, '\0')));
        case 0x40: {
            if (!terminal) return refuse(ack::Unknown);
            // With an empty store this is the number the next code read will get.
            uint8_t sig = barcodes_.empty() ? nextBarSig_ : barcodes_.front().seq;
            return ok(AnsiString(1, static_cast<char>(sig)));
        }
        case 0x50: {
            if (!terminal) return refuse(ack::Unknown);
            // The acknowledgement precedes the barcode frames. A head not marked sent is kept:
            // after a reconnect the first 0x50 delivers it again and only the next one removes it.
            std::vector<OutFrame> out = ok();
            // The collector asks for the next code once it has taken the one that is out.
            if (!barcodes_.empty() && barcodes_.front().sent) barcodes_.pop_front();
            for (auto& f : sendHead(nowMs)) out.push_back(std::move(f));
            return out;
        }
    }
    return refuse(ack::Unknown);
}

std::vector<OutFrame> SimDevice::handleUlvar(const Request& req, uint64_t nowMs) {
    const AnsiString& d = req.data;
    auto ok = [&](AnsiString data = {}) { return std::vector<OutFrame>{reply(req, ack::Ok, std::move(data))}; };
    auto refuse = [&](uint8_t code) { return std::vector<OutFrame>{reply(req, code)}; };
    // Tagged parameters: 0x01 interval (2 bytes), 0x02 counter (2 bytes), 0x10 button mode.
    auto parseParams = [&](bool allowButton, uint16_t& iv, uint16_t& cnt, uint8_t& bm) {
        // Tags may come in any order and a repeated one wins. 01 00 C8 02 00 03 sets interval 200
        // and count 3. An unknown or cut-off parameter fails the whole list, and as the targets
        // are the caller's copies, nothing is half applied.
        for (size_t i = 0; i < d.size();) {
            uint8_t tag = Byte(d, i);
            if ((tag == 0x01 || tag == 0x02) && i + 2 < d.size()) {
                (tag == 0x01 ? iv : cnt) = WordAt(d, i + 1);
                i += 3;
            } else if (tag == 0x10 && allowButton && i + 1 < d.size()) {
                bm = Byte(d, i + 1);
                i += 2;
            } else {
                return false;
            }
        }
        return true;
    };

    switch (req.inst) {
        case 0x10: {
            if (d.size() != 1) return refuse(ack::BadData);
            autoNotify_ = Byte(d, 0);
            return ok();
        }
        case 0x20: {
            if (d.size() != 1) return refuse(ack::BadData);
            int n = Byte(d, 0) & 0x7F;
            if (n < 1 || n > outputCount()) return refuse(ack::BadData);
            outputs_[static_cast<size_t>(n - 1)] = (Byte(d, 0) & 0x80) != 0;
            return ok();
        }
        case 0x30: return ok(PackStates(inputs_));
        case 0x31: return ok(PackStates(outputs_));
        case 0x51:
        case 0x5F: return ok(measurement());
        case 0x52: {
            // Copies of the current values, so parameters left out keep their setting and an empty
            // payload starts with the present ones.
            uint16_t iv = interval_, cnt = measureCount_;
            uint8_t bm = buttonMode_;
            if (!parseParams(false, iv, cnt, bm)) return refuse(ack::BadData);
            interval_ = iv;
            // Stored before startMeasuring, which reads the count for its status byte.
            measureCount_ = cnt;
            std::vector<OutFrame> out = ok();
            for (auto& f : startMeasuring(nowMs)) out.push_back(std::move(f));
            return out;
        }
        case 0x53: {
            std::vector<OutFrame> out = ok();
            // Stopping an idle device is acknowledged without a status report.
            if (measuring_)
                for (auto& f : stopMeasuring(false)) out.push_back(std::move(f));
            return out;
        }
        case 0x54: {
            uint16_t iv = interval_, cnt = measureCount_;
            uint8_t bm = buttonMode_;
            // Unlike 0x52 this needs at least one parameter, also takes the button mode and does
            // not start a run.
            if (d.empty() || !parseParams(true, iv, cnt, bm)) return refuse(ack::BadData);
            interval_ = iv;
            measureCount_ = cnt;
            buttonMode_ = bm;
            return ok();
        }
        case 0x55:
            // In the tagged form that 0x54 accepts; at power-on 01 00 64 02 00 00 10 00.
            return ok(AnsiString(1, '\x01') + Word(interval_) + AnsiString(1, '\x02') + Word(measureCount_) +
                      AnsiString(1, '\x10') + AnsiString(1, static_cast<char>(buttonMode_)));
        case 0x13: {
            AnsiString r;
            for (size_t i = 0; i < calibration_.size(); ++i)
                r += AnsiString(1, static_cast<char>(i + 1)) + Word(calibration_[i]) + AnsiString(4, '\0');
            return ok(r);
        }
        case 0xE4: writeAccess_ = true; return ok();
        case 0x12:
        case 0x1A: {
            bool cal = req.inst == 0x12;
            if (d.size() != (cal ? 3u : 2u)) return refuse(ack::BadData);
            if (!writeAccess_) return refuse(ack::Locked);
            int idx = Byte(d, 0);
            if (idx < 1 || idx > UlvarChannels) return refuse(ack::BadData);
            // One 0xE4 pays for one write. Access is used up only here, after all checks, so a
            // refused write can be repeated without asking again.
            writeAccess_ = false;
            if (cal)
                calibration_[static_cast<size_t>(idx - 1)] = WordAt(d, 1);
            else
                inputTypes_[static_cast<size_t>(idx - 1)] = Byte(d, 1);
            return ok();
        }
        case 0x1B: {
            AnsiString r;
            for (size_t i = 0; i < inputTypes_.size(); ++i) {
                r.push_back(static_cast<char>(i + 1));
                r.push_back(static_cast<char>(inputTypes_[i]));
            }
            return ok(r);
        }
    }
    return refuse(ack::Unknown);
}

// A copy that later changes do not reach. Calibration, input types and running output timers are
// not part of it.
DeviceState SimDevice::state() const {
    DeviceState s;
    s.inputs = inputs_;
    s.outputs = outputs_;
    s.counters = counters_;
    s.counterRise = rise_;
    s.counterFall = fall_;
    s.autoNotify = autoNotify_;
    s.notifyMask = notifyMask_;
    s.barcodes = barcodes_;
    s.nextBarSig = nextBarSig_;
    s.analog = analog_;
    s.measuring = measuring_;
    s.interval = interval_;
    s.measureCounter = measureCount_;
    s.buttonMode = buttonMode_;
    s.settings = settings_;
    return s;
}

}  // namespace varnelsim
