// The on-line state: alarms of input 3 and their end, the working input, input-1 counts, and
// the running activities, fed record by record and from lines the fetch appended.
#include "reporting/data/uDayLogParse.h"
#include "reporting/data/uOnlineState.h"
#include "tests/reporting/data/DayTestSupport.h"

using namespace daytest;
using testsupport::cp;

namespace {

// Feeds single log lines into the global on-line arrays. There are two ways in: today() calls the
// separate update functions, lines() goes through CRLrecToOnlineArr, which picks the updates
// itself and takes the day from the file name.
class OnlineTest : public DayModelTest {
protected:
    void SetUp() override {
        DayModelTest::SetUp();
        // The on-line arrays and change flags are globals, so entries of an earlier test would
        // shift the indexes checked below.
        OnlineStateReset();
    }
    TCsvRecLi rec(const AnsiString& line) {
        TCsvRecLi r;
        CsvLineToRecLi(types_, line, 0, r);
        return r;
    }
    // Records of today's file as the day reader passes them (today flag set).
    void today(const std::vector<AnsiString>& lines) {
        // Each record passes through all six updates before the next one is parsed, so a later
        // line sees the state the earlier ones left.
        for (const auto& l : lines) {
            const TCsvRecLi r = rec(l);
            OnlineIn3Alarm(kToday, r, true);
            OnlineIn3State(r, true);
            OnlineIn2State(r, true);
            OnlineIn1Count(r);
            OnlineActBar(kToday, r, true);
            OnlineActRun(kToday, r, true);
        }
    }
    void lines(const std::vector<AnsiString>& ls) {
        for (const auto& l : ls) CRLrecToOnlineArr(kToday, rec(l));
    }
    const QString kToday = "Log240315.tvkd";
    // The header list gives the fields of a line their names; without it a line yields just its
    // time and type codes.
    TRecTypeLi types_ = headerTypes();
};

TEST_F(OnlineTest, AnAlarmEndsAtTheThirdWorkingRecordAfterIt) {
    today({inputLine("Lis 1", 0x31, 2, "1", 10, 0)});  // the workplace has an on-line entry
    today({inputLine("Lis 1", 0x60, 3, "2", 10, 5)});
    ASSERT_EQ(aTvk_Alr.size(), 1u);
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 1);
    // Alarm times are minutes of the day: 10:05 is 10 * 60 + 5 = 605.
    EXPECT_EQ(aTvk_Alr[0].A_AlarmTime, 605);
    EXPECT_EQ(aTvk_Alr[0].A_TodayFiName, "Log240315.tvkd");
    EXPECT_TRUE(aTvk_QStt[0].Q_In3AlarmSwOnX);
    EXPECT_TRUE(AlarmCheckWanted);
    // Cleared by hand so that the last check of this test proves that the end of the alarm sets it
    // again.
    AlarmCheckWanted = false;
    // Two working records are one short of the three that end an alarm.
    today({inputLine("Lis 1", 0x31, 2, "1", 10, 6), inputLine("Lis 1", 0x31, 2, "1", 10, 7)});
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 1);
    // An input-3 "on" restarts the count.
    today({inputLine("Lis 1", 0x31, 3, "1", 10, 7)});
    // After the restart at 10:07 these are numbers one and two again. Had the count gone on from
    // the earlier pair, 10:08 would already have ended the alarm.
    today({inputLine("Lis 1", 0x31, 2, "1", 10, 8), inputLine("Lis 1", 0x31, 2, "1", 10, 9)});
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 1);
    today({inputLine("Lis 1", 0x31, 2, "1", 10, 10)});
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 3);
    EXPECT_FALSE(aTvk_QStt[0].Q_In3AlarmSwOnX);
    EXPECT_TRUE(AlarmCheckWanted);
}

TEST_F(OnlineTest, OlderAlarmsAbsentCountsAndWorkplacesWithoutEntry) {
    // The second record is two minutes older than the first, as when lines arrive out of order.
    today({inputLine("Lis 1", 0x60, 3, "1", 10, 5), inputLine("Lis 1", 0x60, 3, "1", 10, 3)});
    EXPECT_EQ(aTvk_Alr[0].A_AlarmTime, 605) << "the older alarm does not replace the newer";
    EXPECT_TRUE(aTvk_QStt.empty()) << "alarm records add no on-line entry";
    // Three working records would end an alarm that was noted in the workplace's on-line entry.
    // Here the entry did not exist when the alarm came, so there was nowhere to note it.
    today({inputLine("Lis 1", 0x31, 2, "1", 10, 6), inputLine("Lis 1", 0x31, 2, "1", 10, 7),
           inputLine("Lis 1", 0x31, 2, "1", 10, 8)});
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 1) << "without an entry at the alarm the alarm stays raised";

    // The empty count is written as -!- and parsed as -1.
    today({inputLine("Lis 2", 0x60, 3, "", 10, 9)});
    EXPECT_EQ(aTvk_Alr.size(), 1u) << "an absent count is no alarm";
}

