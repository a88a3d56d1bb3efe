#include "Prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace plat {
namespace {

std::atomic<IPrompt*> installed{nullptr};

PromptAnswer boxOnThisThread(const PromptRequest& r) {
    QMessageBox box;
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.icon) {
        case PromptIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case PromptIcon::Question: box.setIcon(QMessageBox::Question); break;
        case PromptIcon::Information: box.setIcon(QMessageBox::Information); break;
        case PromptIcon::Error: box.setIcon(QMessageBox::Critical); break;
    }
    if (r.buttons == PromptButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (r.systemModal) {
        box.setWindowModality(Qt::ApplicationModal);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    int res = box.exec();
    if (r.buttons == PromptButtons::Ok) return PromptAnswer::Ok;
    return res == QMessageBox::Yes ? PromptAnswer::Yes : PromptAnswer::No;
}

}  // namespace

PromptAnswer DefaultPrompt::ask(const PromptRequest& r) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app && QGuiApplication::primaryScreen()) {
        if (QThread::currentThread() == app->thread()) return boxOnThisThread(r);
        PromptAnswer answer = PromptAnswer::Ok;
        QMetaObject::invokeMethod(
            app, [&] { answer = boxOnThisThread(r); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    QByteArray text = (r.caption + ": " + r.text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    return r.buttons == PromptButtons::YesNo ? PromptAnswer::Yes : PromptAnswer::Ok;
}

IPrompt& prompt() {
    static DefaultPrompt def;
    IPrompt* p = installed.load();
    return p ? *p : def;
}

void setPrompt(IPrompt* p) { installed.store(p); }

void ShowWarning(const QString& caption, const QString& text, bool systemModal) {
    PromptRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = PromptIcon::Warning;
    r.buttons = PromptButtons::Ok;
    r.systemModal = systemModal;
    prompt().ask(r);
}

bool AskYesNo(const QString& caption, const QString& text, PromptIcon icon, bool systemModal) {
    PromptRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = PromptButtons::YesNo;
    r.systemModal = systemModal;
    return prompt().ask(r) == PromptAnswer::Yes;
}

}  // namespace plat
