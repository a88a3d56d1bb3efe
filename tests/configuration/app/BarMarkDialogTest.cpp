// The identifier dialog: its activity box and checks without widgets, then adding and editing
// an identifier from the main window with a screenshot.
#include "configuration/app/ufBarMarkSet.h"
#include "configuration/uBarMarkSet.h"
#include "tests/configuration/app/DialogTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using settest::Child;
using settest::OnModal;

namespace {


// Builds a whole node, so tests can compare name, code, activity and tick at once. AnU8 turns the
// literals into the record's string type; the tick is on unless told otherwise.
TSetNode<TvstBarMarkRec> mark(const char* name, const char* code, const char* act, bool on = true) {
    return {{AnU8(name), AnU8(code), AnU8(act)}, on};
}

class BarMarkLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Seřízení", "Výroba"}) {
            TSetNode<TvstActivityRec> a;
            a.R.Name = AnU8(name);
            d.Activity.push_back(a);
        }
        // The first identifier is unticked and names "Výroba" in small letters; the second names
        // an activity missing from the list. These are the two cases the activity box has to tell
        // apart.
        d.BarMark = {mark("Forma 1", "F1", "výroba", false), mark("Forma 2", "F2", "Zrušená")};
    }
    TSetData d;
};

}  // namespace

TEST_F(BarMarkLogicTest, TheActivityIsTheListsItemOrKeptAsTyped) {
    const TBarMarkDlgState s = BarMarkDialogFromNode(d, 0);
    EXPECT_FALSE(s.cbActive);
    EXPECT_EQ(s.edtBarCode, "F1");
    EXPECT_EQ(s.cbbActNameItems, (QStringList{U("Seřízení"), U("Výroba")}));
    EXPECT_EQ(s.cbbActName, U("Výroba"));  // the box's item, whatever the letter case
    // An activity the list does not have stays as it was and is kept by "Ok".
    const TBarMarkDlgState gone = BarMarkDialogFromNode(d, 1);
    EXPECT_EQ(gone.cbbActName, U("Zrušená"));
    // A copy of the record takes the dialog's state unedited. Being equal to the original shows
    // that opening and confirming loses nothing, not even an activity unknown to the list.
    TSetNode<TvstBarMarkRec> node = d.BarMark[1];
    BarMarkDialogToNode(gone, node);
    EXPECT_EQ(node, d.BarMark[1]);

    const TBarMarkDlgState n = NewBarMarkDialog(d);
    EXPECT_TRUE(n.cbActive);
    EXPECT_TRUE(n.eName.isEmpty());
    EXPECT_TRUE(n.cbbActName.isEmpty());
}

TEST_F(BarMarkLogicTest, OkRefusesANameThatIsNoSectionOfItsOwn) {
    TBarMarkDlgState s = NewBarMarkDialog(d);
    // Each pair is a name to try and the refusal expected, where empty text means the name is
    // accepted. "FORMA 1" clashes with "Forma 1" because letter case does not count, and a
    // semicolon is not allowed in a name.
    settest::ExpectNameRefusals(s, BarMarkDialogRefusal,
                                {{"", "Není zadán název.\n"},
                                 {"FORMA 1", "Název \"FORMA 1\" již existuje.\n"},
                                 {"Forma;3", "Název nesmí obsahovat znaky"},
                                 {"Forma 3", ""}});
    // An empty code is accepted.
    EXPECT_TRUE(BarMarkDialogRefusal(BarMarkDialogFromNode(d, 0)).isEmpty());
}

// ---- The dialog in the main window ----

namespace {
class BarMarkDialogWindowTest : public settest::MainWindowFixture {};
}  // namespace

TEST_F(BarMarkDialogWindowTest, AddingEditingAndCancelling) {
    openDemo();
    OnModal<TfBarMarkSet> add([&](TfBarMarkSet& dlg) {
        EXPECT_TRUE(Child<QCheckBox>(dlg, "cbActive")->isChecked());
        auto* act = Child<QComboBox>(dlg, "cbbActName");
        // The three activities of the demo and no blank entry, so index 1 chosen below is "Výrobek
        // A7".
        EXPECT_EQ(act->count(), 3);
        dlg.OkButton()->click();  // no name
        EXPECT_TRUE(dlg.isVisible());
        Child<QLineEdit>(dlg, "eName")->setText("Forma 1");
        Child<QLineEdit>(dlg, "edtBarCode")->setText("F1");
        act->setCurrentIndex(1);
        settest::SaveShot(dlg, "kordel-identifier");
        dlg.OkButton()->click();
    });
    click("vstBarMarkAdd");
    EXPECT_EQ(add.met, 1);
    // The box puts its own heading in front of the text that the refusal check returned.
    EXPECT_TRUE(prompt.texts().contains(U("Pozor!\n\nNení zadán název.\n")));
    ASSERT_EQ(win->Model().D.BarMark.size(), 1u);
    EXPECT_EQ(win->Model().D.BarMark[0], mark("Forma 1", "F1", "Výrobek A7"));
    EXPECT_TRUE(win->Model().AreaChanged(7));

    // Adding has marked area 7 as changed. The mark is reset here, otherwise the check after
    // "Storno" would see the one left by adding.
    win->Model().AfterSave();
    const TSetData before = win->Model().D;
    QTreeView* view = win->ListView(TSetList::BarMark);
    view->setCurrentIndex(view->model()->index(0, 0));
    OnModal<TfBarMarkSet> cancel([&](TfBarMarkSet& dlg) {
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbActName")->currentText(), U("Výrobek A7"));
        Child<QLineEdit>(dlg, "eName")->setText("Jiná");
        Child<QCheckBox>(dlg, "cbActive")->setChecked(false);
        dlg.StornoButton()->click();
    });
    click("vstBarMarkEdit");
    EXPECT_EQ(cancel.met, 1);
    EXPECT_EQ(win->Model().D, before);
    EXPECT_FALSE(win->Model().AreaChanged(7));

    // Works on row 0, still selected from the cancelled edit; that edit must have left no trace,
    // as the dialog opens on the same record again.
    OnModal<TfBarMarkSet> edit([&](TfBarMarkSet& dlg) {
        // A name typed into the box is accepted although no activity has it, and is saved as
        // typed.
        Child<QComboBox>(dlg, "cbbActName")->setEditText("Nová");
        Child<QCheckBox>(dlg, "cbActive")->setChecked(false);
        dlg.OkButton()->click();
    });
    click("vstBarMarkEdit");
    EXPECT_EQ(edit.met, 1);
    // Name and code were not touched in this edit, so "Jiná" from the cancelled one must not turn
    // up here.
    EXPECT_EQ(win->Model().D.BarMark[0], mark("Forma 1", "F1", "Nová", false));
    EXPECT_TRUE(win->Model().AreaChanged(7));
}
