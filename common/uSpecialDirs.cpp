/*
 * Maps two shell folder numbers to the platform's data roots and appends an optional subfolder;
 * GetSpecialPath builds on GetSpecialDir.
 */
#include "uSpecialDirs.h"

#include "platform/SpecialDirs.h"

#include <QDir>

QString GetSpecialDir(int index, const QString& subFolder, bool create) {
    QString base;
    if (index == CSIDL_LOCAL_APPDATA) base = plat::LocalAppDataRoot();
    else if (index == CSIDL_COMMON_APPDATA) base = plat::CommonAppDataRoot();
    else return {};
    QString path = base;
    if (!subFolder.isEmpty()) {
        QString sub = plat::ToSlashes(subFolder);
        if (sub.endsWith('/')) sub.chop(1);
        path += '/' + sub;
    }
    // One level only, as the shell does: a missing parent is not made here.
    if (create && !QDir(path).exists()) QDir().mkdir(path);
    return path;
}

QString GetSpecialPath(int index, const QString& subFolder, bool create) {
    QString p = GetSpecialDir(index, subFolder, create);
    // A slash added to an empty result would turn an unknown index into the root folder.
    return p.isEmpty() ? p : p + '/';
}
