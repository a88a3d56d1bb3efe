/*
 * Converts between windows-1250 bytes and UTF-16, and folds, compares and hashes the 8-bit text
 * without regard to letter case. All of it reads one table set, built on first use and constant
 * afterwards. Comparison and hash fold through the same upper-case table, which is what lets them
 * serve together in an unordered container: a change to the folding of one must be made in the
 * other too.
 */
#include "AnsiCodec.h"
#include "AnsiFold.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// The code page is single-byte, so one pass of iconv over all 256 bytes gives the whole table;
// conversions then stay cheap and thread-safe.
struct CodePage {
    std::array<char16_t, 256> toWide{};
    std::unordered_map<char16_t, unsigned char> toAnsi;
    std::array<unsigned char, 256> upper{};
    std::array<unsigned char, 256> lower{};

    CodePage() {
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1250");
        for (int b = 0; b < 256; ++b) {
            char in = static_cast<char>(b);
            char out[4] = {0, 0, 0, 0};
            char* inp = &in;
            char* outp = out;
            size_t inLeft = 1, outLeft = sizeof out;
            // The question mark doubles as the sign that nothing was converted; only byte 0x3F may
            // keep it, which is why the later test leaves that byte out.
            char16_t wc = u'?';
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                // Resets the conversion state, so that a failed byte leaves nothing behind for the
                // next one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                // Of the four output bytes two must remain, which means exactly one UTF-16 unit
                // was written, low byte first.
                if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1) && outLeft == 2)
                    wc = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                               (static_cast<unsigned char>(out[1]) << 8));
            } else if (b < 128) {
                // Without a converter ASCII maps to itself, and the higher bytes take their own
                // value in the step below.
                wc = static_cast<char16_t>(b);
            }
            // Bytes undefined in the code page (0x81, 0x83, ...) map to the C1 control of the same value,
            // as Windows does, so that every byte survives a round trip.
            if (wc == u'?' && b != '?') wc = static_cast<char16_t>(b);
            toWide[b] = wc;
        }
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        // Counting down lets the lowest byte win should two bytes ever share a character.
        for (int b = 255; b >= 0; --b) toAnsi[toWide[b]] = static_cast<unsigned char>(b);
        // Each byte starts as its own partner, so digits, signs and letters without a counterpart
        // in the code page stay unchanged.
        for (int b = 0; b < 256; ++b) {
            upper[b] = static_cast<unsigned char>(b);
            lower[b] = static_cast<unsigned char>(b);
        }
        for (int b = 0; b < 256; ++b) {
            QChar q(toWide[b]);
            if (!q.isLetter()) continue;
            auto findByte = [&](QChar c) -> int {
                auto it = toAnsi.find(c.unicode());
                return it == toAnsi.end() ? -1 : it->second;
            };
            // A partner outside the code page gives -1 and is ignored: the capital of the micro
            // sign (byte 0xB5) is the Greek U+039C, so 0xB5 remains its own upper case.
            int u = findByte(q.toUpper());
            int l = findByte(q.toLower());
            if (u >= 0) upper[b] = static_cast<unsigned char>(u);
            if (l >= 0) lower[b] = static_cast<unsigned char>(l);
        }
    }
};

const CodePage& cp() {
    // The language runs this initialization once, even when several threads arrive together.
    static const CodePage table;
    return table;
}

}  // namespace

QString AnsiToWide(std::string_view text) {
    const auto& t = cp();
    QString out;
    out.resize(static_cast<qsizetype>(text.size()));
    QChar* d = out.data();
    // Where char is signed, byte 0xE1 would be a negative index without the cast.
    for (size_t i = 0; i < text.size(); ++i) d[i] = QChar(t.toWide[static_cast<unsigned char>(text[i])]);
    return out;
}

std::string WideToAnsi(const QString& text) {
    const auto& t = cp();
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    // The loop goes by UTF-16 units, so a character stored as a surrogate pair becomes two
    // question marks.
    for (QChar c : text) {
        char16_t u = c.unicode();
        if (u < 128) {
            out.push_back(static_cast<char>(u));
            continue;
        }
        auto it = t.toAnsi.find(u);
        out.push_back(it == t.toAnsi.end() ? '?' : static_cast<char>(it->second));
    }
    return out;
}

char AnsiUpperChar(char c) { return static_cast<char>(cp().upper[static_cast<unsigned char>(c)]); }
char AnsiLowerChar(char c) { return static_cast<char>(cp().lower[static_cast<unsigned char>(c)]); }

std::string AnsiUpper(std::string_view text) {
    const auto& t = cp();
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(t.upper[static_cast<unsigned char>(c)]);
    return out;
}

std::string AnsiLower(std::string_view text) {
    const auto& t = cp();
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(t.lower[static_cast<unsigned char>(c)]);
    return out;
}

// The order is that of the upper-case byte values, not of an alphabet. If one text is the
// beginning of the other, the shorter comes first: "ab" against "ABC" agrees in two bytes, then 2
// < 3 gives -1.
int AnsiCompareText(std::string_view a, std::string_view b) {
    const auto& t = cp();
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int x = t.upper[static_cast<unsigned char>(a[i])];
        int y = t.upper[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool AnsiSameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && AnsiCompareText(a, b) == 0;
}

uint64_t AnsiFoldHash(std::string_view text) {
    const auto& up = cp().upper;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // Eight upper-case bytes to a word, each word mixed in with one multiplication: names are
    // hashed on every lookup, so a byte-at-a-time chain would cost more than the lookup.
    auto mix = [](uint64_t h, uint64_t w) {
        h ^= w;
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    };
    // The length is part of the seed because the last word is padded with zeros; without it a text
    // and the same text with a zero byte appended could give the same word.
    uint64_t h = 0x243F6A8885A308D3ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w = 0;
        for (size_t k = 0; k < 8; ++k) w |= static_cast<uint64_t>(up[b[i + k]]) << (8 * k);
        h = mix(h, w);
    }
    // The remaining one to seven bytes fill the low end of a last word: a text of 10 bytes gives
    // one full word and one with 2 bytes.
    if (i < n) {
        uint64_t w = 0;
        for (size_t k = 0; i + k < n; ++k) w |= static_cast<uint64_t>(up[b[i + k]]) << (8 * k);
        h = mix(h, w);
    }
    // The final avalanche, so that the low bits the tables use depend on every byte.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

bool AnsiFoldEqual::operator()(std::string_view a, std::string_view b) const { return AnsiSameText(a, b); }

}  // namespace plat
