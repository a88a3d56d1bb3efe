// demo-setup <config folder>: writes Tarvex.udl for an SQLite database Tarvex.db in the folder
// and creates the collector's tables in it, the way the configuration editor will.
#include "common/uDataLink.h"
#include "common/uTvgGlob.h"
#include "common/udmDbAdoGlob.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo-setup <config folder>\n");
        return 2;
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
