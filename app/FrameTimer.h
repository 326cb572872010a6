#pragma once

#include <chrono>
#include <optional>

// Measures the time between frames, clamped to [0.000001, 1] seconds. The first frame has no
// previous one and gets the full second.
class FrameTimer {
public:
    using Clock = std::chrono::steady_clock;

    float next(Clock::time_point now = Clock::now());

private:
    std::optional<Clock::time_point> previous_;
};
