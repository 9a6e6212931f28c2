/*
 * Records a time and the counters of each benchmark as the console report is printed, then prints
 * a table of ratios worked out from them. ReportRuns fills the map that Term reads, so the ratios
 * make sense only after the run. A name that is not in the map becomes NaN, which passes through
 * the subtraction and division into the table instead of stopping the program.
 */
#include "common/ratios.h"

#include "common/benchdata.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// "BM_A/3/real_time" and the like name BM_A/3.
std::string BaseName(const benchmark::BenchmarkReporter::Run& run) {
    const benchmark::BenchmarkName& n = run.run_name;
    return n.args.empty() ? n.function_name : n.function_name + "/" + n.args;
}

std::string Shown(double seconds) {
    char text[32];
    // NaN fails every comparison, so it would otherwise reach the microseconds branch.
    if (std::isnan(seconds)) {
        return "-";
    }
    // 0.0025 is shown as "2.50 ms". A negative difference fails both tests and is shown in
    // microseconds.
    if (seconds >= 1) {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    } else if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    }
    return text;
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) {
            continue;
        }
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // Means, deviations and other aggregates are left out.
        if (run.run_type == Run::RT_Aggregate && !median) {
            continue;
        }
        Medians& m = medians_[BaseName(run)];
        // Once a median is stored, a single run no longer replaces it; until then the latest run
        // stands in.
        if (m.fromMedian && !median) {
            continue;
        }
        m.fromMedian = median;
        // The reported time is in the benchmark's own unit, and the division brings it to seconds:
        // 12.5 ms / 1000 = 0.0125.
        m.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [name, counter] : run.counters) {
            m.counters[name] = counter.value;
        }
    }
}

double RatioReporter::Term(const std::string& term) const {
    char* end = nullptr;
    const double number = std::strtod(term.c_str(), &end);
    // A number must use up the whole term. The test for an empty term is needed because strtod
    // stops at its end too, which would make it 0.
    if (!term.empty() && end == term.c_str() + term.size()) {
        return number;
    }
    const std::size_t at = term.find('@');
    const auto found = medians_.find(term.substr(0, at));
    if (found == medians_.end()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (at == std::string::npos) {
        return found->second.seconds;
    }
    const auto counter = found->second.counters.find(term.substr(at + 1));
    return counter == found->second.counters.end() ? std::numeric_limits<double>::quiet_NaN()
                                                   : counter->second;
}

double RatioReporter::Value(const std::string& expression) const {
    // The first minus always splits, so neither a name nor a number may contain one: "1e-3" would
    // be read as "1e" less "3".
    const std::size_t minus = expression.find('-');
    if (minus == std::string::npos) {
        return Term(expression);
    }
    return Term(expression.substr(0, minus)) - Term(expression.substr(minus + 1));
}

void RatioReporter::PrintRatios(const std::vector<Ratio>& ratios) const {
    std::printf("\n%-66s %12s %12s %8s %8s\n", "ratio (medians of this run)", "measured", "floor",
                "ratio", "target");
    for (const Ratio& r : ratios) {
        const double measured = Value(r.measured);
        const double floor = Value(r.floor);
        // The measured side alone decides the format, so the floor of a counter must be a counter
        // or a plain number too.
        const bool counters = r.measured.find('@') != std::string::npos;
        char target[16] = "";
        if (r.target > 0) {
            std::snprintf(target, sizeof target, "<= %.2g", r.target);
        }
        char a[32], b[32];
        if (counters) {
            std::snprintf(a, sizeof a, "%.1f", measured);
            std::snprintf(b, sizeof b, "%.1f", floor);
        }
        // The strings returned by Shown live until the end of this statement, which keeps their
        // c_str() pointers valid for printf.
        std::printf("%-66s %12s %12s %8.2f %8s\n", r.what.c_str(),
                    counters ? a : Shown(measured).c_str(), counters ? b : Shown(floor).c_str(),
                    measured / floor, target);
    }
    std::fflush(stdout);
}

void RunBenchmarksWithRatios(int* argc, char** argv, const std::vector<Ratio>& ratios) {
    // This comes first because it takes the library's own flags out of argv, and they decide what
    // is run.
    benchmark::Initialize(argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (BenchOnce()) {
        std::printf("\n(each benchmark ran once on small inputs: the ratios below mean nothing)\n");
    }
    reporter.PrintRatios(ratios);
    benchmark::Shutdown();
}
