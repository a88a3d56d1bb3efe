// Reading day logs: names and dates of day files, the block reader that hands out whole lines
// only, the values of a record line, the activity lines shared with the configuration editor,
// and the plain text-file append.
#include "common/uLogFiles.h"
#include "common/uSumArrGlob.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/ExclusiveFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using testsupport::cp;
using testsupport::readBytes;
using testsupport::writeBytes;

namespace {

// ---- Names and dates ----

TEST(DayFileNamesTest, DatesOfNames) {
    // The three functions differ in strictness. TryFiNameToDate needs a real date but tolerates a
    // longer name, FiNameToDate also wants the exact length, and FiNameToDateStr only rearranges
    // the characters, so month 13 comes out as "15.13.2024".
    struct Case {
        const char* name;
        bool tryOk;
        TDateTime tryDate;
        TDateTime date;      // FiNameToDate
        const char* dateStr; // FiNameToDateStr
    } cases[] = {
        {"Log240315.tvkd", true, EncodeDate(2024, 3, 15), EncodeDate(2024, 3, 15), "15.3.2024"},
        {"Log240305.csv", true, EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 5), "5.3.2024"},
        {"Log241315.tvkd", false, 0, 0, "15.13.2024"},         // month 13
        {"Log240230.tvkd", false, 0, 0, "30.2.2024"},          // no such day
        {"Log240315.tvkd.bak", true, EncodeDate(2024, 3, 15), 0, "15.3.2024"},  // FiNameToDate wants the exact length
        {"Log2403", false, 0, 0, ""},
        {"LogXX0315.tvkd", false, 0, 0, "15.3.20XX"},
    };
    for (const auto& c : cases) {
        // An impossible start value shows that a failed call sets the result to 0 and does not
        // leave it alone.
        TDateTime d = -5;
        EXPECT_EQ(TryFiNameToDate(c.name, d), c.tryOk) << c.name;
        EXPECT_EQ(d, c.tryDate) << c.name;
        EXPECT_EQ(FiNameToDate(c.name), c.date) << c.name;
        EXPECT_EQ(FiNameToDateStr(c.name), c.dateStr) << c.name;
    }
    EXPECT_EQ(FiNameToDayName("Log241315.tvkd"), "!?> Log241315.tvkd <?!");
    // The day name comes from the format settings, so the language is fixed before asking for it.
    plat::SetDefaultFormatSettings(plat::FormatSettings::Czech());
    EXPECT_EQ(FiNameToDayName("Log240315.tvkd"), QString::fromUtf8("pátek"));

    // Half past midnight on 1 March of a leap year: yesterday has to be 29 February, across both
    // the month and the day boundary.
    plat::ManualClock clock(EncodeDateTime(2024, 3, 1, 0, 30, 0, 0));
    plat::ScopedClock scoped(clock);
    EXPECT_EQ(YesterdayDayLogName(), "Log240229.tvkd");
    EXPECT_EQ(YesterdayCsvLogName(), "Log240229.csv");
}

// ---- Block reader ----

class DayFileReaderTest : public ::testing::Test {
protected:
    // Must stay above path_, whose initializer uses it; members are initialized in order of
    // declaration.
    testsupport::TempDir tmp_;
    QString path_ = tmp_.file("Log240315.tvkd");

    // Every block the reader hands out, and its final step.
    std::vector<std::string> readAll(TDayFileReader& r, TDayFileReader::Step& last) {
        // Reads until a step other than Block, and hands that step back so the caller can tell End
        // from Missing.
        std::vector<std::string> blocks;
        AnsiString b;
        while ((last = r.next(b)) == TDayFileReader::Step::Block) blocks.push_back(b);
        return blocks;
    }
};

