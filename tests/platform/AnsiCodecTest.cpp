/*
 * Checks the conversion between QString and single-byte text both ways, then case mapping and
 * comparison done on the bytes themselves.
 */
#include "platform/AnsiCodec.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(AnsiCodec, RoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    EXPECT_EQ(WideToAnsi(AnsiToWide(all)), all);
}

TEST(AnsiCodec, MapsCzechLettersAndCase) {
    QString w = QString::fromUtf8("Seřízení Šíp ů");
    std::string a = WideToAnsi(w);
    EXPECT_EQ(a, "Se\xF8\xEDzen\xED \x8A\xEDp \xF9");
    EXPECT_EQ(AnsiToWide(a), w);
    EXPECT_EQ(AnsiUpper(a), WideToAnsi(w.toUpper()));
    EXPECT_EQ(AnsiLower("\x8A\xC8"), "\x9A\xE8");
    EXPECT_TRUE(AnsiSameText("\x8A\xEDp", "\x9A\xCDP"));
    EXPECT_FALSE(AnsiSameText("ab", "abc"));
    EXPECT_LT(AnsiCompareText("abc", "ABD"), 0);
    // Neither character has a byte of its own, so each becomes one question mark.
    EXPECT_EQ(WideToAnsi(QString::fromUtf8("日本")), "??");
}
