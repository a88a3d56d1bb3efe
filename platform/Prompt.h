#pragma once
// Message boxes behind a small interface, so that tests answer them. A program without windows
// prints the text to stderr; a windowed program installs the message box of platform_widgets
// (InstallWindowedPlatform) as its default at start.
#include <QString>

#include <mutex>
#include <vector>

namespace plat {

// None: a plain box without icon.
enum class PromptIcon { Warning, Question, Information, Error, None };
enum class PromptButtons { Ok, YesNo, YesNoCancel };
enum class PromptAnswer { Ok, Yes, No, Cancel };

struct PromptRequest {
    QString caption;
    QString text;
    PromptIcon icon = PromptIcon::Warning;
    PromptButtons buttons = PromptButtons::Ok;
    bool systemModal = false;  // stays on top of every window, the program waits for it
};

class IPrompt {
public:
    virtual ~IPrompt() = default;
    virtual PromptAnswer ask(const PromptRequest& request) = 0;
};

// The prompt of a program without windows: the text goes to stderr and a Yes/No question is
// answered Yes, the default button, so that a console program is never stopped by a question
// nobody can see.
class ConsolePrompt final : public IPrompt {
public:
    PromptAnswer ask(const PromptRequest& request) override;
};

// The installed prompt: the one a test or a routine installed with setPrompt, else the
// program's default.
IPrompt& prompt();
// nullptr puts back the default. The caller keeps the prompt alive while it is installed.
void setPrompt(IPrompt* p);
// The program's default (nullptr: ConsolePrompt). Set once at start; kept alive by the caller.
void setDefaultPrompt(IPrompt* p);

class ScopedPrompt {
public:
    explicit ScopedPrompt(IPrompt& p) { setPrompt(&p); }
    ~ScopedPrompt() { setPrompt(nullptr); }
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;
};

// A message with the OK button.
void ShowMessage(const QString& caption, const QString& text, PromptIcon icon, bool systemModal = false);
// A warning with the OK button.
void ShowWarning(const QString& caption, const QString& text, bool systemModal);
// A question with Yes and No; true for Yes.
bool AskYesNo(const QString& caption, const QString& text, PromptIcon icon, bool systemModal);

// A prompt that records every request and answers Yes/No questions with a fixed answer (tests).
class RecordingPrompt final : public IPrompt {
public:
    explicit RecordingPrompt(bool answerYes = true) : yes_(answerYes) {}
    PromptAnswer ask(const PromptRequest& request) override {
        std::lock_guard g(m_);
        asked_.push_back(request);
        if (request.buttons == PromptButtons::Ok) return PromptAnswer::Ok;
        return yes_ ? PromptAnswer::Yes : PromptAnswer::No;
    }
    std::vector<PromptRequest> asked() const {
        std::lock_guard g(m_);
        return asked_;
    }

private:
    mutable std::mutex m_;
    bool yes_;
    std::vector<PromptRequest> asked_;
};

}  // namespace plat
