// Alarm windows: a new input-3 alarm opens its workplace's window, placed by its entry, filled
// from the workplace's settings; closing stores the time in Tarvex.ini, and an alarm not newer
// than it stays hidden, across a restart; faulty entries are reported and skipped alone.
#include "reporting/data/uLoadDay.h"
#include "reporting/views/uAlarm.h"
#include "reporting/views/uTarvexIni.h"
#include "tests/reporting/data/DayTestSupport.h"
#include "tests/reporting/views/MonitorTestSupport.h"

using montest::MonitorTest;
using testsupport::cp;

namespace {

// It takes the place of the real windows and keeps each update and hide with the index of its
// alarm entry, so the tests can check what would be shown and in which order. The fixed main
// window corner makes the expected positions simple sums.
class RecordingAlarms : public IAlarmWindows {
public:
    void MainTopLeft(int& top, int& left) override {
        top = 100;
        left = 200;
    }
    void AlarmFormUpdate(int i, const TAlarmFormState& s) override { updates.push_back({i, s}); }
    void AlarmFormHide(int i) override { hidden.push_back(i); }
    std::vector<std::pair<int, TAlarmFormState>> updates;
    std::vector<int> hidden;
};

// The alarm logic keeps window states and close times between calls, so they are forgotten both
// before and after each test. The recorder is a member of the fixture and must be uninstalled
// before it is destroyed.
class AlarmTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        AlarmStateReset();
        InstallAlarmWindows(&alarms_);
        CfgDirLo = cfgDirLo();
        QDir().mkpath(cfgDirLo());
    }
    void TearDown() override {
        InstallAlarmWindows(nullptr);
        AlarmStateReset();
        MonitorTest::TearDown();
    }
    // An alarm entry of the 15 March 2024 day file at the minute of the day.
    static TTvk_A_larmRec& alarm(const AnsiString& name, int minute, const AnsiString& file = "Log240315.tvkd") {
        TTvk_A_larmRec a;
        a.A_TvkName = name;
        // The state is 1 for a new alarm. A pass moves it to 2 once dealt with; 3 marks an alarm
        // that is over and becomes 4 after the next pass.
        a.A_AlarmState = 1;
        a.A_AlarmTime = static_cast<uint16_t>(minute);
        a.A_TodayFiName = file;
        aTvk_Alr.push_back(a);
        // Use the reference at once, since the next call adds to the same list.
        return aTvk_Alr.back();
    }
    // Entries are appended without looking for the name, so a workplace can be given two.
    static void settings(const AnsiString& name, bool show, bool hide, const AnsiString& text) {
        TTvk_S_etDayRec s;
        s.S_TvkName = name;
        s.S_AlarmShow = show;
        s.S_AlarmHide = hide;
        s.S_AlarmText = text;
        aTvk_Set.push_back(s);
    }
    std::string alerts() { return AlertsFlush().alerts; }

    RecordingAlarms alarms_;
};

