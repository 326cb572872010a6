#pragma once

#include "platform/InputDevice.h"
#include "platform/Joystick.h"

struct SDL_Window;

namespace Platform {

// Key state, cursor and joystick of one SDL window. A hidden cursor is SDL's relative mouse mode:
// the cursor position is then kept here, moved by the relative motion, so that putting it back
// to the centre works on every video driver.
class SdlInputDevice : public InputDevice {
public:
    explicit SdlInputDevice(SDL_Window* window) : window_(window) {}

    bool isKeyDown(int32_t code) const override;
    void getScreenSize(int32_t& width, int32_t& height) const override;
    void getCursorPos(int32_t& x, int32_t& y) override;
    void setCursorPos(int32_t x, int32_t y) override;
    void showCursor(bool show) override;

    void initJoystick(JoystickBlock& block) override { joystick_.init(block); }
    void pollJoystick(JoystickBlock& block, const std::function<void(int32_t)>& onPress) override {
        joystick_.poll(block, onPress);
    }
    void releaseJoystick(JoystickBlock& block) override { joystick_.release(block); }

private:
    SDL_Window* window_;
    bool relative_ = false;
    int cursorX_ = 0;
    int cursorY_ = 0;
    Joystick joystick_;
};

}  // namespace Platform
