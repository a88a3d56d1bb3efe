// Day files and rows of table `log` into the hour slots of the day model: what each record
// type does, the hour ranges and when they are read again, and the activity settings.
#include "common/udmDbAdoGlob.h"
#include "platform/IniFile.h"
#include "reporting/data/uDayArr.h"
#include "reporting/data/uDayLogParse.h"
#include "reporting/data/uWebThread.h"
#include "tests/reporting/data/DayTestSupport.h"
#include "tests/reporting/data/DbTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <unistd.h>

using namespace daytest;
using testsupport::cp;

namespace {

// Base for the record and day-file tests, and for the database tests further down. The settings
// lists have to be filled before feed runs, because an hour record copies its settings at the
// moment it is created.
class DayArrTest : public DayModelTest {
protected:
    // Parses the lines against the collector's header and puts each into the model as a
    // record of the selected day's file.
    void feed(const std::vector<AnsiString>& lines, const QString& file = "Log240314.tvkd") {
        // The column types come from the header, so the lines have to match its layout. Nothing
        // here checks the result of CsvLineToRecLi; a record that does not fit the model is
        // expected to be dropped by CsvRecToDayArr.
        TRecTypeLi types = headerTypes();
        // Activity events take their day from this date: Log240314 with a record at 06:05:10 gives
        // an event on 2024-03-14 at 06:05:10.
        TDateTime date = 0;
        TryFiNameToDate(file, date);
        for (const auto& l : lines) {
            TCsvRecLi r;
            CsvLineToRecLi(types, l, 0, r);
            CsvRecToDayArr(file, r, events_, date);
        }
    }
    // Collects over all feed calls of one test. The test framework builds a new fixture object for
    // each test, so it starts empty.
    TAct_Events events_;
};

// TvkHodRecNdx finds or creates the record of a name within one hour and returns its index. An
// empty name or "-" gives -1 and must leave the hour's list untouched.
TEST_F(DayArrTest, HourRecordsByName) {
    EXPECT_EQ(TvkHodRecNdx(5, "-", "G", "", -1, false), -1);
    EXPECT_EQ(TvkHodRecNdx(5, "", "G", "", -1, false), -1);
    EXPECT_TRUE(aTvk_Hod[5].empty());
    DaySet.NoteColorStat = 65;
    const int a = TvkHodRecNdx(5, "Lis 1", "G", "10.0.0.1", 10001, false);
    // The name alone is the key: another group, address or flag still finds the first record
    // instead of adding a second one.
    EXPECT_EQ(TvkHodRecNdx(5, "Lis 1", "other", "", -1, true), a);
    ASSERT_EQ(aTvk_Hod[5].size(), 1u);
    // Refers into the hour's list, so it is read only before the call for "Lis 2" below, which
    // adds an element and may move the others.
    const TTvk_H_ourSumRec& r = aTvk_Hod[5][0];
    EXPECT_EQ(r.H_WrShiftNo, (std::array<int32_t, 4>{0, 30, 30, 30}));
    EXPECT_EQ(r.H_ShiftRedPerc, 65) << "without settings: NoteColorStat";
    // -1 stands for a name without a settings entry; a 0 or 1 here comes from such an entry.
    EXPECT_EQ(r.H_ColorSwSet, -1);
    // Start values differ by array: -1.0 is a minute without a count, which is not the same as a
    // count of 0, and 255 is a second without a known state.
    EXPECT_EQ(r.H_In1CntMinR[59], -1.0);
    EXPECT_EQ(r.H_In2StatSec[59][59], 255);
    // The later of two settings entries of a name counts.
    aTvk_Set.push_back(DefaultTvkSettings("Lis 2"));
    // Differs from the first entry in every field checked below, so taking the wrong one of the
    // two would show in each of them.
    TTvk_S_etDayRec later = DefaultTvkSettings("Lis 2");
    later.S_ColorSw = 1;
    later.S_ShiftRedPerc = 70;
    later.S_WrShiftNo = {0, 10, 20, 40};
    aTvk_Set.push_back(later);
    const TTvk_H_ourSumRec& l2 = aTvk_Hod[5][static_cast<size_t>(TvkHodRecNdx(5, "Lis 2", "", "", -1, false))];
    EXPECT_EQ(l2.H_ColorSwSet, 1);
    EXPECT_EQ(l2.H_ShiftRedPerc, 70);
    EXPECT_EQ(l2.H_WrShiftNo, (std::array<int32_t, 4>{0, 10, 20, 40}));
}

TEST_F(DayArrTest, InputRecordsFillTheMinutesOfTheirHour) {
    // The multiplier is given to "Lis 2" only, so the same count of 4 becomes 4 * 2.5 = 10 there,
    // while "Lis 1" adds its counts unscaled.
    TTvk_S_etDayRec s = DefaultTvkSettings("Lis 2");
    s.S_In1multi = 2.5;
    aTvk_Set.push_back(s);
    feed({
        inputLine("Lis 1", 0x60, 1, "4", 7, 10), inputLine("Lis 1", 0x60, 1, "3", 7, 10),  // counts of one minute add
        inputLine("Lis 2", 0x60, 1, "4", 7, 10),                                           // by the multiplier
        inputLine("Lis 1", 0x31, 1, "1", 7, 11),
        inputLine("Lis 1", 0x31, 2, "1", 7, 12), inputLine("Lis 1", 0x31, 2, "0", 7, 13),
        inputLine("Lis 1", 0x60, 2, "5", 7, 14), inputLine("Lis 1", 0x60, 2, "2", 7, 14),
        inputLine("Lis 1", 0x60, 3, "2", 7, 15), inputLine("Lis 1", 0x60, 3, "300", 7, 16),
        inputLine("Lis 1", 0x31, 3, "1", 7, 17), inputLine("Lis 1", 0x31, 3, "0", 7, 18),
        connLine("Lis 1", "06", 7, 19), connLine("Lis 1", "01", 7, 20),
        noteLine("Lis 1", cp("Pozn; č. 1"), 7, 21),
    });
    TTvk_H_ourSumRec& r = hod(7, "Lis 1");
    // The count and connection records set the general, data and error marks of the hour. The
    // configuration mark stays off because no settings record is among the lines.
    EXPECT_TRUE(r.H_AnyLogLi && r.H_AnyLogDataLi && r.H_AnyLogErrLi);
    EXPECT_FALSE(r.H_AnyLogCfgLi);
    EXPECT_EQ(r.H_GroupName, "G");
    // 4 + 3 from the two records of 07:10. The first count has to replace the start value -1.0
    // rather than add to it, or the sum would be 6.
    EXPECT_EQ(r.H_In1CntMinR[10], 7.0);
    EXPECT_EQ(hod(7, "Lis 2").H_In1CntMinR[10], 10.0);
    EXPECT_EQ(r.H_In1SttMin[11], 1);
    // A count record leaves the state of input 1 alone, so minute 10 keeps 255, the mark for no
    // state, while minute 11 holds the plain 1 from its state record.
    EXPECT_EQ(r.H_In1SttMin[10], 255);
    // In the minute array of input 2 the value 255 means on and 0 means off. The per-second array
    // of the same input stores 1 and 0 and keeps 255 for unknown, so the two must not be compared
    // directly.
    EXPECT_EQ(r.H_In2StatMin[12], 255);
    EXPECT_EQ(r.H_In2StatMin[13], 0);
    EXPECT_EQ(r.H_In2CntMinY[14], 7);
    // A count of alarms also switches the alarm state of its minute on, as does the state record
    // at minute 17.
    EXPECT_EQ(r.H_In3AlarmCnt[15], 2);
    EXPECT_EQ(r.H_In3AlarmStt[15], 255);
    EXPECT_EQ(r.H_In3AlarmCnt[16], 255) << "a count above 255 counts as 255";
    EXPECT_EQ(r.H_In3AlarmStt[17], 255);
    EXPECT_EQ(r.H_In3AlarmStt[18], 0);
    // Any input record proves the connection in its minute. The connection record "06" at minute
    // 19 does the opposite: no connection, and an error.
    EXPECT_EQ(r.H_InXConOk[10], 255);
    EXPECT_EQ(r.H_InXConOk[19], 0);
    EXPECT_EQ(r.H_InXError[19], 255);
    EXPECT_EQ(r.H_InXError[20], 0) << "01 is no connection error";
    ASSERT_EQ(r.H_NoteList.size(), 1u);
    EXPECT_EQ(r.H_NoteList[0].N_Txt, cp("Pozn; č. 1"));
    // The stamp shows the 15th although feed passes the file name of the 14th, so a note does not
    // take its day from the date parsed out of that name, as activity events do.
    EXPECT_EQ(r.H_NoteList[0].N_DaTi, "2024-03-15 07:21:00");
}

TEST_F(DayArrTest, AbsentCountsAddNothing) {
    // "-!-" is how the collector writes a count it does not have; it reads as -1.
    feed({
        inputLine("Lis 1", 0x60, 3, "", 8, 0),   // would be 255 alarms
        inputLine("Lis 1", 0x60, 1, "5", 8, 1), inputLine("Lis 1", 0x60, 1, "", 8, 1),
        inputLine("Lis 1", 0x60, 2, "4", 8, 2), inputLine("Lis 1", 0x60, 2, "", 8, 2),
        inputLine("Lis 1", 0x60, 1, "", 8, 3),
    });
    TTvk_H_ourSumRec& r = hod(8, "Lis 1");
    // Stored in a byte, -1 would turn into 255, so the absent value has to be caught before the
    // conversion. The alarm state must stay off too.
    EXPECT_EQ(r.H_In3AlarmCnt[0], 0);
    EXPECT_EQ(r.H_In3AlarmStt[0], 0);
    EXPECT_EQ(r.H_InXConOk[0], 255) << "the record still shows the connection";
    // Adding the -1 would give 4. The result must not depend on whether the absent count comes
    // before or after a real one.
    EXPECT_EQ(r.H_In1CntMinR[1], 5.0);
    EXPECT_EQ(r.H_In2CntMinY[2], 4);
    // A minute with nothing but an absent count stays at -1.0, so it remains distinguishable from
    // a minute that counted zero pieces.
    EXPECT_EQ(r.H_In1CntMinR[3], -1.0);
}

// A change writes the old state into the second before it and the new state into its own second.
// At second 30 that is 0 at 29 and 1 at 30, with 28 and 31 still 255. At second 0 there is no
// earlier second in the minute, so only the new state is stored.
TEST_F(DayArrTest, InputTwoChangesSetTheSecondsAroundThem) {
    struct Case {
        int sec;
        std::vector<std::pair<int, int>> seconds;  // second, state
    } cases[] = {
        {0, {{0, 1}, {1, 255}}},
        {30, {{29, 0}, {30, 1}, {31, 255}, {28, 255}}},
        {59, {{59, 0}, {58, 255}}},  // only the old state
    };
    // Gives each case a minute of its own, so that the seconds written by one case cannot be
    // mistaken for those of the next.
    int m = 0;
    for (const auto& c : cases) {
        // The two extra records share the minute but lie at seconds 40 and 45, away from the
        // seconds checked: one is for input 1, the other has the same state before and after.
        feed({changeLine("Lis 1", 2, false, true, 9, m, c.sec), changeLine("Lis 1", 1, false, true, 9, m, 40),
              changeLine("Lis 1", 2, true, true, 9, m, 45)});
        for (auto [s, state] : c.seconds) EXPECT_EQ(hod(9, "Lis 1").H_In2StatSec[m][s], state) << c.sec << "/" << s;
        ++m;
    }
    EXPECT_FALSE(hod(9, "Lis 1").H_AnyLogLi) << "input changes alone do not mark the hour";
}

TEST_F(DayArrTest, SettingsRecordsAndActivityStarts) {
    // Set before the first record of the hour, with values opposite to those of the settings
    // record below. What ends up in the hour then tells which source supplied it.
    aTvk_Set.push_back(DefaultTvkSettings("Lis 1"));
    aTvk_Set.back().S_ColorSw = 0;
    aTvk_Set.back().S_ShiftRedPerc = 70;
    // Each activity settings record follows its bar code with the same activity and time, and that
    // pairing is what fills the entry the start has opened. The order of the lines therefore
    // matters.
    feed({
        modSetLine("Lis 1", 1, 1, 6, 0, 45, 25, 400),
        barLine("Lis 1", "A", "Begin", 11, 6, 5, 10), actSetLine("A", 6, 5, 10, 33),
        barLine("Lis 1", "A", "Begin", 12, 6, 6, 10), actSetLine("A", 6, 6, 10, 34),
        actSetLine("A", 6, 6, 11, 99),  // a second settings record leaves the start as it was
        barLine("Lis 1", "B", "End", 13, 6, 7, 10, "4"),
        barLine("Lis 1", "B", "End", 13, 6, 7, 99),  // no time of day: counted, no event
    });
    TTvk_H_ourSumRec& r = hod(6, "Lis 1");
    EXPECT_TRUE(r.H_AnyLogCfgLi);
    EXPECT_EQ(r.H_ColorSw, 1);
    EXPECT_TRUE(r.H_MinOrCycl);
    EXPECT_EQ(r.H_WrShiftNo[2], 25);
    // The settings record in the log wins over the 70 copied from the settings entry, while
    // H_ColorSwSet below keeps the entry's own value beside the logged H_ColorSw of 1.
    EXPECT_EQ(r.H_ShiftRedPerc, 45);
    EXPECT_EQ(r.H_Shift100perc[3], 400);
    EXPECT_EQ(r.H_ColorSwSet, 0) << "from the settings entry";
    EXPECT_EQ(hod(6, "Lis 1").H_ActBarCnt[5], 1);
    // Both End records count in minute 7, including the one with second 99. That is why the bar
    // list has four elements but only three events follow.
    EXPECT_EQ(r.H_ActBarCnt[7], 2);
    ASSERT_EQ(r.H_ActBarList.size(), 4u);
    EXPECT_EQ(r.H_ActBarList[2].B_BarCount, 4);

    ASSERT_EQ(events_.size(), 3u);
    EXPECT_EQ(events_[0].B_DT, EncodeDateTime(2024, 3, 14, 6, 5, 10, 0));
    EXPECT_EQ(events_[0].B_ActID, 11);
    EXPECT_EQ(events_[2].B_BarStat, "End");
    // Only starts open a settings entry: two Begin records give two entries, and the End records
    // add none.
    ASSERT_EQ(aBarActSet.size(), 2u);
    EXPECT_TRUE(aBarActSet[0].S_ReadOk);
    EXPECT_EQ(aBarActSet[0].S_ActRedPerc, 33);
    // 34 and not 99: once an entry has been read, a later settings record for the same activity is
    // ignored.
    EXPECT_EQ(aBarActSet[1].S_ActRedPerc, 34);
    EXPECT_TRUE(aBarActSet[1].S_ActInsSw && aBarActSet[1].S_MinOrCycl);
}

TEST_F(DayArrTest, RecordsOutsideTheModelOrTheUserRestrictionAreDropped) {
    // The restriction takes Unicode names while the records carry the bytes made by cp(), so the
    // accented letter checks that both sides are brought to the same encoding before they are
    // compared.
    UserRestrSet(true, {QString::fromUtf8("Lis č. 1")});
    // Besides the name that is not allowed, the lines hold a minute of 60 and record types that
    // have no place in the hour model. None of these may add an hour record.
    feed({
        inputLine(cp("Lis č. 1"), 0x60, 1, "1", 7, 0), inputLine("Lis 2", 0x60, 1, "1", 7, 0),
        "\"07:60:00\";\"3\";\"60\";\"" + cp("Lis č. 1") + "\";\"G\";\"x\";\"1\";\"1\";\"1\";",
        barLine(cp("Lis č. 1"), "A", "Begin", 1, 7, 2, 0), actSetLine("A", 7, 2, 0),  // settings carry no workplace
        "\"07:03:00\";\"5\";\"1\";\"Evt\";\"t\";", runLine(cp("Lis č. 1"), "A", 1, 7, 4),
    });
    ASSERT_EQ(aTvk_Hod[7].size(), 1u);
    EXPECT_EQ(aTvk_Hod[7][0].H_TvkName, cp("Lis č. 1"));
    // The allowed Begin record opens an entry, but its settings record is dropped under the
    // restriction because it names no workplace to check. The entry is kept with S_ReadOk false.
    ASSERT_EQ(aBarActSet.size(), 1u);
    EXPECT_FALSE(aBarActSet[0].S_ReadOk);
    // While the restriction is on, a record without a name is refused; once it is off, every name
    // passes, even an empty one.
    EXPECT_FALSE(TvkNameAllowed(""));
    UserRestrSet(false, {});
    EXPECT_TRUE(TvkNameAllowed(""));
}

// ---- Day files ----

TEST_F(DayArrTest, RangesAreReadAgainOnlyWhenTheyMust) {
    dayFile("Log240314.tvkd", {inputLine("Lis 1", 0x60, 1, "1", 23, 0), noteLine("Lis 1", "n", 23, 5)});
    dayFile("Log240315.tvkd", {inputLine("Lis 1", 0x60, 1, "2", 8, 0)});
    TAct_Events ev;
    // Any negative day number means the range before the selected day. The -3 here and the -1
    // below address the same range, and 23:00 lands in slot -1 either way.
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240314.tvkd", -3, ev));
    EXPECT_TRUE(DayRangeLoaded[0]);
    EXPECT_EQ(hod(-1, "Lis 1").H_In1CntMinR[0], 1.0) << "23:00 of the day before is slot -1";
    EXPECT_EQ(hod(-1, "Lis 1").H_NoteList.size(), 1u);
    // The evaluation rewrites the minutes it works on; the file changes meanwhile.
    hod(-1, "Lis 1").H_In1CntMinR[0] = 42;
    // Three values tell the outcomes apart: 1 was read first, 42 stands for a change by the
    // evaluation, and 7 is what a new read would bring.
    dayFile("Log240314.tvkd", {inputLine("Lis 1", 0x60, 1, "7", 23, 0)});

    // False means that nothing was read. The range still has to be put back to its state after
    // reading, since the evaluation would otherwise work on minutes it has already changed.
    EXPECT_FALSE(DayFiToArr(LogDataDir, "Log240314.tvkd", -1, ev)) << "the same neighbour is kept";
    EXPECT_EQ(hod(-1, "Lis 1").H_In1CntMinR[0], 1.0) << "not read again, and back as it was read";
    // Restoring must not add the note a second time.
    EXPECT_EQ(hod(-1, "Lis 1").H_NoteList.size(), 1u);
    // Forces the read even though name and range are unchanged, which is the only way here for the
    // new content of a neighbouring day to get in.
    DayFiForceReload = true;
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240314.tvkd", -1, ev));
    EXPECT_EQ(hod(-1, "Lis 1").H_In1CntMinR[0], 7.0);

    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240315.tvkd", 0, ev));
    hod(8, "Lis 1").H_In1CntMinR[0] = 42;
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240315.tvkd", 0, ev)) << "the selected day is read at every call";
    EXPECT_EQ(hod(8, "Lis 1").H_In1CntMinR[0], 2.0);
    EXPECT_EQ(hod(-1, "Lis 1").H_In1CntMinR[0], 7.0) << "other ranges stay";

    // There is no such file, so the range is not loaded, yet its name is remembered for the range
    // after the selected day.
    EXPECT_FALSE(DayFiToArr(LogDataDir, "Log240316.tvkd", 1, ev));
    EXPECT_FALSE(DayRangeLoaded[2]);
    EXPECT_EQ(DayRangeFiName[2], "Log240316.tvkd");
    EXPECT_FALSE(DayFiToArr(LogDataDir, "", 0, ev));
}

TEST_F(DayArrTest, AFileBeingAppendedIsReadToItsLastWholeLine) {
    // The collector is appending the state of input 2 for 08:01; its value is not there yet.
    const AnsiString off = inputLine("Lis 1", 0x31, 2, "0", 8, 0);
    // The line ends in the number 2 and the value 0, both quoted and each followed by a semicolon.
    // Cutting five characters removes the value, its semicolon and the one before it.
    AnsiString half = inputLine("Lis 1", 0x31, 2, "0", 8, 1);
    half.resize(half.size() - 5);  // up to the closing quote of InNum
    ASSERT_EQ(half.substr(half.size() - 3), "\"2\"");
    // Only the first line gets a line end. The missing one is what marks the second line as
    // unfinished, even though it already has enough fields to name an input.
    ASSERT_TRUE(testsupport::writeBytes(LogDataDir + "Log240315.tvkd", DayLogHeaderText() + off + "\r\n" + half));
    TAct_Events ev;
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240315.tvkd", 0, ev));
    EXPECT_EQ(hod(8, "Lis 1").H_In2StatMin[0], 0);
    EXPECT_EQ(hod(8, "Lis 1").H_In2StatMin[1], 0) << "a state without its value would read as on";
    // Input records mark their minute as connected, so 0 shows that the unfinished line was left
    // out as a whole and not just its state.
    EXPECT_EQ(hod(8, "Lis 1").H_InXConOk[1], 0);
}

TEST_F(DayArrTest, ManyBlocksWithProgressAndBreak) {
    // 1440 minutes with four records each make 5760 lines, with a known sum of 4 for every minute
    // from the first block to the last.
    std::vector<AnsiString> lines;
    for (int m = 0; m < 1440; ++m)
        for (int i = 0; i < 4; ++i) lines.push_back(inputLine("Lis 1", 0x60, 1, "1", m / 60, m % 60));
    dayFile("Log240315.tvkd", lines);
    const int64_t size = QFile(LogDataDir + "Log240315.tvkd").size();
    // Guards the test itself: with a smaller file the count of at least four progress positions
    // below would not be assured.
    ASSERT_GT(size, 4 * 65535);
    TAct_Events ev;
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240315.tvkd", 0, ev));
    EXPECT_EQ(hod(0, "Lis 1").H_In1CntMinR[0], 4.0);
    EXPECT_EQ(hod(23, "Lis 1").H_In1CntMinR[59], 4.0);
    ASSERT_GE(views_.progress.positions.size(), 4u);
    EXPECT_EQ(views_.progress.positions.back(), 100);
    EXPECT_TRUE(std::is_sorted(views_.progress.positions.begin(), views_.progress.positions.end()));
    EXPECT_EQ(AnyRecTypeLi.size(), 11u);

    // Stops the same file early. The hours read before the break stay in the model, so hour 0 is
    // there and hour 23 is not, although the call reports success.
    views_.progress.breakAfter = 1;
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240315.tvkd", 0, ev)) << "a break ends the read as done";
    EXPECT_TRUE(hasHod(0, "Lis 1"));
    EXPECT_FALSE(hasHod(23, "Lis 1"));
}

TEST_F(DayArrTest, TodaysFileFeedsTheOnlineStateAndItsRecordTypes) {
    dayFile("Log240315.tvkd", {inputLine("Lis 1", 0x31, 2, "1", 7, 10)});
    TAct_Events ev;
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240315.tvkd", 0, ev));
    ASSERT_EQ(aTvk_QStt.size(), 1u);
    // The on-line state holds a plain 1 for on, unlike the minute array of the same input, which
    // stores 255.
    EXPECT_EQ(aTvk_QStt[0].Q_In2State, 1);
    EXPECT_EQ(TodayRecTypeLi.size(), 11u);

    // Uses another name on purpose: if the file of the 14th reached the on-line state, the list
    // would grow to two.
    dayFile("Log240314.tvkd", {inputLine("Lis 2", 0x31, 2, "1", 7, 10)});
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240314.tvkd", -1, ev));
    EXPECT_EQ(aTvk_QStt.size(), 1u) << "another day's file does not";
}

// Today read as the day after a loaded one (a window past midnight): its hours come shifted into
// 24..47, but the on-line state takes each record at its own time of day.
TEST_F(DayArrTest, TodayReadAsTheDayAfterFeedsTheOnlineStateAtItsOwnTime) {
    dayFile("Log240315.tvkd", {inputLine("Lis 1", 0x60, 3, "2", 7, 10)});
    TAct_Events ev;
    EXPECT_TRUE(DayFiToArr(LogDataDir, "Log240315.tvkd", 1, ev));
    EXPECT_TRUE(hasHod(31, "Lis 1")) << "the day's own slots are the shifted ones";
    ASSERT_EQ(aTvk_Alr.size(), 1u);
    // 430 minutes since midnight. Taking the shifted hour 31 instead would give 31 * 60 + 10 =
    // 1870, which is no time of day.
    EXPECT_EQ(aTvk_Alr[0].A_AlarmTime, 7 * 60 + 10);
    EXPECT_EQ(AlertsFlush().alerts, "");
}

// ---- Activity scans and settings ----

TEST_F(DayArrTest, ScanOfActivityBarCodesOverDays) {
    // Both runs start on the 13th. No file is written for the 14th, so the scan also has to pass
    // over a day without data and keep the open runs.
    dayFile("Log240313.tvkd", {barLine("Lis 1", "A", "Begin", 1, 22, 0, 0), barLine("Lis 2", "A", "Begin", 2, 22, 0, 0)});
    // A subtype written with one digit is the same bar-code record, as for the day reader.
    const AnsiString oneDigit = DayLogRecLine(2, 0x0F, "06:02:00", "F",
                                              {{"ModulName", "Lis 3"}, {"ActivityName", "B"}, {"BarSig", "1"},
                                               {"BarCode", "C-B"}, {"BarState", "Begin"}, {"ActID", "3"}});
    dayFile("Log240315.tvkd", {barLine("Lis 1", "A", "End", 1, 6, 0, 0), inputLine("Lis 1", 0x60, 1, "1", 6, 1),
                               barLine("-!-", "A", "End", 9, 6, 1, 0), barLine("Lis 2", "A", "End", 2, 25, 0, 0),
                               oneDigit});
    TActToTvkArr runs;
    RecordingProgress p;
    EXPECT_TRUE(ActBeginEndScan(LogDataDir, p, EncodeDate(2024, 3, 13), EncodeDate(2024, 3, 15), runs));
    // Two starts on the 13th, then on the 15th the end for "Lis 1", the end without a workplace
    // and the one-digit start. The nameless end is kept as an event but makes no run, hence only
    // three runs.
    ASSERT_EQ(aBarActEvent.size(), 5u) << "hour 25 is no time of day";
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].C_EndTime, EncodeDateTime(2024, 3, 15, 6, 0, 0, 0)) << "a run ends on a later day";
    EXPECT_EQ(runs[0].C_ActID, 1);
    // The end for "Lis 2" was the record with hour 25, so its run stays open, which -1.0 marks.
    EXPECT_EQ(runs[1].C_EndTime, -1.0);
    EXPECT_EQ(runs[2].C_TvkName, "Lis 3");
    EXPECT_EQ(runs[2].C_ActName, "B");
    EXPECT_EQ(runs[2].C_BegTime, EncodeDateTime(2024, 3, 15, 6, 2, 0, 0));
    EXPECT_EQ(p.positions.back(), 0);
    // A first day after the last one is an empty span, not a failure, and the runs of the earlier
    // call must be cleared.
    EXPECT_TRUE(ActBeginEndScan(LogDataDir, p, EncodeDate(2024, 3, 15), EncodeDate(2024, 3, 13), runs));
    EXPECT_TRUE(runs.empty());
}

