// The message-box prompt of the windowed programs: a question asked on a worker thread waits for
// the person's answer given in a box on the main thread.
#include "platform/widgets/WindowedPlatform.h"
#include "tests/support/TsanSuppressions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

using plat::PromptAnswer;
using plat::PromptButtons;
using plat::PromptRequest;

// Presses `button` in the first message box that shows up; records what it said.
struct BoxAnswerer {
    explicit BoxAnswerer(QMessageBox::StandardButton button) {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            title = box->windowTitle();
            text = box->text();
            defaultYes = static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::Yes);
            icon = box->icon();
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                if (box->button(b)) buttons << box->button(b)->text().remove('&');
            box->button(button)->click();
        });
        poll.start();
    }
    QTimer poll;
    QString title, text;
    bool defaultYes = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // Yes, No, Cancel as shown
};

PromptRequest question() {
    PromptRequest r;
    r.caption = QStringLiteral("Quillon");
    r.text = QString::fromUtf8("Opravdu ukončit sběr dat?");
    r.icon = plat::PromptIcon::Question;
    r.buttons = PromptButtons::YesNo;
    return r;
}

TEST(MessageBoxPrompt, WorkerThreadGetsTheAnswerGivenOnTheMainThread) {
#if defined(__SANITIZE_THREAD__)
    // Qt (not built with the sanitizer) shares its own data between the worker and the main
    // thread here with atomics the sanitizer cannot see; it then reports Qt's string buffers
    // now and then. The hand-over itself is marked (platform/ThreadHandOver.h) and checked by
    // the ordinary build.
    GTEST_SKIP() << "Qt-internal sharing is invisible to the thread sanitizer";
#endif
    struct Case {
        QMessageBox::StandardButton pressed;
        PromptAnswer answer;
    };
    for (const Case c : {Case{QMessageBox::No, PromptAnswer::No}, Case{QMessageBox::Yes, PromptAnswer::Yes}}) {
        BoxAnswerer person(c.pressed);
        plat::MessageBoxPrompt box;
        std::atomic<int> answer{-1};
        const PromptRequest request = question();
        std::thread worker([&] { answer = static_cast<int>(box.ask(request)); });
        while (answer.load() < 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        worker.join();
        EXPECT_EQ(answer.load(), static_cast<int>(c.answer));
        EXPECT_EQ(person.title, "Quillon");
        EXPECT_EQ(person.text, QString::fromUtf8("Opravdu ukončit sběr dat?"));
        EXPECT_TRUE(person.defaultYes);
    }
}

TEST(MessageBoxPrompt, StandardButtonsSpeakCzechAndABoxMayHaveNoIcon) {
    ASSERT_TRUE(plat::InstallQtTranslation()) << "Qt's Czech translation (qt6-translations-l10n) is missing";
    struct Case {
        plat::PromptIcon icon;
        QMessageBox::Icon shown;
    };
    for (const Case c : {Case{plat::PromptIcon::None, QMessageBox::NoIcon}, Case{plat::PromptIcon::Warning, QMessageBox::Warning}}) {
        BoxAnswerer person(QMessageBox::Cancel);
        PromptRequest r = question();
        r.icon = c.icon;
        r.buttons = PromptButtons::YesNoCancel;
        EXPECT_EQ(plat::MessageBoxPrompt().ask(r), PromptAnswer::Cancel);
        EXPECT_EQ(person.buttons, (QStringList{"Ano", "Ne", QString::fromUtf8("Zrušit")}));
        EXPECT_EQ(person.icon, c.shown);
    }
}

TEST(MessageBoxPrompt, InstalledAsTheProgramsDefaultButATestsPromptComesFirst) {
    plat::InstallWindowedPlatform();
    EXPECT_NE(dynamic_cast<plat::MessageBoxPrompt*>(&plat::prompt()), nullptr);
    plat::RecordingPrompt recorded(false);
    {
        plat::ScopedPrompt scoped(recorded);
        EXPECT_FALSE(plat::AskYesNo("Quillon", "?", plat::PromptIcon::Question, false));
    }
    // Leaving the scope puts back the program's default, not the console's.
    EXPECT_NE(dynamic_cast<plat::MessageBoxPrompt*>(&plat::prompt()), nullptr);
    plat::setDefaultPrompt(nullptr);
    EXPECT_NE(dynamic_cast<plat::ConsolePrompt*>(&plat::prompt()), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
