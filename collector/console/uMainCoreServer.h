#pragma once
// QuillonServer's hidden main window and program start. The window has no surface on this
// platform: it is the pid file of class "TfMainCoreServer" that the supervisors look for (held
// by the start-up) and the receiver of their close request (SIGTERM), and it owns the screen-log
// columns and the console output of the engine's window interface.
#include "collector/engine/uCoreApp.h"
#include "platform/Prompt.h"

#include <QObject>
#include <QTimer>

#include <functional>

class TfMainCoreServer final : public QObject, public ICoreWindows {
    Q_OBJECT
public:
    // Becomes the engine's windows (CoreWindows) and names the window class for the start-up.
    TfMainCoreServer();
    ~TfMainCoreServer() override;

    // ICoreWindows
    void LoadPlacement() override;
    void ScrColumnsFromLanguage() override;
    void ReadLogToScreen(const plat::IniFile& kordel) override;
    void InfoAdd(const QString& line) override;
    void SetStatusText(const QString& text) override;
    void ScrHeaderLine() override;
    void ScrModulLine(int ndx, bool useClone, char kind, int32_t color, const AnsiString& text, int32_t counter,
                      uint8_t newState, uint8_t oldState, uint16_t input) override;
    bool MainWindowExists() const override { return true; }
    void LogMsgToRichEdit() override;
    void ScrCountersUpdate() override;
    void CloseMainWindow() override;
    void ScrModeApply(int mode) override;

    // The close request of a supervisor (window message $040C): closes the window.
    void OnExtAppWantCloseMessage();
    // Closing the window ends the program in order: the engine is released (threads first),
    // then the message loop ends. A second close does nothing.
    void Close();

private:
    QTimer tmrOut_;  // the console output's deadline, checked every 300 ms
    bool closed_ = false;
};

// The window while it exists (main thread).
extern TfMainCoreServer* fMainCoreServer;

// Message boxes of the console build: their texts go to the console, folded. The one question
// of the start-up (a program folder that is not on a fixed disk) cannot be answered here: it
// prints "Nelze spustit ze řízení typu " + the drive type and the folder, and answers No.
class TConsolePrompt final : public plat::IPrompt {
public:
    plat::PromptAnswer ask(const plat::PromptRequest& request) override;
};

// How the failed start waits for the operator; replaced by tests.
struct TServerConsoleHooks {
    // stdin is a terminal (isatty).
    std::function<bool()> InputIsTerminal;
    // Waits until a line is read from stdin.
    std::function<void()> WaitEnter;
};
extern TServerConsoleHooks ServerConsoleHooks;

// MainCore_Init with the console's failure handling: a supervision port that cannot be opened
// waits 2 s; any other failure waits for Enter, but only when stdin is a terminal, so that a
// start by a supervising service never hangs. True when the collector may run.
bool QuillonServerInit();
// The program after the registrations: the window, the main timer module, the console prompt,
// the close request, the start-up and the message loop. The exit code.
int QuillonServerRun();
