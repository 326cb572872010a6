#pragma once

#include <chrono>

// Time as the rate-limited pack readers see it; tests put a clock of their own in its place.
class ReadClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ReadClock() = default;
    virtual TimePoint now() = 0;
    virtual void sleepFor(std::chrono::milliseconds duration) = 0;

    // The steady clock and the thread's own sleep.
    static ReadClock& system();
};
