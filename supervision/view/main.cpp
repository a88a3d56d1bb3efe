// QuillonView: shows a running collector's state and screen log and can start, stop and restart
// it (see supervision/view/uMainCoreView.h).
#include "common/uLanguage.h"
#include "common/uLanguageForms.h"
#include "common/uTvgGlob.h"
#include "common/uTvgLang.h"
#include "common/uUtils.h"
#include "platform/SpecialDirs.h"
#include "platform/widgets/WindowedPlatform.h"
#include "supervision/view/QuillonView.h"

#include <QApplication>

int main(int argc, char** argv) {
    plat::AnchorFolderVariables();
    QApplication app(argc, argv);
    plat::InstallWindowedPlatform();
    plat::InstallQtTranslation();
    LanguageFormsInstall();
    // A language file beside the program replaces the built-in Czech texts.
    AppExeFolder = plat::ExecutableDir();
    for (const QString& dir : plat::ExeSideDirs(AppExeFolder)) {
        const QString file = FindLangFiName(dir + "/");
        if (file.isEmpty()) continue;
        try {
            Language->LoadLngFile(file);
        } catch (...) {
        }
        break;
    }
    LoadGlobTexts();
    TQuillonView view;
    view.Show();
    return app.exec();
}
