#pragma once
// Which language file a program loads.
#include <QString>
#include <array>

extern const std::array<QString, 2> LangFileArr;  // "Lng.Cesky.xml", "Lng.English.xml"
extern QString LangFiName;                        // the chosen file's full name; empty: none

// The folder followed by the first name of LangFileArr whose file exists there; empty when none.
QString FindLangFiName(const QString& folder);
