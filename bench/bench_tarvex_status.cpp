// Two periodic passes of Tarvex's main window on a large plant:
// - the web status file of the shown shift with 200 rows and 1000 rows of the product table
//   (WebJsonToFileProc: gathering, the ordered writer, the file put in place) beside serialising
//   the same values with Qt's JSON document (member order not kept, nothing gathered or written);
// - the alarm check with 200 workplaces whose new alarms are all older than their last close
//   (AnyAlarmProc after its first read of Tarvex.ini) beside 200 lookups of a close time in a hash
//   map, and beside parsing Tarvex.ini for the close times on every check.
#include "BenchFolders.h"
#include "BenchRatio.h"
#include "common/uTvgGlob.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "reporting/data/uOnlineState.h"
#include "reporting/data/uSumArrMon.h"
#include "reporting/reports/uMonFiltr.h"
#include "reporting/views/uAlarm.h"
#include "reporting/views/uTarvexIni.h"
#include "reporting/views/uWebJson.h"
#include "tests/reporting/views/ShownShift.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

constexpr int kRows = 200;
constexpr int kProducts = 1000;

std::string name(int i) { return "Pracoviste " + std::to_string(i); }

void shiftModel() {
    ShowShift1Of15March2024();
    for (int i = 0; i < kRows; ++i) {
        TTvk_E_valDayRec e;
        e.E_TvkName = name(i);
        e.E_In1CntSumR = 100.5 + i, e.E_In2StatSum = 300 + i, e.E_InXConOkSum = 420, e.E_BarCodeCnt = i % 7;
        e.E_In3AlarmCnt = i % 3, e.E_In3AlarmStt = i % 5, e.E_InXErrorSum = i % 4, e.E_ColorOkRG = i % 3;
        aTvk_Eval.push_back(e);
        aTvk_RowNdx.push_back(kRows - 1 - i);
        TvkQStateAdd(name(i), i % 2, 10 + i % 20);
    }
    aExtDbTab.clear();
    for (int k = 0; k < kProducts; ++k) {
        TExtDbRec p;
        p.Pracoviste = name(k % kRows);
        p.Vyrobek = "V-" + std::to_string(k);
        p.VyrobekNazev = "Kryt \"" + std::to_string(k) + "\"";
        p.Material = "Ocel";
        p.SarzeMaterialu = "S" + std::to_string(k);
        p.Stav = k % 5 + 1;
        p.UseOn = true;
        aExtDbTab.push_back(p);
    }
}

void BM_WebJsonToFileProc(benchmark::State& state) {
    shiftModel();
    const QString exeDir = BenchScratchDir().path() + "/bin/";
    for (auto _ : state) {
        BenchClock().advanceMs(1000);
        WebJsonToFileProc(exeDir);
    }
}
BENCHMARK(BM_WebJsonToFileProc)->Unit(benchmark::kMicrosecond);

// The same values as plain data, serialised by a JSON document.
struct PlainPlace {
    QString name, description, percent;
    double cycles;
    int duration, connect, barcodes, alarmCount, alarmLength, disconnect, label, colour;
    QString vyrobek, vyrobekNazev, material, sarze;
    int stav;
};

