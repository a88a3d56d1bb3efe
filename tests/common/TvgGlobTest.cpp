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
    for (const char* bad : {"$", "a$G1", "$4G", "50$"}) {
        EXPECT_THROW(DeCodeString(bad), EConvertError) << bad;
        AnsiString out;
        EXPECT_FALSE(TryDeCodeString(bad, out)) << bad;
    }
    EXPECT_EQ(EnCodeString("a b<"), "a$20b$3C");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    AnsiString enc = EnCodeString(all);
    for (char c : enc) EXPECT_TRUE(c == '$' || (c > 32 && c < 127 && c != '"' && c != '&' && c != '\'' && c != '<' && c != '>'));
    EXPECT_EQ(DeCodeString(enc), all);
}

TEST(TextCodecs, CDataEscapes) {
    EXPECT_EQ(EnCodeCData("[x]"), "\x7F" "EKx\x7F" "EM");
    EXPECT_EQ(EnCodeCData("\r"), "\x7F@M");
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    AnsiString enc = EnCodeCData(all);
    EXPECT_EQ(enc.find("]]>"), std::string::npos);
    for (char c : enc) EXPECT_LE(static_cast<unsigned char>(c), 127);
    EXPECT_EQ(DeCodeCData(enc), all);
    // A stray 127 and bytes above 127 are dropped, the rest survives.
    EXPECT_EQ(DeCodeCData("a\x7F" "Zb\x80" "c\x7F@"), "aZbc@");
}

TEST(TvgGlob, PrefixListsSplitOnTrimmedSeparator) {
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
    BarAsNoteCut = ",";
    NoteAsPlanPre = "#,P";
    NoteAsPlanPreToArr();
    EXPECT_EQ(NoteAsPlanPreArr, (std::vector<AnsiString>{"#", "P"}));
    BarAsNotePre = BarAsNotePreDef;
}

TEST(TvgGlob, IpAddressAndPortChecks) {
    struct Case { const char* ip; bool err; } cases[] = {
        {"192.168.1.10", false}, {"192.168.1", false}, {"192.168.300.1", true}, {"a.1.1.1", true},
        {"", false}, {"1..300.1", false},  // an empty part stops the check
        {"1.2.3.256", true}, {"1.2.3.4.999", false}, {"1234.1.1.1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IpAdrErr(c.ip), c.err) << c.ip;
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
    EXPECT_EQ(GetFiSize(path), 5LL * 1024 * 1024 * 1024 + 7);
    EXPECT_EQ(GetFiSize(tmp.file("none")), -1);
}

TEST(TvgGlob, FolderSettingsDeriveTheFolders) {
    TFolderSettings s;
    s.CommonAppDataDir = "/var/lib/Velkaro/Tarvex";
    s.LocalAppDataDir = "/home/u/.local/share/Velkaro/Tarvex/";
    s.CoreDirSel = "C:\\Tarvex\\Cfg";
    s.ExeFolder = "/opt/velkaro/bin/";
    QString savedExe = AppExeFolder;
    ApplyFolderSettings(s);
    EXPECT_EQ(CommonAppDataDir, "/var/lib/Velkaro/Tarvex/");
    EXPECT_EQ(Application_DefDataDir, CommonAppDataDir);
    EXPECT_EQ(CfgGlobDirX, "C:/Tarvex/Cfg/");
    EXPECT_EQ(CfgDirLo, CfgGlobDirX);
    EXPECT_EQ(LogDataDir, "C:/Tarvex/Cfg/Data/");
    EXPECT_EQ(LogReportDir, "C:/Tarvex/Cfg/WorkReports/");
    EXPECT_EQ(LogTempDir, "/var/lib/Velkaro/Tarvex/Temp/");
    EXPECT_EQ(AppExeFolder, "/opt/velkaro/bin");
    AppExeFolder = savedExe;
}

TEST(TvgGlob, DriveTypeOfLocalAndNetworkPaths) {
    EXPECT_EQ(DriveTypeStr(AppExeFolder + "/x"), sHardDrive);
    EXPECT_EQ(DriveTypeStr("\\\\server\\share\\q.exe"), QString::fromUtf8("síťová cesta"));
    EXPECT_EQ(DriveTypeStr("/dev/shm/x"), QString("RAM disk"));
}
