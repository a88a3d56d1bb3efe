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

#include "platform/Clock.h"

#include <QTemporaryDir>

// The benchmark program's scratch folder, removed when the program ends.
inline QTemporaryDir& BenchScratchDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    return dir;
}

// The manual clock of a benchmark program, at 15 March 2024 07:15:02 until moved.
inline plat::ManualClock& BenchClock() {
    static plat::ManualClock clock(EncodeDateTime(2024, 3, 15, 7, 15, 2, 0));
    return clock;
}
