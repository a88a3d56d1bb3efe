// QuillonServer: the data collector as a console program.
#include "collector/console/uMainCoreServer.h"
#include "collector/engine/udmMainTimer.h"
#include "collector/services/uCoreServices.h"
#include "common/uErrLog.h"
#include "platform/FormatSettings.h"
#include "platform/SpecialDirs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    plat::AnchorFolderVariables();
    // Dates, times and numbers in the formats of the system's locale.
    plat::SetDefaultFormatSettings(plat::FormatSettings::FromSystemLocale());
    // A console program: every line reaches the console as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    StartInfoBaseName = QStringLiteral("/StartInfoServerCore.txt");
    StartInfoInit();
    TCoreApplication<QCoreApplication> app(argc, argv);
    CoreProgramRegister();
    return QuillonServerRun();
}
