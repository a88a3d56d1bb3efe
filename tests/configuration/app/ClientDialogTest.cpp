// The client terminal dialog: its list of shown workplaces (completion, moves, efficiencies,
// ticks) and checks without widgets, then adding and editing a terminal from the main window
// with a screenshot.
#include "configuration/app/ufClientSet.h"
#include "configuration/uClientSet.h"
#include "tests/configuration/app/DialogTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>

using settest::Child;
using settest::OnModal;

namespace {


// Takes the name first, although the record starts with the tick, so that a workplace without tick
// and efficiency can be written with its name alone.
TTVkToTerm entry(const char* name, bool che = false, int c1 = 0) { return {che, name, c1}; }

// Three terminals; the first lists two of the four workplaces and one that was removed since.
class ClientLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Lis 1", "Lis 2", "Vrtačka", "Lisy"}) {
            TSetNode<TvstTVKonRec> n;
            n.R.TvkName = AnU8(name);
            d.Units.push_back(n);
        }
        // The last workplace refers to another one through VirtNameA. It is still expected in the
        // dialog's list like the other three.
        d.Units[3].R.VirtNameA = "Lis 1";
        TSetNode<TvstClientsRec> c;
        c.R.Name = "Hala";
        c.R.Mode = "Tarvex";
        c.R.Title = "A,B";
        // The order differs from that of the workplaces on purpose: a list rebuilt from Units
        // would lose it. "Bruska" has no workplace any more, and "Vrtačka" and "Lisy" are missing.
        c.R.TVkOn = {entry("Lis 2", true, 90), entry("Bruska", true, 70), entry("Lis 1", false, 80)};
        d.Clients.push_back(c);
        // The same record is reused, so the next two terminals share the title and workplaces of
        // the first; they differ in name and in a mode the box does not offer.
        c.R.Name = "panel2";
        c.R.Mode = "kiosk";
        d.Clients.push_back(c);
        c.R.Name = "panel3";
        d.Clients.push_back(c);
    }
    // The entries' names in order.
    static std::vector<AnsiString> names(const TClientDlgState& s) {
        std::vector<AnsiString> out;
        for (const auto& e : s.entries) out.push_back(e.Name);
        return out;
    }
    TSetData d;
};

}  // namespace

TEST_F(ClientLogicTest, TheListIsCompletedWithWorkplacesAddedSince) {
    const TClientDlgState s = ClientDialogFromNode(d, 0);
    // Kept entries first, in their order (the removed Bruska too), then the missing workplaces
    // unticked with no efficiency, in list order.
    EXPECT_EQ(s.entries, (std::vector<TTVkToTerm>{entry("Lis 2", true, 90), entry("Bruska", true, 70),
                                                  entry("Lis 1", false, 80), entry(AnU8("Vrtačka").c_str()),
                                                  entry("Lisy")}));
    EXPECT_EQ(s.cbb1, "Tarvex");
    EXPECT_EQ(s.edtTitle, "A,B");
    // No workplace is selected yet, so the efficiency field has nothing to show.
    EXPECT_EQ(s.edt1, "");
    EXPECT_EQ(ClientDialogFromNode(d, 1).cbb1, "panel");  // a type the box does not offer

    const TClientDlgState n = NewClientDialog(d);
    // The names taken are Hala, panel2 and panel3, so the number offered is not the lowest free
    // one, which would be 1. Without terminals, as in the window test below, the offer is panel1.
    EXPECT_EQ(n.eName, "panel4");
    EXPECT_EQ(n.cbb1, "panel");
    EXPECT_EQ(n.edtTitle, U("Pracoviště,Ef.teoretická"));
    EXPECT_EQ(names(n), (std::vector<AnsiString>{"Lis 1", "Lis 2", AnU8("Vrtačka"), "Lisy"}));
}

