#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

// Two ways of doing the same work timed side by side in one benchmark run, so that both meet the
// same load of the machine, and their ratio printed as the run's counters.

// Seconds of the wall clock and of the processor, the latter summed over every thread of the
// process (llvmpipe draws on threads of its own): on a busy machine the processor time says more
// of a benchmark's own work than the wall clock, which also measures the neighbours.
struct Seconds {
    double wall = 0, processor = 0;

    static Seconds now() {
        return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                    .count(),
                double(std::clock()) / CLOCKS_PER_SEC};
    }
    Seconds operator-(const Seconds& earlier) const {
        return {wall - earlier.wall, processor - earlier.processor};
    }
    Seconds& operator+=(const Seconds& more) {
        wall += more.wall;
        processor += more.processor;
        return *this;
    }
};

// The measured time over the reference time: "ratio" by the clock, "CPU ratio" by the processor.
inline void reportRatio(benchmark::State& state, const Seconds& measured, const Seconds& reference) {
    state.counters["ratio"] = measured.wall / reference.wall;
    state.counters["CPU ratio"] = measured.processor / reference.processor;
}

struct SideBySideTimes {
    Seconds measured, reference;
};

// Runs the measured work and then the reference work once in each iteration, the benchmark's
// time being both together, and reports the measured time over the reference time.
template <class Measured, class Reference>
SideBySideTimes runSideBySide(benchmark::State& state, Measured&& measured, Reference&& reference) {
    SideBySideTimes times;
    for (auto _ : state) {
        const Seconds start = Seconds::now();
        measured();
        const Seconds between = Seconds::now();
        reference();
        times.measured += between - start;
        times.reference += Seconds::now() - between;
    }
    reportRatio(state, times.measured, times.reference);
    return times;
}
