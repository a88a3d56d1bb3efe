/*
 * Exercises the day log writers against real files in a temporary folder, with a clock set by
 * hand. The tests run from the names of the day files and the header text, through the building
 * and parsing of lines, to the appends themselves and the reading back of the last lines. The
 * writers share global state: the two folder names, YYMMDDNow, the write counter, the flag raised
 * when a header is written, the switch for temporary writing and the watchdog deadline. The
 * fixture therefore sets these before each test, and many checks compare whole files byte for
 * byte, so a change in quoting, line ends or header order shows up here.
 */
#include "common/uLogFiles.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/ExclusiveFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <filesystem>
#include <thread>

using testsupport::cp;
using testsupport::fixture;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// Counts the entries of /proc/self/fd, which exists on Linux. The directory being read holds a
// descriptor of its own, so the number is useful only when compared with another call of this
// function.
int openFdCount() {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                          std::filesystem::directory_iterator()));
}

// Counts occurrences that do not overlap, since the search goes on after the end of each hit. The
// text searched for must not be empty, because its length is what moves the search forward.
size_t countIn(const std::string& text, std::string_view what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
    return n;
}

// Data and temporary folders in a fresh temp folder, the clock at 15 March 2024 07:15:02, the
// writers' counters at rest.
class DayLogTest : public ::testing::Test {
protected:
    // The clock members are built before SetUp runs, so the fixed time already holds here. The
    // folder names end in a slash because file names are simply appended to them. YYMMDDNow is
    // emptied so that the first name asked for is taken from this test's clock and not from the
    // day an earlier test left behind.
    void SetUp() override {
        savedData_ = LogDataDir;
        savedTemp_ = LogTempDir;
        LogDataDir = tmp_.path() + "Data/";
        LogTempDir = tmp_.path() + "Temp/";
        YYMMDDNow.clear();
        WriCnt = 0;
        ModSetGo = false;
        TempFiWriOff = false;
        DataWriDeadline = MaxDateTime;
    }
    // Puts back the folder names that outlive the test and empties the day, which came from the
    // manual clock. The counter, the header flag and the deadline are left as they are, because
    // SetUp sets them again for the next test.
    void TearDown() override {
        LogDataDir = savedData_;
        LogTempDir = savedTemp_;
        YYMMDDNow.clear();
        TempFiWriOff = false;
    }
    QString data(const char* name) const { return LogDataDir + name; }
    QString temp(const char* name) const { return LogTempDir + name; }

    // The order of these three members matters: scoped_ refers to clock_, so it has to be declared
    // after it, which also means it is destroyed first.
    testsupport::TempDir tmp_;
    plat::ManualClock clock_{EncodeDateTime(2024, 3, 15, 7, 15, 2, 0)};
    plat::ScopedClock scoped_{clock_};
    QString savedData_, savedTemp_;
};

// An activity record with ten fields, in the order of the header line for type 2, subtype 0F. It
// is UTF-8 as in the source and has no line end; the tests pass it through cp() before comparing
// it with file bytes, and add CR LF where a writer expects a complete line.
const char* kActivityUtf8 = "\"07:15:02\";\"2\";\"0F\";\"Lis 3\";\"Seřízení\";\"1\";\"S123\";\"End\";\"17\";\"0\";";

}  // namespace

TEST_F(DayLogTest, TodayNamesFollowYYMMDDNow) {
    EXPECT_EQ(TodayDayLogName(), "Log240315.tvkd");
    EXPECT_EQ(YYMMDDNow.get(), "240315");  // filled from the clock when empty
    EXPECT_EQ(TodayCsvLogName(), "Log240315.csv");
    EXPECT_EQ(DataDayLogPath(), tmp_.path() + "Data/Log240315.tvkd");
    EXPECT_EQ(TempDayLogPath(), tmp_.path() + "Temp/Log240315.tvkd");
    EXPECT_EQ(TempCsvLogPath(), tmp_.path() + "Temp/Log240315.csv");
    // The day changes only when the timer thread renews YYMMDDNow, not with the clock.
    clock_.set(EncodeDateTime(2024, 3, 16, 0, 0, 1, 0));
    // The clock now says 16 March, yet the stored day still decides the name. Only after the clear
    // below does the next call take 240316 from the clock.
    EXPECT_EQ(TodayDayLogName(), "Log240315.tvkd");
    YYMMDDNow.clear();
    EXPECT_EQ(TodayDayLogName(), "Log240316.tvkd");
    // A name for a given date does not depend on the stored day, which is 240316 at this point.
    EXPECT_EQ(DayLogName(EncodeDate(2023, 12, 31)), "Log231231.tvkd");
}

