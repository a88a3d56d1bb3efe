// Cost of Kordel's load and save of a large plant's Kordel.ini (500 workplaces, 2000
// activities), against parsing the same file (read and parse into an INI document) and against
// parsing and writing it (the same, then the bytes replaced whole with a sync): the load parses
// the file once and fills the model; the save re-reads the file under its lock, merges and
// replaces it whole. Each ratio is of one run.
#include "KordelGen.h"
#include "configuration/uSetSave.h"
#include "configuration/uSetStart.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/FormatSettings.h"
#include "platform/Prompt.h"

#include "BenchRatio.h"
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

QTemporaryDir& benchDir() {
    static QTemporaryDir dir(QDir::tempPath() + "/velkaro-bench-XXXXXX");
    return dir;
}

// Answers every box silently (the generated file gives none that matter here).
class QuietPrompt final : public plat::IPrompt {
public:
    plat::PromptAnswer ask(const plat::PromptRequest& r) override {
        return r.buttons == plat::PromptButtons::Ok ? plat::PromptAnswer::Ok : plat::PromptAnswer::Yes;
    }
};

TSetEnv benchEnv() {
    const QString root = benchDir().path();
    TSetEnv e;
    e.CommonAppDataDir = root + "/common/Velkaro/Tarvex/";
    e.LocalAppDataDir = root + "/local/Velkaro/Tarvex/";
    e.AppExeFolder = root + "/bin/";
    e.ExePath = root + "/bin/Kordel";
    for (const QString& d : {e.CommonAppDataDir, e.LocalAppDataDir, e.AppExeFolder}) QDir().mkpath(d);
    return e;
}

const std::string& bytes() {
    static const std::string b = kordelgen::MakeKordelIni({500, 2000});
    return b;
}

QString kordelPath() { return benchEnv().CommonAppDataDir + "Kordel.ini"; }

void BM_KordelLoad(benchmark::State& state) {
    const TSetEnv env = benchEnv();
    plat::ReplaceFileAtomic(kordelPath(), bytes());
    for (auto _ : state) {
        TSetModel m;
        SetFormCreateFolders(m, env);
        if (!SetInit(m) || m.D.Units.size() != 500) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(m.D.Activity.data());
    }
}
BENCHMARK(BM_KordelLoad)->Unit(benchmark::kMillisecond);

bool readFile(const QString& path, std::string& out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    out = f.readAll().toStdString();
    return true;
}

void BM_ParseKordel(benchmark::State& state) {
    plat::ReplaceFileAtomic(kordelPath(), bytes());
    for (auto _ : state) {
        std::string b;
        if (!readFile(kordelPath(), b)) {
            state.SkipWithError("open failed");
            break;
        }
        plat::IniDocument doc(b);
        benchmark::DoNotOptimize(&doc);
    }
}
BENCHMARK(BM_ParseKordel)->Unit(benchmark::kMillisecond);

// Every save changes one address, so that each one writes the whole file.
void BM_KordelSave(benchmark::State& state) {
    const TSetEnv env = benchEnv();
    plat::ReplaceFileAtomic(kordelPath(), bytes());
    TSetModel m;
    SetFormCreateFolders(m, env);
    if (!SetInit(m)) {
        state.SkipWithError("load failed");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        m.D.Units[50].R.IpAdr = "10.9.0." + std::to_string(n++ % 250);
        m.PrepareSaveAll();
        if (!SaveAllSettings(m, nullptr).Completed) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_KordelSave)->Unit(benchmark::kMillisecond);

// The saved file parsed and written whole the same way (temporary, sync, rename).
void BM_ParseWriteKordel(benchmark::State& state) {
    for (auto _ : state) {
        std::string b;
        if (!readFile(kordelPath(), b)) {
            state.SkipWithError("open failed");
            break;
        }
        plat::IniDocument doc(b);
        benchmark::DoNotOptimize(&doc);
        if (!plat::ReplaceFileAtomic(kordelPath() + ".plain", b)) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_ParseWriteKordel)->Unit(benchmark::kMillisecond);

void printRatio(const RatioReporter& rep, const char* what, const char* slow, const char* fast) {
    double s, f;
    if (!rep.pair(slow, fast, s, f)) return;
    std::printf("%s: %.3f ms vs %.3f ms, ratio %.1f\n", what, s * 1000, f * 1000, s / f);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    plat::SetDefaultFormatSettings(plat::FormatSettings::Czech());
    QuietPrompt quiet;
    plat::setPrompt(&quiet);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printRatio(reporter, "Kordel.ini of 500 workplaces / 2000 activities, load vs parsing it, time ratio",
               "BM_KordelLoad", "BM_ParseKordel");
    printRatio(reporter, "the same, save (merge, whole-file replace) vs parsing and writing it, time ratio",
               "BM_KordelSave", "BM_ParseWriteKordel");
    plat::setPrompt(nullptr);
    benchmark::Shutdown();
    return 0;
}
