// Kordel: the configuration editor of the suite.
#include "configuration/app/ufMainSet.h"
#include "configuration/app/ufSetStart.h"
#include "platform/widgets/WindowedPlatform.h"
#include "platform/SpecialDirs.h"

#include <QApplication>

int main(int argc, char** argv) {
    plat::AnchorFolderVariables();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kordel");
    plat::InstallWindowedPlatform();
    plat::InstallQtTranslation();

    TfMainSet mainWindow(DefaultSetEnv());
    TfSetStart splash;
    // No event loop runs yet, so the splash is painted by hand before Init starts.
    splash.show();
    splash.repaint();
    QApplication::processEvents();
    mainWindow.SetSplashLabel(splash.ProgressLabel());
    const bool ok = mainWindow.Init(QApplication::arguments());
    // splash is destroyed before mainWindow, so the window must not keep a pointer to its label.
    mainWindow.SetSplashLabel(nullptr);
    splash.close();
    // A failed Init ends the program with code 1, before the window is shown.
    if (!ok) return 1;
    mainWindow.show();
    return app.exec();
}
