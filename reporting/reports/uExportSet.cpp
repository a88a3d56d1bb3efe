/*
 * Holds the report options as globals, the table of report types, and the texts that describe a
 * type's columns. ReportOptionsNow copies the globals into a TReportOptions, and ReportOptionsSave
 * takes one back, updates the globals and writes them to Tarvex.ini. The two name lists exist
 * twice, as the text that is stored and as the parsed vectors that the column preview and the
 * Ident builds use, so a change of text must be followed by parsing. The type's Value string ties
 * everything together: it is looked up in the table, compared in the column functions and saved as
 * the chosen type.
 */
#include "reporting/reports/uExportSet.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "reporting/data/uSumArrMon.h"

#include <QStringList>

int32_t ReportBroMaxLi = 500;
bool ReportNoteToo = false;
AnsiString ReportIdentHedSum;
AnsiString ReportIdentHedCntSum;
bool ReportIdentSumCol = true;
bool ReportParIndepWPlac = false;
bool ReportAddColIdAct = false;
bool ReportAddColParAct = false;
bool ReportAddLiActTypeErr = false;
bool ReportBasicAfterHours = true;
bool ReportByActAddDuration = false;
// Parsed forms of the two texts above; they stay as they were until the matching Proc function
// runs.
std::vector<AnsiString> aIdentHedSum, aIdentHedCntSum;

// ReportTypeIndex returns positions in this table and loops to a fixed 9, so a new row needs both
// numbers changed. "ReportBasic" must stay first, because ReportTypeFiles recognises it by index
// 0. The Value strings are also what Tarvex.ini keeps, so renaming one makes a stored choice
// unknown.
const TReportTypeInfo kReportTypes[9] = {
    {"ReportBasic", "Základní univerzální sestava", "DaySummary.xsl", "DaySummary.xml", "DaySummaryCsv.xsl", 1},
    {"ReportShiftPlace", "Sestava podle času, směn a pracovišť", "ReportShiftPlace.xsl", "ReportShiftPlace.xml",
     "ReportShiftPlaceCsv.xsl", 3},
    {"ReportByMinutes", "Základní sestava - po minutách", "ReportByMinutes.xsl", "ReportByMinutes.xml",
     "ReportByMinutesCsv.xsl", 1},
    {"RepWPlaceBreakTotalSum", "Sestava po pracovištích, s prostoji a celkovými součty", "RepWPlaceBreakTotalSum.xsl",
     "RepWPlaceBreakTotalSum.xml", "RepWPlaceBreakTotalSumCsv.xsl", 1},
    {"ReportByActivities", "Sestava po aktivitách, s celkovými součty", "ReportByActivities.xsl",
     "ReportByActivities.xml", "ReportByActivitiesCsv.xsl", 1},
    {"ReportByPlaceAndActiv", "Sestava po pracovištích a aktivitách - sledování využití prostojů",
     "ReportByPlaceAndActiv.xsl", "ReportByPlaceAndActiv.xml", "ReportByPlaceAndActivCsv.xsl", 1},
    {"ReportBySummaryDetail", "Sestava souhrnných detailů po pracovištích - za vybrané období",
     "ReportBySummaryDetail.xsl", "ReportBySummaryDetail.xml", "ReportBySummaryDetailCsv.xsl", 1},
    {"ReportByIdentAndBreak", "Sestava podle aktivit typu Ident, obsahující souhrny prostojů",
     "ReportByIdentAndBreak.xsl", "ReportByIdentAndBreak.xml", "ReportByIdentAndBreakCsv.xsl", 3},
    {"ReportByIdentAndPlan", "Sestava podle aktivit typu Ident, obsahující čísla plánů", "ReportByIdentAndPlan.xsl",
     "ReportByIdentAndPlan.xml", "ReportByIdentAndPlanCsv.xsl", 3},
};

