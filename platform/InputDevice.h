#pragma once

#include <cstdint>
#include <functional>

namespace Platform {

// The first game controller as the input map sees it: 16 buttons (1 while pressed) and the X, Y
// and Z axes in -1000..1000.
struct JoystickBlock {
    bool present = false;
    int32_t buttons[16] = {};
    float axes[3] = {};
};

// What the input map needs of the machine: key state, the cursor and the joystick. Implemented
// over SDL for the window and by fakes in tests.
class InputDevice {
public:
    virtual ~InputDevice() = default;

    // A key or mouse button by virtual-key code, as it is at this moment.
    virtual bool isKeyDown(int32_t code) const = 0;

    // The area the cursor is captured in, and the cursor in its coordinates.
    virtual void getScreenSize(int32_t& width, int32_t& height) const = 0;
    virtual void getCursorPos(int32_t& x, int32_t& y) = 0;
    virtual void setCursorPos(int32_t x, int32_t y) = 0;
    virtual void showCursor(bool show) = 0;

    // Fills the block from the first controller; without one the block stays absent.
    virtual void initJoystick(JoystickBlock& block) = 0;
    // Reads the controller into the block and reports each button that went down since the last
    // poll with its code (3 to 18). A controller that disappears is released and the block
    // cleared; one that appears later is picked up.
    virtual void pollJoystick(JoystickBlock& block, const std::function<void(int32_t)>& onPress) = 0;
    virtual void releaseJoystick(JoystickBlock& block) = 0;
};

// The input of a program that runs without a window: no key is ever down, the cursor rests at
// the origin of an empty screen and there is no joystick.
class NoInputDevice : public InputDevice {
public:
    bool isKeyDown(int32_t) const override { return false; }
    void getScreenSize(int32_t& width, int32_t& height) const override { width = height = 0; }
    void getCursorPos(int32_t& x, int32_t& y) override { x = y = 0; }
    void setCursorPos(int32_t, int32_t) override {}
    void showCursor(bool) override {}
    void initJoystick(JoystickBlock&) override {}
    void pollJoystick(JoystickBlock&, const std::function<void(int32_t)>&) override {}
    void releaseJoystick(JoystickBlock&) override {}
};

}  // namespace Platform
