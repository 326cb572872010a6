/*
 * Checks the joystick layer against virtual SDL controllers, so no hardware is needed. The
 * controller tests set raw axis and button state through VirtualController, call poll, and read
 * the result from the JoystickBlock and from the press codes a callback collects. init, poll and
 * release share that one block, and a change made on the controller shows there after the next
 * poll.
 */
#include "platform/Joystick.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// A virtual controller with three axes and sixteen buttons, driven like a real one.
class VirtualController {
public:
    VirtualController() {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 16, 0);
        handle_ = index_ >= 0 ? SDL_JoystickOpen(index_) : nullptr;
    }
    // detach comes first because closing and detaching are calls into the subsystem that is then
    // given back.
    ~VirtualController() {
        detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool ready() const { return handle_ != nullptr; }
    void setAxis(int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(handle_, axis, value); }
    void setButton(int button, bool down) { SDL_JoystickSetVirtualButton(handle_, button, down); }
    // Closes the handle before taking the device away, then resets both fields, so the destructor
    // can call this again after a test has already detached.
    void detach() {
        if (handle_) SDL_JoystickClose(handle_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        handle_ = nullptr;
        index_ = -1;
    }

private:
    int index_ = -1;
    SDL_Joystick* handle_ = nullptr;
};

}  // namespace

TEST(Joystick, AxesScaleToPlusMinusAThousand) {
    EXPECT_FLOAT_EQ(Platform::Joystick::scaleAxis(0), 0.0f);
    EXPECT_FLOAT_EQ(Platform::Joystick::scaleAxis(32767), 1000.0f);
    // The raw range is lopsided and one divisor cannot meet both ends: -32768 / 32767 would give
    // -1000.03, outside the float comparison.
    EXPECT_FLOAT_EQ(Platform::Joystick::scaleAxis(-32768), -1000.0f);
    EXPECT_NEAR(Platform::Joystick::scaleAxis(16384), 500.0f, 0.02f);
}

TEST(Joystick, AVirtualControllerDrivesAxesAndButtons) {
    VirtualController controller;
    ASSERT_TRUE(controller.ready()) << SDL_GetError();
    Platform::Joystick joystick;
    Platform::JoystickBlock block;
    joystick.init(block);
    ASSERT_TRUE(block.present);

    std::vector<int32_t> presses;
    auto record = [&](int32_t code) { presses.push_back(code); };
    controller.setAxis(0, 32767);
    controller.setAxis(2, -32768);
    controller.setButton(5, true);
    joystick.poll(block, record);
    joystick.poll(block, record);  // still held: no second press
    EXPECT_FLOAT_EQ(block.axes[0], 1000.0f);
    EXPECT_FLOAT_EQ(block.axes[1], 0.0f);
    EXPECT_FLOAT_EQ(block.axes[2], -1000.0f);
    EXPECT_EQ(block.buttons[5], 1);
    // Button 5 arrives as code 8 and button 0 in the next test as code 3: the button number plus
    // 3.
    EXPECT_EQ(presses, std::vector<int32_t>{8});

    controller.setButton(5, false);
    joystick.poll(block, record);
    EXPECT_EQ(block.buttons[5], 0);
    controller.setButton(5, true);
    joystick.poll(block, record);
    EXPECT_EQ(presses, (std::vector<int32_t>{8, 8}));

    controller.detach();
    joystick.poll(block, record);
    EXPECT_FALSE(block.present);
    EXPECT_FLOAT_EQ(block.axes[0], 0.0f);
    joystick.release(block);
}

TEST(Joystick, AControllerPluggedInLaterIsPickedUp) {
    Platform::Joystick joystick;
    Platform::JoystickBlock block;
    joystick.init(block);
    EXPECT_FALSE(block.present);
    std::vector<int32_t> presses;
    auto record = [&](int32_t code) { presses.push_back(code); };
    joystick.poll(block, record);
    EXPECT_FALSE(block.present);

    VirtualController controller;
    ASSERT_TRUE(controller.ready()) << SDL_GetError();
    controller.setButton(0, true);
    // Button 0 is already down when this poll finds the controller, and the two polls together
    // report it once.
    joystick.poll(block, record);
    EXPECT_TRUE(block.present);
    joystick.poll(block, record);
    EXPECT_EQ(presses, std::vector<int32_t>{3});
    joystick.release(block);
    EXPECT_FALSE(block.present);
}
