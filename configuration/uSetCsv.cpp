/*
 * Turns the unit and activity lists into semicolon-separated text and merges such text back into
 * them. Two column tables tie each key to a record field and an import default, so export, row
 * reading and row writing walk the same table. An import changes the lists in place: each touched
 * entry gets a nonzero ImpTyp, and a replaced entry is first copied into the pending backups.
 * ConfirmImport then settles the marks and flags the settings as changed, while CancelImport
 * rebuilds the list from unmarked entries and backups. Until one of them has run, the list holds a
 * mix of settled and pending entries.
 */
#include "configuration/uSetCsv.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/Files.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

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
    // Switch columns given without captions get the on/off pair. The test is on the type of the
    // default, so a text or number column without captions ends up with an empty string instead.
    if (!captions && std::is_same_v<D, bool Def::*>) captions = kOnOff;
    return {slot, key, true, field, def, controls, captions ? captions : "", values, description};
}

// The order here is the column order of the exported file, and Slot picks the export switch.
// HourSpdShow and AlarmHide have no switch, so buildCsv leaves them out, yet an import still
// recognises their keys in a header. A column with std::monostate has no import default and starts
// each row as zero, false or empty text.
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

// Slot is not the position here: ActRedPerc has slot 11 but stands after slots 12 and 13, and the
// file follows the table. A slot must therefore stay unique and inside the switch array, while
// rows may be moved to change the file's order. BeginCode has no import default because importRows
// puts the activity's name there when the row gives none.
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
    // Element 0 is not part of the text; shifts 1 to 3 sit at their own index. An array {0, 5, 6,
    // 7} becomes "5,6,7", and readRow puts the three pieces back at 1, 2 and 3.
    return AnIntToStr(v[1]) + "," + AnIntToStr(v[2]) + "," + AnIntToStr(v[3]);
}

// PvGroup leads the list when it is set: PvGroup "A" with Groups B and C gives "A,B,C". An import
// puts all the names it reads into Groups and does not write PvGroup.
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

// The field is a variant of pointers to members and the two markers for name and groups, so the
// choice of format is made at compile time from the member's type. A new member type that is
// neither text nor arithmetic falls through to triple and must be a four-element array to compile.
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
                // The double case has to come before the arithmetic one, which also matches double
                // and would cut 1.5 down to an integer.
                if constexpr (std::is_same_v<V, AnsiString>) return v;
                else if constexpr (std::is_same_v<V, bool>) return v ? "1" : "0";
                else if constexpr (std::is_same_v<V, double>) return AnFloatToStr(v);
                else if constexpr (std::is_arithmetic_v<V>) return AnIntToStr(v);
                else return triple(v);
            }
        },
        field);
}

