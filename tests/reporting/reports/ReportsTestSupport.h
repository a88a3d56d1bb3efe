#pragma once
// The filter's and the report run's tests: folders in a fresh temporary folder, the clock at
// 15 March 2024 07:15:02, an empty day model and filter, and the report library's filter
// installed as the day loading's.
#include "reporting/data/uAppMonStart.h"
#include "reporting/data/uDayFilter.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportRun.h"
#include "platform/Prompt.h"
#include "tests/support/CommonFixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <utility>

namespace reptest {

class ReportsTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        DayModelReset();
        FilterReset();
        saved_ = DaySet;
        ReloadBitsPending = 0;
        FromToRepDayNdx = FromToRepShift = -1;
        AlertsFlush();
        InstallReportDayFilter();
        QDir().mkpath(LogDataDir);
    }
    void TearDown() override {
        InstallDayFilter(nullptr);
        DaySet = saved_;
        DayModelReset();
        FilterReset();
        AlertsFlush();
        CommonFolderTest::TearDown();
    }
    // Steps a started run as the main timer does, loading each day it asks for; false when it
    // has not ended within maxTicks.
    static bool stepRunToEnd(int maxTicks = 10) {
        for (int ticks = 0; ticks < maxTicks; ++ticks) {
            if (ReportRunStep().ended) return true;
            if (ReloadBitsPending == 0) continue;
            ReloadBitsActive = std::exchange(ReloadBitsPending, 0);
            LoadDay();
            ReloadBitsActive = 0;
        }
        return false;
    }
    // Empty day files in the data folder.
    void days(std::initializer_list<const char*> names) {
        for (const char* n : names) testsupport::writeBytes(LogDataDir + n, "");
    }
    TDaySettings saved_;
};

}  // namespace reptest
