/*
 * Routes each message or question to one replaceable prompt object. The helpers fill a
 * PromptRequest and pass it to whatever prompt() selects at that moment, so an installed prompt
 * takes effect from the next call on.
 */
#include "Prompt.h"

#include <QByteArray>

#include <atomic>
#include <cstdio>

namespace plat {
namespace {

// Not owned. Atomic, so that a prompt can be swapped while another thread asks.
std::atomic<IPrompt*> installed{nullptr};
std::atomic<IPrompt*> programDefault{nullptr};

}  // namespace

PromptAnswer ConsolePrompt::ask(const PromptRequest& r) {
    QByteArray text = (r.caption + ": " + r.text).toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    // YesNoCancel is answered Yes too.
    return r.buttons == PromptButtons::Ok ? PromptAnswer::Ok : PromptAnswer::Yes;
}

IPrompt& prompt() {
    static ConsolePrompt console;
    // Loaded once, so the pointer tested is the pointer used.
    if (IPrompt* p = installed.load()) return *p;
    if (IPrompt* p = programDefault.load()) return *p;
    return console;
}

void setPrompt(IPrompt* p) { installed.store(p); }

void setDefaultPrompt(IPrompt* p) { programDefault.store(p); }

void ShowMessage(const QString& caption, const QString& text, PromptIcon icon, bool systemModal) {
    PromptRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = PromptButtons::Ok;
    r.systemModal = systemModal;
    prompt().ask(r);
}

void ShowWarning(const QString& caption, const QString& text, bool systemModal) {
    ShowMessage(caption, text, PromptIcon::Warning, systemModal);
}

bool AskYesNo(const QString& caption, const QString& text, PromptIcon icon, bool systemModal) {
    PromptRequest r;
    r.caption = caption;
    r.text = text;
    r.icon = icon;
    r.buttons = PromptButtons::YesNo;
    r.systemModal = systemModal;
    // No and Cancel both count as false.
    return prompt().ask(r) == PromptAnswer::Yes;
}

}  // namespace plat
