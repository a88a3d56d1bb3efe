/*
 * Writes the two Ident reports as XML and builds their stylesheets. A day pass fills a global
 * table, and identDocWrite then writes its rows and a totals row into the document's element for
 * the pass. What differs between the reports comes in as functions: one gives a row's two names,
 * the other adds the report's own attributes. Activity names become part of attribute names, so
 * writer and stylesheet both pass them through ReportIdentAttrName and must use the same headings
 * and switches.
 */
#include "reporting/reports/uReportIdentWriters.h"

#include "common/uAnsiCompat.h"
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "platform/DateTime.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uCurSelRep.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uIdentTabs.h"
#include "reporting/reports/uReportWriters.h"
#include "reporting/reports/uReportXml.h"

#include <QString>

#include <cstdio>
#include <functional>
#include <utility>

namespace {

// ---- Attribute names ----

bool nameStartChar(char32_t c) {
    // These are the characters XML lets a name begin with, except the colon, which would be read
    // as the end of a namespace prefix.
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool nameChar(char32_t c) {
    // Digits, the hyphen and the dot are allowed after the first character only, which is why the
    // two tests are kept apart.
    return nameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A space becomes "_x0020_". Four digits are the least, not the most: a character above FFFF gets
// as many as it needs.
QString codeOf(char32_t c) { return "_x" + QString("%1").arg(static_cast<uint>(c), 4, 16, QChar('0')).toUpper() + "_"; }

bool hexDigit(uint c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// "_x", four hex digits and "_": text that would read as an encoded character.
bool looksEncoded(const QList<uint>& cs, qsizetype i) {
    // The pattern is seven characters long, so the last one, at i + 6, must still be inside the
    // text before anything is read.
    if (i + 6 >= cs.size() || cs[i] != '_' || cs[i + 1] != 'x' || cs[i + 6] != '_') return false;
    for (qsizetype k = i + 2; k < i + 6; ++k)
        if (!hexDigit(cs[k])) return false;
    return true;
}

// ---- The document's frame ----

AnsiString startText(const TIdentRun& r) {
    // The date comes from Date, but the hour and minute come from their own fields.
    int y = 0, mo = 0, d = 0;
    DecodeDate(r.Date, y, mo, d);
    char b[40];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d", y, mo, d, r.HodDT, r.MinS);
    return b;
}

// A row's element under its shift and workplace. Two rows may start in the same minute of one
// workplace (two records of one name); each keeps its own element, keyed by its place in the
// table, so that neither overwrites the other.
xmlNodePtr rowNode(TReportDoc& d, xmlNodePtr pass, const TIdentRun& r) {
    xmlNodePtr shift = d.Child(pass, "shift", "Name", ReportIntText(r.Shift));
    xmlNodePtr place = d.Child(shift, "place", "Name", r.TvkName);
    // The table position is the key, and the start time is set afterwards as a plain attribute for
    // display.
    xmlNodePtr row = d.Child(place, "from", "row", ReportIntText(r.Ndx));
    TReportDoc::Set(row, "from", startText(r));
    return row;
}

// The dashes are fixed keys, so the pass has one totals element, apart from the shifts of the
// rows, and writing it again finds the same one.
xmlNodePtr totalsNode(TReportDoc& d, xmlNodePtr pass) {
    xmlNodePtr shift = d.Child(pass, "shift", "Name", "-");
    return d.Child(d.Child(shift, "place", "Name", "-"), "from", "from", "-");
}

void runFigures(xmlNodePtr e, const TIdentRun& r) {
    TReportDoc::Set(e, "cnt", ReportRealText(r.TvkCyclR));
    TReportDoc::Set(e, "wrk", ReportIntText(r.CntWork));
    TReportDoc::Set(e, "len", ReportIntText(r.CntBegEnd));
}

// The break columns of a row or of the totals; a column with nothing to show has no attribute.
void breakColumns(xmlNodePtr e, const TIdentAndBreak& r, const TIdentTabParams& p, bool totals) {
    // The totals get their sum columns even when they are zero; an ordinary row needs at least one
    // break or one minute.
    if (ReportIdentSumCol && (totals || r.SumCnt >= 1 || r.SumLen >= 1)) {
        TReportDoc::Set(e, "break-cnt", ReportIntText(r.SumCnt));
        TReportDoc::Set(e, "break-len", ReportIntText(r.SumLen));
    }
    // Headings and values belong together by position, and the loop stops at the shorter of the
    // two lists.
    for (size_t i = 0; i < p.HedSum.size() && i < r.AddActLen.size(); ++i)
        if (r.AddActLen[i] >= 1)
            TReportDoc::Set(e, ReportIdentAttrName(p.HedSum[i], "-len").c_str(), ReportIntText(r.AddActLen[i]));
    for (size_t i = 0; i < p.HedCntSum.size() && i < r.AddActCntLen.size(); ++i) {
        const TAddActCntLen& c = r.AddActCntLen[i];
        // One figure is enough to write both, so a count of 0 with a length of 5 still shows the
        // 0.
        if (c.Cnt < 1 && c.Len < 1) continue;
        TReportDoc::Set(e, ReportIdentAttrName(p.HedCntSum[i], "-cnt").c_str(), ReportIntText(c.Cnt));
        TReportDoc::Set(e, ReportIdentAttrName(p.HedCntSum[i], "-len").c_str(), ReportIntText(c.Len));
    }
}

template <class T>
AnsiString joined(const std::vector<T>& items, AnsiString (*text)(const T&)) {
    // The comma goes before each item but the first: 3 and 7 give "3,7", and an empty list gives
    // an empty text.
    AnsiString s;
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + text(items[i]);
    return s;
}
AnsiString planText(const AnsiString& p) { return p; }
AnsiString idText(const int32_t& id) { return ReportIntText(id); }

// Writes a built table as the pass's rows and totals: the operator and ident names of each row,
// its figures, then what its report adds (extra).
template <class Row>
void identDocWrite(const char* type, const char* operAttr, const std::vector<Row>& rows, const Row& sum,
                   std::pair<AnsiString, AnsiString> (*names)(const Row&),
                   const std::function<void(xmlNodePtr, const Row&, bool totals)>& extra) {
    const QString path = CfgDirLo + ReportTypeFiles(type).Document;
    TReportDoc d = TReportDoc::Open(path, ReportTypeFiles(type).Stylesheet);
    xmlNodePtr pass = ReportDayFilterNode(d, true);
    for (const Row& r : rows) {
        // The element is found or made first, then filled in the same order for both reports;
        // "extra" comes last, with false for a row and true for the totals.
        xmlNodePtr e = rowNode(d, pass, r);
        const auto [oper, ident] = names(r);
        TReportDoc::Set(e, operAttr, oper);
        TReportDoc::Set(e, "ident", ident);
        runFigures(e, r);
        extra(e, r, false);
    }
    xmlNodePtr e = totalsNode(d, pass);
    TReportDoc::Set(e, operAttr, "-");
    // In the totals the ident column holds the number of rows in place of a name.
    TReportDoc::Set(e, "ident", ReportIntText(static_cast<int64_t>(rows.size())));
    runFigures(e, sum);
    extra(e, sum, true);
    std::move(d).Save(path);
}

// ---- Stylesheets ----

AnsiString rightCell(const AnsiString& path) {
    return "<td align=\"right\"><xsl:value-of select=\"" + path + "\"/></td>";
}
// The attribute name is built by the same function the writer uses, so the path meets the
// attribute whatever characters the activity's name has.
AnsiString attrCell(const AnsiString& name, const char* suffix) { return rightCell("./@" + ReportIdentAttrName(name, suffix)); }

// A heading of two lines: the activity (or "total") over the word of the figure.
TXslColumn twoLineColumn(const AnsiString& top, const AnsiString& bottom, AnsiString cell) {
    // The heading contains a line break element, so the two texts are escaped one by one; escaping
    // the joined text would turn the break into visible characters.
    return {XslEsc(top) + "<br/>" + XslEsc(bottom), std::move(cell), true};
}

AnsiString caption(const char* type) { return AnU8(kReportTypes[ReportTypeIndex(type)].Caption); }

// The columns both Ident reports begin with.
void runColumns(TXslTable& t, const char* oper) {
    // The innermost loop stands on the row's "from" element, so its workplace is one step up and
    // its shift two. The operator's attribute differs between the reports and is passed in.
    const std::pair<AnsiString, const char*> left[] = {
        {LngAn("DatumACas", "Datum a čas"), "./@from"}, {LngAn("Smena", "Směna"), "../../@Name"},
        {LngAn("Pracoviste", "Pracoviště"), "../@Name"}, {LngAn("Obsluha", "Obsluha"), oper},
        {LngAn("Ident", "Ident"), "./@ident"},
    };
    for (const auto& [heading, path] : left) t.columns.push_back({heading, XslValueCell(path)});
    const std::pair<AnsiString, const char*> right[] = {
        {LngAn("Cykly", "Cykly"), "./@cnt"}, {LngAn("Vyroba", "Výroba"), "./@wrk"}, {LngAn("CelkovyCas", "Celkový čas"), "./@len"}};
    for (const auto& [heading, path] : right) t.columns.push_back({heading, rightCell(path)});
    t.loops = {"date-filter", "shift", "place", "from"};
}

}  // namespace

// Makes an XML attribute name from an activity's name and a suffix, encoding what a name may not
// hold. "Oprava 1" with "-len" gives "Oprava_x0020_1-len".
AnsiString ReportIdentAttrName(const AnsiString& activity, const char* suffix) {
    // The text is split into whole code points, so a character stored as a surrogate pair is
    // tested and encoded as one.
    const QList<uint> cs = (Wi(activity) + QString::fromLatin1(suffix)).toUcs4();
    QString out;
    for (qsizetype i = 0; i < cs.size(); ++i) {
        const char32_t c = cs[i];
        // The first character has the stricter rule: in "2x" the digit is encoded and gives
        // "_x0032_x".
        const bool ok = i == 0 ? nameStartChar(c) : nameChar(c);
        // An underscore that opens an encoded-looking text is encoded itself. A literal "_x0020_"
        // becomes "_x005F_x0020_" and so stays distinct from a space.
        if (!ok || looksEncoded(cs, i))
            out += codeOf(c);
        else
            out += QString::fromUcs4(&c, 1);
    }
    return plat::WideToAnsi(out);
}

// ---- Type 8 ----

void ReportByIdentAndBreak_DayToXml() {
    // The parameters are read once and serve both the filling and the writing, so the headings in
    // the attribute names match the positions in the filled rows.
    const TIdentTabParams p = IdentTabParamsNow();
    IdentBreakTabFill(p);
    identDocWrite<TIdentAndBreak>(
        "ReportByIdentAndBreak", "man", aIdentAndBreak, aIdentAndBreakSum,
        [](const TIdentAndBreak& r) { return std::make_pair(r.ActSrvName, r.ActIdName); },
        [&p](xmlNodePtr e, const TIdentAndBreak& r, bool totals) { breakColumns(e, r, p, totals); });
}

// A run's rows are complete with each shift pass; there is nothing to add at its end.
void ReportByIdentAndBreak_TotalToXml() {}

AnsiString ReportByIdentAndBreakXsl() {
    TXslTable t;
    runColumns(t, "./@man");
    const AnsiString total = LngAn("Celkem", "Celkem"), count = LngAn("Cetnost", "Četnost"), sum = LngAn("Suma", "Suma");
    // The columns follow the same switch as breakColumns; without it neither the attributes nor
    // their columns exist.
    if (ReportIdentSumCol) {
        t.columns.push_back(twoLineColumn(total, count, rightCell("./@break-cnt")));
        t.columns.push_back(twoLineColumn(total, sum, rightCell("./@break-len")));
    }
    for (const AnsiString& name : aIdentHedSum) t.columns.push_back(twoLineColumn(name, sum, attrCell(name, "-len")));
    // A counted activity takes two columns, its count and its length, while those in the list
    // above have the length alone.
    for (const AnsiString& name : aIdentHedCntSum) {
        t.columns.push_back(twoLineColumn(name, count, attrCell(name, "-cnt")));
        t.columns.push_back(twoLineColumn(name, sum, attrCell(name, "-len")));
    }
    // With the sum columns on, one heading in aIdentHedSum and two in aIdentHedCntSum this gives 2
    // + 1 + 2 * 2 = 7 columns.
    const int breaks = (ReportIdentSumCol ? 2 : 0) + static_cast<int>(aIdentHedSum.size() + 2 * aIdentHedCntSum.size());
    std::vector<AnsiString> groups = {XslHeadCell("-", 2), XslHeadCell(AnU8("Práce"), 6)};
    // Without break columns there is nothing for the break group to span.
    if (breaks > 0) groups.push_back(XslHeadCell("Prostoje", breaks));
    t.extraRows = {{XslHeadCell(caption("ReportByIdentAndBreak"), 9 + breaks)}, groups};
    return XslText(t);
}

// ---- Type 9 ----

void ReportByIdentAndPlan_DayToXml() {
    const TIdentTabParams p = IdentTabParamsNow();
    // Both functions fill the same table, so the writing below does not depend on which one ran.
    if (ReportParIndepWPlac)
        IdentPlanParTabFill(p);
    else
        IdentPlanTabFill(p);
    identDocWrite<TIdentAndPlan>(
        "ReportByIdentAndPlan", "oper", aIdentAndPlan, aIdentAndPlanSum,
        [](const TIdentAndPlan& r) {
            // ActTypeErr puts its mark on the name it concerns: 1 on the operator, 2 on the ident.
            // Other values leave both names as they are.
            return std::make_pair(r.ActOperName + (r.ActTypeErr == 1 ? " !O!" : ""),
                                  r.ActIdentName + (r.ActTypeErr == 2 ? " !I!" : ""));
        },
        [](xmlNodePtr e, const TIdentAndPlan& r, bool totals) {
            // For the totals the plans are counted, not listed, and the ID attributes are left
            // out.
            if (totals) {
                TReportDoc::Set(e, "plan", ReportIntText(static_cast<int64_t>(r.Planx.size())));
                return;
            }
            TReportDoc::Set(e, "plan", joined(r.Planx, planText));
            // The ID attributes are written under the same switches that give them a column in the
            // stylesheet, so the two places must be changed together.
            if (!ReportParIndepWPlac) return;
            if (ReportAddColIdAct) TReportDoc::Set(e, "OperID", ReportIntText(r.ActOperID));
            if (ReportAddColParAct && !r.ParOperID.empty()) TReportDoc::Set(e, "ParOperID", joined(r.ParOperID, idText));
        });
}

// Nothing is left for the end of a run, because each day pass has already written its rows
// together with their totals.
void ReportByIdentAndPlan_TotalToXml() {}

AnsiString ReportByIdentAndPlanXsl() {
    TXslTable t;
    runColumns(t, "./@oper");
    t.columns.push_back({LngAn("Plan", "Plán"), rightCell("./@plan")});
    if (ReportParIndepWPlac) {
        if (ReportAddColIdAct) t.columns.push_back({AnU8(" ID operátora "), rightCell("./@OperID")});
        // A row without parallel IDs has no such attribute, and the cell then simply stays empty.
        if (ReportAddColParAct) t.columns.push_back({AnU8(" ID souběhu "), rightCell("./@ParOperID")});
    }
    t.extraRows = {{XslHeadCell(caption("ReportByIdentAndPlan"), 10)}};
    return XslText(t);
}