// Returns empty text when no column is switched on or no entry qualifies, never a header alone;
// ExportText relies on that to report that there is nothing to export. With Name and Group on, one
// entry "P1" in group "A" gives the line Name;Group and then "P1";"A", both ended by CR LF. Keys
// are written without quotes, values with them.
template <typename Rec, typename Def, size_t N>
AnsiString buildCsv(const std::vector<TSetNode<Rec>>& nodes, const std::vector<TCsvColumn<Rec, Def>>& columns,
                    const std::array<bool, N>& switches, bool all) {
    // The separator depends on whether a column is the last one written, so the switched-on
    // columns are gathered first. Testing the switch inside the row loop could leave a trailing
    // separator.
    std::vector<const TCsvColumn<Rec, Def>*> on;
    for (const auto& c : columns)
        if (c.Switch && switches[static_cast<size_t>(c.Slot)]) on.push_back(&c);
    if (on.empty()) return {};
    AnsiString body;
    for (const auto& n : nodes) {
        // With `all` off, only entries whose box is checked are written.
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
    // These two slots belong to the columns without a switch, HourSpdShow and AlarmHide, so the
    // defaults agree with the table.
    WorkPlaceExportCols[17] = WorkPlaceExportCols[36] = false;
    ActivityExportCols.fill(true);
}

// Accepts a comma or a point as the decimal separator, whatever the system locale, because
// std::from_chars ignores the locale. "1,5" gives 1.5. On failure `value` is left untouched, which
// lets readRow keep the column's default.
bool TryRegionalReal(std::string_view text, double& value) {
    AnsiString t = AnTrim(text);
    for (char& c : t)
        if (c == ',') c = '.';
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be consumed: "1,234.5" becomes "1.234.5", parsing stops at the second
    // point and the text is refused. The isfinite test turns away "inf" and "nan", which
    // from_chars would accept.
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

// Empty text has already been reported to the user here, so a caller only has to stop.
AnsiString ExportText(const TSetData& d, TSetList list, const TActImExSettings& s) {
    const AnsiString text = list == TSetList::Units ? BuildUnitsCsv(d, s) : BuildActivitiesCsv(d, s);
    if (text.empty()) message(LngWi("NeniCoExportovat", "Není co exportovat..."), plat::PromptIcon::Error);
    return text;
}

bool WriteCsvFile(const QString& path, const AnsiString& text) {
    // The question is asked before anything is written; any answer but Yes ends with false and no
    // further message, so false means either a refusal or a failure already reported.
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
    // The cause is worked out only after the write has failed, by looking at the target folder. A
    // missing or read-only folder, or a path that is itself a folder, counts as "cannot open"; the
    // rest is reported as a write error.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir() || !folder.isWritable() || QFileInfo(path).isDir())
        message(fileText(path, LngWi("nelzeOtevrit", "nelze otevřít.")), plat::PromptIcon::Error);
    else
        message(LngWi("ChybaPriZapisuDo", "Chyba při zápisu do souboru") + "\r" + path, plat::PromptIcon::Error);
    return false;
}

// ---- Import ----

namespace {

// The file's lines as 8-bit text without their line ends (CR LF or LF), with the lines that
// could not be converted; or why the whole file is refused.
struct TCsvLines {
    std::vector<AnsiString> Lines;
    std::map<size_t, QString> Bad;
    QString Refused;
};

TCsvLines splitLines(std::string_view bytes) {
    TCsvLines out;
    // A UTF-16 file is recognised by its byte order mark in either byte order. It has to be
    // refused before splitting, since its line ends and separators are two bytes wide and the byte
    // search below would tear characters apart.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        out.Refused = LngWi("CsvUtf16", "Soubor je v kódování UTF-16 (Unicode). Uložte jej jako CSV "
                                        "v kódování windows-1250 nebo UTF-8.");
        return out;
    }
    // Only the byte order mark makes the file UTF-8; without it the bytes are taken over unchanged
    // as 8-bit text. The mark must be removed, or it would become part of the first header key and
    // that key would match no column.
    const bool utf8 = bytes.starts_with("\xEF\xBB\xBF");
    if (utf8) bytes.remove_prefix(3);
    size_t p = 0;
    while (p < bytes.size()) {
        size_t e = bytes.find('\n', p);
        // The last line may lack its line end. A file that does end in LF yields no extra empty
        // line, because p then equals the size and the loop stops.
        if (e == std::string_view::npos) e = bytes.size();
        std::string_view line = bytes.substr(p, e - p);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!utf8) {
            out.Lines.emplace_back(line);
        } else {
            const QString wide = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
            AnsiString ansi = plat::WideToAnsi(wide);
            // A character the 8-bit code page lacks does not survive the way there and back, so a
            // difference marks the line as bad. The line is still stored below, which keeps the
            // index in Bad equal to the index in Lines and the reported line numbers right.
            if (plat::AnsiToWide(ansi) != wide)
                out.Bad[out.Lines.size()] = LngWi("CsvZnakNelze", "obsahuje znak, který nelze uložit do souboru nastavení");
            out.Lines.push_back(std::move(ansi));
        }
        p = e + 1;
    }
    return out;
}

// One value without one pair of enclosing quotes.
AnsiString unquote(std::string_view v) {
    // The end is stripped first, and each test looks at what is left, so a value of one single
    // quote becomes empty instead of being cut twice.
    if (v.ends_with('"')) v.remove_suffix(1);
    if (v.starts_with('"')) v.remove_prefix(1);
    return AnsiString(v);
}