TEST_F(DayArrTest, ABreakEndsTheWholeScanOfActivities) {
    for (const char* day : {"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"})
        dayFile(day, {barLine("Lis 1", "A", "Begin", 1, 6, 0, 0), barLine("Lis 1", "A", "End", 1, 7, 0, 0)});
    TActToTvkArr runs;
    RecordingProgress p;
    p.breakAfter = 0;  // pressed while the first file's block is read
    EXPECT_TRUE(ActBeginEndScan(LogDataDir, p, EncodeDate(2024, 3, 13), EncodeDate(2024, 3, 15), runs));
    // The block in which the break came is still evaluated, so the first day gives its complete
    // run.
    ASSERT_EQ(runs.size(), 1u) << "the days after the break are not read";
    EXPECT_EQ(runs[0].C_BegTime, EncodeDateTime(2024, 3, 13, 6, 0, 0, 0));
    EXPECT_EQ(p.blocks, 1);
    EXPECT_EQ(p.positions.back(), 0) << "the bar goes back to its start";
}

// A is both evaluated and configured, B only evaluated, C only configured. The result lists the
// evaluated activities first and then those that are only configured.
TEST_F(DayArrTest, ActivitySettingsFromTheConfigurationCopy) {
    for (const char* n : {"A", "B"}) {
        TAct_eValDayRec v;
        v.V_ActName = n;
        aAct_Eval.push_back(v);
    }
    TAct_S_etDayRec a;
    a.S_ActName = "A";
    a.S_BeginCode = "BA";
    a.S_EndTOut = 3;
    a.S_ActSpeedChe = true;
    a.S_ActTypSrv = 2;
    aAct_SetCfg.push_back(a);
    // Reuses the record of A, so C is configured with S_ActTypSrv 2 as well. The 0 expected below
    // therefore shows that the value was not taken over.
    a.S_ActName = "C";
    a.S_BeginCode = "BC";
    aAct_SetCfg.push_back(a);
    // After the name come the group switches. Only those that are on count, an empty group name is
    // skipped and a repeated one is taken once, which leaves "Lisovna" alone for A.
    aAct_GroupsCfg = {{"A", "On0=Lisovna", "Off1=Sklad", "On2=Lisovna", "On3="}, {"C", "On0=Montáž"}};

    ActSetDayBuild();
    EXPECT_TRUE(aAct_Set.empty()) << "nothing before the configuration copy is there";
    KordelIniPresent = true;
    ActSetDayBuild();
    // The build uses the flag up, so one configuration copy leads to one build.
    EXPECT_FALSE(KordelIniPresent);
    ASSERT_EQ(aAct_Set.size(), 3u);
    EXPECT_EQ(aAct_Set[0].S_BeginCode, "BA");
    EXPECT_EQ(aAct_Set[0].S_EndTOut, 3);
    EXPECT_TRUE(aAct_Set[0].S_ActSpeedChe);
    EXPECT_EQ(aAct_Set[0].S_ActGroups, (std::vector<AnsiString>{"Lisovna"}));
    EXPECT_EQ(aAct_Set[1].S_ActName, "B");
    // An activity without configuration gets the defaults: a time-out of 10, -1 for no percentage
    // of its own, and the group for unassigned activities.
    EXPECT_EQ(aAct_Set[1].S_EndTOut, 10);
    EXPECT_EQ(aAct_Set[1].S_ActRedPerc, -1);
    EXPECT_EQ(aAct_Set[1].S_ActGroups, (std::vector<AnsiString>{An(L_Nezarazene)}));
    EXPECT_EQ(aAct_Set[2].S_ActName, "C");
    EXPECT_EQ(aAct_Set[2].S_ActTypSrv, 0) << "an activity only configured takes its codes and time-out";
    // The groups are copied to the evaluated activity too, so both lists have to agree after the
    // build.
    EXPECT_EQ(aAct_Eval[0].V_GroupNames, (std::vector<AnsiString>{"Lisovna"}));
}

