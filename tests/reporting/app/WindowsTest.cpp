// The program's other windows offscreen: the events window with its switches and line limit,
// the countdown dialog of the automatic export and what its buttons leave, the database
// connection dialog, each kept as a picture.
#include "reporting/app/ufActivityMon.h"
#include "reporting/app/ufAutoStart.h"
#include "reporting/app/ufDetailWindows.h"
#include "reporting/app/ufFiEvents.h"
#include "reporting/app/ufHodFok.h"
#include "reporting/app/ufSqlDbSet.h"
#include "reporting/data/uWebGlob.h"
#include "tests/reporting/app/AppTestSupport.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

using apptest::MainWindowTest;

namespace {

// Opens the main window on a prepared configuration folder and works its secondary windows as a
// user would, by clicking, typing and closing. What they leave behind is checked where the program
// keeps it: in global switches and times, in the ini file, or in the windows of a second start.
// Modal dialogs block their caller, so their clicks are handed over beforehand as a callback that
// runs while the dialog is open.
class WindowsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QDir().mkpath(cfgDirLo());
        ASSERT_TRUE(open());
    }
};

TEST_F(WindowsTest, TheEventsWindowShowsAlertsAndKeepsItsNewestLines) {
    TfFiEvents& ev = win_->Events();
    ev.resize(640, 300);
    AddStrToAlerts(testsupport::cp("Nepodařilo se připojit k databázi"));
    AddEventsInfo(testsupport::cp("Čeká se na data") + "\r");
    tick();
    ASSERT_TRUE(ev.isVisible()) << "an alert shows the window";
    // Information comes before alerts although the alert was added first, and only the alert
    // carries the time. The carriage return ends the information line and does not show as a line
    // of its own.
    const QStringList lines = ev.Lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("Čeká se na data"));
    EXPECT_EQ(lines[1], QString::fromUtf8("07:15:02 Nepodařilo se připojit k databázi"));
    testsupport::SaveShot(ev, "tarvex-events");

    // The limit follows from the height of the visible text area, so it is asked for here instead
    // of being written as a number.
    const int max = EventsMaxLines(ev.findChild<QTextEdit*>("mmo1")->viewport()->height());
    QStringList many;
    for (int i = 0; i < max + 5; ++i) many << QString("line %1").arg(i);
    ev.AddLines(many);
    const QStringList kept = ev.Lines();
    EXPECT_EQ(kept.size(), max);
    EXPECT_EQ(kept.last(), QString("line %1").arg(max + 4));
    EXPECT_EQ(EventsMaxLines(150), 20);

    ev.findChild<QCheckBox*>("chkShDebugEv")->click();
    EXPECT_TRUE(ShowDebugToo.load()) << "a switch is stored at once";
}

// The activity view comes back where and as large as it was left (written when it hides), the
// bar-code detail as large and with the column widths it had (written when the program ends).
TEST_F(WindowsTest, TheActivityViewAndTheBarCodeDetailOpenAsTheyWereLeft) {
    win_->findChild<QAction*>("mniAktivity")->trigger();
    tick();
    ASSERT_TRUE(win_->ActivityMon().isVisible());
    const QRect place(60, 40, 700, 420);
    win_->ActivityMon().resize(place.size());
    win_->ActivityMon().move(place.topLeft());
    win_->ActivityMon().hide();
    TfBarFok& bars = win_->Details().HodFok().BarFok();
    bars.resize(520, 310);
    // Only column 2 is changed; column 1 is left as it is, to show after the restart that it has
    // its standard width of 90.
    bars.findChild<QTableWidget*>("sgBar")->setColumnWidth(2, 140);
    win_->close();
    win_.reset();  // the program ends before it starts again

    ASSERT_TRUE(open());
    TfActivityMon& view = win_->ActivityMon();
    // Checked before the view is shown for the first time, so the place must have been restored
    // when the windows were created; the same check follows after showing.
    EXPECT_EQ(QRect(view.pos(), view.size()), place);
    win_->findChild<QAction*>("mniAktivity")->trigger();
    EXPECT_EQ(QRect(view.pos(), view.size()), place) << "showing it keeps its place";
    TfBarFok& again = win_->Details().HodFok().BarFok();
    EXPECT_EQ(again.size(), QSize(520, 310));
    auto* grid = again.findChild<QTableWidget*>("sgBar");
    EXPECT_EQ(grid->columnWidth(2), 140);
    EXPECT_EQ(grid->columnWidth(1), 90) << "a column left alone keeps the standard width";
}

TEST_F(WindowsTest, TheCountdownDialogPostponesOrSkipsTheExport) {
    struct Case {
        const char* button;
        bool later;
    };
    // The postponing button comes first: it leaves a real time in AutoExpNextTime, so the second
    // pass shows that skipping clears it.
    for (const Case c : {Case{"btn2", true}, Case{"btn3", false}}) {
        // Must exist before MsgAutoStart(), which does not return until a button has closed the
        // dialog. The met count then proves that the dialog really appeared, as otherwise the
        // checks inside the callback would be passed over silently.
        testsupport::OnModal<TfAutoStart> dialog([&](TfAutoStart& d) {
            EXPECT_TRUE(d.findChild<QPushButton*>("btn1")->isEnabled());
            if (c.later) testsupport::SaveShot(d, "tarvex-autostart");
            d.findChild<QPushButton*>(c.button)->click();
        });
        win_->MsgAutoStart();
        EXPECT_EQ(dialog.met, 1);
        // The expected time is worked out from Now() after the dialog has closed, which fits only
        // because the test clock stands still meanwhile: 07:15:02 gives 07:15:57.
        if (c.later)
            EXPECT_DOUBLE_EQ(AutoExpNextTime, TimeOf(Now()) + 55 * OneSecond) << "due again 55 s later";
        else
            EXPECT_EQ(AutoExpNextTime, EmlTimeNone) << "nothing due until the run window ends";
        EXPECT_FALSE(AutoStartShown);
    }
}

TEST_F(WindowsTest, TheDatabaseDialogSavesWhatWasChanged) {
    testsupport::OnModal<TfSqlDbSet> dialog([](TfSqlDbSet& d) {
        auto* save = d.findChild<QPushButton*>("btnSave");
        auto* table = d.findChild<QLineEdit*>("edtExtDbToTvgCliTable");
        table->setText("Vyrobky");
        // QLineEdit emits textEdited only for typing, not for setText(), so the signal is sent by
        // hand to let the dialog notice the change.
        emit table->textEdited("Vyrobky");
        EXPECT_FALSE(save->isEnabled()) << "the table name alone does not enable saving";
        auto* link = d.findChild<QLineEdit*>("edtCfgNameDB");
        link->setText("/srv/Tarvex.udl");
        emit link->textEdited("/srv/Tarvex.udl");
        EXPECT_TRUE(save->isEnabled());
        testsupport::SaveShot(d, "tarvex-database");
        save->click();
    });
    TfSqlDbSet(env_.AppExeFolder, win_.get()).exec();
    EXPECT_EQ(dialog.met, 1);
    // Read back from the file on disk. The table name is stored as well, although it could not
    // enable saving by itself.
    const plat::IniDocument d = plat::IniFile(cfgDirLo() + "Tarvex.ini").Snapshot();
    EXPECT_EQ(d.readString("Glob", "CfgNameDB", ""), "/srv/Tarvex.udl");
    EXPECT_EQ(d.readString("Glob", "ExtDbToTvgCliTable", ""), "Vyrobky");
}

}  // namespace
