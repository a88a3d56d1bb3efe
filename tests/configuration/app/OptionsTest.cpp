// The whole-operation options: the ring of the three shifts and the up-down edit boxes without
// widgets, then the pages on the main window (bound controls, arrows, typed hours) with a
// screenshot.
#include "configuration/app/ufSetOptions.h"
#include "configuration/uSetOptions.h"
#include "tests/configuration/app/DialogTestSupport.h"
#include "tests/support/Utf8Text.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

using settest::Child;

namespace {


using Hours = std::array<int, 6>;  // from and to of shifts 1, 2, 3

void setHours(TSetGlob& g, const Hours& h) {
    for (size_t k = 0; k < 6; ++k) UpDownValue(g, kShiftUpDowns[k]) = h[k];
}
Hours hours(const TSetGlob& g) {
    Hours h{};
    for (size_t k = 0; k < 6; ++k) h[k] = UpDownValue(g, kShiftUpDowns[k]);
    return h;
}

class ShiftRingTest : public ::testing::Test {
protected:
    void SetUp() override { m.SetLoadingFinished(); }
    TSetModel m;
};

}  // namespace

TEST_F(ShiftRingTest, AChangedHourMovesItsNeighbourAndTheLengthsFollow) {
    struct Case {
        Hours before;
        TUpDownId changed;
        int p;
        Hours after;
        std::array<int, 3> lengths;
        const char* warning;
    } cases[] = {
        // The end of shift 1 moves the start of shift 2.
        {{6, 13, 14, 21, 22, 5}, TUpDownId::DoS1, 15, {6, 15, 16, 21, 22, 5}, {10, 6, 8}, ""},
        // A start at 0 moves the previous end to 23 and an end at 23 the next start to 0.
        {{6, 13, 14, 21, 22, 5}, TUpDownId::OdS1, 0, {0, 13, 14, 21, 22, 23}, {14, 8, 2}, ""},
        {{6, 13, 14, 21, 22, 5}, TUpDownId::DoS3, 23, {0, 13, 14, 21, 22, 23}, {14, 8, 2}, ""},
        {{6, 13, 14, 21, 22, 5}, TUpDownId::OdS3, 20, {6, 13, 14, 19, 20, 5}, {8, 6, 10}, ""},
        // One shift over the whole day counts 0 hours.
        {{0, 23, 0, 7, 8, 22}, TUpDownId::DoS3, 23, {0, 23, 0, 7, 8, 23}, {0, 8, 16}, ""},
        // A ring that covers the day twice.
        {{0, 20, 21, 17, 18, 23}, TUpDownId::OdS2, 21, {0, 20, 21, 17, 18, 23}, {21, 21, 6},
         "!!! pozor - celkem hodin : 48 !!!"},
        // No hour outside the day is stored.
        {{6, 13, 14, 21, 22, 5}, TUpDownId::DoS2, 24, {6, 13, 14, 21, 22, 5}, {8, 8, 8}, ""},
    };
    for (const Case& c : cases) {
        setHours(m.D.Glob, c.before);
        m.AfterSave();
        SetShiftBoundary(m, c.changed, c.p);
        EXPECT_EQ(hours(m.D.Glob), c.after) << static_cast<int>(c.changed) << " " << c.p;
        EXPECT_EQ(ShiftLengths(m.D.Glob), c.lengths) << static_cast<int>(c.changed) << " " << c.p;
        EXPECT_EQ(ShiftSumWarning(m.D.Glob), U(c.warning));
        EXPECT_TRUE(m.AreaChanged(1));
    }
    EXPECT_EQ(ShiftLenTexts(m.D.Glob)[0], U("8 hodin"));
}

TEST(UpDownEdit, TypedValuesInAndOutOfRange) {
    struct Case {
        const char* text;
        int key;
        bool colour;
        bool apply;
        int position;
        const char* shown;  // null: the box keeps its text
        TBoxColour c;
        bool coloured;
    } cases[] = {
        {"24", 'A', true, false, 7, nullptr, TBoxColour::Red, true},      // typing out of range
        {"23", 'A', true, false, 7, nullptr, TBoxColour::Lime, true},     // within
        {"24", kKeyEnter, true, false, 7, "7", TBoxColour::Normal, true},  // Enter restores
        {"07", kKeyEnter, true, true, 7, "7", TBoxColour::Normal, true},   // stored as 7
        {"x", kKeyEnter, false, false, 7, "7", TBoxColour::Normal, true},  // leaving the box
        {"12", kKeyEnter, false, true, 12, "12", TBoxColour::Normal, true},
        {"12", 'A', false, false, 7, nullptr, TBoxColour::Normal, false},  // no colour, no change
    };
    for (const Case& c : cases) {
        const TUpDownEditStep s = UpDownEditApply(U(c.text), c.key, c.colour, 0, 23, 7);
        EXPECT_EQ(s.apply, c.apply) << c.text;
        EXPECT_EQ(s.position, c.position) << c.text;
        EXPECT_EQ(s.setText, c.shown != nullptr) << c.text;
        if (c.shown) {
            EXPECT_EQ(s.text, U(c.shown)) << c.text;
        }
        EXPECT_EQ(s.setColour, c.coloured) << c.text;
        if (c.coloured) {
            EXPECT_EQ(s.colour, c.c) << c.text;
        }
    }
}

// ---- The pages on the main window ----