TEST_F(OnlineTest, WorkingInputAndCountsAreHeldForTwoMinutes) {
    TTvk_S_etDayRec s = DefaultTvkSettings("Lis 1");
    s.S_In1PerMinShow = true;
    aTvk_Set.push_back(s);
    // Lis 2 sends the same count but has no settings asking for it to be shown, so it gets no
    // entry.
    lines({inputLine("Lis 1", 0x60, 1, "7", 10, 0), inputLine("Lis 2", 0x60, 1, "7", 10, 0)});
    ASSERT_EQ(aTvk_QStt.size(), 1u) << "only a workplace that shows its count per minute";
    EXPECT_EQ(aTvk_QStt[0].Q_In1Cnt, 7);
    // Input 2 has not been heard from yet, and -1 keeps that apart from a known off state, 0.
    EXPECT_EQ(aTvk_QStt[0].Q_In2State, -1);
    EXPECT_TRUE(OnlineIn1Changed);
    // The two minutes run from the clock, not from the 10:00 in the record.
    EXPECT_EQ(aTvk_QStt[0].Q_In12TOut, Now() + 120.0 * OneSecond);
    OnlineIn1Changed = false;
    // The same count again is no change, so the flag cleared above stays down.
    lines({inputLine("Lis 1", 0x60, 1, "7", 10, 1)});
    EXPECT_FALSE(OnlineIn1Changed);

    lines({inputLine("Lis 1", 0x31, 2, "1", 10, 2)});
    EXPECT_EQ(aTvk_QStt[0].Q_In2State, 1);
    EXPECT_EQ(aTvk_QStt[0].Q_In2Time, 602);
    EXPECT_EQ(aTvk_QStt[0].Q_LastWork, Now() + 120.0 * OneSecond);
    // With the clock 60 s on, the limit set earlier at 120 s has 60 s left. An off record that
    // renewed it would leave 120 s.
    clock_.advanceSeconds(60);
    lines({inputLine("Lis 1", 0x31, 2, "0", 10, 3)});
    EXPECT_NEAR(aTvk_QStt[0].Q_LastWork, Now() + 60.0 * OneSecond, OneMillisecond) << "an off record leaves the last work";
    EXPECT_TRUE(OnlineIn2Changed);
}

TEST_F(OnlineTest, ActivitiesBegunEndedAndRunning) {
    TAct_eValDayRec v;
    v.V_ActName = "A";
    aAct_Eval.push_back(v);
    // With this setting the activity's first begin also marks its evaluation entry, as
    // V_NewToAutoOn shows below.
    DaySet.AutoAddNewToFilter = true;
    lines({barLine("Lis 1", "A", "End", 5, 9, 0, 0)});
    EXPECT_FALSE(OnlineActChanged) << "an end of an activity that never began";
    // Both begins carry the activity ID 5, so they give one bar, and it keeps the first begin
    // time, 9:01.
    today({barLine("Lis 1", "A", "Begin", 5, 9, 1, 0), barLine("Lis 1", "A", "Begin", 5, 9, 2, 0)});
    ASSERT_EQ(aAct_QBar.size(), 1u);
    EXPECT_EQ(aAct_QBar[0].Q_BeginTime, EncodeDateTime(2024, 3, 15, 9, 1, 0, 0));
    EXPECT_TRUE(aAct_Eval[0].V_NewToAutoOn);
    EXPECT_TRUE(OnlineActChanged);

    lines({runLine("Lis 1", "A", 5, 9, 10), runLine("Lis 1", "A", 5, 9, 8)});
    ASSERT_EQ(aAct_MStt.size(), 1u);
    EXPECT_EQ(aAct_MStt[0].M_LastTime, EncodeDateTime(2024, 3, 15, 9, 10, 0, 0)) << "an older record changes nothing";
    // Set by hand to stand for a run that timed out; the next newer record has to bring it back.
    aAct_MStt[0].M_ToutStop = true;
    lines({runLine("Lis 1", "A", 5, 9, 11)});
    EXPECT_FALSE(aAct_MStt[0].M_ToutStop);

    // A running record is enough to open a bar when no begin was seen, for example when the begin
    // lies before the data read so far.
    lines({runLine("Lis 2", "B", 6, 9, 12)});
    ASSERT_EQ(aAct_QBar.size(), 2u) << "running without its begin";
    EXPECT_EQ(aAct_QBar[1].Q_ActName, "B");

    // The end stops both the bar and the running status of the activity, which are kept in
    // separate arrays.
    lines({barLine("Lis 1", "A", "End", 5, 9, 20, 0)});
    EXPECT_TRUE(aAct_QBar[0].Q_BarStop);
    EXPECT_TRUE(aAct_MStt[0].M_BarStop);

    // A record time that gives no date-time is reported.
    CRLrecToOnlineArr("Log240315.tvkd", rec(runLine("Lis 1", "A", 5, 25, 0)));
    EXPECT_NE(AlertsFlush().alerts.find(cp("!!! nepodařilo se převést \"Log240315.tvkd 25:0\" na datum a čas")),
              std::string::npos);
    // Without a file name there is no day to put the time on. This goes to the debug text, while
    // the bad hour above went to the alerts.
    CRLrecToOnlineArr("", rec(runLine("Lis 1", "A", 5, 9, 0)));
    EXPECT_NE(AlertsFlush().debug.find("CRLrecToOnlineArr"), std::string::npos);
}

