// The user restriction on a loaded day: only the allowed workplaces reach the rows every view
// and report reads, a virtual workplace counts as one of its own, and switching the
// restriction on drops what the on-line state still held of the others.
#include "DayLogGen.h"
#include "common/uAnsiCompat.h"
#include "reporting/data/uLoadDay.h"
#include "tests/reporting/data/DayTestSupport.h"

#include <algorithm>
#include <set>

using namespace daytest;

namespace {

class UserRestrictionTest : public DayModelTest {
protected:
    void SetUp() override {
        DayModelTest::SetUp();
        StartLoadGuard = false;
        daylog::TGenOptions o;
        o.seed = 11;
        o.workplaces = 3;
        // Today's file, so that the on-line state follows it too.
        ASSERT_TRUE(daylog::WriteDayLog(LogDataDir + "Log240315.tvkd", o));
        views_.dayList = {"Log240315.tvkd"};
        views_.selected = "Log240315.tvkd";
        FtrMinFrom = 0, FtrMinTo = 1439, FtrHourOfs = 0;
        TTvk_S_etDayRec v = DefaultTvkSettings("Virt");
        v.S_IfVirtThenRealA = a;
        v.S_IfVirtThenRealB = b;
        v.S_VirtFuncCnt = "A + B";
        v.S_VirtFuncStt = "A";
        aTvk_Set.push_back(v);
    }
    void TearDown() override {
        UserRestrSet(false, {});
        DayModelTest::TearDown();
    }
    static std::vector<AnsiString> rows() {
        std::vector<AnsiString> names;
        for (const TTvk_E_valDayRec& e : aTvk_Eval) names.push_back(e.E_TvkName);
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::set<AnsiString> online() {
        std::set<AnsiString> names;
        for (const TTvk_Q_State& q : aTvk_QStt) names.insert(q.Q_TvkName);
        return names;
    }
    const AnsiString a = daylog::WorkplaceName(0), b = daylog::WorkplaceName(1), c = daylog::WorkplaceName(2);
};

TEST_F(UserRestrictionTest, OnlyAllowedWorkplacesReachTheRows) {
    struct Case {
        const char* name;
        bool active;
        QStringList allowed;
        std::vector<AnsiString> rows;
    };
    const Case cases[] = {
        {"no restriction", false, {}, {a, b, c, "Virt"}},
        {"one real workplace, not the virtual one it feeds", true, {Wi(a)}, {a}},
        {"the virtual one allowed on its own", true, {Wi(a), "Virt"}, {a, "Virt"}},
        {"nothing ticked", true, {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // As the rights window switches it: what the on-line state held of others goes.
        UserRestrSet(k.active, k.allowed);
        UserRestrDropHidden();
        LoadDay();
        std::vector<AnsiString> want = k.rows;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(rows(), want);
        for (const AnsiString& n : online()) EXPECT_TRUE(TvkNameAllowed(n)) << n;
    }
}

TEST_F(UserRestrictionTest, SwitchingOnDropsTheOnlineStateOfHiddenWorkplaces) {
    LoadDay();
    ASSERT_EQ(online(), (std::set<AnsiString>{a, b, c}));
    aTvk_Alr.clear();
    for (const AnsiString& n : {a, b, c}) {
        TTvk_A_larmRec r;
        r.A_TvkName = n;
        r.A_AlarmState = n == c ? 2 : 1;  // c's window is already up
        aTvk_Alr.push_back(r);
    }
    UserRestrSet(true, {Wi(a)});
    UserRestrDropHidden();
    EXPECT_EQ(online(), std::set<AnsiString>{a});
    EXPECT_EQ(aTvk_Alr[0].A_AlarmState, 1) << "an allowed workplace's alarm is still to show";
    EXPECT_EQ(aTvk_Alr[1].A_AlarmState, 4) << "a hidden workplace's waiting alarm never shows";
    EXPECT_EQ(aTvk_Alr[2].A_AlarmState, 2);
}

}  // namespace
