// The hour detail of a workplace on small hand-worked hours: its times, counts and rates for the
// chosen window, the hours of the neighbouring days, the notes and their sending, the bar codes.
#include "common/udmDbAdoGlob.h"
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uWebThread.h"
#include "reporting/views/uHodFok.h"
#include "tests/reporting/views/CellTestSupport.h"

namespace {

class HodFokTest : public celltest::CellTest {
protected:
    void SetUp() override {
        CellTest::SetUp();
        SelDayFiName = "Log240315.tvkd", PrevDayFiName = "Log240314.tvkd", NextDayFiName = "Log240316.tvkd";
        FetchNote = tFetchNote{};
        for (auto& s : AnyFeState) s.store(feIdle);
        FetchStartWanted = false;
        row_ = showRow("Lis 1");
    }
    void TearDown() override {
        FetchNote = tFetchNote{};
        for (auto& s : AnyFeState) s.store(feIdle);
        FetchStartWanted = false;
        HodFokSel = THodFokSel{};
        CellTest::TearDown();
    }
    // Hour slot h of "Lis 1": connected all hour, working in minutes 20..49 with 20 pieces each.
    TTvk_H_ourSumRec& workedHour(int h) {
        TTvk_H_ourSumRec& r = hour(h, "Lis 1");
        r.H_InXConOk.fill(255);
        for (int m = 20; m < 50; ++m) r.H_In2StatMin[static_cast<size_t>(m)] = 255, r.H_In1CntMinR[static_cast<size_t>(m)] = 20;
        return r;
    }
    // Opens the detail of hour slot h as a double click does.
    THodFokTexts open(int h) {
        THodFokTexts t;
        EXPECT_TRUE(HodFokFill(h - FtrHourOfs + 1, row_, t));
        HodFokSel = {t.HodX, t.TvkY, t.FiNameS, t.lbl11};
        return t;
    }
    int row_ = 0;
};

TEST_F(HodFokTest, TimesCountsAndRatesOfTheChosenWindow) {
    struct Case {
        int hourOffset, minFrom, minTo, h;
        const char *lbl10, *from, *to, *len, *monitored, *scaleFirst, *scaleLast, *fiName;
    };
    const Case cases[] = {
        {0, 0, 1439, 10, "15.3.2024 10h", "15.3.2024 10:00", "15.3.2024 10:59", "60", "60", "10:00", "11:00", "Log240315.tvkd"},
        // A window from 10:20 counts only its own minutes of the hour.
        {0, 620, 1439, 10, "15.3.2024 10h", "15.3.2024 10:20", "15.3.2024 10:59", "40", "40", "10:00", "11:00", "Log240315.tvkd"},
        {0, 0, 1439, 23, "15.3.2024 23h", "15.3.2024 23:00", "15.3.2024 23:59", "60", "60", "23:00", "24:00", "Log240315.tvkd"},
        // The last hour of the day before: its own date and minutes, its own day file.
        {-2, -120, 1439, -1, "14.3.2024 23h", "14.3.2024 23:00", "14.3.2024 23:59", "60", "60", "23:00", "24:00", "Log240314.tvkd"},
        {2, 0, 1560, 25, "16.3.2024 1h", "16.3.2024 1:00", "16.3.2024 1:59", "60", "60", "1:00", "2:00", "Log240316.tvkd"},
    };
    for (const Case& c : cases) {
        DayModelReset();
        SelDayFiName = "Log240315.tvkd", PrevDayFiName = "Log240314.tvkd", NextDayFiName = "Log240316.tvkd";
        row_ = showRow("Lis 1");
        FtrHourOfs = c.hourOffset, FtrMinFrom = c.minFrom, FtrMinTo = c.minTo;
        settings("Lis 1").S_In1unit = "ks";
        workedHour(c.h);
        const THodFokTexts t = open(c.h);
        SCOPED_TRACE(c.h);
        EXPECT_EQ(t.TvkY, 0);
        EXPECT_EQ(t.lbl10, c.lbl10);
        EXPECT_EQ(t.lbl10a, c.from);
        EXPECT_EQ(t.lbl10b, c.to);
        EXPECT_EQ(t.lbl10c, c.len);
        EXPECT_EQ(t.lbl10d, c.monitored);
        EXPECT_EQ(t.FiNameS, c.fiName);
        ASSERT_EQ(t.Scale.size(), 5);
        EXPECT_EQ(t.Scale.first(), c.scaleFirst);
        EXPECT_EQ(t.Scale.last(), c.scaleLast);
        // 600 pieces in 30 worked minutes, whatever part of the hour the window leaves.
        EXPECT_EQ(QStringList({t.lbl13a, t.lbl13c, t.lbl13e, t.lbl14}), QStringList({"600", "10,00", "0,1667", "30"}));
        EXPECT_EQ(QStringList({t.lbl20a, t.lbl20c, t.lbl20e}), QStringList({"1200,00", "20,00", "0,3333"}));
        EXPECT_EQ(t.UnitHod, "ks /hod.");
    }
}

TEST_F(HodFokTest, AnHourWithoutARecordShowsDashes) {
    workedHour(9);
    const THodFokTexts t = open(10);
    EXPECT_EQ(t.TvkY, -1);
    EXPECT_TRUE(t.Scale.isEmpty());
    for (const QString& s : {t.lbl10, t.lbl10a, t.lbl10c, t.lbl11, t.lbl13a, t.lbl14, t.lbl17, t.lbl20a}) EXPECT_EQ(s, "-");
    const auto rows = NoteGridRows(false, 0);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], QStringList({"-", "-", "-"}));
}

