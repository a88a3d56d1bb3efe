#include "configuration/uSetCsv.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "platform/Files.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <charconv>
#include <cmath>

namespace {

using U = TvstTVKonRec;
using UD = TTvkImportRec;
using A = TvstActivityRec;
using AD = TActImportRec;

constexpr std::array<int, 4> kNoValues{};
constexpr const char* kOnOff = "zapnuto|vypnuto";

// Columns whose import default is an edit, a switch (two radios) or a choice of radios.
template <typename Rec, typename Def, typename F, typename D>
TCsvColumn<Rec, Def> col(int slot, const char* key, F field, D def, const char* controls, const char* description,
                         const char* captions = nullptr, std::array<int, 4> values = kNoValues) {
    if (!captions && std::is_same_v<D, bool Def::*>) captions = kOnOff;
    return {slot, key, true, field, def, controls, captions ? captions : "", values, description};
}

const std::vector<TTvkCsvColumn> kUnitColumns = {
    {0, "Name", true, TNameField{}, std::monostate{}, "", "", kNoValues, "Název pracoviště"},
    col<U, UD>(1, "TvkCode", &U::TvkCode, &UD::TvkCode, "edtHiCode", "Kód pracoviště (čárový kód pohyblivého pracoviště)"),
    {2, "Group", true, TGroupField{}, std::monostate{}, "", "", kNoValues, "Skupiny pracoviště oddělené čárkou"},
    col<U, UD>(3, "ConMode", &U::ConMode, &UD::ConMode, "rbtHiVarnel|rbtHiHttpGet|rbtHiXmlApi", "Způsob připojení",
               "Varnel|Http Get|XML API", {0, 1, 2}),
    col<U, UD>(4, "MacAdr", &U::MacAddr, &UD::MacAdr, "edtHiMacAdr", "MAC adresa převodníku"),
    col<U, UD>(5, "IPAdr", &U::IpAdr, &UD::IpAdr, "edtHiIPAdr", "IP adresa"),
    col<U, UD>(6, "EthPort", &U::IpPort, &UD::IpPort, "edtHiEthPort", "Port (0 až 65535)"),
    col<U, UD>(7, "ProductID", &U::ProductID, &UD::ProductID, "edtHiProductID", "Typ zařízení"),
    col<U, UD>(8, "SerialNo", &U::SerialNo, &UD::SerialNo, "edtHiSerialNo", "Výrobní číslo zařízení"),
    col<U, UD>(9, "ExtBarStrSw", &U::ExtBarStrSw, &UD::ExtBarStrSw, "rbtHiExtBarStrOn|rbtHiExtBarStrOff",
               "Externí čtečka čárových kódů"),
    col<U, UD>(10, "ExtBarIpEdr", &U::ExtBarIpAdr, &UD::ExtBarIpAdr, "edtHiExtBarIpAdr", "IP adresa externí čtečky"),
    col<U, UD>(11, "ExtBarPort", &U::ExtBarPort, &UD::ExtBarPort, "edtHiExtBarPort", "Port externí čtečky"),
    col<U, UD>(12, "ApiMode", &U::ApiMode, &UD::ApiMode, "rbtHiPevne|rbtHiSberne|rbtHiPohyblive",
               "Druh pracoviště XML API", "Pevné|Sběrné|Pohyblivé", {0, 1, 2}),
    col<U, UD>(13, "AutoEndIgnor", &U::AutoEndIgnor, &UD::AutoEndIgnor, "rbtHiAutoEndIgnorOn|rbtHiAutoEndIgnorOff",
               "Nepoužít automatické ukončení aktivit"),
    col<U, UD>(14, "ColorSw", &U::HodColorSw, &UD::HodColorSw, "rbtHiColorSwOn|rbtHiColorSwOff",
               "Barevné zobrazení hodin"),
    col<U, UD>(15, "MinOrCycl", &U::MinOrCycl, &UD::MinOrCycl, "rbtHiMinOrCyclOn|rbtHiMinOrCyclOff",
               "Vyhodnocení v kusech (cyklech) nebo v minutách", "kusy nebo cykly|minuty"),
    col<U, UD>(16, "WrShiftNo", &U::HodShiftNo, &UD::HodShiftNo, "edtHiWrShiftNo",
               "Minimum za hodinu, směny 1, 2 a 3 (0 až 65535)"),
    {17, "HourSpdShow", false, &U::HodSpdShow, std::monostate{}, "", "", kNoValues, ""},
    col<U, UD>(18, "ShiftRedPerc", &U::ShiftRedPerc, &UD::ShiftRedPerc, "edtHiShiftRedPerc",
               "Červeně pod tolika % normy směny"),
    col<U, UD>(19, "Shift100Perc", &U::Shift100perc, &UD::Shift100perc, "edtHiShift100Perc",
               "Norma směny (100 %), směny 1, 2 a 3"),
    col<U, UD>(20, "In1ifIn2on", &U::In1ifIn2on, &UD::In1ifIn2on, "rbtHiIn1ifIn2_On|rbtHiIn1ifIn2_Off",
               "Vstup 1 počítat jen při sepnutém vstupu 2"),
    col<U, UD>(21, "In1multi", &U::In1multi, &UD::In1multi, "edtHiIn1multi", "Násobitel vstupu 1"),
    col<U, UD>(22, "In1unit", &U::In1unit, &UD::In1unit, "edtHiIn1unit", "Jednotka vstupu 1"),
    col<U, UD>(23, "In1PerMinShow", &U::In1PerMinShow, &UD::In1PerMinShow, "rbtHiIn1PerMinShowOn|rbtHiIn1PerMinShowOff",
               "Zobrazit vstup 1 za minutu"),
    col<U, UD>(24, "In1OnOff", &U::In1OnOff, &UD::In1OnOff, "rbtHiIn1OnOff_On|rbtHiIn1OnOff_Off",
               "Vstup 1 jako zapnuto / vypnuto"),
    col<U, UD>(25, "SaveAutoNotify2", &U::SaveAutoNotify2, &UD::SaveAutoNotify2,
               "rbtHiSaveAutoNotify2on|rbtHiSaveAutoNotify2off", "Ukládat automatické poznámky 2"),
    col<U, UD>(26, "No012WorkMode", &U::No012WorkMode, &UD::No012WorkMode, "edtHiNo012WorkMode",
               "Stav práce bez vstupů (0 až 2)"),
    col<U, UD>(27, "In1WorkMode", &U::In1WorkMode, &UD::In1WorkMode, "rbtHiIn1WorkMode1|rbtHiIn1WorkMode2",
               "Stav práce podle vstupu 1", "1|2", {1, 2}),
    col<U, UD>(28, "In1WorkDelOff", &U::In1WorkDelOff, &UD::In1WorkDelOff, "edtHiIn1WorkDelOff",
               "Vstup 1: zpoždění konce práce"),
    col<U, UD>(29, "In1WorkCntOff", &U::In1WorkCntOff, &UD::In1WorkCntOff, "edtHiIn1WorkCntOff",
               "Vstup 1: počet pulsů pro konec práce"),
    col<U, UD>(30, "In1WorkCntOn", &U::In1WorkCntOn, &UD::In1WorkCntOn, "edtHiIn1WorkCntOn",
               "Vstup 1: počet pulsů pro začátek práce"),
    col<U, UD>(31, "In2WorkMode", &U::In2WorkMode, &UD::In2WorkMode, "rbtHiIn2WorkMode1|rbtHiIn2WorkMode2",
               "Stav práce podle vstupu 2", "1|2", {1, 2}),
    col<U, UD>(32, "In2WorkDelOff", &U::In2WorkDelOff, &UD::In2WorkDelOff, "edtHiIn2WorkDelOff",
               "Vstup 2: zpoždění konce práce"),
    col<U, UD>(33, "In2WorkCntOff", &U::In2WorkCntOff, &UD::In2WorkCntOff, "edtHiIn2WorkCntOff",
               "Vstup 2: počet pulsů pro konec práce"),
    col<U, UD>(34, "In2WorkCntOn", &U::In2WorkCntOn, &UD::In2WorkCntOn, "edtHiIn2WorkCntOn",
               "Vstup 2: počet pulsů pro začátek práce"),
    col<U, UD>(35, "AlarmShow", &U::AlarmShow, &UD::AlarmShow, "rbtHiAlarmShowOn|rbtHiAlarmShowOff", "Zobrazit alarm"),
    {36, "AlarmHide", false, &U::AlarmHide, std::monostate{}, "", "", kNoValues, ""},
    col<U, UD>(37, "AlarmStr", &U::AlarmStr, &UD::AlarmStr, "edtHiAlarmStr", "Text alarmu"),
    col<U, UD>(38, "AlarmMode", &U::AlarmMode, &UD::AlarmMode, "rbtHiAlarmModeS|rbtHiAlarmModeP",
               "Alarm podle stavu nebo pulsů", "stav|pulsy"),
    col<U, UD>(39, "SaveAutoNotify3", &U::SaveAutoNotify3, &UD::SaveAutoNotify3,
               "rbtHiSaveAutoNotify3on|rbtHiSaveAutoNotify3off", "Ukládat automatické poznámky 3"),
};

const std::vector<TActCsvColumn> kActivityColumns = {
    {0, "Name", true, TNameField{}, std::monostate{}, "", "", kNoValues, "Název aktivity"},
    {1, "Group", true, TGroupField{}, std::monostate{}, "", "", kNoValues, "Skupiny aktivity oddělené čárkou"},
    {2, "BeginCode", true, &A::BeginCode, std::monostate{}, "", "", kNoValues, "Kód pro začátek"},
    col<A, AD>(3, "EndCode", &A::EndCode, &AD::EndCode, "edtAiEndCode", "Kód pro konec"),
    col<A, AD>(4, "AutoEnd", &A::AutoEnd, &AD::AutoEnd, "rbtAiAutoEndOn|rbtAiAutoEndOff", "Automatické ukončení"),
    col<A, AD>(5, "BegTOut", &A::BegTOut, &AD::BegTOut, "edtAiBegTout", "Časový limit začátku"),
    col<A, AD>(6, "EndTOut", &A::EndTOut, &AD::EndTOut, "edtAiEndTOut", "Časový limit konce (hodiny)"),
    col<A, AD>(7, "ActTypCre", &A::ActTypCre, &AD::ActTypCre, "rbAiActTypCre_0|rbAiActTypCre_1|rbAiActTypCre_2",
               "Druh aktivity", "neurčeno|výrobní|nevýrobní", {0, 1, 2}),
    col<A, AD>(8, "ActTypSrv", &A::ActTypSrv, &AD::ActTypSrv,
               "rbAiActTypSrv_0|rbAiActTypSrv_1|rbAiActTypSrv_2|rbAiActTypSrv_3", "Typ aktivity",
               "neurčeno|obsluha|výrobek|prostoj", {0, 1, 2, 3}),
    col<A, AD>(9, "ActEvalSw", &A::ActEvalSw, &AD::ActEvalSw, "rbtAiActEvalSwOn|rbtAiActEvalSwOff",
               "Vyhodnocovat aktivitu"),
    col<A, AD>(10, "MinOrCycl", &A::MinOrCycl, &AD::MinOrCycl, "rbtAiMinOrCyclOn|rbtAiMinOrCyclOff",
               "Vyhodnocení v kusech (cyklech) nebo v minutách", "kusy nebo cykly|minuty", {1, 0}),
    col<A, AD>(12, "Act100perc", &A::Act100perc, &AD::Act100perc, "edtAiAct100perc", "Norma (100 %)"),
    col<A, AD>(13, "ActMaxLen", &A::ActMaxLen, &AD::ActMaxLen, "edtAiActMaxLen", "Nejdelší trvání"),
    col<A, AD>(11, "ActRedPerc", &A::ActRedPerc, &AD::ActRedPerc, "edtAiActRedPerc", "Červeně pod tolika % normy"),
    col<A, AD>(14, "ActInsSw", &A::ActInsSw, &AD::ActInsSw, "rbtAiActInsSwOn|rbtAiActInsSwOff", "Vložená aktivita"),
    col<A, AD>(15, "ActInsLen", &A::ActInsLen, &AD::ActInsLen, "edtAiActInsLen", "Délka vložené aktivity"),
    col<A, AD>(16, "ActInsPerc", &A::ActInsPerc, &AD::ActInsPerc, "edtAiActInsPerc", "Vložená aktivita - %"),
    col<A, AD>(17, "SpeedChe", &A::SpeedChe, &AD::SpeedChe, "rbAiSpeedCheOn|rbAiSpeedCheOff", "Hlídat rychlost"),
    col<A, AD>(18, "SpeedReq", &A::SpeedReq, &AD::SpeedReq, "edtAiSpeedReq", "Požadovaná rychlost"),
    col<A, AD>(19, "SpeedInt", &A::SpeedInt, &AD::SpeedInt, "edtAiSpeedInt", "Interval měření rychlosti"),
};

// ---- Export ----

template <typename T>
AnsiString triple(const std::array<T, 4>& v) {
    return AnIntToStr(v[1]) + "," + AnIntToStr(v[2]) + "," + AnIntToStr(v[3]);
}

AnsiString groupText(const TvstTVKonRec& r) {
    std::vector<AnsiString> names;
    if (!r.PvGroup.empty()) names.push_back(r.PvGroup);
    for (const auto& g : r.Groups) names.push_back(g.Text);
    AnsiString out;
    for (size_t i = 0; i < names.size(); ++i) out += (i ? "," : "") + names[i];
    return out;
}

AnsiString groupText(const TvstActivityRec& r) {
    AnsiString out;
    for (size_t i = 0; i < r.Groups.size(); ++i) out += (i ? "," : "") + r.Groups[i].Text;
    return out;
}

template <typename Rec>
AnsiString valueText(const Rec& r, const TCsvField<Rec>& field) {
    return std::visit(
        [&](const auto& f) -> AnsiString {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, TNameField>) return RecName(r);
            else if constexpr (std::is_same_v<F, TGroupField>) return groupText(r);
            else {
                const auto& v = r.*f;
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, AnsiString>) return v;
                else if constexpr (std::is_same_v<V, bool>) return v ? "1" : "0";
                else if constexpr (std::is_same_v<V, double>) return AnFloatToStr(v);
                else if constexpr (std::is_arithmetic_v<V>) return AnIntToStr(v);
                else return triple(v);
            }
        },
        field);
}

