// Activity runs of the loaded days and the minute marks of every workplace hour.
#include "reporting/data/uActRuns.h"
#include "tests/reporting/data/DayTestSupport.h"

using namespace daytest;

namespace {

class ActRunsTest : public DayModelTest {
protected:
    void SetUp() override {
        DayModelTest::SetUp();
        DayRangeFiName[1] = "Log240315.tvkd";
        DayRangeFiName[0] = "Log240314.tvkd";
        FtrMinFrom = -1440, FtrMinTo = 2879;
        KordelIniPresent = true;  // the activity settings come from aAct_SetCfg
        for (int h = -24; h <= 23; ++h) TvkHodRecNdx(h, "Lis 1", "G", "", -1, false);
    }
    TBarActEventRec ev(int day, int h, int m, int s, const char* act, const char* state, int id = 1) {
        TBarActEventRec e;
        e.B_DT = EncodeDateTime(2024, 3, day, h, m, s, 0);
        e.B_TvkName = "Lis 1";
        e.B_ActName = act;
        e.B_BarStat = state;
        e.B_ActID = id;
        return e;
    }
    void run(const TAct_Events& events) { ActRunsAndMarks(events, TPeriodWindow::Current(), 7 * 60 + 15); }
    // The minutes of slot h marked with the activity's row.
    std::vector<int> marked(int h, const AnsiString& act) {
        const int row = LastByName(aAct_Eval, &TAct_eValDayRec::V_ActName, act);
        std::vector<int> out;
        const auto& r = hod(h, "Lis 1");
        for (size_t m = 0; m <= 60; ++m)
            for (int32_t x : r.H_ActNameNdx[m])
                if (x == row) out.push_back(static_cast<int>(m));
        return out;
    }
    static std::vector<int> range(int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i) v.push_back(i);
        return v;
    }
};

TEST_F(ActRunsTest, RunsMarkTheirMinutes) {
    run({ev(15, 8, 10, 0, "A", "Begin"), ev(15, 8, 40, 30, "A", "End"), ev(15, 7, 50, 30, "B", "Begin", 2),
         ev(15, 8, 20, 0, "B", "End", 2)});
    EXPECT_EQ(marked(8, "A"), range(10, 40));
    EXPECT_TRUE(marked(7, "A").empty()) << "minute 0 of slot 8 and entry 60 of slot 7 stay unmarked";
    // A run that begins inside a minute starts at the next one, and reaches over the hour.
    auto b7 = marked(7, "B");
    EXPECT_EQ(b7, (std::vector<int>{51, 52, 53, 54, 55, 56, 57, 58, 59, 60}));
    EXPECT_EQ(marked(8, "B"), range(0, 20));
    EXPECT_EQ(hod(8, "Lis 1").H_ActID[10], (std::vector<int32_t>{1, 2})) << "IDs beside the rows of A and B";
    ASSERT_EQ(aActToTvk.size(), 2u);
    const TAct_eValDayRec& a = aAct_Eval[static_cast<size_t>(LastByName(aAct_Eval, &TAct_eValDayRec::V_ActName, "A"))];
    EXPECT_EQ(a.V_FirstTime, (THodMin{8, 10}));
    EXPECT_EQ(a.V_LastTime, (THodMin{8, 40}));
    EXPECT_TRUE(a.V_NewToAutoOn);
}

TEST_F(ActRunsTest, MarksTwoBeginsAndOpenRuns) {
    TAct_S_etDayRec s;
    s.S_ActName = "A";
    s.S_EndTOut = 0;  // open runs never time out
    aAct_SetCfg.push_back(s);
    s.S_ActName = "C";
    s.S_EndTOut = 2;
    aAct_SetCfg.push_back(s);
    run({ev(15, 5, 0, 0, "A", "Begin", 1), ev(15, 5, 10, 0, "A", "Begin", 2), ev(15, 5, 20, 0, "A", "End", 2),
         ev(15, 6, 0, 0, "A", "Begin", 4), ev(15, 6, 30, 0, "B", "Mark", -1),
         ev(15, 4, 0, 0, "C", "Begin"),  // three hours before the load, time-out two hours
         ev(15, 3, 0, 0, "D", "Begin", 5)});  // no settings of its own: the default time-out of 10 hours
    ASSERT_EQ(aActToTvk.size(), 5u);
    EXPECT_EQ(aActToTvk[0].C_EndTime, aActToTvk[1].C_EndTime) << "one End closes both";
    // Entry 60 of an hour holds what still runs at minute 0 of the next.
    std::vector<int> five = range(0, 20);
    five.push_back(60);
    EXPECT_EQ(marked(5, "A"), five);
    EXPECT_EQ(marked(6, "A"), range(0, 60));
    EXPECT_EQ(marked(7, "A"), range(0, 15)) << "open today: up to now (07:15:02)";
    // The mark's activity gets its own row and is marked (ID -1) over the whole run.
    EXPECT_EQ(marked(6, "B"), range(0, 60));
    EXPECT_EQ(hod(6, "Lis 1").H_ActID[0], (std::vector<int32_t>{4, -1, 5}));
    EXPECT_TRUE(marked(4, "C").empty()) << "timed out";
    EXPECT_EQ(marked(3, "D"), range(0, 60));
    for (const auto& v : aAct_Eval) EXPECT_FALSE(v.V_ActName.empty());
}

TEST_F(ActRunsTest, RunsOnlineAndRowsOfEarlierLoads) {
    TAct_M_MinSttRec m;
    m.M_ActID = 9;
    m.M_ActName = "R";
    m.M_TvkName = "Lis 1";
    m.M_FirstTime = EncodeDateTime(2024, 3, 14, 23, 50, 0, 0);
    aAct_MStt.push_back(m);
    TAct_S_etDayRec s;
    s.S_ActName = "R";
    s.S_EndTOut = 0;
    aAct_SetCfg.push_back(s);
    TAct_eValDayRec old;
    old.V_ActName = "Old";
    old.V_In1CntSumR = 5;
    old.V_FirstTime = {3, 3};
    aAct_Eval.push_back(old);
    run({});
    ASSERT_EQ(aActToTvk.size(), 1u);
    EXPECT_EQ(aActToTvk[0].C_BegTime, m.M_FirstTime);
    EXPECT_EQ(marked(-1, "R"), range(50, 60));
    EXPECT_EQ(marked(0, "R").front(), 0);
    EXPECT_EQ(aAct_Eval[0].V_ActName, "Old") << "rows of earlier loads stay";
    EXPECT_EQ(aAct_Eval[0].V_In1CntSumR, 0.0);
    EXPECT_EQ(aAct_Eval[0].V_FirstTime, (THodMin{100, 100}));
}

}  // namespace
