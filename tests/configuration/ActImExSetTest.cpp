// The export and import settings in KordelApp.ini: defaults of a missing file, the five sections
// with every key in their order, and values written then read back.
#include "configuration/uActImExSet.h"
#include "tests/configuration/SetTestSupport.h"

using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// The lines of one section, "key=value".
std::vector<std::string> sectionLines(const std::string& text, const std::string& section) {
    std::vector<std::string> out;
    const size_t b = text.find("[" + section + "]\r\n");
    // A missing section gives an empty list, so the size checks of the callers fail.
    if (b == std::string::npos) return out;
    // The 4 covers the two brackets and the CR LF after the header.
    size_t p = b + section.size() + 4;
    // p always stands at the start of a line, so a '[' inside a value does not end the section.
    while (p < text.size() && text[p] != '[') {
        // Needs CR LF at the end of every line, the last one of the file included.
        const size_t e = text.find("\r\n", p);
        out.push_back(text.substr(p, e - p));
        p = e + 2;
    }
    return out;
}

}  // namespace

TEST(ActImExSetTest, MissingFileGivesTheDefaults) {
    const TActImExSettings s = ReadActImExSettings(plat::IniDocument(""));
    // Compares with a default object, which would still match if a default were changed by
    // accident; the literal values below pin the important ones.
    EXPECT_EQ(s, TActImExSettings());
    // Every column with a switch is exported; the two without one never are.
    for (size_t slot = 0; slot < 40; ++slot) EXPECT_EQ(s.WorkPlaceExportCols[slot], slot != 17 && slot != 36) << slot;
    EXPECT_EQ(s.TvkImportDef.IpAdr, "192.168.1.254");
    EXPECT_EQ(s.TvkImportDef.IpPort, 10001);
    EXPECT_EQ(s.TvkImportDef.Shift100perc, 480);
    EXPECT_TRUE(s.TvkImportDef.AlarmShow);
    EXPECT_EQ(s.ActImportDef.ActMaxLen, 600);
    EXPECT_DOUBLE_EQ(s.ActImportDef.SpeedReq, 10.0);
}

TEST(ActImExSetTest, FiveSectionsInOrderAndBackAgain) {
    testsupport::TempDir tmp;
    const QString path = tmp.file("KordelApp.ini");
    // The file already holds a section of another owner, which saving must leave alone.
    ASSERT_TRUE(writeBytes(path, "[MainForm]\r\nTop=10\r\n"));
    TActImExSettings s;
    // The values set from here on differ from the defaults wherever those are known from the first
    // test, so reading them back shows that they came from the file.
    s.WorkPlaceExportCols[6] = false;
    s.ActivityExportCols[11] = false;
    s.TvkImportDef.ExtBarIpAdr = "10.1.1.1";
    s.TvkImportDef.ExtBarPort = 4001;
    s.TvkImportDef.ApiMode = 2;
    s.TvkImportDef.In1multi = 2.5;
    s.TvkImportDef.AlarmShow = false;
    s.ActImportDef.ActTypSrv = 3;
    s.ActImportDef.SpeedReq = 0.75;
    s.DuplAddOrRepl = false;
    s.AddDuplChe = false;
    ASSERT_TRUE(SaveActImExSettings(path, s));
    EXPECT_EQ(LoadActImExSettings(path), s);

    const std::string text = readBytes(path);
    EXPECT_EQ(text.find("[MainForm]\r\nTop=10\r\n"), 0u);  // the window's own keys stay
    const size_t w = text.find("[WorkPlaceExport]"), wi = text.find("[WorkPlaceImport]"),
                 a = text.find("[ActivityExport]"), ai = text.find("[ActivityImport]"), c = text.find("[WrplActImpExp]");
    // find returns the largest size_t for a missing section, so the comparisons fail if any of the
    // first four is absent; only the last one needs a test of its own.
    EXPECT_TRUE(w < wi && wi < a && a < ai && ai < c && c != std::string::npos) << text;
    const auto wexp = sectionLines(text, "WorkPlaceExport");
    // 40 slots less the two without a switch, 17 and 36, make 38 lines. Being an ASSERT, it also
    // guards the indexing below.
    ASSERT_EQ(wexp.size(), 38u);
    EXPECT_EQ(wexp[0], "Name=1");
    EXPECT_EQ(wexp[6], "EthPort=0");
    EXPECT_EQ(wexp[10], "ExtBarIpEdr=1");
    EXPECT_EQ(sectionLines(text, "ActivityExport").size(), 20u);
    EXPECT_EQ(sectionLines(text, "ActivityExport")[13], "ActRedPerc=0");
    // The reader's address and its port each under their own key; reals with the regional separator.
    const auto wimp = sectionLines(text, "WorkPlaceImport");
    // Must come before the fixed positions are read, which go up to 18.
    ASSERT_EQ(wimp.size(), 36u);
    EXPECT_EQ(wimp[0], "TvkCode=");
    EXPECT_EQ(wimp[8], "ExtBarIpEdr=10.1.1.1");
    EXPECT_EQ(wimp[9], "ExtBarPort=4001");
    EXPECT_EQ(wimp[10], "ApiMode=2");
    // Written with a decimal comma, although the value was set as 2.5; the equality check above
    // has shown that it is read back unchanged.
    EXPECT_EQ(wimp[18], "In1multi=2,5");
    EXPECT_EQ(sectionLines(text, "ActivityImport").size(), 17u);
    // The first two switches were not touched and show their default 1; the other two were
    // switched off above.
    EXPECT_EQ(sectionLines(text, "WrplActImpExp"),
              (std::vector<std::string>{"AllOrChe=1", "AddNewChe=1", "DuplAddOrRepl=0", "AddDuplChe=0"}));
}

TEST(ActImExSetTest, RealKeysAcceptEitherSeparatorAndFallBackToTheDefault) {
    // Covers a point, a comma, an empty value and a word in place of a number.
    const TActImExSettings s = ReadActImExSettings(plat::IniDocument(
        "[WorkPlaceImport]\r\nIn1multi=1.25\r\nIn1WorkCntOff=\r\nIn1WorkCntOn=dva\r\n"
        "[ActivityImport]\r\nSpeedReq=7,5\r\n"));
    EXPECT_DOUBLE_EQ(s.TvkImportDef.In1multi, 1.25);
    EXPECT_DOUBLE_EQ(s.TvkImportDef.In1WorkCntOff, 1.0);
    // "dva" is Czech for two, but it is not parsed: 2.0 is the default of this key, as 1.0 is for
    // the empty one.
    EXPECT_DOUBLE_EQ(s.TvkImportDef.In1WorkCntOn, 2.0);
    // The default here is 10.0, so 7.5 can only come from the text with the comma.
    EXPECT_DOUBLE_EQ(s.ActImportDef.SpeedReq, 7.5);
}
