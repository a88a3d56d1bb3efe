// The report type and its options: the comma lists of activity names, the pages and column
// previews of the types, and the keys written by "Uložit".
#include "reporting/reports/uExportSet.h"
#include "tests/reporting/reports/ReportsTestSupport.h"

using reptest::ReportsTest;

namespace {

// Checks the report options as plain functions and globals, without a window. SetUp keeps the
// current options and type, and TearDown puts them back, which matters because the saving test
// expects defaults in the file that other tests here switch off.
class ExportSetTest : public ReportsTest {
protected:
    void SetUp() override {
        ReportsTest::SetUp();
        saved_ = ReportOptionsNow();
        savedType_ = DaySet.ReportType;
        // ReportOptionsSave writes Tarvex.ini into this folder, in the last test and again in
        // TearDown.
        QDir().mkpath(CfgDirLo);
    }
    void TearDown() override {
        // Restores by saving, so the globals and the file are both set; it runs before the base
        // class takes its own state down.
        ReportOptionsSave(savedType_, saved_);
        ReportsTest::TearDown();
    }
    TReportOptions saved_;
    AnsiString savedType_;
};

TEST_F(ExportSetTest, NameListsDropBlanksAndEmptyParts) {
    struct Case {
        const char* text;
        std::vector<AnsiString> names;
    };
    const Case cases[] = {
        {"  Seřízení , ,   ,Oprava ,,", {"Seřízení", "Oprava"}},
        {"", {}},
        {"a,a", {"a", "a"}},
        {"jedna dvě", {"jedna dvě"}},
    };
    // Parts are trimmed and empty ones dropped, but a blank inside a name stays and a repeated
    // name is kept twice.
    for (const Case& c : cases) EXPECT_EQ(ParseNameList(c.text), c.names) << c.text;
}

TEST_F(ExportSetTest, EachTypeHasItsPageAndColumns) {
    struct Case {
        const char* type;
        int index, page;
    };
    // The index is the type's place in the list. Several types share page 1, and a type not in the
    // list gets index -1 with page 1 as well.
    const Case cases[] = {{"ReportBasic", 0, 5},          {"ReportShiftPlace", 1, 1},      {"ReportByMinutes", 2, 2},
                          {"RepWPlaceBreakTotalSum", 3, 1}, {"ReportByActivities", 4, 6},   {"ReportByPlaceAndActiv", 5, 1},
                          {"ReportBySummaryDetail", 6, 1}, {"ReportByIdentAndBreak", 7, 3}, {"ReportByIdentAndPlan", 8, 4},
                          {"ReportOld", -1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(ReportTypeIndex(c.type), c.index) << c.type;
        EXPECT_EQ(ReportOptionsPage(c.type), c.page) << c.type;
    }
    EXPECT_EQ(ReportColumnsPreview("ReportShiftPlace"),
              QString::fromUtf8("Datum - od, do, Směna, Jméno, Skupina, Cykly, Minuty, Alarmy"));
    // Without the sum option the two total columns are missing. A name in the first list gives one
    // column and a name in the second gives two, count and sum; this preview ends with a
    // separator, unlike the one above.
    ReportIdentSumCol = false;
    aIdentHedSum = {"Oprava"};
    aIdentHedCntSum = {"Porucha"};
    EXPECT_EQ(ReportColumnsPreview("ReportByIdentAndBreak"),
              QString::fromUtf8("Datum a čas, Směna, P.Pracoviště, P.Obsluha, P.Ident, P.Cykly, P.Výroba, P.Celkový čas, "
                                "S.Oprava Suma, S.Porucha Četnost, S.Porucha Suma, "));
    EXPECT_TRUE(ReportColumnsNote("ReportBasic").isEmpty());
    EXPECT_EQ(ReportColumnsNote("ReportByPlaceAndActiv"), QString::fromUtf8("P. = Práce, A. = Alarm, O. = Operátorský čas"));
}

TEST_F(ExportSetTest, TheBasicReportByHoursHasFilesOfItsOwn) {
    // The hour option changes the document as well as the stylesheets, so both have to be chosen
    // under the same setting.
    ReportBasicAfterHours = true;
    EXPECT_EQ(ReportTypeFiles("ReportBasic").Document, "DayHourSummary.xml");
    EXPECT_EQ(ReportTypeFiles("ReportBasic").CsvStylesheet, "DayHourSummaryCsv.xsl");
    ReportBasicAfterHours = false;
    EXPECT_EQ(ReportTypeFiles("ReportBasic").Stylesheet, "DaySummary.xsl");
    EXPECT_EQ(ReportTypeFiles("ReportByIdentAndPlan").CsvStylesheet, "ReportByIdentAndPlanCsv.xsl");
    EXPECT_TRUE(ReportTypeFiles("ReportOld").Document.isEmpty());
}

TEST_F(ExportSetTest, SavingWritesTheTypeAndOptionsInTheirOrder) {
    testsupport::writeBytes(CfgDirLo + "Tarvex.ini", "[Glob]\r\nColorMode=2\r\n");
    // Set before the options are read, so that the rejected text "abc" can be seen to leave 700
    // both in the global and in the file.
    ReportBroMaxLi = 700;
    TReportOptions o = ReportOptionsNow();
    o.BroMaxLi = "abc";
    // The file keeps this text exactly as typed, while the list in memory gets the two trimmed
    // names.
    o.IdentHedSum = " Oprava ,, Seřízení";
    o.NoteToo = true;
    ASSERT_TRUE(ReportOptionsSave("ReportByMinutes", o));
    EXPECT_EQ(ReportBroMaxLi, 700) << "no number: the old line count stays";
    EXPECT_EQ(DaySet.ReportType, "ReportByMinutes");
    EXPECT_EQ(aIdentHedSum.size(), 2u);
    // Compared byte by byte: the key that was there stays first, new keys follow in a fixed order,
    // lines end in CR LF and the text is in the program's code page.
    EXPECT_EQ(testsupport::readBytes(CfgDirLo + "Tarvex.ini"),
              testsupport::cp("[Glob]\r\nColorMode=2\r\nReportType=ReportByMinutes\r\nReportBroMaxLi=700\r\n"
                              "ReportNoteToo=1\r\nReportIdentHedSum= Oprava ,, Seřízení\r\nReportIdentHedCntSum=\r\n"
                              "ReportIdentSumCol=1\r\nReportParIndepWPlac=0\r\nReportAddColIdAct=0\r\n"
                              "ReportAddColParAct=0\r\nReportAddLiActTypeErr=0\r\nReportBasicAfterHours=1\r\n"
                              "ReportByActAddDuration=0\r\n"));
    // Saving succeeds even for an unknown type; only the type is replaced.
    ASSERT_TRUE(ReportOptionsSave("ReportNone", o));
    EXPECT_EQ(DaySet.ReportType, "ReportBasic") << "a value that names no type";
}

}  // namespace
