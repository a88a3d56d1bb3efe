/*
 * Turns text into checked scenario data: device declarations, timed steps and fault switches, read
 * from a scenario text or a command-line argument. ParseScenario cuts the text into lines and
 * tokens, sends device lines through ParseHostPortKind and ApplyDeviceOption, and checks each
 * step's arguments before it is stored, so that later running needs no syntax checks. ParseNumber
 * and ParseOnOff are the shared leaf parsers. The parsers return false with a message in err, and
 * the larger ones build a local copy first, so the caller's object changes only on success.
 */
#include "SimScenario.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

namespace varnelsim {

namespace {

// Always returns false, so a caller can set the message and leave in one return statement.
bool Fail(std::string& err, const std::string& text) {
    err = text;
    return false;
}

// Cutting '\r' as well makes lines with CRLF ends read like plain ones. The result is a view into
// the caller's buffer and must not outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Blank-separated tokens; "..." keeps blanks inside a token.
std::vector<std::string> Tokens(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Blanks at the end of the line leave nothing to read, and without this check they would
        // add an empty last token.
        if (i >= line.size()) break;
        std::string tok;
        bool quoted = false;
        // A quote switches the mode anywhere in a token and is itself dropped, so info="a b"
        // becomes the single token info=a b. An unclosed quote runs to the end of the line, and a
        // lone "" gives an empty token.
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '"')
                quoted = !quoted;
            else
                tok.push_back(line[i]);
            ++i;
        }
        out.push_back(tok);
    }
    return out;
}

// The end pointer must reach the terminator, so "2.5s" fails. strtod also reads "inf" and "nan",
// which isfinite turns away. out is written even when the result is false.
bool ParseSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(out) && out >= 0;
}

// Matches exact lower-case words only and leaves out alone otherwise. runStep compares the "input"
// argument with "on" and "1" itself, so a new spelling has to be added there too.
bool ParseOnOff(const std::string& text, bool& out) {
    if (text == "on" || text == "1") return (out = true), true;
    if (text == "off" || text == "0") return (out = false), true;
    return false;
}

// Number of numeric arguments each action takes (min, max); -1: free text.
struct ActionShape {
    int minArgs, maxArgs;
};
// Only the argument count is kept here; CheckStepArgs looks at the values. An action added to this
// table also needs a branch in Simulator::Impl::runStep, which picks the work by the same strings.
const std::map<std::string, ActionShape>& Actions() {
    static const std::map<std::string, ActionShape> a = {
        {"input", {2, 2}},   {"pulse", {1, 2}},  {"count", {2, 2}},      {"counter", {2, 2}},
        {"barcode", {-1, -1}}, {"resend", {0, 0}}, {"analog", {2, 2}},   {"disconnect", {0, 0}},
        {"fault", {1, 6}}};
    return a;
}

// Expects the argument count to have been checked against Actions(), because it indexes v[0] and
// v[1] directly. The ranges here hold for any device; whether a particular device has input 12,
// say, is decided by stepMismatch when the scenario is loaded.
bool CheckStepArgs(const ScenarioStep& s, std::string& err) {
    const auto& v = s.args;
    int64_t n = 0;
    if (s.action == "input") {
        bool b;
        if (!ParseNumber(v[0], 1, 255, n) || !ParseOnOff(v[1], b)) return Fail(err, "input N on|off");
    } else if (s.action == "pulse") {
        // TIMES is optional, so v[1] may be read only after the size test.
        if (!ParseNumber(v[0], 1, 255, n) || (v.size() > 1 && !ParseNumber(v[1], 1, 10000, n)))
            return Fail(err, "pulse N [TIMES]");
    } else if (s.action == "count" || s.action == "counter") {
        if (!ParseNumber(v[0], 1, 60, n) || !ParseNumber(v[1], 0, 0xFFFFFFFFll, n))
            return Fail(err, s.action + " N VALUE");
    } else if (s.action == "analog") {
        if (!ParseNumber(v[0], 1, 4, n) || !ParseNumber(v[1], 0, 0xFFFF, n)) return Fail(err, "analog CHANNEL RAW");
    } else if (s.action == "fault") {
        // A dry run on default faults. Which arguments are accepted does not depend on the faults
        // already set, so whatever passes here also passes when the step is applied to the
        // device's real switches.
        Faults f;
        return ApplyFaultArgs(f, v, err);
    }
    return true;
}

}  // namespace

