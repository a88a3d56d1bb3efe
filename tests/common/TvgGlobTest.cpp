/*
 * Checks shared helpers for text, addresses, files and folders: two byte escapings and their way
 * back, prefix lists, IP address and port rules, file sizes, derived folders and drive names. The
 * escaping tests send every byte value through encoder and decoder, and the block-wise CDATA
 * encoder is also compared with a plain rule that works byte by byte. The list and folder tests go
 * through global variables: they set the inputs, call the function and read the results from other
 * globals. The inputs must therefore be set before the call, and values that later tests depend on
 * are put back afterwards.
 */
#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "common/uUtils.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using testsupport::TempDir;

TEST(TextCodecs, DollarEscapes) {
    EXPECT_EQ(DeCodeString("A$41$20B"), "AA B");
    EXPECT_EQ(DeCodeString(""), "");
    EXPECT_EQ(DeCodeString("x$7"), "x\x07");  // at most two digits; fewer at the end
    EXPECT_EQ(DeCodeString("$1FF"), "\x1F" "F");
    // A single digit is accepted only at the very end of the text: x$7 decodes, but $4G is refused
    // because G stands where the second digit belongs.
    for (const char* bad : {"$", "a$G1", "$4G", "50$"}) {
        EXPECT_THROW(DeCodeString(bad), EConvertError) << bad;
        AnsiString out;
        // The Try variant reports the same bad texts by its result instead of an exception.
        EXPECT_FALSE(TryDeCodeString(bad, out)) << bad;
    }
    EXPECT_EQ(EnCodeString("a b<"), "a$20b$3C");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    AnsiString enc = EnCodeString(all);
    // The code must be printable ASCII without blanks, quotes, ampersands or angle brackets, so it
    // can stand in XML text or an attribute with no further escaping.
    for (char c : enc) EXPECT_TRUE(c == '$' || (c > 32 && c < 127 && c != '"' && c != '&' && c != '\'' && c != '<' && c != '>'));
    EXPECT_EQ(DeCodeString(enc), all);
}

TEST(TextCodecs, CDataEscapes) {
    // An escaped byte becomes 127 and two characters, '@' plus the upper and '@' plus the lower
    // half of the byte. For '[' (0x5B) that is 'E' and 'K', for CR (0x0D) '@' and 'M'.
    EXPECT_EQ(EnCodeCData("[x]"), "\x7F" "EKx\x7F" "EM");
    EXPECT_EQ(EnCodeCData("\r"), "\x7F@M");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    AnsiString enc = EnCodeCData(all);
    // This sequence would end the CDATA section early.
    EXPECT_EQ(enc.find("]]>"), std::string::npos);
    for (char c : enc) EXPECT_LE(static_cast<unsigned char>(c), 127);
    EXPECT_EQ(DeCodeCData(enc), all);
    // A stray 127 and bytes above 127 are dropped, the rest survives.
    EXPECT_EQ(DeCodeCData("a\x7F" "Zb\x80" "c\x7F@"), "aZbc@");
}