// The values of a row. A quoted value runs to the quote that ends it (one followed by ";" or
// the end of the row), so a ";" inside it stays in the value, as a spreadsheet program writes
// it; a doubled quote inside it is one quote. An unquoted value ends at the next ";".
std::vector<AnsiString> splitRow(std::string_view row) {
    std::vector<AnsiString> out;
    size_t p = 0;
    for (;;) {
        if (p < row.size() && row[p] == '"') {
            // For the row "a;b";c the quote at index 4 closes the value because ";" follows it.
            // The value is a;b, and reading goes on at index 6 with c.
            size_t close = std::string_view::npos;
            for (size_t q = p + 1; q < row.size(); ++q)
                if (row[q] == '"' && (q + 1 == row.size() || row[q + 1] == ';')) {
                    close = q;
                    break;
                }
            if (close != std::string_view::npos) {
                AnsiString v(row.substr(p + 1, close - p - 1));
                // Searching on from k + 1 steps over the quote that was kept, so it cannot pair up
                // with the next one. The quoted field "5"" pipe" yields 5" pipe.
                for (size_t k = v.find("\"\""); k != AnsiString::npos; k = v.find("\"\"", k + 1)) v.erase(k, 1);
                out.push_back(std::move(v));
                // A quote at the very end finishes the row. If a ";" follows, the loop runs once
                // more even at the end of the text, so a row ending in ";" has a last, empty
                // value.
                if (close + 1 >= row.size()) break;
                p = close + 2;
                continue;
            }
        }
        // Reached for an unquoted value and also for one whose opening quote is never closed. That
        // one ends at the next ";" like any other, so the row "a;b gives a and b, and a stray
        // quote does not swallow the rest of the row.
        const size_t e = row.find(';', p);
        out.push_back(unquote(row.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p)));
        if (e == std::string_view::npos) break;
        p = e + 1;
    }
    return out;
}

// Empty pieces are kept so that positions hold: "1,,3" gives three pieces with the middle one
// empty, and empty text gives one empty piece.
std::vector<std::string_view> splitComma(std::string_view v) {
    std::vector<std::string_view> out;
    size_t p = 0;
    for (;;) {
        const size_t e = v.find(',', p);
        out.push_back(v.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p));
        if (e == std::string_view::npos) return out;
        p = e + 1;
    }
}

bool fits16(int v) { return v >= 0 && v <= 65535; }

QString outOf16(const char* key, std::string_view value) {
    return QString(key) + "=" + Wi(value) + " " + LngWi("CsvMimo16", "mimo rozsah 0 až 65535");
}

// The import default of a column, or the empty value where it is no setting.
template <typename Def, typename T>
T defaultOf(const TCsvDefault<Def>& d, const Def& def) {
    // The value is taken only when the default's type is exactly T. A column whose default is
    // declared with another type than the one asked for gets zero or empty text without an error,
    // so field and default types must be kept in step.
    T out{};
    std::visit(
        [&](auto f) {
            if constexpr (std::is_same_v<decltype(f), T Def::*>) out = def.*f;
        },
        d);
    return out;
}

