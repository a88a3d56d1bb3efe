// The report view beside a real browser: the same document and stylesheet opened in chromium
// (headless, local files allowed) give the same table cells as the program's own view. Runs
// where chromium is installed.
#include "reporting/views/uReportView.h"
#include "tests/support/ChildProcess.h"
#include "tests/reporting/views/ReportFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libxml/HTMLparser.h>

namespace {

using namespace reportfix;

const QString kChromium = "/usr/bin/chromium";

bool isElement(const xmlNode* n, const char* name) {
    return n && n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, BAD_CAST name) == 0;
}

void rowsOf(xmlNode* n, TReportRows& rows) {
    for (; n; n = n->next) {
        if (isElement(n, "table")) continue;
        if (isElement(n, "tr")) {
            std::vector<QString> cells;
            for (xmlNode* c = n->children; c; c = c->next) {
                if (!isElement(c, "td") && !isElement(c, "th")) continue;
                xmlChar* t = xmlNodeGetContent(c);
                cells.push_back(QString::fromUtf8(reinterpret_cast<const char*>(t)).simplified());
                xmlFree(t);
            }
            rows.push_back(std::move(cells));
            continue;
        }
        rowsOf(n->children, rows);
    }
}

xmlNode* firstTable(xmlNode* n) {
    for (; n; n = n->next) {
        if (isElement(n, "table")) return n;
        if (xmlNode* t = firstTable(n->children)) return t;
    }
    return nullptr;
}

// The rows of the first table of the page chromium builds from the document.
TReportRows browserRows(const QString& xmlPath, const QString& profile) {
    testsupport::ChildProcess p;
    EXPECT_TRUE(p.start(kChromium,
                        {"--headless", "--no-sandbox", "--disable-gpu", "--allow-file-access-from-files",
                         "--user-data-dir=" + profile, "--dump-dom", "file://" + xmlPath},
                        {}, testsupport::ChildProcess::Output::Pipe));
    QByteArray dom;
    for (QByteArray part; !(part = p.read(120000)).isEmpty();) dom += part;
    EXPECT_TRUE(p.waitFinished(120000));
    TReportRows rows;
    htmlDocPtr doc = htmlReadMemory(dom.constData(), static_cast<int>(dom.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc) return rows;
    if (xmlNode* table = firstTable(xmlDocGetRootElement(doc))) rowsOf(table->children, rows);
    xmlFreeDoc(doc);
    return rows;
}

TEST(ReportBrowserTest, ABrowserShowsTheCellsOfTheProgramsOwnView) {
    if (!QFileInfo(kChromium).isExecutable()) GTEST_SKIP() << "chromium is not installed";
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/";
    writeBasic(dir);
    const char* rows =
        "        <xsl:for-each select=\"date/place\">\r\n        <tr><td><xsl:value-of select=\"../@day\"/></td>"
        "<td><xsl:value-of select=\"@Name\"/></td><td><xsl:value-of select=\"@Count\"/></td></tr>\r\n"
        "        </xsl:for-each>\r\n";
    testsupport::writeBytes(dir + "Titled.xml", document("Titled.xsl", kBasicBody));
    testsupport::writeBytes(
        dir + "Titled.xsl",
        stylesheet("        <tr>\r\n            <th colspan=\"3\">Sestava po aktivitách</th>\r\n        </tr>\r\n"
                   "        <tr>\r\n            <th></th>\r\n            <th>P.</th>\r\n        </tr>\r\n",
                   "            <th>Datum</th>\r\n            <th>Jméno</th>\r\n            <th>Cykly</th>\r\n", rows));
    for (const char* name : {"DaySummary.xml", "Titled.xml"}) {
        SCOPED_TRACE(name);
        const TReportResult own = ReportTransform(dir + name);
        ASSERT_TRUE(own.Ok) << own.Error.toStdString();
        const TReportRows browser = browserRows(dir + name, tmp.path() + "/profile");
        EXPECT_FALSE(browser.empty());
        EXPECT_EQ(own.Rows, browser);
    }
}

}  // namespace
