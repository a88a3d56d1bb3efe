// The system-state dialog's logic: the stored lists and their framing, the code items, the type
// and action choices of stored values the lists do not know, and the close check.
#include "configuration/uSetEvtStt.h"
#include "tests/support/Utf8Text.h"

#include <gtest/gtest.h>

namespace {

const QString nbsp = QString(QChar(kCodeItemSep));

class EvtSttEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* w : {"Lis 1", "Lis 12", "Lis 2"}) {
            m.D.Units.emplace_back();
            m.D.Units.back().R.TvkName = w;
        }
        auto act = [&](const char* name, const char* begin, const char* end) {
            m.D.Activity.emplace_back();
            m.D.Activity.back().R.Name = name;
            m.D.Activity.back().R.BeginCode = begin;
            m.D.Activity.back().R.EndCode = end;
        };
        act("Oprava", "OP 1", "OP 1 K");
        act("Servis", "OP 1", "");
        for (const char* a : {"SMS mistr", "Mail"}) {
            m.D.DoIt.emplace_back();
            m.D.DoIt.back().R.Name = a;
        }
        TSetNode<TvstEvtSttRec> s;
        s.Checked = false;
        s.R.Name = "Stoji";
        s.R.EvtActType = "Xyz";
        s.R.EvtTvkWatchLi = "|Lis 12|Lis 2|";
        s.R.EvtBeginPutAct = "Smazana";
        s.R.EvtEndPutAct = "Mail";
        s.R.SwitchBarLi = "|OP 1 K|";
        s.R.EvtSttBegTvkOffTi = 5;
        s.R.EvtSttEndTvkOnTi = 3;
        s.R.MaxCallPutAct = 4;
        s.R.SttToutHoldOn = 60;
        m.D.EvtStt.push_back(s);
        s.R.Name = "Prostoj";
        m.D.EvtStt.push_back(s);
        m.SetLoadingFinished();
    }
    TSetModel m;
};

TEST_F(EvtSttEditTest, AStoredStateOpensAsTheListsAllowAndIsSavedInTheirForms) {
    TEvtSttEdit e(m, 0);
    ASSERT_TRUE(e.Valid());
    EXPECT_FALSE(e.F.Active);
    EXPECT_EQ(e.F.Type, 0);  // an unknown type opens as "Nečinnost"
    // Lis 1 is not checked by |Lis 12|: names are matched whole.
    EXPECT_EQ(e.WatchedWorkplaces(), (QStringList{"Lis 12", "Lis 2"}));
    EXPECT_EQ(e.F.Actions, (QStringList{"", "SMS mistr", "Mail"}));
    EXPECT_EQ(e.BeginActionText(), "");  // an action no longer in the list
    EXPECT_EQ(e.EndActionText(), "Mail");
    // Two items per activity, the code up to the no-break space.
    ASSERT_EQ(e.F.Codes.size(), 4u);
    EXPECT_EQ(e.F.Codes[0].Text, "OP 1" + nbsp + "(Oprava)");
    EXPECT_EQ(TEvtSttEdit::CodeOf(e.F.Codes[1].Text), "OP 1 K");
    EXPECT_EQ(e.ChosenCodeItems(), QStringList{"OP 1 K" + nbsp + "(Oprava)"});

    const TvstEvtSttRec r = e.Record();
    EXPECT_EQ(r.EvtActType, "Idle");
    EXPECT_EQ(r.EvtBeginPutAct, "");
    EXPECT_EQ(r.EvtTvkWatchLi, "|Lis 12|Lis 2|");
    EXPECT_EQ(r.SwitchBarLi, "|OP 1 K|");
    EXPECT_EQ(std::make_tuple(r.EvtSttBegTvkOffTi, r.EvtSttEndTvkOnTi, r.MaxCallPutAct, r.SttToutHoldOn),
              std::make_tuple(5, 3, 4, 60));

    // Nothing watched gives "|"; both items of one code store it once per checked item; a box
    // without a number keeps the stored value.
    for (TCheckItem& w : e.F.Workplaces) w.Checked = false;
    e.F.Codes[0].Checked = e.F.Codes[2].Checked = true;
    e.F.Codes[1].Checked = false;
    e.F.Type = 2;
    e.F.ToutHoldOn = "x";
    const TvstEvtSttRec r2 = e.Record();
    EXPECT_EQ(r2.EvtTvkWatchLi, "|");
    EXPECT_EQ(r2.SwitchBarLi, "|OP 1|OP 1|");
    EXPECT_EQ(r2.EvtActType, "inactivity");
    EXPECT_EQ(r2.SttToutHoldOn, 60);
}

TEST_F(EvtSttEditTest, ANewStateGetsThePresetsAndZeroForBoxesWithoutANumber) {
    TEvtSttEdit e(m, -1);
    EXPECT_TRUE(e.F.Active);
    EXPECT_EQ(e.F.BeginAct, 0);
    e.F.Name = "Nova";
    const TvstEvtSttRec r = e.Record();
    EXPECT_EQ(std::make_tuple(r.EvtSttBegTvkOffTi, r.EvtSttEndTvkOnTi, r.MaxCallPutAct, r.SttToutHoldOn),
              std::make_tuple(2, 1, 1, 0));
    EXPECT_EQ(r.EvtActType, "Idle");
    e.F.BegOffTi = "dvě";
    EXPECT_EQ(e.Record().EvtSttBegTvkOffTi, 0);
    e.Apply(m);
    ASSERT_EQ(m.D.EvtStt.size(), 3u);
    EXPECT_TRUE(m.D.EvtStt[2].Checked);
    EXPECT_TRUE(m.AreaChanged(4));
    EXPECT_FALSE(TEvtSttEdit(m, 3).Valid());
}

TEST_F(EvtSttEditTest, CloseCheck) {
    struct Case {
        int row;
        const char* name;
        const char* message;  // empty: accepted
    } cases[] = {
        {-1, "", "Nelze zadat systémovou událost nebo stav bez názvu"},
        {-1, "STOJI", "Nelze zadat další systémovou událost nebo stav s názvem : \"STOJI\""},
        {1, "stoji", "Nelze zadat další systémovou událost nebo stav s názvem : \"stoji\""},  // renamed onto another
        {0, "STOJI", ""},
        {-1, "Stav;2", "Název nesmí obsahovat znaky [ ] = ; / \\"},
        {-1, "Stav 3", ""},
    };
    for (const Case& c : cases) {
        TEvtSttEdit e(m, c.row);
        e.F.Name = u8(c.name);
        EXPECT_EQ(e.CheckClose(), u8(c.message)) << c.name;
    }
}

}  // namespace