// ---- Table `log` (real SQLite and PostgreSQL) ----

class DbDayTest : public DayArrTest {
protected:
    void SetUp() override {
        DayArrTest::SetUp();
        // Global state: a failed connect in an earlier test would otherwise hold off the first
        // connect of this one.
        DbConNextTry = 0.0;
        CfgNameDB = tmp_.path() + "Tarvex.udl";
        module_ = std::make_unique<TdmDbAdoGlob>();
        // The global pointer does not own the module; module_ does. TearDown therefore clears the
        // pointer before it destroys the object.
        dmDbAdoGlob = module_.get();
        DaySet.CliMonReadFiDB = true;
    }
    void TearDown() override {
        dmDbAdoGlob = nullptr;
        module_.reset();
        FetchGlobalsReset();
        DayArrTest::TearDown();
    }
    // A failed ASSERT leaves only this helper, not the test that called it. The same holds for
    // logRow and expectDay.
    void useSqlite() { ASSERT_TRUE(dbtest::useSqlite(*module_, tmp_.path() + "t.db")); }
    void logRow(const char* dt, int t1, const char* t2, const AnsiString& name, const char* input, const AnsiString& value,
                const AnsiString& xml = "") {
        // The call returns an error text, and an empty one means the row was written.
        ASSERT_EQ(module_->AddToDbCmdLog(dt, t1, t2, name, input, value, xml), "");
    }
    void dayRows() {
        // The first and the last row lie just outside the 15th, half a second before it and
        // exactly at its end. Every count is different, so a row that slips in changes a sum that
        // is checked.
        logRow("2024-03-14 23:59:59.500", 3, "60", "Lis 1", "1", "9");
        logRow("2024-03-15 00:00:00", 3, "60", "Lis 1", "1", "2",
               "<root><GroupName>A &amp; B</GroupName><IPAdr>10.0.0.1</IPAdr></root>");
        logRow("2024-03-15 06:00:00", 4, "2", "Lis 1", "", "", "<root><ColorSw>1</ColorSw><ShiftRedPerc>45</ShiftRedPerc></root>");
        logRow("2024-03-15 07:15:02", 3, "31", "Lis 1", "2", "1");
        logRow("2024-03-15 23:59:59.500", 3, "60", "Lis 1", "1", "4");
        logRow("2024-03-16 00:00:00", 3, "60", "Lis 1", "1", "5");
    }
    void expectDay() {
        TAct_Events ev;
        // Starts from a position other than the minimum, so that the return to FileMin after the
        // read can be seen.
        FetchProgress.FileMin = 1, FetchProgress.FilePos = 4, FetchProgress.FileChanged = false;
        ASSERT_TRUE(AdoDb_To_HodTvkMinActEvArr("Log240315.tvkd", 0, ev)) << AlertsFlush().alerts;
        EXPECT_EQ(FetchProgress.FilePos, 1) << "the fetch progress shows its start again";
        EXPECT_TRUE(FetchProgress.FileChanged);
        // 2 comes from the row at midnight alone; a count from the neighbouring days would be
        // added to it or show up in slot -1 or 24.
        EXPECT_EQ(hod(0, "Lis 1").H_In1CntMinR[0], 2.0);
        EXPECT_EQ(hod(0, "Lis 1").H_GroupName, "A & B");
        EXPECT_EQ(hod(6, "Lis 1").H_ColorSw, 1);
        EXPECT_EQ(hod(6, "Lis 1").H_ShiftRedPerc, 45);
        EXPECT_EQ(hod(7, "Lis 1").H_In2StatMin[15], 255);
        EXPECT_EQ(hod(23, "Lis 1").H_In1CntMinR[59], 4.0) << "a row in the last second's fraction is the day's";
        EXPECT_FALSE(hasHod(-1, "Lis 1"));
        // The fifth of the six rows is the last one of the day. The row of the 16th must not move
        // the mark.
        EXPECT_EQ(LastLogId, 5);
        EXPECT_EQ(aTvk_QStt.size(), 1u) << "today's rows feed the on-line state";
        EXPECT_TRUE(views_.dbProgress.isEmpty() || views_.dbProgress.last() == "|0");
    }
    std::unique_ptr<TdmDbAdoGlob> module_;
};