// One row's record: every column from the defaults, then the values the row gives. The name
// and groups are kept apart (the entry gets them by their own rules). Empty when the row is
// good; else why it is left out.
template <typename Rec, typename Def>
QString readRow(const std::vector<TCsvColumn<Rec, Def>>& columns, const Def& def,
                const std::vector<const TCsvColumn<Rec, Def>*>& header, std::string_view line, Rec& r,
                AnsiString& name, std::vector<TGroups>& groups, bool& beginCodeGiven) {
    // Defaults go into all the columns first, also those the file does not have, so a value that
    // is missing or unreadable later simply leaves the default standing.
    for (const auto& c : columns)
        std::visit(
            [&](auto f) {
                using F = decltype(f);
                if constexpr (std::is_same_v<F, TNameField> || std::is_same_v<F, TGroupField>) {
                } else {
                    using V = std::decay_t<decltype(r.*f)>;
                    // 16-bit fields have int32_t defaults, so they are asked for by that type and
                    // narrowed. ImportCsvText has already refused IpPort and HodShiftNo defaults
                    // that would wrap here. For arrays, the one default goes to shifts 1 to 3 and
                    // element 0 is left alone.
                    if constexpr (std::is_same_v<V, uint16_t>)
                        r.*f = static_cast<uint16_t>(defaultOf<Def, int32_t>(c.Default, def));
                    else if constexpr (std::is_same_v<V, std::array<uint16_t, 4>> || std::is_same_v<V, std::array<int32_t, 4>>)
                        for (int i = 1; i <= 3; ++i)
                            (r.*f)[i] = static_cast<typename V::value_type>(defaultOf<Def, int32_t>(c.Default, def));
                    else
                        r.*f = defaultOf<Def, V>(c.Default, def);
                }
            },
            c.Field);

    const std::vector<AnsiString> values = splitRow(line);
    QString bad;
    // Values are matched to header cells by position. A short row leaves its remaining columns at
    // their defaults, surplus values are ignored, and the first out-of-range value ends the row.
    // The record is then half filled, so the caller must drop it when a reason is returned.
    for (size_t k = 0; k < header.size() && k < values.size() && bad.isEmpty(); ++k) {
        const TCsvColumn<Rec, Def>* c = header[k];
        // A null entry is a header key no column knows; it keeps its place so that the later
        // values stay aligned.
        if (!c) continue;
        const AnsiString& v = values[k];
        std::visit(
            [&](auto f) {
                using F = decltype(f);
                int n = 0;
                // Parsed once for the integer and switch kinds below. Text that is no integer is
                // not an error there: the default stays.
                const bool isInt = AnTryStrToInt(v, n);
                if constexpr (std::is_same_v<F, TNameField>) {
                    name = v;
                } else if constexpr (std::is_same_v<F, TGroupField>) {
                    // Empty and repeated names are dropped, compared exactly with letter case:
                    // "A,,B,A" gives A and B. Each group read is entered as checked.
                    for (std::string_view g : splitComma(v)) {
                        bool seen = g.empty();
                        for (const auto& x : groups) seen = seen || x.Text == g;
                        if (!seen) groups.push_back({true, AnsiString(g)});
                    }
                } else {
                    using V = std::decay_t<decltype(r.*f)>;
                    if constexpr (std::is_same_v<V, AnsiString>) {
                        // Text is taken as it stands, even when empty, so an empty cell overrides
                        // a default text, while an empty number cell does not override a default
                        // number.
                        r.*f = v;
                        if constexpr (std::is_same_v<Rec, TvstActivityRec>)
                            if (f == &TvstActivityRec::BeginCode) beginCodeGiven = !v.empty();
                    } else if constexpr (std::is_same_v<V, bool>) {
                        // Numbers above 0 mean on: "1" and "5" switch on, "0" and "-1" switch off,
                        // and a word keeps the default.
                        if (isInt) r.*f = n > 0;
                    } else if constexpr (std::is_same_v<V, double>) {
                        double x;
                        if (TryRegionalReal(v, x)) r.*f = x;
                    } else if constexpr (std::is_same_v<V, int32_t>) {
                        if (isInt) r.*f = n;
                    } else if constexpr (std::is_same_v<V, uint16_t>) {
                        // Unlike unreadable text, a readable number outside the range rejects the
                        // row, because the cast would silently store another value: 70000 would
                        // become 4464.
                        if (isInt && !fits16(n)) bad = outOf16(c->Key, v);
                        else if (isInt) r.*f = static_cast<uint16_t>(n);
                    } else {
                        // Each piece stands alone: "5,,7" sets shifts 1 and 3 and leaves the
                        // default in shift 2, and a single "8" sets shift 1 only. Pieces after the
                        // third are ignored.
                        const auto pieces = splitComma(v);
                        for (size_t i = 0; i < 3 && i < pieces.size(); ++i) {
                            int x = 0;
                            if (!AnTryStrToInt(pieces[i], x)) continue;
                            if constexpr (std::is_same_v<V, std::array<uint16_t, 4>>) {
                                if (!fits16(x)) {
                                    bad = outOf16(c->Key, v);
                                    break;
                                }
                            }
                            (r.*f)[i + 1] = static_cast<typename V::value_type>(x);
                        }
                    }
                }
            },
            c->Field);
    }
    return bad;
}

// The fields of the column table (and the name and groups) from a row into an entry; the
// fields no column carries stay as they are.
template <typename Rec, typename Def>
void writeRow(const std::vector<TCsvColumn<Rec, Def>>& columns, const Rec& row, const AnsiString& name,
              const std::vector<TGroups>& groups, Rec& e) {
    // All the table's fields are copied, not just those in the file's header. Replacing an entry
    // from a file that has only Name and IPAdr therefore sets its other columns to the import
    // defaults.
    for (const auto& c : columns)
        std::visit(
            [&](auto f) {
                using F = decltype(f);
                if constexpr (!std::is_same_v<F, TNameField> && !std::is_same_v<F, TGroupField>) e.*f = row.*f;
            },
            c.Field);
    if constexpr (std::is_same_v<Rec, TvstTVKonRec>) {
        e.TvkName = name;
        // No column carries this field, yet it is reset, so a replaced unit does not keep its
        // former setting.
        e.In1OnAs1p = false;
    } else {
        e.Name = name;
    }
    // An entry is never left without a group: a row that names none goes into the default group,
    // checked.
    e.Groups = groups.empty() ? std::vector<TGroups>{{true, An(L_Nezarazene)}} : groups;
}

