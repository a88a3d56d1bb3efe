/*
 * Checks the text, number and date helpers against fixed results: conversions that fall back to a
 * default, 1-based searching, single-byte Czech text, locale number formats and tolerant ISO
 * parsing. Only the parser cases need a fixture, because the error-log line they compare starts
 * with the time of day.
 */
#include "common/uAnsiCompat.h"
#include "common/uDateTimeUtils.h"
#include "common/uErrLog.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

TEST(AnsiCompat, NumbersAndTexts) {
    // Hexadecimal input may use all 32 bits, so $FFFFFFFF wraps to -1, while decimal 2147483648 is
    // out of range and gives the default.
    struct Case { const char* text; int def; int expected; } ints[] = {
        {"42", 0, 42}, {"-7", 0, -7}, {"$1F", 0, 31}, {"$FFFFFFFF", 0, -1}, {"0x10", 0, 16},
        {"", 5, 5}, {"4 2", 5, 5}, {"2147483648", 5, 5}, {"12a", 5, 5},
    };
    for (const auto& c : ints) EXPECT_EQ(AnStrToIntDef(c.text, c.def), c.expected) << c.text;
    EXPECT_EQ(AnStrToUIntDef("4294967295", 0), 4294967295u);
    EXPECT_EQ(AnStrToUIntDef("-1", 3), 3u);
    EXPECT_EQ(AnIntToHex(255, 4), "00FF");
    // The second argument is a minimum width: 255 is padded to 00FF, but five digits are not cut
    // to two.
    EXPECT_EQ(AnIntToHex(0x1ABCD, 2), "1ABCD");
    EXPECT_EQ(AnTrim("\t\r a b \n"), "a b");
    EXPECT_EQ(AnPosEx("b", "abcb", 1), 2);
    // The start position is 1-based and itself searched: from 3 in "abcb" the next "b" is at 4. A
    // start past the end gives 0, like no match.
    EXPECT_EQ(AnPosEx("b", "abcb", 3), 4);
    EXPECT_EQ(AnPosEx("x", "abcb", 1), 0);
    EXPECT_EQ(AnPosEx("b", "abcb", 9), 0);
    // The literal is split because a following "e" would be read as another hex digit of \x9A.
    EXPECT_EQ(AnU8("Vše"), "V\x9A" "e");
    EXPECT_EQ(Wi(An(QString::fromUtf8("Seřízení"))), QString::fromUtf8("Seřízení"));
}

TEST(AnsiCompat, FloatFormatsFollowTheLocale) {
    // Halves round away from zero on the decimal value: -1.25 gives -1,3, and 2.675 gives 2,68
    // although the nearest double lies slightly below it. Rounding may add a digit, as 9.96 does
    // in becoming 10,0.
    struct Case { const char* pattern; double value; const char* expected; } cases[] = {
        {"0.00", 3.14159, "3,14"}, {"0.##", 2.5, "2,5"}, {"0.##", 2.0, "2"}, {"#,##0", 1234567, "1\xA0" "234\xA0" "567"},
        {"000", 7, "007"}, {"0.0", -1.25, "-1,3"}, {"0.00", 2.675, "2,68"}, {"0.0", 9.96, "10,0"}, {"0 %", 45, "45 %"}, {"#", 0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(AnFormatFloat(c.pattern, c.value), c.expected) << c.pattern;
    EXPECT_EQ(AnFloatToStr(2.5), "2,5");
    EXPECT_EQ(AnFloatToStr(100), "100");
}

class IsoParse : public testsupport::CommonFolderTest {
protected:
    // The 10:00:00 set here is the time expected at the start of the logged line.
    IsoParse() : CommonFolderTest(EncodeDateTime(2024, 6, 1, 10, 0, 0, 0)) {}
};

TEST_F(IsoParse, TolerantIsoTexts) {
    struct Case { const char* text; bool ok; const char* iso; } cases[] = {
        {"2024-03-05 07:08:09", true, "2024-03-05 07:08:09"},
        {"24-03-05 07:08:09", true, "2024-03-05 07:08:09"},
        {"24.03.05 07.08.09", true, "2024-03-05 07:08:09"},
        {"2024x03/05 07-08.09", true, "2024-03-05 07:08:09"},  // the character after the year is not examined
        {"5.3.2024", true, "2024-03-05 00:00:00"},            // the locale's date first
        {"2024-13-05 07:08:09", false, ""},
        {"202-03-05 07:08:09", false, ""},  // three leading digits: year 0
        {"2024-03-05", false, ""},
        {"2024-03-05 07:08", false, ""},
        {"2024-02-30 07:08:09", false, ""},
        {"2024-03-05 24:00:00", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        TDateTime dt = -1;
        EXPECT_EQ(TryIsoStrToDateTime(c.text, dt, true), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(DateTimeToIsoAn(dt), c.iso) << c.text;
        }
    }
    // Must stand before the next call, which leaves out the quiet argument and does write to the
    // log.
    EXPECT_EQ(errLog(), "");  // quiet
    TDateTime dt;
    EXPECT_FALSE(TryIsoStrToDateTime("2024-13-05 07:08:09", dt));
    EXPECT_EQ(errLog(), "10:00:00 invalid time format in string: '2024-13-05 07:08:09\r\n");
}

TEST(DateTimeUtils, WordsAndIsoTexts) {
    uint16_t w = 0;
    EXPECT_TRUE(TryStrToWord("65535", w));
    EXPECT_EQ(w, 65535);
    EXPECT_FALSE(TryStrToWord("65536", w));
    EXPECT_FALSE(TryStrToWord("-1", w));
    EXPECT_FALSE(TryStrToWord("x", w));
    EXPECT_EQ(DateTimeToIsoWi(EncodeDateTime(2024, 3, 15, 7, 15, 2, 0)), "2024-03-15 07:15:02");
    TDateTime dt;
    EXPECT_TRUE(TryStrToDate("2024-03-15", dt, vFmtISO));
    EXPECT_EQ(dt, EncodeDate(2024, 3, 15));
}