TEST_F(DayLogTest, HeaderLinesMatchFixture) {
    EXPECT_EQ(DayLogHeaderText(), fixture("daylog_header.tvkd"));
    // The number after the names is the index of the last name used, not a count: 6 takes all
    // seven. The type is printed in decimal, the subtype as two upper-case hex digits.
    EXPECT_EQ(RecTypeDefToStr({"ModulName", "ActivityName", "BarSig", "BarCode", "BarState", "ActID", "InCount"}, 6, 2,
                              0x0F),
              "[Time];[LRTP:2];[LRTS:0F];[ModulName];[ActivityName];[BarSig];[BarCode];[BarState];[ActID];[InCount];");
    // The last index limits the names; 255 is a type of any code.
    EXPECT_EQ(RecTypeDefToStr({"A", "B", "C"}, 1, 12, LRTS_ANY), "[Time];[LRTP:12];[LRTS];[A];[B];");
    // A last index of -1 takes no name at all, so only the time, the type and the subtype remain.
    EXPECT_EQ(RecTypeDefToStr({"A"}, -1, 4, 0xAB), "[Time];[LRTP:4];[LRTS:AB];");
}

TEST_F(DayLogTest, CsvFieldsBuildTheRecordLine) {
    AnsiString line;
    // Each call appends one quoted value and its semicolon, so the finished line also ends in a
    // semicolon, and the line end is left to the writer.
    for (const char* v : {"07:15:02", "2", "0F", "Lis 3", "Seřízení", "1", "S123", "End", "17", "0"}) CsvFieldAdd(line, cp(v));
    EXPECT_EQ(line, cp(kActivityUtf8));
    AnsiString empty;
    // An empty value is stored as the mark -!-, so the field keeps its place in the line.
    CsvFieldAdd(empty, "");
    EXPECT_EQ(empty, "\"-!-\";");
}

TEST_F(DayLogTest, OutsideTextCannotForgeAField) {
    // A note whose text tries to close its field and add a record of its own.
    const std::string attacks[] = {
        "x\";\"7\";\"1\";\"forged",
        "a\r\n\"07:00:00\";\"2\";\"0F\";",
        std::string("tab\there\x01nul\0end", 16),
    };
    for (const auto& a : attacks) {
        AnsiString line;
        CsvFieldAdd(line, "07:15:02");
        CsvFieldAdd(line, a);
        CsvFieldAdd(line, "1");
        // Three fields with two quotes each give 6. A seventh would mean that a quote from the
        // value got through and a reader would see a different number of fields.
        EXPECT_EQ(countIn(line, "\""), 6u) << line;
        // The length 3 is passed because the set of characters holds a NUL, at which a plain
        // literal would end. The third text above gives its length of 16 for the same reason.
        EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << line;
    }
    // Replacement goes character for character: the quote becomes an apostrophe, and CR and LF
    // become one space each, hence the two spaces. Semicolons may stay, as the next check shows,
    // because the quotes mark where a field ends.
    EXPECT_EQ(DayLogSafeValue("a\"b\r\nc"), "a'b  c");
    EXPECT_EQ(DayLogSafeValue(cp("Čas; 5 °C")), cp("Čas; 5 °C"));  // 8-bit letters stay
}