template <typename Rec, typename Def>
TCsvImportResult importRows(std::vector<TSetNode<Rec>>& nodes, const std::vector<TCsvColumn<Rec, Def>>& columns,
                            const Def& def, const TActImExSettings& s, std::map<AnsiString, TSetNode<Rec>>& backups,
                            const TCsvLines& file, const char* prefix) {
    TCsvImportResult res;
    res.Imported = true;
    if (file.Lines.empty()) return res;
    // Header keys match exactly; a spreadsheet program may have quoted them.
    std::vector<const TCsvColumn<Rec, Def>*> header;
    // The result has one item per header cell, in file order, which is what readRow counts on. The
    // pointers refer to the column table, so that must outlive the loop.
    for (const AnsiString& key : splitRow(file.Lines[0])) {
        const TCsvColumn<Rec, Def>* found = nullptr;
        for (const auto& c : columns)
            if (key == c.Key) found = &c;
        header.push_back(found);
    }
    // Names compare as the settings file compares section names.
    std::unordered_map<AnsiString, size_t> byName;
    // Indexes are stored, not pointers, because adding entries may move the whole vector. If two
    // entries already share a name, the later one is found.
    for (size_t i = 0; i < nodes.size(); ++i) byName[plat::AnsiUpper(RecName(nodes[i].R))] = i;
    auto lineText = [](size_t index) { return LngWi("CsvRadek", "řádek") + " " + QString::number(index + 1) + ": "; };

    for (size_t i = 1; i < file.Lines.size(); ++i) {
        const AnsiString& line = file.Lines[i];
        if (AnTrim(line).empty()) continue;
        if (auto b = file.Bad.find(i); b != file.Bad.end()) {
            res.Skipped << lineText(i) + b->second;
            continue;
        }
        Rec row{};
        AnsiString name = prefix + std::to_string(i);
        std::vector<TGroups> groups;
        bool beginCodeGiven = false;
        // The row is read into a record of its own, so a rejected row leaves the list untouched.
        const QString bad = readRow(columns, def, header, line, row, name, groups, beginCodeGiven);
        if (!bad.isEmpty()) {
            res.Skipped << lineText(i) + bad;
            continue;
        }
        while (!name.empty() && static_cast<unsigned char>(name.back()) < 33) name.pop_back();
        // A name that is empty after its trailing blanks and control characters are cut drops the
        // row without an entry in Skipped, unlike the name check below.
        if (name.empty()) continue;
        if (const QString why = CheckEntityName(Wi(name)); !why.isEmpty()) {
            res.Skipped << lineText(i) + "\"" + Wi(name) + "\" - " + why;
            continue;
        }
        // An activity without a begin code starts on its name.
        if constexpr (std::is_same_v<Rec, TvstActivityRec>)
            if (!beginCodeGiven) row.BeginCode = name;

        // The key is taken before any renaming. The map is updated with each added entry, so a
        // second row of the same name in one file counts as known and is added as a duplicate or
        // replaces the first.
        const AnsiString key = plat::AnsiUpper(name);
        const auto existing = byName.find(key);
        const bool known = existing != byName.end();
        const size_t knownRow = known ? existing->second : 0;
        TSetNode<Rec>* entry = nullptr;
        if (!known || s.DuplAddOrRepl) {
            if (known) {
                // Never two entries of one name: the second duplicate is "-duplicita2", and so on.
                const AnsiString base = name + "-duplicita";
                name = base;
                for (int k = 2; byName.count(plat::AnsiUpper(name)); ++k) name = base + std::to_string(k);
            }
            // The size before the insertion is the new entry's index, so this line must stay ahead
            // of emplace_back.
            byName[plat::AnsiUpper(name)] = nodes.size();
            entry = &nodes.emplace_back();
            entry->Checked = known ? !s.AddDuplChe : s.AddNewChe;
            // ImpTyp tells the later steps where an entry came from: 1 is new, 2 a duplicate, 3 a
            // replaced one, and 0 an entry with no import pending.
            entry->R.ImpTyp = known ? 2 : 1;
            ++(known ? res.Duplicates : res.New);
        } else {
            entry = &nodes[knownRow];
            // The copy must be taken before ImpTyp and the fields change. Only a settled entry is
            // saved, so importing twice before confirming keeps the first state. An entry that
            // itself came with a pending import gets no backup, which is how cancelList knows to
            // drop it.
            if (entry->R.ImpTyp == 0 && !backups.count(key)) backups[key] = *entry;
            entry->R.ImpTyp = 3;
            ++res.Replaced;
        }
        writeRow(columns, row, name, groups, entry->R);
    }
    return res;
}

