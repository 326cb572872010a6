// A held auto-repeat button clicks after its delay, then at most once a frame.
#include "ui/Button.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ClickCounter : public SubscriberInterface<bool, GUI::Button*> {
public:
    explicit ClickCounter(int& calls) : calls_(calls) {}
    bool call(GUI::Button*) override {
        ++calls_;
        return true;
    }

private:
    int& calls_;
};

struct Sequence {
    float delay, interval;
    std::vector<float> frames;
    std::vector<int> clicksAfterEachFrame;
};

TEST(AutoRepeatTest, FrameSequences) {
    const Sequence sequences[] = {
        // The first repeat needs more than the delay and then more than the interval.
        {1.0f, 0.01f, {0.5f, 0.5f, 0.25f, 0.25f, 0.25f}, {0, 0, 0, 1, 2}},
        // Long frames: one click a frame whatever the time owed.
        {1.0f, 0.01f, {0.6f, 0.6f, 0.1f, 0.1f}, {0, 0, 1, 2}},
        // The screens' arrows: 0.25 s, then every 0.05 s.
        {0.25f, 0.05f, {0.125f, 0.125f, 0.0625f, 0.0625f, 0.0625f, 0.0625f}, {0, 0, 0, 1, 2, 3}},
        {0.25f, 0.05f, {0.3f, 0.04f, 0.04f, 0.04f}, {0, 1, 2, 3}},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(testing::Message() << sequence.delay << " / " << sequence.interval);
        int clicks = 0;
        GUI::Button button;
        button.clickSubscribers.subscribe(new ClickCounter(clicks));
        button.autoRepeat = true;
        button.repeatDelay = sequence.delay;
        button.repeatInterval = sequence.interval;
        ASSERT_TRUE(button.onMouseDown());
        for (size_t frame = 0; frame < sequence.frames.size(); ++frame) {
            button.update(sequence.frames[frame]);
            EXPECT_EQ(clicks, sequence.clicksAfterEachFrame[frame]) << "frame " << frame;
        }
    }
}

TEST(AutoRepeatTest, ShortFramesGiveTheFirstRepeatAfterMoreThanTheDelayThenOneAFrame) {
    int clicks = 0;
    GUI::Button button;
    button.clickSubscribers.subscribe(new ClickCounter(clicks));
    button.autoRepeat = true;
    ASSERT_TRUE(button.onMouseDown());
    const float frame = 1.0f / 64.0f;  // exact in binary
    int firstClickFrame = -1;
    for (int i = 1; i <= 128; ++i) {
        button.update(frame);
        if (clicks == 1 && firstClickFrame < 0) firstClickFrame = i;
    }
    // Frame 64 reaches 1.0 s without passing it, frame 65 passes it, frame 66 owes more than
    // 0.01 s since.
    EXPECT_EQ(firstClickFrame, 66);
    EXPECT_EQ(clicks, 128 - 66 + 1);
}

TEST(AutoRepeatTest, ReleaseStopsItAndANewPressStartsTheDelayOver) {
    int clicks = 0;
    GUI::Button button;
    button.clickSubscribers.subscribe(new ClickCounter(clicks));
    button.autoRepeat = true;
    button.repeatDelay = 0.25f;
    button.repeatInterval = 0.05f;
    button.onMouseDown();
    for (int i = 0; i < 5; ++i) button.update(0.1f);
    EXPECT_EQ(clicks, 2);
    button.onMouseUp();
    for (int i = 0; i < 4; ++i) button.update(0.1f);
    EXPECT_EQ(clicks, 2);
    button.onMouseDown();
    button.update(0.2f);
    EXPECT_EQ(clicks, 2);
}

TEST(AutoRepeatTest, WithoutAutoRepeatOrPressNothingRepeats) {
    int clicks = 0;
    GUI::Button button;
    button.clickSubscribers.subscribe(new ClickCounter(clicks));
    button.onMouseDown();
    for (int i = 0; i < 10; ++i) button.update(0.5f);
    button.onMouseUp();
    button.autoRepeat = true;
    for (int i = 0; i < 10; ++i) button.update(0.5f);
    EXPECT_EQ(clicks, 0);
}

}  // namespace
