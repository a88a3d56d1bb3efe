#pragma once
// The export and import settings in KordelApp.ini (sections WorkPlaceExport, WorkPlaceImport,
// ActivityExport, ActivityImport and WrplActImpExp) and the rules by which the settings
// dialog's texts become values. The dialog itself only shows and forwards.
#include "configuration/uSetCsv.h"

#include "platform/IniFile.h"

namespace ActImExIni {
inline constexpr const char* WorkPlaceExport = "WorkPlaceExport";
inline constexpr const char* WorkPlaceImport = "WorkPlaceImport";
inline constexpr const char* ActivityExport = "ActivityExport";
inline constexpr const char* ActivityImport = "ActivityImport";
inline constexpr const char* Common = "WrplActImpExp";
}  // namespace ActImExIni

// Missing keys give the defaults; a real number that is empty or no number too.
TActImExSettings ReadActImExSettings(const plat::IniDocument& d);
// Every key of the five sections, in their order.
void WriteActImExSettings(const TActImExSettings& s, plat::IniDocument& d);
// KordelApp.ini at path; false when it could not be written.
TActImExSettings LoadActImExSettings(const QString& path);
bool SaveActImExSettings(const QString& path, const TActImExSettings& s);

// A number typed in a settings edit: the value, or `current` when the text is none.
int32_t TakeIntText(const QString& text, int32_t current);
double TakeRealText(const QString& text, double current);
