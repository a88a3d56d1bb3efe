/*
 * Builds, cuts, checks and decodes the protocol's length-prefixed frames, and reads the text in
 * which a device describes itself. Encode makes a frame; on the receiving side cutAt finds its
 * extent from the length field, and both GetPacket forms and VarnelCutDecodeAt build on that.
 * Decode and Check expect a frame that starts at the first byte: Decode fills the fields without
 * judging the checksum, Check returns the number of the first test that fails. Nothing is kept
 * between calls, and error texts are appended to the caller's string.
 */
#include "collector/devices/uVarnel97.h"

#include "common/uAnsiCompat.h"

#include <cstring>
#include <stdexcept>

namespace uVarnel97 {

namespace {

// Appending, as in " Decode:Len<9", keeps the errors of earlier steps in the same string.
void addErr(AnsiString& Err, const char* label, const AnsiString& reason) {
    Err += ' ';
    Err += label;
    Err += ':';
    Err += reason;
}

uint8_t byteAt(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// The caller must have made sure of at least four bytes. The length is high byte first: 0x01 0x05
// gives 261.
uint16_t numOf(std::string_view s) { return static_cast<uint16_t>(byteAt(s, 2) << 8 | byteAt(s, 3)); }

AnsiString trimmed(std::string_view s) { return AnTrim(s); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The sum wraps at 256 and is then complemented: 0x2A and 0x61 add up to 0x8B, so the result is
// 0x74.
uint8_t CheckSum(std::string_view S) {
    uint8_t sum = 0;
    for (char c : S) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return static_cast<uint8_t>(0xFF - sum);
}

AnsiString Encode(AnsiString& Err, uint8_t ADR, uint8_t SIG, uint8_t INST, std::string_view DATA) {
    if (DATA.size() > VarnelMaxData) {
        addErr(Err, "Encode", "DATA>" + AnIntToStr(static_cast<int64_t>(VarnelMaxData)));
        return {};
    }
    // The length field counts address, SIG, INST, data, checksum and closing CR, but not the four
    // bytes before them. Three data bytes give 8 and a frame of 12 bytes.
    const size_t num = DATA.size() + 5;
    AnsiString f;
    f.reserve(num + 4);
    f += '*';
    f += 'a';
    f += static_cast<char>(num >> 8 & 0xFF);
    f += static_cast<char>(num & 0xFF);
    f += static_cast<char>(ADR);
    f += static_cast<char>(SIG);
    f += static_cast<char>(INST);
    f.append(DATA);
    // The checksum covers everything from the star to the last data byte, so it is taken before
    // the CR is added.
    f += static_cast<char>(CheckSum(f));
    f += '\r';
    return f;
}

bool Decode(AnsiString& Err, std::string_view S, TVarnelFormat97& F) {
    // CR is cleared first so that a failed decode does not show the end mark of an earlier frame.
    // Other fields may already be filled when false is returned.
    F.CR = 0;
    if (S.size() < VarnelMinFrame) {
        addErr(Err, "Decode", "Len<9");
        return false;
    }
    F.PRE = S[0];
    F.FRM = byteAt(S, 1);
    F.NUM = numOf(S);
    F.ADR = byteAt(S, 4);
    F.SIG = byteAt(S, 5);
    F.INST_ACK = byteAt(S, 6);
    // A length below 5 would make the subtraction negative and, as a size, huge; substr would then
    // take the whole rest.
    F.DATA = F.NUM < 5 ? AnsiString() : AnsiString(S.substr(7, F.NUM - 5));
    // With the shortest length, 5, the checksum is at index 7 and the CR at index 8.
    const size_t sumAt = static_cast<size_t>(F.NUM) + 2;
    if (sumAt >= S.size()) {
        addErr(Err, "Decode", "Len<" + AnIntToStr(sumAt + 1));
        return false;
    }
    F.SUMA = byteAt(S, sumAt);
    if (sumAt + 1 >= S.size()) {
        addErr(Err, "Decode", "Len<" + AnIntToStr(sumAt + 2));
        return false;
    }
    F.CR = S[sumAt + 1];
    return true;
}

uint16_t Check(AnsiString& /*Err*/, std::string_view S) {
    // Nothing below can fail at run time; Err stays in the signature for the callers' chain.
    if (S.size() < 8) return 1;
    if (S[0] != '*') return 2;
    if (S[1] != 'a') return 3;
    // The text must be exactly one frame; bytes left over behind it give 4 just as missing ones
    // do.
    if (S.size() - 4 != numOf(S)) return 4;
    if (CheckSum(S.substr(0, S.size() - 2)) != byteAt(S, S.size() - 2)) return 5;
    if (S.back() != '\r') return 6;
    return 0;
}

namespace {
// An empty rest or a lone star is Incomplete, not NotStart, because the following bytes may still
// complete a frame.
inline TVarnelCut cutAt(std::string_view Buf, size_t Pos, size_t& Len) {
    Len = 0;
    const size_t rest = Pos < Buf.size() ? Buf.size() - Pos : 0;
    const auto* p = reinterpret_cast<const uint8_t*>(Buf.data() + Pos);
    if (rest >= 1 && p[0] != '*') return TVarnelCut::NotStart;
    if (rest >= 2 && p[1] != 'a') return TVarnelCut::NotStart;
    if (rest < 4) return TVarnelCut::Incomplete;
    const size_t total = static_cast<size_t>(p[2] << 8 | p[3]) + 4;
    if (rest < total) return TVarnelCut::Incomplete;
    // Len is set for BadEnd too, which lets the caller drop the bad stretch.
    Len = total;
    return p[total - 1] == '\r' ? TVarnelCut::Frame : TVarnelCut::BadEnd;
}
}  // namespace

TVarnelCut VarnelCutAt(std::string_view Buf, size_t Pos, size_t& Len) { return cutAt(Buf, Pos, Len); }

// A wrong checksum still returns Frame with its length, so the caller can step over it; Sound
// stays false and F is left untouched.
TVarnelCut VarnelCutDecodeAt(std::string_view Buf, size_t Pos, size_t& Len, TVarnelFormat97& F, bool& Sound) {
    Sound = false;
    const TVarnelCut cut = cutAt(Buf, Pos, Len);
    if (cut != TVarnelCut::Frame || Len < VarnelMinFrame) return cut;
    const auto* p = reinterpret_cast<const uint8_t*>(Buf.data() + Pos);
    uint8_t sum = 0;
    // The bound leaves out the last two bytes, the checksum itself and the CR.
    for (size_t i = 0; i + 2 < Len; ++i) sum = static_cast<uint8_t>(sum + p[i]);
    if (static_cast<uint8_t>(0xFF - sum) != p[Len - 2]) return cut;
    F.PRE = '*';
    F.FRM = p[1];
    F.NUM = static_cast<uint16_t>(p[2] << 8 | p[3]);
    F.ADR = p[4];
    F.SIG = p[5];
    F.INST_ACK = p[6];
    F.DATA.resize(Len - VarnelMinFrame);
    if (Len > VarnelMinFrame) std::memcpy(F.DATA.data(), p + 7, Len - VarnelMinFrame);
    F.SUMA = p[Len - 2];
    F.CR = '\r';
    Sound = true;
    return cut;
}

AnsiString GetPacket(AnsiString& Err, std::string_view Buf) {
    size_t len = 0;
    switch (VarnelCutAt(Buf, 0, len)) {
        case TVarnelCut::Frame:
            return AnsiString(Buf.substr(0, len));
        case TVarnelCut::BadEnd:
            addErr(Err, "GetPacket", AnU8("Chyba na konci není #13"));
            return {};
        // A wrong start and an incomplete frame both give an empty result without an error text.
        default:
            return {};
    }
}

AnsiString GetPacket(AnsiString& Err, AnsiString& Buf, bool Remove) {
    size_t len = 0;
    const TVarnelCut cut = VarnelCutAt(Buf, 0, len);
    AnsiString result;
    if (cut == TVarnelCut::Frame) {
        result = Buf.substr(0, len);
    } else if (cut == TVarnelCut::BadEnd) {
        addErr(Err, "GetPacket", AnU8("Chyba na konci není #13"));
    } else {
        return {};
    }
    // A stretch with a bad end is removed as well, otherwise the next call would meet it again.
    // After a wrong start the buffer is unchanged, and skipping bytes is up to the caller.
    if (Remove) Buf.erase(0, len);
    return result;
}

bool ParseFormats(const AnsiString& Item, TVarnelFormats& Formats) {
    const AnsiString s = trimmed(Item);
    if (s.empty() || plat::AnsiUpperChar(s[0]) != 'F') return false;
    Formats.Clear();
    // The numbers are searched as text anywhere in the item: "F66,97" includes both. An item that
    // names none of them still returns true, with the set cleared.
    for (int n : {65, 66, 97})
        if (s.find(AnIntToStr(n)) != AnsiString::npos) Formats.Include(n);
    return true;
}

bool ParseVersion(const AnsiString& Item, TVarnelDeviceVersion& Version) {
    const AnsiString s = trimmed(Item);
    if (s.empty() || plat::AnsiUpperChar(s[0]) != 'V') return false;
    AnsiString rest = s.substr(1);
    Version.version = rest;
    // The added dot closes the last field like the others, so "V12.3.4" gives 12, 3 and 4.
    rest += '.';
    AnsiString* fields[] = {&Version.productId, &Version.versionHW, &Version.versionSW};
    for (AnsiString* f : fields) {
        size_t n = 0;
        while (n < rest.size() && isDigit(rest[n])) ++n;
        *f = rest.substr(0, n);
        // One character after the digits goes with them, whatever it is. A field without digits
        // stays empty and makes the result false.
        rest.erase(0, std::min(rest.size(), n + 1));
    }
    return !Version.productId.empty() && !Version.versionHW.empty() && !Version.versionSW.empty();
}

bool ParseInfo(const AnsiString& S, TVarnelInfo& Info, std::vector<AnsiString>* Other) {
    Info.InfoString = S;
    Info.Description.clear();
    std::vector<AnsiString> items;
    AnsiString cur;
    bool lastWasBreak = false;
    for (size_t i = 0; i < S.size(); ++i) {
        const char c = S[i];
        if (c == ';' || c == '\r' || c == '\n') {
            // CR and LF together count as one break, so they do not produce an empty item between
            // them.
            if (c == '\r' && i + 1 < S.size() && S[i + 1] == '\n') ++i;
            items.push_back(cur);
            cur.clear();
            lastWasBreak = c != ';';
        } else {
            cur += c;
            lastWasBreak = false;
        }
    }
    // A closing line break ends the last item; it does not open a new one.
    if (!cur.empty() || (!S.empty() && !lastWasBreak)) items.push_back(cur);
    // Cleared before the count is tested, so entries of an earlier call do not survive a failure.
    if (Other) Other->clear();
    if (items.size() < 3) return false;

    Info.Description = trimmed(items[0]);
    bool formatsOk = false;
    bool versionOk = false;
    // The description is known by its position, the rest by their first letter, so formats and
    // version may come in either order. If a letter occurs twice, the later item decides the
    // result.
    for (size_t i = 1; i < items.size(); ++i) {
        const AnsiString item = trimmed(items[i]);
        if (item.empty()) continue;
        const char first = plat::AnsiUpperChar(item[0]);
        if (first == 'F')
            formatsOk = ParseFormats(item, Info.Formats);
        else if (first == 'V')
            versionOk = ParseVersion(item, Info.Version);
        else if (Other)
            Other->push_back(item);
    }
    return formatsOk && versionOk;
}

bool InfoDeviceKnown(std::string_view S) {
    // Six characters are enough for the longest of the prefixes, and upper case makes the
    // comparison ignore case.
    const AnsiString up = plat::AnsiUpper(S.substr(0, 6));
    return up.starts_with("PIVEX") || up.starts_with("TARVO") || up.starts_with("TARVEX");
}

}  // namespace uVarnel97

// Filling goes on the right: "AB" with '0' and width 4 gives "AB00". Without Cut a longer text
// comes back whole.
AnsiString PadStr(const AnsiString& S, char Fill, int Width, bool Cut) {
    if (Width <= 0) return Cut ? AnsiString() : S;
    const size_t w = static_cast<size_t>(Width);
    if (S.size() < w) return S + AnsiString(w - S.size(), Fill);
    if (S.size() > w && Cut) return S.substr(0, w);
    return S;
}

// 300 is 0x012C, so it becomes 0x01 0x2C with HighFirst and 0x2C 0x01 without.
AnsiString WordToStrBinOrd(uint16_t W, bool HighFirst) {
    const char hi = static_cast<char>(W >> 8);
    const char lo = static_cast<char>(W & 0xFF);
    return HighFirst ? AnsiString{hi, lo} : AnsiString{lo, hi};
}

uint16_t StrBinToWordOrd(std::string_view S, bool HighFirst) {
    // Any other length throws, so callers have to cut exactly two bytes out of a reply first.
    if (S.size() != 2) throw std::invalid_argument("StrBin must be 2 chars length");
    const uint16_t a = static_cast<uint8_t>(S[0]);
    const uint16_t b = static_cast<uint8_t>(S[1]);
    return HighFirst ? static_cast<uint16_t>(a << 8 | b) : static_cast<uint16_t>(b << 8 | a);
}

// High byte first, the same order as the frame's length field.
AnsiString WordToStrBin(uint16_t W) { return WordToStrBinOrd(W, true); }

uint16_t StrBinToWord(std::string_view S) { return StrBinToWordOrd(S, true); }
