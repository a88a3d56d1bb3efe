// The activity dialog's logic over a small model: presets, the values a box that holds no
// number gives, the labels that follow the boxes, the group list and the name check.
#include "configuration/uSetActivity.h"
#include "configuration/uSetActRuns.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

namespace {


TSetNode<TvstActivityRec> activity(const char* name, std::vector<TGroups> groups = {}) {
    TSetNode<TvstActivityRec> n;
    n.Checked = true;
    n.R.Name = plat::WideToAnsi(u8(name));
    n.R.Groups = std::move(groups);
    n.R.EndTOut = 7;
    n.R.BegTOut = 3;
    n.R.Act100perc = 300;
    n.R.ActMaxLen = 75;
    n.R.ActRedPerc = 40;
    n.R.ActInsLen = 5;
    n.R.ActInsPerc = 60;
    n.R.SpeedReq = 2.5;
    n.R.SpeedInt = 4;
    n.R.ActTypCre = 7;  // outside the radio buttons
    n.R.ActTypSrv = 2;
    n.R.MinOrCycl = 1;
    return n;
}

class ActivityEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        m.D.Activity.push_back(activity("Obsluha 1001", {{true, "Lisovna"}, {false, "Noc"}}));
        m.D.Activity.push_back(activity("Výrobek A7", {{true, "lisovna"}, {true, "Sklad"}}));
        for (const char* w : {"Lis 1", "", "LIS 1", "Lis 2"}) {
            m.D.Units.emplace_back();
            m.D.Units.back().R.TvkName = w;
        }
        m.SetLoadingFinished();
    }
    TSetModel m;
};

TEST_F(ActivityEditTest, ANewActivityConfirmedUntouchedGetsThePresets) {
    TActivityEdit e(m, -1);
    e.F.Name = "Nová";
    ASSERT_EQ(e.CheckClose(), "");
    const int row = e.Apply(m);
    ASSERT_EQ(row, 2);
    const TSetNode<TvstActivityRec>& n = m.D.Activity[2];
    EXPECT_TRUE(n.Checked);
    const TvstActivityRec& r = n.R;
    EXPECT_TRUE(r.AnyChSave);
    EXPECT_EQ(r.ImpTyp, 0);
    EXPECT_EQ(std::make_tuple(r.EndTOut, r.BegTOut, r.Act100perc, r.ActMaxLen, r.ActRedPerc, r.SpeedInt, r.ActInsLen,
                              r.ActInsPerc, r.ActTypCre, r.ActTypSrv, r.MinOrCycl),
              std::make_tuple(10, 0, 480, 600, 50, 10, 10, 50, 0, 0, 0));
    EXPECT_EQ(r.SpeedReq, 10.0);
    EXPECT_TRUE(r.Groups.empty());
    EXPECT_TRUE(m.AreaChanged(3));
    // The record page: each workplace once (letter case ignored), the first chosen.
    EXPECT_EQ(e.F.Workplaces, (QStringList{"Lis 1", "Lis 2"}));
    EXPECT_EQ(e.F.Workplace, 0);
}

TEST_F(ActivityEditTest, BoxesWithoutANumberKeepThePreviousValue) {
    struct Case {
        const char* name;
        int row;
        QString TActivityForm::*box;
        const char* text;
        int TvstActivityRec::*field;
        int expected;
    } cases[] = {
        {"edited, cleared", 0, &TActivityForm::EndTOut, "", &TvstActivityRec::EndTOut, 7},
        {"new, cleared", -1, &TActivityForm::EndTOut, "", &TvstActivityRec::EndTOut, 0},
        {"edited, letters", 0, &TActivityForm::ActMaxLen, "abc", &TvstActivityRec::ActMaxLen, 75},
        {"edited, a number", 0, &TActivityForm::ActMaxLen, " 90 ", &TvstActivityRec::ActMaxLen, 90},
        {"edited, interval not a number", 0, &TActivityForm::SpeedInt, "x", &TvstActivityRec::SpeedInt, 10},
        {"new, percent cleared", -1, &TActivityForm::ActInsPerc, "", &TvstActivityRec::ActInsPerc, 0},
    };
    for (const Case& c : cases) {
        TActivityEdit e(m, c.row);
        e.F.*(c.box) = c.text;
        EXPECT_EQ(e.Record().*(c.field), c.expected) << c.name;
    }
}