template <typename Rec>
void cancelList(std::vector<TSetNode<Rec>>& nodes, std::map<AnsiString, TSetNode<Rec>>& backups) {
    std::vector<TSetNode<Rec>> kept;
    kept.reserve(nodes.size());
    for (auto& n : nodes) {
        // Settled entries and restored ones are moved over in list order, so a cancelled import
        // gives back the former sequence. Types 1 and 2 are dropped as additions.
        if (n.R.ImpTyp == 0) {
            kept.push_back(std::move(n));
            continue;
        }
        if (n.R.ImpTyp != 3) continue;
        // The lookup works although the import may have changed the name's letter case, since
        // backups are keyed by the upper-case name. The entry found carries its old ImpTyp of 0
        // and its old check mark.
        const auto b = backups.find(plat::AnsiUpper(RecName(n.R)));
        if (b == backups.end()) continue;  // it came with the import
        kept.push_back(std::move(b->second));
        backups.erase(b);
    }
    nodes = std::move(kept);
    backups.clear();
}

template <typename F>
auto onList(TSetData& d, TSetList list, F f) {
    return list == TSetList::Units ? f(d.Units) : f(d.Activity);
}

}  // namespace

TCsvImportResult ImportCsvText(TSetData& d, TSetList list, const TActImExSettings& s, TSetPending& pending,
                               std::string_view bytes) {
    const TCsvLines file = splitLines(bytes);
    // A refused file ends here before the list is touched, and without Imported being set to true.
    if (!file.Refused.isEmpty()) {
        message(file.Refused, plat::PromptIcon::Error);
        return {};
    }
    // The last argument is the start of the generated names, "Act1" for activities and "Prac1" for
    // units.
    if (list == TSetList::Activity)
        return importRows(d.Activity, kActivityColumns, s.ActImportDef, s, pending.Activity, file, "Act");
    // Defaults that no entry can hold would make every row fail the same way.
    if (!fits16(s.TvkImportDef.IpPort) || !fits16(s.TvkImportDef.HodShiftNo)) {
        message(LngWi("CsvVychoziMimo", "Výchozí hodnota pro import (EthPort nebo WrShiftNo) je mimo rozsah 0 až 65535."),
                plat::PromptIcon::Error);
        return {};
    }
    return importRows(d.Units, kUnitColumns, s.TvkImportDef, s, pending.Units, file, "Prac");
}

TCsvImportResult ImportCsvFile(TSetData& d, TSetList list, const TActImExSettings& s, TSetPending& pending,
                               const QString& path) {
    std::string bytes;
    // An empty path skips the reading and ends in the same "no data" message as an empty file.
    if (!path.isEmpty()) {
        if (!QFileInfo(path).isFile()) {
            message(fileText(path, LngWi("neexistuje", "neexistuje")), plat::PromptIcon::Warning);
            return {};
        }
        plat::ReadOnlyFile f;
        if (!f.open(path) || !f.readAll(bytes)) {
            message(fileText(path, LngWi("nelzeOtevrit", "nelze otevřít.")), plat::PromptIcon::Error);
            return {};
        }
    }
    if (bytes.empty()) {
        message(LngWi("SouborNeobsahujeData", "Soubor neobsahuje data"), plat::PromptIcon::Information);
        return {};
    }
    TCsvImportResult r = ImportCsvText(d, list, s, pending, bytes);
    // The summary appears only when rows were really processed; a refusal has already shown its
    // own message.
    if (r.Imported) message(ImportSummary(r), plat::PromptIcon::Information, false);
    return r;
}

