// The running activities and the activity list: which runs are listed, their state texts, and
// the quick dates of the list's buttons.
#include "reporting/views/uMonActRun.h"
#include "tests/reporting/views/CellTestSupport.h"

namespace {

// Compares the text rows and dates that the list functions return, without opening a window.
// MonActRunRows reads the shared aAct_MStt and measures age against the time passed in, whereas
// ActivityListRows and the date functions work from their arguments alone. Fixed dates keep the
// results independent of the machine's clock.
class MonActRunTest : public celltest::CellTest {};

TEST_F(MonActRunTest, RunningActivitiesOfTheLastFiveMinutes) {
    const TDateTime now = EncodeDateTime(2024, 3, 15, 10, 0, 0, 0);
    // Every entry starts an hour before now, so entries differ only in id, in the age of the last
    // record and in the two stop flags.
    auto entry = [&](int id, int secondsAgo, bool tout, bool bar) {
        TAct_M_MinSttRec a;
        a.M_ActID = id, a.M_ActName = "A" + std::to_string(id), a.M_TvkName = "Lis 1";
        a.M_FirstTime = now - 3600 * OneSecond, a.M_LastTime = now - secondsAgo * OneSecond;
        a.M_ToutStop = tout, a.M_BarStop = bar;
        aAct_MStt.push_back(a);
    };
    EXPECT_EQ(MonActRunRows(now).size(), 2u) << "the head and one empty row";
    // The limit is exclusive: 299 seconds is still listed, with its last record at 09:55:01, and
    // exactly 300 is dropped.
    entry(7, 299, false, false);
    entry(8, 300, false, false);  // too old
    entry(9, 10, true, true);
    entry(10, 10, false, true);
    const auto rows = MonActRunRows(now);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], QStringList({"", "ID", "Aktivita", QString::fromUtf8("Pracoviště"), QString::fromUtf8("Začátek"),
                                    QString::fromUtf8("Poslední záznam"), "Stav"}));
    EXPECT_EQ(rows[1], QStringList({"1", "7", "A7", "Lis 1", "2024-03-15 09:00:00", "2024-03-15 09:55:01", "On"}));
    EXPECT_EQ(rows[2][6], "Off(timeout)(barcode)");
    // Numbering follows the listed rows, not the stored entries: activity 10 was added fourth but
    // gets 3, because activity 8 was left out.
    EXPECT_EQ(rows[3][0], "3");
    EXPECT_EQ(rows[3][6], "Off(barcode)");
}

TEST_F(MonActRunTest, ActivityListShowsADashForAnOpenRun) {
    EXPECT_EQ(ActivityListRows({}).size(), 2u);
    TActToTvkArr runs{celltest::runOf("A", "Lis 1", EncodeDateTime(2024, 3, 13, 6, 0, 0, 0), EncodeDateTime(2024, 3, 13, 7, 0, 0, 0)),
                      celltest::runOf("B", "Lis 2", EncodeDateTime(2024, 3, 14, 6, 0, 0, 0), 0)};
    const auto rows = ActivityListRows(runs);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], QStringList({"Lis 1", "A", "2024-03-13 06:00:00", "2024-03-13 07:00:00"}));
    // The second run has an end time of 0, which means no end yet and must not be printed as a
    // date.
    EXPECT_EQ(rows[2][3], "-");
}

TEST_F(MonActRunTest, QuickBeginDates) {
    struct Case {
        TDateTime now, expected;
        TDateTime (*button)(TDateTime);
    };
    const TDateTime t = EncodeTime(9, 30, 0, 0);
    // The functions move the date and keep the 9:30. 13 March 2024 is a Wednesday, so last week
    // begins on Monday the 4th. 31 March checks a month whose predecessor has no such day, and 5
    // January checks the step into the previous year.
    const Case cases[] = {
        {EncodeDate(2024, 3, 11) + t, EncodeDate(2024, 3, 11) + t, BeginThisWeek},  // a Monday stays
        {EncodeDate(2024, 3, 17) + t, EncodeDate(2024, 3, 11) + t, BeginThisWeek},  // Sunday
        {EncodeDate(2024, 3, 13) + t, EncodeDate(2024, 3, 4) + t, BeginLastWeek},
        {EncodeDate(2024, 3, 13) + t, EncodeDate(2024, 3, 1) + t, BeginThisMonth},
        {EncodeDate(2024, 3, 31) + t, EncodeDate(2024, 2, 1) + t, BeginLastMonth},
        {EncodeDate(2024, 1, 5) + t, EncodeDate(2023, 12, 1) + t, BeginLastMonth},
    };
    // TDateTime counts days in a double, so the comparison needs a tolerance; 1e-9 of a day is
    // less than a tenth of a millisecond.
    for (const Case& c : cases) EXPECT_NEAR(c.button(c.now), c.expected, 1e-9) << c.now;
}

}  // namespace
