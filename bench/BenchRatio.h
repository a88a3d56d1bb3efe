#pragma once
// Console output as usual, plus the seconds per iteration of every benchmark, so a program can
// print the ratio of two benchmarks measured in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                secondsPerIter[r.run_name.function_name] = r.real_accumulated_time / static_cast<double>(r.iterations);
    }
    // Seconds per iteration of both benchmarks; false when one of them did not run.
    bool pair(const char* slow, const char* fast, double& slowSec, double& fastSec) const {
        auto s = secondsPerIter.find(slow);
        auto f = secondsPerIter.find(fast);
        if (s == secondsPerIter.end() || f == secondsPerIter.end() || s->second <= 0 || f->second <= 0) return false;
        slowSec = s->second;
        fastSec = f->second;
        return true;
    }
    std::map<std::string, double> secondsPerIter;
};
