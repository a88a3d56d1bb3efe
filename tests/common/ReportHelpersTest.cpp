// Small conversions the reporting program shares: minute indexes of its periods, the escaping
// of note requests, shell start results, and the child search of XML documents.
#include "common/uTvgGlob.h"
#include "common/uXmlUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

using testsupport::cp;

namespace {

TEST(ReportHelpersTest, MinuteIndexTextsBothWays) {
    struct Case {
        int minutes;
        int minute;
        const char* text;
    } toText[] = {
        {-90, -1, "-1:30"}, {-30, -1, "-0:30"}, {1500, -1, "25:00"}, {75, 5, "1:05"}, {0, -1, "0:00"}, {2159, -1, "35:59"},
    };
    // A second argument of -1 takes the minutes from the total, while another value replaces them:
    // 75 with 5 gives hour 1 and minute 05. The sign is kept even when the hour is zero, so -30
    // becomes -0:30.
    for (const auto& c : toText) EXPECT_EQ(MinToHodMinStr(c.minutes, c.minute), c.text) << c.minutes;

    struct Back {
        const char* text;
        int minutes;
        bool valid;
    } back[] = {
        {"-1:30", -90, true}, {"25:00", 1500, true}, {"7", 420, true}, {"x:10", -2410, false},
        {"3:y", -1820, false}, {"36:01", 2161, false}, {"-12:00", -720, true}, {"-0:30", -30, true},
        {"-1:y", -2060, false}, {"-0:y", -2000, false},
    };
    for (const auto& c : back) {
        // A text without a colon is whole hours, so 7 gives 420. Unreadable parts push the result
        // far below zero: 3:y gives 180 - 2000 = -1820 and -1:y gives -60 - 2000 = -2060.
        EXPECT_EQ(HodMinStrToMin(c.text), c.minutes) << c.text;
        // Bad input has no separate error sign; its result simply falls outside the valid range.
        // -720 is still inside, 2161 is not.
        EXPECT_EQ(MinOfDayValid(HodMinStrToMin(c.text)), c.valid) << c.text;
    }
}

TEST(ReportHelpersTest, NoteRequestValuesAreEscapedForTheCollectorsDecoder) {
    // Escaped characters become a dollar sign and two hex digits. The dollar sign is itself
    // escaped, as $24, so the decoder can tell it from the start of a code.
    EXPECT_EQ(EnCodeStringW("a b+c/d:e.f-g"), "a$20b$2Bc/d:e.f-g");
    EXPECT_EQ(EnCodeStringW("\"#$&'<>%"), "$22$23$24$26$27$3C$3E%");
    const AnsiString note = cp("Výměna nástroje: \"lis\" & <spona>");
    EXPECT_EQ(DeCodeString(EnCodeStringW(note).toStdString()), note);
}

TEST(ReportHelpersTest, DecimalSeparatorAndShellResults) {
    plat::FormatSettings fs = plat::FormatSettings::Czech();
    plat::SetDefaultFormatSettings(fs);
    // With Czech settings the comma is the decimal separator, so the point in 1.5 is changed and
    // 2,5 stays.
    EXPECT_EQ(GetNumWithRightDecimaslSeparatorA("1.5 2,5"), "1,5 2,5");
    // ShellExecute reports success by a value above 32, hence the empty text for 33.
    EXPECT_EQ(ShellExecuteErrStr(33), "");
    EXPECT_EQ(ShellExecuteErrStr(2), "ShellExecute file not found");
    EXPECT_EQ(ShellExecuteErrStr(0), "ShellExecute any error no.:0");
}

TEST(ReportHelpersTest, ChildByAttribute) {
    const std::string xml = "<r><day name=\"a\"/><set name=\"" + std::string("Lis \xC4\x8D.1") +
                            "\"/><day name=\"Lis \xC4\x8D.1\" n=\"2\"/><day name=\"Lis \xC4\x8D.1\" n=\"3\"/></r>";
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8", 0);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr root = xmlDocGetRootElement(doc);
    // The set element has the right name attribute but the wrong tag, and two day elements fit.
    // The first of them, n=2, must be returned. The value searched for is 8-bit text, while the
    // document holds UTF-8.
    xmlNodePtr hit = FindChildByAttrA(root, "day", "name", cp("Lis č.1"));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(GetAttribute(hit, "n", ""), "2");
    EXPECT_EQ(FindChildByAttr(root, "day", "name", "b"), nullptr);
    EXPECT_EQ(FindChildByAttr(root, "day", "other", "a"), nullptr);
    // A null parent gives null, just like a search without a hit.
    EXPECT_EQ(FindChildByAttr(nullptr, "day", "name", "a"), nullptr);
    // Frees the whole tree, so root and hit must not be used after it.
    xmlFreeDoc(doc);
}

}  // namespace
