// Cost of showing a finished report in the report window: the document through its stylesheet,
// the page laid out in the window's browser and its table read back, for reports of 1,000,
// 10,000 and 100,000 rows, beside the stylesheet transform of the same document alone (libxslt,
// nothing kept); and "Připravit data", the table of 10,000 rows read into the chart's data
// table. The documents are written in the reports' own form (windows-1250, a stylesheet beside).
#include "reporting/app/ufWebBroView.h"
#include "reporting/views/uReportWebBro.h"
#include "reporting/data/uSumArrMon.h"

#include "BenchFolders.h"
#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <cstdio>
#include <string>

namespace {

// Main writes one document and registers one pair of benchmarks for each size here. BM_PrepData's
// 10000 and the growth lines at the end of main repeat these numbers by hand, so a changed size
// has to be changed there too.
const int kRows[] = {1000, 10000, 100000};

QString docPath(int rows) { return BenchScratchDir().path() + QString("/Report%1.xml").arg(rows); }
QString xslPath() { return BenchScratchDir().path() + "/Report.xsl"; }

void writeFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes.data(), qint64(bytes.size()));
}

// A title row, the headings and one row per record, eight columns as the basic report has.
void writeReport(int rows) {
    // The href is relative, so the stylesheet is found only while docPath and xslPath share one
    // folder and the name Report.xsl.
    std::string x = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                    "<?xml-stylesheet type=\"text/xsl\" href=\"Report.xsl\"?>\r\n<report>\r\n";
    for (int i = 0; i < rows; ++i) {
        const std::string n = std::to_string(i);
        // Values cycle with i but stay plausible: the day runs from 10 to 29, always two digits,
        // and MinOn and MinOff add up to 60 (i = 75 gives 14 and 46). The string is split after
        // \xF8 because the following "e" is a hex digit and would be taken into the escape.
        x += "\t<place day=\"2024-03-" + std::to_string(10 + i % 20) + "\" Name=\"Lis " + std::to_string(i % 50) +
             " \xF8" "eza\xE8ka\" From=\"" + std::to_string(i % 24) + ":00\" To=\"" + std::to_string(i % 24) +
             ":59\" Count=\"" + std::to_string(i % 997) + "\" MinOn=\"" + std::to_string(i % 61) + "\" MinOff=\"" +
             std::to_string(60 - i % 61) + "\" Alarm=\"" + std::to_string(i % 3) + "\"/>\r\n";
    }
    x += "</report>\r\n";
    writeFile(docPath(rows), x);
}

void writeStylesheet() {
    // The bytes above 0x7F are windows-1250, matching the declared encoding. The page gets two
    // rows more than the document has records, the title and the headings: 1000 places give 1002
    // rows.
    writeFile(xslPath(),
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
              "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\r\n"
              "<xsl:output method=\"html\" encoding=\"windows-1250\"/>\r\n"
              "<xsl:template match=\"/\"><html><body><table border=\"1\">\r\n"
              "<tr><th colspan=\"8\">Z\xE1kladn\xED univerz\xE1ln\xED sestava</th></tr>\r\n"
              "<tr><th>Datum</th><th>Jm\xE9no</th><th>Od</th><th>Do</th><th>Cykly</th><th>Minuty</th><th>Minuty</th>"
              "<th>Alarmy</th></tr>\r\n"
              "<xsl:for-each select=\"report/place\"><tr><td><xsl:value-of select=\"@day\"/></td>"
              "<td><xsl:value-of select=\"@Name\"/></td><td><xsl:value-of select=\"@From\"/></td>"
              "<td><xsl:value-of select=\"@To\"/></td><td><xsl:value-of select=\"@Count\"/></td>"
              "<td><xsl:value-of select=\"@MinOn\"/></td><td><xsl:value-of select=\"@MinOff\"/></td>"
              "<td><xsl:value-of select=\"@Alarm\"/></td></tr></xsl:for-each>\r\n"
              "</table></body></html></xsl:template>\r\n</xsl:stylesheet>\r\n");
}

// Borrowed pointer to the view that lives in main; it is set before the benchmarks run, and the
// view outlives them.
TWebBroView* gView = nullptr;

void BM_ReportShow(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QString url = QUrl::fromLocalFile(docPath(rows)).toString();
    TReportWebBro window;
    size_t lines = 0;
    for (auto _ : state) {
        gView->Navigate(url);
        // The page as the browser lays it out at the window's width.
        QTextDocument* doc = gView->Browser()->document();
        // The width equals the one main gives the view. Asking for the document size then makes Qt
        // finish the whole layout, which it may otherwise do in pieces later, outside the measured
        // time.
        doc->setTextWidth(900);
        benchmark::DoNotOptimize(doc->documentLayout()->documentSize());
        if (!gView->Shown()) state.SkipWithError("the report was not shown");
        else lines = gView->Shown()->Rows.size();
        // Leaving the report is part of the measured time; it lets each round start from the blank
        // page instead of from the report just shown.
        gView->Navigate("about:blank");
    }
    state.SetLabel(std::to_string(lines) + " table rows");
}