// The block-wise escaping against the rule byte by byte: every byte value at every position of
// a block, runs of every length, and the ends of texts of every length up to a few blocks.
TEST(TextCodecs, CDataEscapingMatchesTheByteRuleWhereverTheBytesFall) {
    // The reference for the fast encoder. 127 is escaped as well, since it marks an escape; byte
    // 0x9A becomes 127, 'I', 'J'.
    auto rule = [](std::string_view in) {
        std::string out;
        for (unsigned char c : in) {
            if (c < 32 || c == '<' || c == '>' || c == '[' || c == ']' || c >= 127) {
                out += static_cast<char>(127);
                out += static_cast<char>('@' + (c >> 4));
                out += static_cast<char>('@' + (c & 15));
            } else {
                out += static_cast<char>(c);
            }
        }
        return out;
    };
    std::string text;
    uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        // The start value is fixed and unsigned arithmetic wraps, so each run tests the same text
        // and a failure can be repeated.
        x = x * 1103515245u + 12345u;
        // Mostly plain letters, as in a day file, with every special byte now and then.
        const int r = static_cast<int>(x >> 16);
        // One value in nine or so gives an arbitrary byte, cut from the number by the cast; the
        // rest are letters.
        text += r % 9 == 0 ? static_cast<char>(r >> 4) : static_cast<char>('a' + r % 26);
    }
    // Each step of 17 lands one place further within a 16-byte block, so the values meet different
    // positions. From 236 on the position wraps: 236 * 17 = 4012 gives 12. The text ends up 5256
    // bytes long, the largest length tried below.
    for (int b = 0; b < 256; ++b) text.insert(static_cast<size_t>(b * 17 % 4000), 1, static_cast<char>(b));
    // The lengths lie on and next to multiples of 16, where whole blocks give way to a remainder.
    // The odd starts shift the data against the blocks, and substr shortens a length that runs
    // past the end.
    for (size_t len : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 63u, 64u, 65u, 100u, 1000u, 5256u})
        for (size_t from : {0u, 1u, 7u, 13u}) {
            const std::string_view in = std::string_view(text).substr(from, len);
            const std::string want = rule(in);
            EXPECT_EQ(EnCodeCData(in), want) << from << "+" << len;
            // The size computed without encoding has to agree with the real output, or a buffer
            // allocated from it would not fit.
            EXPECT_EQ(EnCodeCDataSize(in), want.size()) << from << "+" << len;
            // Written in place: the code, and nothing beyond the room promised.
            std::string room(3 * in.size() + kEnCodeCDataSlack + 8, '#');
            ASSERT_EQ(EnCodeCDataTo(room.data(), in), want.size());
            EXPECT_EQ(room.substr(0, want.size()), want);
            // The room is three bytes for each input byte, the slack the encoder may write into,
            // and eight guard bytes at the end, which must stay untouched.
            EXPECT_EQ(room.substr(room.size() - 8), "########");
        }
    // Counted over long runs (counters are summed up in batches).
    std::string longText;
    for (int i = 0; i < 7; ++i) longText += text;
    EXPECT_EQ(EnCodeCDataSize(longText), rule(longText).size());
    // Appending must keep what the string already holds; the four letters of "head" are cut off
    // again before decoding.
    AnsiString appended = "head";
    EnCodeCDataAppend(appended, text);
    EXPECT_EQ(appended, "head" + rule(text));
    EXPECT_EQ(DeCodeCData(appended.substr(4)), text);
}

TEST(TvgGlob, PrefixListsSplitOnTrimmedSeparator) {
    // Blanks around the separator are trimmed, and a separator of blanks alone gives an empty
    // list. Empty items are dropped, but blanks within items are kept.
    struct Case { const char* cut; const char* source; std::vector<AnsiString> items; } cases[] = {
        {",", "#,!,?", {"#", "!", "?"}},
        {",", "#,,!", {"#", "!"}},
        {" ; ", "#;!", {"#", "!"}},
        {"   ", "#,!", {}},
        {",", "a b, c", {"a b", " c"}},  // blanks inside the list stay
        {"::", "x::y::", {"x", "y"}},
    };
    for (const auto& c : cases) {
        BarAsNoteCut = c.cut;
        BarAsNotePre = c.source;
        BarAsNotePreToArr();
        EXPECT_EQ(BarAsNotePreArr, c.items) << c.source;
    }
    // The last case left "::" as the separator, so the comma is set again before the second list
    // is built.
    BarAsNoteCut = ",";
    NoteAsPlanPre = "#,P";
    NoteAsPlanPreToArr();
    EXPECT_EQ(NoteAsPlanPreArr, (std::vector<AnsiString>{"#", "P"}));
    BarAsNotePre = BarAsNotePreDef;
}