TEST_F(AlarmTest, ANewAlarmOpensItsWindowPlacedByItsEntryAndFilledFromTheSettings) {
    // Nine entries already in state 2 open nothing but take the indexes 0 to 8, which makes the
    // new alarm the tenth.
    for (int i = 0; i < 9; ++i) alarm("Vedle " + std::to_string(i), 600).A_AlarmState = 2;
    alarm("Lis 1", 605);
    settings("Lis 1", true, true, "old text");
    settings("Lis 1", true, true, AnU8("Došel materiál"));  // the last entry of the name wins
    AlarmCheckWanted = true;
    AnyAlarmProc();
    EXPECT_FALSE(AlarmCheckWanted);
    ASSERT_EQ(alarms_.updates.size(), 1u);
    const auto& [i, s] = alarms_.updates[0];
    EXPECT_EQ(i, 9);
    EXPECT_TRUE(s.Created && s.Visible);
    // The offset follows the index of the entry, not the number of open windows: 100 + 225 + 90 is
    // 415 from the top, and 200 + 90 + 15 is 305 from the left.
    EXPECT_EQ(s.Top, 100 + 9 * 25 + 90) << "the tenth entry opens 225 px lower than the first";
    EXPECT_EQ(s.Left, 200 + 9 * 10 + 15);
    EXPECT_EQ(s.Caption, "Tarvex - Alarm - Lis 1");
    EXPECT_EQ(s.Workplace, "Lis 1");
    EXPECT_EQ(s.Time, "15.3.2024 10:05");
    EXPECT_EQ(s.Text, QString::fromUtf8("Došel materiál"));
    // State 2 keeps the next pass from opening the same window again.
    EXPECT_EQ(aTvk_Alr[9].A_AlarmState, 2);
    EXPECT_TRUE(aTvk_Alr[9].A_AutoHide);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(AlarmTest, WhatTheSettingsSayDecidesShowingAndHiding) {
    alarm("Bez nastaveni", 1439);  // 23:59 is a valid minute
    alarm("Skryty", 600);
    settings("Skryty", false, false, "t");
    AnyAlarmProc();
    ASSERT_EQ(alarms_.updates.size(), 2u);
    const TAlarmFormState& none = alarms_.updates[0].second;
    EXPECT_TRUE(none.Visible) << "a workplace without settings shows its window";
    EXPECT_TRUE(none.Text.isEmpty());
    EXPECT_EQ(none.Time, "15.3.2024 23:59");
    // Without settings the window does not hide by itself either; the user has to close it.
    EXPECT_FALSE(aTvk_Alr[0].A_AutoHide);
    const TAlarmFormState& off = alarms_.updates[1].second;
    EXPECT_TRUE(off.Created) << "the window is still created and placed";
    EXPECT_FALSE(off.Visible);
    EXPECT_EQ(off.Top, 100 + 25 + 90);
    // An alarm whose window is switched off still counts as dealt with, otherwise each pass would
    // take it up again.
    EXPECT_EQ(aTvk_Alr[1].A_AlarmState, 2);

    // The alarms are over: a window that hides by itself does, and stores its close time.
    settings("Auto", true, true, "");
    alarm("Auto", 700);
    AnyAlarmProc();
    // All three alarms end together, but only Auto at index 2 is both visible and set to hide by
    // itself.
    for (auto& a : aTvk_Alr) a.A_AlarmState = 3;
    AnyAlarmProc();
    EXPECT_EQ(alarms_.hidden, std::vector<int>{2}) << "only the visible window that hides by itself";
    for (auto& a : aTvk_Alr) EXPECT_EQ(a.A_AlarmState, 4);
    EXPECT_FALSE(AlarmFormState(2).Visible);
    EXPECT_TRUE(AlarmFormState(0).Visible);
    // The stored time is the clock's at the moment of hiding, not the alarm's own, which was
    // minute 700 or 11:40.
    EXPECT_NE(tarvexIniBytes().find("[AlarmForm - Auto]\r\nClose=2024-03-15 07:15:02"), std::string::npos)
        << tarvexIniBytes();
}

TEST_F(AlarmTest, AFaultyEntryIsReportedAndSkippedAloneAndStaysNew) {
    struct Case {
        const char* file;
        int minute;
        const char* alert;
    } cases[] = {
        {"Log24031", 600, "Err aTvk_Alr[I].A_TodayFiName = |Log24031|"},
        {"Log240315.tvkd", 3601, "Err aTvk_Alr[I].A_AlarmTime = 3601"},
        {"Log240315.tvkd", 1440, "Nepodařilo se převést datum a čas z Log souboru\rLog240315.tvkd  1440"},
        {"Log240231.tvkd", 600, "Nepodařilo se převést datum a čas z Log souboru\rLog240231.tvkd  600"},
    };
    // The last valid minute is 1439. A value of 3601 fails the range check with its own message,
    // while 1440 passes that check and fails in the conversion, as does 31 February.
    for (const Case& c : cases) alarm(c.file, c.minute, c.file);
    // The good entry comes last, so its window proves that the pass went on after each faulty one.
    alarm("Dobry", 600);
    AnyAlarmProc();
    const std::string text = alerts();
    for (const Case& c : cases) EXPECT_NE(text.find(cp(c.alert)), std::string::npos) << c.alert << "\n" << text;
    ASSERT_EQ(alarms_.updates.size(), 1u);
    EXPECT_EQ(alarms_.updates[0].first, 4);
    // The faulty entries keep state 1 and are looked at again in the next pass.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(aTvk_Alr[i].A_AlarmState, 1) << i;
}

TEST_F(AlarmTest, AnAlarmShowsOnlyWhenNotEarlierThanTheLastClose) {
    // The locale's form of earlier versions is still read beside the file's own form.
    const std::string locale = FormatDateTime("ddddd hh:nn:ss", EncodeDateTime(2024, 3, 15, 10, 6, 0, 0));
    tarvexIni("[AlarmForm - Stejna]\nClose=2024-03-15 10:05:00\n"
              "[AlarmForm - Pozdeji]\nClose=2024-03-15 10:05:01\n"
              "[ALARMFORM - lokalni]\nClose=" + locale + "\n"
              "[AlarmForm - Vadna]\nClose=kdysi\n");
    // All alarms are at minute 605, 10:05:00. A close at the same second does not hold one back, a
    // second later does. The section of Lokalni is found despite its different letter case, and
    // its close at 10:06 is later too.
    struct Case {
        const char* name;
        bool shown;
    } cases[] = {{"Stejna", true}, {"Pozdeji", false}, {"Lokalni", false}, {"Vadna", true}, {"Nikdy", true}};
    for (const Case& c : cases) alarm(c.name, 605);
    AnyAlarmProc();
    std::vector<std::string> shown;
    for (const auto& [i, s] : alarms_.updates) shown.push_back(s.Workplace.toStdString());
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.shown) expected.push_back(c.name);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(aTvk_Alr[1].A_AlarmState, 1) << "an alarm held back stays new";
    // A value that is no date holds back nothing and is reported once.
    aTvk_Alr[3].A_AlarmState = 1;
    AnyAlarmProc();
    EXPECT_EQ(alarms_.updates.size(), expected.size() + 1);
    const std::string text = alerts();
    const std::string unreadable = cp("Nepodařilo se přečíst datum z ");
    EXPECT_NE(text.find(unreadable + TarvexIniPath().toStdString() + ", sekce [AlarmForm - Vadna], hodnota Close"),
              std::string::npos)
        << text;
    // First and last position are the same, so the message is there exactly once.
    EXPECT_EQ(text.find(unreadable), text.rfind(unreadable));

    // Tarvex.ini is read once: a change by hand is not seen until the next start.
    tarvexIni("[AlarmForm - Pozdeji]\nClose=0\n");
    AnyAlarmProc();
    // Close=0 would let this alarm through if the file were read again.
    EXPECT_EQ(aTvk_Alr[1].A_AlarmState, 1);
}

