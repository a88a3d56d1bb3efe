#pragma once
// The shell's special folders on Linux (see platform/SpecialDirs.h).
#include <QString>

enum TSpecialDirIndex : int {
    CSIDL_LOCAL_APPDATA = 28,
    CSIDL_COMMON_APPDATA = 35,
};

// The folder without a trailing '/'; with a subfolder: the path, '/' and the subfolder (one
// trailing separator of the subfolder dropped); with create, a missing last level is created.
// Empty for an unknown index.
QString GetSpecialDir(int index, const QString& subFolder, bool create);
// The same with a trailing '/' (empty stays empty).
QString GetSpecialPath(int index, const QString& subFolder, bool create);
