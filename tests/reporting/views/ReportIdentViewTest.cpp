// The Ident reports as the user sees them: the document of a real run through its stylesheet in
// the report view and in a real browser, and through its CSV stylesheet into a file read back as
// a spreadsheet reads it. All give the document's rows; the headings carry the break
// activities' names, also one that holds quotes, markup, ";" and a control character.
#include "reporting/views/uReportCsv.h"
#include "reporting/views/uReportView.h"
#include "tests/reporting/reports/IdentReportRunSupport.h"
#include "tests/reporting/views/BrowserRows.h"
#include "tests/reporting/views/ReportFixtures.h"

#include <QFile>
#include <QFileInfo>

namespace {

using reptest::TAttrs;

// Rows as lines of cells joined by " | ", readable in a failure message.
std::vector<std::string> lines(const std::vector<std::vector<QString>>& rows, size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < rows.size(); ++i)
        out.push_back(QStringList(rows[i].begin(), rows[i].end()).join(" | ").toStdString());
    return out;
}
std::string line(const QStringList& cells) { return cells.join(" | ").toStdString(); }

class ReportIdentViewTest : public reptest::IdentReportRunTest {};

TEST_F(ReportIdentViewTest, TheViewAndTheCsvShowTheDocumentsRows) {
    identDay("Log240314.tvkd", 8, 16, 31);
    const AnsiString odd = AnU8("Oběd\x01\"A\"; <1>");
    aIdentHedSum = {Pause(), odd};
    const QString u = QString::fromUtf8("Oběd \"A\"; <1>"), pause = Wi(Pause()), cleaning = Wi(Cleaning());
    const QStringList first = {QString::fromUtf8("Datum a čas"), QString::fromUtf8("Směna"), QString::fromUtf8("Pracoviště"),
                               "Obsluha", "Ident", "Cykly", QString::fromUtf8("Výroba"), QString::fromUtf8("Celkový čas")};
    struct TCase {
        const char* type;
        bool sumCol, par;
        QStringList headings;  // after the first eight, in the view (a line break between the words)
        QStringList csvHeadings;
        QStringList attrs;  // the row attributes from the operator on
    };
    const TCase cases[] = {
        {"ReportByIdentAndBreak", true, false,
         {"CelkemČetnost", "CelkemSuma", pause + "Suma", u + "Suma", cleaning + QString::fromUtf8("Četnost"),
          cleaning + "Suma"},
         {QString::fromUtf8("Celkem Četnost"), "Celkem Suma", pause + " Suma", u + " Suma",
          cleaning + QString::fromUtf8(" Četnost"), cleaning + " Suma"},
         {"man", "ident", "cnt", "wrk", "len", "break-cnt", "break-len", pause + "-len",
          QString::fromUtf8("Oběd_x0001__x0022_A_x0022__x003B__x0020__x003C_1_x003E_-len"), cleaning + "-cnt",
          cleaning + "-len"}},
        {"ReportByIdentAndBreak", false, false, {pause + "Suma", u + "Suma", cleaning + QString::fromUtf8("Četnost"),
          cleaning + "Suma"},
         {pause + " Suma", u + " Suma", cleaning + QString::fromUtf8(" Četnost"), cleaning + " Suma"},
         {"man", "ident", "cnt", "wrk", "len", pause + "-len", QString(), cleaning + "-cnt", cleaning + "-len"}},
        {"ReportByIdentAndPlan", true, true, {QString::fromUtf8("Plán"), QString::fromUtf8("ID operátora"),
          QString::fromUtf8("ID souběhu")},
         {QString::fromUtf8("Plán"), QString::fromUtf8("ID operátora"), QString::fromUtf8("ID souběhu")},
         {"oper", "ident", "cnt", "wrk", "len", "plan", "OperID", "ParOperID"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.sumCol ? "" : " without break totals"));
        ReportIdentSumCol = c.sumCol;
        ReportParIndepWPlac = ReportAddColIdAct = ReportAddColParAct = c.par;
        runReport(c.type, "Log240314.tvkd", "Log240314.tvkd");
        const auto docRows = reptest::IdentDocRows(docOf(c.type));
        ASSERT_GT(docRows.size(), 5u);
        std::vector<std::vector<QString>> want;
        for (const auto& r : docRows) {
            std::vector<QString> cells = {r.at["from"], r.shift, r.place};
            for (const QString& a : c.attrs) cells.push_back(a.isEmpty() ? QString() : r.at.value(a));
            want.push_back(cells);
        }
        const TReportResult view = ReportTransform(docOf(c.type));
        ASSERT_TRUE(view.Ok) << view.Error.toStdString();
        // The header row holds the title row and, in the break report, the group row.
        std::vector<std::string> head = {"", QString::fromUtf8(kReportTypes[ReportTypeIndex(c.type)].Caption).toStdString()};
        if (std::string(c.type) == "ReportByIdentAndBreak") head.push_back(QString::fromUtf8("- | Práce | Prostoje").toStdString());
        head.push_back(line(first + c.headings));
        const std::vector<std::string> shown = lines(view.Rows);
        ASSERT_GT(shown.size(), head.size());
        EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + static_cast<long>(head.size())), head);
        EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<long>(head.size()), shown.end()), lines(want));
        // A real browser shows the same table, where one is installed.
        if (QFileInfo(reportfix::kChromium).isExecutable()) {
            EXPECT_EQ(lines(reportfix::browserRows(docOf(c.type), tmp_.path() + "browser")), shown);
        }

        const QString out = CfgDirLo + "export/ident.csv";
        ASSERT_TRUE(ExportReportToCsv(out)) << AlertsFlush().alerts;
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const auto csv = reportfix::parseCsv(f.readAll().toStdString());
        ASSERT_FALSE(csv.empty());
        EXPECT_EQ(lines(csv, 0).front(), line(first + c.csvHeadings));
        EXPECT_EQ(lines(csv, 1), lines(want));
    }
}

}  // namespace
