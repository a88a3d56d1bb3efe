// The activity dialog opened from the main window: a new activity with its presets and groups,
// a refused name, an edit cancelled with "Storno", and the hand-made record of its last page.
#include "configuration/app/ufActivitySet.h"
#include "common/uLogFiles.h"
#include "tests/configuration/app/DialogTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>

#include <tuple>
#include <QTreeView>

using settest::Child;
using settest::OnModal;
using testsupport::cp;

namespace {


class ActivityDialogTest : public settest::MainWindowFixture {
protected:
    // Selects the row first, because the edit button works on the view's current row. The OnModal
    // handler has to exist before this call, since the click opens the dialog the handler deals
    // with.
    void editRow(int row) {
        QTreeView* v = win->ListView(TSetList::Activity);
        v->setCurrentIndex(v->model()->index(row, 0));
        click("vstActivityEdit");
    }
};

}  // namespace

TEST_F(ActivityDialogTest, ANewActivityGetsThePresetsItsGroupsAndNoNameTakenAlready) {
    openDemo();
    OnModal<TfActivitySet> add([&](TfActivitySet& dlg) {
        EXPECT_EQ(Child<QTabWidget>(dlg, "pgc1")->currentWidget()->objectName(), "tsCount");
        EXPECT_EQ(Child<QLabel>(dlg, "lblTarget")->text(), U("počet minut"));
        EXPECT_EQ(Child<QLabel>(dlg, "lblActMaxLen")->text(), "(10:00)");
        // The label turns minutes into hours and minutes as the text changes: 75 is 1 hour and 15
        // minutes, "(1:15)". The preset "(10:00)" therefore stands for 600 minutes.
        Child<QLineEdit>(dlg, "edtActMaxLen")->setText("75");
        EXPECT_EQ(Child<QLabel>(dlg, "lblActMaxLen")->text(), "(1:15)");
        Child<QRadioButton>(dlg, "rbCycl")->setChecked(true);
        EXPECT_EQ(Child<QLabel>(dlg, "lblTarget")->text(), U("počet cyklů"));
        Child<QLineEdit>(dlg, "edtSpeedReq")->setText("0");
        // isHidden() tells whether the label itself was hidden, whatever page is in front;
        // isVisible() would also depend on its parents being shown.
        EXPECT_FALSE(Child<QLabel>(dlg, "lblSpeedWarn")->isHidden());
        // The decimal comma is accepted as typed, and the record below holds 2.5. A speed of 0
        // brings up the warning, and a positive one takes it away again.
        Child<QLineEdit>(dlg, "edtSpeedReq")->setText("2,5");
        EXPECT_TRUE(Child<QLabel>(dlg, "lblSpeedWarn")->isHidden());

        // A name another activity has, in other letters, would share its section.
        Child<QLineEdit>(dlg, "eName")->setText(U("OBSLUHA 1001"));
        dlg.OkButton()->click();
        EXPECT_TRUE(dlg.isVisible());
        Child<QLineEdit>(dlg, "eName")->setText(U("Seřízení"));
        Child<QLineEdit>(dlg, "eBeginCode")->setText("SET-B");

        // Groups: added unchecked; unticking the only checked one leaves the default checked.
        Child<QComboBox>(dlg, "cbbAddGr")->setEditText("Lisovna");
        Child<QPushButton>(dlg, "btnAddGr")->click();
        Child<QPushButton>(dlg, "btnAddGr")->click();  // the list has it already
        auto* groups = Child<QListWidget>(dlg, "chklGroups");
        ASSERT_EQ(groups->count(), 1);
        groups->item(0)->setCheckState(Qt::Checked);
        // Each ticked group is followed by ", ", the last one too, so a single group leaves a
        // trailing separator.
        EXPECT_EQ(Child<QLineEdit>(dlg, "eGroups")->text(), "Lisovna, ");
        groups->item(0)->setCheckState(Qt::Unchecked);
        // The default group is appended as a second row and ticked, while "Lisovna" stays in row 0
        // without its tick. An activity thus keeps at least one ticked group here.
        ASSERT_EQ(groups->count(), 2);
        EXPECT_EQ(groups->item(1)->text(), U("Nezařazené"));
        EXPECT_EQ(groups->item(1)->checkState(), Qt::Checked);
        settest::SaveShot(dlg, "kordel-activity");
        dlg.OkButton()->click();
    });
    click("vstActivityAdd");
    EXPECT_EQ(add.met, 1);
    EXPECT_TRUE(prompt.texts().contains(U("OBSLUHA 1001"))) << prompt.texts().toStdString();
    // The demo brings three activities, so the new one is the fourth, at index 3.
    ASSERT_EQ(win->Model().D.Activity.size(), 4u);
    const TSetNode<TvstActivityRec>& n = win->Model().D.Activity[3];
    EXPECT_TRUE(n.Checked);
    EXPECT_EQ(Wi(n.R.Name), U("Seřízení"));
    EXPECT_EQ(n.R.BeginCode, "SET-B");
    EXPECT_EQ(n.R.ActMaxLen, 75);
    EXPECT_EQ(n.R.MinOrCycl, 1);
    EXPECT_EQ(n.R.SpeedReq, 2.5);
    // The next three values were never typed in this test; they come from the presets the dialog
    // opened with.
    EXPECT_EQ(n.R.EndTOut, 10);
    EXPECT_EQ(n.R.Act100perc, 480);
    EXPECT_EQ(n.R.SpeedInt, 10);
    // Unticked groups are saved as well, with false, in the order of the list, so the offer is
    // still there at the next edit.
    EXPECT_EQ(n.R.Groups, (std::vector<TGroups>{{false, "Lisovna"}, {true, cp("Nezařazené")}}));
    EXPECT_TRUE(n.R.AnyChSave);
    EXPECT_TRUE(win->Model().AreaChanged(3));
    EXPECT_EQ(Child<QLabel>(*win, "lbl73")->text(), "Celkem 4");
}

