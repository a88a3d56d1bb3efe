#include "platform/IniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using plat::IniFile;
using testsupport::cp;
using testsupport::readBytes;
using testsupport::TempDir;
using testsupport::writeBytes;

namespace {

const char* kSample =
    "; comment line\r\n"
    "[Glob]\r\n"
    "HttpPort=8181\r\n"
    "  Name  =  Lis 3  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Dup=first\r\n"
    "dup=second\r\n"
    "Hex=$1F\r\n"
    "NoNumber=abc\r\n"
    ";HttpPort=9999\r\n"
    "\r\n"
    "[glob]\r\n"
    "Late=1\r\n"
    "[Seřízení]\r\n"
    "Čas=5\r\n";

struct ReadCase {
    const char* section;
    const char* key;
    const char* expected;
};

}  // namespace

TEST(IniFile, ReadsWithWindowsSemantics) {
    TempDir tmp;
    writeBytes(tmp.file("a.ini"), cp(kSample));
    IniFile ini(tmp.file("a.ini"));
    const ReadCase cases[] = {
        {"Glob", "HttpPort", "8181"},
        {"GLOB", "httpport", "8181"},     // names ignore letter case
        {"Glob", "Name", "Lis 3"},        // blanks around names and values are trimmed
        {"Glob", "Quoted", "  padded  "}, // one pair of enclosing quotes stripped
        {"Glob", "Single", "x"},
        {"Glob", "Half", "\"open"},       // an unmatched quote stays
        {"Glob", "Dup", "first"},         // first key wins
        {"Glob", "Late", "<def>"},        // only the first section of a name is searched
        {"Glob", ";HttpPort", "<def>"},   // comments are no keys
        {"Missing", "HttpPort", "<def>"},
        {"SEŘÍZENÍ", "čAS", "5"},         // code-page letters compare without case too
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ini.ReadString(cp(c.section), cp(c.key), "<def>"), cp(c.expected)) << c.section << "/" << c.key;
    }
    EXPECT_EQ(ini.ReadInteger("Glob", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Glob", "NoNumber", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Glob", "HttpPort", false));
    EXPECT_FALSE(ini.ReadBool("Glob", "Missing", false));
    EXPECT_EQ(ini.ReadSection("Glob"),
              (std::vector<std::string>{"HttpPort", "Name", "Quoted", "Single", "Half", "Dup", "dup", "Hex", "NoNumber"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Glob", cp("Seřízení")}));
    // Every key line with the value ReadString gives it: a repeated key shows its first value.
    const std::vector<std::string> values = ini.ReadSectionValues("GLOB");
    ASSERT_EQ(values.size(), 9u);
    EXPECT_EQ(values[2], "Quoted=  padded  ");
    EXPECT_EQ(values[5], "Dup=first");
    EXPECT_EQ(values[6], "dup=first");
    EXPECT_TRUE(ini.ValueExists("glob", "dup"));
    EXPECT_FALSE(ini.SectionExists("Other"));
}

// A number or switch that is there but no number gives the default, and the program is told
// which key it ignored; a missing or empty value is no mistake.
TEST(IniFile, ValuesThatAreNoNumberAreReportedWithTheDefaultTheyGive) {
    TempDir tmp;
    writeBytes(tmp.file("a.ini"), "[Glob]\r\nHttpPort=abc\r\nDebug=yes\r\nRatio=1,5x\r\nEmpty=\r\nOk=12\r\n");
    IniFile ini(tmp.file("a.ini"));
    std::vector<std::string> told;
    ini.SetIgnoredValueHandler([&](std::string_view sec, std::string_view key, std::string_view value,
                                   std::string_view def) {
        told.push_back(std::string(sec) + "/" + std::string(key) + "=" + std::string(value) + "->" + std::string(def));
    });
    EXPECT_EQ(ini.ReadInteger("Glob", "HttpPort", 8181), 8181);
    EXPECT_TRUE(ini.ReadBool("Glob", "Debug", true));
    EXPECT_EQ(ini.ReadFloat("Glob", "Ratio", 2.5), 2.5);
    EXPECT_EQ(ini.ReadInteger("Glob", "Empty", 3), 3);
    EXPECT_EQ(ini.ReadInteger("Glob", "Missing", 4), 4);
    EXPECT_EQ(ini.ReadInteger("Glob", "Ok", 0), 12);
    EXPECT_EQ(told, (std::vector<std::string>{"Glob/HttpPort=abc->8181", "Glob/Debug=yes->1", "Glob/Ratio=1,5x->2.5"}));
}

TEST(IniFile, WritesKeepLayoutAndAppendAtSectionEnd) {
    TempDir tmp;
    writeBytes(tmp.file("a.ini"), "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    IniFile ini(tmp.file("a.ini"));
    ASSERT_TRUE(ini.WriteString("a", "z", "3"));      // new key: end of its section, before the blank line
    ASSERT_TRUE(ini.WriteString("B", "Y", "two"));    // existing key replaced in place
    ASSERT_TRUE(ini.WriteInteger("C", "n", -5));      // new section at the end
    ASSERT_TRUE(ini.WriteBool("C", "b", true));
    EXPECT_EQ(readBytes(tmp.file("a.ini")), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\nY=two\r\n[C]\r\nn=-5\r\nb=1\r\n");
    ASSERT_TRUE(ini.DeleteKey("A", "x"));
    ASSERT_TRUE(ini.EraseSection("b"));
    EXPECT_EQ(readBytes(tmp.file("a.ini")), "[A]\r\nz=3\r\n\r\n[C]\r\nn=-5\r\nb=1\r\n");
}

TEST(IniFile, RefusesNamesAndValuesThatBreakLines) {
    TempDir tmp;
    IniFile ini(tmp.file("a.ini"));
    EXPECT_FALSE(ini.WriteString("A]", "k", "v"));
    EXPECT_FALSE(ini.WriteString("A", "k=1", "v"));
    EXPECT_FALSE(ini.WriteString("A", "k", "v\r\n[Evil]"));
    EXPECT_FALSE(ini.WriteString("", "k", "v"));
    EXPECT_FALSE(testsupport::fileExists(tmp.file("a.ini")));
}

TEST(IniFile, SeesChangesOfOtherWriters) {
    TempDir tmp;
    IniFile a(tmp.file("k.ini"));
    IniFile b(tmp.file("k.ini"));
    ASSERT_TRUE(a.WriteString("S", "fromA", "1"));
    EXPECT_EQ(b.ReadString("S", "fromA", ""), "1");
    ASSERT_TRUE(b.WriteString("S", "fromB", "2"));
    ASSERT_TRUE(a.WriteString("S", "fromA", "3"));  // a's cached copy is stale: it must re-read
    EXPECT_EQ(a.ReadString("S", "fromB", ""), "2");
    EXPECT_EQ(b.ReadString("S", "fromA", ""), "3");
}

TEST(IniFile, ConcurrentWritersLoseNoKeys) {
    TempDir tmp;
    const QString path = tmp.file("k.ini");
    auto writer = [&](const char* prefix) {
        IniFile ini(path);  // one object per writer, as two programs have
        for (int i = 0; i < 40; ++i) ini.WriteInteger("S", prefix + std::to_string(i), i);
    };
    std::thread t1(writer, "a"), t2(writer, "b");
    t1.join();
    t2.join();
    IniFile check(path);
    EXPECT_EQ(check.ReadSection("S").size(), 80u);
    EXPECT_EQ(check.ReadInteger("S", "b39", -1), 39);
}

TEST(IniFile, MissingFileReadsDefaultsAndWriteNeedsFolder) {
    TempDir tmp;
    IniFile ini(tmp.file("none/a.ini"));
    EXPECT_EQ(ini.ReadString("A", "b", "d"), "d");
    EXPECT_FALSE(ini.WriteString("A", "b", "c"));
}

// Sections are found through an index: erasing one, also one whose name the file repeats, keeps
// every other section where it is and findable.
TEST(IniFile, ErasedSectionsLeaveTheOthersInPlace) {
    plat::IniDocument d("[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nz=3\r\n[C]\r\nw=4\r\n");
    ASSERT_TRUE(d.eraseSection("a"));
    std::string v;
    EXPECT_TRUE(d.readValue("A", "z", v));  // the repeated section of the name is found now
    EXPECT_EQ(v, "3");
    EXPECT_TRUE(d.readValue("C", "w", v));
    d.setValue("B", "y", "two");
    d.setValue("A", "n", "5");
    ASSERT_TRUE(d.eraseSection("B"));
    d.setValue("B", "y", "new");  // a section written anew goes to the end
    EXPECT_EQ(d.serialize(), "[a]\r\nz=3\r\nn=5\r\n[C]\r\nw=4\r\n[B]\r\ny=new\r\n");
    EXPECT_EQ(d.sections(), (std::vector<std::string>{"a", "C", "B"}));
    EXPECT_FALSE(d.eraseSection("A") && d.eraseSection("A"));
}

// A section rewritten in one pass gives the bytes of erasing it and writing each key in turn,
// also where the file repeats the section, a key comes twice in another letter case, or no key
// is left.
TEST(IniFile, RewrittenSectionWritesWhatErasingAndSettingWrite) {
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* file;
        std::string section;
        Entries entries;
    };
    const Case cases[] = {
        {"[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", {{"x", "9"}, {"z", "3"}}},
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n[a]\r\nw=4\r\n", "A", {{"x", "9"}, {"w", "5"}}},  // into the later copy
        {"[A]\r\nx=1\r\n", "A", {{"k", "1"}, {" K ", "2"}, {"m", "3"}}},                 // one line for k, last value
        {"[A]\r\nx=1\r\n[B]\r\ny=2\r\n", "B", {}},
        {"; only a comment\r\n", cp("Seřízení"), {{cp("Čas"), "5"}}},
        {"", "New", {{"a", "\"quoted\""}}},
    };
    for (const auto& c : cases) {
        plat::IniDocument slow(c.file), fast(c.file);
        slow.eraseSection(c.section);
        for (const auto& [k, v] : c.entries) slow.setValue(c.section, k, v);
        fast.rewriteSection(c.section, c.entries);
        EXPECT_EQ(fast.serialize(), slow.serialize()) << c.file;
        // Later writes find the same lines.
        slow.setValue(c.section, "k", "after");
        fast.setValue(c.section, "k", "after");
        EXPECT_EQ(fast.serialize(), slow.serialize()) << c.file;
    }
}

// Two documents hold a section alike when every read of it gives the same: the key lines in
// order, values as read; blank lines and comments do not count, and no section reads as one
// without keys.
TEST(IniFile, SameSectionComparesWhatReadsGive) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"[S]\r\nx=1\r\ny=2\r\n", "[s]\r\n; note\r\nx = 1\r\n\r\ny=2\r\n", true},
        {"[S]\r\nx=1\r\n", "[S]\r\nx=\"1\"\r\n", true},
        {"[S]\r\nx=1\r\ny=2\r\n", "[S]\r\ny=2\r\nx=1\r\n", false},
        {"[S]\r\nx=1\r\n", "[S]\r\nX=1\r\n", false},
        {"[S]\r\nx=1\r\n", "[S]\r\nx=1\r\nz=\r\n", false},
        {"[S]\r\nx=1\r\n", "[T]\r\nx=1\r\n", false},
        {"[S]\r\n; none\r\n", "[T]\r\nx=1\r\n", true},
        {"[T]\r\n", "[U]\r\n", true},
    };
    for (const auto& c : cases) {
        const plat::IniDocument a(c.a), b(c.b);
        EXPECT_EQ(a.sameSection(b, "S"), c.same) << c.a << " | " << c.b;
        EXPECT_EQ(b.sameSection(a, "S"), c.same) << c.b << " | " << c.a;
    }
}

// Keys written in the file's order are found after the last one written; where the file holds a
// name twice, the first still takes the write.
TEST(IniFile, KeysWrittenInOrderStillGoToTheFirstOfTheirName) {
    plat::IniDocument d("[S]\r\nb=1\r\na=1\r\nB=2\r\n[T]\r\nx=1\r\ny=1\r\n");
    d.setValue("S", "a", "X");
    d.setValue("S", "b", "Y");
    d.setValue("T", "x", "2");
    d.setValue("T", "y", "2");
    d.setValue("T", "x", "3");  // back to an earlier line
    d.setValue("T", "z", "1");
    d.setValue("T", "y", "3");
    EXPECT_EQ(d.serialize(), "[S]\r\nb=Y\r\na=X\r\nB=2\r\n[T]\r\nx=3\r\ny=3\r\nz=1\r\n");
}
