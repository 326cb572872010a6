// The alpha byte every widget draws with.
#include "ui/Opacity.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Opacity, TheLowByteOfTheTruncatedScaleTimes255GoesOnTopOfTheRgb) {
    struct Case {
        float scale;
        uint32_t alpha;
    };
    // The scaled value is truncated to an integer and only its low byte is kept. For 1.5 the
    // result 382 is 0x17e, which leaves 0x7e, and for -2 the result -510 ends in the byte 0x02.
    const Case cases[] = {{1, 0xff},   {0.5f, 0x7f}, {0, 0},       {0.999f, 0xfe},
                          {1.5f, 0x7e},  // trunc(382.5) = 382
                          {-2.0f, 0x02} /* -510 */, {std::numeric_limits<float>::infinity(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        GUI::BaseComponent component;
        component.setScale(c.scale);
        // The 0xab on top of the input must be gone from the result.
        EXPECT_EQ(GUI::withOpacity(component, 0xab123456), c.alpha << 24 | 0x123456);
    }
}

TEST(Opacity, TheScalesOfTheAncestorsMultiply) {
    GUI::BaseComponent window;
    window.setScale(0.5f);
    auto* child = new GUI::BaseComponent;
    window.addChild(child);
    child->setScale(0.5f);
    EXPECT_EQ(GUI::withOpacity(*child, 0xffffff), 0x3fffffffu);  // trunc(63.75)
}
