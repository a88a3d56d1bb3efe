#include "platform/Clock.h"
#include "platform/DateTime.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using plat::FormatSettings;

TEST(DateTime, EncodesDaysSince1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2024, 3, 15), 45366.0);
    EXPECT_NEAR(MaxDateTime - EncodeDate(9999, 12, 31), 0.99999, 1e-9);
    TDateTime d;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, d));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, d));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, d));
    int y, m, dd, h, n, s, ms;
    DecodeDateTime(EncodeDateTime(2024, 12, 31, 23, 59, 59, 999), y, m, dd, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{y, m, dd, h, n, s, ms}), (std::vector<int>{2024, 12, 31, 23, 59, 59, 999}));
    // A value a hair below midnight rounds into the next day in both date and time.
    DecodeDateTime(EncodeDate(2024, 3, 1) - 1e-10, y, m, dd, h, n, s, ms);
    EXPECT_EQ((std::vector<int>{m, dd, h}), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 17)), 1);  // a Sunday
}

TEST(DateTime, FormatsByPattern) {
    FormatSettings cz = FormatSettings::Czech();
    TDateTime dt = EncodeDateTime(2024, 3, 5, 7, 8, 9, 45);
    struct Case { const char* pattern; const char* expected; } cases[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-03-05 07:08:09"},
        {"YYMMDD", "240305"},
        {"hh:mm", "07:08"},  // m right after h is minutes
        {"d.m.yy h:n:s.zzz", "5.3.24 7:8:9.045"},
        {"dd/mm/yyyy", "05.03.2024"},  // '/' is the locale's date separator
        {"'Log'yymmdd\".tvkd\"", "Log240305.tvkd"},
        {"c", "05.03.2024 7:08:09"},
        {"tt", "7:08:09"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, dt, cz), c.expected) << c.pattern;

    // Four-digit years keep their leading zeros: 0100-01-01 stands for "never".
    struct YearCase { int year; const char* yyyy; const char* yy; } years[] = {
        {100, "0100-01-01", "00"}, {999, "0999-01-01", "99"}, {1, "0001-01-01", "01"}, {9999, "9999-01-01", "99"},
    };
    for (const auto& y : years) {
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd", EncodeDate(y.year, 1, 1), cz), y.yyyy);
        EXPECT_EQ(FormatDateTime("yy", EncodeDate(y.year, 1, 1), cz), y.yy);
    }
}

TEST(DateTime, ParsesLocaleTexts) {
    FormatSettings cz = FormatSettings::Czech();
    TDateTime dt = 0;
    ASSERT_TRUE(TryStrToDateTime("5.3.2024 7:08:09", dt, cz));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", dt, cz), "2024-03-05 07:08:09");
    ASSERT_TRUE(TryStrToDate("05.03.24", dt, cz));
    EXPECT_EQ(dt, EncodeDate(2024, 3, 5));
    EXPECT_FALSE(TryStrToDate("2024-03-05", dt, cz));
    EXPECT_FALSE(TryStrToDate("31.2.2024", dt, cz));
    EXPECT_FALSE(TryStrToTime("25:00", dt, cz));
    ASSERT_TRUE(TryStrToTime("7:05", dt, cz));
    EXPECT_EQ(dt, EncodeTime(7, 5, 0, 0));
}

TEST(Clock, ManualClockMovesBothCounters) {
    plat::ManualClock mc(EncodeDateTime(2024, 3, 15, 23, 59, 59, 0), 4294967000u);
    plat::ScopedClock scope(mc);
    mc.advanceMs(1500);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()), "2024-03-16 00:00:00");
    EXPECT_EQ(Date(), EncodeDate(2024, 3, 16));
    EXPECT_EQ(GetTickCount64(), 4294968500u);
    EXPECT_EQ(GetTickCount(), 1204u);  // the 32-bit counter wrapped
}

// The system clock converts to local time once per second; each moment still gets its own zone
// offset, also across the changes to and from summer time, and its milliseconds.
TEST(DateTime, LocalTimeOfTheSystemClockFollowsTheZoneAcrossSummerTime) {
    const char* saved = std::getenv("TZ");
    const std::string savedTz = saved ? saved : "";
    ::setenv("TZ", "Europe/Prague", 1);
    ::tzset();
    plat::LocalTimeCache cache;
    struct Case {
        int64_t sec, nsec;
        TDateTime local;
    } cases[] = {
        {1711846799, 0, EncodeDateTime(2024, 3, 31, 1, 59, 59, 0)},
        {1711846799, 999999999, EncodeDateTime(2024, 3, 31, 1, 59, 59, 999)},
        {1711846800, 1000000, EncodeDateTime(2024, 3, 31, 3, 0, 0, 1)},  // summer time begins
        {1729990799, 500000000, EncodeDateTime(2024, 10, 27, 2, 59, 59, 500)},
        {1729990800, 0, EncodeDateTime(2024, 10, 27, 2, 0, 0, 0)},  // and ends: the hour again
        {1729990800, 250000000, EncodeDateTime(2024, 10, 27, 2, 0, 0, 250)},
    };
    for (const Case& c : cases) EXPECT_EQ(cache.at(c.sec, c.nsec), c.local) << c.sec << "." << c.nsec;
    if (saved)
        ::setenv("TZ", savedTz.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();

    // Between two readings of Qt's clock (whole milliseconds).
    plat::SystemClock system;
    const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = system.now();
    const TDateTime after = QDateTimeToDateTime(QDateTime::currentDateTime());
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}