TEST_F(ClientLogicTest, MovesCarryTheTickAndEfficiencyOfTheSelectedWorkplace) {
    TClientDlgState s = ClientDialogFromNode(d, 0);
    // Ticks made in the list travel with their workplace.
    s.entries[3].Che = true;
    // Selecting sets MeasureNdx and shows that entry's efficiency; typing and moving then work on
    // MeasureNdx, so the selection has to come first.
    ClientSelect(s, 2);
    EXPECT_EQ(s.edt1, "80");
    ClientEfficiencyTyped(s, "85");
    // "Lis 1" goes from place 2 to 1 with its new 85, "Bruska" drops to 2 with tick and 70, and
    // MeasureNdx follows to 1, so a second move would carry the same workplace on.
    EXPECT_TRUE(ClientMoveUp(s));
    EXPECT_EQ(s.MeasureNdx, 1);
    EXPECT_EQ(s.entries[1], entry("Lis 1", false, 85));
    EXPECT_EQ(s.entries[2], entry("Bruska", true, 70));
    ClientSelect(s, 3);
    // "Vrtačka", ticked above, swaps with "Lisy" and becomes the last entry, which the edge cases
    // below rely on.
    EXPECT_TRUE(ClientMoveDown(s));
    EXPECT_EQ(s.entries[4], entry(AnU8("Vrtačka").c_str(), true, 0));

    // The first entry does not go up nor the last down; no text that is no number changes a figure.
    struct Case {
        int select;
        bool (*move)(TClientDlgState&);
    } edges[] = {{0, ClientMoveUp}, {4, ClientMoveDown}};
    for (const Case& c : edges) {
        // Copied before the text is typed, so one comparison covers both the refused move and
        // "abc", which must not turn the efficiency into 0.
        const auto before = s.entries;
        ClientSelect(s, c.select);
        ClientEfficiencyTyped(s, "abc");
        EXPECT_FALSE(c.move(s));
        EXPECT_EQ(s.entries, before);
    }
    // Selecting no item keeps the selection.
    ClientSelect(s, -1);
    EXPECT_EQ(s.MeasureNdx, 4);
}

TEST(ClientLogic, AnEmptyListTakesNoEfficiencyAndNoMove) {
    // Without workplaces there are no entries, so no index is valid. Each of these calls has to
    // notice that before reaching into the list.
    TClientDlgState s = NewClientDialog(TSetData{});
    ClientEfficiencyTyped(s, "85");
    EXPECT_FALSE(ClientMoveUp(s));
    EXPECT_FALSE(ClientMoveDown(s));
    ClientCheckAll(s);
    EXPECT_TRUE(s.entries.empty());
}

TEST_F(ClientLogicTest, OkRefusesAnEmptyOrTakenName) {
    TClientDlgState s = NewClientDialog(d);
    // "HALA" is taken because letter case does not count. Square brackets, which enclose section
    // headers in an ini file, are refused, and the name offered for a new terminal passes.
    settest::ExpectNameRefusals(s, ClientDialogRefusal,
                                {{"", "Není zadán název klienta.\n"},
                                 {"HALA", "Název \"HALA\" již existuje.\n"},
                                 {"Hala[2]", "Název nesmí obsahovat znaky"},
                                 {"panel4", ""}});
    // The terminal's own name is not another's.
    EXPECT_TRUE(ClientDialogRefusal(ClientDialogFromNode(d, 0)).isEmpty());
}

// ---- The dialog in the main window ----

namespace {

class ClientDialogWindowTest : public settest::MainWindowFixture {
protected:
    // The demo has no terminals: one that shows Lis 2 with 90 % and Lis 1 with 80 %.
    void addTerminal() {
        TSetNode<TvstClientsRec> c;
        c.R.Name = "Hala";
        c.R.Mode = "Tarvex";
        c.R.Title = "A,B";
        c.R.TVkOn = {entry("Lis 2", true, 90), entry("Lis 1", false, 80)};
        win->Model().D.Clients.push_back(c);
        // The record was added behind the list's back, so the model is reloaded before row 0 can
        // be selected for the edit button.
        win->ListModel(TSetList::Clients).Reload();
        QTreeView* view = win->ListView(TSetList::Clients);
        view->setCurrentIndex(view->model()->index(0, 0));
    }
    // Writes each row as its tick, + or -, and its name, so that one comparison covers order and
    // ticks together.
    static QStringList items(QListWidget* l) {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << (l->item(i)->checkState() == Qt::Checked ? "+" : "-") + l->item(i)->text();
        return out;
    }
};

}  // namespace

