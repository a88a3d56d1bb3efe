/*
 * Writes date-times as ISO text and reads them back from several spellings. The writers share one
 * format string and differ in whose separators apply: the fixed variant passes vFmtISO. The parser
 * offers the whole text to the locale's date first, and only then cuts it up by position, reading
 * each number through TryStrToWord.
 */
#include "uDateTimeUtils.h"

#include "uAnsiCompat.h"
#include "uErrLog.h"

namespace {
plat::FormatSettings makeIso() {
    plat::FormatSettings fs;
    fs.ShortDateFormat = "yyyy-mm-dd";
    fs.DateSeparator = '-';
    fs.LongTimeFormat = "hh:nn:ss";
    fs.TimeSeparator = ':';
    fs.LongDateFormat.clear();
    fs.ShortTimeFormat.clear();
    return fs;
}
}  // namespace

// Initialised dynamically, so static initialisers of other units must not count on it being
// filled.
const plat::FormatSettings vFmtISO = makeIso();

QString DateTimeToIsoWi(TDateTime dt) { return Wi(DateTimeToIsoAn(dt)); }

AnsiString DateTimeToIsoAn(TDateTime dt) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", dt); }

AnsiString DateTimeToIsoFixedAn(TDateTime dt) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", dt, vFmtISO); }

bool TryStrToWord(std::string_view text, uint16_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    int v;
    // Checked as int before the cast, so 65536 is refused instead of wrapping to 0; value stays
    // untouched on failure.
    if (!AnTryStrToInt(text, v) || v < 0 || v > 65535) return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool TryIsoStrToDateTime(std::string_view text, TDateTime& value, bool quiet) {
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    int year = 0;
    uint16_t w;
    if ((digits == 2 || digits == 4) && TryStrToWord(text.substr(0, digits), w)) {
        year = w;
        // Two-digit years fall in the 2000s: 24 gives 2024.
        if (year < 100) year += 2000;
    }
    const size_t p = digits + 1;  // 1-based position of the first character after the digits

    TDateTime dt;
    if (TryStrToDate(text, dt)) {
        value = dt;
        return true;
    }
    auto isSep = [&](size_t pos1) {
        if (pos1 < 1 || pos1 > text.size()) return false;
        char c = text[pos1 - 1];
        return c == '-' || c == ' ' || c == ':' || c == '/' || c == '\\' || c == '.';
    };
    auto two = [&](size_t pos1, uint16_t& out) {
        if (pos1 < 1 || pos1 > text.size()) return false;
        return TryStrToWord(text.substr(pos1 - 1, 2), out);
    };
    // In "2024-05-06 07:08:09" p is 5, so the month starts at 6 and these separators stand at 8,
    // 11, 14 and 17.
    if (text.size() > 14 && isSep(p + 3) && isSep(p + 6) && isSep(p + 9) && isSep(p + 12)) {
        uint16_t mo, d, h, mi, s;
        TDateTime datePart, timePart;
        if (two(p + 1, mo) && two(p + 4, d) && two(p + 7, h) && two(p + 10, mi) && two(p + 13, s) &&
            TryEncodeDate(year, mo, d, datePart) && TryEncodeTime(h, mi, s, 0, timePart)) {
            value = datePart + timePart;
            return true;
        }
    }
    if (!quiet) AddStrToLogFi("invalid time format in string: '" + AnsiString(text));
    return false;
}