TEST_F(ActivityDialogTest, StornoLeavesTheActivityAsItWas) {
    openDemo();
    // Clears the change marks before the copy is taken, so both the data and the mark of area 3
    // can show whether "Storno" let something through.
    win->Model().AfterSave();
    const TSetData before = win->Model().D;
    OnModal<TfActivitySet> cancel([&](TfActivitySet& dlg) {
        EXPECT_EQ(Child<QLineEdit>(dlg, "eName")->text(), U("Výrobek A7"));
        EXPECT_TRUE(Child<QRadioButton>(dlg, "rbActTypIdent")->isChecked());
        // The edits touch a text, an emptied number, a radio button and the group list, so a
        // widget that wrote to the record before "Ok" would show up in the comparison below.
        Child<QLineEdit>(dlg, "eName")->setText("X");
        Child<QLineEdit>(dlg, "eEndTOut")->setText("");
        Child<QRadioButton>(dlg, "rbActTypDownTi")->setChecked(true);
        Child<QComboBox>(dlg, "cbbAddGr")->setEditText("Lisovna");
        Child<QPushButton>(dlg, "btnAddGr")->click();
        dlg.StornoButton()->click();
    });
    editRow(1);
    EXPECT_EQ(cancel.met, 1);
    EXPECT_EQ(win->Model().D, before);
    EXPECT_FALSE(win->Model().AreaChanged(3));
}

