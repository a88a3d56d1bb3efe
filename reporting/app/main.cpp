// Tarvex: the reporting program of the suite.
#include "common/uLanguageForms.h"
#include "platform/widgets/WindowedPlatform.h"
#include "platform/SpecialDirs.h"
#include "reporting/app/ufAppMonStart.h"
#include "reporting/app/ufMainMonitor.h"

#include <QApplication>

// Starts the program in a fixed order: the QApplication before the message boxes and Qt texts that
// need it, then the main window, which supplies the start window showing progress. A failed Init
// ends with code 1 before the event loop runs.
int main(int argc, char** argv) {
    plat::AnchorFolderVariables();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvex");
    plat::InstallWindowedPlatform();
    plat::InstallQtTranslation();
    LanguageFormsInstall();

    TfMainMonitor mainWindow;
    TAppMonStart& start = mainWindow.StartWindow();
    start.ShowCentred();
    start.Texts("CreateForms ...", QString());
    start.Texts("Initialize ...", QString());
    if (!mainWindow.Init()) return 1;
    start.Texts("Run ...", QString());
    mainWindow.show();
    mainWindow.StartTimer();
    return app.exec();
}
