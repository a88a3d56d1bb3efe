// Tarvex's 3D report chart of 10,000 points (500 operators on the X axis, 20 products as the
// series, bars side by side), measured in one run:
// - the shown chart window's refresh until the window is idle again (the series built, handed
//   to the chart, laid out and painted), as bars and as lines;
// - the same series built without a window.
// Printed: the times and the ratios of the window's refresh to the bare series.
#include "reporting/app/ufReportGraf.h"
#include "reporting/views/uReportGraf.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>

#include <cstdio>
#include <memory>

namespace {

constexpr int kOperators = 500, kProducts = 20;

TReportChartInput gInput;
std::unique_ptr<TfReportGraf3D> gWindow;

TReportChartInput input() {
    TReportChartInput in;
    in.Table.push_back({"No.", "Datum", "Pracoviste", "Obsluha", "Ident", "Cykly"});
    int n = 0;
    for (int p = 0; p < kProducts; ++p)
        for (int o = 0; o < kOperators; ++o) {
            ++n;
            in.Table.push_back({QString::number(n), "15.03.2024", QString("Lis %1").arg(o % 12 + 1),
                                QString("Obsluha %1").arg(o + 1), QString("P-%1").arg(p + 100),
                                QString("%1,5").arg((o * 7 + p * 13) % 90 + 1)});
        }
    in.Xa = 3, in.XaText = "[3] Obsluha";
    in.Y = 5, in.YText = "[5] Cykly";
    in.Za = 4;
    in.XZTextOnly = true, in.SumSkip = true;
    in.Title = "Identy a plany";
    in.Period = "15.03.2024";
    return in;
}

void BM_ChartSeries(benchmark::State& state) {
    size_t points = 0;
    for (auto _ : state) {
        const TReportChart c = ReportChart3D(gInput, TReportChartKind::Bar);
        points = 0;
        for (const TReportChartSeries& s : c.Series) points += s.Points.size();
        benchmark::DoNotOptimize(points);
    }
    state.SetLabel(std::to_string(points) + " points");
}

// kind: the type combo box's item, 1 bars (each bar an item of its own in Qt Charts), 3 lines.
void BM_ChartWindowRefresh(benchmark::State& state) {
    gWindow->findChild<QComboBox*>("cbb1")->setCurrentIndex(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        gWindow->Refresh(gInput);
        QApplication::processEvents();
    }
    state.SetLabel(std::to_string(gWindow->Shown().Series.size()) + " series of " +
                   ReportChartKindNames()[static_cast<int>(state.range(0))].toStdString());
}

void printRatio(const RatioReporter& rep, const char* what, const char* slow, const char* fast) {
    double s, f;
    if (!rep.pair(slow, fast, s, f)) return;
    std::printf("%s: %.2f ms, series without a window %.2f ms, ratio %.1f\n", what, s * 1e3, f * 1e3, s / f);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gInput = input();
    gWindow = std::make_unique<TfReportGraf3D>();
    gWindow->show();
    QApplication::processEvents();
    benchmark::RegisterBenchmark("BM_ChartSeries", BM_ChartSeries)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ChartWindowRefreshBar", BM_ChartWindowRefresh)->Arg(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ChartWindowRefreshLine", BM_ChartWindowRefresh)->Arg(3)->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "3D bar chart of 10000 points, window refresh", "BM_ChartWindowRefreshBar", "BM_ChartSeries");
    printRatio(reporter, "3D line chart of 10000 points, window refresh", "BM_ChartWindowRefreshLine", "BM_ChartSeries");
    gWindow.reset();
    benchmark::Shutdown();
    return 0;
}