TEST_F(DayLogTest, RecTypeLiAddStrParsesBracketGroups) {
    struct Case {
        const char* line;
        std::vector<AnsiString> entry;
    } cases[] = {
        {"[Time];[LRTP:2];[LRTS:0F];[ModulName];[ActivityName];[BarSig];[BarCode];[BarState];[ActID];[InCount];\r\n",
         {"Time", "LRTP:2", "LRTS:0F", "ModulName", "ActivityName", "BarSig", "BarCode", "BarState", "ActID",
          "InCount"}},
        {"", {}},
        {"no brackets at all", {}},
        {"\r\n;;[a];\r\n[];[b]", {"a", "", "b"}},
        {"]x[a]", {}},  // a ']' before the first '[' ends the parse
        {"[a];[unclosed", {"a"}},
    };
    for (const auto& c : cases) {
        // The list starts empty for each case, so the size of 1 checked below shows that every
        // call adds exactly one entry, even for an empty line or one without brackets. Text
        // outside brackets is skipped, an empty pair gives an empty name, and an unclosed group is
        // dropped while the groups before it are kept.
        TRecTypeLi list;
        RecTypeLiAddStr(list, c.line);
        ASSERT_EQ(list.size(), 1u) << c.line;
        EXPECT_EQ(list[0], c.entry) << c.line;
    }
}

TEST_F(DayLogTest, ParsedHeaderEqualsDefinedTypes) {
    // What a reader parses from a file's header must be what the writer defines.
    TRecTypeLi parsed, defined;
    std::string header = fixture("daylog_header.tvkd");
    // Walks the header line by line. The loop relies on each line, the last one included, ending
    // in CR LF: p moves past the pair and reaches the size exactly after the last line.
    for (size_t p = 0; p < header.size();) {
        size_t e = header.find("\r\n", p);
        RecTypeLiAddStr(parsed, std::string_view(header).substr(p, e - p));
        p = e + 2;
    }
    // 99 lies beyond the last name of every type, so no name is cut off. The comparison covers the
    // order of the types as well as their fields.
    for (const auto& t : DayLogRecTypes()) RecTypeLiAddDef(t.fields, 99, t.lrtp, defined, t.lrts);
    EXPECT_EQ(parsed, defined);
    RecTypeLiFree(parsed);
    EXPECT_TRUE(parsed.empty());
}

TEST_F(DayLogTest, TodayListHoldsTheCollectorsTypes) {
    TodayRecTypeLiInit();
    TodayRecTypeLiInit();  // emptied first, never doubled
    std::vector<std::pair<AnsiString, AnsiString>> codes;
    // Entry 0 is the time, 1 the type and 2 the subtype. A type defined for any subtype has the
    // bare word LRTS with no code after it.
    for (const auto& e : TodayRecTypeLi) codes.emplace_back(e[1], e[2]);
    std::vector<std::pair<AnsiString, AnsiString>> want = {
        {"LRTP:1", "LRTS"},    {"LRTP:2", "LRTS:10"}, {"LRTP:2", "LRTS:0F"}, {"LRTP:3", "LRTS:31"},
        {"LRTP:3", "LRTS:60"}, {"LRTP:4", "LRTS:02"}, {"LRTP:4", "LRTS:03"}, {"LRTP:5", "LRTS"},
        {"LRTP:6", "LRTS"},    {"LRTP:8", "LRTS:01"},
    };
    EXPECT_EQ(codes, want);
    EXPECT_EQ(TodayRecTypeLi.back(), (TRecTypeEntry{"Time", "LRTP:8", "LRTS:01", "ModulName", "ActivityName", "ActID"}));
}

// The data folder does not exist yet, so one call has to make the folder, create the file, write
// the header and append the record. The size comes back as the length of the file after the write,
// header included, and ModSetGo reports that a header was written.
TEST_F(DayLogTest, FirstRecordOfTheDayCreatesFolderFileAndHeader) {
    QString name = "Log240315.tvkd";
    int64_t size = 0;
    const std::string rec = cp(kActivityUtf8) + "\r\n";
    ASSERT_EQ(AddStrToDayFi(LogDataDir, name, rec, size), dlrWritten);
    const std::string want = fixture("daylog_header.tvkd") + rec;
    EXPECT_EQ(readBytes(data("Log240315.tvkd")), want);
    EXPECT_EQ(size, static_cast<int64_t>(want.size()));
    EXPECT_TRUE(ModSetGo.load());

    // A file with content gets no second header.
    ModSetGo = false;
    ASSERT_EQ(AddStrToDayFi(LogDataDir, name, rec, size), dlrWritten);
    EXPECT_EQ(readBytes(data("Log240315.tvkd")), want + rec);
    EXPECT_FALSE(ModSetGo.load());

    // An existing empty file does.
    ASSERT_TRUE(writeBytes(data("Log240316.tvkd"), ""));
    QString other = "Log240316.tvkd";
    ASSERT_EQ(AddStrToDayFi(LogDataDir, other, rec, size), dlrWritten);
    EXPECT_EQ(readBytes(data("Log240316.tvkd")), want);
    EXPECT_TRUE(ModSetGo.load());
}

