// demo-setup <config folder>: writes Tarvex.udl for an SQLite database Tarvex.db in the folder
// and creates the collector's tables in it, the way the configuration editor will.
// demo-setup --protect: reads a password from standard input and prints its protected form, the
// form in which the configuration editor stores it (the key is made on first use in the common
// application-data folder, which VELKARO_COMMON_APPDATA may name).
#include "common/uDataLink.h"
#include "common/uProtectedSetting.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-setup <config folder> | demo-setup --protect <password\n");
        return 2;
    }
    if (std::string_view(argv[1]) == "--protect") {
        std::string secret;
        for (int c; (c = std::getchar()) != EOF && c != '\n';) secret += static_cast<char>(c);
        bool ok = false;
        const AnsiString stored = ProtectSetting(QString::fromUtf8(secret), &ok);
        if (!ok) {
            std::fprintf(stderr, "demo-setup: no key for protected passwords\n");
            return 1;
        }
        std::printf("%s\n", stored.c_str());
        return 0;
    }
    const QString dir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
    TDataLink link;
    link.Provider = "SQLite";
    link.DataSource = dir + "Tarvex.db";
    QString err;
    if (!WriteDataLinkFile(dir + "Tarvex.udl", link, &err)) {
        std::fprintf(stderr, "demo-setup: %s\n", qPrintable(err));
        return 1;
    }
    CfgNameDB = dir + "Tarvex.udl";
    CfgGlobDirX = dir;
    TdmDbAdoGlob db;
    err = db.CreateTables();
    if (!err.isEmpty()) {
        std::fprintf(stderr, "demo-setup: %s\n", qPrintable(err));
        return 1;
    }
    std::printf("demo-setup: %s and its tables are ready\n", qPrintable(link.DataSource));
    return 0;
}
