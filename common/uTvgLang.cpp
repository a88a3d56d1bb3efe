/*
 * Tries the known names in array order, so where both files exist Lng.Cesky.xml wins.
 */
#include "uTvgLang.h"

#include <QFileInfo>

const std::array<QString, 2> LangFileArr = {QStringLiteral("Lng.Cesky.xml"), QStringLiteral("Lng.English.xml")};
QString LangFiName;

QString FindLangFiName(const QString& folder) {
    QString dir = folder;
    // An empty folder gets no '/', leaving relative names instead of names in the root.
    if (!dir.isEmpty() && !dir.endsWith('/')) dir += '/';
    for (const auto& name : LangFileArr)
        if (QFileInfo(dir + name).isFile()) return dir + name;
    return {};
}
