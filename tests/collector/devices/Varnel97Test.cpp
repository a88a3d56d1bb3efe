/*
 * Checks the frame codec and its helpers on byte strings alone, without sockets or a clock. The
 * tests of checking, decoding and cutting start from frames made by Encode and then shorten or
 * alter them, so they depend on the first test, which ties Encode to fixed bytes. Frame functions
 * report failure through their result and an error text, and the tests look at both. The rest
 * covers the text a device describes itself with, padding, and conversion between words and bytes.
 */
#include "collector/devices/uVarnel97.h"
#include "common/uAnsiCompat.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace uVarnel97;

namespace {

// Appends byte by byte, so zero bytes are kept; a plain string literal would end at the first one.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int v : b) s += static_cast<char>(v);
    return s;
}

// The error text is dropped. A refused frame comes back empty, which the callers' comparisons
// would show.
std::string frame(uint8_t adr, uint8_t sig, uint8_t inst, const std::string& data = {}) {
    AnsiString err;
    return Encode(err, adr, sig, inst, data);
}

TEST(Varnel97Encode, KnownFramesFromTheDevices) {
    // Bytes 2 and 3 (NUM) count what follows them: address, SIG, instruction, checksum and CR make
    // 5, and one data byte makes 6. The checksum is 0xFF minus the low byte of the sum before it:
    // here the sum is 0x374, and 0xFF - 0x74 = 0x8B.
    EXPECT_EQ(frame(0xFE, 0xF3, 0xF3), bytes({0x2A, 0x61, 0x00, 0x05, 0xFE, 0xF3, 0xF3, 0x8B, 0x0D}));
    EXPECT_EQ(frame(0x31, 0x07, 0x10, bytes({0x01})), bytes({0x2A, 0x61, 0x00, 0x06, 0x31, 0x07, 0x10, 0x01, 0x25, 0x0D}));
}

