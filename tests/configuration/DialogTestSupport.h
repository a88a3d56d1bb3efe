#pragma once
// Driving Kordel's modal dialogs from a test under the offscreen platform: the dialog is opened
// the way the program opens it (exec() from the main window's button), and a driver acts on it
// once it is shown; a screenshot of it is kept in build/screenshots to be looked at.
#include "common/uDataLink.h"
#include "configuration/app/ufMainSet.h"
#include "tests/configuration/SetTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace settest {

// Calls act with the modal dialog of type D as soon as one is shown. act must close it (click
// "Ok" or "Storno"), or the test waits for ever.
template <typename D>
class OnModal {
public:
    explicit OnModal(std::function<void(D&)> act) : act_(std::move(act)) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            timer_.stop();
            ++met;
            act_(*d);
        });
        timer_.start();
    }
    int met = 0;  // how often a dialog was met

private:
    QTimer timer_;
    std::function<void(D&)> act_;
};

// The window's picture saved as build/screenshots/<name>.png.
inline QImage SaveShot(QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    const QString dir = QString(VELKARO_BINARY_DIR) + "/screenshots/";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + name + ".png")) << name.toStdString();
    return shot;
}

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
