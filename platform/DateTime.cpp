/*
 * Converts between calendar parts, text and a double that counts days, with the time of day as its
 * fraction. Decoding first goes through toStamp, which turns the double into whole days and
 * milliseconds, and daysToDate then works in integers. FormatDateTime walks its pattern letter by
 * letter and calls itself for the codes that stand for a pattern of the settings. The parsers go
 * the other way: a Scanner keeps the position while scanDate and scanTime take numbers and
 * separators, and the TryEncode functions check the ranges. A Try function that fails leaves its
 * result argument untouched.
 */
#include "DateTime.h"

#include "AnsiCodec.h"
#include "Clock.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Day number of 1899-12-30 counted from 0001-01-01 (day 1).
constexpr int64_t kDateDelta = 693594;

// The century rule matters close to the epoch: 1900 has no 29 February, 2000 has one.
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1 to 12, as it indexes the table.
int daysInMonth(int y, int m) {
    static const int d[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : d[m - 1];
}

// Round to whole milliseconds first, so that date and time of one value always agree.
void toStamp(TDateTime dt, int64_t& days, int64_t& ms) {
    int64_t total = std::llround(dt * MSecsPerDay);
    // Quotient and remainder both cut towards zero, so the fraction counts forward in negative
    // values too: -1.25 gives -108000000 ms, thus day -1 and, through llabs, 21600000 ms or 06:00.
    days = total / kMsPerDay;
    ms = std::llabs(total % kMsPerDay);
}

// Peels off blocks of 400, 100, 4 and 1 years. For dayNo 693594 the quotients are 4, 2, 24 and 2,
// so the year is 1600 + 200 + 96 + 2 + 1 = 1899, and the 363 days left lead to 30 December. dayNo
// must be at least 1.
void daysToDate(int64_t dayNo, int& y, int& m, int& d) {
    // dayNo counts from 0001-01-01 = 1.
    int64_t t = dayNo - 1;
    int64_t y400 = t / 146097; t %= 146097;
    int64_t y100 = t / 36524; t %= 36524;
    // A 400-year block has one day more than four centuries of 36524 days, so its last day gives
    // the quotient 4. It belongs to the fourth century; 31 December 2000 would otherwise come out
    // as 1 January 2001.
    if (y100 == 4) { y100 = 3; t += 36524; }
    int64_t y4 = t / 1461; t %= 1461;
    int64_t y1 = t / 365; t %= 365;
    // The same for 31 December of a leap year, day 1460 of its four-year block counted from 0.
    if (y1 == 4) { y1 = 3; t += 365; }
    y = static_cast<int>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    m = 1;
    while (t >= daysInMonth(y, m)) { t -= daysInMonth(y, m); ++m; }
    d = static_cast<int>(t) + 1;
}

std::string two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Four-digit years: the "never" value 0100-01-01 keeps its leading zero.
std::string four(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d", v);
    return b;
}

}  // namespace

// The month is tested before the day because daysInMonth needs a valid month for its table.
bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (!IsValidDate(year, month, day)) return false;
    int64_t y = year - 1;
    // Days of the full years before this one with their leap days, plus the day itself; the loop
    // adds the earlier months. 1 January 1900 is 693135 + 474 - 18 + 4 + 1 = 693596, and less
    // kDateDelta that gives 2.
    int64_t days = y * 365 + y / 4 - y / 100 + y / 400 + day;
    for (int m = 1; m < month; ++m) days += daysInMonth(year, m);
    out = static_cast<double>(days - kDateDelta);
    return true;
}

// Hour 24 and second 60 are refused. 18:00 gives 64800000 / 86400000 = 0.75.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999) return false;
    out = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

// r keeps its 0 when the parts are refused, which reads back as 30 December 1899.
TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r = 0;
    TryEncodeDate(year, month, day, r);
    return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime r = 0;
    TryEncodeTime(hour, min, sec, msec, r);
    return r;
}

// The two halves fail separately: an impossible date with a good time leaves just the time of day.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
    return EncodeDate(year, month, day) + EncodeTime(hour, min, sec, msec);
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
    int64_t days, ms;
    toStamp(dt, days, ms);
    daysToDate(days + kDateDelta, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
    int64_t days, ms;
    toStamp(dt, days, ms);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec) {
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
}

// A value less than half a millisecond before midnight counts as the next day, which truncating
// the double would miss.
TDateTime DateOf(TDateTime dt) {
    int64_t days, ms;
    toStamp(dt, days, ms);
    return static_cast<double>(days);
}

