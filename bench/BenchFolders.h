#pragma once
// Points every folder of the collector into a scratch folder of a benchmark and creates the
// temporary and data folders.
#include "common/uTvgGlob.h"

#include <QDir>

inline void BenchFoldersIn(const QString& root) {
    TFolderSettings s;
    s.CommonAppDataDir = root + "/common/";
    s.LocalAppDataDir = root + "/local/";
    s.CoreDirSel = root + "/Cfg/";
    s.ExeFolder = root + "/bin";
    ApplyFolderSettings(s);
    QDir().mkpath(LogTempDir);
    QDir().mkpath(LogDataDir);
}
