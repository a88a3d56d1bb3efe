#pragma once
// Locale formats for dates, times and numbers: one injectable value, filled from the system
// locale at start; tests pin it to Czech defaults.
#include <array>
#include <string>

namespace plat {

struct FormatSettings {
    char DateSeparator = '.';
    char TimeSeparator = ':';
    char DecimalSeparator = ',';
    char ThousandSeparator = ' ';
    // Patterns in the date-time pattern language ("dd.mm.yyyy", "h:nn:ss"), 8-bit text.
    std::string ShortDateFormat = "dd.mm.yyyy";
    std::string LongDateFormat = "d. mmmm yyyy";
    std::string ShortTimeFormat = "h:nn";
    std::string LongTimeFormat = "h:nn:ss";
    std::string TimeAMString;
    std::string TimePMString;
    std::array<std::string, 12> ShortMonthNames;
    std::array<std::string, 12> LongMonthNames;
    std::array<std::string, 7> ShortDayNames;  // Sunday first
    std::array<std::string, 7> LongDayNames;

    // Czech defaults of the target systems (names in windows-1250).
    static FormatSettings Czech();
    // The system locale (LC_TIME / LC_NUMERIC through Qt), mapped into the pattern language.
    static FormatSettings FromSystemLocale();
};

// The process-wide value. Set once at start (or by a test) before threads read it.
const FormatSettings& DefaultFormatSettings();
void SetDefaultFormatSettings(const FormatSettings& fs);

}  // namespace plat
