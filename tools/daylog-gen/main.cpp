// daylog-gen: writes one deterministic day log in the collector's format.
//
//   daylog-gen FILE [--workplaces N] [--seed S] [--inputs PER_MINUTE | --size BYTES]
//              [--hours FIRST-LAST] [--no-activities] [--ident-runs] [--no-notes] [--no-header]
//
// Prints the file's size and what it holds (record lines, runs, pieces per workplace).
#include "DayLogGen.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Returns 0 when the log is written, 1 when the file cannot be written and 2 for a wrong command
// line. Values are checked and the rate is worked out after all arguments are read, so their order
// does not matter.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    daylog::TGenOptions opt;
    const char* path = nullptr;
    long long size = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on, so that the value is not taken for an option in the next round; a missing
        // value ends the program at once.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "daylog-gen: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--workplaces") opt.workplaces = std::atoi(next());
        else if (a == "--seed") opt.seed = std::strtoull(next(), nullptr, 10);
        else if (a == "--inputs") opt.inputsPerMinute = std::atof(next());
        else if (a == "--size") size = std::atoll(next());
        else if (a == "--hours") {
            // Both numbers are needed, and the last hour is included: 8-16 runs to 16:59.
            if (std::sscanf(next(), "%d-%d", &opt.firstHour, &opt.lastHour) != 2) return 2;
        } else if (a == "--no-activities") opt.activities = false;
        else if (a == "--no-notes") opt.notes = false;
        else if (a == "--ident-runs") opt.identRuns = true;
        else if (a == "--no-header") opt.header = false;
        else if (!path && a[0] != '-') path = argv[i];
        else {
            // Also reached by --help and by a second file name.
            std::fprintf(stderr, "usage: daylog-gen FILE [--workplaces N] [--seed S] [--inputs R | --size BYTES] "
                                 "[--hours A-B] [--no-activities] [--ident-runs] [--no-notes] [--no-header]\n");
            return 2;
        }
    }
    // The truth keeps 24 values per hour list, indexed by hour, so hours outside 0 to 23 must not
    // get through. Text that is no number reads as 0 and is refused here for --workplaces.
    if (!path || opt.workplaces < 1 || opt.firstHour < 0 || opt.lastHour > 23 || opt.firstHour > opt.lastHour) {
        std::fprintf(stderr, "daylog-gen: a file name and valid options are needed (--help)\n");
        return 2;
    }
    // A size above 0 replaces the rate of --inputs, whichever came first.
    if (size > 0) opt.inputsPerMinute = daylog::InputsPerMinuteFor(size, opt);
    daylog::TDayLogTruth truth;
    int64_t written = 0;
    if (!daylog::WriteDayLog(QString::fromLocal8Bit(path), opt, &truth, &written)) {
        std::fprintf(stderr, "daylog-gen: cannot write %s\n", path);
        return 1;
    }
    std::printf("%s: %lld bytes, %lld record lines, %d marks\n", path, static_cast<long long>(written),
                static_cast<long long>(truth.lines), truth.marks);
    if (opt.identRuns) std::printf("  %zu operator-and-product runs\n", truth.identRuns.size());
    for (const auto& w : truth.workplaces)
        std::printf("  %s: %.0f pieces, %d minutes on, %d alarms, %d bar codes, %d notes\n",
                    w.name.c_str(), w.pieces, w.in2OnMinutes, w.alarms,
                    w.barCodes, w.notes);
    return 0;
}
