// The report view: a report document through its own stylesheet, the table a browser would
// show read from the result, and a transform that may read only the report's folder.
#include "reporting/views/uReportView.h"
#include "tests/reporting/views/ReportFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

using namespace reportfix;

// Each test gets its own temporary folder with a "report" subfolder inside it. Documents and
// stylesheets go into the subfolder, while the folder above it holds what lies outside the report,
// so a test can tell a refused file from a missing one. The tests hand ReportTransform only the
// document's path, and it finds the stylesheet through the name written in the document.
class ReportViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        // The slash at the end is needed, since the tests append bare file names to dir_.
        dir_ = tmp_.path() + "/report/";
        QDir().mkpath(dir_);
    }
    QTemporaryDir tmp_;
    QString dir_;
};

TEST_F(ReportViewTest, TheDocumentIsShownThroughItsStylesheet) {
    writeBasic(dir_);
    const TReportResult r = ReportTransform(dir_ + "DaySummary.xml");
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Rows, basicRows());
    // The page is also laid out by Qt's own HTML reader. Quotes and the semicolon must come out as
    // plain text there, which would fail if the result escaped them twice.
    QTextDocument shown;
    shown.setHtml(r.Html);
    EXPECT_TRUE(shown.toPlainText().contains(QString::fromUtf8("Řezačka \"A\"; 2")));
}

