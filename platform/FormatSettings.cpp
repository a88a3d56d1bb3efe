/*
 * Builds the date, time and number formats, either from fixed Czech values or from the system
 * locale through Qt, and holds the one value the whole process reads. Locale patterns are first
 * converted to the pattern language, and the separators are then picked out of the converted text,
 * so that order matters. Names and separators are turned into 8-bit text on the way. Readers get a
 * plain reference to the current value, and a setter swaps in a new object while keeping the old
 * one alive.
 */
#include "FormatSettings.h"

#include "AnsiCodec.h"

#include <QLocale>

#include <memory>
#include <mutex>
#include <vector>

namespace plat {
namespace {

// Created on first use with the Czech values, so a read before any set still finds usable formats.
// Returned by reference because the setter replaces the pointer itself.
std::shared_ptr<const FormatSettings>& current() {
    static std::shared_ptr<const FormatSettings> fs = std::make_shared<FormatSettings>(FormatSettings::Czech());
    return fs;
}

std::string utf8ToAnsi(const char* s) { return WideToAnsi(QString::fromUtf8(s)); }

// Qt's locale patterns ("d.M.yyyy", "H:mm:ss") into the pattern language of the system
// (minutes are "n", months "m", hours "h").
std::string fromQtPattern(const QString& qt, bool time) {
    std::string out;
    for (int i = 0; i < qt.size(); ++i) {
        QChar c = qt[i];
        // Equal letters are taken as one field: "d.M.yyyy" gives "d.m.yyyy", and as a time
        // "H:mm:ss" gives "h:nn:ss".
        int run = 1;
        while (i + run < qt.size() && qt[i + run] == c) ++run;
        auto rep = [&](char ch, int n) { out.append(static_cast<size_t>(n), ch); };
        switch (c.unicode()) {
            case 'd': rep('d', run); break;
            case 'M': rep('m', run); break;
            // The year comes out with two or four digits only: a run of one or two becomes "yy", a
            // longer one "yyyy".
            case 'y': rep('y', run >= 3 ? 4 : 2); break;
            case 'H':
            case 'h': rep('h', run); break;
            case 'm': rep(time ? 'n' : 'm', run); break;
            case 's': rep('s', run); break;
            case 'A':
            // Qt may write the mark as "AP": the A gives the whole "ampm" and the P is dropped
            // below as a letter, so "h:mm AP" becomes "h:nn ampm".
            case 'a': out += "ampm"; break;
            case '\'': {
                int j = i + 1;
                out.push_back('"');
                while (j < qt.size() && qt[j] != '\'') out += WideToAnsi(QString(qt[j++]));
                out.push_back('"');
                // Covers both quotes: for 'de' at i = 0 the closing quote is at j = 3, so run is 4
                // and the scan goes on at 4.
                run = j - i + 1;
                break;
            }
            default:
                // Letters without an equivalent (time zone, era) are left out.
                if (!c.isLetter()) out += WideToAnsi(QString(run, c));
        }
        // The loop's own ++i makes up the last step of the run.
        i += run - 1;
    }
    // A left-out time zone leaves its blank behind ("HH:mm:ss t").
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out.front() == ' ') out.erase(out.begin());
    // A letter dropped between two blanks leaves both; one is erased per pass until no pair
    // remains.
    for (size_t at; (at = out.find("  ")) != std::string::npos;) out.erase(at, 1);
    return out;
}

// A time pattern with seconds right after its minutes ("h:nn ampm" -> "h:nn:ss ampm").
std::string withSeconds(const std::string& pattern, char separator) {
    // The last "n" ends the minutes: in "h:nn" it is at 3, so ":ss" goes in at 4. Without minutes
    // the seconds go at the end.
    const size_t n = pattern.rfind('n');
    if (n == std::string::npos) return pattern + separator + "ss";
    std::string out = pattern;
    out.insert(n + 1, std::string(1, separator) + "ss");
    return out;
}

char firstSeparator(const std::string& pattern, const char* letters, char fallback) {
    for (char c : pattern) {
        bool letter = false;
        for (const char* l = letters; *l; ++l) letter = letter || c == *l;
        if (!letter && c != ' ' && c != '"') return c;
    }
    return fallback;
}

}  // namespace