TEST(Varnel97Encode, LongestDataFitsAndOneMoreFails) {
    AnsiString err;
    const AnsiString f = Encode(err, 1, 2, 3, std::string(VarnelMaxData, 'x'));
    EXPECT_TRUE(err.empty());
    // The 9 bytes around the data are star, 'a', two of NUM, address, SIG, instruction, checksum
    // and CR. NUM leaves out the first four, so at the longest data it is 0xFFFF and one more byte
    // would not fit in it.
    ASSERT_EQ(f.size(), VarnelMaxData + 9);
    EXPECT_EQ(static_cast<uint8_t>(f[2]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(f[3]), 0xFF);
    EXPECT_EQ(Check(err, f), 0);

    EXPECT_TRUE(Encode(err, 1, 2, 3, std::string(VarnelMaxData + 1, 'x')).empty());
    EXPECT_TRUE(err.starts_with(" Encode:")) << err;
}

TEST(Varnel97Check, FirstFailingConditionDecides) {
    const std::string good = frame(0x31, 0x07, 0x10, bytes({0x01}));
    // Changes one byte of a copy and leaves the checksum as it was. A wrong star, letter or NUM
    // therefore spoils the checksum too, yet the earlier condition must give the code.
    auto with = [&](size_t i, int v) {
        std::string s = good;
        s[i] = static_cast<char>(v);
        return s;
    };
    // In the good frame byte 3 is the low byte of NUM, byte 7 the single data byte and byte 9 the
    // CR.
    struct Case {
        const char* name;
        std::string text;
        uint16_t code;
    } cases[] = {
        {"valid", good, 0},
        {"7 bytes", good.substr(0, 7), 1},
        {"no star", with(0, '#'), 2},
        {"no a", with(1, 'b'), 3},
        {"NUM differs", with(3, 0x07), 4},
        {"checksum", with(7, 0x02), 5},
        {"no CR", with(9, 0x0A), 6},
        {"star wins over the rest", bytes({0x40, 0x40, 0, 0, 0, 0, 0, 0}), 2},
    };
    for (const Case& c : cases) {
        AnsiString err;
        EXPECT_EQ(Check(err, c.text), c.code) << c.name;
    }
}

TEST(Varnel97Decode, SplitsFieldsAndRefusesShortTexts) {
    AnsiString err;
    TVarnelFormat97 f;
    ASSERT_TRUE(Decode(err, frame(0x31, 0x07, 0x10, bytes({0x01, 0x02})), f));
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(f.PRE, '*');
    EXPECT_EQ(f.FRM, 97);
    // 5 plus two data bytes.
    EXPECT_EQ(f.NUM, 7);
    EXPECT_EQ(f.ADR, 0x31);
    EXPECT_EQ(f.SIG, 0x07);
    EXPECT_EQ(f.INST_ACK, 0x10);
    EXPECT_EQ(f.DATA, bytes({0x01, 0x02}));
    EXPECT_EQ(f.CR, '\r');

    // No DATA: 9 bytes, valid, empty DATA.
    const std::string empty = frame(0xFE, 0xF3, 0xF3);
    ASSERT_TRUE(Decode(err, empty, f));
    EXPECT_TRUE(f.DATA.empty());
    EXPECT_EQ(Check(err, empty), 0);

    // 8 bytes with NUM 4, a right checksum and CR: Check accepts it, Decode does not.
    std::string eight = bytes({0x2A, 0x61, 0x00, 0x04, 0x31, 0x07});
    // The sum is taken over the six bytes so far. NUM is 4 for address, SIG, checksum and CR, as
    // this text has no instruction byte.
    eight += static_cast<char>(CheckSum(eight));
    eight += '\r';
    EXPECT_EQ(Check(err, eight), 0);
    f = TVarnelFormat97{};
    // Set to a value that Decode must clear even when it refuses the text.
    f.CR = 'x';
    EXPECT_FALSE(Decode(err, eight, f));
    EXPECT_EQ(err, " Decode:Len<9");
    EXPECT_EQ(f.CR, 0);
    EXPECT_EQ(f.ADR, 0) << "fields are untouched by a text shorter than 9 bytes";

    // NUM promising more bytes than there are: the fields up to the missing one are read.
    err.clear();
    // The whole frame has 13 bytes. Cutting it to 11 leaves the 7 header bytes and all the data,
    // and takes away the checksum and CR.
    std::string cut = frame(0x31, 0x09, 0x00, "ABCD").substr(0, 11);
    EXPECT_FALSE(Decode(err, cut, f));
    EXPECT_TRUE(err.starts_with(" Decode:")) << err;
    EXPECT_EQ(f.SIG, 0x09);
    EXPECT_EQ(f.DATA, "ABCD");
}

TEST(Varnel97GetPacket, CutsOnlyACompleteFrameAtTheStart) {
    const std::string f1 = frame(0x31, 1, 0, "AB");
    const std::string noCr = f1.substr(0, f1.size() - 1) + "X";
    // An empty result has two meanings. Without an error the buffer is unchanged, because the
    // frame is incomplete or does not start at its front. With an error the terminator is wrong,
    // and if remove is set those bytes are dropped so that the next frame comes to the front.
    struct Case {
        const char* name;
        std::string buf;
        bool remove;
        std::string result;
        std::string bufAfter;
        bool error;
    } cases[] = {
        {"frame, keep", f1 + "rest", false, f1, f1 + "rest", false},
        {"frame, remove", f1 + "rest", true, f1, "rest", false},
        {"stray byte before a frame", "x" + f1, true, "", "x" + f1, false},
        {"incomplete, remove", f1.substr(0, 8), true, "", f1.substr(0, 8), false},
        {"three bytes", std::string("*a\x00", 3), true, "", std::string("*a\x00", 3), false},
        {"no terminator, remove", noCr + f1, true, "", f1, true},
        {"no terminator, keep", noCr, false, "", noCr, true},
    };
    for (Case& c : cases) {
        AnsiString err;
        // GetPacket may shorten its buffer, so it works on a copy and c.buf stays as the case
        // gives it.
        AnsiString buf = c.buf;
        EXPECT_EQ(GetPacket(err, buf, c.remove), c.result) << c.name;
        EXPECT_EQ(buf, c.bufAfter) << c.name;
        if (c.error)
            EXPECT_EQ(err, " GetPacket:" + AnU8("Chyba na konci není #13")) << c.name;
        else
            EXPECT_TRUE(err.empty()) << c.name;
    }
}

TEST(Varnel97Info, ParsesDescriptionFormatsAndVersion) {
    TVarnelInfo info;
    std::vector<AnsiString> other;
    // Items are trimmed, and the first is the description. The F item lists formats, the V item
    // holds product, hardware and software numbers, and what fits neither goes to the optional
    // list in its order.
    ASSERT_TRUE(ParseInfo(" Pivex ETH 8/8 ETH ; F65,97 ;x;V231.2.15;note", info, &other));
    EXPECT_EQ(info.Description, "Pivex ETH 8/8 ETH");
    EXPECT_TRUE(info.Formats.Contains(65));
    EXPECT_FALSE(info.Formats.Contains(66));
    EXPECT_TRUE(info.Formats.Contains(97));
    EXPECT_EQ(info.Version.version, "231.2.15");
    EXPECT_EQ(info.Version.productId, "231");
    EXPECT_EQ(info.Version.versionHW, "2");
    EXPECT_EQ(info.Version.versionSW, "15");
    EXPECT_EQ(other, (std::vector<AnsiString>{"x", "note"}));

    // Line breaks split items as ';' does.
    EXPECT_TRUE(ParseInfo("TarvoPlus\r\nf97\r\nv683.1.2\r\n", info));
    // info still held the first reply, so the new description must have replaced it. Lower-case f
    // and v are accepted as well.
    EXPECT_EQ(info.Description, "TarvoPlus");
}

TEST(Varnel97Info, RefusesIncompleteReplies) {
    TVarnelInfo info;
    // Put in beforehand, to show that a refused reply leaves the formats alone but clears the
    // description.
    info.Formats.Include(66);
    // Two items: false, Description empty, formats kept.
    EXPECT_FALSE(ParseInfo("Pivex;F97", info));
    EXPECT_TRUE(info.Description.empty());
    EXPECT_TRUE(info.Formats.Contains(66));
    // Without a version item.
    EXPECT_FALSE(ParseInfo("Pivex;F97;x", info));
    // A version with two numbers fails but keeps what it read.
    TVarnelDeviceVersion v;
    // A caller must go by the result, since the fields may be partly filled after a failure.
    EXPECT_FALSE(ParseVersion("V293.1", v));
    EXPECT_EQ(v.productId, "293");
    EXPECT_EQ(v.versionHW, "1");
    EXPECT_TRUE(v.versionSW.empty());
    EXPECT_FALSE(ParseVersion("", v));
    EXPECT_FALSE(ParseVersion("X1.2.3", v));
    // Formats: only the numbers present; an item of another kind leaves the set alone.
    TVarnelFormats fm;
    // 65 stays when the item is refused and goes when " f 97 " is read, because a good item
    // replaces the whole set.
    fm.Include(65);
    EXPECT_FALSE(ParseFormats("V97", fm));
    EXPECT_TRUE(fm.Contains(65));
    EXPECT_TRUE(ParseFormats(" f 97 ", fm));
    EXPECT_EQ(fm, [] {
        TVarnelFormats only;
        only.Include(97);
        return only;
    }());
}

TEST(Varnel97Info, DeviceFamiliesTheDriversAccept) {
    // The reply need not be complete: a bare "tarvex" in lower case is enough, while the shortened
    // "Tarv" is not.
    struct Case {
        const char* reply;
        bool known;
    } cases[] = {
        {"Pivex ETH 8/8;F97;V1.1.1", true},
        {"TarvoPlus 4/2;F97;V1.1.1", true},
        {"Tarvex v3 4/2;F97;V1.1.1", true},  // the identification knows terminals by this name
        {"tarvex", true},
        {"UlvarETH;F97;V1.1.1", false},
        {"Tarv", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(InfoDeviceKnown(c.reply), c.known) << c.reply;
}

TEST(Varnel97Bytes, PadAndWordConversions) {
    const std::string s25(25, 'a');
    // The last argument decides about longer text: true cuts 25 characters to 21, false returns
    // them all. Shorter text is filled at its end.
    EXPECT_EQ(PadStr(s25, ' ', 21, true), std::string(21, 'a'));
    EXPECT_EQ(PadStr(s25, ' ', 21, false), s25);
    EXPECT_EQ(PadStr("ab", '\0', 4, false), std::string("ab\0\0", 4));
    EXPECT_EQ(PadStr("ab", ' ', 0, true), "");
    // A negative length without cutting returns the text as it is.
    EXPECT_EQ(PadStr("ab", ' ', -1, false), "ab");

    EXPECT_EQ(WordToStrBin(0x1234), bytes({0x12, 0x34}));
    // The flag false puts the low byte first; the functions without it put the high byte first.
    EXPECT_EQ(WordToStrBinOrd(0x1234, false), bytes({0x34, 0x12}));
    EXPECT_EQ(StrBinToWordOrd(bytes({0x34, 0x12}), false), 0x1234);
    EXPECT_EQ(StrBinToWord(bytes({0xAB, 0xCD})), 0xABCD);
    // One byte, three bytes and none: any length but two must throw.
    for (const std::string& bad : {std::string("x"), std::string("xyz"), std::string()}) {
        try {
            StrBinToWord(bad);
            ADD_FAILURE() << "no failure for " << bad.size() << " bytes";
        } catch (const std::invalid_argument& e) {
            // The text is compared as well, which is why the exception is caught by hand. One of
            // another type would leave the loop and fail the test.
            EXPECT_STREQ(e.what(), "StrBin must be 2 chars length");
        }
    }
}

}  // namespace
