#include "uMainCoreServer.h"

#include "collector/console/uCoreScr.h"
#include "collector/engine/uCoreInspLink.h"
#include "collector/engine/uMainCoreModel.h"
#include "collector/engine/udmMainTimer.h"
#include "common/uTvgGlob.h"
#include "platform/ProcessIdentity.h"
#include "platform/SystemInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cstdio>
#include <mutex>

TfMainCoreServer* fMainCoreServer = nullptr;

namespace {

// The drive type the start-up's check saw last, and the path it looked at.
std::mutex csDrive;
QString lastDrive, lastDrivePath;

void waitEnter() {
    char buf[256];
    (void)!std::fgets(buf, sizeof buf, stdin);
}

}  // namespace

TServerConsoleHooks ServerConsoleHooks{[] { return plat::StdinIsTerminal(); }, waitEnter};

TfMainCoreServer::TfMainCoreServer() {
    setObjectName("fMainCoreServer");
    fMainCoreServer = this;
    CoreWindows = this;
    CoreWindowClass = QStringLiteral("TfMainCoreServer");
    tmrOut_.setInterval(300);
    connect(&tmrOut_, &QTimer::timeout, this, [] { CoreScr::ScrOutputCheck(); });
    tmrOut_.start();
}

TfMainCoreServer::~TfMainCoreServer() {
    if (fMainCoreServer == this) fMainCoreServer = nullptr;
    if (CoreWindows == this) CoreWindows = nullptr;
}

void TfMainCoreServer::LoadPlacement() { CoreScr::ScrSettingsLoad(); }
void TfMainCoreServer::ScrColumnsFromLanguage() { ScrColCaptionsFromLanguage(); }
void TfMainCoreServer::ReadLogToScreen(const plat::IniFile& kordel) { ScrColSwitchesRead(kordel); }
// A start that fails ends before the main timer ever flushes the screen queue: the warnings
// queued so far (an Ambrel.ini that does not fit, a setting ignored) come out first, so the
// console shows them with the reason of the end.
void TfMainCoreServer::InfoAdd(const QString& line) {
    CoreScr::ScrLogFlush();
    CoreScr::ConsoleLine(line);
}
void TfMainCoreServer::SetStatusText(const QString& text) { ScrStateTextSet(text); }
void TfMainCoreServer::ScrHeaderLine() { ScrHeaderLineAdd(); }

void TfMainCoreServer::ScrModulLine(int ndx, bool useClone, char kind, int32_t color, const AnsiString& text,
                                    int32_t counter, uint8_t newState, uint8_t oldState, uint16_t input) {
    ::ScrModulLine(ndx, useClone, kind, color, text, counter, newState, oldState, input);
}

void TfMainCoreServer::LogMsgToRichEdit() { CoreScr::ScrLogFlush(); }
void TfMainCoreServer::ScrCountersUpdate() { CoreScr::ScrCountersUpdate(); }
void TfMainCoreServer::ScrModeApply(int mode) { CoreScr::ScrModeApplied(mode); }

// Queued: the main timer that asks is released by the close.
void TfMainCoreServer::CloseMainWindow() {
    QPointer<TfMainCoreServer> w = this;
    QMetaObject::invokeMethod(
        this,
        [w] {
            if (w) w->Close();
        },
        Qt::QueuedConnection);
}

void TfMainCoreServer::OnExtAppWantCloseMessage() { Close(); }

void TfMainCoreServer::Close() {
    if (closed_) return;
    closed_ = true;
    tmrOut_.stop();
    AppClosing = true;
    AppCore_Free();
    QCoreApplication::exit(CoreAppExitCode);
}

plat::PromptAnswer TConsolePrompt::ask(const plat::PromptRequest& request) {
    CoreScr::ScrLogFlush();
    if (request.buttons == plat::PromptButtons::Ok) {
        CoreScr::ConsoleLine(request.text);
        return plat::PromptAnswer::Ok;
    }
    QString drive, path;
    {
        std::lock_guard g(csDrive);
        drive = lastDrive;
        path = lastDrivePath;
    }
    if (!drive.isEmpty() && drive != sHardDrive) {
        CoreScr::ConsoleLine(QString::fromUtf8("Nelze spustit ze řízení typu ") + drive);
        CoreScr::ConsoleLine(QFileInfo(path).absolutePath());
        return plat::PromptAnswer::No;
    }
    // Nobody can answer here: the default button.
    CoreScr::ConsoleLine(request.text);
    return plat::PromptAnswer::Yes;
}


namespace {
// The system of the start-up, noting the drive type it answered.
class TDriveWatch final : public ICoreSystem {
public:
    explicit TDriveWatch(ICoreSystem* inner_) : inner(inner_) {}
    QString DriveTypeStr(const QString& path) override {
        const QString t = inner->DriveTypeStr(path);
        std::lock_guard g(csDrive);
        lastDrive = t;
        lastDrivePath = path;
        return t;
    }
    void Pause(int ms) override { inner->Pause(ms); }
    ICoreSystem* const inner;
};
}  // namespace

bool QuillonServerInit() {
    // The drive check's answer is given by the console prompt, which needs what it saw.
    TDriveWatch watch(CoreSystem);
    CoreSystem = &watch;
    const bool ok = MainCore_Init();
    CoreSystem = watch.inner;
    if (ok) return true;
    if (CoreInfoPending) {
        CoreSystem->Pause(2000);
    } else if (ServerConsoleHooks.InputIsTerminal && ServerConsoleHooks.InputIsTerminal()) {
        if (ServerConsoleHooks.WaitEnter) ServerConsoleHooks.WaitEnter();
    }
    return false;
}

int QuillonServerRun() {
    TfMainCoreServer window;
    CoreModuleCreate(TCoreModuleId::MainTimer);
    TConsolePrompt prompt;
    plat::ScopedPrompt scoped(prompt);
    plat::InstallTermHandler([] {
        if (fMainCoreServer) fMainCoreServer->OnExtAppWantCloseMessage();
    });

    if (!QuillonServerInit()) {
        window.Close();
        QCoreApplication::processEvents();
        plat::RemoveTermHandler();
        return 1;
    }
    int rc = QCoreApplication::exec();
    window.Close();
    plat::RemoveTermHandler();
    // Whichever close ended the loop, a failure of the engine is the program's result; the
    // console may have stopped its output long ago, so the reason is printed here.
    if (CoreAppExitCode != 0) {
        rc = CoreAppExitCode;
        CoreScr::ConsoleLine(CoreAppEndText());
    }
    return rc;
}
