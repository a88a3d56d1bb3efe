// Repaints of Tarvex's grids, drawn cell by cell as the grids' delegates draw them, beside the
// same number of filled rectangles and texts drawn plainly with QPainter, measured in one run:
// - the hour grid (24 hour cells and a summary cell per workplace) of a generated busy day,
//   with 50, 100 and 200 workplaces (goal: linear growth);
// - the activity grid (24 hour cells and a summary cell per activity) with 15, 30 and 60
//   activities on 100 workplaces, each activity running on five workplaces in each hour
//   (goal: linear growth with the activities).
// Each repaint starts after a change of the day model, so it pays for the cells' index over the
// model; the hour grid is measured once more with the index kept (a repaint between loads).
#include "DayLogGen.h"
#include "common/uAnsiCompat.h"
#include "reporting/data/uDayViews.h"
#include "reporting/data/uLoadDay.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/views/uDrawRect.h"

#include "BenchDayViews.h"
#include "BenchFolders.h"
#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kHourW = 65, kRowH = 44, kSumW = 120;
const int kWorkplaces[] = {50, 100, 200};
const int kActivities[] = {15, 30, 60};
constexpr int kActWorkplaces = 100;

BenchOneDayViews gViews;

// The day model of a generated day of `workplaces`, loaded as Tarvex loads it.
struct TSavedModel {
    THodSlots hod;
    std::vector<TTvk_E_valDayRec> eval;
    std::vector<TTvk_S_etDayRec> set;
};

bool loadGenerated(const QString& name, int workplaces, bool activities) {
    daylog::TGenOptions o;
    o.seed = static_cast<uint64_t>(workplaces);
    o.workplaces = workplaces;
    o.inputsPerMinute = 2;  // busy: two count records a minute
    if (!daylog::WriteDayLog(LogDataDir + name, o)) return false;
    gViews.file = name;
    gViews.activities = activities;
    SelMinFrom = 0, SelMinTo = 1439, SelHourOfset = 0;
    LoadDay();
    return !aTvk_Eval.empty();
}

// Keeps the first n workplaces of the loaded model, as if the day had only them.
void keepWorkplaces(const TSavedModel& full, int n) {
    std::set<AnsiString> keep;
    aTvk_Eval.assign(full.eval.begin(), full.eval.begin() + std::min<size_t>(n, full.eval.size()));
    for (const auto& e : aTvk_Eval) keep.insert(e.E_TvkName);
    for (int h = HodSlotFirst; h <= HodSlotLast; ++h) {
        aTvk_Hod[h].clear();
        for (const auto& r : full.hod[h])
            if (keep.count(r.H_TvkName)) aTvk_Hod[h].push_back(r);
    }
    aTvk_Set.clear();
    for (const auto& s : full.set)
        if (keep.count(s.S_TvkName)) aTvk_Set.push_back(s);
    aTvk_RowNdx.clear();
    for (size_t i = 0; i < aTvk_Eval.size(); ++i) aTvk_RowNdx.push_back(static_cast<int32_t>(i));
    DayModelChanged();
}

// `count` activities on the loaded workplaces: activity k runs in every hour on five workplaces
// for about 25 minutes each, so that every activity cell has the same work whatever the count.
void makeActivities(int count) {
    aAct_Eval.clear();
    aAct_Set.clear();
    aAct_RowNdx.clear();
    for (int k = 0; k < count; ++k) {
        TAct_eValDayRec v;
        v.V_ActName = AnU8("Činnost ") + AnIntToStr(k + 1);
        v.V_In1CntSumR = 100 + k, v.V_In2StatSum = 300, v.V_InXConOkSum = 480;
        aAct_Eval.push_back(v);
        TAct_S_etDayRec s;
        s.S_ActName = v.V_ActName;
        ActSettingsDefault(s);
        aAct_Set.push_back(s);
        aAct_RowNdx.push_back(k);
    }
    for (int h = HodSlotFirst; h <= HodSlotLast; ++h)
        for (auto& r : aTvk_Hod[h]) {
            r.H_ActNameNdx.clear();
            r.H_ActID.clear();
        }
    for (int h = 0; h < 24; ++h) {
        auto& slot = aTvk_Hod[h];
        if (slot.empty()) continue;
        for (int k = 0; k < count; ++k)
            for (int j = 0; j < 5; ++j) {
                auto& r = slot[static_cast<size_t>((k * 5 + h + j * 20) % static_cast<int>(slot.size()))];
                const int from = (k * 7 + j * 11) % 30;
                for (int o = from; o <= from + 25; ++o) r.H_ActNameNdx.edit(static_cast<size_t>(o)).push_back(k);
            }
    }
    DayModelChanged();
}

// One row of cells at a time onto an image one row high: the painting costs the same per cell
// wherever the row lies, and the image stays small.
QImage& rowImage() {
    static QImage img(24 * kHourW + kSumW, kRowH, QImage::Format_RGB32);
    return img;
}

QFont gridFont() {
    QFont f("Arial");
    f.setPointSize(8);
    return f;
}

void paintHourGrid(bool newModel) {
    if (newModel) DayModelChanged();
    QPainter p(&rowImage());
    p.setFont(gridFont());
    const int rows = static_cast<int>(aTvk_RowNdx.size());
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= 24; ++c) DrawTvkHodCell(p, c, r, 0, QRect((c - 1) * kHourW, 0, kHourW, kRowH), false);
        DrawTvkSumCell(p, 0, r, QRect(24 * kHourW, 0, kSumW, kRowH), 36);
    }
}

