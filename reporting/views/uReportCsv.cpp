/*
 * Builds an XSLT stylesheet from a table of columns and loops, and runs the report's XML documents
 * through it to get CSV text. The layout for the report type, the options and the language becomes
 * one heading line and one row inside nested for-each loops. The export stores that stylesheet in
 * the folder of the report documents, transforms each document in turn and joins the results into
 * one target file.
 */
#include "reporting/views/uReportCsv.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uReportIdentWriters.h"
#include "reporting/views/uReportView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The ampersand has to be replaced first. Done later, it would also hit the entities just made,
// and "<" would end as "&amp;lt;" instead of "&lt;".
QString xmlEscaped(QString t) {
    return t.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

// A heading or a fixed cell: the text in quotes, a quote inside doubled; escaped for the
// stylesheet, so a language text or an activity name cannot add markup to it. A control
// character becomes a blank: the stylesheet could not be read with it.
QString quoted(const QString& text) {
    // Quotes are doubled before the escaping, because afterwards they are entities and the
    // doubling would no longer find them. The text a"b becomes "a""b" and only then gets its
    // entities.
    QString q = text;
    for (QChar& c : q)
        if (c.unicode() < 0x20) c = ' ';
    return xmlEscaped("\"" + q.replace('"', "\"\"") + "\"");
}

// Written as character references because an XML parser turns a literal CR LF into a single LF.
// The export relies on the pair: it looks for CR LF to cut the heading from later pages.
const QString kCrLf = "&#13;&#10;";

// One column: its heading and what its cell shows (an attribute path, or a yes/no switch).
struct TCsvCol {
    QString Head;
    QString Path;
    // A bare attribute name, such as "Alarm", to which cell() adds the "@". When it is set, Path
    // is not used.
    QString YesNo;  // the switch attribute of a yes/no cell
};

struct TCsvLayout {
    // Stays empty for an unknown report type; CsvStylesheetText takes that as "no stylesheet".
    std::vector<TCsvCol> Cols;
    // Each group: nested loops; type 7 has two, each followed by an empty line per outer item.
    std::vector<std::vector<QString>> Groups;
    bool LastSep = false;     // the last cell of a line keeps its ";" (per-minute report)
    bool BlankAfter = false;  // an empty line after each item of a group's outer loop
};

QString lng(const char* key, const char* dflt) { return LngWi(key, dflt); }

// The paths are relative to the node of the innermost loop, so Cols and Groups have to change
// together. With the loops "date" and "place", "../@day" climbs from the place to its date, and
// "../../filter/@from" climbs to the root and goes down into the filter. A type that matches no
// branch returns without columns.
TCsvLayout layoutOf(const AnsiString& type) {
    TCsvLayout l;
    const QString date = lng("Datum", "Datum"), from = lng("od", "od"), to = lng("do", "do"),
                  shift = lng("Smena", "Směna"), name = lng("Jmeno", "Jméno"), group = lng("Skupina", "Skupina"),
                  cycles = lng("Cykly", "Cykly"), minutes = lng("Minuty", "Minuty"), count = lng("Pocet", "Počet"),
                  total = lng("Celkem", "Celkem"), place = lng("Pracoviste", "Pracoviště"),
                  activity = lng("Aktivita", "Aktivita"), day = lng("Den", "Den");
    // The product, alarm and operator groups of the activity columns.
    const std::vector<TCsvCol> groups{{"P." + cycles, "./@Count", {}},    {"P." + minutes, "./@MinOn", {}},
                                      {"A." + count, "./@AlarmCnt", {}},  {"A." + minutes, "./@AlarmStt", {}},
                                      {"O." + total, "./@OpSum", {}},     {u("O.zakládání"), "./@OpIns", {}},
                                      {u("O.využití %"), "./@OpUse", {}}};
    auto basic = [&](const QString& dayP, const QString& fromP, const QString& toP, const QString& shiftP) {
        l.Cols = {{date, dayP, {}},           {from, fromP, {}},           {to, toP, {}},
                  {shift, shiftP, {}},        {name, "./@Name", {}},       {group, "./@Group", {}},
                  {cycles, "./@Count", {}},   {minutes, "./@MinOn", {}},   {lng("Alarmy", "Alarmy"), "./@Alarm", {}}};
    };
    if (type == "ReportBasic") {
        // With this option the times belong to each date element; without it every row repeats the
        // times of the filter. The shift comes from the filter in both cases.
        if (ReportBasicAfterHours)
            basic("../@day", "../@from", "../@to", "../../filter/@shift");
        else
            basic("../@day", "../../filter/@from", "../../filter/@to", "../../filter/@shift");
        l.Groups = {{"date", "place"}};
    } else if (type == "ReportShiftPlace") {
        basic("../@day", "../@from", "../@to", "../@shift");
        l.Groups = {{"date-filter", "place"}};
    } else if (type == "ReportByMinutes") {
        // The row stands on the inner Time element. One step up is the outer Time with the hour,
        // two the date, three the place and four the root, which holds the filter.
        l.Cols = {{date, "../../@day", {}},
                  {lng("Hodina", "Hodina"), "../@Hour", {}},
                  {lng("Minuta", "Minuta"), "./@Min", {}},
                  {shift, "../../../../filter/@shift", {}},
                  {name, "../../../@Name", {}},
                  {group, "../../../@Group", {}},
                  {cycles, "./@Count", {}},
                  {lng("PracujeSe", "Pracuje se"), {}, "Stat"},
                  {lng("Alarmy", "Alarmy"), {}, "Alarm"}};
        if (ReportNoteToo) l.Cols.push_back({lng("Poznamky", "Poznámky"), "./@Note", {}});
        l.Groups = {{"place", "date", "Time", "Time"}};
        l.LastSep = true;
    } else if (type == "RepWPlaceBreakTotalSum") {
        l.Cols = {{date, "../@day", {}},
                  {name, "./@Name", {}},
                  {from, "../../filter/@from", {}},
                  {to, "../../filter/@to", {}},
                  {shift, "../../filter/@shift", {}},
                  {group, "./@Group", {}}};
        // Takes the first four entries, the product and alarm columns, and leaves out the operator
        // ones. Reordering groups would change this report too.
        l.Cols.insert(l.Cols.end(), groups.begin(), groups.begin() + 4);
        l.Cols.push_back({lng("Prostoje", "Prostoje"), "./@MinOff", {}});
        l.Groups = {{"date", "place"}};
    } else if (type == "ReportByActivities") {
        l.Cols = {{day, "../../@day", {}}, {activity, "../@Name", {}}, {place, "./@place", {}},
                  {from, "./@from", {}},   {to, "./@to", {}}};
        if (ReportByActAddDuration) l.Cols.push_back({u("Délka"), "./@Duration", {}});
        l.Cols.insert(l.Cols.end(), groups.begin(), groups.end());
        l.Groups = {{"date-filter", "activity", "from-to"}};
    } else if (type == "ReportByPlaceAndActiv") {
        l.Cols = {{day, "../../../@day", {}}, {place, "../../@Name", {}}, {activity, "../@Name", {}},
                  {from, "./@from", {}},      {to, "./@to", {}}};
        l.Cols.insert(l.Cols.end(), groups.begin(), groups.end());
        l.Groups = {{"date-filter", "place", "activity", "from-to"}};
    } else if (type == "ReportBySummaryDetail") {
        l.Cols = {{lng("Nazev", "Název"), "./@Name", {}},
                  {lng("Hodnota", "Hodnota"), "./@Value", {}},
                  {lng("Jednotka", "Jednotka"), "./@Unit", {}}};
        // Both loop sets run one after the other and share the same row, so the filter's items and
        // the places' items need the same attributes: Name, Value and Unit.
        l.Groups = {{"filter", "Item"}, {"place", "Item"}};
        l.BlankAfter = true;
    } else if (type == "ReportByIdentAndBreak" || type == "ReportByIdentAndPlan") {
        // The two reports share the loops and the first eight columns. They differ in the
        // attribute that holds the operator and in the columns added behind.
        const bool breaks = type == "ReportByIdentAndBreak";
        l.Cols = {{lng("DatumACas", "Datum a čas"), "./@from", {}},
                  {shift, "../../@Name", {}},
                  {place, "../@Name", {}},
                  {lng("Obsluha", "Obsluha"), breaks ? "./@man" : "./@oper", {}},
                  {lng("Ident", "Ident"), "./@ident", {}},
                  {cycles, "./@cnt", {}},
                  {lng("Vyroba", "Výroba"), "./@wrk", {}},
                  {lng("CelkovyCas", "Celkový čas"), "./@len", {}}};
        const QString frequency = lng("Cetnost", "Četnost"), sum = lng("Suma", "Suma");
        // The heading shows the plain name with the word behind it, while the attribute comes from
        // ReportIdentAttrName with a suffix: "-cnt" for a frequency, "-len" for a sum.
        auto nameCol = [](const AnsiString& name, const QString& word, const char* suffix) {
            return TCsvCol{Wi(name) + " " + word, "./@" + Wi(ReportIdentAttrName(name, suffix)), {}};
        };
        if (breaks) {
            if (ReportIdentSumCol) {
                l.Cols.push_back({total + " " + frequency, "./@break-cnt", {}});
                l.Cols.push_back({total + " " + sum, "./@break-len", {}});
            }
            // Names in this list get a sum column only; those in the next list get two columns
            // each, the frequency before the sum.
            for (const AnsiString& name : aIdentHedSum) l.Cols.push_back(nameCol(name, sum, "-len"));
            for (const AnsiString& name : aIdentHedCntSum) {
                l.Cols.push_back(nameCol(name, frequency, "-cnt"));
                l.Cols.push_back(nameCol(name, sum, "-len"));
            }
        } else {
            l.Cols.push_back({lng("Plan", "Plán"), "./@plan", {}});
            // Each of these columns needs its own option and ReportParIndepWPlac as well.
            if (ReportParIndepWPlac && ReportAddColIdAct) l.Cols.push_back({u("ID operátora"), "./@OperID", {}});
            if (ReportParIndepWPlac && ReportAddColParAct) l.Cols.push_back({u("ID souběhu"), "./@ParOperID", {}});
        }
        l.Groups = {{"date-filter", "shift", "place", "from"}};
    }
    return l;
}

// Doubles every quote of a value: XSLT 1.0 has no replace().
const char* kQuoteTemplate =
    "<xsl:template name=\"q\"><xsl:param name=\"s\"/><xsl:choose>"
    "<xsl:when test=\"contains($s,'&quot;')\"><xsl:value-of select=\"substring-before($s,'&quot;')\"/>"
    "<xsl:text>\"\"</xsl:text><xsl:call-template name=\"q\">"
    "<xsl:with-param name=\"s\" select=\"substring-after($s,'&quot;')\"/></xsl:call-template></xsl:when>"
    "<xsl:otherwise><xsl:value-of select=\"$s\"/></xsl:otherwise></xsl:choose></xsl:template>\r\n";

// Makes the stylesheet part that prints one cell with its separator. Fixed words are quoted while
// the stylesheet is built, but a report value is known only during the transform, so it goes
// through the template "q". A missing attribute still gives an empty pair of quotes, or the "ne"
// text for a yes/no cell, so the later columns keep their place.
QString cell(const TCsvCol& c, const QString& sep) {
    if (!c.YesNo.isEmpty())
        return "<xsl:choose><xsl:when test=\"@" + c.YesNo + "=1\"><xsl:text>" + quoted(lng("ano", "ano")) +
               sep + "</xsl:text></xsl:when><xsl:otherwise><xsl:text>" + quoted(lng("ne", "ne")) + sep +
               "</xsl:text></xsl:otherwise></xsl:choose>";
    return "<xsl:text>\"</xsl:text><xsl:call-template name=\"q\"><xsl:with-param name=\"s\" select=\"" +
           xmlEscaped(c.Path) + "\"/></xsl:call-template><xsl:text>\"" + sep + "</xsl:text>";
}

// Six digits with leading zeros: page 1 is "000001.xml".
QString pageName(int page) { return QString("%1.xml").arg(page, 6, 10, QChar('0')); }

}  // namespace