namespace {

class OptionPagesTest : public settest::MainWindowFixture {
protected:
    QLineEdit* edit(const char* name) { return Child<QLineEdit>(*win, name); }
    void key(QWidget* w, int k) {
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(w, &release);
    }
    // Types into an hour box and releases the key.
    void type(const char* box, const char* text, int k) {
        edit(box)->setText(U(text));
        key(edit(box), k);
    }
};

}  // namespace

TEST_F(OptionPagesTest, ControlsStoreTheirValuesAndTheShiftsStayARing) {
    openDemo();
    const TSetGlob loaded = win->Model().D.Glob;
    win->Model().AfterSave();
    EXPECT_EQ(edit("edtNoteToEmlPre")->text(), "@");
    EXPECT_TRUE(Child<QRadioButton>(*win, "rbIpAddr")->isChecked());
    EXPECT_EQ(edit("ed_DoS2")->text(), "16");

    // Bound controls: a click or a change of text stores the value and marks area 1.
    Child<QRadioButton>(*win, "rbTypSrv1")->click();
    Child<QCheckBox>(*win, "chkNoteToEmlSw")->click();
    edit("edtAutoActPreBegin")->setText("[");
    // The time limit and automatic end of automatically added activities mark the activity area.
    EXPECT_EQ(edit("edtAutoActEndTOut")->text(), QString::number(loaded.AutoActEndTOut));
    EXPECT_FALSE(win->Model().AreaChanged(3));
    edit("edtAutoActEndTOut")->setText("x");
    EXPECT_EQ(win->Model().D.Glob.AutoActEndTOut, loaded.AutoActEndTOut) << "text that is no number keeps the value";
    edit("edtAutoActEndTOut")->setText("7");
    Child<QCheckBox>(*win, "chkAutoActAutoEnd")->click();
    EXPECT_EQ(win->Model().D.Glob.AutoActEndTOut, 7);
    EXPECT_NE(win->Model().D.Glob.AutoActAutoEnd, loaded.AutoActAutoEnd);
    EXPECT_TRUE(win->Model().AreaChanged(3));
    const TSetGlob& g = win->Model().D.Glob;
    EXPECT_TRUE(g.Act1TypSrvSw);
    EXPECT_NE(g.NoteToEmlSw, loaded.NoteToEmlSw);
    EXPECT_EQ(g.AutoActPreBegin, "[");
    EXPECT_TRUE(win->Model().AreaChanged(1));
    Child<QRadioButton>(*win, "rbTypSrv0")->click();
    EXPECT_FALSE(g.Act1TypSrvSw);

    // The arrow of the end of shift 1 moves the start of shift 2 on the next pass.
    win->Model().AfterSave();
    TUpDown* doS1 = Child<TUpDown>(*win, "edtDoS1");
    doS1->UpButton()->click();
    EXPECT_EQ(edit("ed_DoS1")->text(), "8");
    EXPECT_EQ(g.Shift2From, 9);
    EXPECT_TRUE(win->Model().AreaChanged(1));
    QApplication::processEvents();
    EXPECT_EQ(edit("ed_OdS2")->text(), "9");
    EXPECT_EQ(Child<TUpDown>(*win, "edtOdS2")->Position(), 9);
    EXPECT_EQ(Child<QLabel>(*win, "lblShiftLen1")->text(), U("9 hodin"));
    EXPECT_EQ(Child<QLabel>(*win, "lblShiftLen2")->text(), U("8 hodin"));

    // A typed hour out of range turns red and Enter brings the old one back; a valid one is stored.
    type("ed_OdS3", "24", '4');
    EXPECT_TRUE(edit("ed_OdS3")->styleSheet().contains("red"));
    type("ed_OdS3", "24", Qt::Key_Return);
    EXPECT_EQ(edit("ed_OdS3")->text(), "17");
    EXPECT_EQ(edit("ed_OdS3")->styleSheet(), "");
    type("ed_OdS3", "05", Qt::Key_Return);
    EXPECT_EQ(edit("ed_OdS3")->text(), "5");
    EXPECT_EQ(g.Shift3From, 5);
    QApplication::processEvents();
    EXPECT_EQ(edit("ed_DoS2")->text(), "4");
    // Shifts 0-8, 9-4, 5-23: 9 + 20 + 19 hours.
    auto* warning = Child<QLabel>(*win, "lblShiftSum");
    EXPECT_FALSE(warning->isHidden());
    EXPECT_EQ(warning->text(), U("!!! pozor - celkem hodin : 48 !!!"));

    // A letter in the colour warning's box is forgotten when the box is left for another
    // control, not when another window takes the focus for a while.
    edit("ed_Idle")->setText("x");
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit("ed_Idle"), &away);
    EXPECT_EQ(edit("ed_Idle")->text(), "x");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit("ed_Idle"), &out);
    EXPECT_EQ(edit("ed_Idle")->text(), QString::number(g.NoteColorStat));

    type("ed_OdS3", "17", Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(warning->isHidden());
    win->MainPages()->setCurrentWidget(Child<QWidget>(*win, "tsProvoz"));
    Child<QTabWidget>(*win, "pgcCePr")->setCurrentWidget(Child<QWidget>(*win, "tsOther"));
    type("ed_DoS3", "24", '4');
    settest::SaveShot(*win, "kordel-options");
    for (const char* name : {"tsActEnd", "tsSpecCodes"}) {
        Child<QTabWidget>(*win, "pgcCePr")->setCurrentWidget(Child<QWidget>(*win, name));
        settest::SaveShot(*win, QString("kordel-options-") + name);
    }
}
