// Quillon: the data collector with its main window.
#include "collector/engine/uCoreActRun.h"
#include "collector/engine/uCoreApp.h"
#include "collector/engine/uCoreDebug.h"
#include "collector/engine/uCoreEvtStt.h"
#include "collector/engine/uCoreHttpCli.h"
#include "collector/engine/uCoreInfo.h"
#include "collector/engine/uCoreInspektor.h"
#include "collector/engine/uMainCore.h"
#include "collector/engine/udmMainTimer.h"
#include "collector/services/uCoreServices.h"
#include "common/uErrLog.h"
#include "platform/FormatSettings.h"
#include "common/uLanguageForms.h"
#include "platform/ProcessIdentity.h"
#include "platform/widgets/WindowedPlatform.h"
#include "platform/SpecialDirs.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    plat::AnchorFolderVariables();
    // Dates, times and numbers in the formats of the system's locale.
    plat::SetDefaultFormatSettings(plat::FormatSettings::FromSystemLocale());
    StartInfoInit();
    TCoreApplication<QApplication> app(argc, argv);
    // Message boxes, the window system's beep and the translation of open forms.
    plat::InstallWindowedPlatform();
    plat::InstallQtTranslation();
    LanguageFormsInstall();
    CoreProgramRegister();

    // The windows, the main timer (not yet running), then the start-up.
    TfMainCore mainWindow;
    CoreWindows = &mainWindow;
    CoreWindowClass = QStringLiteral("TfMainCore");
    CoreModuleCreate(TCoreModuleId::MainTimer);
    TfCoreEvtStt evtStt(&mainWindow);
    TfCoreActRun actRun(&mainWindow);
    TfCoreHttpCli httpCli(&mainWindow);
    TfCoreDebug debug(&mainWindow);
    TfCoreInspektor inspektor(&mainWindow);
    TfCoreInfo info(&mainWindow);

    // A supervisor's close request closes the window without the question, like $040C did.
    plat::InstallTermHandler([] {
        if (fMainCore) fMainCore->OnExtAppWantCloseMessage();
    });

    int rc = 1;
    if (MainCore_Init()) {
        mainWindow.show();
        rc = app.exec();
    } else {
        MainCore_Failed();
        app.exec();
    }
    // Whatever way the loop ended, the engine is released before the windows go.
    AppCore_Free();
    plat::RemoveTermHandler();
    CoreWindows = nullptr;
    // The window's close ends the loop with 0: a failure of the engine is the program's result.
    if (CoreAppExitCode != 0) {
        rc = CoreAppExitCode;
        std::fprintf(stderr, "%s\n", CoreAppEndText().toUtf8().constData());
    }
    return rc;
}