TEST_F(AlarmTest, ANameThatCannotBeASectionKeepsItsCloseForThisRunOnly) {
    struct Case {
        std::string name, section;
    } cases[] = {{"Lis 1", "AlarmForm - Lis 1"}, {"Lis [2]", ""}, {"Lis\t3", ""}, {"Lis\n4", ""}};
    // An empty result means the name cannot be stored: a bracket, a tab or a line break would
    // damage the section line.
    for (const Case& c : cases) EXPECT_EQ(AlarmSectionName(c.name), c.section) << c.name;

    alarm("Lis [2]", 420);
    AnyAlarmProc();
    ASSERT_EQ(alarms_.updates.size(), 1u);
    // The close succeeds although nothing goes into the file, because the time is kept in memory.
    EXPECT_TRUE(AlarmFormClose(0));
    EXPECT_EQ(tarvexIniBytes().find("Lis ["), std::string::npos) << "nothing written that breaks the file";
    EXPECT_NE(alerts().find("Lis [2]"), std::string::npos) << "the user learns why";
    aTvk_Alr[0].A_AlarmState = 1;
    AnyAlarmProc();
    EXPECT_EQ(alarms_.updates.size(), 1u) << "closed in this run: held back";
}

TEST_F(AlarmTest, AFailedWriteOfTheCloseTimeIsShownAndKeepsTheOldOne) {
    tarvexIni("[AlarmForm - Lis 1]\nClose=2024-03-15 06:00:00\n");
    // Minute 420 is 7:00, an hour after the stored close, so the window opens.
    alarm("Lis 1", 420);
    AnyAlarmProc();
    // Tarvex.ini can no longer be written: its folder's place holds a plain file.
    const QString saved = CfgDirLo;
    ASSERT_TRUE(testsupport::writeBytes(tmp_.path() + "plain", "x"));
    // A folder cannot be made below a plain file, so this path makes the write fail.
    CfgDirLo = tmp_.path() + "plain/Tarvex/";
    const bool written = AlarmFormClose(0);
    // The path is built from CfgDirLo and has to be taken before the folder is put back.
    const QString failedPath = TarvexIniPath();
    CfgDirLo = saved;
    EXPECT_FALSE(written);
    ASSERT_EQ(prompt_.asked().size(), 1u);
    EXPECT_EQ(prompt_.asked()[0].text, QString::fromUtf8("Nepodařilo se zapsat do soubou\r") + failedPath);
    EXPECT_NE(tarvexIniBytes().find("Close=2024-03-15 06:00:00"), std::string::npos);
    aTvk_Alr[0].A_AlarmState = 1;
    AnyAlarmProc();
    // The failed close must not count in memory either. With 6:00 still in force, the 7:00 alarm
    // shows again.
    EXPECT_EQ(alarms_.updates.size(), 2u) << "the old close time still holds";
}