TDateTime TimeOf(TDateTime dt) {
    int64_t days, ms;
    toStamp(dt, days, ms);
    return static_cast<double>(ms) / MSecsPerDay;
}

int DayOfWeek(TDateTime dt) {
    int64_t days, ms;
    toStamp(dt, days, ms);
    int64_t n = (days + kDateDelta) % 7;  // 0001-01-01 was a Monday: day 1 -> 2
    // The remainder takes the sign of the dividend, so days before year 1 need the shift into
    // 0..6. Day 0 needs none: 693594 % 7 = 6 gives 7, a Saturday.
    if (n < 0) n += 7;
    return static_cast<int>(n) + 1;
}

TDateTime IncSecond(TDateTime dt, int64_t seconds) { return dt + static_cast<double>(seconds) / 86400.0; }
TDateTime IncMilliSecond(TDateTime dt, int64_t msec) { return dt + static_cast<double>(msec) / MSecsPerDay; }

// Positive when b is later. Day fractions are seldom exact in binary, so truncating could lose a
// millisecond.
int64_t MilliSecondsBetweenSigned(TDateTime a, TDateTime b) { return std::llround((b - a) * MSecsPerDay); }

// Takes the parts as q shows them, without converting between time zones. An invalid date or time
// has parts out of range and so contributes 0.
TDateTime QDateTimeToDateTime(const QDateTime& q) {
    QDate d = q.date();
    QTime t = q.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// The parts are taken as local time, the default of this constructor.
QDateTime DateTimeToQDateTime(TDateTime dt) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

std::string FormatDateTime(std::string_view pattern, TDateTime dt, const plat::FormatSettings& fs) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(dt, y, mo, d, h, mi, s, ms);
    std::string out;
    // Whether the pattern holds an am/pm marker decides 12-hour display.
    std::string up = plat::AnsiUpper(pattern);
    bool ampm = up.find("AM/PM") != std::string::npos || up.find("A/P") != std::string::npos ||
                up.find("AMPM") != std::string::npos;
    // The last pattern letter seen, which tells minutes from months.
    char lastToken = ' ';
    size_t i = 0;
    // Length of the run of one letter from i on, in either case, so "Yyyy" counts as four.
    auto runOf = [&](char token) {
        size_t n = 0;
        while (i + n < pattern.size() && plat::AnsiUpperChar(pattern[i + n]) == token) ++n;
        return n;
    };
    while (i < pattern.size()) {
        char c = pattern[i];
        char token = plat::AnsiUpperChar(c);
        if (token >= 'A' && token <= 'Z') {
            // An m after an h code means minutes; separators, digits and quoted text between them
            // do not count. In "hh:mm mm" the first pair prints the minutes and the second the
            // month, since lastToken is N by then.
            if (token == 'M' && lastToken == 'H') token = 'N';
            lastToken = token;
        }
        switch (token) {
            case 'Y': {
                size_t n = runOf('Y');
                // Up to two letters give two digits, more give four: 2024 prints as 24 or 2024.
                out += n <= 2 ? two(y % 100) : four(y);
                i += n;
                break;
            }
            case 'M': {
                size_t n = runOf('M');
                if (n == 1) out += std::to_string(mo);
                else if (n == 2) out += two(mo);
                else if (n == 3) out += fs.ShortMonthNames[mo - 1];
                else out += fs.LongMonthNames[mo - 1];
                i += n;
                break;
            }
            // Five or more letters insert a whole date pattern of the settings. Such a pattern
            // must not hold a code that leads back to itself, or the recursion would not end.
            case 'D': {
                size_t n = runOf('D');
                if (n == 1) out += std::to_string(d);
                else if (n == 2) out += two(d);
                else if (n == 3) out += fs.ShortDayNames[DayOfWeek(dt) - 1];
                else if (n == 4) out += fs.LongDayNames[DayOfWeek(dt) - 1];
                else if (n == 5) out += FormatDateTime(fs.ShortDateFormat, dt, fs);
                else out += FormatDateTime(fs.LongDateFormat, dt, fs);
                i += n;
                break;
            }
            case 'H': {
                // Longer runs print like hh, but i must still pass the whole run below.
                size_t n = std::min<size_t>(runOf('H'), 2);
                int hh = h;
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                if (ampm) { hh = h % 12; if (hh == 0) hh = 12; }
                out += n == 1 ? std::to_string(hh) : two(hh);
                i += runOf('H');
                break;
            }
            case 'N': {
                // This case is reached with m as well as n, so the run is counted by the letter in
                // the pattern and not by token.
                size_t n = runOf(plat::AnsiUpperChar(c));
                out += n == 1 ? std::to_string(mi) : two(mi);
                i += n;
                break;
            }
            case 'S': {
                size_t n = runOf('S');
                out += n == 1 ? std::to_string(s) : two(s);
                i += n;
                break;
            }
            case 'Z': {
                size_t n = runOf('Z');
                char b[8];
                std::snprintf(b, sizeof b, n == 1 ? "%d" : "%03d", ms);
                out += b;
                i += n;
                break;
            }
            case 'T': {
                size_t n = runOf('T');
                // The nested call looks for an am/pm marker in its own pattern, so its 12-hour
                // display does not depend on the outer one.
                out += FormatDateTime(n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, dt, fs);
                i += n;
                break;
            }
            case 'C': {
                out += FormatDateTime(fs.ShortDateFormat, dt, fs);
                // At midnight the time is left out. Comparing with 0 is exact because TimeOf
                // divides a whole number of milliseconds.
                if (TimeOf(dt) != 0) out += " " + FormatDateTime(fs.LongTimeFormat, dt, fs);
                ++i;
                break;
            }
            case 'A': {
                // Five characters are enough for the longest marker. An A that begins no marker is
                // printed as it is.
                std::string rest = plat::AnsiUpper(pattern.substr(i, 5));
                bool pm = h >= 12;
                if (rest.rfind("AM/PM", 0) == 0) {
                    out += pm ? "pm" : "am";
                    // The first letter of the marker decides the case of both letters: "Am/pm"
                    // gives AM or PM.
                    if (pattern[i] == 'A') out = out.substr(0, out.size() - 2) + (pm ? "PM" : "AM");
                    i += 5;
                } else if (rest.rfind("A/P", 0) == 0) {
                    out += pm ? (pattern[i] == 'A' ? "P" : "p") : (pattern[i] == 'A' ? "A" : "a");
                    i += 3;
                } else if (rest.rfind("AMPM", 0) == 0) {
                    out += pm ? fs.TimePMString : fs.TimeAMString;
                    i += 4;
                } else {
                    out += c;
                    ++i;
                }
                break;
            }
            case '/': out += fs.DateSeparator; ++i; break;
            case ':': out += fs.TimeSeparator; ++i; break;
            case '"':
            case '\'': {
                // The other kind of quote may stand inside. Without a closing quote the literal
                // runs to the end of the pattern, and i then lies one past its size, which ends
                // the loop.
                size_t j = i + 1;
                while (j < pattern.size() && pattern[j] != c) out += pattern[j++];
                i = j + 1;
                break;
            }
            default:
                out += c;
                ++i;
        }
    }
    return out;
}

