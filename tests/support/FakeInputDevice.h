#pragma once

#include "platform/InputDevice.h"

#include <set>

// A machine whose keys, cursor and joystick the test sets by hand. The screen is 800x600.
class FakeInputDevice : public Platform::InputDevice {
public:
    bool isKeyDown(int32_t code) const override { return keysDown.count(code) != 0; }
    void getScreenSize(int32_t& width, int32_t& height) const override {
        width = 800;
        height = 600;
    }
    void getCursorPos(int32_t& x, int32_t& y) override {
        x = cursorX;
        y = cursorY;
    }
    void setCursorPos(int32_t x, int32_t y) override {
        cursorX = x;
        cursorY = y;
    }
    void showCursor(bool show) override { cursorShown = show; }
    void initJoystick(Platform::JoystickBlock& block) override { block = joystick; }
    // Reports presses the way the real joystick does: a button that was up and is now down.
    void pollJoystick(Platform::JoystickBlock& block,
                      const std::function<void(int32_t)>& onPress) override {
        for (int i = 0; i < 16; ++i)
            if (joystick.buttons[i] && !block.buttons[i]) onPress(i + 3);
        block = joystick;
    }
    void releaseJoystick(Platform::JoystickBlock& block) override { block = {}; }

    std::set<int32_t> keysDown;
    int32_t cursorX = 0, cursorY = 0;
    bool cursorShown = true;
    Platform::JoystickBlock joystick;
};