TEST_F(OnlineTest, LinesAppendedToTodaysFile) {
    // The file supplies the header lines. Its own record says off, so the state 1 checked below
    // can come just from the appended line.
    dayFile("Log240315.tvkd", {inputLine("Lis 1", 0x31, 2, "0", 7, 0)});
    // Another day has to be selected, because appended lines are skipped here while the selected
    // day is today.
    SelDayFiName = "Log240314.tvkd";
    OnlineLinesAdd(inputLine("Lis 1", 0x31, 2, "1", 7, 14) + "\r\n" + inputLine("Lis 2", 0x31, 2, "1", 7, 14));
    EXPECT_EQ(TodayRecTypeLi.size(), 11u) << "the header read from today's file";
    ASSERT_EQ(aTvk_QStt.size(), 2u);
    EXPECT_EQ(aTvk_QStt[0].Q_In2State, 1);

    SelDayFiName = "Log240315.tvkd";
    OnlineLinesAdd(inputLine("Lis 3", 0x31, 2, "1", 7, 15));
    EXPECT_EQ(aTvk_QStt.size(), 2u) << "while the selected day is today the day reader has it";

    UserRestrSet(true, {"Lis 1"});
    // Clearing the selection rules out the reason of the previous step, so that the user
    // restriction alone keeps Lis 3 out.
    SelDayFiName.clear();
    OnlineLinesAdd(inputLine("Lis 3", 0x31, 2, "1", 7, 16));
    EXPECT_EQ(aTvk_QStt.size(), 2u) << "a workplace the user may not see";
}

TEST_F(OnlineTest, AnAlarmIsNewerByDayAndMinuteAndTimesOutOfRangeAreIgnored) {
    // An alarm count of input 3 of Lis 1 with the time as the line carries it.
    auto alarm = [](const AnsiString& time) {
        return DayLogRecLine(3, 0x60, time, "60", {{"ModulName", "Lis 1"}, {"InNum", "3"}, {"InCount", "1"}});
    };
    auto raised = [&](const QString& file, const AnsiString& time) { CRLrecToOnlineArr(file, rec(alarm(time))); };
    today({inputLine("Lis 1", 0x31, 2, "1", 7, 0)});  // the workplace has an on-line entry

    // 21:40 is minute 1300 and 08:00 is minute 480. Comparing minutes alone would take today's
    // alarm for the older one, so the day in the file name has to count first.
    raised("Log240314.tvkd", "21:40:00");
    ASSERT_EQ(aTvk_Alr.size(), 1u);
    aTvk_Alr[0].A_AlarmState = 4;  // shown and handled
    raised(kToday, "08:00:00");
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 1) << "today's alarm is newer than yesterday's evening one";
    EXPECT_EQ(aTvk_Alr[0].A_AlarmTime, 480);
    EXPECT_EQ(aTvk_Alr[0].A_TodayFiName, "Log240315.tvkd");
    aTvk_Alr[0].A_AlarmState = 4;
    // Minute 1439 is greater than the stored 480, yet the record belongs to the day before and
    // must not raise the handled alarm again.
    raised("Log240314.tvkd", "23:59:00");
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 4) << "a late record of yesterday is older";
    EXPECT_EQ(aTvk_Alr[0].A_TodayFiName, "Log240315.tvkd");

    // Kept to show that a rejected time leaves the workplace's input-3 time untouched as well as
    // the alarm.
    const int32_t in3Time = aTvk_QStt[0].Q_In3Time;
    // The cases are no number at all, hour 24, both parts too large, minute 60 and a negative
    // minute. Valid times end at 23:59.
    const char* outOfRange[] = {"-!-", "24:10:00", "99:99:00", "10:60:00", "10:-5:00"};
    for (const char* time : outOfRange) {
        SCOPED_TRACE(time);
        raised(kToday, time);
        EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 4);
        EXPECT_EQ(aTvk_Alr[0].A_AlarmTime, 480);
        EXPECT_EQ(aTvk_QStt[0].Q_In3Time, in3Time);
    }
    // 08:30 is minute 510, later than 480, so the rejected times in between have not blocked the
    // alarm.
    today({alarm("08:30:00")});
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 1) << "a later alarm is still raised";
    EXPECT_EQ(aTvk_Alr[0].A_AlarmTime, 510);
    EXPECT_EQ(aTvk_QStt[0].Q_In3AlarmTime, 510);
}

}  // namespace