TEST_F(DayFileReaderTest, BlocksEndAfterWholeLinesAndLinesAcrossTheBoundaryStayWhole) {
    // Lines of 1000 bytes: the first block of 65535 bytes ends in the middle of line 66.
    std::string text;
    for (int i = 0; i < 200; ++i) {
        std::string line = "\"" + std::to_string(i) + "\";";
        // 998 characters plus CR and LF make exactly 1000 bytes for each line.
        line.resize(998, 'x');
        text += line + "\r\n";
    }
    ASSERT_TRUE(writeBytes(path_, text));
    TDayFileReader r(path_);
    TDayFileReader::Step last;
    auto blocks = readAll(r, last);
    EXPECT_EQ(last, TDayFileReader::Step::End);
    // A block of at most 65535 bytes holds 65 whole lines, or 65000 bytes, so 200000 bytes need at
    // least four.
    ASSERT_GE(blocks.size(), 4u);
    std::string joined;
    for (const auto& b : blocks) {
        EXPECT_LE(b.size(), 65535u);
        EXPECT_EQ(b.substr(b.size() - 2), "\r\n");
        joined += b;
    }
    // The joined blocks equal the file, so the part cut off at one block's end was read again for
    // the next and nothing came twice.
    EXPECT_EQ(joined, text);
    EXPECT_EQ(r.percent(), 100);

    int lines = 0;
    // Each line arrives with its CR but without the LF, which makes 999 of its 1000 bytes; the LF
    // left over counts as an empty line and is skipped.
    for (const auto& b : blocks) ForEachDayLogLine(b, [&](std::string_view l) { lines += l.size() == 999 ? 1 : 0; });
    EXPECT_EQ(lines, 200);
}

TEST_F(DayFileReaderTest, AHalfAppendedLastLineAndBytesAddedAfterTheFirstOpenWait) {
    ASSERT_TRUE(writeBytes(path_, "\"a\";\r\n\"b\";\r\n\"half"));
    // The size is fixed by the first call of next, and the unfinished last line is held back
    // because it has no line end yet.
    TDayFileReader r(path_);
    AnsiString b;
    ASSERT_EQ(r.next(b), TDayFileReader::Step::Block);
    EXPECT_EQ(b, "\"a\";\r\n\"b\";\r\n");
    // The writer finishes the line and appends more; this read keeps to the size it saw first.
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\";\r\n\"c\";\r\n");
    f.close();
    // The line is complete on disk by now but lies beyond the size seen first, so this reader ends
    // and empties the block. A new reader picks it up.
    EXPECT_EQ(r.next(b), TDayFileReader::Step::End);
    EXPECT_TRUE(b.empty());

    TDayFileReader again(path_);
    ASSERT_EQ(again.next(b), TDayFileReader::Step::Block);
    EXPECT_EQ(b, "\"a\";\r\n\"b\";\r\n\"half\";\r\n\"c\";\r\n");
}

TEST_F(DayFileReaderTest, MissingEmptyAndVanishingFiles) {
    AnsiString b;
    TDayFileReader none(tmp_.file("Log240316.tvkd"));
    EXPECT_EQ(none.next(b), TDayFileReader::Step::Missing);

    ASSERT_TRUE(writeBytes(path_, ""));
    TDayFileReader empty(path_);
    // An empty file is an ordinary end, not a missing one, and its progress stays at 0.
    EXPECT_EQ(empty.next(b), TDayFileReader::Step::End);
    EXPECT_EQ(empty.percent(), 0);

    // No line end falls within the first 65535 of these 70002 bytes, so there is no whole line to
    // stop at.
    std::string big(70000, 'x');
    big += "\r\n";
    ASSERT_TRUE(writeBytes(path_, big));
    TDayFileReader r(path_);
    // A line longer than a block comes out cut, so that reading moves on.
    ASSERT_EQ(r.next(b), TDayFileReader::Step::Block);
    EXPECT_EQ(b.size(), 65535u);
    QFile::remove(path_);
    // A file can disappear between two calls, so a caller has to expect Missing even after it has
    // received blocks.
    EXPECT_EQ(r.next(b), TDayFileReader::Step::Missing);
}