TEST(TvgGlob, IpAddressAndPortChecks) {
    // This check is lenient: fewer than four parts pass, and so does anything after the fourth, as
    // in 1.2.3.4.999.
    struct Case { const char* ip; bool err; } cases[] = {
        {"192.168.1.10", false}, {"192.168.1", false}, {"192.168.300.1", true}, {"a.1.1.1", true},
        {"", false}, {"1..300.1", false},  // an empty part stops the check
        {"1.2.3.256", true}, {"1.2.3.4.999", false}, {"1234.1.1.1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IpAdrErr(c.ip), c.err) << c.ip;
    // What the collector cannot connect to: every address but four numbers 0..255.
    struct Target { const char* ip; bool invalid; } targets[] = {
        {"192.168.1.10", false}, {"", false}, {"0.0.0.0", false}, {"192.168.1", true}, {"192.168.300.1", true},
        {"plc.local", true}, {"localhost", true}, {"1.2.3.4.5", true}, {"1..2.3", true}, {"1.2.3.4 ", true},
    };
    // Stricter than the check above: exactly four numbers are wanted, so host names and a trailing
    // blank are invalid. An empty address is not reported.
    for (const auto& t : targets) EXPECT_EQ(TvkIpAdrInvalid(t.ip), t.invalid) << t.ip;
    EXPECT_TRUE(TvkPortInvalid(0));
    EXPECT_FALSE(TvkPortInvalid(1));
    EXPECT_FALSE(TvkPortInvalid(65535));
    EXPECT_TRUE(TvkPortInvalid(65536));
    // The two limits differ: 65535 is accepted as the first argument, but as the second only 65534
    // passes.
    EXPECT_TRUE(PortRangeOk(0, 1));
    EXPECT_TRUE(PortRangeOk(65535, 65534));
    EXPECT_FALSE(PortRangeOk(65536, 10));
    EXPECT_FALSE(PortRangeOk(10, 65535));
    EXPECT_FALSE(PortRangeOk(-1, 10));
}

TEST(TvgGlob, FileSizeBeyond4GiB) {
    TempDir tmp;
    QString path = tmp.file("big.bin");
    int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 5LL * 1024 * 1024 * 1024 + 7), 0);  // sparse: no disk used
    ::close(fd);
    // The size is 5368709127 bytes; cut to 32 bits it would read 1073741831.
    EXPECT_EQ(GetFiSize(path), 5LL * 1024 * 1024 * 1024 + 7);
    EXPECT_EQ(GetFiSize(tmp.file("none")), -1);
}

TEST(TvgGlob, FolderSettingsDeriveTheFolders) {
    TFolderSettings s;
    // Given without a final slash, unlike the next folder, to show that one is added where it is
    // lacking.
    s.CommonAppDataDir = "/var/lib/Velkaro/Tarvex";
    s.LocalAppDataDir = "/home/u/.local/share/Velkaro/Tarvex/";
    s.CoreDirSel = "C:\\Tarvex\\Cfg";
    s.ExeFolder = "/opt/velkaro/bin/";
    QString savedExe = AppExeFolder;
    ApplyFolderSettings(s);
    EXPECT_EQ(CommonAppDataDir, "/var/lib/Velkaro/Tarvex/");
    EXPECT_EQ(Application_DefDataDir, CommonAppDataDir);
    // Backslashes become slashes. The data and report folders hang under this folder, while Temp
    // belongs to the common data folder.
    EXPECT_EQ(CfgGlobDirX, "C:/Tarvex/Cfg/");
    EXPECT_EQ(CfgDirLo, CfgGlobDirX);
    EXPECT_EQ(LogDataDir, "C:/Tarvex/Cfg/Data/");
    EXPECT_EQ(LogReportDir, "C:/Tarvex/Cfg/WorkReports/");
    EXPECT_EQ(LogTempDir, "/var/lib/Velkaro/Tarvex/Temp/");
    // The program folder is the exception and loses its final slash, so callers add their own, as
    // the drive test below does.
    EXPECT_EQ(AppExeFolder, "/opt/velkaro/bin");
    AppExeFolder = savedExe;
}

TEST(TvgGlob, DriveTypeOfLocalAndNetworkPaths) {
    // Depends on where the tests are built: a program folder under /dev/shm would be reported as a
    // RAM disk.
    EXPECT_EQ(DriveTypeStr(AppExeFolder + "/x"), sHardDrive);
    EXPECT_EQ(DriveTypeStr("\\\\server\\share\\q.exe"), QString::fromUtf8("síťová cesta"));
    EXPECT_EQ(DriveTypeStr("/dev/shm/x"), QString("RAM disk"));
}
