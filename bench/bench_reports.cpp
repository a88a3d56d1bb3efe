// Cost of a report run's writing: the basic report by hours over 1, 31 and 365 days of 50
// workplaces, each day opening the document, adding its rows and saving it whole (so a long
// range costs more per day), against building the same document in one pass and saving it once;
// and the per-minute report of one day of 50 workplaces in pages against writing its rows as
// CSV lines directly. The day model is made by hand, so that only the writer is measured.
#include "common/uAnsiCompat.h"
#include "common/uTvgGlob.h"
#include "platform/Files.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uExportSet.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/reports/uReportWriters.h"
#include "reporting/reports/uReportXml.h"
#include "reporting/views/uReportCsv.h"

#include "BenchFolders.h"
#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <string>

namespace {

constexpr int kWorkplaces = 50;
const int kDays[] = {1, 31, 365};

QString dayName(int d) {
    const TDateTime day = EncodeDate(2023, 1, 1) + d;
    return "Log" + Wi(AnFormatDateTime("yymmdd", day)) + ".tvkd";
}

// Every workplace with a record in each hour of the day and a count in every minute; the
// figures change with the day.
void fillDayModel(int d) {
    aTvk_Eval.resize(kWorkplaces);
    for (int w = 0; w < kWorkplaces; ++w) aTvk_Eval[static_cast<size_t>(w)].E_TvkName = "Lis " + AnIntToStr(w + 1);
    for (int h = 0; h < 24; ++h) {
        auto& slot = aTvk_Hod[h];
        slot.resize(kWorkplaces);
        for (int w = 0; w < kWorkplaces; ++w) {
            TTvk_H_ourSumRec& r = slot[static_cast<size_t>(w)];
            r.H_TvkName = "Lis " + AnIntToStr(w + 1);
            r.H_GroupName = w % 2 ? AnsiString("Lisovna") : AnU8("Montáž");
            r.H_In1CntSumR = (d * 7 + h * 13 + w) % 500 + 0.5;
            r.H_In2StatMinSum = (d + h + w) % 61;
            r.H_In3AlarmCnt[static_cast<size_t>((d + w) % 60)] = static_cast<uint8_t>(h % 3);
            for (size_t m = 0; m < 60; ++m) {
                r.H_In1CntMinR[m] = static_cast<double>((m + static_cast<size_t>(w)) % 9);
                r.H_In2StatMin[m] = m % 7 ? 255 : 0;
            }
        }
    }
    SelDayFiName = dayName(d);
}

QString documentPath() { return CfgDirLo + ReportTypeFiles("ReportBasic").Document; }

// The run as it is: one writer call per day, each opening and saving the document.
void BM_DayWriter(benchmark::State& state, int days) {
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(documentPath());
        state.ResumeTiming();
        for (int d = 0; d < days; ++d) {
            state.PauseTiming();
            fillDayModel(d);
            state.ResumeTiming();
            ReportBasic_DayToXml();
        }
    }
    state.SetLabel(std::to_string(days) + " days");
}

// The same rows into one document kept open, saved once at the end.
void BM_WrittenOnce(benchmark::State& state, int days) {
    for (auto _ : state) {
        TReportDoc doc = TReportDoc::New(ReportTypeFiles("ReportBasic").Stylesheet);
        for (int d = 0; d < days; ++d) {
            state.PauseTiming();
            fillDayModel(d);
            state.ResumeTiming();
            ReportBasic_DayInto(doc);
        }
        std::move(doc).Save(documentPath());
    }
    state.SetLabel(std::to_string(days) + " days");
}

// One day of the per-minute report: its pages of ReportBroMaxLi lines.
void BM_MinutePages(benchmark::State& state) {
    fillDayModel(0);
    for (auto _ : state) {
        ReportByMinutes_RunStart();
        ReportByMinutes_DayToXml();
    }
    state.SetLabel(std::to_string(TotalReportCnt) + " rows in " + std::to_string(PageBrowserCnt) + " pages");
}
BENCHMARK(BM_MinutePages)->Unit(benchmark::kMillisecond);