void BM_PlainJsonWriter(benchmark::State& state) {
    std::vector<PlainPlace> places;
    for (int i = 0; i < kRows; ++i) {
        const int k = kProducts - kRows + i;  // the last product row of the workplace
        places.push_back({QString::fromStdString(name(i)), QString("okam\u017e.r. %1 ks/min").arg(10 + i % 20), "-",
                          100.5 + i, 300 + i, 420, i % 7, i % 3, i % 5, i % 4, i % 2 == 1 ? 1 : 2, i % 3,
                          QString("V-%1").arg(k), QString("Kryt \"%1\"").arg(k), "Ocel", QString("S%1").arg(k),
                          k % 5 + 1});
    }
    for (auto _ : state) {
        QJsonObject top{{"ts", "2024-03-15T07:15:02.000Z"}, {"tf", "2024-03-15T07:15:02.000Z"},
                        {"tr", "2024-03-15T06:00:00.000Z"}, {"version", "1"}, {"title", "TARVEX"},
                        {"date", "15.3.2024"}, {"from", "6:00"}, {"to", "13:59"}, {"shift", 1}};
        QJsonArray arr;
        for (const PlainPlace& p : places)
            arr.append(QJsonObject{
                {"name", p.name}, {"description", p.description}, {"cycles", p.cycles}, {"duration", p.duration},
                {"connectMins", p.connect}, {"barcodes", p.barcodes},
                {"alarms", QJsonObject{{"count", p.alarmCount}, {"length", p.alarmLength}}},
                {"disconnectMins", p.disconnect},
                {"status", QJsonObject{{"label", p.label}, {"cycles", p.colour}, {"duration", p.colour}, {"percent", p.colour}}},
                {"percent", p.percent},
                {"product", QJsonObject{{"Vyrobek", p.vyrobek}, {"VyrobekNazev", p.vyrobekNazev}, {"Material", p.material},
                                        {"SarzeMaterialu", p.sarze}, {"Stav", p.stav}}}});
        top["places"] = arr;
        QByteArray bytes = QJsonDocument(top).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PlainJsonWriter)->Unit(benchmark::kMicrosecond);

// 200 workplaces, each closed at 10:00 with a new alarm of 09:30 that therefore stays hidden.
void alarmModel() {
    AlarmStateReset();
    OnlineStateReset();
    std::string ini;
    for (int i = 0; i < 150; ++i) ini += "[Other" + std::to_string(i) + "]\r\nKey=1\r\n";
    for (int i = 0; i < kRows; ++i) ini += "[AlarmForm - " + name(i) + "]\r\nClose=2024-03-15 10:00:00\r\n";
    QDir().mkpath(CfgDirLo);
    plat::ReplaceFileAtomic(TarvexIniPath(), ini);
    for (int i = 0; i < kRows; ++i) {
        TTvk_A_larmRec a;
        a.A_TvkName = name(i);
        a.A_AlarmState = 1;
        a.A_AlarmTime = 9 * 60 + 30;
        a.A_TodayFiName = "Log240315.tvkd";
        aTvk_Alr.push_back(a);
    }
}

void BM_AnyAlarmProc(benchmark::State& state) {
    alarmModel();
    AnyAlarmProc();  // the one read of Tarvex.ini
    for (auto _ : state) {
        AlarmCheckWanted = true;
        AnyAlarmProc();
    }
    if (aTvk_Alr[0].A_AlarmState != 1) state.SkipWithError("an alarm older than its close was shown");
}
BENCHMARK(BM_AnyAlarmProc)->Unit(benchmark::kMicrosecond);

void BM_AlarmLookupInMemory(benchmark::State& state) {
    std::unordered_map<std::string, TDateTime> closed;
    for (int i = 0; i < kRows; ++i) closed[name(i)] = EncodeDateTime(2024, 3, 15, 10, 0, 0, 0);
    std::vector<std::string> names;
    for (int i = 0; i < kRows; ++i) names.push_back(name(i));
    const TDateTime moment = EncodeDateTime(2024, 3, 15, 9, 30, 0, 0);
    for (auto _ : state) {
        int shown = 0;
        for (const std::string& n : names) {
            auto it = closed.find(n);
            if (it == closed.end() || moment >= it->second) ++shown;
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_AlarmLookupInMemory)->Unit(benchmark::kMicrosecond);

// What a check costs when it reads the close times from the file each time.
void BM_AlarmIniParsedPerCheck(benchmark::State& state) {
    alarmModel();
    for (auto _ : state) {
        const plat::IniDocument doc = plat::IniFile(TarvexIniPath()).ReadDocument();
        int shown = 0;
        for (int i = 0; i < kRows; ++i) {
            TDateTime t = 0;
            AlarmCloseTimeRead(doc.readString("AlarmForm - " + name(i), "Close", "0"), t);
            if (EncodeDateTime(2024, 3, 15, 9, 30, 0, 0) >= t) ++shown;
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_AlarmIniParsedPerCheck)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    plat::setClock(&BenchClock());
    BenchFoldersIn(BenchScratchDir().path());
    CfgDirLo = BenchScratchDir().path() + "/local/Tarvex/";
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double slow = 0, fast = 0;
    if (reporter.pair("BM_WebJsonToFileProc", "BM_PlainJsonWriter", slow, fast))
        std::printf("web status file (200 rows, 1000 products): %.1f us = %.2f x Qt's JSON document of the same values\n",
                    slow * 1e6, slow / fast);
    if (reporter.pair("BM_AnyAlarmProc", "BM_AlarmLookupInMemory", slow, fast))
        std::printf("alarm check (200 workplaces): %.2f us = %.2f x 200 lookups in a hash map\n", slow * 1e6, slow / fast);
    if (reporter.pair("BM_AlarmIniParsedPerCheck", "BM_AnyAlarmProc", slow, fast))
        std::printf("reading Tarvex.ini on every check would cost %.1f us = %.0f x the check\n", slow * 1e6, slow / fast);
    plat::setClock(nullptr);
    benchmark::Shutdown();
    return 0;
}