TEST_F(DayLogTest, CsvTwinIsWrittenOnlyWithoutTvkd) {
    ASSERT_TRUE(QDir().mkpath(LogDataDir));
    const std::string rec = "\"x\";\r\n";
    int64_t size = 0;

    ASSERT_TRUE(writeBytes(data("Log240314.csv"), "old\r\n"));
    // The name is passed by reference and comes back as the file really written. Here only the
    // .csv of that day exists, so the record goes there and no .tvkd is created.
    QString name = "Log240314.tvkd";
    ASSERT_EQ(AddStrToDayFi(LogDataDir, name, rec, size), dlrWritten);
    EXPECT_EQ(name, "Log240314.csv");
    EXPECT_EQ(readBytes(data("Log240314.csv")), "old\r\n" + rec);
    EXPECT_FALSE(QFile::exists(data("Log240314.tvkd")));

    ASSERT_TRUE(writeBytes(data("Log240315.csv"), "csv\r\n"));
    ASSERT_TRUE(writeBytes(data("Log240315.tvkd"), "tvkd\r\n"));
    // With both files present the .tvkd wins, even though the caller asked for the .csv, and the
    // .csv stays untouched.
    name = "Log240315.csv";
    ASSERT_EQ(AddStrToDayFi(LogDataDir, name, rec, size), dlrWritten);
    EXPECT_EQ(name, "Log240315.tvkd");
    EXPECT_EQ(readBytes(data("Log240315.tvkd")), "tvkd\r\n" + rec);
    EXPECT_EQ(readBytes(data("Log240315.csv")), "csv\r\n");
}

TEST_F(DayLogTest, WriterFailuresGiveTheirCodes) {
    int64_t size = 0;
    QString name = "Log240315.tvkd";
    // Empty text is turned away before anything touches the disk, which is why the folder still
    // does not exist afterwards.
    EXPECT_EQ(AddStrToDayFi(LogDataDir, name, "", size), dlrEmpty);
    EXPECT_FALSE(QDir(LogDataDir).exists());
    QString noDot = "Log240315";
    EXPECT_EQ(AddStrToDayFi(LogDataDir, noDot, "x\r\n", size), dlrNoExtension);
    EXPECT_EQ(size, -1);

    // The folder cannot be made: a file stands where it should be.
    ASSERT_TRUE(writeBytes(tmp_.file("blocker"), "x"));
    EXPECT_EQ(AddStrToDayFi(tmp_.file("blocker") + "/Data/", name, "x\r\n", size), dlrNoFolder);

    // The file cannot be made: its name is a link into a missing folder.
    ASSERT_TRUE(QDir().mkpath(LogDataDir));
    // The link points nowhere, so the file counts as not existing, and creating it through the
    // link fails because the target's folder is absent. This reaches the create error without
    // changing any permissions.
    ASSERT_TRUE(QFile::link(tmp_.file("missing/target"), data("Log240301.tvkd")));
    QString dangling = "Log240301.tvkd";
    EXPECT_EQ(AddStrToDayFi(LogDataDir, dangling, "x\r\n", size), dlrNoCreate);
    EXPECT_EQ(size, -1);
}