TEST(DayLogLinesTest, LinesEndAtCrOrLfAndEmptyLinesAreSkipped) {
    std::vector<std::string> lines;
    // Each line keeps the first character of its line end, and a last line without one is still
    // delivered.
    ForEachDayLogLine("\r\n[a];\r\n\r\n\"b\";\n\"c\";\r\"tail", [&](std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(lines, (std::vector<std::string>{"[a];\r", "\"b\";\n", "\"c\";\r", "\"tail"}));
}

TEST(DayLogLinesTest, ValuesOfARecordLine) {
    struct Case {
        const char* what;
        const char* line;
        std::vector<std::string> values;
    } cases[] = {
        {"plain", "\"07:15:02\";\"2\";\"0F\";\"Lis 3\";\r\n", {"07:15:02", "2", "0F", "Lis 3"}},
        {"a value holding ';' stays one value", "\"07:16:00\";\"7\";\"1\";\"a;b\";\"c\";", {"07:16:00", "7", "1", "a;b", "c"}},
        {"empty value as written", "\"x\";\"-!-\";", {"x", "-!-"}},
        {"a lone quote ends the line", "\"x\";\"y", {"x"}},
        {"no quotes", "abc;def", {}},
        {"the last value without ';'", "\"x\";\"y\"", {"x", "y"}},
    };
    // A line longer than the fast path takes.
    const std::string longValue(1100, 'x');
    // The usual rules have to hold here too: "a;b" stays one value, and the last one, whose quote
    // is never closed, is dropped.
    const std::string longLine = "\"07:00:00\";\"" + longValue + "\";\"a;b\";\"c";
    std::vector<std::string> longGot;
    ForEachDayLogValue(longLine, [&](int, std::string_view v) { longGot.emplace_back(v); });
    EXPECT_EQ(longGot, (std::vector<std::string>{"07:00:00", longValue, "a;b"}));
    for (const auto& c : cases) {
        std::vector<std::string> got;
        ForEachDayLogValue(c.line, [&](int i, std::string_view v) {
            // The index starts at 0 and rises without gaps, so it always equals the number of
            // values received so far.
            EXPECT_EQ(i, static_cast<int>(got.size()));
            got.emplace_back(v);
        });
        EXPECT_EQ(got, c.values) << c.what;
    }
}

TEST(DayLogLinesTest, TimeValues) {
    struct Case {
        const char* v;
        int h, m, s;
    } cases[] = {
        {"12:05:07", 12, 5, 7}, {"x:05:07", -100, 5, 7}, {"12:y:07", 12, -1, 7},
        {"12:05", 12, 255, 255}, {"1205", 255, 255, 255}, {"12:05:", 12, 5, -1},
    };
    for (const auto& c : cases) {
        // 255 shows which parts were left untouched. An unreadable hour gives -100, an unreadable
        // or empty minute or second gives -1, and a part without its colon keeps the caller's
        // value; "1205" therefore changes nothing.
        int h = 255, m = 255, s = 255;
        DayLogTimeParse(c.v, h, m, s);
        EXPECT_EQ((std::array<int, 3>{h, m, s}), (std::array<int, 3>{c.h, c.m, c.s})) << c.v;
    }
}

// ---- Activity lines and runs ----

TRecTypeLi headerTypes() {
    // Builds the record types from the program's own header text, line by line, in the way a
    // reader learns them from the top of a data file.
    TRecTypeLi list;
    const AnsiString& head = DayLogHeaderText();
    ForEachDayLogLine(head, [&](std::string_view l) { RecTypeLiAddStr(list, l); });
    return list;
}

// One record is reused for all three calls, so each call must also clear what the one before left
// in it.
TEST(ActivityLinesTest, OnlyActivityRecordsGetTheirFields) {
    const TRecTypeLi types = headerTypes();
    TTvkdActRecLi r;
    TvkdLine_To_ActRecLi(types, "\"07:15:02\";\"2\";\"0F\";\"Lis 3\";\"" + cp("Seřízení") +
                                    "\";\"1\";\"S;123\";\"Begin\";\"17\";\"-1\";\r\n",
                         r);
    EXPECT_EQ(r.L_LrtNdx, 2);
    EXPECT_EQ((std::array<int, 3>{r.L_Hour, r.L_Min, r.L_Sec}), (std::array<int, 3>{7, 15, 2}));
    EXPECT_EQ(r.L_TvkName, "Lis 3");
    EXPECT_EQ(r.L_ActName, cp("Seřízení"));
    EXPECT_EQ(r.L_BarSig, 1);
    // The semicolon inside the quotes belongs to the value and does not shift the fields after it.
    EXPECT_EQ(r.L_BarCode, "S;123");
    EXPECT_EQ(r.L_BarStat, "Begin");
    EXPECT_EQ(r.L_ActID, 17);

    TvkdLine_To_ActRecLi(types, "\"07:15:10\";\"3\";\"31\";\"Lis 3\";\"G\";\"1.2.3.4\";\"1\";\"2\";\"1\";", r);
    // Another record type still gets its type code, but its index is -1 and the name from the
    // previous line is gone.
    EXPECT_EQ(r.L_LrtNdx, -1);
    EXPECT_EQ(r.L_RTP, "3");
    EXPECT_TRUE(r.L_TvkName.empty());
    // Without a header the activity record gives its time and codes only.
    TvkdLine_To_ActRecLi({}, "\"07:15:02\";\"2\";\"0F\";\"Lis 3\";\"A\";\"1\";\"S\";\"End\";\"17\";\"0\";", r);
    EXPECT_EQ(r.L_LrtNdx, -1);
    // With no type list the fields cannot be assigned, so they keep their unset values: -1 for the
    // ID and -10 for the signal.
    EXPECT_EQ(r.L_ActID, -1);
    EXPECT_EQ(r.L_BarSig, -10);
}

TBarActEventRec ev(double minute, const char* tvk, const char* act, const char* state) {
    TBarActEventRec e;
    // Times count in days, so a minute is 1/1440. The whole number only fixes some common day.
    e.B_DT = 45000.0 + minute / 1440.0;
    e.B_TvkName = tvk;
    e.B_ActName = act;
    e.B_BarStat = state;
    return e;
}

TEST(ActivityLinesTest, RunsFromEvents) {
    const TAct_Events events = {
        ev(1, "L1", "B", "End"),       // an end before any begin changes nothing
        ev(2, "L1", "A", "Begin"), ev(3, "L1", "A", "Begin"), ev(4, "L2", "A", "Begin"),
        ev(5, "L1", "M", "Mark"),      // marks the latest open run of L1
        ev(6, "L1", "A", "End"),       // closes both runs of A on L1, not L2's
        ev(7, "L1", "M", "End"),       // ends the mark
        ev(8, "L1", "A", "begin"),     // states compare exactly
    };
    TActToTvkArr runs;
    ActRunsFromEvents(events, runs);
    // The three exact Begin events open three runs, in event order; the lower-case one opens none.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].C_EndTime, events[5].B_DT);
    EXPECT_EQ(runs[1].C_EndTime, events[5].B_DT);
    // The run on L2 never gets an End of its own, and -1 stands for a run still open.
    EXPECT_EQ(runs[2].C_EndTime, -1.0);
    EXPECT_TRUE(runs[1].C_MarkActName.empty()) << "marks only when asked for";

    // The second call replaces the earlier runs; if it added to them, runs[1] would still be the
    // old one without a mark.
    ActRunsFromEvents(events, runs, true);
    EXPECT_TRUE(runs[0].C_MarkActName.empty());
    EXPECT_EQ(runs[1].C_MarkActName, "M");
    EXPECT_EQ(runs[1].C_MarkTime, events[4].B_DT);
    // The mark ends at minute 7, after its run was closed at minute 6, so a closed run can still
    // have its mark completed.
    EXPECT_EQ(runs[1].C_MarkEnd, events[6].B_DT);
}

// ---- Plain text files ----

TEST(TextFileTest, AppendCompletesLineEndsAndReportsItsResult) {
    testsupport::TempDir tmp;
    // Neither folder of this path exists yet, so the first real append has to create them.
    const QString path = tmp.file("sub/dir/AlertsLog.txt");
    EXPECT_EQ(AddStrToFile(path, ""), dlrEmpty);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(AddStrToFile(path, "\ra\rb\r\nc\r"), dlrWritten);
    EXPECT_EQ(AddStrToFile(path, "d\r"), dlrWritten);
    // A CR that ends a text gets its missing LF, an existing CR LF is not doubled, and a CR at the
    // very start stays alone.
    EXPECT_EQ(readBytes(path), "\ra\r\nb\r\nc\r\nd\r\n");

    // Something in the way of the file: the open fails and says so.
    ASSERT_TRUE(QDir().mkpath(tmp.file("busy.txt")));
    EXPECT_EQ(AddStrToFile(tmp.file("busy.txt"), "x"), dlrNoOpen);
}

}  // namespace
