// The CSV export of a finished report, read back as a spreadsheet reads it: the rows equal the
// rows the report view shows, the per-minute pages under one heading line, windows-1250 and
// CR LF, a quote inside a value doubled, and a failed export leaving no file.
#include "common/uLanguage.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/views/uReportCsv.h"
#include "reporting/views/uReportView.h"
#include "tests/reporting/views/ReportFixtures.h"
#include "tests/support/CommonFixture.h"

#include <QDir>
#include <QFile>

namespace {

using namespace reportfix;

// The tests set the report globals, write the XML document the chosen report type reads into
// CfgDirLo, run ExportReportToCsv on out_ and turn the resulting bytes back into rows with
// parseCsv. Type and options travel through globals and not through arguments, so the fixture
// keeps the values it found and puts them back afterwards. Alerts also gather in shared state,
// which AlertsFlush both returns and empties, so a test that judges them has to start from an
// empty list. Parsed rows check the content, while the raw bytes check what parsing would hide,
// such as line ends and doubled quotes.
class CsvExportTest : public testsupport::CommonFolderTest {
protected:
    // The options are saved before a test body changes them, and the alerts are flushed so that
    // messages of an earlier test are not counted here. The export's target folder is not created
    // by the fixture.
    void SetUp() override {
        CommonFolderTest::SetUp();
        QDir().mkpath(CfgDirLo + "ReportByMinutes");
        saved_ = DaySet.ReportType;
        savedHours_ = ReportBasicAfterHours, savedNote_ = ReportNoteToo, savedDuration_ = ReportByActAddDuration;
        AlertsFlush();
        out_ = CfgDirLo + "export/r.csv";
    }
    // The globals go back before the base class takes its folder down, and the flush keeps this
    // test's alerts out of the next one.
    void TearDown() override {
        DaySet.ReportType = saved_;
        ReportBasicAfterHours = savedHours_, ReportNoteToo = savedNote_, ReportByActAddDuration = savedDuration_;
        AlertsFlush();
        CommonFolderTest::TearDown();
    }
    std::string exported() {
        QFile f(out_);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<none>");
    }
    AnsiString saved_;
    bool savedHours_ = false, savedNote_ = false, savedDuration_ = false;
    QString out_;
};

// For each report type a small document as its writer gives it, and the rows its CSV gives.
TEST_F(CsvExportTest, EveryTypeGivesTheRowsOfItsReport) {
    // The name holds both characters that matter to a CSV reader, the quote and the semicolon. It
    // has to come back as one cell, neither split at the semicolon nor cut at the quote.
    const QString u1 = QString::fromUtf8("Řezačka \"A\"; 2");
    // The field hours goes into ReportBasicAfterHours, file is the document name the type must
    // resolve to, body is the XML placed inside the document, and expected starts with the heading
    // row.
    struct TCase {
        const char* type;
        bool hours;
        const char* file;
        const char* body;
        TReportRows expected;
    };
    // Values of outer elements are repeated on the rows below them: in the hourly case the shift
    // "-" comes from the filter and the day and hours from the date element, though the row itself
    // is a place. RepWPlaceBreakTotalSum passes its period through as minutes, 360 and 839, where
    // other types carry clock times. In ReportBySummaryDetail an empty row closes the filter block
    // after "Do" and another closes each place block, so the last expected row is empty too.
    const std::vector<TCase> cases = {
        {"ReportBasic", false, "DaySummary.xml", kBasicBody, basicRows()},
        {"ReportBasic", true, "DayHourSummary.xml",
         "<filter from=\"0\" to=\"1439\" shift=\"-\"/><date day=\"2024-03-13\" from=\"06:00\" to=\"06:59\">"
         "<place Name=\"Lis 1\" Group=\"G\" Count=\"4\" MinOn=\"00:30\" Alarm=\"1\"/></date>",
         {{"Datum", "od", "do", QString::fromUtf8("Směna"), QString::fromUtf8("Jméno"), "Skupina", "Cykly", "Minuty", "Alarmy"},
          {"2024-03-13", "06:00", "06:59", "-", "Lis 1", "G", "4", "00:30", "1"}}},
        {"ReportShiftPlace", false, "ReportShiftPlace.xml",
         "<date-filter day=\"2024-03-13\" from=\"00:00\" to=\"07:59\" shift=\"1\">"
         "<place Name=\"Řezačka &quot;A&quot;; 2\" Group=\"G\" Count=\"4\" MinOn=\"00:30\" Alarm=\"0\"/></date-filter>",
         {{"Datum", "od", "do", QString::fromUtf8("Směna"), QString::fromUtf8("Jméno"), "Skupina", "Cykly", "Minuty", "Alarmy"},
          {"2024-03-13", "00:00", "07:59", "1", u1, "G", "4", "00:30", "0"}}},
        {"RepWPlaceBreakTotalSum", false, "RepWPlaceBreakTotalSum.xml",
         "<filter from=\"360\" to=\"839\" shift=\"1\"/><date day=\"2024-03-13\"><place Name=\"Lis 1\" Group=\"G\" "
         "Count=\"9\" MinOn=\"01:00\" AlarmCnt=\"2\" AlarmStt=\"00:05\" MinOff=\"00:10\"/></date>",
         {{"Datum", QString::fromUtf8("Jméno"), "od", "do", QString::fromUtf8("Směna"), "Skupina", "P.Cykly", "P.Minuty",
           QString::fromUtf8("A.Počet"), "A.Minuty", "Prostoje"},
          {"2024-03-13", "Lis 1", "360", "839", "1", "G", "9", "01:00", "2", "00:05", "00:10"}}},
        {"ReportByActivities", false, "ReportByActivities.xml",
         "<date-filter day=\"2024-03-13\"><activity Name=\"Seřízení\"><from-to place=\"Lis 1\" from=\"06:00\" "
         "to=\"06:30\" Count=\"0\" MinOn=\"00:00\" AlarmCnt=\"0\" AlarmStt=\"00:00\" OpSum=\"00:30\" OpIns=\"00:10\" "
         "OpUse=\"33\"/></activity></date-filter>",
         {{"Den", "Aktivita", QString::fromUtf8("Pracoviště"), "od", "do", "P.Cykly", "P.Minuty", QString::fromUtf8("A.Počet"),
           "A.Minuty", "O.Celkem", QString::fromUtf8("O.zakládání"), QString::fromUtf8("O.využití %")},
          {"2024-03-13", QString::fromUtf8("Seřízení"), "Lis 1", "06:00", "06:30", "0", "00:00", "0", "00:00", "00:30",
           "00:10", "33"}}},
        {"ReportByPlaceAndActiv", false, "ReportByPlaceAndActiv.xml",
         "<date-filter day=\"2024-03-13\"><place Name=\"Lis 1\"><activity Name=\"Porucha\"><from-to from=\"07:00\" "
         "to=\"07:20\" Count=\"1\" MinOn=\"00:02\" AlarmCnt=\"1\" AlarmStt=\"00:20\" OpSum=\"00:20\" OpIns=\"00:00\" "
         "OpUse=\"0\"/></activity></place></date-filter>",
         {{"Den", QString::fromUtf8("Pracoviště"), "Aktivita", "od", "do", "P.Cykly", "P.Minuty", QString::fromUtf8("A.Počet"),
           "A.Minuty", "O.Celkem", QString::fromUtf8("O.zakládání"), QString::fromUtf8("O.využití %")},
          {"2024-03-13", "Lis 1", "Porucha", "07:00", "07:20", "1", "00:02", "1", "00:20", "00:20", "00:00", "0"}}},
        {"ReportBySummaryDetail", false, "ReportBySummaryDetail.xml",
         "<filter from=\"0\"><Item Name=\"Od\" Value=\"13.3.2024\" Unit=\"\"/><Item Name=\"Do\" Value=\"14.3.2024\" "
         "Unit=\"\"/></filter><place Name=\"Lis 1\"><Item Name=\"Cykly\" Value=\"120\" Unit=\"ks\"/></place>"
         "<place Name=\"Lis 2\"><Item Name=\"Cykly\" Value=\"3\" Unit=\"ks\"/></place>",
         {{QString::fromUtf8("Název"), "Hodnota", "Jednotka"},
          {"Od", "13.3.2024", ""},
          {"Do", "14.3.2024", ""},
          {},
          {"Cykly", "120", "ks"},
          {},
          {"Cykly", "3", "ks"},
          {}}},
    };
    // The options are set anew for each case, so no case depends on what the one before it left
    // behind.
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.hours ? " by hours" : ""));
        DaySet.ReportType = c.type;
        ReportBasicAfterHours = c.hours;
        ReportByActAddDuration = false;
        // The options must be set before this call: ReportBasic resolves to DaySummary.xml with
        // ReportBasicAfterHours off and to DayHourSummary.xml with it on.
        const TReportFiles files = ReportTypeFiles(c.type);
        // This stops the test before a document is written under a name the export would not read,
        // which would otherwise show up as a less clear failure further down.
        ASSERT_EQ(files.Document, c.file);
        testsupport::writeBytes(CfgDirLo + c.file, document(files.Stylesheet.toUtf8().constData(), c.body));
        ASSERT_TRUE(ExportReportToCsv(out_)) << AlertsFlush().alerts;
        const std::string bytes = exported();
        EXPECT_EQ(parseCsv(bytes), c.expected);
        // The first LF must directly follow the first CR: for "a\r\nb" the LF is at 2 and the pair
        // at 1, and 1 + 1 = 2. With no line end at all the left side is npos and the right side
        // wraps to 0, so that fails as well.
        EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1) << "CR LF line ends";
        // The check above covers the first line end, and this walk covers the later ones, so a
        // bare LF in the middle of the file is found too.
        for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
            EXPECT_EQ(bytes[at - 1], '\r');
    }
}

