/*
 * Turns successive clock readings into frame durations, each reading serving as the next call's
 * start.
 */
#include "app/FrameTimer.h"

#include <algorithm>

float FrameTimer::next(Clock::time_point now) {
    float seconds = 1.0f;
    if (previous_) seconds = std::chrono::duration<float>(now - *previous_).count();
    previous_ = now;
    return std::clamp(seconds, 0.000001f, 1.0f);
}