TReportFiles ReportTypeFiles(const AnsiString& type) {
    const int i = ReportTypeIndex(type);
    if (i < 0) return {};
    // Only the basic report has a second set of files, chosen by option; the table row holds the
    // set used when ReportBasicAfterHours is off.
    if (i == 0 && ReportBasicAfterHours) return {"DayHourSummary.xsl", "DayHourSummary.xml", "DayHourSummaryCsv.xsl"};
    const TReportTypeInfo& t = kReportTypes[i];
    return {t.Stylesheet, t.Document, t.CsvStylesheet};
}

// Splits at commas, trims spaces at both ends and drops parts that are empty or all spaces; spaces
// inside a name, duplicates and the order are kept. For example " A, ,B C " gives "A" and "B C",
// and an empty text gives an empty list.
std::vector<AnsiString> ParseNameList(const AnsiString& text) {
    std::vector<AnsiString> out;
    size_t start = 0;
    // The added comma closes the last name, so the loop needs no extra step after it.
    const AnsiString t = text + ",";
    for (size_t comma = t.find(','); comma != AnsiString::npos; comma = t.find(',', start)) {
        AnsiString part = t.substr(start, comma - start);
        // Has to move on before the continue below: the next search begins at start and would
        // otherwise find the same comma for ever.
        start = comma + 1;
        const size_t b = part.find_first_not_of(' ');
        if (b == AnsiString::npos) continue;
        part = part.substr(b, part.find_last_not_of(' ') - b + 1);
        out.push_back(part);
    }
    return out;
}

// Each call replaces the whole vector, so names removed from the text disappear from the columns
// as well.
void ReportIdentHedCntSumProc() { aIdentHedCntSum = ParseNameList(ReportIdentHedCntSum); }
void ReportIdentHedSumProc() { aIdentHedSum = ParseNameList(ReportIdentHedSum); }

int ReportTypeIndex(const AnsiString& type) {
    for (int i = 0; i < 9; ++i)
        if (type == kReportTypes[i].Value) return i;
    return -1;
}

// Types without a page of their own share page 1, and so does an unknown type.
int ReportOptionsPage(const AnsiString& type) {
    if (type == "ReportBasic") return 5;
    if (type == "ReportByMinutes") return 2;
    if (type == "ReportByActivities") return 6;
    if (type == "ReportByIdentAndBreak") return 3;
    if (type == "ReportByIdentAndPlan") return 4;
    return 1;
}

namespace {

QString h(const char* key, const char* def) { return LngWi(key, def); }

// Nine headings shared by the basic report, by "ReportShiftPlace" and by the fallback for unknown
// types; a change here shows in all of them.
QStringList basic() {
    return {h("Datum", "Datum"), h("od", "od"),        h("do", "do"),         h("Smena", "Směna"),  h("Jmeno", "Jméno"),
            h("Skupina", "Skupina"), h("Cykly", "Cykly"), h("Minuty", "Minuty"), h("Alarmy", "Alarmy")};
}

// The nine columns that the two activity reports have in common; they differ only in the order of
// activity and workplace before these. The last two headings do not go through LngWi, so they read
// the same in every language.
QStringList activityTail() {
    return {h("od", "od"),
            h("do", "do"),
            "P." + h("Cykly", "Cykly"),
            "P." + h("Minuty", "Minuty"),
            "A." + h("Pocet", "Počet"),
            "A." + h("Minuty", "Minuty"),
            "O." + h("Celkem", "Celkem"),
            QString::fromUtf8("O.zakládání"),
            QString::fromUtf8("O.využití %")};
}

}  // namespace

