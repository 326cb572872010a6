/*
 * Checks that FrameTimer returns the seconds since the previous call, kept between 0.000001 and 1,
 * starting with 1.
 */
#include "app/FrameTimer.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(FrameTimer, FirstFrameGetsASecondAndEveryFrameIsClamped) {
    FrameTimer timer;
    FrameTimer::Clock::time_point start{};
    EXPECT_EQ(timer.next(start + 5s), 1.0f);
    EXPECT_FLOAT_EQ(timer.next(start + 5s + 20ms), 0.02f);
    // 3.98 seconds have passed, so the upper limit applies.
    EXPECT_EQ(timer.next(start + 9s), 1.0f);
    EXPECT_EQ(timer.next(start + 9s), 0.000001f);
}
