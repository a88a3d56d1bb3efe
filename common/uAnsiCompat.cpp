/*
 * Converts between wide, UTF-8 and ANSI text, and turns numbers and dates into text and back.
 * Parsing goes through one shared 32-bit routine. AnFormatFloat picks a pattern section, has
 * roundedDecimal round on decimal digits, and then fits the result between the literal parts of
 * the pattern. The functions keep no state of their own; locale separators are looked up in the
 * default format settings on each call.
 */
#include "uAnsiCompat.h"

#include "platform/FormatSettings.h"
#include "platform/Numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

QString Wi(std::string_view text) { return plat::AnsiToWide(text); }
AnsiString An(const QString& text) { return plat::WideToAnsi(text); }
AnsiString WiToAn(const QString& text) { return plat::WideToAnsi(text); }

AnsiString AnU8(std::string_view utf8) {
    return plat::WideToAnsi(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

AnsiString AnTrim(std::string_view text) {
    // Everything up to code 32 counts as blank, control characters included; the unsigned cast
    // keeps letters above 127 from comparing as negative and being cut. Text made of blanks alone
    // gives an empty result.
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
    return AnsiString(text.substr(b, e - b));
}

AnsiString AnUpperCase(std::string_view text) { return plat::AnsiUpper(text); }

AnsiString AnIntToStr(int64_t value) { return std::to_string(value); }
AnsiString AnUIntToStr(uint32_t value) { return std::to_string(value); }

AnsiString AnIntToHex(int64_t value, int digits) {
    char b[32];
    // The width is a minimum: 10 with 2 digits gives 0A, 300 with 2 gives 12C. A negative value is
    // printed as its 64-bit pattern, so -1 gives sixteen F.
    std::snprintf(b, sizeof b, "%0*llX", digits < 0 ? 0 : digits, static_cast<unsigned long long>(value));
    return b;
}

namespace {

// The value with `decimals` digits after the point, rounded half away from zero on its
// 15 significant digits (so 2.675 gives 2.68, as users expect, not the binary 2.67).
std::string roundedDecimal(double av, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.14e", av);
    std::string digits;
    const char* p = b;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    // digits = d0 d1 ... d14 with the point after d0 shifted by exp.
    int pointPos = exp + 1;  // number of integer digits
    // Below 0.1 zeros must stand between the point and the first digit: 0.004 has exponent -3, so
    // two are put in front and the digits read 004 after the point.
    if (pointPos < 0) {
        digits.insert(0, static_cast<size_t>(-pointPos), '0');
        pointPos = 0;
    }
    while (static_cast<int>(digits.size()) < pointPos + decimals + 1) digits.push_back('0');
    int keep = pointPos + decimals;
    // The first dropped digit decides, and the padding above guarantees that it exists. For 2.675
    // with two decimals keep is 3, the digit is 5, and 267 becomes 268.
    bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i)] = '0';
            else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        // The carry ran through all kept digits, or none was kept: 9.99 with one decimal goes from
        // 99 to 00 and then to 100, read as 10.0.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++pointPos;
        }
    }
    std::string ip = digits.substr(0, static_cast<size_t>(pointPos));
    while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
    if (ip.empty()) ip = "0";
    if (decimals == 0) return ip;
    return ip + "." + digits.substr(static_cast<size_t>(pointPos));
}

}  // namespace

int AnStrToIntDef(std::string_view text, int def) {
    int64_t v;
    return plat::ParseInt32Text(text, true, v) ? static_cast<int>(v) : def;
}

uint32_t AnStrToUIntDef(std::string_view text, uint32_t def) {
    int64_t v;
    return plat::ParseInt32Text(text, false, v) ? static_cast<uint32_t>(v) : def;
}

bool AnTryStrToInt(std::string_view text, int& value) {
    int64_t v;
    // The caller's value stays as it was when the text does not parse.
    if (!plat::ParseInt32Text(text, true, v)) return false;
    value = static_cast<int>(v);
    return true;
}

AnsiString AnFloatToStr(double value) {
    // Shortest text that reads back to the same value (15 significant digits), locale separator.
    char b[64];
    std::snprintf(b, sizeof b, "%.15G", value);
    AnsiString s = b;
    size_t e = s.find('E');
    if (e != AnsiString::npos) {
        // 1E+20 style as the standard routine writes it.
        AnsiString mant = s.substr(0, e), exp = s.substr(e + 1);
        char sign = exp[0];
        // The exponent loses its padding zeros but keeps its sign: 1E-05 becomes 1E-5.
        exp = exp.substr(1);
        while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
        s = mant + "E" + (sign == '-' ? "-" : "+") + exp;
    }
    for (auto& c : s)
        if (c == '.') c = plat::DefaultFormatSettings().DecimalSeparator;
    return s;
}

