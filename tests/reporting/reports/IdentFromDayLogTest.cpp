// The Ident tables over a day read from a generated day log: the operator, product and break
// runs the generator wrote by bar code come back as the rows of the tables, through the day
// loading's activity runs and minute marks.
#include "reporting/reports/uIdentTabs.h"
#include "tests/reporting/reports/IdentDayLogSupport.h"

#include <string>

namespace {

using IdentFromDayLogTest = reptest::IdentDayLogTest;

TEST_F(IdentFromDayLogTest, ALoadedDayGivesTheRunsTheGeneratorWrote) {
    const char* file = "Log240314.tvkd";
    daylog::TGenOptions o;
    o.workplaces = 4;
    o.firstHour = 6, o.lastHour = 23;
    o.seed = 7;
    daylog::TDayLogTruth truth;
    loadIdentDay(file, o, truth);
    ASSERT_GT(truth.identRuns.size(), 10u);

    const AnsiString pause = AnU8("Přestávka"), cleaning = AnU8("Úklid");
    TIdentTabParams p;
    p.DayFiName = file;
    p.HedSum = {pause};
    p.HedCntSum = {cleaning};
    for (int i = 0; i < o.workplaces; ++i) p.SelPlaces.push_back(daylog::WorkplaceName(i));
    IdentBreakTabFill(p);
    ASSERT_EQ(aIdentAndBreak.size(), truth.identRuns.size());
    int breaks = 0;
    for (size_t i = 0; i < truth.identRuns.size(); ++i) {
        const daylog::TIdentRunTruth& t = truth.identRuns[i];
        const TIdentAndBreak& r = aIdentAndBreak[i];
        SCOPED_TRACE("run " + std::to_string(i) + " from minute " + std::to_string(t.firstMinute));
        EXPECT_EQ(r.TvkName, t.workplace);
        EXPECT_EQ(r.ActSrvName, t.oper);
        EXPECT_EQ(r.ActIdName, t.prod);
        EXPECT_EQ(60 * r.HodS + r.MinS, t.firstMinute);
        EXPECT_EQ(r.CntBegEnd, t.minutes);
        int len = 0, cnt = 0;
        for (const auto& [name, n] : t.breakMinutes) len += n;
        for (const auto& [name, n] : t.breakStretches) cnt += n;
        EXPECT_EQ(r.SumLen, len);
        EXPECT_EQ(r.SumCnt, cnt);
        const auto at = [](const std::map<AnsiString, int>& m, const AnsiString& k) {
            const auto it = m.find(k);
            return it == m.end() ? 0 : it->second;
        };
        EXPECT_EQ(r.AddActLen[0], at(t.breakMinutes, pause));
        EXPECT_EQ(r.AddActCntLen[0].Len, at(t.breakMinutes, cleaning));
        EXPECT_EQ(r.AddActCntLen[0].Cnt, at(t.breakStretches, cleaning));
        breaks += len;
    }
    EXPECT_GT(breaks, 0) << "the day holds breaks inside runs";

    // The plan table by name makes the same rows.
    IdentPlanTabFill(p);
    ASSERT_EQ(aIdentAndPlan.size(), truth.identRuns.size());
    int minutes = 0;
    for (const daylog::TIdentRunTruth& t : truth.identRuns) minutes += t.minutes;
    EXPECT_EQ(aIdentAndPlanSum.CntBegEnd, minutes);
    EXPECT_EQ(aIdentAndBreakSum.CntBegEnd, minutes);
}

}  // namespace