QString CsvStylesheetText(const AnsiString& type) {
    const TCsvLayout l = layoutOf(type);
    if (l.Cols.empty()) return {};
    // With three columns the separator follows columns 0 and 1 but not 2, unless LastSep is set.
    // Heading and row use the same rule, so their cell counts agree.
    auto sepAfter = [&](size_t i) { return l.LastSep || i + 1 < l.Cols.size() ? QString(";") : QString(); };
    QString header, row;
    for (size_t i = 0; i < l.Cols.size(); ++i) {
        header += quoted(l.Cols[i].Head) + sepAfter(i);
        row += cell(l.Cols[i], sepAfter(i));
    }
    // The declared encoding has to agree with the bytes that the export writes through WideToAnsi,
    // otherwise accented headings would be misread.
    QString t = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
                "<xsl:output method=\"html\" encoding=\"windows-1250\"/>\r\n"
                "<xsl:template match=\"root\"><xsl:text>" +
                header + kCrLf + "</xsl:text>\r\n";
    for (const std::vector<QString>& loops : l.Groups) {
        for (const QString& loop : loops) t += "<xsl:for-each select=\"" + loop + "\">";
        t += "\r\n" + row + "<xsl:text>" + kCrLf + "</xsl:text>\r\n";
        // Closes the loops from the innermost outwards. The condition tests before it decrements,
        // so the unsigned index runs from size - 1 down to 0 without wrapping. Index 0 is the
        // outermost loop, and the empty line is put before its end tag so that it comes once per
        // outer item.
        for (size_t i = loops.size(); i-- > 0;) {
            if (i == 0 && l.BlankAfter) t += "<xsl:text>" + kCrLf + "</xsl:text>";
            t += "</xsl:for-each>";
        }
        t += "\r\n";
    }
    // The quote template stands outside the root template, since XSLT allows xsl:template only at
    // the top level.
    t += QString("</xsl:template>\r\n") + kQuoteTemplate + "</xsl:stylesheet>";
    return t;
}