AnsiString AnFormatFloat(std::string_view pattern, double value) {
    // Sections: positive;negative;zero.
    std::string_view sect[3];
    int n = 0;
    size_t start = 0;
    // The index runs one past the end so that the last section, with no semicolon behind it, is
    // stored too.
    for (size_t i = 0; i <= pattern.size() && n < 3; ++i) {
        if (i == pattern.size() || pattern[i] == ';') {
            sect[n++] = pattern.substr(start, i - start);
            start = i + 1;
        }
    }
    std::string_view pat = sect[0];
    bool negSection = false;
    if (value < 0 && n >= 2 && !sect[1].empty()) {
        // A negative section brings its own sign: (0.00) turns -5 into (5.00) with no minus added.
        // An absent or empty section leaves the first one in use.
        pat = sect[1];
        negSection = true;
    }
    if (value == 0 && n >= 3 && !sect[2].empty()) pat = sect[2];
    const auto& fs = plat::DefaultFormatSettings();
    // Where the digit placeholders stand, how many '0's the integer part asks for.
    int intZeros = 0;
    bool inDec = false, thousands = false, sci = false;
    size_t firstPh = AnsiString::npos, lastPh = 0;
    for (size_t i = 0; i < pat.size(); ++i) {
        char c = pat[i];
        if (c == '"' || c == '\'') {
            size_t j = pat.find(c, i + 1);
            i = j == std::string_view::npos ? pat.size() : j;
            continue;
        }
        if ((c == 'E' || c == 'e') && i + 1 < pat.size() && (pat[i + 1] == '+' || pat[i + 1] == '-')) {
            sci = true;
            break;
        }
        if (c == '0' || c == '#') {
            if (firstPh == AnsiString::npos) firstPh = i;
            lastPh = i;
            if (!inDec && c == '0') ++intZeros;
        } else if (c == '.' && !inDec) {
            inDec = true;
            if (firstPh == AnsiString::npos) firstPh = i;
            lastPh = i;
        } else if (c == ',') {
            thousands = true;
        }
    }
    // Exponent patterns and sections without a placeholder are not laid out: the signed value
    // comes out in %G form, with up to six significant digits and no literals.
    if (sci || firstPh == AnsiString::npos) {
        char b[64];
        std::snprintf(b, sizeof b, "%G", value);
        return b;
    }
    // Count decimals: the highest position of a '0' after the point gives the minimum.
    int minDec = 0, maxDec = 0;
    {
        bool d = false;
        int k = 0;
        for (size_t i = firstPh; i <= lastPh; ++i) {
            char c = pat[i];
            if (c == '.') { d = true; continue; }
            if (!d) continue;
            if (c == '0' || c == '#') {
                ++k;
                // The last 0 after the point sets the minimum, a # only raises the maximum: 0.0#
                // prints 1.5 as 1.5 and 1.256 as 1.26.
                if (c == '0') minDec = k;
                maxDec = k;
            }
        }
    }
    std::string num = roundedDecimal(std::fabs(value), maxDec);
    std::string ip = num, dp;
    size_t dot = num.find('.');
    if (dot != std::string::npos) { ip = num.substr(0, dot); dp = num.substr(dot + 1); }
    while (static_cast<int>(dp.size()) > minDec && !dp.empty() && dp.back() == '0') dp.pop_back();
    // With no 0 before the point, a zero integer part disappears: #.00 shows 0.5 as .50.
    if (ip == "0" && intZeros == 0) ip.clear();
    while (static_cast<int>(ip.size()) < intZeros) ip.insert(ip.begin(), '0');
    if (thousands && ip.size() > 3) {
        std::string g;
        int cnt = 0;
        for (size_t i = ip.size(); i-- > 0;) {
            g.insert(g.begin(), ip[i]);
            // The test on i keeps a separator from the front: 123456 becomes 123,456.
            if (++cnt % 3 == 0 && i > 0) g.insert(g.begin(), fs.ThousandSeparator);
        }
        ip = g;
    }
    std::string body = ip;
    if (!dp.empty()) {
        body.push_back(fs.DecimalSeparator);
        body += dp;
    }
    if (body.empty()) body = "0";
    // The sign is judged on the rounded number, so -0.001 under 0.00 gives 0.00 without a minus.
    bool isNeg = value < 0 && !negSection && std::strtod(num.c_str(), nullptr) != 0.0;
    // Literal text before and after the placeholders stays.
    std::string out;
    // Quoted text is copied without its quotes; commas outside quotes are dropped because they
    // only switch grouping on.
    auto literal = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            char c = pat[i];
            if (c == '"' || c == '\'') {
                size_t j = pat.find(c, i + 1);
                if (j == std::string_view::npos) j = pat.size();
                out.append(pat.substr(i + 1, j - i - 1));
                i = j;
            } else if (c != ',') {
                out.push_back(c);
            }
        }
    };
    literal(0, firstPh);
    if (isNeg) out.push_back('-');
    out += body;
    literal(lastPh + 1, pat.size());
    return out;
}

AnsiString AnFormatDateTime(std::string_view pattern, TDateTime dt) { return FormatDateTime(pattern, dt); }
AnsiString AnTimeToStr(TDateTime dt) { return FormatDateTime(plat::DefaultFormatSettings().LongTimeFormat, dt); }
AnsiString AnDateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }

int AnPosEx(std::string_view sub, std::string_view text, int from) {
    // Positions count from 1 and 0 means not found: b in abcb from 3 gives 4. An empty search text
    // or a start outside the text also gives 0.
    if (from < 1 || sub.empty() || static_cast<size_t>(from) > text.size()) return 0;
    size_t p = text.find(sub, static_cast<size_t>(from - 1));
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}