TEST_F(ClientDialogWindowTest, AddingATerminal) {
    openDemo();
    OnModal<TfClientSet> add([&](TfClientSet& dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "eName")->text(), "panel1");
        EXPECT_EQ(Child<QComboBox>(dlg, "cbb1")->currentText(), "panel");
        auto* list = Child<QListWidget>(dlg, "chklst1");
        EXPECT_EQ(items(list).size(), 4);
        list->item(1)->setCheckState(Qt::Checked);
        // The row is selected before the efficiency is typed, since the field belongs to the
        // selected workplace. The tick made above does not depend on the selection.
        list->setCurrentRow(1);
        Child<QLineEdit>(dlg, "edt1")->setText("75");
        Child<QPushButton>(dlg, "btnUp")->click();
        // The selection moves along with the workplace from row 1 to row 0, so pressing the button
        // again would not pick up its neighbour.
        EXPECT_EQ(list->currentRow(), 0);
        Child<QComboBox>(dlg, "cbb1")->setCurrentIndex(1);
        Child<QLineEdit>(dlg, "eName")->clear();
        dlg.OkButton()->click();
        EXPECT_TRUE(dlg.isVisible());
        Child<QLineEdit>(dlg, "eName")->setText("Hala");
        settest::SaveShot(dlg, "kordel-client");
        dlg.OkButton()->click();
    });
    click("vstClientsAdd");
    EXPECT_EQ(add.met, 1);
    EXPECT_TRUE(prompt.texts().contains(U("Pozor!\n\nNení zadán název klienta.\n")));
    ASSERT_EQ(win->Model().D.Clients.size(), 1u);
    const TvstClientsRec& r = win->Model().D.Clients[0].R;
    EXPECT_EQ(r.Name, "Hala");
    EXPECT_EQ(r.Mode, "Tarvex");
    EXPECT_EQ(r.Title, AnU8("Pracoviště,Ef.teoretická"));
    // Unticked workplaces are saved as well, which keeps their order for the next edit.
    ASSERT_EQ(r.TVkOn.size(), 4u);
    EXPECT_EQ(r.TVkOn[0], entry(AnU8("Terminál 1").c_str(), true, 75));
    EXPECT_EQ(r.TVkOn[1], entry("Lis 1", false, 0));
    EXPECT_TRUE(win->Model().AreaChanged(6));
    // The view in the main window shows the new terminal without a reload by the test.
    EXPECT_EQ(win->ListView(TSetList::Clients)->model()->index(0, 0).data().toString(), "Hala");
}

TEST_F(ClientDialogWindowTest, StornoUndoesReorderingAndEfficienciesOkTakesThem) {
    openDemo();
    addTerminal();
    // Resets the change marks after the terminal was added by hand, so area 6 stays unchanged
    // unless the dialog changes it.
    win->Model().AfterSave();
    const TSetData before = win->Model().D;
    OnModal<TfClientSet> cancel([&](TfClientSet& dlg) {
        auto* list = Child<QListWidget>(dlg, "chklst1");
        // The workplaces added after the terminal come unticked at the end.
        EXPECT_EQ(items(list), (QStringList{"+Lis 2", "-Lis 1", U("-Terminál 1"), "-Analog 1"}));
        EXPECT_EQ(Child<QComboBox>(dlg, "cbb1")->currentText(), "Tarvex");
        list->setCurrentRow(1);
        EXPECT_EQ(Child<QLineEdit>(dlg, "edt1")->text(), "80");
        // Changes an efficiency, the order, the ticks and the name. The dialog must hold these
        // apart from the record, or the comparison after "Storno" fails.
        Child<QLineEdit>(dlg, "edt1")->setText("10");
        Child<QPushButton>(dlg, "btnUp")->click();
        Child<QPushButton>(dlg, "btnChe")->click();
        Child<QLineEdit>(dlg, "eName")->setText("Jinde");
        dlg.StornoButton()->click();
    });
    click("vstClientsEdit");
    EXPECT_EQ(cancel.met, 1);
    EXPECT_EQ(win->Model().D, before);
    EXPECT_FALSE(win->Model().AreaChanged(6));

    OnModal<TfClientSet> edit([&](TfClientSet& dlg) {
        auto* list = Child<QListWidget>(dlg, "chklst1");
        // Ticks "Analog 1", which is not in the terminal's saved list but was added at the end by
        // the dialog, then moves it from row 3 to row 2 above "Terminál 1".
        list->item(3)->setCheckState(Qt::Checked);
        list->setCurrentRow(3);
        Child<QPushButton>(dlg, "btnUp")->click();
        EXPECT_EQ(items(list), (QStringList{"+Lis 2", "-Lis 1", "+Analog 1", U("-Terminál 1")}));
        dlg.OkButton()->click();
    });
    click("vstClientsEdit");
    EXPECT_EQ(edit.met, 1);
    const TvstClientsRec& r = win->Model().D.Clients[0].R;
    EXPECT_EQ(r.Mode, "Tarvex");
    EXPECT_EQ(r.Title, "A,B");
    // "Lis 1" still has 80, so the 10 typed before "Storno" is gone. The two workplaces the dialog
    // added are now part of the record with efficiency 0.
    EXPECT_EQ(r.TVkOn, (std::vector<TTVkToTerm>{entry("Lis 2", true, 90), entry("Lis 1", false, 80),
                                                entry("Analog 1", true, 0), entry(AnU8("Terminál 1").c_str(), false, 0)}));
    EXPECT_TRUE(win->Model().AreaChanged(6));
}