bool ExportReportToCsv(const QString& path, const std::function<void(int page)>& pageDone) {
    const AnsiString type = DaySet.ReportType;
    const TReportFiles files = ReportTypeFiles(type);
    const bool paged = type == "ReportByMinutes";
    const QString dir = paged ? CfgDirLo + "ReportByMinutes/" : CfgDirLo;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        AddWStrToAlerts(LngWi("NelzeVytvoritSlo", "Nelze vytvořit složku") + " : " + folder);
        return false;
    }
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        AddWStrToAlerts(LngWi("NeSmazSoub", "Nelze smazat soubor") + " : " + path);
        return false;
    }
    const QString text = CsvStylesheetText(type);
    if (text.isEmpty()) return false;
    // A stylesheet is written again whenever the options or the language now give another one.
    const QString xsl = dir + files.CsvStylesheet;
    // Compared as encoded bytes, the form the file has on disk. A stylesheet that cannot be opened
    // counts as different and is written.
    const std::string bytes = plat::WideToAnsi(text);
    QFile old(xsl);
    if (!old.open(QIODevice::ReadOnly) || old.readAll().toStdString() != bytes) {
        // Closed before the new file is committed, because Windows does not replace a file that is
        // still open.
        old.close();
        QSaveFile f(xsl);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes.data(), static_cast<qint64>(bytes.size())) < 0 || !f.commit()) {
            AddWStrToAlerts(Wi(L_NeZapsSoubor) + " : " + xsl);
            return false;
        }
    }

    std::vector<QString> sources;
    if (paged) {
        // Pages are taken up to the first missing number: with pages 1, 2 and 4 present, only 1
        // and 2 are exported.
        for (int page = 1; QFileInfo::exists(dir + pageName(page)); ++page) sources.push_back(dir + pageName(page));
    } else if (QFileInfo::exists(dir + files.Document)) {
        sources.push_back(dir + files.Document);
    }
    // Written beside the target and renamed at the end: a reader never sees half a file.
    QSaveFile out(path);
    // Turns true with the first page that yields text. Until then the target is not opened, so
    // empty results create no file.
    bool any = false;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (paged && pageDone) pageDone(static_cast<int>(i) + 1);
        const TReportResult r = ReportTransformWith(sources[i], xsl);
        if (!r.Ok) {
            AddWStrToAlerts("Export : " + r.Error);
            // Leaving without a commit makes QSaveFile drop the pages written so far.
            return false;
        }
        std::string csv = plat::WideToAnsi(r.Text);
        // Skipped before the heading is considered, so that the next page with text still supplies
        // the heading line.
        if (csv.empty()) continue;
        if (any) {
            // Every page repeats the heading line; the file keeps the first.
            const size_t eol = csv.find("\r\n");
            // "H", CR LF, "R", CR LF leaves "R", CR LF. A page without any line end is a heading
            // at most and adds nothing.
            csv = eol == std::string::npos ? std::string() : csv.substr(eol + 2);
        } else if (!out.open(QIODevice::WriteOnly)) {
            AddWStrToAlerts(Wi(L_NeZapsSoubor) + " : " + path);
            return false;
        }
        any = true;
        // No alert is needed here: after a write error commit() fails, and the alert below reports
        // it.
        if (out.write(csv.data(), static_cast<qint64>(csv.size())) < 0) break;
    }
    if (!any) return false;
    if (!out.commit()) {
        AddWStrToAlerts(Wi(L_NeZapsSoubor) + " : " + path);
        return false;
    }
    return true;
}
