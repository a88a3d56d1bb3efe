// The virtual workplace dialog: its lists, checks and copy back without widgets, then adding
// and editing one from the main window with a screenshot.
#include "configuration/app/ufVirtWpSet.h"
#include "configuration/uVirtWpSet.h"
#include "tests/configuration/app/DialogTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

using settest::Child;
using settest::OnModal;

namespace {


// Checks the dialog at two levels. The logic tests turn stored nodes, or nothing for a new entry,
// into a plain TVirtDlgState, change its fields as a user would, and ask VirtDialogRefusal for the
// messages or VirtDialogToNode for the copy back. The window test drives the real TfVirtWpSet from
// the main window and compares the model afterwards. The logic tests share the list built in SetUp
// and rely on its order: real workplaces at 0 to 2, the virtual one at 3.
class VirtLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"Lis 1", "Lis 2", "Lis 3"}) {
            TSetNode<TvstTVKonRec> n;
            n.Checked = true;
            n.R.TvkName = name;
            n.R.PvGroup = "Lisovna";
            n.R.IpAdr = "10.0.0.1";
            d.Units.push_back(n);
        }
        TSetNode<TvstTVKonRec> v;
        v.R.TvkName = "Lisy";
        v.R.TvkCode = "L";
        v.R.PvGroup = "Lisovna";
        v.R.ConMode = 2;
        v.R.SaveAutoNotify2 = true;
        v.R.VirtNameA = "Lis 0";  // removed since
        v.R.VirtNameB = "Lis 2";
        v.R.VirtFuncCnt = "A+B";
        v.R.VirtFuncStt = "A";
        // Differs from 50, the value expected after an unreadable threshold, so the copy back test
        // can tell a fallback from a kept value.
        v.R.ShiftRedPerc = 40;
        d.Units.push_back(v);
    }
    TSetData d;
};

}  // namespace

TEST_F(VirtLogicTest, ListsOfferRealWorkplacesOnlyAndAVanishedOneLeavesNoChoice) {
    const TVirtDlgState s = VirtDialogFromNode(d, 3);
    EXPECT_EQ(s.realNames, (QStringList{"Lis 1", "Lis 2", "Lis 3"}));
    // "Lis 0" is not among the names offered, so its index is -1, while "Lis 2" is the second name
    // and gives 1.
    EXPECT_EQ(s.cbb1, -1);
    EXPECT_EQ(s.cbb2, 1);
    EXPECT_EQ(VirtDialogRefusal(s), U("Není vybráno pracoviště A\n"));

    const TVirtDlgState n = NewVirtDialog(d);
    EXPECT_EQ(n.edt1, "A + B");
    EXPECT_EQ(n.edt2, "A or B");
    EXPECT_EQ(n.eval.edtSumShiftNo, (std::array<QString, 3>{"480", "540", "420"}));
    // Refusals add up, one line each, in the order name, workplace A, workplace B.
    EXPECT_EQ(VirtDialogRefusal(n), U("Není zadán název.\nNení vybráno pracoviště A\nNení vybráno pracoviště B\n"));
}

TEST_F(VirtLogicTest, ANameOfAnotherWorkplaceIsRefused) {
    // A virtual workplace lives in a workplace section: it may not share a real one's name.
    TVirtDlgState s = NewVirtDialog(d);
    // Both workplaces are chosen first, so that only the name is left to be refused.
    s.cbb1 = 0;
    s.cbb2 = 2;
    // "LIS 2" meets a real workplace and "lisy" the virtual one: the comparison ignores case and
    // covers both kinds.
    settest::ExpectNameRefusals(s, VirtDialogRefusal,
                                {{"LIS 2", "Název \"LIS 2\" již existuje.\n"},
                                 {"lisy", "Název \"lisy\" již existuje.\n"},
                                 {"Lis=2", "Název nesmí obsahovat znaky"},
                                 {"Lisy 2", ""}});
    // Index 1 appears as 2 in the message, which counts from one; 70000 is above 65535, the
    // largest 16-bit value.
    s.eval.edtWrShiftNo[1] = "70000";
    EXPECT_TRUE(VirtDialogRefusal(s).contains(U("směna 2 : 70000")));
}