TEST_F(ActivityDialogTest, TheRecordPageWritesTheTypedCodeIntoTheChosenDaysFile) {
    openDemo();
    // With the database switched off the record goes to the day file, which the test can read back
    // byte by byte.
    win->Model().D.Glob.DataToDB = false;
    OnModal<TfActivitySet> rec([&](TfActivitySet& dlg) {
        auto* tvk = Child<QComboBox>(dlg, "cbbPracoviste");
        EXPECT_EQ(tvk->count(), 4);
        // Entry 2 of the workplace box is "Lis 2", the name expected in the written line.
        tvk->setCurrentIndex(2);
        Child<QDateEdit>(dlg, "dtpDate")->setDate(QDate(2024, 3, 10));
        Child<QTimeEdit>(dlg, "dtpTime")->setTime(QTime(22, 45, 30));
        Child<QComboBox>(dlg, "cbbBegEnd")->setCurrentIndex(1);
        // The dialog's current code counts, saved or not.
        Child<QLineEdit>(dlg, "eEndCode")->setText("A7-END");
        Child<QPushButton>(dlg, "btnSaveRec")->click();
        // The file name carries the chosen date as year, month and day with two digits each: 10
        // March 2024 gives 240310. Today's date plays no part.
        EXPECT_TRUE(Child<QLabel>(dlg, "lblRecResult")->text().contains("Log240310.tvkd"));
        dlg.StornoButton()->click();
    });
    editRow(1);
    EXPECT_EQ(rec.met, 1);
    // The whole file is compared: the header and one line, each field in quotes and followed by a
    // semicolon, the last one too, with CRLF at the end. A second record or a missing header would
    // fail here.
    EXPECT_EQ(testsupport::readBytes(LogDataDir + "Log240310.tvkd"),
              DayLogHeaderText() +
                  cp("\"22:45:30\";\"2\";\"0F\";\"Lis 2\";\"Výrobek A7\";\"-1\";\"A7-END\";\"End\";\"-1\";\"-1\";\r\n"));
    // Writing the record does not save the activity: the typed end code is in the file, but
    // "Storno" kept it out of the model.
    EXPECT_EQ(win->Model().D.Activity[1].R.EndCode, "");
    EXPECT_TRUE(prompt.asked.empty()) << prompt.texts().toStdString();
}

TEST_F(ActivityDialogTest, TheRunsPageListsTheRunsOfTheChosenDays) {
    openDemo();
    win->Model().D.Glob.DataToDB = false;
    // One run across two days: the begin on 9 March at 6:00 and the end on 10 March at 14:00. They
    // lie in different day files, so listing the run means joining records from both.
    for (const auto& [end, day, hour] : {std::tuple{false, 9, 6}, std::tuple{true, 10, 14}}) {
        const TActRecResult r = WriteHandActRecord(win->Model(), nullptr, "Lis 1", cp("Výrobek A7"), end, "P",
                                                   EncodeDateTime(2024, 3, day, hour, 0, 0, 0));
        ASSERT_TRUE(r.Ok()) << r.Text().toStdString();
    }
    auto* grid = Child<QTableWidget>(*win, "SgAct");
    // The grid has one row before anything is listed, so the row count alone proves nothing; the
    // cells are compared after the refresh.
    EXPECT_EQ(grid->rowCount(), 1);
    Child<QDateTimeEdit>(*win, "dtpActFrom")->setDate(QDate(2024, 3, 9));
    Child<QDateTimeEdit>(*win, "dtpActTo")->setDate(QDate(2024, 3, 10));
    click("btnActRefresh");
    ASSERT_EQ(grid->rowCount(), 1);
    QStringList cells;
    // item() returns null for a cell that was never filled. Taking it as empty text makes the
    // comparison fail with a readable message instead of crashing the test.
    for (int c = 0; c < 4; ++c) cells << (grid->item(0, c) ? grid->item(0, c)->text() : QString());
    EXPECT_EQ(cells, (QStringList{"Lis 1", U("Výrobek A7"), "2024-03-09 06:00:00", "2024-03-10 14:00:00"}));
    // The outer page and then its inner tab are brought to the front so that the screenshot shows
    // the grid.
    win->MainPages()->setCurrentWidget(Child<QWidget>(*win, "tsActivity"));
    Child<QTabWidget>(*win, "pgcAct")->setCurrentWidget(Child<QWidget>(*win, "tsActRuns"));
    settest::SaveShot(*win, "kordel-activity-runs");
    // A range without day files keeps one empty row.
    Child<QDateTimeEdit>(*win, "dtpActTo")->setDate(QDate(2024, 3, 8));
    click("btnActRefresh");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0), nullptr);
}
