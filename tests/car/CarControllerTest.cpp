#include "app/InputMap.h"
#include "car/CarController.h"
#include "core/res/Settings.h"
#include "platform/VirtualKeys.h"
#include "support/FakeInputDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr float step = 0.01f;

// The controller on the default bindings, polled and stepped as the car does: a poll at the start
// of each physics frame, then steps of 10 ms.
class CarControllerTest : public testing::Test {
protected:
    CarControllerTest() { input = std::make_unique<InputMap>(device, settings); }

    // One physics frame of the given number of steps.
    void frame(int steps) {
        controller.pollInput(*input);
        for (int i = 0; i < steps; ++i) controller.update(step);
    }

    const Settings settings = Settings::defaults();
    FakeInputDevice device;
    std::unique_ptr<InputMap> input;
    bool inputHeld = false;
    CarController controller{inputHeld};
};

}  // namespace

TEST_F(CarControllerTest, AHeldKeyRampsToOneInATenthOfASecondFromTheSecondPoll) {
    device.keysDown.insert(VirtualKey::Up);
    frame(10);  // the first poll only takes the sample
    EXPECT_EQ(controller.getThrottle(), 0);
    frame(9);
    EXPECT_NEAR(controller.getThrottle(), 0.9f, 1e-5f);
    controller.update(step);
    EXPECT_NEAR(controller.getThrottle(), 1.0f, 1e-5f);
    controller.update(step);
    EXPECT_EQ(controller.getThrottle(), 1.0f);
    EXPECT_EQ(controller.getBrake(), 0);

    device.keysDown.clear();
    frame(5);
    EXPECT_EQ(controller.getThrottle(), 1.0f);  // still one poll late
    frame(5);
    EXPECT_NEAR(controller.getThrottle(), 0.5f, 1e-5f);
    frame(10);
    EXPECT_EQ(controller.getThrottle(), 0);
}

TEST_F(CarControllerTest, SteeringIsRightMinusLeft) {
    struct Case {
        bool left, right;
        float steer;
    };
    for (const Case& c : {Case{true, false, -1}, Case{false, true, 1}, Case{true, true, 0}}) {
        CarController fresh(inputHeld);
        device.keysDown.clear();
        if (c.left) device.keysDown.insert(VirtualKey::Left);
        if (c.right) device.keysDown.insert(VirtualKey::Right);
        for (int i = 0; i < 2; ++i) {
            fresh.pollInput(*input);
            for (int n = 0; n < 11; ++n) fresh.update(step);
        }
        EXPECT_EQ(fresh.getSteer(), c.steer) << c.left << c.right;
    }
}

TEST_F(CarControllerTest, ReversedControlsSwapThePedals) {
    device.keysDown.insert(VirtualKey::Down);
    frame(11);
    frame(11);
    EXPECT_EQ(controller.getBrake(), 1.0f);
    EXPECT_EQ(controller.getThrottle(), 0);
    EXPECT_TRUE(controller.setReverse(true));
    EXPECT_TRUE(controller.isReverse());
    EXPECT_EQ(controller.getThrottle(), 1.0f);
    EXPECT_EQ(controller.getBrake(), 0);
    EXPECT_FALSE(controller.setReverse(false));
    EXPECT_EQ(controller.getBrake(), 1.0f);
}

TEST_F(CarControllerTest, AShiftRequestWaitsUntilTakenAndCountsOnce) {
    input->onKeyDown('E');
    input->onKeyDown('E');  // a second press before the poll
    input->onKeyDown('Q');
    frame(5);
    EXPECT_TRUE(controller.takeShiftUp());
    EXPECT_FALSE(controller.takeShiftUp());
    EXPECT_TRUE(controller.takeShiftDown());
    EXPECT_FALSE(controller.takeShiftDown());
    EXPECT_FALSE(input->wasTriggered("carShiftDN", false));  // taken off the map

    // A request nobody takes is replaced at the next poll.
    input->update();
    input->onKeyDown(VirtualKey::Prior);
    frame(1);
    input->update();
    frame(1);
    EXPECT_FALSE(controller.takeShiftUp());
}

TEST_F(CarControllerTest, HeldInputReleasesThePedalsAndPullsTheHandBrake) {
    device.keysDown = {VirtualKey::Up, VirtualKey::Down, VirtualKey::Left};
    frame(11);
    frame(11);
    ASSERT_EQ(controller.getThrottle(), 1.0f);
    ASSERT_EQ(controller.getSteer(), -1.0f);

    inputHeld = true;
    input->onKeyDown('E');
    frame(11);  // the first held poll still ramps towards the last real sample
    EXPECT_EQ(controller.getThrottle(), 1.0f);
    EXPECT_EQ(controller.getHandBrake(), 0);
    frame(10);
    EXPECT_NEAR(controller.getThrottle(), 0, 1e-5f);
    EXPECT_NEAR(controller.getBrake(), 0, 1e-5f);
    EXPECT_NEAR(controller.getSteer(), 0, 1e-5f);
    EXPECT_NEAR(controller.getHandBrake(), 1.0f, 1e-5f);
    // The shift request stays on the map for when the hold ends.
    EXPECT_FALSE(controller.takeShiftUp());
    EXPECT_TRUE(input->wasTriggered("carShiftUP", false));
}