TEST_F(DbDayTest, SqliteDay) {
    useSqlite();
    dayRows();
    expectDay();
}

TEST_F(DbDayTest, TheDayAfterFillsItsOwnSlots) {
    useSqlite();
    dayRows();
    TAct_Events ev;
    ASSERT_TRUE(AdoDb_To_HodTvkMinActEvArr("Log240315.tvkd", 0, ev)) << AlertsFlush().alerts;
    ASSERT_TRUE(AdoDb_To_HodTvkMinActEvArr("Log240316.tvkd", 1, ev)) << AlertsFlush().alerts;
    // The row at midnight of the 16th goes to slot 0 + 24, since that day is read as the one after
    // the selected day.
    EXPECT_EQ(hod(24, "Lis 1").H_In1CntMinR[0], 5.0);
    EXPECT_EQ(hod(0, "Lis 1").H_In1CntMinR[0], 2.0) << "the loaded day keeps its first hour";
}

TEST_F(DbDayTest, FailuresGoToTheAlerts) {
    // A configuration with an unknown provider makes the connect itself fail, before any query is
    // sent.
    ASSERT_TRUE(testsupport::writeBytes(CfgNameDB, "[oledb]\r\nProvider=Nothing\r\n"));
    TAct_Events ev;
    EXPECT_FALSE(AdoDb_To_HodTvkMinActEvArr("Log240315.tvkd", 0, ev));
    EXPECT_NE(AlertsFlush().alerts.find(">>AdoDb_To_HodTvkMinActEvArr"), std::string::npos);
    // The range counts as loaded even after the failure, while the return value and the alert
    // report the error.
    EXPECT_TRUE(DayRangeLoaded[1]);

    clock_.advanceSeconds(2);  // past the hold-off after a failed connect
    useSqlite();
    // Now the connect works and the query fails, which is the second way to an error. It also has
    // to drop the connection, as the last check shows.
    ASSERT_EQ(module_->ExecSql("DROP TABLE \"log\""), "");
    EXPECT_FALSE(AdoDb_To_HodTvkMinActEvArr("Log240315.tvkd", 0, ev));
    EXPECT_NE(AlertsFlush().alerts.find(cp("Chyba při přístupu do databáze")), std::string::npos);
    EXPECT_FALSE(module_->ConnectedDB);
}

