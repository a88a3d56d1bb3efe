#pragma once
// What every report document and every generated report stylesheet share: the document opened
// from its file (or begun from the initial text that names its stylesheet), children found by
// element name and one key attribute or appended, the whole document saved back indented with
// tabs; the texts of dates, minutes and numbers; the `filter` element; and the skeleton of a
// stylesheet that turns a document into one HTML table. Documents and stylesheets are
// windows-1250; values are 8-bit texts (AnsiString). Main thread only.
#include "platform/AnsiCodec.h"

#include <QString>
#include <libxml/tree.h>

#include <memory>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <vector>

// A document that cannot be read, parsed or saved. A writer lets it go up to the run, which
// treats the day as written without it.
class EReportXml : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TReportDoc {
public:
    // The text a new document starts from: declaration, stylesheet instruction naming the bare
    // file name of the stylesheet beside the document, and an empty `root`, separated by CR.
    static AnsiString InitialText(const QString& stylesheet);
    static TReportDoc New(const QString& stylesheet);
    // The document of the file when it exists, else a new one; throws EReportXml for a file
    // that cannot be read or is no XML (a broken document is never silently started afresh:
    // the days it held would be lost). The document saved last is kept in memory and taken
    // from there while its file is the one that save wrote: a run's day writers would
    // otherwise parse a document that grows with every day once per day.
    static TReportDoc Open(const QString& path, const QString& stylesheet);

    xmlNodePtr Root() const { return xmlDocGetRootElement(doc_.get()); }

    // The first child of parent, in document order, named `name` whose attribute `key` equals
    // value; null when there is none.
    static xmlNodePtr Find(xmlNodePtr parent, const char* name, const char* key, std::string_view value);
    // Find, else a new last child of parent with the key attribute set; *added tells which.
    xmlNodePtr Child(xmlNodePtr parent, const char* name, const char* key, std::string_view value,
                     bool* added = nullptr);
    // Sets (or overwrites) an attribute. Control characters other than TAB, CR and LF become
    // blanks: XML cannot carry them, and one in a name would make the saved document unreadable
    // for every later day of the run.
    static void Set(xmlNodePtr node, const char* attr, std::string_view value);

    // The whole document as it is saved: windows-1250, one tab per nesting level.
    AnsiString Text() const;
    // Replaces the file in one step, so that a reader never sees a half-written document;
    // throws EReportXml when it cannot be written. The last act on a document: it is then kept
    // for the next Open of the path, and this object holds none.
    void Save(const QString& path) &&;

private:
    explicit TReportDoc(std::shared_ptr<xmlDoc> doc) : doc_(std::move(doc)) {}
    static TReportDoc Own(xmlDocPtr doc) { return TReportDoc(std::shared_ptr<xmlDoc>(doc, xmlFreeDoc)); }
    std::shared_ptr<xmlDoc> doc_;
};

// ---- Texts of values ----

// "20YY-MM-DD" from characters 4 to 9 of a day file name Log<YYMMDD>.<extension>; empty for a
// name too short to hold them.
AnsiString ReportDateText(const QString& dayFileName);
// The date text of the day the day model holds.
AnsiString ReportDayText();
// A minute count as HH:MM (hours and minutes of its size, each at least two digits), with a
// leading minus for a negative count.
AnsiString ReportMinText(int minutes);
AnsiString ReportIntText(int64_t value);
// The shortest general form (at most 15 significant digits) with the locale's decimal
// separator.
AnsiString ReportRealText(double value);
// "1", "2" or "3" when the filter's window is exactly that shift, else "-".
AnsiString ReportShiftText();

// `filter` of root, keyed by the text of FtrMinFrom; a new one gets `to` (RepMinTo) and `shift`.
xmlNodePtr ReportFilterNode(TReportDoc& doc);
// `date-filter` of root for the loaded day and window, keyed by the date text, a blank and the
// text of FtrMinFrom; a new one gets `day`, `from`, `to` (RepMinTo) and, when asked, `shift`.
xmlNodePtr ReportDayFilterNode(TReportDoc& doc, bool withShift);

// The workplaces the filter selects (value "1" in SelPlaceList; of two entries of a name the
// later one decides, as it does for the rows the main grid shows).
class TReportPlaceSel {
public:
    TReportPlaceSel();
    bool operator()(const AnsiString& name) const { return !name.empty() && sel_.count(name) != 0; }

private:
    std::unordered_set<AnsiString> sel_;
};

// ---- Generated stylesheets ----

// One column of a report table: its heading (windows-1250, escaped when written) and its whole
// "<td>" cell (XSLT, written as it stands). A heading of two lines is markup: written as it
// stands, its texts escaped by whoever built it.
struct TXslColumn {
    AnsiString heading;
    AnsiString cell;
    bool headingMarkup = false;
};
// A stylesheet of the common skeleton: extra header rows written inside the open first row
// (complete "<tr>" lines, given as their cell lines), the column headings, the nested
// `xsl:for-each` loops over the given element names, and one row per innermost element.
struct TXslTable {
    std::vector<std::vector<AnsiString>> extraRows;  // each row: its "<th ...>...</th>" cells
    std::vector<TXslColumn> columns;
    std::vector<AnsiString> loops;  // element names, outermost first
};
AnsiString XslText(const TXslTable& table);

// Pieces of the stylesheets: a heading text escaped for element content; a plain cell showing
// an XPath; a heading cell spanning columns.
AnsiString XslEsc(std::string_view text);
AnsiString XslValueCell(std::string_view path);
AnsiString XslHeadCell(std::string_view text, int colspan = 0);

// Writes the stylesheet when the file is missing or holds another text: a stylesheet built
// under other options or in another language would show columns the document does not have.
// False when it could not be written (the report is then shown without it).
bool XslFileWrite(const QString& path, const AnsiString& text);
