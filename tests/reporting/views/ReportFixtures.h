#pragma once
// Small report documents and their stylesheets in the form the report writers give them: a
// windows-1250 document naming its stylesheet, the stylesheet's header row open while the
// column headings (and, in some reports, whole title rows) are written into it.
#include "platform/AnsiCodec.h"
#include "tests/support/TestSupport.h"

#include <QString>

namespace reportfix {

using testsupport::cp;

inline std::string document(const char* stylesheet, const char* body) {
    return cp((std::string("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r<?xml-stylesheet href=\"") + stylesheet +
               "\" type=\"text/xsl\"?>\r<root>\r" + body + "</root>\r")
                  .c_str());
}

// headerRows: complete rows written inside the open first row; headings: the <th> lines; rows:
// the loops and the row template.
inline std::string stylesheet(const char* headerRows, const char* headings, const char* rows) {
    return cp((std::string("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                           "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
                           "<xsl:output method=\"html\" encoding=\"windows-1250\"/>\r\n\r\n"
                           "<xsl:template match=\"root\">\r\n<html>\r\n  <body>\r\n    <table border=\"1\">\r\n        <tr>\r\n") +
               headerRows + headings + "        </tr>\r\n" + rows +
               "    </table>\r\n  </body>\r\n</html>\r\n</xsl:template>\r\n</xsl:stylesheet>")
                  .c_str());
}

// A basic report by days: one row per workplace and day.
inline const char* kBasicBody =
    "\t<filter from=\"360\" to=\"839\" shift=\"1\"/>\r"
    "\t<date day=\"2024-03-13\">\r"
    "\t\t<place Name=\"Lis 1\" Group=\"Lisovna\" Count=\"120\" MinOn=\"06:05\" Alarm=\"2\"/>\r"
    "\t\t<place Name=\"Řezačka &quot;A&quot;; 2\" Group=\"Dílna\" Count=\"7\" MinOn=\"00:40\" Alarm=\"0\"/>\r"
    "\t</date>\r"
    "\t<date day=\"2024-03-14\">\r"
    "\t\t<place Name=\"Lis 1\" Group=\"Lisovna\" Count=\"98\" MinOn=\"05:01\" Alarm=\"1\"/>\r"
    "\t</date>\r";

inline const char* kBasicHeadings =
    "            <th>Datum</th>\r\n            <th>od</th>\r\n            <th>do</th>\r\n"
    "            <th>Směna</th>\r\n            <th>Jméno</th>\r\n            <th>Skupina</th>\r\n"
    "            <th>Cykly</th>\r\n            <th>Minuty</th>\r\n            <th>Alarmy</th>\r\n";

inline const char* kBasicRows =
    "        <xsl:for-each select=\"date\">\r\n        <xsl:for-each select=\"place\">\r\n        <tr>\r\n"
    "            <td><xsl:value-of select=\"../@day\"/></td>\r\n"
    "            <td><xsl:value-of select=\"../../filter/@from\"/></td>\r\n"
    "            <td><xsl:value-of select=\"../../filter/@to\"/></td>\r\n"
    "            <td><xsl:value-of select=\"../../filter/@shift\"/></td>\r\n"
    "            <td><xsl:value-of select=\"./@Name\"/></td>\r\n"
    "            <td><xsl:value-of select=\"./@Group\"/></td>\r\n"
    "            <td><xsl:value-of select=\"./@Count\"/></td>\r\n"
    "            <td><xsl:value-of select=\"./@MinOn\"/></td>\r\n"
    "            <td><xsl:value-of select=\"./@Alarm\"/></td>\r\n"
    "        </tr>\r\n        </xsl:for-each>\r\n        </xsl:for-each>\r\n";

// The rows a browser shows for the basic report above.
inline std::vector<std::vector<QString>> basicRows() {
    auto u = [](const char* s) { return QString::fromUtf8(s); };
    return {{"Datum", "od", "do", u("Směna"), u("Jméno"), "Skupina", "Cykly", "Minuty", "Alarmy"},
            {"2024-03-13", "360", "839", "1", "Lis 1", "Lisovna", "120", "06:05", "2"},
            {"2024-03-13", "360", "839", "1", u("Řezačka \"A\"; 2"), u("Dílna"), "7", "00:40", "0"},
            {"2024-03-14", "360", "839", "1", "Lis 1", "Lisovna", "98", "05:01", "1"}};
}

// The basic report written into dir (DaySummary.xml with DaySummary.xsl).
inline void writeBasic(const QString& dir) {
    testsupport::writeBytes(dir + "DaySummary.xml", document("DaySummary.xsl", kBasicBody));
    testsupport::writeBytes(dir + "DaySummary.xsl", stylesheet("", kBasicHeadings, kBasicRows));
}

// Fields of a CSV text with ';' between them: quoted fields may hold ';', a doubled quote and
// line ends; every record ends with CR LF.
inline std::vector<std::vector<QString>> parseCsv(const std::string& bytes) {
    const QString t = plat::AnsiToWide(bytes);
    std::vector<std::vector<QString>> rows;
    std::vector<QString> row;
    QString field;
    bool inQuotes = false, quotedField = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            inQuotes = quotedField = true;
        } else if (c == ';') {
            row.push_back(field);
            field.clear();
            quotedField = false;
        } else if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
            if (!row.empty() || !field.isEmpty() || quotedField) row.push_back(field);
            rows.push_back(row);
            row.clear();
            field.clear();
            quotedField = false;
            ++i;
        } else {
            field += c;  // a bare LF or text outside quotes: kept, so a test sees it
        }
    }
    if (!row.empty() || !field.isEmpty()) rows.push_back(row);  // a last line without CR LF
    return rows;
}

}  // namespace reportfix