TEST_F(DbDayTest, ActivitySettingsFromTableCfg) {
    useSqlite();
    TAct_eValDayRec v;
    v.V_ActName = "b";  // compared without regard to letter case
    aAct_Eval.push_back(v);
    v.V_ActName = "Z";
    aAct_Eval.push_back(v);
    ASSERT_EQ(module_->AddToDbCmdCfg("2024-03-15 06:00:00", 3, "B", "<root><EndTOut>2</EndTOut></root>"), "");
    ASSERT_EQ(module_->AddToDbCmdCfg("2024-03-15 06:01:00", 3, "B",
                                     "<root><EndTOut>4</EndTOut><SpeedChe>1</SpeedChe><SpeedReq>1,5</SpeedReq>"
                                     "<Group><On0>R&amp;D</On0><Off1>G2</Off1><On2>G&amp;lt;3&amp;gt;</On2></Group></root>"),
              "");
    // Newer than the first row and with the same name, but of type 2 instead of 3, so its 9 must
    // not reach the activity.
    ASSERT_EQ(module_->AddToDbCmdCfg("2024-03-15 06:01:00", 2, "B", "<root><EndTOut>9</EndTOut></root>"), "");
    ReadActGlob_KordelDB();
    ASSERT_EQ(aAct_Set.size(), 2u);
    EXPECT_EQ(aAct_Set[0].S_ActName, "B");
    EXPECT_EQ(aAct_Set[0].S_EndTOut, 4) << "the newest row of the name counts";
    EXPECT_TRUE(aAct_Set[0].S_ActSpeedChe);
    // The table holds "1,5" with a decimal comma, which must be read as 1.5 whatever the locale.
    EXPECT_EQ(aAct_Set[0].S_ActSpeedReq, 1.5);
    // Unescaping twice would turn the second name into G<3>. The group that is off does not
    // appear.
    EXPECT_EQ(aAct_Set[0].S_ActGroups, (std::vector<AnsiString>{"R&D", "G&lt;3&gt;"})) << "names unescaped once";
    EXPECT_EQ(aAct_Set[1].S_ActName, "Z");
    EXPECT_EQ(aAct_Set[1].S_EndTOut, 10);
    EXPECT_EQ(aAct_Set[1].S_ActGroups, (std::vector<AnsiString>{An(L_Nezarazene)}));
}

TEST_F(DbDayTest, PostgreSqlDay) {
    // A local object, so it is destroyed at the end of the test body, before TearDown releases the
    // module it was given.
    dbtest::PgScratchDb pg(*module_, "day");
    if (!pg.given()) GTEST_SKIP() << "VELKARO_TEST_PG is not set (scripts/test.sh starts a server)";
    ASSERT_TRUE(pg.ok());
    // The same rows and expectations as for SQLite, so both databases have to agree on the day's
    // limits, fractions of a second and row numbers.
    dayRows();
    expectDay();
}

}  // namespace
