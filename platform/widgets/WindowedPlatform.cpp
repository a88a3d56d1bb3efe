/*
 * Shows prompts as Qt message boxes and sounds beeps through QApplication, whichever thread asks.
 * Widgets belong to the application's thread, so calls from other threads are posted there: a
 * prompt waits for its answer, a beep does not. Without a QApplication or a screen, prompts go to
 * ConsolePrompt and only the missing QApplication silences the beep. InstallWindowedPlatform
 * registers both; InstallQtTranslation separately loads Qt's own Czech texts.
 */
#include "WindowedPlatform.h"

#include "platform/Beep.h"
#include "platform/ThreadHandOver.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QMetaObject>
#include <QScreen>
#include <QThread>
#include <QTranslator>

namespace plat {
namespace {

PromptAnswer boxOnThisThread(const PromptRequest& r) {
    QMessageBox box;
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.icon) {
        case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
        case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
        case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
        case PromptIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (r.buttons == PromptButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else if (r.buttons == PromptButtons::YesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (r.systemModal) {
        // Application modality blocks only this program's windows; the stay-on-top hint keeps the
        // box above other programs' too. The flag is set before exec because changing window flags
        // hides a window already shown.
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    int res = box.exec();
    // An Ok box has one answer, however it was closed. In the others, whatever is neither Yes nor
    // Cancel counts as No.
    if (r.buttons == PromptButtons::Ok) return PromptAnswer::Ok;
    if (res == QMessageBox::Yes) return PromptAnswer::Yes;
    return res == QMessageBox::Cancel ? PromptAnswer::Cancel : PromptAnswer::No;
}

void windowBeep() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    if (QThread::currentThread() == app->thread())
        QApplication::beep();
    else
        QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

}  // namespace

PromptAnswer MessageBoxPrompt::ask(const PromptRequest& r) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || !QGuiApplication::primaryScreen()) return ConsolePrompt().ask(r);
    // Answered directly, because a blocking queued call to the calling thread itself would
    // deadlock.
    if (QThread::currentThread() == app->thread()) return boxOnThisThread(r);
    PromptAnswer answer = PromptAnswer::Ok;
    HandOverRelease(&r);
    // The lambda captures locals by reference, which holds only because the blocking connection
    // keeps this frame alive until it has run. The application's thread must be running its event
    // loop and must not be waiting for the caller, or this never returns.
    QMetaObject::invokeMethod(
        app,
        [&] {
            HandOverAcquire(&r);
            answer = boxOnThisThread(r);
            HandOverRelease(&answer);
        },
        Qt::BlockingQueuedConnection);
    HandOverAcquire(&answer);
    return answer;
}

void InstallWindowedPlatform() {
    // Static, because the prompt is handed over by address and must outlive this call.
    static MessageBoxPrompt box;
    setDefaultPrompt(&box);
    SetBeepSound(windowBeep);
}

bool InstallQtTranslation() {
    static QTranslator* installed = nullptr;
    // A repeated call after success adds no second translator. A failed load leaves `installed`
    // null, so a later call tries again.
    if (installed) return true;
    auto* qt = new QTranslator(QCoreApplication::instance());
    // "qt" pulls in the catalogues of every Qt module that has one (qtbase among them).
    if (!qt->load(QLocale(QLocale::Czech), "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    installed = qt;
    return true;
}

}  // namespace plat
