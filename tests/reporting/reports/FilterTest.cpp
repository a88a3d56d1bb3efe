// The filter's day lists and time reactions: the windows of today, the shifts (also over
// midnight), the hour and day steps, on the injected clock.
#include "common/uLogFiles.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

using reptest::ReportsTest;

namespace {

class FilterTest : public ReportsTest {
protected:
    void at(int h, int m) { clock_.set(EncodeDateTime(2024, 3, 15, h, m, 0, 0)); }
    void shifts(int f1, int t1, int f2, int t2, int f3, int t3) {
        DaySet.Shift1From = f1, DaySet.Shift1To = t1, DaySet.Shift2From = f2, DaySet.Shift2To = t2;
        DaySet.Shift3From = f3, DaySet.Shift3To = t3;
    }
};

TEST_F(FilterTest, DayListsAreNewestFirstAndKeepTheSelectedDay) {
    days({"Log240313.tvkd", "Log240315.tvkd", "Log240314.csv", "Log2403.tvkd", "notes.txt"});
    UpdateFiltrDateFile();
    EXPECT_EQ(lstDayList1.Items, (QStringList{"Log240315.tvkd", "Log240314.csv", "Log240313.tvkd"}));
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
    EXPECT_EQ(ReloadBitsPending & 4, 4) << "a selected day is loaded";

    lstDayList1.Select("Log240313.tvkd");
    days({"Log240316.tvkd"});
    UpdateFiltrDateFile();
    EXPECT_EQ(lstDayList1.Items.first(), "Log240316.tvkd");
    EXPECT_EQ(lstDayList1.Selected(), "Log240313.tvkd");
    EXPECT_EQ(DayFilter().DayListSelected(), "Log240313.tvkd") << "the day loading reads the filter's day";
}

TEST_F(FilterTest, TimeWindowsOfTheButtonsAndShifts) {
    days({"Log240315.tvkd"});
    UpdateFiltrDateFile();
    struct Case {
        const char* what;
        int shifts[6];
        int h, m;
        TFtrSender sender;
        int from, to, offset;
        TFtrTime rb;
    };
    const Case cases[] = {
        {"today", {0, 7, 8, 16, 17, 23}, 10, 15, TFtrSender::MainDnes, 0, 1439, 0, TFtrTime::Hour24},
        {"current shift 2", {0, 7, 8, 16, 17, 23}, 10, 15, TFtrSender::MainActual, 480, 1019, 0, TFtrTime::Shift2},
        {"last shift at 3:00", {0, 7, 8, 16, 17, 23}, 3, 0, TFtrSender::FiltrLastS, -420, -1, -7, TFtrTime::Shift3},
        {"night shift 1", {22, 6, 7, 14, 15, 21}, 10, 0, TFtrSender::RbShift1, -120, 419, -2, TFtrTime::Shift1},
        {"night shift 3", {6, 13, 14, 21, 22, 5}, 10, 0, TFtrSender::RbShift3, 1320, 1799, 6, TFtrTime::Shift3},
        {"shift 2 into the next day", {5, 18, 19, 4, 5, 4}, 10, 0, TFtrSender::RbShift2, 1140, 1739, 5, TFtrTime::Shift2},
        {"shift 2 from the day before", {5, 19, 20, 4, 5, 4}, 10, 0, TFtrSender::RbShift2, -240, 299, -4, TFtrTime::Shift2},
    };
    for (const Case& c : cases) {
        shifts(c.shifts[0], c.shifts[1], c.shifts[2], c.shifts[3], c.shifts[4], c.shifts[5]);
        at(c.h, c.m);
        SelHourOfset = 0;
        FtrOfsPosition = 0;
        FtrRbTime = TFtrTime::Hour24;
        ReloadBitsPending = 0;
        FtrTimeChange(c.sender);
        EXPECT_EQ(SelMinFrom, c.from) << c.what;
        EXPECT_EQ(SelMinTo, c.to) << c.what;
        EXPECT_EQ(SelHourOfset, c.offset) << c.what;
        EXPECT_EQ(FtrRbTime, c.rb) << c.what;
        EXPECT_EQ(ReloadBitsPending, 4) << c.what;
    }
}

TEST_F(FilterTest, HourStepsCrossIntoTheNeighbouringDay) {
    days({"Log240314.tvkd", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    FtrOfsPosition = -12;
    FtrHourStep(TFtrSender::BtnHoDec);
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd");
    EXPECT_EQ(FtrOfsPosition, 11);
    EXPECT_EQ(SelMinFrom, 660) << "the window follows the offset";
    EXPECT_EQ(SelMinTo, 34 * 60 + 59);

    FtrOfsPosition = -12;
    FtrHourStep(TFtrSender::BtnHoDec);
    EXPECT_EQ(lstDayList1.Selected(), "Log240314.tvkd") << "no older day";
    EXPECT_EQ(FtrOfsPosition, -12);

    FtrOfsPosition = 12;
    FtrHourStep(TFtrSender::BtnHoInc);
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
    EXPECT_EQ(FtrOfsPosition, -11);
    EXPECT_EQ(SelHourOfset, -11);
}

TEST_F(FilterTest, DayStepsStopAtTheEndsOfTheList) {
    days({"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"});
    UpdateFiltrDateFile();
    FtrDayInc();
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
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
    for (int i = 0; i < 3; ++i) {
        OnLineLastHour = 7;
        EXPECT_FALSE(FtrToday(TFtrSender::MainDnes));
        EXPECT_EQ(OnLineLastHour, -50) << "the timer re-reads the day lists";
    }
    const TAlertsFlush waits = AlertsFlush();
    EXPECT_EQ(testsupport::countOf(waits.info, testsupport::cp("Čeká se na data")), 3u);
    EXPECT_TRUE(waits.alerts.empty());
    EXPECT_FALSE(FtrToday(TFtrSender::MainDnes));
    EXPECT_NE(AlertsFlush().alerts.find("OnLine"), std::string::npos);

    days({"Log240315.tvkd"});
    UpdateFiltrDateFile();
    lstDayList1.Select("Log240314.tvkd");
    EXPECT_TRUE(FtrToday(TFtrSender::MainDnes));
    EXPECT_EQ(lstDayList1.Selected(), "Log240315.tvkd");
}

}  // namespace

// ---- Day lists of table `log` (real SQLite and PostgreSQL) ----
#include "tests/reporting/data/DbTestSupport.h"

namespace {

class DbDayListTest : public FilterTest {
protected:
    void SetUp() override {
        FilterTest::SetUp();
        DbConNextTry = 0.0;
        CfgNameDB = tmp_.path() + "Tarvex.udl";
        module_ = std::make_unique<TdmDbAdoGlob>();
        dmDbAdoGlob = module_.get();
    }
    void TearDown() override {
        dmDbAdoGlob = nullptr;
        module_.reset();
        FilterTest::TearDown();
    }
    void expectDays() {
        for (const char* dt : {"2024-03-14 23:59:59.500", "2024-03-15 00:00:00", "2024-03-15 07:15:02", "2023-12-31 08:00:00"})
            ASSERT_EQ(module_->AddToDbCmdLog(dt, 3, "60", "Lis 1", "1", "2", ""), "");
        EXPECT_TRUE(UpdateFiltrDateDB()) << AlertsFlush().alerts;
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
    if (!pg.given()) GTEST_SKIP() << "VELKARO_TEST_PG is not set";
    ASSERT_TRUE(pg.ok());
    expectDays();
}

TEST_F(DbDayListTest, ATableThatCannotBeReadGivesNoDays) {
    ASSERT_TRUE(dbtest::useSqlite(*module_, tmp_.path() + "t.db"));
    ASSERT_EQ(module_->ExecSql("DROP TABLE \"log\""), "");
    EXPECT_FALSE(UpdateFiltrDateDB());
    EXPECT_TRUE(lstDayList1.Items.isEmpty());
    EXPECT_NE(AlertsFlush().alerts.find(testsupport::cp("Chyba při přístupu do databáze")), std::string::npos);
}

}  // namespace