TEST_F(ActivityEditTest, AnEditedActivityOpensAsStoredAndComesBackUnchanged) {
    TActivityEdit e(m, 0);
    ASSERT_TRUE(e.Valid());
    EXPECT_EQ(e.F.TypCre, 0);  // a stored type outside the buttons shows "Neurčeno"
    EXPECT_EQ(e.F.TypSrv, 2);
    EXPECT_TRUE(e.F.Cycles);
    EXPECT_EQ(e.F.SpeedReq, "2.5");
    EXPECT_EQ(e.GroupsText(), "Lisovna, ");
    EXPECT_EQ(e.TargetLabel(), u8("počet cyklů"));
    TvstActivityRec expected = m.D.Activity[0].R;
    expected.AnyChSave = true;
    expected.ActTypCre = 0;
    EXPECT_EQ(e.Record(), expected);
    EXPECT_FALSE(TActivityEdit(m, 5).Valid());  // no such node: no dialog
}

TEST_F(ActivityEditTest, LabelsThatFollowTheBoxes) {
    const struct {
        const char* maxLen;
        const char* label;
    } lengths[] = {{"75", "(1:15)"}, {"600", "(10:00)"}, {"59", "(0:59)"}, {"x", "(1:15)"}};
    TActivityEdit e(m, 0);
    for (const auto& c : lengths) {
        e.F.ActMaxLen = c.maxLen;
        EXPECT_EQ(e.MaxLenLabel(), c.label) << c.maxLen;
    }
    TActivityEdit fresh(m, -1);
    fresh.F.ActMaxLen = "";
    EXPECT_EQ(fresh.MaxLenLabel(), "(10:00)");

    const struct {
        const char* text;
        bool warn;
        double saved;
    } speeds[] = {{"0", true, 0.0}, {"abc", true, 10.0}, {"2,5", false, 2.5}, {"3.25", false, 3.25}, {"-1", true, -1.0}};
    for (const auto& c : speeds) {
        e.F.SpeedReq = c.text;
        EXPECT_EQ(e.SpeedWarning(), c.warn) << c.text;
        EXPECT_EQ(e.Record().SpeedReq, c.saved) << c.text;
    }
}

TEST_F(ActivityEditTest, GroupListKeepsOneCheckedGroupAndOffersTheOthersGroups) {
    TActivityEdit e(m, 0);
    // Groups of the other activities not yet in this one (letter case ignored).
    EXPECT_EQ(e.GroupChoices(), QStringList{"Sklad"});
    EXPECT_EQ(e.AddGroup("LISOVNA"), "");
    EXPECT_EQ(e.F.Groups.size(), 2u);
    EXPECT_NE(e.AddGroup("Linka=2"), "");  // a name the settings cannot keep
    EXPECT_EQ(e.AddGroup("Sklad"), "");
    ASSERT_EQ(e.F.Groups.size(), 3u);
    EXPECT_FALSE(e.F.Groups[2].Checked);

    // Unticking the only checked group checks the default group.
    e.GroupClicked(0, false);
    EXPECT_EQ(e.F.ChosenGroup, "Lisovna");
    ASSERT_EQ(e.F.Groups.size(), 4u);
    EXPECT_EQ(e.F.Groups[3], (TGroupItem{L_Nezarazene, true}));

    e.DeleteGroup();
    EXPECT_EQ(e.F.ChosenGroup, "---");
    EXPECT_EQ(e.F.Groups.size(), 3u);
    e.DeleteGroup();  // nothing named "---"
    EXPECT_EQ(e.F.Groups.size(), 3u);
}

TEST_F(ActivityEditTest, NamesAreCheckedAndNeverShareASection) {
    struct Case {
        int row;
        const char* name;
        bool ok;
    } cases[] = {
        {-1, "VÝROBEK A7", false},  // the other's name in other letters
        {0, "výrobek a7", false},   // renaming onto another
        {1, "výrobek a7", true},    // its own name in other letters
        {-1, "", false},
        {-1, "A[1]", false},
        {-1, "Nová 1", true},
    };
    for (const Case& c : cases) {
        TActivityEdit e(m, c.row);
        e.F.Name = u8(c.name);
        EXPECT_EQ(e.CheckClose().isEmpty(), c.ok) << c.name << " row " << c.row;
    }
}

TEST(ActRunsPageTest, StartDatesOfTheWeekAndMonth) {
    const TDateTime wed = EncodeDateTime(2024, 3, 13, 10, 30, 0, 0);  // a Wednesday
    EXPECT_EQ(StartOfThisWeek(wed), EncodeDateTime(2024, 3, 11, 10, 30, 0, 0));
    EXPECT_EQ(StartOfLastWeek(wed), EncodeDateTime(2024, 3, 4, 10, 30, 0, 0));
    EXPECT_EQ(StartOfThisMonth(wed), EncodeDateTime(2024, 3, 1, 10, 30, 0, 0));
    const TDateTime mon = EncodeDateTime(2024, 4, 1, 0, 0, 5, 0);
    EXPECT_EQ(StartOfThisWeek(mon), mon);
    EXPECT_EQ(StartOfThisMonth(mon), mon);
}

}  // namespace