// The whole road: today's day file with an input-3 alarm, the timer loop, the close, a restart.
class AlarmDayFileTest : public AlarmTest {
protected:
    // The whole file is written anew each time, header first, so a later call must repeat the
    // earlier lines.
    void dayFile(const std::vector<AnsiString>& lines) {
        AnsiString text = DayLogHeaderText();
        for (const auto& l : lines) text += l + "\r\n";
        QDir().mkpath(cfgDirLo() + "LocalData");
        ASSERT_TRUE(testsupport::writeBytes(cfgDirLo() + "LocalData/Log240315.tvkd", text));
    }
    // Starts the program and lets its timer load today's file.
    void startAndLoad() {
        ASSERT_TRUE(start());
        // Installed after the start, so that the recorder is what the running program uses.
        InstallAlarmWindows(&alarms_);
        WebThreadRun.store(true);  // no fetch: the day file is the collector's copy
        // This bit asks for the day file to be loaded; the timer call below acts on it.
        ReloadBitsPending |= 2;
        clock_.advanceMs(400);
        mon_->tmr1Timer();
    }
    void restart() {
        WebThreadRun.store(false);
        mon_.reset();
        reset();
        // Close times in memory are forgotten here, so after a restart only Tarvex.ini can hold an
        // alarm back.
        AlarmStateReset();
        startAndLoad();
    }
    void TearDown() override {
        // The flag is global and would otherwise stop the fetch in later tests.
        WebThreadRun.store(false);
        AlarmTest::TearDown();
    }
};

TEST_F(AlarmDayFileTest, AClosedAlarmDoesNotComeBackAfterARestartButANewerOneDoes) {
    using daytest::inputLine;
    dayFile({inputLine("Lis 1", 0x31, 2, "1", 7, 0), inputLine("Lis 1", 0x60, 3, "2", 7, 5)});
    startAndLoad();
    ASSERT_EQ(alarms_.updates.size(), 1u) << alerts();
    EXPECT_EQ(alarms_.updates[0].second.Time, "15.3.2024 07:05");
    EXPECT_TRUE(AlarmFormState(0).Visible);

    // The close at 7:16:30 lies between the first alarm at 7:05 and the later one at 7:19.
    clock_.set(EncodeDateTime(2024, 3, 15, 7, 16, 30, 0));
    ASSERT_TRUE(AlarmFormClose(0));
    EXPECT_NE(tarvexIniBytes().find("[AlarmForm - Lis 1]\r\nClose=2024-03-15 07:16:30\r\n"), std::string::npos);

    // Cleared so that the check below sees only windows opened after the restart.
    alarms_.updates.clear();
    restart();
    ASSERT_EQ(aTvk_Alr.size(), 1u);
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 1) << "the day file raised it again";
    EXPECT_TRUE(alarms_.updates.empty()) << "but it is not newer than the close";

    clock_.set(EncodeDateTime(2024, 3, 15, 7, 20, 10, 0));
    // The 7:05 alarm is still in the file, yet only the one from 7:19 may open a window.
    dayFile({inputLine("Lis 1", 0x31, 2, "1", 7, 0), inputLine("Lis 1", 0x60, 3, "2", 7, 5),
             inputLine("Lis 1", 0x60, 3, "1", 7, 19)});
    StartLoadGuard = false;  // the start-up's guard against loading the same file twice is over
    ReloadBitsPending |= 2;
    clock_.advanceMs(400);
    mon_->tmr1Timer();
    ASSERT_EQ(alarms_.updates.size(), 1u) << alerts();
    EXPECT_EQ(alarms_.updates[0].second.Time, "15.3.2024 07:19");
}

}  // namespace