// The pages and then the CSV export that joins them under one header, as a user exports it.
void BM_MinutePagesAndCsv(benchmark::State& state) {
    fillDayModel(0);
    DaySet.ReportType = "ReportByMinutes";
    for (auto _ : state) {
        ReportByMinutes_RunStart();
        ReportByMinutes_DayToXml();
        if (!ExportReportToCsv(CfgDirLo + "minutes-export.csv")) state.SkipWithError("the CSV export failed");
    }
}
BENCHMARK(BM_MinutePagesAndCsv)->Unit(benchmark::kMillisecond);

// The same rows as CSV lines written straight to one file.
void BM_MinuteCsvDirect(benchmark::State& state) {
    fillDayModel(0);
    const AnsiString day = ReportDayText(), shift = ReportShiftText();
    for (auto _ : state) {
        AnsiString csv;
        for (const TTvk_E_valDayRec& e : aTvk_Eval)
            for (int h = 0; h < 24; ++h) {
                const TTvk_H_ourSumRec& r = aTvk_Hod[h][static_cast<size_t>(&e - aTvk_Eval.data())];
                for (size_t m = 0; m < 60; ++m)
                    csv += day + ";" + AnIntToStr(h) + ";" + AnIntToStr(static_cast<int64_t>(m)) + ";" + shift + ";" +
                           e.E_TvkName + ";" + r.H_GroupName + ";" + ReportRealText(r.H_In1CntMinR[m]) + ";" +
                           (r.H_In2StatMin[m] ? "ano" : "ne") + ";" + (r.H_In3AlarmStt[m] ? "ano" : "ne") + "\r\n";
            }
        plat::ReplaceFileAtomic(CfgDirLo + "minutes.csv", csv);
    }
}
BENCHMARK(BM_MinuteCsvDirect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchFoldersIn(BenchScratchDir().path());
    QDir().mkpath(CfgDirLo);
    ReportBasicAfterHours = true;
    FtrMinFrom = 0, FtrMinTo = 1439, RepMinTo = 1439;
    for (int w = 0; w < kWorkplaces; ++w) SelPlaceList.emplace_back("Lis " + AnIntToStr(w + 1), "1");

    for (int days : kDays) {
        const std::string n = std::to_string(days);
        auto* slow = benchmark::RegisterBenchmark(("BM_DayWriter_" + n).c_str(), BM_DayWriter, days);
        auto* fast = benchmark::RegisterBenchmark(("BM_WrittenOnce_" + n).c_str(), BM_WrittenOnce, days);
        for (auto* b : {slow, fast}) {
            b->Unit(benchmark::kMillisecond);
            if (days > 1) b->Iterations(1);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    double pages = 0, direct = 0;
    if (reporter.pair("BM_MinutePages", "BM_MinuteCsvDirect", pages, direct))
        std::printf("per-minute report, one day of %d workplaces: pages %.3f s, CSV lines directly %.3f s, ratio %.2f\n",
                    kWorkplaces, pages, direct, direct / pages);
    if (reporter.pair("BM_MinutePagesAndCsv", "BM_MinuteCsvDirect", pages, direct))
        std::printf("the same pages with their CSV export %.3f s beside the CSV lines directly, ratio %.2f\n", pages,
                    direct / pages);
    for (int days : kDays) {
        const std::string n = std::to_string(days);
        double s = 0, f = 0;
        if (!reporter.pair(("BM_DayWriter_" + n).c_str(), ("BM_WrittenOnce_" + n).c_str(), s, f)) continue;
        std::printf("basic report by hours, %d days of %d workplaces: day writers %.3f s (%.2f ms per day), "
                    "written once %.3f s, ratio %.2f%s\n",
                    days, kWorkplaces, s, s * 1000 / days, f, f / s, days == 31 ? " (goal at least 0.5)" : "");
    }
    benchmark::Shutdown();
    return 0;
}