FormatSettings FormatSettings::Czech() {
    FormatSettings fs;
    fs.DateSeparator = '.';
    fs.TimeSeparator = ':';
    fs.DecimalSeparator = ',';
    // The no-break space as a single windows-1250 byte, unlike the plain blank a new
    // FormatSettings starts with.
    fs.ThousandSeparator = '\xA0';
    fs.ShortDateFormat = "dd.mm.yyyy";
    fs.LongDateFormat = "d. mmmm yyyy";
    fs.ShortTimeFormat = "h:nn";
    fs.LongTimeFormat = "h:nn:ss";
    const char* shortMonths[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"};
    const char* longMonths[12] = {"leden", "únor", "březen", "duben", "květen", "červen",
                                  "červenec", "srpen", "září", "říjen", "listopad", "prosinec"};
    const char* shortDays[7] = {"ne", "po", "út", "st", "čt", "pá", "so"};
    const char* longDays[7] = {"neděle", "pondělí", "úterý", "středa", "čtvrtek", "pátek", "sobota"};
    for (int i = 0; i < 12; ++i) {
        fs.ShortMonthNames[i] = utf8ToAnsi(shortMonths[i]);
        fs.LongMonthNames[i] = utf8ToAnsi(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        fs.ShortDayNames[i] = utf8ToAnsi(shortDays[i]);
        fs.LongDayNames[i] = utf8ToAnsi(longDays[i]);
    }
    return fs;
}

FormatSettings FormatSettings::FromSystemLocale() {
    QLocale loc = QLocale::system();
    // The C locale carries no regional formats, so the Czech values stand in.
    if (loc.language() == QLocale::C) return Czech();
    FormatSettings fs;
    fs.ShortDateFormat = fromQtPattern(loc.dateFormat(QLocale::ShortFormat), false);
    fs.LongDateFormat = fromQtPattern(loc.dateFormat(QLocale::LongFormat), false);
    fs.ShortTimeFormat = fromQtPattern(loc.timeFormat(QLocale::ShortFormat), true);
    fs.LongTimeFormat = fromQtPattern(loc.timeFormat(QLocale::LongFormat), true);
    // Qt's long time carries a time zone (left out above); the system's long time is hours,
    // minutes and seconds.
    if (fs.LongTimeFormat.find('s') == std::string::npos)
        fs.LongTimeFormat = withSeconds(fs.ShortTimeFormat, firstSeparator(fs.ShortTimeFormat, "hn", ':'));
    fs.DateSeparator = firstSeparator(fs.ShortDateFormat, "dmy", '.');
    fs.TimeSeparator = firstSeparator(fs.ShortTimeFormat, "hnsap", ':');
    std::string dec = WideToAnsi(loc.decimalPoint());
    // The field holds one byte, so only the first byte of the locale's text is kept.
    fs.DecimalSeparator = dec.empty() ? '.' : dec[0];
    std::string grp = WideToAnsi(loc.groupSeparator());
    fs.ThousandSeparator = grp.empty() ? ' ' : grp[0];
    fs.TimeAMString = WideToAnsi(loc.amText());
    fs.TimePMString = WideToAnsi(loc.pmText());
    for (int i = 0; i < 12; ++i) {
        fs.ShortMonthNames[i] = WideToAnsi(loc.monthName(i + 1, QLocale::ShortFormat));
        fs.LongMonthNames[i] = WideToAnsi(loc.monthName(i + 1, QLocale::LongFormat));
    }
    for (int i = 0; i < 7; ++i) {
        int qtDay = i == 0 ? 7 : i;  // Qt counts Monday as 1
        fs.ShortDayNames[i] = WideToAnsi(loc.dayName(qtDay, QLocale::ShortFormat));
        fs.LongDayNames[i] = WideToAnsi(loc.dayName(qtDay, QLocale::LongFormat));
    }
    return fs;
}

// The reference keeps showing the value it was taken from; a later set is seen only by calling
// again.
const FormatSettings& DefaultFormatSettings() { return *current(); }

void SetDefaultFormatSettings(const FormatSettings& fs) {
    // Old values stay alive for readers that still hold a reference taken earlier.
    static std::mutex m;
    static std::vector<std::shared_ptr<const FormatSettings>> retired;
    std::lock_guard lock(m);
    // Must come before the assignment below, which would otherwise drop the last owner of the old
    // value. The list is not emptied, so each set keeps one more object until the process ends.
    retired.push_back(current());
    current() = std::make_shared<FormatSettings>(fs);
}

}  // namespace plat
