#pragma once
// Date-time values as the system computes with them: days since 30 December 1899 with the time
// of day as fraction, and the pattern language of its texts ("yyyy-mm-dd hh:nn:ss").
#include "FormatSettings.h"

#include <QDateTime>
#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;

// 31 December 9999 23:59:59.999: "never" in deadlines and next-call times.
constexpr TDateTime MaxDateTime = 2958465.99999;

constexpr double MSecsPerDay = 86400000.0;
constexpr double OneSecond = 1.0 / 86400.0;
constexpr double OneMillisecond = 1.0 / 86400000.0;

bool IsValidDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
// Encode*: invalid parts give 0 (the caller checks with the Try form when it matters).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec, int& msec);
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime dt);
TDateTime IncSecond(TDateTime dt, int64_t seconds);
TDateTime IncMilliSecond(TDateTime dt, int64_t msec);
// Whole milliseconds between two values (b - a), rounded.
int64_t MilliSecondsBetweenSigned(TDateTime a, TDateTime b);

TDateTime QDateTimeToDateTime(const QDateTime& q);
QDateTime DateTimeToQDateTime(TDateTime dt);

// Formats by the pattern language: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right
// after h or before s), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm ampm a/p, / and :
// (the locale's separators), quoted literals. 8-bit text.
std::string FormatDateTime(std::string_view pattern, TDateTime dt,
                           const plat::FormatSettings& fs = plat::DefaultFormatSettings());

// Locale-format parsers: a date in the order of ShortDateFormat with DateSeparator, a time of
// 1 to 3 numbers with TimeSeparator, or both separated by a blank.
bool TryStrToDate(std::string_view text, TDateTime& out,
                  const plat::FormatSettings& fs = plat::DefaultFormatSettings());
bool TryStrToTime(std::string_view text, TDateTime& out,
                  const plat::FormatSettings& fs = plat::DefaultFormatSettings());
bool TryStrToDateTime(std::string_view text, TDateTime& out,
                      const plat::FormatSettings& fs = plat::DefaultFormatSettings());