// out is written only on success, which lets callers keep a default in it. A leading zero does not
// mean octal: "010" is ten.
bool ParseNumber(const std::string& text, int64_t lo, int64_t hi, int64_t& out) {
    if (text.empty()) return false;
    int base = 10;
    std::string t = text;
    // The prefix counts only with a digit behind it. A bare "0x" or "$" stays in base 10, where
    // strtoll stops before the end of the text and the number is refused.
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        base = 16;
        t = t.substr(2);
    } else if (t.size() > 1 && t[0] == '$') {
        base = 16;
        t = t.substr(1);
    }
    char* end = nullptr;
    // strtoll reports overflow only through errno, so an old value has to be cleared first.
    // Without this a number too large for 64 bits would come back as the largest one and could
    // pass a wide range.
    errno = 0;
    long long v = std::strtoll(t.c_str(), &end, base);
    if (errno || !end || *end != '\0' || t.empty() || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Works from left to right in one pass, so the result of an escape is never read as the start of
// another one.
AnsiString Unescape(std::string_view text) {
    AnsiString out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        char c = text[++i];
        switch (c) {
            case 'r': out.push_back('\r'); break;
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'x': {
                int64_t v = 0;
                // i stands on the 'x', and both digits must exist. For \x41 the text "0x41" gives
                // 65, the byte 'A', and i moves past the digits. With fewer or wrong digits the
                // two characters \x are kept and the text after them is copied as usual.
                if (i + 2 < text.size() && ParseNumber("0x" + std::string(text.substr(i + 1, 2)), 0, 255, v)) {
                    out.push_back(static_cast<char>(v));
                    i += 2;
                } else {
                    out += "\\x";
                }
                break;
            }
            // Covers the doubled backslash, and also drops the backslash before a character with
            // no meaning of its own: \q gives q.
            default: out.push_back(c);
        }
    }
    return out;
}

