// The report view beside a real browser: the same document and stylesheet opened in chromium
// (headless, local files allowed) give the same table cells as the program's own view. Runs
// where chromium is installed.
#include "reporting/views/uReportView.h"
#include "tests/reporting/views/BrowserRows.h"
#include "tests/reporting/views/ReportFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using namespace reportfix;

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
