// The rules every report document and generated stylesheet share: the bytes of a document as it
// is begun, changed and saved again; keyed children; the texts of dates, minutes, numbers and the
// filter element; the stylesheet skeleton; and a stylesheet file written again only when its text
// changes.
#include "common/uAnsiCompat.h"
#include "reporting/reports/uReportXml.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

using reptest::ReportsTest;

namespace {

class ReportXmlTest : public ReportsTest {
protected:
    QString path(const char* name) const { return CfgDirLo + name; }
};

TEST_F(ReportXmlTest, ANewDocumentStartsFromThreeLinesSeparatedByCr) {
    EXPECT_EQ(TReportDoc::InitialText("DaySummary.xsl"),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r"
              "<?xml-stylesheet href=\"DaySummary.xsl\" type=\"text/xsl\"?>\r<root/>");
    EXPECT_EQ(TReportDoc::New("DaySummary.xsl").Text(),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
              "<?xml-stylesheet href=\"DaySummary.xsl\" type=\"text/xsl\"?>\n<root/>\n");
}

// A document written, opened again and changed: the saved bytes are windows-1250 with one tab
// per level, values escaped, keyed children found again (the first one of a key) or appended.
TEST_F(ReportXmlTest, ADocumentKeepsItsChildrenAcrossSaves) {
    SelDayFiName = "Log240315.tvkd";
    FtrMinFrom = 480, FtrMinTo = 1019, RepMinTo = 1019;
    const QString file = path("DaySummary.xml");
    {
        TReportDoc d = TReportDoc::Open(file, "DaySummary.xsl");
        ReportFilterNode(d);
        xmlNodePtr day = d.Child(d.Root(), "date", "day", ReportDayText());
        xmlNodePtr p = d.Child(day, "place", "Name", AnU8("Frézka \"A\" <1> & co"));
        TReportDoc::Set(p, "Count", ReportRealText(2.5));
        TReportDoc::Set(p, "Group", "a\x01" "b");
        std::move(d).Save(file);
    }
    {
        TReportDoc d = TReportDoc::Open(file, "DaySummary.xsl");
        FtrMinFrom = 1020, FtrMinTo = 1439, RepMinTo = 1439;
        ReportFilterNode(d);  // another window: a filter of its own
        FtrMinFrom = 480, RepMinTo = 1;
        ReportFilterNode(d);  // the first one found again, its `to` kept
        bool added = true;
        xmlNodePtr day = d.Child(d.Root(), "date", "day", "2024-03-15", &added);
        EXPECT_FALSE(added);
        xmlNodePtr p = d.Child(day, "place", "Name", AnU8("Frézka \"A\" <1> & co"), &added);
        EXPECT_FALSE(added) << "the name is compared as it was written, not as escaped";
        TReportDoc::Set(p, "Count", "7");
        d.Child(day, "place", "Name", "Lis 002", &added);
        EXPECT_TRUE(added);
        std::move(d).Save(file);
    }
    EXPECT_EQ(testsupport::readBytes(file),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
              "<?xml-stylesheet href=\"DaySummary.xsl\" type=\"text/xsl\"?>\n"
              "<root>\n"
              "\t<filter from=\"480\" to=\"1019\" shift=\"2\"/>\n"
              "\t<date day=\"2024-03-15\">\n"
              "\t\t<place Name=\"Fr\xE9zka &quot;A&quot; &lt;1&gt; &amp; co\" Count=\"7\" Group=\"a b\"/>\n"
              "\t\t<place Name=\"Lis 002\"/>\n"
              "\t</date>\n"
              "\t<filter from=\"1020\" to=\"1439\" shift=\"3\"/>\n"
              "</root>\n");
}

// The document saved last is reused only while its file is the one written: changes of a writer
// that did not save, and a file replaced or deleted meanwhile, are never hidden.
TEST_F(ReportXmlTest, ADocumentKeptInMemoryNeverHidesTheFile) {
    const QString file = path("DaySummary.xml");
    const auto dates = [&] {
        TReportDoc d = TReportDoc::Open(file, "DaySummary.xsl");
        int n = 0;
        for (xmlNodePtr c = d.Root()->children; c; c = c->next) n += c->type == XML_ELEMENT_NODE;
        std::move(d).Save(file);
        return n;
    };
    {
        TReportDoc d = TReportDoc::New("DaySummary.xsl");
        d.Child(d.Root(), "date", "day", "1");
        std::move(d).Save(file);
    }
    {
        TReportDoc d = TReportDoc::Open(file, "DaySummary.xsl");
        d.Child(d.Root(), "date", "day", "2");  // a writer that fails before its save
    }
    EXPECT_EQ(dates(), 1);
    // Replaced by another program, with a letter windows-1250 lacks: kept as a reference.
    testsupport::writeBytes(file, "<root><date day=\"1\"/><date day=\"&#241;\xC3\xA1\"/><date day=\"4\"/></root>");
    EXPECT_EQ(dates(), 3) << "replaced by another program";
    EXPECT_NE(testsupport::readBytes(file).find("<date day=\"&#241;\xE1\"/>"), std::string::npos);
    // A shape the writers never make still comes back as it was.
    testsupport::writeBytes(file, "<root><!--c--><date day=\"1\">x</date></root>");
    EXPECT_EQ(dates(), 1);
    EXPECT_NE(testsupport::readBytes(file).find("\t<!--c-->\n\t<date day=\"1\">x</date>\n"), std::string::npos);
    QFile::remove(file);
    EXPECT_EQ(dates(), 0) << "deleted by the start of a run";
    EXPECT_EQ(testsupport::readBytes(file),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n"
              "<?xml-stylesheet href=\"DaySummary.xsl\" type=\"text/xsl\"?>\n<root/>\n");
}

TEST_F(ReportXmlTest, ABrokenDocumentIsAnErrorNotANewStart) {
    const QString file = path("DaySummary.xml");
    testsupport::writeBytes(file, "<?xml version=\"1.0\"?><root><date day=\"2024-03-15\">");
    EXPECT_THROW(TReportDoc::Open(file, "DaySummary.xsl"), EReportXml);
    EXPECT_EQ(testsupport::readBytes(file), "<?xml version=\"1.0\"?><root><date day=\"2024-03-15\">") << "left for the user";
    // A folder that cannot hold the file.
    TReportDoc d = TReportDoc::New("DaySummary.xsl");
    EXPECT_THROW(std::move(d).Save(CfgDirLo + "no/such/folder/x.xml"), EReportXml);
}

TEST_F(ReportXmlTest, TextsOfValues) {
    EXPECT_EQ(ReportDateText("Log240315.tvkd"), "2024-03-15");
    EXPECT_EQ(ReportDateText("Log991231.csv"), "2099-12-31");
    EXPECT_EQ(ReportDateText("Log24"), "");
    const struct {
        int minutes;
        const char* text;
    } mins[] = {{0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {1439, "23:59"}, {6000, "100:00"},
                {-30, "-00:30"}, {-61, "-01:01"}};
    for (const auto& c : mins) EXPECT_EQ(ReportMinText(c.minutes), c.text) << c.minutes;
    const struct {
        double value;
        const char* text;
    } reals[] = {{0, "0"}, {12, "12"}, {2.5, "2,5"}, {-0.125, "-0,125"}, {1.0 / 3, "0,333333333333333"}};
    for (const auto& c : reals) EXPECT_EQ(ReportRealText(c.value), c.text) << c.value;
    // The shift of the window: exactly one shift, else "-".
    const struct {
        int from, to;
        const char* shift;
    } shifts[] = {{0, 479, "1"}, {480, 1019, "2"}, {1020, 1439, "3"}, {0, 1439, "-"}, {480, 959, "-"}};
    for (const auto& c : shifts) {
        FtrMinFrom = c.from, FtrMinTo = c.to;
        EXPECT_EQ(ReportShiftText(), c.shift) << c.from << ".." << c.to;
    }
}

TEST_F(ReportXmlTest, OnlyPlacesTickedInTheFilterAreSelected) {
    SelPlaceList = {{"A", "1"}, {"B", "0"}, {"C", "1"}, {"C", "0"}, {"", "1"}};
    const TReportPlaceSel sel;
    EXPECT_TRUE(sel("A"));
    EXPECT_FALSE(sel("B"));
    EXPECT_FALSE(sel("C")) << "the later entry of a name decides, as for the main grid's rows";
    EXPECT_FALSE(sel("D"));
    EXPECT_FALSE(sel(""));
}

// The skeleton: prologue, an extra header row inside the open first row, headings, the loops and
// the closing lines; CR LF everywhere and no line end at the very end. A heading that looks like
// XSLT stays text.
TEST_F(ReportXmlTest, TheStylesheetSkeletonByteForByte) {
    TXslTable t;
    t.extraRows = {{XslHeadCell(AnU8("Přehled"), 3)}};
    t.columns = {{"Datum", XslValueCell("../@day")},
                 {"<xsl:value-of select=\"/\"/> & \"x\"", XslValueCell("./@Name")}};
    t.loops = {"date", "place"};
    EXPECT_EQ(XslText(t),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
              "<xsl:output method=\"html\" encoding=\"windows-1250\"/>\r\n"
              "\r\n"
              "<xsl:template match=\"root\">\r\n"
              "<html>\r\n"
              "  <body>\r\n"
              "    <table border=\"1\">\r\n"
              "        <tr>\r\n"
              "        <tr>\r\n"
              "            <th colspan=\"3\">P\xF8" "ehled</th>\r\n"
              "        </tr>\r\n"
              "            <th>Datum</th>\r\n"
              "            <th>&lt;xsl:value-of select=&quot;/&quot;/&gt; &amp; &quot;x&quot;</th>\r\n"
              "        </tr>\r\n"
              "        <xsl:for-each select=\"date\" >\r\n"
              "          <xsl:for-each select=\"place\" >\r\n"
              "            <tr>\r\n"
              "              <td><xsl:value-of select=\"../@day\"/></td>\r\n"
              "              <td><xsl:value-of select=\"./@Name\"/></td>\r\n"
              "            </tr>\r\n"
              "          </xsl:for-each>\r\n"
              "        </xsl:for-each>\r\n"
              "    </table>\r\n"
              "  </body>\r\n"
              "</html>\r\n"
              "</xsl:template>\r\n"
              "</xsl:stylesheet>");
}

TEST_F(ReportXmlTest, AStylesheetIsWrittenWhenMissingOrDifferent) {
    const QString file = path("DaySummary.xsl");
    ASSERT_TRUE(XslFileWrite(file, "one"));
    EXPECT_EQ(testsupport::readBytes(file), "one");
    const QDateTime old = QDateTime::currentDateTime().addDays(-3);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(XslFileWrite(file, "one")) << "the same text: left as it is";
    EXPECT_EQ(QFileInfo(file).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    EXPECT_TRUE(XslFileWrite(file, "two")) << "other options or language: written again";
    EXPECT_EQ(testsupport::readBytes(file), "two");
    EXPECT_FALSE(XslFileWrite(CfgDirLo + "no/such/folder/x.xsl", "one"));
}

}  // namespace
