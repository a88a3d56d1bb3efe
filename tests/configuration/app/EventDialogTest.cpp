// The system-state dialog opened from the main window: a new inactivity with its workplaces and
// codes, a refused name, and an edit cancelled with "Storno".
#include "configuration/app/ufEventSet.h"
#include "tests/configuration/app/DialogTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>

using settest::Child;
using settest::OnModal;

namespace {


// Drives the system-state dialog through the main window's add and edit buttons and compares what
// its controls show with what the model holds afterwards. SetUp puts two actions and one stored
// downtime state into the model's data, then calls NotifyListsReloaded before AfterSave, so a
// changed area 4 seen later comes from the dialog alone. A test first builds its OnModal driver
// and then clicks, because the click returns only once the dialog has closed; the driver's lambda
// works the controls in between. The model is checked after that.
class EventDialogTest : public settest::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        openDemo();
        TSetData& d = win->Model().D;
        for (const char* name : {"SMS mistr", "Mail vedoucí"}) {
            TSetNode<TvstDoItRec> a;
            a.R.Name = testsupport::cp(name);
            d.DoIt.push_back(a);
        }
        TSetNode<TvstEvtSttRec> s;
        s.Checked = true;
        s.R.Name = testsupport::cp("Stání lisu");
        s.R.EvtActType = "downtime";
        s.R.EvtTvkWatchLi = "|Lis 2|";
        s.R.EvtBeginPutAct = "SMS mistr";
        s.R.EvtEndPutAct = "Zrušená";  // no such action any more
        s.R.SwitchBarLi = "|OP-1001|";
        s.R.EvtSttBegTvkOffTi = 5;
        s.R.EvtSttEndTvkOnTi = 3;
        s.R.SttToutHoldOn = 90;
        d.EvtStt.push_back(s);
        win->Model().NotifyListsReloaded();
        win->Model().AfterSave();
    }
    // The item must match the whole text exactly once. A failed ASSERT leaves only this helper, so
    // the calling lambda goes on and must still close the dialog.
    static void check(QListWidget* list, const QString& text) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        items[0]->setCheckState(Qt::Checked);
    }
};

}  // namespace

