#pragma once
// A day written by the day-log generator with operator, product and break runs, loaded into the
// day model through the filter as the program loads it, with the activities' roles taken from
// the configuration copy.
#include "DayLogGen.h"
#include "common/uAnsiCompat.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uLoadDay.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

namespace reptest {

// The roles of the generator's Ident activities in the configuration copy, as Kordel.ini gives
// them; a day loaded afterwards takes them.
inline void IdentRolesToConfig() {
    for (const daylog::TIdentActivity& a : daylog::IdentActivities()) {
        TAct_S_etDayRec s;
        s.S_ActName = a.name;
        s.S_ActTypSrv = a.srv;
        s.S_ActTypCre = a.cre;
        aAct_SetCfg.push_back(s);
    }
    KordelIniPresent = true;
}

class IdentDayLogTest : public ReportsTest {
protected:
    struct ActivityViews : IDayViews {
        bool ActivityViewVisible() override { return true; }
    };
    void SetUp() override {
        ReportsTest::SetUp();
        StartLoadGuard = false;
        InstallDayViews(&views_);
    }
    void TearDown() override {
        InstallDayViews(nullptr);
        ReportsTest::TearDown();
    }
    // Writes the day log `file` with Ident runs and loads the whole day; the runs it wrote go
    // to truth.
    void loadIdentDay(const char* file, daylog::TGenOptions o, daylog::TDayLogTruth& truth) {
        o.identRuns = true;
        ASSERT_TRUE(daylog::WriteDayLog(LogDataDir + file, o, &truth));
        IdentRolesToConfig();
        ActViewShown = true;
        UpdateFiltrDateFile();
        ASSERT_TRUE(lstDayList1.Select(file));
        FtrMinFrom = 0, FtrMinTo = 1439;
        LoadDay();
    }
    ActivityViews views_;
};

}  // namespace reptest
