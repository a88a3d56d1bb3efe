// The summary-detail report as the user gets it: the written document shown through its fixed
// page (the period's lines, one table per selected workplace) and exported through the CSV
// stylesheet (the period's items, then each workplace's, an empty line after each group).
#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/data/uWebGlob.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportWriters.h"
#include "reporting/views/uReportCsv.h"
#include "reporting/views/uReportView.h"
#include "tests/support/CommonFixture.h"
#include "tests/support/Utf8Text.h"

#include <QFile>

namespace {


// Builds a period total by hand in the global day model, writes the report from it and checks the
// same figures in the transformed page and in the CSV file. The days must be added before the XML
// is written, and the XML must exist before either output is made. One list of expected rows
// serves both outputs, so they are held to the same texts. Filter, day model and report type are
// globals, which the fixture resets or restores around the test.
class SumDetailReportTest : public testsupport::CommonFolderTest {
protected:
    void SetUp() override {
        CommonFolderTest::SetUp();
        DayModelReset();
        FilterReset();
        // Taken before the type is overwritten, since TearDown restores the global from it.
        savedType_ = DaySet.ReportType;
        DaySet.ReportType = "ReportBySummaryDetail";
        AlertsFlush();
    }
    void TearDown() override {
        DaySet.ReportType = savedType_;
        DayModelReset();
        FilterReset();
        AlertsFlush();
        CommonFolderTest::TearDown();
    }
    AnsiString savedType_;
};

// Two days of the same figures for two selected workplaces and one not selected, one morning
// window of 8 hours.
TEST_F(SumDetailReportTest, TheViewAndTheCsvShowTheWrittenFigures) {
    SelPlaceList = {{"Lis A", "1"}, {"Lis B", "1"}, {"Pila", "0"}};
    // The record of the unselected workplace lies between the two selected ones, so skipping it
    // must not end the list early.
    for (const char* name : {"Lis A", "Pila", "Lis B"}) {
        TTvk_E_valDayRec e;
        e.E_TvkName = name, e.E_GroupName = "G";
        e.E_In1CntSumR = 10.4, e.E_In2StatSum = 45, e.E_In3AlarmCnt = 2, e.E_In3AlarmStt = 3;
        e.E_InXConOkSum = 60, e.E_InXErrorSum = 4;
        aTvk_Eval.push_back(e);
    }
    lstDayList1.Items = {"Log240316.tvkd"};
    lstDayList1.ItemIndex = 0;
    FtrDayMode = 1;
    // Minutes of the day with an inclusive end: 839 - 360 + 1 = 480 minutes, shown as 8:00.
    FtrMinFrom = 360, FtrMinTo = 839;
    // The same evaluation is added twice in place of two loaded days, so the sums double: 10.4
    // becomes 20.8 and 45 minutes become 90.
    TvkTotSum_AddDay();
    TvkTotSum_AddDay();
    ASSERT_TRUE(ReportStylesheetWrite("ReportBySummaryDetail"));
    ReportBySummaryDetail_ToXml();

    // 120 monitored minutes are 2:00 and 90 worked ones 1:30. The rates are 20.8 / 8 = 2.60 over
    // the window and 20.8 / 1.5 = 13.87 over the worked time; 90 of 120 minutes is 75 %, or 45 in
    // an hour.
    const std::vector<std::vector<QString>> placeA = {
        {U("Název pracoviště :"), "Lis A", "-"},
        {U("Název skupiny :"), "G", "-"},
        {U("Celková délka sledování :"), "2:00", "hod:min"},
        {U("Celková délka neůspěšných pokusů o sledování :"), "0:08", "hod:min"},
        {U("Celkový počet za celé vybrané období :"), "20,8", "-"},
        {U("Průměrný počet za celý čas sledování :"), "2,60", "ks/hod."},
        {U("Průměrný počet za čistý čas práce :"), "13,87", "ks/hod."},
        {U("Skutečný odpracovaný čas :"), "1:30", "hod:min"},
        {U("Průměrně odpracováno minut za hodinu"), "45", "-"},
        {U("Odpracovaný čas / Délka sledování :"), "75", "%"},
        {U("Počet alarmů :"), "4", "-"},
        {U("Délka alarmového stavu :"), "6", "-"},
    };
    const TReportResult view = ReportTransform(CfgDirLo + "ReportBySummaryDetail.xml");
    ASSERT_TRUE(view.Ok) << view.Error.toStdString();
    TReportRows table{{U("Název"), "Hodnota", "Jednotka"}};
    table.insert(table.end(), placeA.begin(), placeA.end());
    EXPECT_EQ(view.Rows, table) << "the first workplace's table";
    // Runs of white space are folded, so the checks do not depend on the page's layout.
    const QString text = view.Text.simplified();
    for (const QString& line : {U("Sestava souhrnných detailů po pracovištích - za vybrané období"),
                                U("Datum a čas - Od : 16.03.2024 6:00:00"), U("Datum a čas - Do : 16.03.2024 13:59:00"),
                                U("Délka vybraného období : 8:00")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << text.toStdString();
    EXPECT_TRUE(text.contains(U("Název pracoviště :Lis B"))) << "the second workplace's table";
    EXPECT_FALSE(text.contains("Pila")) << "not selected";

    // The CSV: the period's items without unit, then each workplace's, each group ended by an
    // empty line.
    const QString out = CfgDirLo + "export/r.csv";
    ASSERT_TRUE(ExportReportToCsv(out)) << AlertsFlush().alerts;
    // An empty inner list becomes a bare line end, an empty string a quoted empty cell, as for the
    // missing unit here.
    std::vector<std::vector<QString>> rows = {{U("Název"), "Hodnota", "Jednotka"},
                                              {U("Datum a čas - Od :"), "16.03.2024 6:00:00", ""},
                                              {U("Datum a čas - Do :"), "16.03.2024 13:59:00", ""},
                                              {U("Délka vybraného období :"), "8:00", ""},
                                              {}};
    rows.insert(rows.end(), placeA.begin(), placeA.end());
    rows.push_back({});
    // Copied by value: both workplaces have the same figures, so just the name is exchanged.
    for (auto r : placeA) {
        if (r[1] == "Lis A") r[1] = "Lis B";
        rows.push_back(r);
    }
    rows.push_back({});
    QString expected;
    for (const auto& r : rows) {
        QStringList cells;
        for (const QString& c : r) cells << "\"" + c + "\"";
        expected += cells.join(';') + "\r\n";
    }
    // Opened without text mode so that the CR LF pairs reach the comparison.
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(plat::AnsiToWide(f.readAll().toStdString()), expected);
}

}  // namespace