QString ImportSummary(const TCsvImportResult& r) {
    // The total is the sum of the three kinds, so 3 new, 1 duplicate and 2 replaced make 6.
    // Skipped rows are not in it; they are listed below with their reasons.
    QString t = LngWi("CelkemImportovano", "Celkem importováno : ") + QString::number(r.New + r.Duplicates + r.Replaced) +
                LngWi("Radku", " řádků.") + "\r\n" + LngWi("ZTohoNovych", "Z toho nových : ") + QString::number(r.New) +
                LngWi("Duplicitnich", " , duplicitních : ") + QString::number(r.Duplicates) +
                LngWi("Prepsanych", " , přepsaných : ") + QString::number(r.Replaced);
    if (!r.Skipped.isEmpty())
        t += "\r\n" + LngWi("CsvVynechano", "Vynechané řádky:") + "\r\n" + r.Skipped.join("\r\n");
    return t;
}

// True while at least one entry waits for ConfirmImport or CancelImport.
bool ImportPending(const TSetData& d, TSetList list) {
    auto any = [](const auto& nodes) {
        return std::any_of(nodes.begin(), nodes.end(), [](const auto& n) { return n.R.ImpTyp != 0; });
    };
    return list == TSetList::Units ? any(d.Units) : any(d.Activity);
}

// The import itself marks nothing as changed; that happens here. AnyChSave is set only on the
// entries the import touched, and the backups are dropped, so a later cancel cannot bring the old
// values back.
void ConfirmImport(TSetModel& m, TSetList list, TSetPending& pending) {
    onList(m.D, list, [](auto& nodes) {
        for (auto& n : nodes)
            if (n.R.ImpTyp != 0) {
                n.R.ImpTyp = 0;
                n.R.AnyChSave = true;
            }
        return 0;
    });
    (list == TSetList::Units ? pending.Units.clear() : pending.Activity.clear());
    m.MarkSettingsChanged(ListArea(list));
}

// Puts back the entries as they were and marks no area as changed, as the import had not marked
// any either.
void CancelImport(TSetData& d, TSetList list, TSetPending& pending) {
    if (list == TSetList::Units)
        cancelList(d.Units, pending.Units);
    else
        cancelList(d.Activity, pending.Activity);
}

void SetAllChecked(TSetModel& m, TSetList list, bool checked) {
    onList(m.D, list, [&](auto& nodes) {
        // Only entries whose state really changes get AnyChSave, but the list's area is marked
        // even when none did.
        for (auto& n : nodes)
            if (n.Checked != checked) {
                n.Checked = checked;
                n.R.AnyChSave = true;
            }
        return 0;
    });
    m.MarkSettingsChanged(ListArea(list));
}

// Removes the checked entries at once, pending ones from an import included, without asking; a
// question to the user is the caller's task.
void DeleteChecked(TSetModel& m, TSetList list) {
    onList(m.D, list, [](auto& nodes) {
        std::erase_if(nodes, [](const auto& n) { return n.Checked; });
        return 0;
    });
    m.MarkSettingsChanged(ListArea(list));
}

uint32_t PendingRgb(uint8_t impTyp) {
    switch (impTyp) {
        case 1: return 0x008000;
        case 2: return 0x000080;
        case 3: return 0x800000;
    }
    // Settled entries, type 0, and unknown values get black.
    return 0x000000;
}

namespace {

// The options live in [Glob], which only the whole-operation area writes; they sit on the
// activity page, so that page's area is marked as well.
void markAutoActOption(TSetModel& m) {
    m.MarkSettingsChanged(ListArea(TSetList::Activity));
    m.MarkSettingsChanged(1);
}

}  // namespace

void AutoActEndTOutEdited(TSetModel& m, const QString& text) {
    int v;
    // Text that is no integer, such as a box just emptied, leaves the last good value in place;
    // the areas are marked as changed all the same.
    if (AnTryStrToInt(An(text), v)) m.D.Glob.AutoActEndTOut = v;
    markAutoActOption(m);
}

void AutoActAutoEndClicked(TSetModel& m, bool checked) {
    m.D.Glob.AutoActAutoEnd = checked;
    markAutoActOption(m);
}
