// The workplace choice of the filter: the lists of the period, the ticks of Tarvex.ini, group
// choices and the rows the main grids show.
#include "reporting/data/uDayViews.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

using reptest::ReportsTest;

namespace {

// Each test fills the global day model by hand, runs the calls of a day load and compares the
// check lists and row indexes that result. The evaluation and settings arrays hold the input, the
// check lists hold the ticks, and the row arrays index back into the evaluation. As this state
// stays between calls, a test can change a tick or an option and apply the filter again from
// there. Tarvex.ini in the configuration folder carries ticks from one load to the next. The
// derived fixture does the same for activities.
class SelectionTest : public ReportsTest {
protected:
    void TearDown() override {
        // The options are globals, so they are cleared here, where a test that stopped early also
        // passes; left on, they would change the rows of later tests.
        FiltLiOptShowAllTvk = FiltLiOptSortTvk = WinMainShowRunTvk = WinMainShowConTvk = WinMainHidePickTvk = false;
        ReportsTest::TearDown();
    }
    // Adds one record to each array, so the n-th call has the same index in both. The evaluated
    // group and the groups of the settings are separate inputs, and either can put the workplace
    // into a group.
    void workplace(const char* name, const char* group, std::vector<AnsiString> setGroups = {}) {
        TTvk_E_valDayRec e;
        e.E_TvkName = name;
        e.E_GroupName = group;
        aTvk_Eval.push_back(e);
        TTvk_S_etDayRec s;
        s.S_TvkName = name;
        s.S_GroupsNames = std::move(setGroups);
        aTvk_Set.push_back(s);
    }
    // The day load's order of calls.
    void load() {
        LoadDay1Tvk();
        ReadTvkTarvoIni();
        // Comes last because the rows are chosen from the ticks just read.
        FtrSelectionApply();
    }
    std::vector<AnsiString> rows() const {
        std::vector<AnsiString> out;
        for (int32_t i : aTvk_RowNdx) out.push_back(aTvk_Eval[i].E_TvkName);
        return out;
    }
    static std::vector<AnsiString> texts(const TCheckList& l) {
        std::vector<AnsiString> out;
        for (const TCheckItem& i : l) out.push_back(i.Text);
        return out;
    }
};

TEST_F(SelectionTest, TheShareOfWorkedMinutesRoundsHalfToEven) {
    struct Case {
        int worked, connected, limit;
        int colour, perc;
    };
    // The share is worked minutes in percent of connected ones; colour 1 means above the limit, 2
    // not above it. In the last case 9/8 gives 112.5 and is cut to 100.
    const Case cases[] = {
        {3, 8, 30, 1, 38},   // 37.5 -> 38
        {3, 8, 38, 2, 38},   // not above the limit
        {5, 8, 50, 1, 62},   // 62.5 -> 62
        {0, 0, 50, 0, -1},   // nothing connected: the fields stay
        {9, 8, 50, 1, 100},  // limited to 100
    };
    for (const Case& c : cases) {
        // workplace() appends, so without clearing, index 0 would still be the record of the
        // previous case.
        aTvk_Eval.clear();
        aTvk_Set.clear();
        workplace("Lis", "A");
        aTvk_Eval[0].E_In2StatSum = c.worked;
        aTvk_Eval[0].E_InXConOkSum = c.connected;
        DaySet.NoteColorStat = c.limit;
        LoadDay1Tvk();
        EXPECT_EQ(aTvk_Eval[0].E_ColorOkRG, c.colour) << c.worked << "/" << c.connected;
        EXPECT_EQ(aTvk_Eval[0].E_ColorPerc, c.perc) << c.worked << "/" << c.connected;
    }
}

TEST_F(SelectionTest, WithoutSavedTicksEveryWorkplaceIsShownSortedWithoutRegardToCase) {
    workplace("beta", "A", {"A", "Noc"});
    workplace("Gama", "B");
    workplace("Alfa", "A");
    aTvk_Set.push_back({});
    aTvk_Set.back().S_TvkName = "Pila";  // configured, no data in the period
    load();
    EXPECT_EQ(texts(chklSelTvk), (std::vector<AnsiString>{"beta", "Gama", "Alfa"}));
    // Groups stand in the order first met, without duplicates: beta brings A and Noc, Gama brings
    // B, and the A of Alfa adds nothing.
    EXPECT_EQ(texts(chklGrpTvk), (std::vector<AnsiString>{"A", "Noc", "B"}));
    EXPECT_EQ(rows(), (std::vector<AnsiString>{"Alfa", "beta", "Gama"}));
    EXPECT_EQ(FtrPlaceMode, 1);
    EXPECT_TRUE(chklGrpTvk[0].Grey) << "groups are not in force";

    FiltLiOptShowAllTvk = true;
    FiltLiOptSortTvk = true;
    load();
    // The sorted list puts capitals before small letters, so beta follows Pila, while the rows
    // ignore case and put beta second.
    EXPECT_EQ(texts(chklSelTvk), (std::vector<AnsiString>{"Alfa", "Gama", "Pila", "beta"}));
    EXPECT_EQ(rows().size(), 3u) << "a workplace without data has no row";
}

TEST_F(SelectionTest, SavedTicksAndGroupsChooseTheRows) {
    testsupport::writeBytes(CfgDirLo + "Tarvex.ini",
                            "[Glob]\r\nSelPlaceMode=1\r\n[SelectedPlace]\r\nbeta=1\r\nGama=0\r\n[SelectedGroup]\r\nNoc=1\r\n");
    workplace("beta", "A");
    workplace("Gama", "B", {"B", "Noc"});
    workplace("Alfa", "A");
    load();
    EXPECT_EQ(rows(), (std::vector<AnsiString>{"beta"})) << "Alfa is new and not ticked";
    EXPECT_TRUE(FtrSelGroupText.isEmpty());

    // The sender names the list that was changed; the group list switches the mode from 1 to 0,
    // and the workplace ticks no longer decide.
    FtrSelectionApply(TFtrSender::ChklGrpTvk);
    EXPECT_EQ(FtrPlaceMode, 0);
    EXPECT_EQ(rows(), (std::vector<AnsiString>{"Gama"})) << "group Noc of the settings";
    EXPECT_EQ(FtrSelGroupText, "Noc");
    chklGrpTvk[0].Checked = true;  // A
    FtrSelectionApply(TFtrSender::ChklGrpTvk);
    // Ticked groups add up: A brings Alfa and beta, Noc brings Gama.
    EXPECT_EQ(rows(), (std::vector<AnsiString>{"Alfa", "beta", "Gama"}));
    EXPECT_EQ(FtrSelGroupText, "A,Noc");

    // The last argument is the new tick state. Afterwards the file holds 0 for each workplace,
    // even for beta, which was saved as 1.
    FtrSelectAll(false, true, false);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(FtrSelGroupText.isEmpty());
    const std::string ini = testsupport::readBytes(CfgDirLo + "Tarvex.ini");
    EXPECT_NE(ini.find("SelPlaceMode=0"), std::string::npos);
    EXPECT_NE(ini.find("[SelectedPlace]\r\nbeta=0\r\nGama=0\r\nAlfa=0\r\n"), std::string::npos) << ini;

    FtrSelectAll(false, false, true);
    EXPECT_EQ(FtrPlaceMode, 1);
    EXPECT_EQ(rows().size(), 3u);
    load();
    EXPECT_EQ(rows().size(), 3u) << "the ticks saved by the button are read back";
}

TEST_F(SelectionTest, OnLineOptionsHideWorkplacesWithoutState) {
    workplace("Lis", "A");
    workplace("Pila", "A");
    workplace("Sbír", "A");
    aTvk_Set[2].S_ConMode = 2;
    aTvk_Set[2].S_ApiMode = 1;
    TTvk_Q_State q;
    q.Q_TvkName = "Lis";
    // Times count in days, so 1/24 is one hour ahead of now. Only Lis gets a state record, which
    // is why the other two disappear under the first option.
    q.Q_LastWork = Now() + 1.0 / 24;
    aTvk_QStt.push_back(q);
    WinMainShowRunTvk = true;
    load();
    EXPECT_EQ(rows(), (std::vector<AnsiString>{"Lis"}));
    WinMainShowRunTvk = false;
    WinMainHidePickTvk = true;
    load();
    EXPECT_EQ(rows(), (std::vector<AnsiString>{"Lis", "Pila"})) << "a collecting workplace of the XML interface is hidden";
}

// The activity choice, which the filter keeps only while the activity view is shown.
class ActivitySelectionTest : public SelectionTest {
protected:
    struct Views : IDayViews {
        bool ActivityViewVisible() override { return true; }
    } views_;
    void SetUp() override {
        SelectionTest::SetUp();
        InstallDayViews(&views_);
    }
    void TearDown() override {
        // The installed pointer refers to a member of this fixture, so it must be withdrawn before
        // the fixture is destroyed.
        InstallDayViews(nullptr);
        DaySet.AutoAddNewToFilter = false;
        WinActShowRunAct = false;
        SelectionTest::TearDown();
    }
    // The number in cre yields a type group beside the named ones, for example 2 gives "=Cre2".
    void activity(const char* name, std::vector<AnsiString> groups, int cre, bool isNew = false) {
        TAct_eValDayRec v;
        v.V_ActName = name;
        v.V_NewToAutoOn = isNew;
        aAct_Eval.push_back(v);
        TAct_S_etDayRec s;
        s.S_ActName = name;
        s.S_ActGroups = std::move(groups);
        s.S_ActTypCre = cre;
        aAct_Set.push_back(s);
    }
    std::vector<AnsiString> actRows() const {
        std::vector<AnsiString> out;
        for (int32_t i : aAct_RowNdx) out.push_back(aAct_Eval[i].V_ActName);
        return out;
    }
};

TEST_F(ActivitySelectionTest, ANewActivityJoinsAndGroupsChooseByName) {
    testsupport::writeBytes(CfgDirLo + "Tarvex.ini",
                            "[Glob]\r\nSelActivityMode=1\r\n[SelectedActivity]\r\nOprava=0\r\nseřízení=1\r\nNová=0\r\n"
                            "[SelectedActGroup]\r\nCre1=1\r\nÚdržba=0\r\n");
    activity("Oprava", {"Údržba"}, 2);
    activity("seřízení", {}, 1);
    activity("Nová", {"Údržba"}, 1, true);
    ReadActTarvoIni();  // the ticks of the file first, as the previous load left them
    // Must be on before LoadDay1Act, which then lets Nová in although the file says 0; Oprava is
    // not marked new and stays out.
    DaySet.AutoAddNewToFilter = true;
    LoadDay1Act();
    ReadActTarvoIni();
    FtrSelectionApply();
    EXPECT_EQ(texts(chklGrpAct), (std::vector<AnsiString>{"Údržba", "=Cre2", "=Cre1"}));
    EXPECT_TRUE(chklGrpAct[2].Checked) << "=Cre1 is read as key Cre1";
    EXPECT_EQ(actRows(), (std::vector<AnsiString>{"Nová", "seřízení"})) << "the new activity joined the filter";
    EXPECT_NE(testsupport::readBytes(CfgDirLo + "Tarvex.ini").find("Nová=1"), std::string::npos);

    chklGrpAct[0].Checked = true;  // Údržba
    FtrSelectionApply(TFtrSender::ChklGrpAct);
    EXPECT_EQ(FtrActMode, 0);
    // "=Cre1" is still ticked, yet seřízení, which has no other group, drops out; Oprava and Nová
    // both carry Údržba.
    EXPECT_EQ(actRows(), (std::vector<AnsiString>{"Nová", "Oprava"})) << "a type group chooses no activity by itself";
}

}  // namespace
