/*
 * Moves the export and import settings between an INI document and TActImExSettings. The column
 * tables of the CSV code drive both directions, so a key is read and written under the same name,
 * and a new column needs no change here. Four flags outside the tables are handled one by one.
 * Load works on a snapshot of the file and Save runs the writer inside one Modify call; the two
 * Take functions turn typed text into numbers.
 */
#include "configuration/uActImExSet.h"

#include "common/uAnsiCompat.h"

namespace {

// Default holds a pointer to a member of Def, and visit picks the reader by that member's type.
// The value already in def is the fallback, so def has to arrive with its defaults set. The
// switches array must reach up to the highest Slot of the columns. A member type without a branch
// would be skipped silently, here and in writeSections.
template <typename Rec, typename Def>
void readSection(const plat::IniDocument& d, const char* exportSection, const char* importSection,
                 const std::vector<TCsvColumn<Rec, Def>>& columns, bool* switches, Def& def) {
    for (const auto& c : columns) {
        // A column without Switch has no export key, and its slot is left alone. A missing key
        // counts as switched on.
        if (c.Switch) switches[c.Slot] = d.readBool(exportSection, c.Key, true);
        std::visit(
            [&](auto f) {
                using F = decltype(f);
                if constexpr (std::is_same_v<F, AnsiString Def::*>) def.*f = d.readString(importSection, c.Key, def.*f);
                else if constexpr (std::is_same_v<F, int32_t Def::*>) def.*f = d.readInteger(importSection, c.Key, def.*f);
                else if constexpr (std::is_same_v<F, bool Def::*>) def.*f = d.readBool(importSection, c.Key, def.*f);
                else if constexpr (std::is_same_v<F, double Def::*>) {
                    // Read as text first, so that the regional number rules apply; an empty or
                    // unreadable text leaves the default in place.
                    double v;
                    if (TryRegionalReal(d.readString(importSection, c.Key, ""), v)) def.*f = v;
                }
            },
            c.Default);
    }
}

template <typename Rec, typename Def>
void writeSections(plat::IniDocument& d, const char* exportSection, const char* importSection,
                   const std::vector<TCsvColumn<Rec, Def>>& columns, const bool* switches, const Def& def) {
    // Two passes keep the sections apart: first all export switches, then all import defaults.
    for (const auto& c : columns)
        if (c.Switch) d.setValue(exportSection, c.Key, switches[c.Slot] ? "1" : "0");
    for (const auto& c : columns)
        std::visit(
            [&](auto f) {
                using F = decltype(f);
                if constexpr (std::is_same_v<F, AnsiString Def::*>) d.setValue(importSection, c.Key, def.*f);
                else if constexpr (std::is_same_v<F, int32_t Def::*>) d.setValue(importSection, c.Key, AnIntToStr(def.*f));
                else if constexpr (std::is_same_v<F, bool Def::*>) d.setValue(importSection, c.Key, def.*f ? "1" : "0");
                else if constexpr (std::is_same_v<F, double Def::*>) d.setValue(importSection, c.Key, AnFloatToStr(def.*f));
            },
            c.Default);
}

}  // namespace

TActImExSettings ReadActImExSettings(const plat::IniDocument& d) {
    namespace S = ActImExIni;
    // The defaults of a fresh TActImExSettings are what missing import keys fall back to.
    TActImExSettings s;
    readSection(d, S::WorkPlaceExport, S::WorkPlaceImport, UnitCsvColumns(), s.WorkPlaceExportCols.data(),
                s.TvkImportDef);
    readSection(d, S::ActivityExport, S::ActivityImport, ActivityCsvColumns(), s.ActivityExportCols.data(),
                s.ActImportDef);
    s.AllOrChe = d.readBool(S::Common, "AllOrChe", true);
    s.AddNewChe = d.readBool(S::Common, "AddNewChe", true);
    s.DuplAddOrRepl = d.readBool(S::Common, "DuplAddOrRepl", true);
    s.AddDuplChe = d.readBool(S::Common, "AddDuplChe", true);
    return s;
}

void WriteActImExSettings(const TActImExSettings& s, plat::IniDocument& d) {
    namespace S = ActImExIni;
    writeSections(d, S::WorkPlaceExport, S::WorkPlaceImport, UnitCsvColumns(), s.WorkPlaceExportCols.data(),
                  s.TvkImportDef);
    writeSections(d, S::ActivityExport, S::ActivityImport, ActivityCsvColumns(), s.ActivityExportCols.data(),
                  s.ActImportDef);
    d.setValue(S::Common, "AllOrChe", s.AllOrChe ? "1" : "0");
    d.setValue(S::Common, "AddNewChe", s.AddNewChe ? "1" : "0");
    d.setValue(S::Common, "DuplAddOrRepl", s.DuplAddOrRepl ? "1" : "0");
    d.setValue(S::Common, "AddDuplChe", s.AddDuplChe ? "1" : "0");
}

TActImExSettings LoadActImExSettings(const QString& path) {
    return ReadActImExSettings(plat::IniFile(path).Snapshot());
}

bool SaveActImExSettings(const QString& path, const TActImExSettings& s) {
    plat::IniFile f(path);
    // One re-read and rewrite: the file never holds half of the settings.
    return f.Modify([&](plat::IniDocument& d) { WriteActImExSettings(s, d); });
}

// v is read only after a successful conversion. With current 5, the text "12" gives 12 and "abc"
// gives 5.
int32_t TakeIntText(const QString& text, int32_t current) {
    int v;
    return AnTryStrToInt(An(text), v) ? v : current;
}

// Uses the same conversion as the file reader, so a typed number and a stored one follow the same
// rules.
double TakeRealText(const QString& text, double current) {
    double v;
    return TryRegionalReal(An(text), v) ? v : current;
}