namespace {

// Reads the text from left to right, with p behind what was taken. Blanks are skipped before each
// attempt and stay skipped when it fails, so a caller that wants to go back must save p itself.
struct Scanner {
    std::string_view s;
    size_t p = 0;
    void blanks() { while (p < s.size() && s[p] == ' ') ++p; }
    // Takes at most nine digits, so the value fits an int; a tenth stays in the text for the next
    // step. The digit count lets expandYear tell 24 from 0024.
    bool number(int& value, int& digits) {
        blanks();
        size_t start = p;
        int64_t v = 0;
        while (p < s.size() && s[p] >= '0' && s[p] <= '9' && p - start < 9) v = v * 10 + (s[p++] - '0');
        digits = static_cast<int>(p - start);
        value = static_cast<int>(v);
        return digits > 0;
    }
    bool ch(char c) {
        blanks();
        if (p < s.size() && s[p] == c) { ++p; return true; }
        return false;
    }
    bool atEnd() { blanks(); return p >= s.size(); }
};

int expandYear(int year, int digits) {
    if (digits > 2) return year;
    // Two-digit years fall in the 100 years that end 50 years after the current one.
    int cy, cm, cd;
    DecodeDate(Now(), cy, cm, cd);
    // With 2024 as the current year the pivot is 1974 and the century 1900: 75 becomes 1975, while
    // 74 and 24 are not above the pivot and become 2074 and 2024.
    int pivot = cy - 50;
    int century = pivot - pivot % 100;
    year += century;
    if (year <= pivot) year += 100;
    return year;
}

bool scanDate(Scanner& sc, TDateTime& out, const plat::FormatSettings& fs) {
    // Order of day, month and year from the first of them in the short date pattern.
    std::string order;
    for (char c : plat::AnsiUpper(fs.ShortDateFormat))
        if ((c == 'D' || c == 'M' || c == 'Y') && order.find(c) == std::string::npos) order += c;
    // "dd.mm.yyyy" gives DMY and "yyyy-mm-dd" gives YMD; a pattern that lacks one of the three
    // falls back to day, month, year.
    if (order.size() != 3) order = "DMY";
    int n[3] = {0, 0, 0}, l[3] = {0, 0, 0};
    if (!sc.number(n[0], l[0]) || !sc.ch(fs.DateSeparator) || !sc.number(n[1], l[1])) return false;
    int count = 2;
    // After "5.3." a separator matches but no number follows, so the position returns to before
    // the separator and the text counts as day and month.
    size_t save = sc.p;
    if (sc.ch(fs.DateSeparator) && sc.number(n[2], l[2])) count = 3;
    else sc.p = save;
    int y = 0, m = 0, d = 0, yl = 0;
    int cy, cm, cd;
    DecodeDate(Now(), cy, cm, cd);
    if (count == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == 'D') d = n[k];
            else if (order[k] == 'M') m = n[k];
            else { y = n[k]; yl = l[k]; }
        }
        y = expandYear(y, yl);
    } else {
        // Without a year the current one is taken, and the two numbers keep the order that day and
        // month have in the pattern.
        y = cy;
        if (order.rfind("DM", 0) == 0 || order == "YDM") { d = n[0]; m = n[1]; }
        else if (order == "DYM") { d = n[0]; m = n[1]; }
        else { m = n[0]; d = n[1]; }
    }
    sc.ch(fs.DateSeparator);  // a trailing separator ("5.3.2024.") is tolerated
    return TryEncodeDate(y, m, d, out);
}