// The basic report's CSV and its view hold the same rows, byte for byte in windows-1250.
TEST_F(CsvExportTest, TheCsvHoldsTheRowsTheViewShows) {
    // The type and the hours option together choose DaySummary.xml, the document that is then read
    // by both the export and the view's transformation.
    DaySet.ReportType = "ReportBasic";
    ReportBasicAfterHours = false;
    writeBasic(CfgDirLo);
    ASSERT_TRUE(ExportReportToCsv(out_));
    const std::string bytes = exported();
    // The expected rows come from ReportTransform on the same document and not from a list written
    // by hand, so a change made to one of the two outputs alone fails here.
    EXPECT_EQ(parseCsv(bytes), ReportTransform(CfgDirLo + "DaySummary.xml").Rows);
    // The raw bytes are searched because parseCsv already undoes the quoting: the name must stand
    // in quotes, with the quotes around A doubled and the semicolon left inside the cell.
    EXPECT_NE(bytes.find(cp("\"Řezačka \"\"A\"\"; 2\";\"Dílna\"")), std::string::npos) << bytes;
}

// One set of page files serves two exports: first all three pages without notes, then the same
// folder with notes on and the second page removed.
TEST_F(CsvExportTest, ThePerMinutePagesAreJoinedUnderOneHeading) {
    DaySet.ReportType = "ReportByMinutes";
    // A page holds a single minute, so one page gives one row. The note is always in the document,
    // which leaves the option alone to decide whether its column appears.
    auto page = [](const char* hour, const char* minute, const char* stat) {
        return document("ReportByMinutes.xsl",
                        (std::string("<filter from=\"0\" to=\"1439\" shift=\"-\"/><place Name=\"Lis 1\" Group=\"G\">"
                                     "<date day=\"2024-03-13\"><Time Hour=\"") +
                         hour + "\"><Time Min=\"" + minute + "\" Count=\"2\" Stat=\"" + stat +
                         "\" Alarm=\"0\" Note=\"pozn.\"/></Time></date></place>")
                            .c_str());
    };
    const QString dir = CfgDirLo + "ReportByMinutes/";
    // The page number is the file name, six digits counted from 1. The minutes 0, 1 and 2 follow
    // the pages, so the order of the rows shows the order in which the pages were joined.
    testsupport::writeBytes(dir + "000001.xml", page("6", "0", "1"));
    testsupport::writeBytes(dir + "000002.xml", page("6", "1", "0"));
    testsupport::writeBytes(dir + "000003.xml", page("6", "2", "1"));
    const std::vector<QString> head{"Datum", "Hodina", "Minuta", QString::fromUtf8("Směna"), QString::fromUtf8("Jméno"),
                                    "Skupina", "Cykly", "Pracuje se", "Alarmy"};
    // The flags are written as words: Stat 1 gives "ano" and Stat 0 gives "ne" in the working
    // column, and Alarm 0 gives the closing "ne".
    auto row = [](const char* minute, const char* working) {
        return std::vector<QString>{"2024-03-13", "6", minute, "-", "Lis 1", "G", "2", working, "ne"};
    };
    // A separator after the last cell reads back as one more, empty cell: "a;b;" gives a, b and an
    // empty text. The expected rows need that cell to compare equal.
    auto withEmptyLast = [](std::vector<QString> r) {  // every cell of this report ends with ';'
        r.push_back("");
        return r;
    };
    ReportNoteToo = false;
    std::vector<int> pages;
    // The callback gets the number of the page being handled, counted from 1, so three pages must
    // report 1, 2, 3 with none repeated or skipped.
    ASSERT_TRUE(ExportReportToCsv(out_, [&](int p) { pages.push_back(p); }));
    EXPECT_EQ(parseCsv(exported()), (TReportRows{withEmptyLast(head), withEmptyLast(row("0", "ano")),
                                                 withEmptyLast(row("1", "ne")), withEmptyLast(row("2", "ano"))}));
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3}));

    // The note column switched on: the stylesheet follows the option.
    ReportNoteToo = true;
    // 000003.xml is still in the folder, so the single data row expected below shows that the
    // export stops at the gap and does not go on to later numbers.
    QFile::remove(dir + "000002.xml");  // a missing page ends the pages
    ASSERT_TRUE(ExportReportToCsv(out_));
    auto h = head;
    h.push_back(QString::fromUtf8("Poznámky"));
    auto r = row("0", "ano");
    r.push_back("pozn.");
    EXPECT_EQ(parseCsv(exported()), (TReportRows{withEmptyLast(h), withEmptyLast(r)}));
}

