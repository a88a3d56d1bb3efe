// QuillonService: keeps the collector running on this machine (see supervision/MainCoreService.h).
//   QuillonService               run (what systemd starts; also the foreground mode by hand)
//   QuillonService --install     write, and enable, the systemd unit
//   QuillonService --uninstall   stop, disable and remove it
#include "common/uErrLog.h"
#include "supervision/MainCoreService.h"
#include "platform/SpecialDirs.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    plat::AnchorFolderVariables();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    StartInfoBaseName = QStringLiteral("/StartInfoServiceCore.txt");
    QCoreApplication app(argc, argv);
    const char* arg = argc > 1 ? argv[1] : "";
    if (std::strcmp(arg, "--install") == 0) return QuillonServiceInstall();
    if (std::strcmp(arg, "--uninstall") == 0) return QuillonServiceUninstall();
    if (*arg && std::strcmp(arg, "--foreground") != 0) {
        std::fprintf(stderr, "usage: %s [--foreground | --install | --uninstall]\n", argv[0]);
        return 2;
    }
    return QuillonServiceRun();
}