void BM_XsltOnly(benchmark::State& state) {
    const int rows = int(state.range(0));
    const QByteArray doc = QFile::encodeName(docPath(rows));
    // Parsed once, before the timing, so a round covers reading the document, transforming it and
    // writing the HTML, but not compiling the stylesheet.
    xsltStylesheetPtr style = xsltParseStylesheetFile(reinterpret_cast<const xmlChar*>(QFile::encodeName(xslPath()).constData()));
    for (auto _ : state) {
        xmlDocPtr in = xmlReadFile(doc.constData(), nullptr, XML_PARSE_NONET);
        xmlDocPtr out = xsltApplyStylesheet(style, in, nullptr);
        xmlChar* html = nullptr;
        int size = 0;
        xsltSaveResultToString(&html, &size, out, style);
        benchmark::DoNotOptimize(size);
        // The text and both documents belong to this round and are released in it; otherwise the
        // 100,000-row case would pile them up over the rounds.
        xmlFree(html);
        xmlFreeDoc(out);
        xmlFreeDoc(in);
    }
    xsltFreeStylesheet(style);
}

void BM_PrepData(benchmark::State& state) {
    const int rows = int(state.range(0));
    // The transform runs once, outside the measured time. PrepDataProc gets a pointer to its rows,
    // so r has to stay alive through the loop.
    const TReportResult r = ReportTransform(docPath(rows));
    DaySet.ReportType = "ReportBasic";
    TReportWebBro window;
    window.S.HedLine = 1;
    QString err;
    for (auto _ : state) err = window.PrepDataProc(&r.Rows);
    // Looked at only after the loop, which keeps the check out of the timing; err then holds the
    // message of the last round.
    if (!err.isEmpty()) state.SkipWithError(err.toUtf8().constData());
    state.SetLabel(std::to_string(window.S.Tab.Lines.size()) + " lines");
}

void printRatio(const RatioReporter& rep, int rows) {
    const std::string n = std::to_string(rows);
    double s, f;
    // The names are put together as main registers them, for example BM_ReportShow_1000. Without a
    // pair nothing is printed. The times are in seconds, hence the 1e3: 0.045 and 0.030 print as
    // 45.0 ms, 30.0 ms and ratio 1.50.
    if (!rep.pair(("BM_ReportShow_" + n).c_str(), ("BM_XsltOnly_" + n).c_str(), s, f)) return;
    std::printf("%6d rows: shown and read %.1f ms, transform alone %.1f ms, ratio %.2f\n", rows, s * 1e3, f * 1e3, s / f);
}

void printGrowth(const RatioReporter& rep, const char* bench, int small, int large) {
    const std::string a = std::string(bench) + "_" + std::to_string(small);
    const std::string b = std::string(bench) + "_" + std::to_string(large);
    double s, l;
    // The larger size goes in as the slow side. With 20 ms for 1000 rows and 240 ms for 10000 the
    // line shows x12.00 beside linear x10. That linear figure is an integer division, so it is
    // exact only when large is a multiple of small.
    if (!rep.pair(b.c_str(), a.c_str(), l, s)) return;
    std::printf("%s %d -> %d rows: x%.2f (linear: x%d)\n", bench, small, large, l / s, large / small);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform when constructed. A value already
    // set in the environment wins, so the run can also be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // All input files exist before any benchmark runs, so writing them is never timed.
    writeStylesheet();
    for (int n : kRows) writeReport(n);
    TWebBroView view;
    view.resize(900, 600);
    gView = &view;

    for (int n : kRows) {
        const std::string s = "_" + std::to_string(n);
        benchmark::RegisterBenchmark(("BM_ReportShow" + s).c_str(), BM_ReportShow)->Arg(n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_XsltOnly" + s).c_str(), BM_XsltOnly)->Arg(n)->Unit(benchmark::kMillisecond);
    }
    // Reads the document written for 10000 in kRows; no other code creates it.
    benchmark::RegisterBenchmark("BM_PrepData_10000", BM_PrepData)->Arg(10000)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (int n : kRows) printRatio(reporter, n);
    printGrowth(reporter, "BM_ReportShow", 1000, 10000);
    printGrowth(reporter, "BM_ReportShow", 10000, 100000);
    printGrowth(reporter, "BM_XsltOnly", 1000, 10000);
    printGrowth(reporter, "BM_XsltOnly", 10000, 100000);
    return 0;
}