bool scanTime(Scanner& sc, TDateTime& out, const plat::FormatSettings& fs) {
    int h = 0, mi = 0, s = 0, ms = 0, l = 0;
    if (!sc.number(h, l)) return false;
    if (sc.ch(fs.TimeSeparator)) {
        if (!sc.number(mi, l)) return false;
        if (sc.ch(fs.TimeSeparator)) {
            if (!sc.number(s, l)) return false;
            if (sc.ch(fs.DecimalSeparator) && !sc.number(ms, l)) return false;
        }
    }
    sc.blanks();
    std::string rest = plat::AnsiUpper(sc.s.substr(sc.p));
    // -1 stands for no marker, 0 for morning, 1 for afternoon.
    int half = -1;
    auto take = [&](const std::string& word, int value) {
        if (!word.empty() && rest.rfind(plat::AnsiUpper(word), 0) == 0) { half = value; sc.p += word.size(); return true; }
        return false;
    };
    // The chain stops at the first word that fits. The single letters come last, as A would
    // otherwise take the first letter of AM and leave the M behind.
    take("AM", 0) || take("PM", 1) || take(fs.TimeAMString, 0) || take(fs.TimePMString, 1) || take("A", 0) ||
        take("P", 1);
    if (half >= 0) {
        // With a marker the hour must be 1 to 12: 12 AM becomes 0, 1 PM becomes 13 and 12 PM stays
        // 12.
        if (h == 0 || h > 12) return false;
        if (half == 0 && h == 12) h = 0;
        else if (half == 1 && h < 12) h += 12;
    }
    return TryEncodeTime(h, mi, s, ms, out);
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& out, const plat::FormatSettings& fs) {
    Scanner sc{text};
    TDateTime d;
    // Text left over after the date makes the whole parse fail.
    if (!scanDate(sc, d, fs) || !sc.atEnd()) return false;
    out = d;
    return true;
}

bool TryStrToTime(std::string_view text, TDateTime& out, const plat::FormatSettings& fs) {
    Scanner sc{text};
    TDateTime t;
    if (!scanTime(sc, t, fs) || !sc.atEnd()) return false;
    out = t;
    return true;
}

bool TryStrToDateTime(std::string_view text, TDateTime& out, const plat::FormatSettings& fs) {
    Scanner sc{text};
    TDateTime d = 0, t = 0;
    if (scanDate(sc, d, fs)) {
        // A date alone means midnight. Once a date was read, whatever follows it must be a time.
        if (sc.atEnd()) { out = d; return true; }
        if (scanTime(sc, t, fs) && sc.atEnd()) { out = d + t; return true; }
        return false;
    }
    // scanDate may have taken a number before it failed: in "10:20" it reads the 10 and then
    // misses the date separator, so the time scan starts over.
    sc.p = 0;
    if (scanTime(sc, t, fs) && sc.atEnd()) { out = t; return true; }
    return false;
}