// Builds the heading line as one text. Optional columns follow the current globals, not unsaved
// edits, so the result changes once the options are saved.
QString ReportColumnsPreview(const AnsiString& type) {
    if (type == "ReportShiftPlace") {
        QStringList c = basic();
        // The date is set apart from the rest: with the Czech texts the line starts "Datum - od,
        // do, Směna".
        const QString first = c.takeFirst();
        return first + " - " + c.join(", ");
    }
    if (type == "ReportByMinutes") {
        QStringList c = {h("Datum", "Datum"),     h("Hodina", "Hodina"),        h("Minuta", "Minuta"),
                         h("Smena", "Směna"),     h("Jmeno", "Jméno"),          h("Skupina", "Skupina"),
                         h("Cykly", "Cykly"),     h("PracujeSe", "Pracuje se"), h("Alarmy", "Alarmy")};
        if (ReportNoteToo) c << h("Poznamky", "Poznámky");
        return c.join(", ");
    }
    if (type == "RepWPlaceBreakTotalSum")
        return QStringList{h("Datum", "Datum"),         h("Jmeno", "Jméno"),          h("od", "od"),
                           h("do", "do"),               h("Smena", "Směna"),          h("Skupina", "Skupina"),
                           "P." + h("Cykly", "Cykly"),  "P." + h("Minuty", "Minuty"), "A." + h("Pocet", "Počet"),
                           "A." + h("Minuty", "Minuty"), h("Prostoje", "Prostoje")}
            .join(", ");
    if (type == "ReportByActivities")
        return (QStringList{h("Den", "Den"), h("Aktivita", "Aktivita"), h("Pracoviste", "Pracoviště")} + activityTail())
            .join(", ");
    if (type == "ReportByPlaceAndActiv")
        return (QStringList{h("Den", "Den"), h("Pracoviste", "Pracoviště"), h("Aktivita", "Aktivita")} + activityTail())
            .join(", ");
    if (type == "ReportBySummaryDetail")
        return QStringList{h("Nazev", "Název"), h("Hodnota", "Hodnota"), h("Jednotka", "Jednotka")}.join(", ");
    if (type == "ReportByIdentAndBreak") {
        QStringList c = {h("DatumACas", "Datum a čas"),         h("Smena", "Směna"),
                         "P." + h("Pracoviste", "Pracoviště"),  "P." + h("Obsluha", "Obsluha"),
                         "P." + h("Ident", "Ident"),            "P." + h("Cykly", "Cykly"),
                         "P." + h("Vyroba", "Výroba"),          "P." + h("CelkovyCas", "Celkový čas")};
        const QString sum = h("Suma", "Suma"), cnt = h("Cetnost", "Četnost"), all = h("Celkem", "Celkem");
        // The optional columns come in the same order as in IdentBreakGrid: totals, plain sums,
        // then count and sum per name. With "A" in the first list and "B" in the second, the Czech
        // texts give "S.A Suma, S.B Četnost, S.B Suma".
        if (ReportIdentSumCol) c << "S." + all + " " + cnt << "S." + all + " " + sum;
        for (const AnsiString& n : aIdentHedSum) c << "S." + Wi(n) + " " + sum;
        for (const AnsiString& n : aIdentHedCntSum) c << "S." + Wi(n) + " " + cnt << "S." + Wi(n) + " " + sum;
        // Unlike the other types, this line ends with a separator.
        return c.join(", ") + ", ";
    }
    if (type == "ReportByIdentAndPlan")
        return QStringList{h("DatumACas", "Datum a čas"), h("Smena", "Směna"),   h("Pracoviste", "Pracoviště"),
                           h("Obsluha", "Obsluha"),       h("Ident", "Ident"),   h("Cykly", "Cykly"),
                           h("Vyroba", "Výroba"),         h("CelkovyCas", "Celkový čas"), h("Plan", "Plán")}
            .join(", ");
    // Reached by "ReportBasic" and by any type not matched above.
    return basic().join(", ");
}

// Explains the prefixes or the row order of a type; the result is empty for types that have no
// note.
QString ReportColumnsNote(const AnsiString& type) {
    if (type == "ReportShiftPlace") return h("Exp01", "Při filtraci se v každém dnu vždy postupně přepnou všechny směny.");
    if (type == "ReportByMinutes") return h("Exp02", "Každý vybraný den a stroj postupně po minutách.");
    if (type == "RepWPlaceBreakTotalSum") return h("Exp03", "P. = Práce, A. = Alarm");
    if (type == "ReportByActivities" || type == "ReportByPlaceAndActiv")
        return h("Exp04", "P. = Práce, A. = Alarm, O. = Operátorský čas");
    if (type == "ReportByIdentAndBreak") return h("Exp05", "P. = Práce, S. = Prostoj");
    return QString();
}