TEST_F(VirtLogicTest, OkKeepsTheFieldsTheDialogDoesNotShow) {
    TVirtDlgState s = VirtDialogFromNode(d, 3);
    s.cbb1 = 0;
    s.eName = "Lisy A";
    s.eval.threshold = "?";
    s.eval.edtWrShiftNo[0] = "";
    TSetNode<TvstTVKonRec> node = d.Units[3];
    VirtDialogToNode(s, node);
    // Starting from the stored node makes the final comparison cover untouched fields too, such as
    // PvGroup and SaveAutoNotify2.
    TSetNode<TvstTVKonRec> want = d.Units[3];
    want.R.AnyChSave = true;
    want.R.TvkName = "Lisy A";
    want.R.TvkCode.clear();
    want.R.VirtNameA = "Lis 1";
    // The threshold "?" is no number: the result is 50, not the 40 stored before.
    want.R.ShiftRedPerc = 50;
    want.Checked = false;
    EXPECT_EQ(node, want);
}

namespace {
class VirtDialogWindowTest : public settest::MainWindowFixture {};
}  // namespace

TEST_F(VirtDialogWindowTest, AddingAndCancellingAnEdit) {
    openDemo();
    // The handler must exist before the button is clicked, because it works the dialog while that
    // is open.
    OnModal<TfVirtWpSet> add([&](TfVirtWpSet& dlg) {
        EXPECT_EQ(Child<QComboBox>(dlg, "cbb1")->count(), 4);
        EXPECT_EQ(Child<QLabel>(dlg, "lbl10")->text(), U("počet minut"));
        Child<QLineEdit>(dlg, "eName")->setText("Lisy");
        // The name is already filled in, so the refusal checked below lists just the two
        // workplaces, and the dialog has to stay open for the second try.
        dlg.OkButton()->click();  // no workplace chosen
        EXPECT_TRUE(dlg.isVisible());
        Child<QComboBox>(dlg, "cbb1")->setCurrentIndex(0);
        // In the demo data index 2 is "Lis 2", unlike in the list of the logic tests, where it is
        // index 1.
        Child<QComboBox>(dlg, "cbb2")->setCurrentIndex(2);
        settest::SaveShot(dlg, "kordel-virtual");
        dlg.OkButton()->click();
    });
    click("btnUnitsAddVirt");
    EXPECT_EQ(add.met, 1);
    EXPECT_TRUE(prompt.texts().contains(U("Pozor!\n\nNení vybráno pracoviště A\nNení vybráno pracoviště B\n")));
    // Stops the test here if the entry is missing, since the next line would index past the end.
    ASSERT_EQ(win->Model().D.Units.size(), 5u);
    const TSetNode<TvstTVKonRec>& n = win->Model().D.Units[4];
    EXPECT_EQ(n.R.TvkName, "Lisy");
    EXPECT_EQ(n.R.VirtNameA, "Lis 1");
    EXPECT_EQ(n.R.VirtNameB, "Lis 2");
    EXPECT_EQ(n.R.VirtFuncCnt, "A + B");
    EXPECT_EQ(n.R.PvGroup, "");
    EXPECT_EQ(n.R.HodShiftNo, (std::array<uint16_t, 4>{0, 30, 30, 30}));
    EXPECT_TRUE(n.Checked);
    EXPECT_EQ(Child<QLabel>(*win, "lbl81")->text(), "Celkem 5");
    EXPECT_EQ(win->ListView(TSetList::Units)->model()->index(4, 4).data().toString(), "*Lis 1");

    // The virtual workplace opens in its own dialog; "Storno" changes nothing.
    win->Model().AfterSave();
    // Taken after AfterSave, so that the add no longer counts as a change and the last check
    // speaks of the cancelled edit alone.
    const TSetData before = win->Model().D;
    OnModal<TfVirtWpSet> cancel([&](TfVirtWpSet& dlg) {
        EXPECT_EQ(Child<QComboBox>(dlg, "cbb2")->currentText(), "Lis 2");
        Child<QLineEdit>(dlg, "edt1")->setText("A");
        Child<QComboBox>(dlg, "cbb1")->setCurrentIndex(3);
        dlg.StornoButton()->click();
    });
    QTreeView* units = win->ListView(TSetList::Units);
    // Row 4 is the entry just added; the edit button works on the current row.
    units->setCurrentIndex(units->model()->index(4, 0));
    click("vstUnitsEdit");
    EXPECT_EQ(cancel.met, 1);
    EXPECT_EQ(win->Model().D, before);
    EXPECT_FALSE(win->Model().AreaChanged(2));
}