template <typename Rec, typename Def, size_t N>
AnsiString buildCsv(const std::vector<TSetNode<Rec>>& nodes, const std::vector<TCsvColumn<Rec, Def>>& columns,
                    const std::array<bool, N>& switches, bool all) {
    std::vector<const TCsvColumn<Rec, Def>*> on;
    for (const auto& c : columns)
        if (c.Switch && switches[static_cast<size_t>(c.Slot)]) on.push_back(&c);
    if (on.empty()) return {};
    AnsiString body;
    for (const auto& n : nodes) {
        if (!all && !n.Checked) continue;
        for (size_t i = 0; i < on.size(); ++i) body += "\"" + valueText(n.R, on[i]->Field) + (i + 1 < on.size() ? "\";" : "\"\r\n");
    }
    if (body.empty()) return {};
    AnsiString head;
    for (size_t i = 0; i < on.size(); ++i) head += AnsiString(on[i]->Key) + (i + 1 < on.size() ? ";" : "\r\n");
    return head + body;
}

void message(const QString& text, plat::PromptIcon icon, bool systemModal = true) {
    plat::PromptRequest r;
    r.caption = QCoreApplication::applicationName();
    r.text = text;
    r.icon = icon;
    r.systemModal = systemModal;
    plat::prompt().ask(r);
}