bool ApplyFaultArgs(Faults& f, const std::vector<std::string>& args, std::string& err) {
    if (args.empty()) return Fail(err, "fault: what?");
    // The changes are made on a copy of the current faults. An error in a later argument therefore
    // leaves f untouched, and faults from earlier calls stay on: "delay 300" followed by "badsum"
    // gives a late reply with a wrong checksum.
    Faults g = f;
    std::vector<std::string> rest;
    // inst= and count= may stand anywhere among the arguments; what is left keeps its order in
    // rest. "delay 300 inst=0x60 count=2" gives inst 96, count 2 and rest {"delay", "300"}. Both
    // values are shared by all reply faults of the device, not kept per fault.
    for (const auto& a : args) {
        int64_t v = 0;
        if (a.rfind("inst=", 0) == 0) {
            if (!ParseNumber(a.substr(5), -1, 255, v)) return Fail(err, "fault: bad inst=");
            g.inst = static_cast<int>(v);
        } else if (a.rfind("count=", 0) == 0) {
            if (!ParseNumber(a.substr(6), -1, 1000000, v)) return Fail(err, "fault: bad count=");
            g.count = static_cast<int>(v);
        } else {
            rest.push_back(a);
        }
    }
    if (rest.empty()) return Fail(err, "fault: what?");
    const std::string& what = rest[0];
    // Number of words the fault takes, its own name included. The check after the chain uses it to
    // refuse surplus words for the faults that do not test their size themselves.
    size_t want = 1;
    int64_t v = 0;
    if (what == "delay") {
        want = 2;
        if (rest.size() != 2 || !ParseNumber(rest[1], 0, 3600000, v)) return Fail(err, "fault delay MS");
        g.delayMs = static_cast<int>(v);
    } else if (what == "noreply") {
        g.noReply = true;
    } else if (what == "badsum") {
        g.badChecksum = true;
    } else if (what == "split") {
        want = 2;
        if (rest.size() != 2 || !ParseNumber(rest[1], 2, 64, v)) return Fail(err, "fault split PARTS (2..64)");
        g.splitParts = static_cast<int>(v);
    } else if (what == "coalesce") {
        want = 2;
        if (rest.size() != 2 || (rest[1] != "first" && rest[1] != "after"))
            return Fail(err, "fault coalesce first|after");
        g.coalesce = rest[1] == "first" ? Coalesce::ReportFirst : Coalesce::ReplyFirst;
    } else if (what == "cut") {
        g.cutNext = true;
    } else if (what == "refuse") {
        want = 2;
        bool b = false;
        if (rest.size() != 2 || !ParseOnOff(rest[1], b)) return Fail(err, "fault refuse on|off");
        g.refuseConnect = b;
    } else if (what == "ack") {
        want = 3;
        int64_t code = 0;
        if (rest.size() != 3 || !ParseNumber(rest[1], 0, 255, v) || !ParseNumber(rest[2], 0, 5, code))
            return Fail(err, "fault ack INST CODE (0 clears)");
        // Code 0 removes the entry instead of storing it, so that the device model decides the
        // acknowledgement again.
        if (code == 0)
            g.forcedAck.erase(static_cast<uint8_t>(v));
        else
            g.forcedAck[static_cast<uint8_t>(v)] = static_cast<uint8_t>(code);
    } else if (what == "off") {
        // Clears everything, including forced acknowledgements, a refused listener and any inst=
        // or count= given in the same step.
        g = Faults{};
    } else {
        return Fail(err, "fault: unknown '" + what + "'");
    }
    if (rest.size() != want) return Fail(err, "fault " + what + ": extra arguments");
    f = g;
    return true;
}

// Changes cfg in place, one field per call. The parsers here pass a local config, so options
// applied before a bad one never reach their caller.
bool ApplyDeviceOption(DeviceConfig& cfg, const std::string& key, const std::string& value, std::string& err) {
    int64_t v = 0;
    // Parses value into v and words the error. The range passed in each branch also fits the
    // target field, so the narrowing casts below lose nothing.
    auto num = [&](int64_t lo, int64_t hi) {
        if (ParseNumber(value, lo, hi, v)) return true;
        err = "bad value of " + key + ": " + value;
        return false;
    };
    if (key == "name") {
        if (value.empty()) return Fail(err, "empty name");
        cfg.name = value;
    } else if (key == "adr") {
        if (!num(0, 0xFD)) return false;
        cfg.address = static_cast<uint8_t>(v);
    } else if (key == "inputs") {
        if (!num(1, 256)) return false;
        cfg.inputs = static_cast<int>(v);
    } else if (key == "outputs") {
        if (!num(0, 127)) return false;
        cfg.outputs = static_cast<int>(v);
    } else if (key == "countermax") {
        if (!num(1, 0xFFFFFFFFll)) return false;
        cfg.counterMax = static_cast<uint32_t>(v);
    } else if (key == "info") {
        cfg.info = value;
    } else if (key == "product") {
        if (!num(1, 0xFFFF)) return false;
        cfg.productId = static_cast<uint16_t>(v);
    } else if (key == "serial") {
        if (!num(0, 0xFFFF)) return false;
        cfg.serial = static_cast<uint16_t>(v);
    } else if (key == "factory") {
        if (!num(0, 0xFFFFFFFFll)) return false;
        cfg.factoryData = static_cast<uint32_t>(v);
    } else if (key == "barsig") {
        if (!num(0, 255)) return false;
        cfg.firstBarSig = static_cast<uint8_t>(v);
    } else if (key == "autonotify") {
        if (!num(0, 255)) return false;
        cfg.autoNotify = static_cast<uint8_t>(v);
    } else if (key == "resend") {
        if (!num(0, 3600000)) return false;
        cfg.resendMs = static_cast<int>(v);
    } else if (key == "stream") {
        if (!num(1, 3600000)) return false;
        cfg.measureMinMs = static_cast<int>(v);
    } else {
        return Fail(err, "unknown device option " + key);
    }
    return true;
}

