// The entity lists of the main window as models: what the columns show, the check box and the
// change areas, removal and the node it leaves focused, header sorting, the incremental search,
// the count labels, and the check of names that become section names.
#include "configuration/uSetLists.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>


namespace {

using testsupport::cp;
// Makes the Unicode text the lists show and search by, as opposed to cp, which makes the bytes
// held in the records.
QString w(const char* utf8) { return QString::fromUtf8(utf8); }

TSetNode<TvstTVKonRec> unit(const char* name, bool checked = true) {
    TSetNode<TvstTVKonRec> n;
    n.R.TvkName = cp(name);
    n.Checked = checked;
    return n;
}

}  // namespace

// Each record starts as a copy of a plain one with a few fields changed, so a differing column
// text can be put down to those fields. The table further down pairs the texts with what is
// expected.
TEST(EntityLists, ColumnTexts) {
    TvstTVKonRec real;
    real.TvkName = "Lis";
    real.IpAdr = "10.0.0.5";
    real.IpPort = 10001;
    real.PvGroup = "Lisovna";
    TvstTVKonRec grouped = real;
    // Just the groups that are on are shown, each followed by a comma, which gives \"Vrtačky,\".
    // The main group is no longer shown once the record has a group list.
    grouped.Groups = {{true, cp("Vrtačky")}, {false, cp("Frézy")}};
    TvstTVKonRec noneOn = real;
    // A list with all groups off gives an empty text, not the main group. The main group is shown
    // when the list itself is empty.
    noneOn.Groups = {{false, "A"}};
    TvstTVKonRec mobile = real;
    mobile.ApiMode = 2;
    TvstTVKonRec own = real;
    own.HodColorSw = true;
    // Shown as \"30,31,32\": entry 0 is left out. The numbers appear because HodColorSw is on;
    // without it the column shows a dash.
    own.HodShiftNo = {0, 30, 31, 32};
    own.AnyChSave = true;
    TvstTVKonRec virt;
    virt.TvkName = "Součet";
    // The name in VirtNameA makes the workplace a virtual one. Its address column then stays empty
    // although IpAdr is filled, and the shift column shows \"*Lis\" instead.
    virt.VirtNameA = "Lis";
    virt.IpAdr = "x";

    TvstActivityRec act;
    act.Name = "Sv";
    act.BeginCode = "B1";
    act.EndTOut = 8;
    TvstActivityRec actEnd = act;
    actEnd.EndCode = "E1";
    actEnd.Groups = {{false, "A"}};
    TvstActivityRec actGroups = act;
    actGroups.Groups = {{true, "A"}, {true, "B"}};

    TvstEvtSttRec st;
    st.EvtActType = "Idle";
    st.EvtTvkWatchLi = "|Lis|Vrt|";
    st.EvtEndPutAct = "Konec";
    TvstEvtSttRec stOdd = st;
    // An unknown type isn't hidden: it is shown in brackets after question marks, so the user can
    // see what the record holds.
    stOdd.EvtActType = "pauza";
    stOdd.EvtBeginPutAct = "Zac";

    TvstDoItRec sms;
    sms.PutMode = "PutSMS";
    sms.PutTelNo = "+420";
    sms.PutTextSMS = "stop";
    TvstDoItRec mail;
    mail.PutMode = "PutEmail";
    mail.EmlTo = "a@b";
    mail.EmlSubj = "S";
    TvstDoItRec odd;
    odd.PutMode = "Fax";

    TvstClientsRec term;
    term.Mode = "panel";
    // The off entry in the middle shows that skipping it leaves no gap. Each name shown brings its
    // own separator, so the text ends with a comma and a space.
    term.TVkOn = {{true, "Lis", 1}, {false, "Vrt", 2}, {true, "Pec", 3}};

    const struct {
        QString got, expected;
    } cases[] = {
        {UnitColumnText(real, 1), "Lisovna"},
        {UnitColumnText(grouped, 1), w("Vrtačky,")},
        {UnitColumnText(noneOn, 1), ""},
        {UnitColumnText(real, 2), "10.0.0.5"},
        {UnitColumnText(real, 3), "10001"},
        {UnitColumnText(mobile, 2), " - . - . - . -"},
        {UnitColumnText(mobile, 3), " - "},
        {UnitColumnText(real, 4), " - "},
        {UnitColumnText(own, 4), "30,31,32"},
        {UnitColumnText(own, 5), "OK"},
        {UnitColumnText(virt, 1), ""},
        {UnitColumnText(virt, 2), ""},
        {UnitColumnText(virt, 4), "*Lis"},
        {ActivityColumnText(act, 1), w("Nezařazené")},
        {ActivityColumnText(actEnd, 1), ""},
        {ActivityColumnText(actGroups, 1), "A,B,"},
        {ActivityColumnText(act, 2), "B1"},
        {ActivityColumnText(actEnd, 2), "B1/E1"},
        {ActivityColumnText(act, 3), "8 hod."},
        {EvtSttColumnText(st, 1), w("Nečinnost")},
        {EvtSttColumnText(stOdd, 1), "??? (pauza)"},
        {EvtSttColumnText(st, 2), "Lis,Vrt"},
        {EvtSttColumnText(st, 3), "Konec"},
        {EvtSttColumnText(stOdd, 3), "Zac,Konec"},
        {DoItColumnText(sms, 1), "SMS"},
        {DoItColumnText(sms, 3), "stop"},
        {DoItColumnText(mail, 2), "a@b"},
        {DoItColumnText(odd, 1), "???"},
        {DoItColumnText(odd, 2), "???"},
        {ClientColumnText(term, 2), "Lis, Pec, "},
    };
    // The index in the message is the position in the table, counted from 0, as the texts alone
    // might not tell which row failed.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(EntityLists, CheckBoxMarksTheListsAreaOnlyAfterLoading) {
    TSetModel m;
    m.D.Units = {unit("A"), unit("B", false), unit("C", false)};
    TSetListModel list(m, TSetList::Units);
    EXPECT_EQ(list.CountTexts(), (std::array<QString, 3>{"Celkem 3", w("Zatrženo 1"), w("Nezatrženo 2")}));

    // A change by the check box reaches the node even during loading, but it isn't counted as a
    // change to save. The same action after loading enables the buttons.
    ASSERT_TRUE(list.setData(list.index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(m.D.Units[1].Checked);
    EXPECT_FALSE(m.SaveButtonsEnabled());  // still loading

    m.SetLoadingFinished();
    ASSERT_TRUE(list.setData(list.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_TRUE(m.AreaChanged(2));
    EXPECT_TRUE(m.SaveButtonsEnabled());
    EXPECT_EQ(m.ChangedAreasText(), w("Pracovišť"));
    EXPECT_EQ(list.data(list.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // Client terminals have no check box.
    TSetListModel clients(m, TSetList::Clients);
    EXPECT_FALSE(clients.flags(clients.index(0, 0)) & Qt::ItemIsUserCheckable);
}

TEST(EntityLists, ChangedAreasTextAndSaveButtons) {
    TSetModel m;
    // Given before loading has finished, this mark is dropped and not kept for later, so area 2
    // must be marked again below.
    m.MarkSettingsChanged(2);
    EXPECT_FALSE(m.SaveButtonsEnabled());
    EXPECT_EQ(m.ChangedAreasText(), "");
    m.SetLoadingFinished();
    // Marked out of order on purpose: the text lists the areas by number, 2, 5, 8, and not in the
    // order they were changed.
    for (int a : {5, 2, 8}) m.MarkSettingsChanged(a);
    EXPECT_EQ(m.ChangedAreasText(), w("Pracovišť,Akcí,Společném"));
    m.PrepareSaveChanges();
    m.AfterSave();
    // Dashes stand for a state with nothing to save. The empty text after the next mark differs
    // from it: there is a change, but it belongs to no named area.
    EXPECT_EQ(m.ChangedAreasText(), "---");
    EXPECT_FALSE(m.SaveButtonsEnabled());
    m.MarkSettingsChanged(9);  // outside 1..8: only the buttons
    EXPECT_TRUE(m.SaveButtonsEnabled());
    EXPECT_EQ(m.ChangedAreasText(), "");
}

// RemoveNode returns the row to focus afterwards: the same row when a node follows, the row before
// when the last one went, and -1 when the list is empty.
TEST(EntityLists, RemovalAsksByKindAndFocusesTheNextNode) {
    TSetModel m;
    m.SetLoadingFinished();
    m.D.Units = {unit("A"), unit("B"), unit("C")};
    // Makes B a virtual workplace, which changes the wording of the question but not the way it is
    // removed.
    m.D.Units[1].R.VirtNameA = "A";
    TSetListModel list(m, TSetList::Units);
    EXPECT_EQ(list.RemovalQuestion(0), w("Chcete skutečně odebrat HW Tarvex s názvem \"A\" ?"));
    EXPECT_EQ(list.RemovalQuestion(1), w("Chcete skutečně odebrat virtuální pracoviště s názvem \"B\" ?"));
    EXPECT_EQ(list.RemoveNode(0), 0);  // B, now at row 0
    EXPECT_EQ(list.RemoveNode(1), 0);  // the last one: the one before it
    EXPECT_EQ(list.RemoveNode(0), -1);  // the only one: none
    EXPECT_TRUE(m.D.Units.empty());
    EXPECT_TRUE(m.AreaChanged(2));

    m.D.DoIt.resize(1);
    m.D.DoIt[0].R.Name = "Mail";
    TSetListModel actions(m, TSetList::DoIt);
    EXPECT_EQ(actions.RemovalQuestion(0), w("Chcete skutečně odebrat akci s názvem \"Mail\" ?"));
    actions.RemoveNode(0);
    EXPECT_TRUE(m.AreaChanged(5));
}

// Clicking the same column again reverses the order, and another column starts ascending. The
// nodes of the model are moved themselves, so row numbers taken before a click no longer fit.
TEST(EntityLists, HeaderClickSortsTheNodesAndFlipsOnTheSameColumn) {
    TSetModel m;
    m.D.Units = {unit("b"), unit("A"), unit("C")};
    m.D.Units[0].R.IpPort = 10;
    m.D.Units[1].R.IpPort = 9;
    m.D.Units[2].R.IpPort = 100;
    TSetListModel list(m, TSetList::Units);
    auto names = [&] {
        QStringList n;
        for (int r = 0; r < list.rowCount(); ++r) n << list.NameAt(r);
        return n;
    };
    list.HeaderClicked(0);
    EXPECT_EQ(names(), (QStringList{"A", "C", "b"}));  // ordinal: capitals first
    list.HeaderClicked(0);
    EXPECT_EQ(names(), (QStringList{"b", "C", "A"}));
    // Sorted as numbers the ports run 9, 10, 100. As text they would run 10, 100, 9 and give b, C,
    // A.
    list.HeaderClicked(3);  // ports as numbers, ascending again
    EXPECT_EQ(names(), (QStringList{"A", "b", "C"}));
}

TEST(EntityLists, IncrementalSearchCountsAndChoosesAMatch) {
    TSetModel m;
    m.D.Units = {unit("Lab"), unit("ABC"), unit("xyz")};
    TSetListModel list(m, TSetList::Units);
    TListSearch s;
    s.Enter();
    // The text is found anywhere in a name and in either case, so \"ab\" matches \"Lab\" and
    // \"ABC\" but not \"xyz\". The result is the row of the chosen match, here the first.
    EXPECT_EQ(s.TextChanged(list, "ab"), 0);
    // The label gives the number of matches and then the position of the chosen one among them,
    // counted from 1, not its row.
    EXPECT_EQ(s.Label(), w("2 (^1ˇ)"));
    EXPECT_EQ(s.Down(list, "ab"), 1);
    EXPECT_EQ(s.Label(), w("2 (^2ˇ)"));
    EXPECT_EQ(s.Down(list, "ab"), 1);  // already the last match
    EXPECT_EQ(s.Label(), w("2 (^2ˇ)"));
    // The choice stays on \"ABC\" in row 1, but as \"Lab\" no longer matches, its position drops
    // from 2 to 1.
    EXPECT_EQ(s.TextChanged(list, "abc"), 1);  // one match left: the choice follows
    EXPECT_EQ(s.Label(), w("1 (^1ˇ)"));
    EXPECT_EQ(s.TextChanged(list, "q"), -1);
    EXPECT_EQ(s.Label(), "-");
}

TEST(EntityLists, NamesThatBecomeSectionNamesAreChecked) {
    // Besides empty names and outer spaces, the list holds characters that would break a section
    // header or line, path characters, a control character and text that windows-1250 can't hold.
    for (const char* bad : {"", " Lis", "Lis ", "Lis [1]", "A=B", "a;b", "Lis 1/2", "C:\\x", "..", "x\ty", "日本"})
        EXPECT_FALSE(CheckEntityName(w(bad)).isEmpty()) << bad;
    // Inner spaces, brackets, a dash, a single dot and Czech letters have to stay allowed, so a
    // stricter check would fail here.
    for (const char* good : {"Lis 1", "Vrtačka č. 2", "(AUTO-7)", "Pracovník 042", "a.b"})
        EXPECT_TRUE(CheckEntityName(w(good)).isEmpty()) << good;
}
