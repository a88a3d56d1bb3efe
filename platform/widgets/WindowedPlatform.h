#pragma once
// The layers a windowed program adds to platform/ at start: message boxes for the prompts, the
// window system's beep and Qt's own texts in the programs' language. Library platform_widgets;
// console programs never link it.
#include "platform/Prompt.h"

namespace plat {

// Prompts as message boxes on the main thread (a question asked from another thread waits for
// the answer there). Without a screen (no QApplication, or one without a display) it answers
// as ConsolePrompt does.
class MessageBoxPrompt final : public IPrompt {
public:
    PromptAnswer ask(const PromptRequest& request) override;
};

// Makes the message box the program's default prompt and the window system's beep its sound
// (played on the main thread, from whatever thread asks). Call once after the QApplication
// exists.
void InstallWindowedPlatform();

// Qt's own texts in Czech (the standard buttons of message boxes, file dialogs), beside the
// programs' Czech questions whatever the system's language is. Call once after the
// QApplication exists; false when the translation is not installed (qt6-translations-l10n).
bool InstallQtTranslation();

}  // namespace plat
