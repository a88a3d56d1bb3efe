#pragma once
// Driving Kordel's modal dialogs from a test under the offscreen platform: the dialog is opened
// the way the program opens it (exec() from the main window's button), and a driver acts on it
// once it is shown (tests/support/WindowTestSupport.h); a screenshot of it is kept in
// build/screenshots to be looked at.
#include "common/uDataLink.h"
#include "configuration/app/ufMainSet.h"
#include "tests/configuration/SetTestSupport.h"
#include "tests/support/WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace settest {

using testsupport::OnModal;
using testsupport::SaveShot;

// A child of a window by its name; the test fails when there is none.
template <typename T>
T* Child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The refusal of "Ok" for each name entered: one that begins with `refusal`, or none when it is
// empty. s is the dialog's state, refuse its check.
struct NameCase {
    const char* name;
    const char* refusal;
};
template <typename S, typename Refuse>
void ExpectNameRefusals(S s, Refuse refuse, std::initializer_list<NameCase> cases) {
    for (const NameCase& c : cases) {
        s.eName = QString::fromUtf8(c.name);
        const QString refusal = refuse(s);
        if (*c.refusal)
            EXPECT_TRUE(refusal.startsWith(QString::fromUtf8(c.refusal))) << c.name << ": " << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.isEmpty()) << c.name << ": " << refusal.toStdString();
    }
}

// Kordel's main window on the demo configuration (with a SQLite data link).
class MainWindowFixture : public SetTest {
protected:
    void open(const QStringList& args = {"Kordel"}) {
        win = std::make_unique<TfMainSet>(env);
        ASSERT_TRUE(win->Init(args));
        win->show();
        QApplication::processEvents();
    }
    void openDemo() {
        writeKordel(demoKordelIni(cfg()));
        TDataLink sqlite{"SQLite", cfg() + "Tarvex.db", "", "", ""};
        ASSERT_TRUE(WriteDataLinkFile(cfg() + "Tarvex.udl", sqlite));
        open();
    }
    // Clicks a button of the main window by its name.
    void click(const char* name) {
        auto* b = win->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    void TearDown() override {
        if (win) {
            win->Model().AfterSave();  // no close question left
            win.reset();
        }
        SetTest::TearDown();
    }
    std::unique_ptr<TfMainSet> win;
};

}  // namespace settest
