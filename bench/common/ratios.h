#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

// A ratio printed after a run, beside its floor, from what the run measured:
//   "BM_A"            the median real time of BM_A (in seconds; its only run without
//                     repetitions), as the console names it without "/real_time" and the like
//   "BM_A@name"       the median of BM_A's counter `name`
//   "BM_A-BM_B"       a difference of two such terms
//   "1.5"             a number (seconds, for a floor that is a target time)
// A target of 0 prints none.
struct Ratio {
    std::string what;
    std::string measured;
    std::string floor;
    double target = 0;
};

// The console's report, keeping every benchmark's medians for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // NaN when the term names nothing that ran.
    double Value(const std::string& expression) const;
    // The table of ratios, to standard output.
    void PrintRatios(const std::vector<Ratio>& ratios) const;

private:
    struct Medians {
        double seconds = 0;
        std::map<std::string, double> counters;
        bool fromMedian = false;
    };
    double Term(const std::string& term) const;
    std::map<std::string, Medians> medians_;
};

// Initializes Google Benchmark with the arguments, runs the benchmarks through a
// RatioReporter and prints the ratios.
void RunBenchmarksWithRatios(int* argc, char** argv, const std::vector<Ratio>& ratios);