TEST_F(HodFokTest, RealCountsBelowZeroAreLeftOutAndNoWorkedMinuteShowsDashes) {
    TTvk_H_ourSumRec& r = hour(10, "Lis 1");
    r.H_InXConOk.fill(255);
    r.H_In1CntMinR[0] = 5, r.H_In1CntMinR[1] = -1;
    const THodFokTexts t = open(10);
    EXPECT_EQ(t.lbl13a, "5");
    EXPECT_EQ(QStringList({t.lbl20a, t.lbl20c, t.lbl20e, t.lbl14}), QStringList({"-", "-", "-", "0"}));
    EXPECT_EQ(t.UnitHod, "??? /hod.") << "no settings of the workplace";
}

TEST_F(HodFokTest, ColourWarningOfTheHour) {
    TTvk_H_ourSumRec& r = workedHour(10);  // 10 is an hour of shift 2
    r.H_ColorSw = 1, r.H_MinOrCycl = true, r.H_WrShiftNo = {0, 25, 40, 35};
    THodFokTexts t = open(10);
    EXPECT_EQ(t.lbl15, QString::fromUtf8("Vlastní (výrobky/cykly v hodině)"));
    EXPECT_EQ(t.lbl16, QString::fromUtf8("pod 40 cyků za hodinu"));
    EXPECT_EQ(t.lbl17, "2");
    r.H_ColorSw = 0;
    t = open(10);
    EXPECT_EQ(t.lbl15, QString::fromUtf8("Společné (% odprac.času)"));
    EXPECT_EQ(t.lbl16, QString::fromUtf8("pod 50 % času za den"));
}

TEST_F(HodFokTest, ActivityLinesKeepTheOrderOfFirstAppearance) {
    const int a = showActivity(AnU8("Seřízení")) - 1, b = showActivity(AnU8("Výroba")) - 1;
    TTvk_H_ourSumRec& r = workedHour(10);
    runs(r, b, 5, 6);
    runs(r, a, 6, 6);
    const THodFokTexts t = open(10);
    EXPECT_EQ(t.Activities, QStringList({QString::fromUtf8("Výroba"), QString::fromUtf8("Seřízení")}));
    ASSERT_EQ(t.Lines.size(), 3u);
    EXPECT_EQ(t.Lines[2].Minute, 6);
    EXPECT_EQ(t.Lines[2].Slot, 1) << "the second activity of the minute one line higher";
    EXPECT_EQ(t.Lines[2].Activity, 1);
    EXPECT_EQ(HodFokActColor(t.Lines[2].Activity), QColor(255, 0, 255));
}

