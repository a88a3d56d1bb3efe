// Each generated stylesheet applied to a document its writers wrote (libxslt, as a browser
// would): the table rows and cells the user sees, for a small hand-made day.
#include "common/uAnsiCompat.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uReportWriters.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

#include <QFile>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>

using reptest::ReportsTest;

namespace {

using TRows = std::vector<QStringList>;

// Walks the result tree depth first and gives one entry per tr that holds td cells, in document
// order. A heading row made of th cells yields no entry, so the expected tables below list data
// rows alone.
void collectRows(xmlNodePtr n, TRows& rows) {
    for (xmlNodePtr c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (xmlStrEqual(c->name, reinterpret_cast<const xmlChar*>("tr"))) {
            QStringList cells;
            for (xmlNodePtr td = c->children; td; td = td->next) {
                if (td->type != XML_ELEMENT_NODE || !xmlStrEqual(td->name, reinterpret_cast<const xmlChar*>("td")))
                    continue;
                // xmlNodeGetContent joins the text of the whole cell and returns a buffer the
                // caller owns, so it is copied into a QString before being freed.
                xmlChar* t = xmlNodeGetContent(td);
                cells << QString::fromUtf8(reinterpret_cast<const char*>(t)).trimmed();
                xmlFree(t);
            }
            if (!cells.isEmpty()) rows.push_back(cells);
        }
        collectRows(c, rows);
    }
}

// The data rows of the table the stylesheet makes of the document.
TRows transform(const QString& xsl, const QString& xml) {
    TRows rows;
    xsltStylesheetPtr style = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(QFile::encodeName(xsl).constData()));
    xmlDocPtr doc = xmlReadFile(QFile::encodeName(xml).constData(), nullptr, 0);
    if (!style || !doc) {
        ADD_FAILURE() << "cannot read " << xsl.toStdString() << " or " << xml.toStdString();
    } else if (xmlDocPtr out = xsltApplyStylesheet(style, doc, nullptr)) {
        // xmlDoc and xmlNode begin with the same fields, so the cast lets the walk start at the
        // document's own children.
        collectRows(reinterpret_cast<xmlNodePtr>(out), rows);
        xmlFreeDoc(out);
    } else {
        ADD_FAILURE() << "the transform failed";
    }
    if (doc) xmlFreeDoc(doc);
    // xsltFreeStylesheet also frees the document the stylesheet was parsed from, so that one needs
    // no xmlFreeDoc of its own.
    if (style) xsltFreeStylesheet(style);
    return rows;
}

// Fills the day model by hand with one selected workplace: its day sums in aTvk_Eval, its hour 8
// in aTvk_Hod. The two report options are globals that outlive a test, so they are saved and put
// back.
class ReportStylesheetTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        saved_ = {ReportBasicAfterHours, ReportNoteToo};
        SelPlaceList = {{"A", "1"}};
        TTvk_E_valDayRec e;
        e.E_TvkName = "A", e.E_GroupName = AnU8("Lisovna <1> & \"2\"");
        // 30 worked minutes against 25 monitored ones give the idle figure 25 - 30 = -5 expected
        // in the totals test.
        e.E_In1CntSumR = 12.5, e.E_In2StatSum = 30, e.E_In3AlarmCnt = 2, e.E_In3AlarmStt = 3, e.E_InXConOkSum = 25;
        aTvk_Eval = {e};
        TTvk_H_ourSumRec r;
        r.H_TvkName = "A", r.H_GroupName = e.E_GroupName;
        r.H_In1CntSumR = 4, r.H_In2StatMinSum = 1;
        // Minute 5 holds 4 pieces, the working state and one alarm count; minute 9 holds an alarm
        // state and, below, 0 pieces. The hourly row's 1/1 is that one alarm and that one alarm
        // minute.
        r.H_In1CntMinR[5] = 4, r.H_In2StatMin[5] = 255, r.H_In3AlarmCnt[5] = 1, r.H_In3AlarmStt[9] = 255;
        r.H_In1CntMinR[9] = 0;
        r.H_NoteList = {{AnU8("nástroj"), ""}};
        aTvk_Hod[8] = {r};
        SelDayFiName = "Log240315.tvkd";
        FtrMinFrom = 480, FtrMinTo = 1019, RepMinTo = 1019;  // shift 2
    }
    void TearDown() override {
        ReportBasicAfterHours = saved_.first, ReportNoteToo = saved_.second;
        ReportsTest::TearDown();
    }
    TRows rowsOf(const char* type) {
        // The stylesheet is written anew each time because its content, like the document's name,
        // depends on the options in force. A test must keep the options its writer ran with.
        EXPECT_TRUE(ReportStylesheetWrite(type)) << type;
        return transform(ReportStylesheetPath(type), CfgDirLo + ReportTypeFiles(type).Document);
    }
    std::pair<bool, bool> saved_;
};

// The group as plain text: the <, & and quotes have to be escaped in the XML and come back
// unchanged.
const QString kGroup = "Lisovna <1> & \"2\"";

TEST_F(ReportStylesheetTest, DayAndShiftSummaries) {
    ReportBasicAfterHours = false;
    ReportBasic_DayToXml();
    EXPECT_EQ(rowsOf("ReportBasic"),
              (TRows{{"2024-03-15", "480", "1019", "2", "A", kGroup, "12,5", "30", "2/3"}}));
    ReportBasicAfterHours = true;
    ReportBasic_DayToXml();
    // By hours, the times come from the hour and the figures from the hour record, not from the
    // window and the day sums.
    EXPECT_EQ(rowsOf("ReportBasic"), (TRows{{"2024-03-15", "08:00", "08:59", "2", "A", kGroup, "4", "1", "1/1"}}));
    ReportShiftPlace_DayToXml();
    EXPECT_EQ(rowsOf("ReportShiftPlace"),
              (TRows{{"2024-03-15", "480", "1019", "2", "A", kGroup, "12,5", "30", "2/3"}}));
}

TEST_F(ReportStylesheetTest, MinutesWithYesAndNo) {
    ReportNoteToo = true;
    ReportByMinutes_RunStart();
    ReportByMinutes_DayToXml();
    ASSERT_EQ(PageBrowserCnt, 1);
    ASSERT_TRUE(ReportStylesheetWrite("ReportByMinutes"));
    EXPECT_EQ(transform(ReportStylesheetPath("ReportByMinutes"), ReportByMinutesPagePath(1)),
              (TRows{{"2024-03-15", "8", "5", "2", "A", kGroup, "4", "ano", "ne", "nástroj"},
                     {"2024-03-15", "8", "9", "2", "A", kGroup, "0", "ne", "ano", ""}}));
}

TEST_F(ReportStylesheetTest, IdleAndTotalsWithTheirHeading) {
    RepWPlaceBreakTotalSum_DayToXml();
    RepWPlaceBreakTotalSum_TotalToXml();
    // With a single day the total repeats that day's figures, under "Celkem" and with "=" for the
    // group.
    EXPECT_EQ(rowsOf("RepWPlaceBreakTotalSum"),
              (TRows{{"2024-03-15", "A", "480", "1019", "2", kGroup, "12,5", "30", "2", "3", "-5"},
                     {"Celkem", "A", "480", "1019", "2", "=", "12,5", "30", "2", "3", "-5"}}));
}

}  // namespace