namespace {

bool ParseHostPortKind(const std::string& host, const std::string& port, const std::string& kind, DeviceConfig& cfg,
                       std::string& err) {
    // Only loopback: the simulator never listens where real devices or other hosts could meet it.
    if (host.rfind("127.", 0) != 0) return Fail(err, "host must be a 127.0.0.0/8 address: " + host);
    // cfg is filled step by step and may be half set when a later check fails, so callers must
    // drop it on false.
    cfg.host = host;
    int64_t p = 0;
    // Port 0 is allowed: the listener then gets a free port from the system, which Simulator::port
    // reports.
    if (!ParseNumber(port, 0, 65535, p)) return Fail(err, "bad port: " + port);
    cfg.port = static_cast<uint16_t>(p);
    auto k = ParseKind(kind);
    if (!k) return Fail(err, "unknown device kind: " + kind);
    cfg.kind = *k;
    cfg.kindName = plat::AnsiLower(kind);
    return true;
}

}  // namespace

bool ParseDeviceArg(const std::string& arg, DeviceConfig& out, std::string& err) {
    DeviceConfig cfg;
    size_t c1 = arg.find(':');
    // With no first colon c2 becomes npos too, so the single test below catches both a missing
    // port and a missing kind.
    size_t c2 = c1 == std::string::npos ? c1 : arg.find(':', c1 + 1);
    if (c2 == std::string::npos) return Fail(err, "--device takes HOST:PORT:KIND[,key=value...]: " + arg);
    size_t comma = arg.find(',', c2 + 1);
    std::string kind = arg.substr(c2 + 1, comma == std::string::npos ? std::string::npos : comma - c2 - 1);
    if (!ParseHostPortKind(arg.substr(0, c1), arg.substr(c1 + 1, c2 - c1 - 1), kind, cfg, err)) return false;
    // pos is the comma before the next option, or npos when there is none. Each round reads one
    // key=value pair. A trailing comma is an error, since no '=' follows it.
    size_t pos = comma;
    while (pos != std::string::npos) {
        size_t start = pos + 1;
        size_t eq = arg.find('=', start);
        if (eq == std::string::npos) return Fail(err, "option without '=': " + arg.substr(start));
        std::string key = arg.substr(start, eq - start);
        // info has to come last, because its value runs to the end of the argument and may hold
        // commas: "info=a,b" gives the text a,b.
        size_t next = key == "info" ? std::string::npos : arg.find(',', eq + 1);
        std::string value = arg.substr(eq + 1, next == std::string::npos ? std::string::npos : next - eq - 1);
        if (!ApplyDeviceOption(cfg, key, value, err)) return false;
        pos = next;
    }
    out = cfg;
    return true;
}