TEST_F(HodFokTest, ANoteIsFiledUnderTheClockHourOfItsOwnDay) {
    FtrHourOfs = -2, FtrMinFrom = -120;
    workedHour(-1);
    open(-1);
    EXPECT_EQ(NoteSend(QString::fromUtf8("  výměna nože ")), QString::fromUtf8("odesílá se"));
    EXPECT_TRUE(FetchNote.Pending);
    EXPECT_EQ(FetchNote.Hod, 23);
    EXPECT_EQ(FetchNote.FiName, "Log240314.tvkd");
    EXPECT_EQ(FetchNote.TvkName, "Lis 1");
    EXPECT_EQ(FetchNote.Text, AnU8("výměna nože"));
    EXPECT_EQ(AnyFeState[5].load(), feWanted);
    EXPECT_TRUE(FetchStartWanted);
    EXPECT_TRUE(aTvk_Eval[0].E_Note);
    ASSERT_EQ(aTvk_Hod[-1][0].H_NoteList.size(), 1u);

    EXPECT_EQ(NoteSend("druha"), QString::fromUtf8("Poznámku nelze odeslat")) << "one note at a time";
    EXPECT_EQ(aTvk_Hod[-1][0].H_NoteList.size(), 1u);
    FetchNote.Pending = false;  // the answer came
    EXPECT_EQ(NoteSend("druha"), QString::fromUtf8("odesílá se")) << "a later note is not refused for ever";
    FetchNote.Pending = false;
    EXPECT_EQ(NoteSend("treti"), QString::fromUtf8("odesílá se"));

    const auto rows = NoteGridRows(true, EncodeDateTime(2024, 3, 15, 7, 15, 2, 0));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], QStringList({"No.", QString::fromUtf8("Text poznámky"), QString::fromUtf8("Čas uložení")}));
    EXPECT_EQ(rows[1], QStringList({"3", "treti", "2024-03-15 07:15:02"})) << "newest first, stamped when stored";
    EXPECT_EQ(rows[3][0], "1");
}

// With note rows on, the note is also queued for table `log` as this computer's, under the same
// day and clock hour as the collector files it.
TEST_F(HodFokTest, WithNoteRowsOnANoteOfTheDayBeforeIsQueuedUnderItsOwnDayAndHour) {
    TdmDbAdoGlob module;  // no database: the row stays queued
    dmDbAdoGlob = &module;
    NoteToDB = true;
    const QString computer = ComputerName, user = CompUserName;
    ComputerName = "pc 1", CompUserName = "jana";
    FtrHourOfs = -2, FtrMinFrom = -120;
    workedHour(-1);
    open(-1);
    EXPECT_EQ(NoteSend(QString::fromUtf8("výměna nože")), QString::fromUtf8("odesílá se"));
    std::vector<TDbLogRec> rows;
    {
        std::lock_guard g(csDbLogRec);
        rows.assign(aDbLogRec.begin(), aDbLogRec.end());
        aDbLogRec.clear();
    }
    NoteToDB = false;
    dmDbAdoGlob = nullptr;
    ComputerName = computer, CompUserName = user;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].DTstr, "2024-03-14 23:01:00");
    EXPECT_EQ(rows[0].nm, "Lis 1");
    EXPECT_EQ(rows[0].inp, "N");
    EXPECT_EQ(rows[0].val, AnU8("výměna nože"));
    for (const char* part : {"<Source>Client</Source>", "<CompUserName>jana</CompUserName>", "<ComputerName>pc 1</ComputerName>"})
        EXPECT_NE(rows[0].xml.find(part), std::string::npos) << rows[0].xml;
}

TEST_F(HodFokTest, NotesThatCannotBeSentLeaveNothingBehind) {
    workedHour(9);
    open(9);
    EXPECT_EQ(NoteSend(" \t "), QString::fromUtf8("Není co poslat"));
    open(10);  // no record of the workplace in this hour
    EXPECT_NE(NoteSend("text"), QString::fromUtf8("odesílá se"));
    EXPECT_FALSE(FetchNote.Pending);
    EXPECT_EQ(AnyFeState[5].load(), feIdle);
    EXPECT_FALSE(aTvk_Eval[0].E_Note);
    EXPECT_TRUE(aTvk_Hod[9][0].H_NoteList.empty());
}

TEST_F(HodFokTest, BarCodesOfTheHour) {
    TTvk_H_ourSumRec& r = workedHour(10);
    r.H_ActBarList.push_back({12, AnU8("Výroba"), "A123", "Begin", -1, -1});
    r.H_ActBarList.push_back({40, AnU8("Výroba"), "A123", "End", 2, 7});
    EXPECT_TRUE(open(10).BarCodes);
    const auto rows = BarFokRows(10, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], QStringList({"Minuty", "Aktivity", QString::fromUtf8("Kódy"), "Stavy", "Cykly"}));
    EXPECT_EQ(rows[1], QStringList({"12", QString::fromUtf8("Výroba"), "A123", "Begin (sys.)", "-"}));
    EXPECT_EQ(rows[2][3], "End");
    EXPECT_EQ(rows[2][4], "7");
    EXPECT_EQ(BarFokRows(10, 5).size(), 1u) << "no record: the header only";
}

}  // namespace