TEST_F(DayLogTest, FileHeldByAnotherWriterGivesCode4AndLeavesNoHandle) {
    ASSERT_TRUE(QDir().mkpath(LogDataDir));
    ASSERT_TRUE(writeBytes(data("Log240315.tvkd"), "held\r\n"));
    // Taken before the holder opens the file, so the count after the block must match once both
    // the holder and the refused writers have let go of their descriptors.
    const int fdsBefore = openFdCount();
    {
        plat::ExclusiveFile holder;  // same thread: the path lock lets it through, flock does not
        ASSERT_EQ(holder.openExisting(data("Log240315.tvkd")), plat::ExclusiveFile::Status::Ok);
        QString name = "Log240315.tvkd";
        int64_t size = 0;
        EXPECT_EQ(AddStrToDayFi(LogDataDir, name, "x\r\n", size), dlrNoOpen);
        EXPECT_EQ(AddLiToDataFi("\"y\";", EncodeDate(2024, 3, 15)), dlrNoOpen);
        // Two writes were refused but only one is counted: AddLiToDataFi raises the counter,
        // AddStrToDayFi called directly does not.
        EXPECT_EQ(WriCnt.load(), 1u);  // counted whatever the code
    }
    EXPECT_EQ(openFdCount(), fdsBefore);
    EXPECT_EQ(readBytes(data("Log240315.tvkd")), "held\r\n");
    EXPECT_EQ(AddLiToDataFi("\"y\";", EncodeDate(2024, 3, 15)), dlrWritten);
    EXPECT_EQ(readBytes(data("Log240315.tvkd")), "held\r\n\"y\";\r\n");
}

TEST_F(DayLogTest, DataFileOfTheRecordsDate) {
    EXPECT_EQ(AddLiToDataFi("", EncodeDate(2024, 3, 14)), dlrEmpty);
    EXPECT_EQ(WriCnt.load(), 0u);
    // The record's own date picks the file: the clock stands at 15 March, yet the line goes to the
    // file of the 14th. The writer adds the CR LF itself.
    ASSERT_EQ(AddLiToDataFi("\"a\";", EncodeDateTime(2024, 3, 14, 23, 59, 59, 0)), dlrWritten);
    EXPECT_EQ(readBytes(data("Log240314.tvkd")), fixture("daylog_header.tvkd") + "\"a\";\r\n");
    EXPECT_EQ(WriCnt.load(), 1u);
    EXPECT_EQ(DataWriDeadline.load(), MaxDateTime);  // only the temporary file arms the watchdog
}

TEST_F(DayLogTest, TemporaryFileHasNoHeaderAndArmsTheWatchdog) {
    ASSERT_EQ(AddLiToTempFi("\"a\";"), dlrWritten);
    clock_.advanceSeconds(5);
    ASSERT_EQ(AddLiToTempFi("\"b\";"), dlrWritten);
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")), "\"a\";\r\n\"b\";\r\n");
    EXPECT_FALSE(ModSetGo.load());
    EXPECT_EQ(WriCnt.load(), 2u);
    // The deadline lies three minutes after the latest write: the second line is written at
    // 07:15:07, so 07:18:07 is expected and not 07:18:02 from the first. Times are floating-point
    // days, hence the tolerance of a millisecond.
    EXPECT_NEAR(DataWriDeadline.load(), EncodeDateTime(2024, 3, 15, 7, 18, 7, 0), OneMillisecond);

    // Nothing is written and nothing counted for an empty line or while writing is off, and a
    // writer that is off says so rather than "written".
    EXPECT_EQ(AddLiToTempFi(""), dlrEmpty);
    TempFiWriOff = true;
    EXPECT_EQ(AddLiToTempFi("\"c\";"), dlrWriteOff);
    TempFiWriOff = false;
    EXPECT_EQ(WriCnt.load(), 2u);
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")), "\"a\";\r\n\"b\";\r\n");

    // A line end inside a line cannot split the record.
    ASSERT_EQ(AddLiToTempFi("\"c\r\nd\";"), dlrWritten);
    EXPECT_EQ(readBytes(temp("Log240315.tvkd")), "\"a\";\r\n\"b\";\r\n\"c  d\";\r\n");
}

TEST_F(DayLogTest, TemporaryCsvTwinAndHeldFile) {
    ASSERT_TRUE(QDir().mkpath(LogTempDir));
    ASSERT_TRUE(writeBytes(temp("Log240315.csv"), "old\r\n"));
    ASSERT_EQ(AddLiToTempFi("\"a\";"), dlrWritten);
    EXPECT_EQ(readBytes(temp("Log240315.csv")), "old\r\n\"a\";\r\n");
    EXPECT_FALSE(QFile::exists(temp("Log240315.tvkd")));

    // The holder takes the .csv because that is the file the writer falls back to here; holding
    // the .tvkd name would not stand in its way.
    plat::ExclusiveFile holder;
    ASSERT_EQ(holder.openExisting(temp("Log240315.csv")), plat::ExclusiveFile::Status::Ok);
    EXPECT_EQ(AddLiToTempFi("\"b\";"), dlrNoOpen);
    EXPECT_EQ(WriCnt.load(), 1u);  // a file that was not opened is not counted
    holder.close();

    // The temporary folder cannot be made.
    ASSERT_TRUE(writeBytes(tmp_.file("blocker"), "x"));
    // A plain file stands where the parent folder should be, so the path cannot be made. TearDown
    // restores the folder name.
    LogTempDir = tmp_.file("blocker") + "/Temp/";
    EXPECT_EQ(AddLiToTempFi("\"c\";"), dlrNoFolder);
}

