// A report run over days of the filter: the main timer's step selects each day (and shift) in
// turn and the day loading, headless through the report library's filter, reads that day; after
// the last one the run ends.
#include "DayLogGen.h"
#include "reporting/data/uLoadDay.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

#include <vector>

using reptest::ReportsTest;

namespace {

class ReportRunTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        StartLoadGuard = false;
        for (const char* d : {"Log240313.tvkd", "Log240314.tvkd", "Log240315.tvkd"}) {
            daylog::TGenOptions o;
            o.workplaces = 2;
            o.firstHour = 6, o.lastHour = 22;
            ASSERT_TRUE(daylog::WriteDayLog(LogDataDir + d, o));
        }
        UpdateFiltrDateFile();
    }
    // Starts a run from..to as the filter's start does, then steps and loads as the main timer
    // does until the run ends; the day and window of each load.
    std::vector<QString> run(const char* type, const char* from, const char* to) {
        DaySet.ReportType = type;
        lstDayListOd.Select(from);
        lstDayListDo.Select(to);
        FromToRepDayNdx = lstDayListOd.ItemIndex;
        FromToRepShift = AnsiString(type) == "ReportShiftPlace" ? 0 : -1;
        FromToRepState = 1;
        std::vector<QString> loads;
        for (int tick = 0; tick < 20; ++tick) {
            const TReportStep step = ReportRunStep();
            if (step.ended) return loads;
            if (ReloadBitsPending != 0) {
                ReloadBitsActive = ReloadBitsPending;
                ReloadBitsPending = 0;
                LoadDay();
                ReloadBitsActive = 0;
                loads.push_back(SelDayFiName + QString(" %1..%2").arg(SelMinFrom).arg(SelMinTo));
            }
        }
        ADD_FAILURE() << "the run did not end";
        return loads;
    }
};

TEST_F(ReportRunTest, ADayWiseRunLoadsEachDayOnceAndEnds) {
    SelMinFrom = 0, SelMinTo = 1439;
    const auto loads = run("ReportBasic", "Log240313.tvkd", "Log240314.tvkd");
    EXPECT_EQ(loads, (std::vector<QString>{"Log240313.tvkd 0..1439", "Log240314.tvkd 0..1439"}));
    EXPECT_EQ(FromToRepState, 0);
    EXPECT_FALSE(aTvk_Eval.empty()) << "the day was read through the report library's filter";
    EXPECT_EQ(aTvk_RowNdx.size(), aTvk_Eval.size());
}

TEST_F(ReportRunTest, AShiftWiseRunVisitsEveryShiftOfEveryDay) {
    const auto loads = run("ReportShiftPlace", "Log240314.tvkd", "Log240315.tvkd");
    EXPECT_EQ(loads, (std::vector<QString>{"Log240314.tvkd 0..479", "Log240314.tvkd 480..1019", "Log240314.tvkd 1020..1439",
                                           "Log240315.tvkd 0..479", "Log240315.tvkd 480..1019",
                                           "Log240315.tvkd 1020..1439"}));
}

}  // namespace
