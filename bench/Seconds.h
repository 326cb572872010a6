#pragma once

#include <chrono>
#include <ctime>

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