// Both cases fail for want of a usable document, but a missing report is silent and a broken one
// raises an alert. The last part fails on the target instead.
TEST_F(CsvExportTest, AFailedExportLeavesNoFileAndSaysWhy) {
    DaySet.ReportType = "ReportBasic";
    ReportBasicAfterHours = false;
    struct TCase {
        const char* what;
        const char* document;  // nullptr: none
        bool alert;
    } const cases[] = {
        {"no report", nullptr, false},
        {"a broken report", "<root", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // An older export is put in place first; without it the check that no file exists would
        // also pass if the export never touched the target.
        testsupport::writeBytes(out_, "old");
        // The document is removed in each round, so the first case really has none and the second
        // has just the broken one written next.
        QFile::remove(CfgDirLo + "DaySummary.xml");
        if (c.document) testsupport::writeBytes(CfgDirLo + "DaySummary.xml", c.document);
        EXPECT_FALSE(ExportReportToCsv(out_));
        EXPECT_FALSE(QFile::exists(out_)) << "an old export does not stay as if it were this one";
        // The flush also empties the list, so an alert of this round cannot count for the next
        // round or for the target check after the loop.
        EXPECT_EQ(!AlertsFlush().alerts.empty(), c.alert);
        EXPECT_TRUE(QDir(CfgDirLo + "export").entryList(QDir::Files).isEmpty()) << "no temporary file stays";
    }
    // A target that cannot be deleted (a folder of that name).
    writeBasic(CfgDirLo);
    // The document is valid now and out_ is a folder, so the failure can come from the target
    // alone. This works because the rounds above left no file of that name.
    QDir().mkpath(out_);
    EXPECT_FALSE(ExportReportToCsv(out_));
    EXPECT_NE(AlertsFlush().alerts.find("Nelze smazat"), AnsiString::npos);
}

// Headings come from the user's language file: a text with quotes or markup stays a heading.
TEST_F(CsvExportTest, ALanguageTextIsAHeadingNotMarkup) {
    const QString dir = AppExeFolder + "/";  // where the program looks for its language files
    testsupport::writeBytes(dir + "Lng.Test.xml",
                            "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<language name=\"T\"><const>"
                            "<Cykly text=\"Ks &quot;&lt;/xsl:text&gt;&lt;xsl:value-of select='document(1)'/&gt;&amp;\"/>"
                            "</const></language>");
    TLanguage lng;
    lng.LoadLngFile("Lng.Test.xml");
    // The old pointer is kept because the global is about to point at a local object that ends
    // with this test.
    TLanguage* saved = Language;
    Language = &lng;
    DaySet.ReportType = "ReportBasic";
    ReportBasicAfterHours = false;
    writeBasic(CfgDirLo);
    const bool ok = ExportReportToCsv(out_);
    // The pointer is restored before the assertion: a failed ASSERT_TRUE leaves the function at
    // once, and Language would then point at a destroyed object.
    Language = saved;
    ASSERT_TRUE(ok) << AlertsFlush().alerts;
    const TReportRows rows = parseCsv(exported());
    ASSERT_EQ(rows.size(), 4u);
    // Column 6 is the heading whose key is Cykly. The entities in the language file decode to a
    // quote, tags and an ampersand, and all of it must arrive as plain text, with the xsl:value-of
    // neither run nor dropped.
    EXPECT_EQ(rows[0][6], "Ks \"</xsl:text><xsl:value-of select='document(1)'/>&");
    // The data below the heading stays in its column, so the odd text has not broken the
    // stylesheet or shifted the cells.
    EXPECT_EQ(rows[1][6], "120");
}

// No document is prepared here: the type itself must be turned down, with false as the result and
// nothing created at the target.
TEST_F(CsvExportTest, NoCsvForAValueThatNamesNoType) {
    DaySet.ReportType = "ReportByNothing";
    EXPECT_FALSE(ExportReportToCsv(out_));
    EXPECT_FALSE(QFile::exists(out_));
}

}  // namespace