void paintActivityGrid() {
    DayModelChanged();
    QPainter p(&rowImage());
    p.setFont(gridFont());
    const int rows = static_cast<int>(aAct_RowNdx.size());
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= 24; ++c)
            DrawActHodCell(p, c, r, 0, QRect((c - 1) * kHourW, 0, kHourW, kRowH), false, "<+>");
        DrawActSumCell(p, 0, r, QRect(24 * kHourW, 0, kSumW, kRowH), 36);
    }
}

// The same number of cells as plain QPainter work: a filled rectangle and two short texts each.
void paintPlain(int rows) {
    QPainter p(&rowImage());
    p.setFont(gridFont());
    const QColor back(232, 255, 232);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c <= 24; ++c) {
            const QRect rc(c * kHourW, 0, c < 24 ? kHourW : kSumW, kRowH);
            p.fillRect(rc, back);
            p.setPen(Qt::gray);
            p.drawText(rc.left() + 20, 12, QString::number(100 + r));
            p.drawText(rc.left() + 20, 40, QString::number(r % 60) + ":" + QString::number(10 + c));
        }
}

TSavedModel gHourModel, gActModel;

void useModel(const TSavedModel& m) {
    aTvk_Hod = m.hod;
    aTvk_Eval = m.eval;
    aTvk_Set = m.set;
}

void BM_HourGrid(benchmark::State& state, int n) {
    useModel(gHourModel);
    keepWorkplaces(gHourModel, n);
    for (auto _ : state) paintHourGrid(true);
    state.SetLabel(std::to_string(n) + " workplaces x 24 hours, index rebuilt");
}
void BM_HourGridKept(benchmark::State& state, int n) {
    useModel(gHourModel);
    keepWorkplaces(gHourModel, n);
    paintHourGrid(true);
    for (auto _ : state) paintHourGrid(false);
    state.SetLabel(std::to_string(n) + " workplaces x 24 hours, index kept");
}
void BM_PlainCells(benchmark::State& state, int rows) {
    for (auto _ : state) paintPlain(rows);
    state.SetLabel(std::to_string(rows) + " rows of 25 rectangles and 50 texts");
}
void BM_ActivityGrid(benchmark::State& state, int activities) {
    useModel(gActModel);
    makeActivities(activities);
    for (auto _ : state) paintActivityGrid();
    state.SetLabel(std::to_string(activities) + " activities x 24 hours on 100 workplaces");
}

void printRatio(const RatioReporter& rep, const std::string& what, const std::string& slow, const std::string& fast) {
    double s, f;
    if (!rep.pair(slow.c_str(), fast.c_str(), s, f)) return;
    std::printf("%s: cells %.2f ms, plain rectangles and texts %.2f ms, ratio %.2f\n", what.c_str(), s * 1e3, f * 1e3,
                f / s);
}
void printGrowth(const RatioReporter& rep, const std::string& what, const std::string& small, const std::string& large,
                 double factor) {
    double s, l;
    if (!rep.pair(large.c_str(), small.c_str(), l, s)) return;
    std::printf("%s: %.2f ms -> %.2f ms, x%.2f for x%.0f the rows (linear: x%.0f)\n", what.c_str(), s * 1e3, l * 1e3,
                l / s, factor, factor);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BenchDayModelIn(BenchTempDir().path(), gViews);

    std::printf("generating and loading the days in %s ...\n", qPrintable(LogDataDir));
    if (!loadGenerated("Log240301.tvkd", 200, false)) return 1;
    gHourModel = {aTvk_Hod, aTvk_Eval, aTvk_Set};
    DayModelReset();
    StartLoadGuard = false;
    if (!loadGenerated("Log240302.tvkd", kActWorkplaces, false)) return 1;
    gActModel = {aTvk_Hod, aTvk_Eval, aTvk_Set};

    for (int n : kWorkplaces) {
        const std::string s = std::to_string(n);
        benchmark::RegisterBenchmark(("BM_HourGrid_" + s).c_str(), BM_HourGrid, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_HourGridKept_" + s).c_str(), BM_HourGridKept, n)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PlainCells_" + s).c_str(), BM_PlainCells, n)->Unit(benchmark::kMillisecond);
    }
    for (int a : kActivities) {
        const std::string s = std::to_string(a);
        benchmark::RegisterBenchmark(("BM_ActivityGrid_" + s).c_str(), BM_ActivityGrid, a)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_PlainCells_" + s).c_str(), BM_PlainCells, a)->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "hour grid, 200 workplaces", "BM_HourGrid_200", "BM_PlainCells_200");
    printRatio(reporter, "hour grid, 200 workplaces, index kept", "BM_HourGridKept_200", "BM_PlainCells_200");
    printGrowth(reporter, "hour grid, 50 -> 200 workplaces", "BM_HourGrid_50", "BM_HourGrid_200", 4);
    printRatio(reporter, "activity grid, 60 activities on 100 workplaces", "BM_ActivityGrid_60", "BM_PlainCells_60");
    printGrowth(reporter, "activity grid, 15 -> 60 activities", "BM_ActivityGrid_15", "BM_ActivityGrid_60", 4);
    BenchDayModelOut();
    benchmark::Shutdown();
    return 0;
}