TReportOptions ReportOptionsNow() {
    TReportOptions o;
    // The line limit travels as text, so ReportOptionsSave has to parse it again.
    o.BroMaxLi = QString::number(ReportBroMaxLi);
    o.NoteToo = ReportNoteToo;
    o.IdentHedSum = Wi(ReportIdentHedSum);
    o.IdentHedCntSum = Wi(ReportIdentHedCntSum);
    o.IdentSumCol = ReportIdentSumCol;
    o.ParIndepWPlac = ReportParIndepWPlac;
    o.AddColIdAct = ReportAddColIdAct;
    o.AddColParAct = ReportAddColParAct;
    o.AddLiActTypeErr = ReportAddLiActTypeErr;
    o.BasicAfterHours = ReportBasicAfterHours;
    o.ByActAddDuration = ReportByActAddDuration;
    return o;
}

// The globals change first and the file is written after, so when writing fails the new options
// still apply in memory, while the result is false and the user sees a message.
bool ReportOptionsSave(const AnsiString& type, const TReportOptions& o) {
    bool ok = false;
    const int lines = o.BroMaxLi.trimmed().toInt(&ok);
    // Text that is no whole number or does not fit an int, such as "", "abc" or "99999999999",
    // leaves the previous limit in force; the other options are saved all the same.
    if (ok) ReportBroMaxLi = lines;
    ReportNoteToo = o.NoteToo;
    ReportIdentHedSum = An(o.IdentHedSum);
    ReportIdentHedCntSum = An(o.IdentHedCntSum);
    // Must follow the two assignments above, since both functions parse the global texts.
    ReportIdentHedSumProc();
    ReportIdentHedCntSumProc();
    ReportIdentSumCol = o.IdentSumCol;
    ReportParIndepWPlac = o.ParIndepWPlac;
    ReportAddColIdAct = o.AddColIdAct;
    ReportAddColParAct = o.AddColParAct;
    ReportAddLiActTypeErr = o.AddLiActTypeErr;
    ReportBasicAfterHours = o.BasicAfterHours;
    ReportByActAddDuration = o.ByActAddDuration;
    // An unknown type is replaced before it is stored, so the file receives only values found in
    // kReportTypes.
    DaySet.ReportType = ReportTypeIndex(type) >= 0 ? type : "ReportBasic";
    const QString path = CfgDirLo + "Tarvex.ini";
    // Writes from the globals rather than from o, so a rejected line limit is stored as the number
    // still in force. All keys are set in one Modify call, whose single result stands for the
    // whole set.
    const bool written = plat::IniFile(path).Modify([](plat::IniDocument& d) {
        auto b = [](bool v) { return v ? "1" : "0"; };
        d.setValue("Glob", "ReportType", DaySet.ReportType);
        d.setValue("Glob", "ReportBroMaxLi", std::to_string(ReportBroMaxLi));
        d.setValue("Glob", "ReportNoteToo", b(ReportNoteToo));
        d.setValue("Glob", "ReportIdentHedSum", ReportIdentHedSum);
        d.setValue("Glob", "ReportIdentHedCntSum", ReportIdentHedCntSum);
        d.setValue("Glob", "ReportIdentSumCol", b(ReportIdentSumCol));
        d.setValue("Glob", "ReportParIndepWPlac", b(ReportParIndepWPlac));
        d.setValue("Glob", "ReportAddColIdAct", b(ReportAddColIdAct));
        d.setValue("Glob", "ReportAddColParAct", b(ReportAddColParAct));
        d.setValue("Glob", "ReportAddLiActTypeErr", b(ReportAddLiActTypeErr));
        d.setValue("Glob", "ReportBasicAfterHours", b(ReportBasicAfterHours));
        d.setValue("Glob", "ReportByActAddDuration", b(ReportByActAddDuration));
    });
    if (!written) plat::ShowMessage("Tarvex", Wi(L_NeZapsSoubor) + "\r" + path, plat::PromptIcon::Error);
    return written;
}