TEST_F(DayLogTest, ConcurrentWritersOfOneFileLoseNothing) {
    constexpr int kPerThread = 150;
    // The failing assertion leaves only this lambda, so a thread stops at its first refused write
    // while the other goes on. Being refused would be wrong here: writers in one process are
    // expected to wait for each other.
    auto writer = [](char tag, bool temp) {
        for (int i = 0; i < kPerThread; ++i) {
            std::string line = "\"" + std::string(1, tag) + std::to_string(i) + "\";";
            int code = temp ? AddLiToTempFi(line) : AddLiToDataFi(line, EncodeDate(2024, 3, 15));
            ASSERT_EQ(code, dlrWritten);
        }
    };
    // The data file goes first, then the temporary one. Neither exists when its two threads start,
    // so they also compete to create it, and for the data file to write its header.
    for (bool toTemp : {false, true}) {
        std::thread a(writer, 'a', toTemp), b(writer, 'b', toTemp);
        a.join();
        b.join();
        std::string text = readBytes(toTemp ? temp("Log240315.tvkd") : data("Log240315.tvkd"));
        // Two threads with 150 lines each give 300 line ends. The data file has 11 more from its
        // header, 311 in all; the temporary file has no header.
        EXPECT_EQ(countIn(text, "\r\n"), static_cast<size_t>(2 * kPerThread + (toTemp ? 0 : 11)));
        // Exactly one header may be there, however the two threads met at the creation of the
        // file.
        EXPECT_EQ(countIn(text, "[LRTP:1]"), toTemp ? 0u : 1u);
        for (char tag : {'a', 'b'})
            for (int i = 0; i < kPerThread; ++i)
                EXPECT_EQ(countIn(text, "\"" + std::string(1, tag) + std::to_string(i) + "\";"), 1u);
    }
    // Four runs of 150 lines, two threads on each of the two files, make 600 counted writes.
    EXPECT_EQ(WriCnt.load(), 4u * kPerThread);
}

// A file whose last line was torn (a power loss, a full disk) or ends in garbage: the next
// record starts on a line of its own, whichever writer appends it.
TEST_F(DayLogTest, AnAppendAfterATornTailStartsOnANewLine) {
    const std::string header = DayLogHeaderText();
    // The joint completes whatever line end is there already: nothing after CR LF, a lone LF after
    // a CR, and the full pair after anything else. The garbage case has its NUL added separately,
    // because a literal would stop at it.
    struct Case {
        const char* name;
        std::string tail;    // what the file ends with before the append
        std::string joint;   // what the writer puts between the tail and the record
    } cases[] = {
        {"torn record", "\"07:15:01\";\"3\";\"31\";\"Li", "\r\n"},
        {"garbage", std::string("\"07:15:01\";\"3\";\r\n\x01\xff") + '\0' + "zz", "\r\n"},
        {"torn after CR", "\"07:15:01\";\"3\";\"31\";\r", "\n"},
        {"whole", "\"07:15:01\";\"3\";\"31\";\r\n", ""},
    };
    // The three ways into a day file. The data writers get a tail that follows a header, the
    // temporary writer the bare tail. The lambdas capture nothing, so they fit into plain function
    // pointers.
    struct Writer {
        const char* name;
        QString (*path)();
        bool headed;
        void (*append)(std::string_view line);
    } writers[] = {
        {"data", [] { return DataDayLogPath(); }, true,
         [](std::string_view line) { EXPECT_EQ(AddLiToDataFi(line, Now()), dlrWritten); }},
        {"temporary", [] { return TempDayLogPath(); }, false,
         [](std::string_view line) { EXPECT_EQ(AddLiToTempFi(line), dlrWritten); }},
        {"day text", [] { return DataDayLogPath(); }, true,
         [](std::string_view line) {
             QString name = TodayDayLogName();
             int64_t size = -1;
             EXPECT_EQ(AddStrToDayFi(LogDataDir, name, std::string(line) + "\r\n", size), dlrWritten);
         }},
    };
    const std::string record = "\"07:15:02\";\"3\";\"31\";\"Lis 1\";";
    for (const Writer& w : writers)
        for (const Case& c : cases) {
            QDir().mkpath(LogDataDir);
            QDir().mkpath(LogTempDir);
            const std::string before = (w.headed ? header : std::string()) + c.tail;
            ASSERT_TRUE(writeBytes(w.path(), before));
            w.append(record);
            const std::string after = readBytes(w.path());
            // The torn bytes must stay as they were: the writer only adds and does not trim or
            // repair what is there.
            EXPECT_EQ(after.substr(0, before.size()), before) << w.name << ", " << c.name;
            // The smaller of the two lengths keeps substr within the text if the file came out
            // shorter than before, so the test reports a difference instead of throwing.
            EXPECT_EQ(after.substr(std::min(before.size(), after.size())), c.joint + record + "\r\n")
                << w.name << ", " << c.name;
            // The data and day text writers share one path, so the file is removed after each
            // pass.
            QFile::remove(w.path());
        }
}

