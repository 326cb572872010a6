/*
 * Checks a table of when a video driver may run: ordinary drivers may with nothing requested,
 * headless ones only when the request names them.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

struct DriverCase {
    const char* driver;
    const char* requested;
    bool mayRun;
};

TEST(VideoDriver, AHeadlessDriverRunsOnlyWhenAskedForByName) {
    // The request is a comma-separated list matched by whole name without regard to case, so
    // neither offscreen2 nor an empty last entry admits offscreen.
    const DriverCase cases[] = {
        {"x11", "", true},
        {"wayland", "", true},
        {"KMSDRM", "", true},
        {"offscreen", "", false},
        {"dummy", "", false},
        {"evdev", "", false},
        {"offscreen", "x11", false},
        {"offscreen", "offscreen", true},
        {"offscreen", "OffScreen", true},
        {"dummy", "x11,dummy", true},
        {"offscreen", "offscreen2", false},
        {"offscreen", "x11,", false},
    };
    for (const DriverCase& c : cases)
        EXPECT_EQ(Platform::mayRunOnVideoDriver(c.driver, c.requested), c.mayRun)
            << c.driver << " with \"" << c.requested << "\"";
}