// Title and group rows written inside the open heading row: a browser ends the open row at the
// inner one, which becomes a row of its own, and the headings after it make a new row.
TEST_F(ReportViewTest, RowsInsideTheOpenHeadingRowBecomeRowsOfTheirOwn) {
    const char* title = "        <tr>\r\n            <th colspan=\"3\">Sestava po pracovištích</th>\r\n        </tr>\r\n";
    const char* groups =
        "        <tr>\r\n            <th></th>\r\n            <th>P.</th>\r\n            <th>A.</th>\r\n        </tr>\r\n";
    const char* headings = "            <th>Datum</th>\r\n            <th>Jméno</th>\r\n            <th>Cykly</th>\r\n";
    // One table row per place; the day is an attribute of the parent element, so it is reached
    // through "../".
    const char* rows =
        "        <xsl:for-each select=\"date/place\">\r\n        <tr><td><xsl:value-of select=\"../@day\"/></td>"
        "<td><xsl:value-of select=\"@Name\"/></td><td><xsl:value-of select=\"@Count\"/></td></tr>\r\n"
        "        </xsl:for-each>\r\n";
    const QString t = QString::fromUtf8("Sestava po pracovištích");
    const std::vector<QString> head{"Datum", QString::fromUtf8("Jméno"), "Cykly"};
    const std::vector<QString> data{"2024-03-14", "Lis 1", "98"};
    // The empty first row is the heading row, ended by the inner row before it had a cell. With
    // title and groups that makes five rows: the empty one, the title, the groups, the headings
    // and the data. Without inner rows nothing is split and two remain. The title counts as one
    // cell although it spans three columns.
    struct TCase {
        const char* what;
        std::string headerRows;
        TReportRows expected;
    } const cases[] = {
        {"title", title, {{}, {t}, head, data}},
        {"title and groups", std::string(title) + groups, {{}, {t}, {"", "P.", "A."}, head, data}},
        {"none", "", {head, data}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeBytes(dir_ + "R.xml", document("R.xsl", "<date day=\"2024-03-14\"><place Name=\"Lis 1\" Count=\"98\"/></date>"));
        testsupport::writeBytes(dir_ + "R.xsl", stylesheet(c.headerRows.c_str(), headings, rows));
        const TReportResult r = ReportTransform(dir_ + "R.xml");
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        EXPECT_EQ(r.Rows, c.expected);
        // Counting the row tags in the page itself shows that the HTML was split as well, and not
        // only the rows read from it.
        EXPECT_EQ(r.Html.count("<tr"), static_cast<qsizetype>(c.expected.size())) << "the page shows the same rows";
    }
}

TEST_F(ReportViewTest, TheTransformReadsOnlyTheReportFolderAndWritesNothing) {
    testsupport::writeBytes(tmp_.path() + "/secret.xml", "<s>tajné</s>");
    testsupport::writeBytes(dir_ + "near.xml", "<s>vedle</s>");
    // An absolute path, so that this case does not depend on the folder from which relative names
    // are resolved.
    const std::string secret = (tmp_.path() + "/secret.xml").toStdString();
    struct TCase {
        const char* what;
        std::string rows;
        bool ok;
        const char* shown;  // the text the result may hold; nullptr none
    } const cases[] = {
        {"a file beside the report", "<tr><td><xsl:value-of select=\"document('near.xml')/s\"/></td></tr>", true, "vedle"},
        {"a file elsewhere", "<tr><td><xsl:value-of select=\"document('" + secret + "')/s\"/></td></tr>", false, nullptr},
        {"a file above", "<tr><td><xsl:value-of select=\"document('../secret.xml')/s\"/></td></tr>", false, nullptr},
        {"the network", "<tr><td><xsl:value-of select=\"document('http://127.0.0.1:9/x.xml')/s\"/></td></tr>", false, nullptr},
        {"a written file", "<xsl:document href=\"" + (dir_ + "out.txt").toStdString() + "\" method=\"text\">x</xsl:document>",
         false, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeBytes(dir_ + "R.xml", document("R.xsl", ""));
        testsupport::writeBytes(dir_ + "R.xsl", stylesheet("", "<th>X</th>", c.rows.c_str()));
        const TReportResult r = ReportTransform(dir_ + "R.xml");
        EXPECT_EQ(r.Ok, c.ok) << r.Error.toStdString();
        // Only the file beside the report has text to look for. It shows that document() as such
        // works, so the other cases fail because of the place they name.
        if (c.shown) {
            EXPECT_TRUE(r.Html.contains(QString::fromUtf8(c.shown)));
        }
        // Checked after failed transforms too: a result that is not Ok must not carry the text
        // either.
        EXPECT_FALSE(r.Html.contains(QString::fromUtf8("tajné")));
        EXPECT_FALSE(QFile::exists(dir_ + "out.txt"));
    }
}

TEST_F(ReportViewTest, AReportThatCannotBeTransformedSaysWhy) {
    struct TCase {
        const char* what;
        std::string xml, xsl;
    } const cases[] = {
        {"stylesheet elsewhere", document("../DaySummary.xsl", kBasicBody), stylesheet("", kBasicHeadings, kBasicRows)},
        {"no stylesheet named", cp("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r<root/>\r"), ""},
        {"broken stylesheet", document("DaySummary.xsl", kBasicBody), "<xsl:stylesheet"},
        {"unknown function", document("DaySummary.xsl", kBasicBody),
         stylesheet("", "<th>X</th>", "<tr><td><xsl:value-of select=\"nosuch(1)\"/></td></tr>")},
        {"broken document", "<root", stylesheet("", kBasicHeadings, kBasicRows)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A working stylesheet one folder up makes "../DaySummary.xsl" name a real file. That case
        // therefore fails because of where the stylesheet lies and not because it is absent.
        testsupport::writeBytes(tmp_.path() + "/DaySummary.xsl", stylesheet("", kBasicHeadings, kBasicRows));
        testsupport::writeBytes(dir_ + "DaySummary.xml", c.xml);
        testsupport::writeBytes(dir_ + "DaySummary.xsl", c.xsl);
        const TReportResult r = ReportTransform(dir_ + "DaySummary.xml");
        EXPECT_FALSE(r.Ok);
        // The caller shows this text, so a failure without a message counts as an error here as
        // well.
        EXPECT_FALSE(r.Error.isEmpty());
    }
}

}  // namespace