// Reads the text in one pass and stops at the first error, whose message carries the line number
// counted from 1. Step devices are not looked up here, because a step may name a device that the
// simulator already has; loadScenario resolves them.
bool ParseScenario(std::string_view text, Scenario& out, std::string& err) {
    Scenario sc;
    uint64_t lastMs = 0;
    int lineNo = 0;
    std::set<std::string> names;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        // The position is found in the untrimmed line, so the cut below has to be made on raw as
        // well and not on line.
        size_t hash = raw.find('#');
        std::string_view line = Trim(raw);
        auto where = [&](const std::string& what) { return Fail(err, "line " + std::to_string(lineNo) + ": " + what); };
        std::vector<std::string> tok = Tokens(hash == std::string_view::npos ? line : Trim(raw.substr(0, hash)));
        // A barcode may hold '#': the comment rule applies only when the step is not a barcode.
        std::vector<std::string> full = Tokens(line);
        if (full.size() >= 3 && full[2] == "barcode") tok = full;
        if (tok.empty()) continue;

        if (tok[0] == "device") {
            if (tok.size() < 4) return where("device NAME HOST:PORT KIND [key=value ...]");
            DeviceConfig cfg;
            // Splits at the last colon; the part before it is the host.
            size_t colon = tok[2].rfind(':');
            if (colon == std::string::npos) return where("device address is HOST:PORT");
            std::string e;
            if (!ParseHostPortKind(tok[2].substr(0, colon), tok[2].substr(colon + 1), tok[3], cfg, e)) return where(e);
            cfg.name = tok[1];
            for (size_t i = 4; i < tok.size(); ++i) {
                size_t eq = tok[i].find('=');
                if (eq == std::string::npos) return where("option without '=': " + tok[i]);
                if (!ApplyDeviceOption(cfg, tok[i].substr(0, eq), tok[i].substr(eq + 1), e)) return where(e);
            }
            // Checked after the options, because name= may have replaced the name from the second
            // word.
            if (!names.insert(cfg.name).second) return where("device " + cfg.name + " declared twice");
            sc.devices.push_back(cfg);
            continue;
        }
        if (tok[0] == "repeat") {
            double s = 0;
            if (tok.size() != 2 || !ParseSeconds(tok[1], s) || s <= 0) return where("repeat SECONDS (above 0)");
            sc.repeatMs = static_cast<uint64_t>(std::llround(s * 1000));
            continue;
        }
        if (tok.size() < 3) return where("TIME DEVICE ACTION [ARGS]");
        ScenarioStep st;
        st.line = lineNo;
        bool rel = tok[0][0] == '+';
        double s = 0;
        // A relative time counts from the step before it: after a step at "2.5" (2500 ms), "+0.5"
        // gives 3000 ms. For the first step it counts from 0.
        if (!ParseSeconds(rel ? tok[0].substr(1) : tok[0], s)) return where("bad time: " + tok[0]);
        uint64_t ms = static_cast<uint64_t>(std::llround(s * 1000));
        st.atMs = rel ? lastMs + ms : ms;
        // runScenario walks the steps with a cursor and stops at the first one not yet due, so an
        // earlier time further down would fire late. Equal times are allowed and keep their order
        // in the text.
        if (st.atMs < lastMs) return where("steps must be in time order");
        lastMs = st.atMs;
        st.device = tok[1];
        st.action = tok[2];
        auto shape = Actions().find(st.action);
        if (shape == Actions().end()) return where("unknown action: " + st.action);
        if (st.action == "barcode") {
            // The rest of the line after the word "barcode", blanks included.
            std::string_view rest = line;
            // Drops the time, the device and the action word by position. From "0 T1 barcode a  b"
            // this leaves "a  b" with both blanks, which the token list would have lost.
            for (int t = 0; t < 3; ++t) {
                rest = Trim(rest);
                size_t end = rest.find_first_of(" \t");
                rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
            }
            rest = Trim(rest);
            // One pair of quotes around the whole text is removed after the last Trim, so quoting
            // is the way to keep blanks at either end of a code. Quotes inside the text stay.
            if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
            st.text = Unescape(rest);
        } else {
            st.args.assign(tok.begin() + 3, tok.end());
            int n = static_cast<int>(st.args.size());
            // Must come before CheckStepArgs, which relies on the count.
            if (n < shape->second.minArgs || n > shape->second.maxArgs)
                return where(st.action + ": wrong number of arguments");
            std::string e;
            if (!CheckStepArgs(st, e)) return where(e);
        }
        sc.steps.push_back(std::move(st));
    }
    // Reached only when every line was accepted, so a failed parse leaves the caller's scenario as
    // it was.
    out = std::move(sc);
    return true;
}

}  // namespace varnelsim