QString fileText(const QString& path, const QString& tail) {
    return LngWi("Soubor", "Soubor") + "\r" + path + "\r" + tail;
}

}  // namespace

TActImExSettings::TActImExSettings() {
    WorkPlaceExportCols.fill(true);
    WorkPlaceExportCols[17] = WorkPlaceExportCols[36] = false;
    ActivityExportCols.fill(true);
}

bool TryRegionalReal(std::string_view text, double& value) {
    AnsiString t = AnTrim(text);
    for (char& c : t)
        if (c == ',') c = '.';
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

const std::vector<TTvkCsvColumn>& UnitCsvColumns() { return kUnitColumns; }
const std::vector<TActCsvColumn>& ActivityCsvColumns() { return kActivityColumns; }

AnsiString BuildUnitsCsv(const TSetData& d, const TActImExSettings& s) {
    return buildCsv(d.Units, kUnitColumns, s.WorkPlaceExportCols, s.AllOrChe);
}

AnsiString BuildActivitiesCsv(const TSetData& d, const TActImExSettings& s) {
    return buildCsv(d.Activity, kActivityColumns, s.ActivityExportCols, s.AllOrChe);
}

AnsiString ExportText(const TSetData& d, TSetList list, const TActImExSettings& s) {
    const AnsiString text = list == TSetList::Units ? BuildUnitsCsv(d, s) : BuildActivitiesCsv(d, s);
    if (text.empty()) message(LngWi("NeniCoExportovat", "Není co exportovat..."), plat::PromptIcon::Error);
    return text;
}

bool WriteCsvFile(const QString& path, const AnsiString& text) {
    if (QFileInfo::exists(path)) {
        plat::PromptRequest q;
        q.caption = QCoreApplication::applicationName();
        q.text = fileText(path, LngWi("jizExistuje", "již existuje.") + "\r" +
                                    LngWi("ChceteSouborPrep", "Chcete soubor přepsat?"));
        q.icon = plat::PromptIcon::Warning;
        q.buttons = plat::PromptButtons::YesNo;
        q.systemModal = true;
        if (plat::prompt().ask(q) != plat::PromptAnswer::Yes) return false;
    }
    // Written beside the file and renamed into place: a failed write never leaves half a list.
    if (plat::ReplaceFileAtomic(path, text)) return true;
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir() || !folder.isWritable() || QFileInfo(path).isDir())
        message(fileText(path, LngWi("nelzeOtevrit", "nelze otevřít.")), plat::PromptIcon::Error);
    else
        message(LngWi("ChybaPriZapisuDo", "Chyba při zápisu do souboru") + "\r" + path, plat::PromptIcon::Error);
    return false;
}