TEST_F(DayLogTest, LastLogLinesAreTheLastTwoCompleteLines) {
    const std::string l60(58, 'x');  // with CR LF: 60 bytes a line
    std::string five;
    // The digit replaces the first of the 58 letters, so each line is 58 characters plus CR LF,
    // and the last two lines start at 300 - 120 = 180.
    for (char c : {'1', '2', '3', '4', '5'}) five += c + l60.substr(1) + "\r\n";
    ASSERT_EQ(five.size(), 300u);
    const std::string last2 = five.substr(180);

    std::string big;
    for (int i = 0; i < 40; ++i) big += "line " + std::to_string(i) + " ........................\r\n";
    const std::string bigLast2 = big.substr(big.rfind("\r\n", big.rfind("\r\n", big.size() - 3) - 1) + 2);

    struct Case {
        const char* what;
        std::string content;
        int64_t size;  // -2: the whole file
        std::string want;
    } cases[] = {
        {"five lines of 300 bytes", five, -2, last2},
        {"size before the end", five, 240, five.substr(120, 120)},
        {"unterminated tail kept", five + "tail", -2, five.substr(180) + "tail"},
        {"block cut inside a line", big, -2, bigLast2},
        {"two lines only: the first is cut", "ab\r\ncd\r\n", -2, "cd\r\n"},
        {"no CR LF", "no line end", -2, ""},
        {"LF alone is no line end", "a\nb\nc\n", -2, ""},
        {"size 0", five, 0, ""},
        {"size past the end: short read", five, 400, ""},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeBytes(tmp_.file("f.tvkd"), c.content));
        plat::ExclusiveFile f;
        ASSERT_EQ(f.openExisting(tmp_.file("f.tvkd"), false), plat::ExclusiveFile::Status::Ok);
        int64_t size = c.size == -2 ? f.size() : c.size;
        EXPECT_EQ(GetLastLogLines(f, size), c.want) << c.what;
    }
}

TEST_F(DayLogTest, ResultCodeTexts) {
    struct Case {
        int code;
        const char* utf8;
    } cases[] = {
        {0, ""},
        {1, ""},
        {2, "Pozor - Nelze vytvořit složku - "},
        {3, "Pozor - Nelze vytvořit nový soubor - "},
        {4, "Pozor - Nelze otevřít soubor - "},
        {5, "Pozor - Nelze zistit velikost souboru - "},
        {6, "Pozor - Nelze zapsat do souboru - "},
        {7, "Pozor - Nelze potvrdit zápis do souboru - "},
        {8, "Error - "},
        {9, ""},
    };
    // Codes 2 to 8 give an opening text to which the caller can add the file's name; 0, 1 and the
    // unknown 9 give an empty one. The texts are 8-bit, hence cp().
    for (const auto& c : cases) EXPECT_EQ(DayLogResultText(c.code), cp(c.utf8)) << c.code;
}