TEST_F(EventDialogTest, ANewInactivityWithItsWorkplacesAndCodes) {
    OnModal<TfEventSet> add([&](TfEventSet& dlg) {
        // Three entries: an empty first one, then the two actions from SetUp. Index 0 is therefore
        // stored as "" and index 2 as "Mail vedoucí".
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbEvtBeginPut")->count(), 3);
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbEvtBeginPut")->currentIndex(), 0);
        Child<QComboBox>(dlg, "cbbEventType")->setCurrentIndex(2);
        Child<QComboBox>(dlg, "cbbEvtEndPut")->setCurrentIndex(2);
        Child<QLineEdit>(dlg, "edtIdBegOffTi")->setText("15");
        // Text that is no number ends up as 0 in EvtSttEndTvkOnTi, while the "15" above is stored
        // as 15.
        Child<QLineEdit>(dlg, "edtEndOnTi")->setText("x");
        auto* tvk = Child<QListWidget>(dlg, "chlEvtTvkLi");
        // Ticked in reverse on purpose: Analog 1 comes first here, yet the watched list and the
        // stored "|Lis 1|Analog 1|" follow the order of the workplace list.
        check(tvk, "Analog 1");
        check(tvk, "Lis 1");
        auto* watched = Child<QListWidget>(dlg, "lstEvtTvkLi");
        ASSERT_EQ(watched->count(), 2);
        EXPECT_EQ(watched->item(0)->text(), "Lis 1");  // in list order
        // Code items: the code, a no-break space, the activity.
        auto* codes = Child<QListWidget>(dlg, "chlEvtBarLi");
        ASSERT_EQ(codes->count(), 6);
        check(codes, "PRODUCT-A7" + QString(QChar(0x00A0)) + U("(Výrobek A7)"));
        EXPECT_EQ(Child<QLabel>(dlg, "lblBarCount")->text(), "1");
        EXPECT_EQ(Child<QLabel>(dlg, "lblInactOff")->text(), "15 min");
        EXPECT_EQ(Child<QLabel>(dlg, "lblInactEndAct")->text(), U("Mail vedoucí"));
        EXPECT_EQ(Child<QLabel>(dlg, "lblSelType")->text(), U("Vybraný typ systémového stavu : Neaktivita"));

        // A second state of one name would share its section, whatever the letters.
        Child<QLineEdit>(dlg, "eName")->setText(U("STÁNÍ LISU"));
        // This Ok is refused, since the name differs from the stored "Stání lisu" only in case.
        // The dialog stays open, so the same driver can correct the name and press Ok again.
        dlg.OkButton()->click();
        EXPECT_TRUE(dlg.isVisible());
        Child<QLineEdit>(dlg, "eName")->setText(U("Lis nepracuje"));
        Child<QTabWidget>(dlg, "pgc1")->setCurrentIndex(1);
        Child<QTabWidget>(dlg, "pgc3")->setCurrentIndex(2);
        settest::SaveShot(dlg, "kordel-system-state");
        dlg.OkButton()->click();
    });
    click("vstEvtSttAdd");
    // Without this count a dialog that never opened would go unnoticed, as the expectations in the
    // lambda would simply not run.
    EXPECT_EQ(add.met, 1);
    EXPECT_TRUE(prompt.texts().contains(U("\"STÁNÍ LISU\""))) << prompt.texts().toStdString();
    ASSERT_EQ(win->Model().D.EvtStt.size(), 2u);
    // The new state is appended behind the one from SetUp, hence index 1.
    const TSetNode<TvstEvtSttRec>& n = win->Model().D.EvtStt[1];
    EXPECT_TRUE(n.Checked);
    EXPECT_EQ(n.R.EvtActType, "inactivity");
    EXPECT_EQ(n.R.EvtTvkWatchLi, "|Lis 1|Analog 1|");
    EXPECT_EQ(n.R.SwitchBarLi, "|PRODUCT-A7|");
    EXPECT_EQ(n.R.EvtBeginPutAct, "");
    EXPECT_EQ(n.R.EvtEndPutAct, testsupport::cp("Mail vedoucí"));
    EXPECT_EQ(n.R.EvtSttBegTvkOffTi, 15);
    EXPECT_EQ(n.R.EvtSttEndTvkOnTi, 0);
    EXPECT_EQ(n.R.MaxCallPutAct, 1);
    EXPECT_TRUE(win->Model().AreaChanged(4));
}

TEST_F(EventDialogTest, AStoredStateOpensOnItsTypeAndStornoKeepsIt) {
    // A full copy, so the comparison after "Storno" covers every field that TSetData compares, not
    // just the ones edited here.
    const TSetData before = win->Model().D;
    OnModal<TfEventSet> cancel([&](TfEventSet& dlg) {
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbEventType")->currentIndex(), 1);
        EXPECT_EQ(Child<QTabWidget>(dlg, "pgc3")->currentIndex(), 1);
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbEvtBeginPut")->currentText(), "SMS mistr");
        // The stored end action "Zrušená" is not among the actions, so the box falls back to its
        // empty entry. Cancelling must still leave that name in the model.
        EXPECT_EQ(Child<QComboBox>(dlg, "cbbEvtEndPut")->currentIndex(), 0);
        EXPECT_EQ(Child<QLabel>(dlg, "lblDownTout")->text(), "90 min");
        auto* watched = Child<QListWidget>(dlg, "lstEvtTvkLi");
        ASSERT_EQ(watched->count(), 1);
        EXPECT_EQ(watched->item(0)->text(), "Lis 2");
        EXPECT_EQ(Child<QLabel>(dlg, "lblBarCount")->text(), "1");
        check(Child<QListWidget>(dlg, "chlEvtTvkLi"), "Lis 1");
        Child<QComboBox>(dlg, "cbbEventType")->setCurrentIndex(0);
        Child<QLineEdit>(dlg, "eName")->setText("X");
        dlg.StornoButton()->click();
    });
    QTreeView* v = win->ListView(TSetList::EvtStt);
    // The edit button works on the current row; row 0 is the state added in SetUp.
    v->setCurrentIndex(v->model()->index(0, 0));
    click("vstEvtSttEdit");
    EXPECT_EQ(cancel.met, 1);
    EXPECT_EQ(win->Model().D, before);
    EXPECT_FALSE(win->Model().AreaChanged(4));
}
