// The filter's day lists and time reactions: the windows of today, the shifts (also over
// midnight), the offset, from-to rows, the hour and day steps, the relative periods and the
// filter's keys in Tarvex.ini, on the injected clock.
#include "common/uLogFiles.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

using reptest::ReportsTest;

namespace {

// Drives the filter through its global lists and settings, as the windows would, on a clock set by
// the test. Most tests first create log files and call UpdateFiltrDateFile, which fills the day
// lists and selects a day; a reaction such as FtrTimeChange or FtrDayListChange then works out the
// window, the offset and the texts. Those results stay in globals, so tests that run through
// several cases set the starting values again in each round.
class FilterTest : public ReportsTest {
protected:
    // The date stays 15 March 2024, the day most of the log names below treat as today.
    void at(int h, int m) { clock_.set(EncodeDateTime(2024, 3, 15, h, m, 0, 0)); }
    // Hours at both ends belong to the shift: 8 to 16 means minutes 480 to 1019, that is until
    // 16:59.
    void shifts(int f1, int t1, int f2, int t2, int f3, int t3) {
        DaySet.Shift1From = f1, DaySet.Shift1To = t1, DaySet.Shift2From = f2, DaySet.Shift2To = t2;
        DaySet.Shift3From = f3, DaySet.Shift3To = t3;
    }
};

TEST_F(FilterTest, DayListsAreNewestFirstAndKeepTheSelectedDay) {
    // Two names must fall out: one with a date too short and one that is no log. For 13 March both
    // kinds exist, and the .tvkd comes before the .csv.
    days({"Log240313.tvkd", "Log240315.tvkd", "Log240314.csv", "Log240313.csv", "Log2403.tvkd", "notes.txt"});
    UpdateFiltrDateFile();
    EXPECT_EQ(lstDayList1.Items,
              (QStringList{"Log240315.tvkd", "Log240314.csv", "Log240313.tvkd", "Log240313.csv"}));
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
    EXPECT_EQ(ReloadBitsPending & 4, 4) << "a selected day is loaded";

    // The older day is chosen by hand before a newer log turns up. The selection follows the name,
    // not the position, which shifts by one.
    lstDayList1.Select("Log240313.tvkd");
    days({"Log240316.tvkd"});
    UpdateFiltrDateFile();
    EXPECT_EQ(lstDayList1.Items.first(), "Log240316.tvkd");
    EXPECT_EQ(lstDayList1.Selected(), "Log240313.tvkd");
    EXPECT_EQ(DayFilter().DayListSelected(), "Log240313.tvkd") << "the day loading reads the filter's day";
}

TEST_F(FilterTest, TheMainWindowSaysTodayAndYesterdayOfTheShownDay) {
    at(10, 0);
    struct Case {
        const char* day;
        const char* datum;
        const char* mark;
    } cases[] = {
        {"Log240315.tvkd", "15.3.2024", "dnes"},
        {"Log240315.csv", "15.3.2024", "dnes"},
        {"Log240314.csv", "14.3.2024", "včera"},
        {"Log240313.tvkd", "13.3.2024", ""},
        {"", "", ""},
    };
    // The mark depends on the clock's date and not on the kind of log. An empty name gives empty
    // texts.
    for (const Case& c : cases) {
        const TMainDayTexts t = MainDayTexts(c.day);
        EXPECT_EQ(t.Datum, c.datum) << c.day;
        EXPECT_EQ(t.VceraDnes, QString::fromUtf8(c.mark)) << c.day;
        EXPECT_EQ(t.DayName.isEmpty(), *c.day == 0) << c.day;
    }
    // Mode 2 is the from-to choice. The lists are newest first, so index 1 is the earlier day; the
    // day passed in no longer decides the date text.
    FtrDayMode = 2;
    lstDayListOd.Items = lstDayListDo.Items = {"Log240315.tvkd", "Log240312.tvkd"};
    lstDayListOd.ItemIndex = 1, lstDayListDo.ItemIndex = 0;
    const TMainDayTexts range = MainDayTexts("Log240315.tvkd");
    EXPECT_EQ(range.Datum, "12.3.2024..15.3.2024");
    EXPECT_TRUE(range.DayName.isEmpty() && range.VceraDnes.isEmpty()) << "no weekday or mark for a range";
}

TEST_F(FilterTest, TimeWindowsOfTheButtonsAndShifts) {
    days({"Log240315.tvkd"});
    UpdateFiltrDateFile();
    struct Case {
        const char* what;
        int shifts[6];
        int h, m;
        int ofsPosition;
        TFtrSender sender;
        int from, to, offset;
        TFtrTime rb;
    };
    // A shift past midnight lies partly on another day. 22 to 6 as shift 1 starts the day before:
    // 22 * 60 - 1440 = -120, ending at 419. 22 to 5 as shift 3 runs on: 1320 to 29 * 60 + 59 =
    // 1799. Shift 2 can go either way: 19 to 4, with five hours on each side, stays with today,
    // while 20 to 4, with four and five, begins at -240.
    const Case cases[] = {
        {"today", {0, 7, 8, 16, 17, 23}, 10, 15, 0, TFtrSender::MainDnes, 0, 1439, 0, TFtrTime::Hour24},
        {"current shift 2", {0, 7, 8, 16, 17, 23}, 10, 15, 0, TFtrSender::MainActual, 480, 1019, 0, TFtrTime::Shift2},
        {"last shift at 3:00", {0, 7, 8, 16, 17, 23}, 3, 0, 0, TFtrSender::FiltrLastS, -420, -1, -7, TFtrTime::Shift3},
        {"night shift 1", {22, 6, 7, 14, 15, 21}, 10, 0, 0, TFtrSender::RbShift1, -120, 419, -2, TFtrTime::Shift1},
        {"night shift 3", {6, 13, 14, 21, 22, 5}, 10, 0, 0, TFtrSender::RbShift3, 1320, 1799, 6, TFtrTime::Shift3},
        {"shift 2 into the next day", {5, 18, 19, 4, 5, 4}, 10, 0, 0, TFtrSender::RbShift2, 1140, 1739, 5, TFtrTime::Shift2},
        {"shift 2 from the day before", {5, 19, 20, 4, 5, 4}, 10, 0, 0, TFtrSender::RbShift2, -240, 299, -4, TFtrTime::Shift2},
        {"shift 2 23-2", {5, 19, 23, 2, 5, 4}, 10, 0, 0, TFtrSender::RbShift2, -60, 179, -1, TFtrTime::Shift2},
        {"offset -12", {0, 7, 8, 16, 17, 23}, 10, 0, -12, TFtrSender::EdtOfs, -720, 719, -12, TFtrTime::Hour24},
        {"offset +12", {0, 7, 8, 16, 17, 23}, 10, 0, 12, TFtrSender::EdtOfs, 720, 2159, 12, TFtrTime::Hour24},
        {"24 hours at offset 3", {0, 7, 8, 16, 17, 23}, 10, 0, 3, TFtrSender::Rb24Hour, 180, 1619, 3, TFtrTime::Hour24},
    };
    // The offset moves the 24 shown hours until they hold the window. An end in hour 29 needs 29 -
    // 23 = 6, and a start at -420 needs -7. With the 24-hour choice it works the other way round:
    // offset 12 gives 12 * 60 = 720 to 720 + 1439 = 2159.
    for (const Case& c : cases) {
        shifts(c.shifts[0], c.shifts[1], c.shifts[2], c.shifts[3], c.shifts[4], c.shifts[5]);
        at(c.h, c.m);
        // FtrHourOfs is the offset in force and FtrOfsPosition the position of its control. Both
        // are set again, as the previous case has changed them.
        FtrHourOfs = 0;
        FtrOfsPosition = c.ofsPosition;
        FtrRbTime = TFtrTime::Hour24;
        ReloadBitsPending = 0;
        FtrTimeChange(c.sender);
        EXPECT_EQ(FtrMinFrom, c.from) << c.what;
        EXPECT_EQ(FtrMinTo, c.to) << c.what;
        EXPECT_EQ(FtrHourOfs, c.offset) << c.what;
        EXPECT_EQ(FtrRbTime, c.rb) << c.what;
        // Equality, so no other reload bit may be set along with the day's.
        EXPECT_EQ(ReloadBitsPending, 4) << c.what;
    }
}

TEST_F(FilterTest, HourStepsCrossIntoTheNeighbouringDay) {
    days({"Log240314.tvkd", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    // One hour before -12 is -13, which is hour 11 counted from the day before. So the step
    // selects the older log and puts the position at 11.
    FtrOfsPosition = -12;
    FtrHourStep(TFtrSender::BtnHoDec);
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd");
    EXPECT_EQ(FtrOfsPosition, 11);
    EXPECT_EQ(FtrMinFrom, 660) << "the window follows the offset";
    // The window keeps its length of 1439 minutes: 660 + 1439 = 2099.
    EXPECT_EQ(FtrMinTo, 34 * 60 + 59);

    // The oldest log is already selected, so the step has nowhere to go and the position must not
    // jump to 11 on the same day.
    FtrOfsPosition = -12;
    FtrHourStep(TFtrSender::BtnHoDec);
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd") << "no older day";
    EXPECT_EQ(FtrOfsPosition, -12);

    // The mirror case: 13 hours after this midnight is -11 counted from the next one.
    FtrOfsPosition = 12;
    FtrHourStep(TFtrSender::BtnHoInc);
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
    EXPECT_EQ(FtrOfsPosition, -11);
    EXPECT_EQ(FtrHourOfs, -11);
}

TEST_F(FilterTest, DayStepsStopAtTheEndsOfTheList) {
    days({"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    // The newest day is selected after the lists are filled, so this step is already at the end
    // and must change nothing.
    FtrDayInc();
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
    // Three steps back over three days: two reach the oldest log and the third has to stay there.
    FtrDayDec();
    FtrDayDec();
    FtrDayDec();
    EXPECT_EQ(lstDayList1.Selected(), "Log240313.tvkd");
    FtrDayInc();
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd");
    EXPECT_TRUE(Ftr_Change);
}

TEST_F(FilterTest, AnEmptyDayListInOnLineModeIsLookedAtAgainNextMinute) {
    OnLineMode = 0;
    EXPECT_FALSE(Ftr_FiLoadDnesProc());
    EXPECT_EQ(OnLineLastHour, -50) << "off-line: nothing to retry";
    // Any other value would do; it makes the reset to -50 visible after the second call.
    OnLineLastHour = 7;
    OnLineMode = 2;
    EXPECT_FALSE(Ftr_FiLoadDnesProc());
    EXPECT_EQ(OnLineLastHour, -50) << "the timer refills the day lists at its next minute";
    EXPECT_EQ(TodayWaitCount, 1);
}

TEST_F(FilterTest, TodayMissingInOnLineModeWaitsThenAlerts) {
    days({"Log240314.tvkd"});
    UpdateFiltrDateFile();
    OnLineMode = 2;
    // Three calls only wait and note it as information; the fourth, further down, raises the
    // alert. OnLineLastHour is set to 7 each time so that every reset is seen.
    for (int i = 0; i < 3; ++i) {
        OnLineLastHour = 7;
        EXPECT_FALSE(FtrToday(TFtrSender::MainDnes));
        EXPECT_EQ(OnLineLastHour, -50) << "the timer re-reads the day lists";
    }
    // Taken out before the fourth call, so that its alert is not mixed with the messages of the
    // waiting.
    const TAlertsFlush waits = AlertsFlush();
    EXPECT_EQ(testsupport::countOf(waits.info, testsupport::cp("Čeká se na data")), 3u);
    EXPECT_TRUE(waits.alerts.empty());
    EXPECT_FALSE(FtrToday(TFtrSender::MainDnes));
    EXPECT_NE(AlertsFlush().alerts.find("OnLine"), std::string::npos);

    // Once today's log is there, the same call succeeds even from an older selected day.
    days({"Log240315.tvkd"});
    UpdateFiltrDateFile();
    lstDayList1.Select("Log240314.tvkd");
    EXPECT_TRUE(FtrToday(TFtrSender::MainDnes));
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
}

TEST_F(FilterTest, YesterdayPrefersTheCsvLogAndAMissingDayIsToldOffLine) {
    // Catches the messages that would otherwise wait for the user, so the test can count and read
    // them.
    plat::RecordingPrompt prompt;
    plat::ScopedPrompt scoped(prompt);
    // Yesterday has both kinds of log and the .csv must win, although it stands after the .tvkd in
    // the list.
    days({"Log240314.tvkd", "Log240314.csv", "Log240313.tvkd"});
    UpdateFiltrDateFile();
    EXPECT_TRUE(Ftr_FiLoadVceraProc());
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.csv");
    EXPECT_EQ(FtrDayMode, 1);
    EXPECT_TRUE(prompt.asked().empty());

    EXPECT_FALSE(Ftr_FiLoadDnesProc()) << "no log of 15 March";
    // Three days on, yesterday is 17 March, for which there is no log.
    clock_.set(EncodeDateTime(2024, 3, 18, 10, 0, 0, 0));
    EXPECT_FALSE(Ftr_FiLoadVceraProc());
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.csv") << "the selection stays";
    ASSERT_EQ(prompt.asked().size(), 2u);
    EXPECT_TRUE(prompt.asked()[0].text.startsWith(QString::fromUtf8("Data z dnešního dne neexistují.\r")));
    EXPECT_TRUE(prompt.asked()[1].text.startsWith(QString::fromUtf8("Data z včerejšího dne neexistují.\r")));
    EXPECT_TRUE(prompt.asked()[1].text.endsWith("program Quillon."));
    EXPECT_TRUE(AlertsFlush().alerts.empty()) << "off-line the user is told at once";
}

TEST_F(FilterTest, RelativePeriodsOnTheClock) {
    struct Case {
        int y, m, d;
        int index;
        int from, to;
    };
    // Days are written as YYMMDD numbers. Index 2 runs from Monday to the given day and index 3 is
    // the full week before, so Sunday 20 December gives 151214 to 151220 and 151207 to 151213.
    // Index 5 is the whole month before: from 1 March 2024 that is 240201 to 240229.
    const Case cases[] = {
        {2015, 12, 16, 0, 151216, 151216},  // a Wednesday
        {2015, 12, 16, 1, 151215, 151215},
        {2015, 12, 16, 2, 151214, 151216},
        {2015, 12, 16, 3, 151207, 151213},
        {2015, 12, 14, 2, 151214, 151214},  // on the Monday itself
        {2015, 12, 20, 2, 151214, 151220},  // a Sunday still belongs to its week
        {2015, 12, 20, 3, 151207, 151213},
        {2016, 1, 1, 1, 151231, 151231},  // New Year
        {2016, 1, 1, 3, 151221, 151227},
        {2016, 1, 1, 4, 160101, 160101},
        {2016, 1, 1, 5, 151201, 151231},
        {2016, 1, 1, 6, 160101, 160101},
        {2016, 1, 1, 7, 150101, 151231},
        {2024, 3, 1, 5, 240201, 240229},  // the first of a month after a leap February
        {2024, 3, 1, 4, 240301, 240301},
    };
    for (const Case& c : cases) {
        int from = 0, to = 0;
        // The time of day is passed as 13:30 to show that it does not shift the days.
        ASSERT_TRUE(RelPeriodDays(c.index, EncodeDateTime(c.y, c.m, c.d, 13, 30, 0, 0), from, to));
        EXPECT_EQ(from, c.from) << c.y << "-" << c.m << "-" << c.d << " #" << c.index;
        EXPECT_EQ(to, c.to) << c.y << "-" << c.m << "-" << c.d << " #" << c.index;
    }
    int from = 0, to = 0;
    // Indexes end at 7; a higher one is refused.
    EXPECT_FALSE(RelPeriodDays(8, Now(), from, to));
}

TEST_F(FilterTest, RelativePeriodsChooseTheLogsThatExist) {
    clock_.set(EncodeDateTime(2015, 12, 16, 9, 0, 0, 0));
    // Empty files are enough, as the days are chosen by name. Day 14, the Monday of the week asked
    // for below, is left out.
    for (int d = 1; d <= 16; ++d)
        if (d != 14) testsupport::writeBytes(LogDataDir + QString("Log1512%1.tvkd").arg(d, 2, 10, QChar('0')), "");
    UpdateFiltrDateFile();
    ASSERT_TRUE(RelOdDoDenFunc(2)) << "this week";
    EXPECT_EQ(lstDayListOd.Selected(), "Log151215.tvkd") << "no log on the Monday: the oldest one not before it";
    EXPECT_EQ(lstDayListDo.Selected(), "Log151216.tvkd");
    // RelOdDoDenFunc only selects in the two lists; this reaction switches the mode and writes the
    // texts. Monday has no log, so the period from the 14th to the 16th counts two days.
    FtrDayListChange(TFtrSender::CbbOdDoDen);
    EXPECT_EQ(FtrDayMode, 2);
    EXPECT_EQ(FtrDayTexts.WorkDays, QString::fromUtf8("Vybráno pracovních dnů : 2"));
    EXPECT_EQ(FtrDayTexts.DayMode, QString::fromUtf8("Vybráno Od - Do"));
    EXPECT_TRUE(FtrDayTexts.StartEnabled);

    EXPECT_FALSE(RelOdDoDenFunc(5)) << "no log of November";
    EXPECT_EQ(lstDayListOd.Selected(), "Log151215.tvkd") << "the lists stay as they were";
    EXPECT_EQ(lstDayListDo.Selected(), "Log151216.tvkd");

    // In January the month before is December, whose logs end on the 16th, so the upper end is the
    // last log there is and not the 31st.
    clock_.set(EncodeDateTime(2016, 1, 15, 9, 0, 0, 0));
    ASSERT_TRUE(RelOdDoDenFunc(5)) << "last month";
    EXPECT_EQ(lstDayListOd.Selected(), "Log151201.tvkd");
    EXPECT_EQ(lstDayListDo.Selected(), "Log151216.tvkd");
    EXPECT_FALSE(RelOdDoDenFunc(4)) << "no log of January";
}

TEST_F(FilterTest, AFromToChoiceBackwardsIsRefused) {
    days({"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    // Filling the lists has asked for a load; cleared here so that the later checks see just what
    // the from-to choices add.
    ReloadBitsPending = 0;
    lstDayListOd.Select("Log240315.tvkd");
    lstDayListDo.Select("Log240313.tvkd");
    FtrDayListChange(TFtrSender::DayListDo);
    EXPECT_EQ(FtrDayMode, 1) << "the mode stays";
    EXPECT_TRUE(FtrDayTexts.FromToRed);
    EXPECT_TRUE(FtrDayTexts.StartVisible);
    // The start button stays visible but cannot be used while the range is backwards.
    EXPECT_FALSE(FtrDayTexts.StartEnabled);

    // The one-day list is put on another day, so that its move to the 14th can be seen.
    lstDayList1.Select("Log240315.tvkd");
    lstDayListOd.Select("Log240314.tvkd");
    lstDayListDo.Select("Log240314.tvkd");
    FtrDayListChange(TFtrSender::DayListOd);
    EXPECT_FALSE(FtrDayTexts.FromToRed);
    EXPECT_EQ(FtrDayMode, 2);
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd") << "one day from-to: the one-day list follows";
    EXPECT_EQ(ReloadBitsPending, 0) << "a from-to choice loads nothing before the report starts";
    EXPECT_EQ(FtrDayTexts.From, FiNameToDateStr("Log240314.tvkd") + " " + FiNameToDayName("Log240314.tvkd"));

    // Going back to one day hides the start button and asks for the load at once, since no report
    // start follows.
    lstDayList1.Select("Log240313.tvkd");
    FtrDayListChange(TFtrSender::DayList1);
    EXPECT_EQ(FtrDayMode, 1);
    EXPECT_FALSE(FtrDayTexts.StartVisible);
    EXPECT_EQ(FtrDayTexts.DayMode, QString::fromUtf8("Vybrán jeden den"));
    EXPECT_EQ(ReloadBitsPending, 4);
}

TEST_F(FilterTest, ACalendarDateSelectsItsLogOrOnlySaysItIsMissing) {
    days({"Log240313.csv", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    QString status;
    // The calendar gives a date and not a name, so the day's .csv is found although there is no
    // .tvkd.
    EXPECT_TRUE(FtrCalendarPick(TFtrSender::DayListOd, EncodeDate(2024, 3, 13), status));
    EXPECT_EQ(lstDayListOd.Selected(), "Log240313.csv");
    EXPECT_EQ(status, QString::fromUtf8("Vybraný den : 13.3.2024"));
    // Cleared so that a date without a log can be seen to ask for no load.
    ReloadBitsPending = 0;
    EXPECT_FALSE(FtrCalendarPick(TFtrSender::DayList1, EncodeDate(2024, 3, 14), status));
    EXPECT_EQ(status, QString::fromUtf8("! ! !  Den 14.3.2024 v databázi nenalezen  ! ! !"));
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
    EXPECT_EQ(ReloadBitsPending, 0);
    EXPECT_TRUE(FtrCalendarPick(TFtrSender::DayList1, EncodeDate(2024, 3, 13), status));
    EXPECT_EQ(ReloadBitsPending, 4) << "a new day is loaded";
}

TEST_F(FilterTest, DatesOfTheDayLists) {
    days({"Log240314.tvkd", "Log240314.csv", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    EXPECT_EQ(lstDayListToDateTime(lstDayList1), EncodeDate(2024, 3, 15));
    // The time of 18:00 plays no part. The day has two entries, and the later one in the list, the
    // .csv, is selected.
    EXPECT_TRUE(DateTimeToLstDayList(EncodeDateTime(2024, 3, 14, 18, 0, 0, 0), lstDayListOd));
    EXPECT_EQ(lstDayListOd.Selected(), "Log240314.csv") << "the last entry of the day";
    EXPECT_FALSE(DateTimeToLstDayList(EncodeDate(2024, 3, 16), lstDayListOd));
    EXPECT_EQ(lstDayListOd.Selected(), "Log240314.csv");
    TDayList none;
    // An empty list has no date and gives -1, which callers have to tell apart from a day.
    EXPECT_EQ(lstDayListToDateTime(none), -1);
}

TEST_F(FilterTest, FromToRowsSetTheWindowAndTheOffsetCoversThem) {
    days({"Log240315.tvkd"});
    UpdateFiltrDateFile();
    struct Case {
        const char *from, *to;
        bool valid;
        int minFrom, minTo, offset;
    };
    // In "22:00" to "30:00" the end is hour 30 of this day, 6:00 of the next: 30 * 60 = 1800, and
    // the offset is 30 - 23 = 7 so that this hour is still shown.
    const Case cases[] = {
        {"6:00", "13:59", true, 360, 839, 0},
        {"22:00", "30:00", true, 1320, 1800, 7},  // into the next day: the columns follow the end
        {"-1:30", "5:00", true, -90, 300, -1},    // begins on the day before
        {"-13:00", "5:00", false, 0, 0, 0},       // before -12 hours
        {"7:xx", "9:00", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The first column is the row's mark: "1" for a valid row, "3" for an invalid one and "5"
        // for the row in force. Applying row 2 also checks row 1, which begins as "0" and must end
        // as "1".
        sgOdDo = {{"1", "Od", "Do"}, {"0", "1:00", "2:00"}, {"0", c.from, c.to}};
        FtrHourOfs = FtrOfsPosition = 0;
        FtrMinFrom = 0, FtrMinTo = 1439;
        FtrRbTime = TFtrTime::Hour24;
        EXPECT_EQ(FromToRowApply(2), c.valid) << c.from;
        EXPECT_EQ(sgOdDo[1][0], "1") << c.from;
        EXPECT_EQ(sgOdDo[2][0], c.valid ? "5" : "3") << c.from;
        // An invalid row must leave the time choice alone, so there is no window to compare.
        if (!c.valid) {
            EXPECT_EQ(FtrRbTime, TFtrTime::Hour24) << c.from;
            continue;
        }
        EXPECT_EQ(FtrRbTime, TFtrTime::FromTo) << c.from;
        EXPECT_EQ(FtrMinFrom, c.minFrom) << c.from;
        EXPECT_EQ(FtrMinTo, c.minTo) << c.from;
        EXPECT_EQ(FtrHourOfs, c.offset) << c.from;
    }
    sgOdDo = {{"1", "Od", "Do"}, {"0", "6:00", "7:00"}};
    ASSERT_TRUE(FromToRowApply(1));
    FtrTimeChange(TFtrSender::RbShift1);
    EXPECT_EQ(sgOdDo[1][0], "1") << "another time choice takes the row out of force";
    EXPECT_EQ(FtrRbTime, TFtrTime::Shift1);
}

TEST_F(FilterTest, TheOffsetEditTakesOnlyHoursWithinTwelve) {
    days({"Log240315.tvkd"});
    UpdateFiltrDateFile();
    struct Case {
        const char* text;
        const char* shown;
        int offset, from, to;
    };
    // The cases build on each other: "x" and "13" are refused, so the field and the window still
    // show the -5 of the first, with -5 * 60 = -300 to -300 + 1439 = 1139. " 12" shows that blanks
    // are dropped.
    const Case cases[] = {
        {"-5", "-5", -5, -300, 1139},
        {"x", "-5", -5, -300, 1139},  // no number counts as 50: out of range, nothing changes
        {"13", "-5", -5, -300, 1139},
        {" 12", "12", 12, 720, 2159},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FtrOfsEnter(c.text), c.shown) << c.text;
        EXPECT_EQ(FtrHourOfs, c.offset) << c.text;
        EXPECT_EQ(FtrMinFrom, c.from) << c.text;
        EXPECT_EQ(FtrMinTo, c.to) << c.text;
    }
}

TEST_F(FilterTest, TheDayButtonsOfTheFilterWindow) {
    plat::RecordingPrompt prompt;
    plat::ScopedPrompt scoped(prompt);
    days({"Log240314.tvkd", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    // Starts from the older day, so that the button has to move the selection to today as well as
    // set the shift.
    lstDayList1.Select("Log240314.tvkd");
    shifts(0, 7, 8, 16, 17, 23);
    // 10:15 lies in shift 2, which runs from 8 to 16.
    at(10, 15);
    EXPECT_TRUE(FtrDayButton(TFtrSender::FiltrActual));
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd") << "the current shift is today's";
    EXPECT_EQ(FtrRbTime, TFtrTime::Shift2);
    EXPECT_TRUE(FtrDayButton(TFtrSender::FiltrVcera));
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd");
    EXPECT_EQ(FtrRbTime, TFtrTime::Hour24);
    EXPECT_EQ(FtrMinTo, 1439);
    // The lists are read again after the file is gone; until then they would still offer today's
    // log.
    ASSERT_TRUE(QFile::remove(LogDataDir + "Log240315.tvkd"));
    UpdateFiltrDateFile();
    // A value no day button would leave, so that any change to the window shows.
    FtrMinFrom = 480;
    EXPECT_FALSE(FtrDayButton(TFtrSender::FiltrDnes));
    EXPECT_EQ(FtrMinFrom, 480) << "a missing log leaves the window";
    // One message in all: the two buttons that found their day said nothing.
    EXPECT_EQ(prompt.asked().size(), 1u);
}

TEST_F(FilterTest, EditedFromToRowsAreCheckedAndKeptInForm) {
    sgOdDo = {{"1", "Od", "Do"}, {"5", "6:00", "13:59"}, {"1", "x", "1:00"}, {"1", "22:00", "30:00"}};
    // Row 1 is compared with the window in force, 360 to 839, and keeps its mark because it still
    // gives those minutes.
    EXPECT_EQ(FromToRowCheck(1, 360, 839), "6:00 .. 13:59");
    EXPECT_EQ(sgOdDo[1][0], "5") << "the row in force, unchanged";
    // "14" is read as 14:00, minute 840, which no longer matches 839. The check returns the full
    // form but leaves the cell as typed; FromToNormalise rewrites it below.
    sgOdDo[1][2] = "14";
    EXPECT_EQ(FromToRowCheck(1, 360, 839), "6:00 .. 14:00");
    EXPECT_EQ(sgOdDo[1][0], "1") << "changed: no longer in force";
    EXPECT_EQ(FromToRowCheck(2, 0, 0), "??:?? .. ??:??");
    EXPECT_EQ(sgOdDo[2][0], "3");
    FromToNormalise(1, 2);
    EXPECT_EQ(sgOdDo[1][2], "14:00");
    // The hour part is zero and cannot carry the sign, so the minus has to be kept separately.
    sgOdDo[1][1] = "-0:30";
    FromToNormalise(1, 1);
    EXPECT_EQ(sgOdDo[1][1], "-0:30") << "half an hour before midnight keeps its sign";
    FromToNormalise(2, 1);
    EXPECT_EQ(sgOdDo[2][1], "x") << "an invalid time stays as typed";

    // The rows below move up, so the former row 3 is now row 2.
    FromToDeleteRow(2);
    ASSERT_EQ(sgOdDo.size(), 3u);
    EXPECT_EQ(sgOdDo[2][1], "22:00");
    FromToAddRow();
    EXPECT_EQ(sgOdDo.back(), (QStringList{"", "", ""}));
    // Row 0 holds the headings and cannot be deleted.
    FromToDeleteRow(0);
    EXPECT_EQ(sgOdDo[0][1], "Od") << "the header stays";
}

}  // namespace

// ---- The filter's keys in Tarvex.ini ----
namespace {

// Adds nothing to FilterTest; the separate name groups the tests of the file's keys.
class FilterIniTest : public FilterTest {};

TEST_F(FilterIniTest, TheFilterIsWrittenWithItsKeysAndKeepsTheRest) {
    // The old file checks three things: a foreign key must stay, SelDayMode must change in its
    // place, and the old I1 and I7 must go with the rewritten list.
    testsupport::writeBytes(CfgDirLo + "Tarvex.ini",
                            "[Glob]\r\nColorMode=2\r\nSelDayMode=2\r\n[FromToList]\r\nI1=0|59\r\nI7=1|2\r\n");
    days({"Log240314.tvkd", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    lstDayListOd.Select("Log240314.tvkd");
    // Row 2 is invalid and is left out, yet row 3 keeps its number, so the file has I1 and I3.
    // Times are stored as minutes: "-1:30" becomes -90 and "25:00" becomes 1500. The marks are not
    // stored.
    sgOdDo = {{"1", "Od", "Do"}, {"1", "6:00", "13:59"}, {"3", "x", "1:00"}, {"5", "-1:30", "25:00"}};
    // An entry without a name could form no key and is skipped; an unticked one is written as 0.
    chklGrpTvk = {{"Lisovna", true, true}, {"", true, false}, {"Sklad", false, true}};
    chklSelTvk = {{"Lis 1", true, false}, {"Pila", false, false}};
    chklSelAct = {{"Seřízení", true, false}};  // written only while the activity view is shown
    FtrPlaceMode = 0;
    FtrMinFrom = -90, FtrMinTo = 1500, FtrOfsPosition = -2;
    FtrRbTime = TFtrTime::FromTo;
    // The order is top, left, width, height, as the last section of the expected file shows.
    FtrWinPlace = {10, 20, 1088, 473};
    ASSERT_TRUE(FtrOld_SaveToIni());
    EXPECT_EQ(testsupport::readBytes(CfgDirLo + "Tarvex.ini"),
              "[Glob]\r\nColorMode=2\r\nSelDayMode=1\r\nSelPlaceMode=0\r\nSelestedDay=Log240315.tvkd\r\n"
              "SelDayFrom=Log240314.tvkd\r\nSelDayTo=Log240315.tvkd\r\nSelMinFrom=-90\r\nSelMinTo=1500\r\n"
              "SelHourOfset=-2\r\nRbTime=rbFromTo\r\n"
              "[SelectedGroup]\r\nLisovna=1\r\nSklad=0\r\n"
              "[SelectedPlace]\r\nLis 1=1\r\nPila=0\r\n"
              "[FromToList]\r\nI1=360|839\r\nI3=-90|1500\r\n"
              "[fMonFiltr]\r\nTop=10\r\nLeft=20\r\nWidth=1088\r\nHeight=473\r\n");
}

TEST_F(FilterIniTest, AFailedWriteIsToldAndKeepsTheFile) {
    plat::RecordingPrompt prompt;
    plat::ScopedPrompt scoped(prompt);
    // Opening a folder for writing fails on every platform, so no file rights need changing.
    QDir().mkpath(CfgDirLo + "Tarvex.ini");  // a folder where the file should be
    EXPECT_FALSE(FtrOld_SaveToIni());
    ASSERT_EQ(prompt.asked().size(), 1u);
    EXPECT_TRUE(prompt.asked()[0].text.endsWith("Tarvex.ini"));
    EXPECT_EQ(prompt.asked()[0].icon, plat::PromptIcon::Error);
}

}  // namespace

// ---- Day lists of table `log` (real SQLite and PostgreSQL) ----
#include "tests/reporting/data/DbTestSupport.h"

namespace {

// Fills the same day lists from the database, using a fresh database module for each test. A test
// first connects module_ to its database, since SetUp only creates the module, and then expectDays
// writes log rows and reads the days back. Both databases go through this one check, so they must
// give the same list.
class DbDayListTest : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        DbConNextTry = 0.0;
        CfgNameDB = tmp_.path() + "Tarvex.udl";
        module_ = std::make_unique<TdmDbAdoGlob>();
        // The global pointer only borrows the module; module_ owns it.
        dmDbAdoGlob = module_.get();
    }
    void TearDown() override {
        // Cleared before the module is destroyed, so the global never points at a dead object.
        dmDbAdoGlob = nullptr;
        module_.reset();
        FilterTest::TearDown();
    }
    void expectDays() {
        // Written out of order, with two rows on 15 March that must give one entry. The time
        // 23:59:59.500 must stay on the 14th: rounded to whole seconds it would fall on the 15th.
        // An empty string back from AddToDbCmdLog means success.
        for (const char* dt : {"2024-03-14 23:59:59.500", "2024-03-15 00:00:00", "2024-03-15 07:15:02", "2023-12-31 08:00:00"})
            ASSERT_EQ(module_->AddToDbCmdLog(dt, 3, "60", "Lis 1", "1", "2", ""), "");
        EXPECT_TRUE(UpdateFiltrDateDB()) << AlertsFlush().alerts;
        // The list holds names in the form of day files, newest first, although no such files
        // exist here.
        EXPECT_EQ(lstDayList1.Items, (QStringList{"Log240315.tvkd", "Log240314.tvkd", "Log231231.tvkd"}));
        EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
    }
    std::unique_ptr<TdmDbAdoGlob> module_;
};

TEST_F(DbDayListTest, SqliteDays) {
    ASSERT_TRUE(dbtest::useSqlite(*module_, tmp_.path() + "t.db"));
    expectDays();
}

TEST_F(DbDayListTest, PostgreSqlDays) {
    dbtest::PgScratchDb pg(*module_, "daylist");
    // Skipped and not failed, as this test needs a server that is set up outside it.
    if (!pg.given()) GTEST_SKIP() << "VELKARO_TEST_PG is not set";
    ASSERT_TRUE(pg.ok());
    expectDays();
}

TEST_F(DbDayListTest, ATableThatCannotBeReadGivesNoDays) {
    ASSERT_TRUE(dbtest::useSqlite(*module_, tmp_.path() + "t.db"));
    // The connection stays good while the table is gone, so the failure comes from the query
    // itself. It must give an empty list and an alert.
    ASSERT_EQ(module_->ExecSql("DROP TABLE \"log\""), "");
    EXPECT_FALSE(UpdateFiltrDateDB());
    EXPECT_TRUE(lstDayList1.Items.isEmpty());
    EXPECT_NE(AlertsFlush().alerts.find(testsupport::cp("Chyba při přístupu do databáze")), std::string::npos);
}

}  // namespace
