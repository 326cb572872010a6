#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Two single-threaded benchmarks compared after a run: each run named measured + suffix is
// divided by the run named reference + suffix, the suffix being the arguments both share.
struct BenchmarkRatio {
    std::string measured;
    std::string reference;
};

// Prints the runs as the console does and keeps their processor times per iteration, in
// seconds: on a machine busy with other work they vary less than the wall-clock times.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds_[run.benchmark_name()] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios(const std::vector<BenchmarkRatio>& ratios) const {
        for (const BenchmarkRatio& ratio : ratios)
            for (const auto& [name, seconds] : seconds_) {
                if (name.rfind(ratio.measured, 0) != 0) continue;
                const std::string suffix = name.substr(ratio.measured.size());
                const auto reference = seconds_.find(ratio.reference + suffix);
                if (reference == seconds_.end() || reference->second <= 0) continue;
                std::printf("%s / %s: %.3f\n", name.c_str(), reference->first.c_str(),
                            seconds / reference->second);
            }
    }

private:
    std::map<std::string, double> seconds_;
};

// The main of a benchmark program that prints the ratios after its runs.
inline int runBenchmarksWithRatios(int argc, char** argv,
                                   const std::vector<BenchmarkRatio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatios(ratios);
    benchmark::Shutdown();
    return 0;
}
