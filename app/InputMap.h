#pragma once

#include "app/CONTROLListener.h"
#include "app/InputBindings.h"
#include "platform/InputDevice.h"
#include "platform/WindowInputListener.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Settings;

// Turns keyboard, mouse and joystick input into named actions, bound in the "PC" sections of the
// settings: continuous values (getAxis) and events of this frame (wasTriggered). The mouse is
// relative: while the cursor is captured it is hidden and put back to the centre each frame, and
// its movement is the axes "rotateX" and "rotateY". Characters and mouse clicks go on to the
// control listeners.
class InputMap : public Platform::WindowInputListener {
public:
    // Reads the bindings, captures the cursor and sets up the joystick.
    InputMap(Platform::InputDevice& device, const Settings& settings);
    ~InputMap() override;
    InputMap(const InputMap&) = delete;
    InputMap& operator=(const InputMap&) = delete;

    // The larger of the joystick value and the key value of the action; 0 when unbound.
    float getAxis(std::string_view name) const;
    // Whether the action was pressed since the last update; consume takes that one press off.
    bool wasTriggered(std::string_view name, bool consume);
    // Last in every frame: reads the mouse movement, forgets this frame's presses and polls the
    // joystick, whose new presses count for the next frame.
    void update();

    // 0 captured (hidden, recentred every frame), 1 free (shown).
    void setCursorMode(int32_t mode);
    int32_t cursorMode() const { return cursorMode_; }
    // Shows the cursor (mode 1), or hides and centres it (mode 0); nothing when unchanged.
    void setCursorVisible(bool visible);
    // Where the window last reported the mouse, in client pixels.
    int32_t mouseX() const { return mouseX_; }
    int32_t mouseY() const { return mouseY_; }

    // A listener is registered once however often it is added; the map does not own it.
    void addListener(CONTROLListener* listener);
    void removeListener(CONTROLListener* listener);

    void onKeyDown(int32_t code) override;
    void onChar(int32_t character) override;
    void onMouseUp(int32_t button) override;
    void onMouseMove(int32_t x, int32_t y) override;
    void onJoystickButton(int32_t code);

private:
    float joystickValue(std::string_view name) const;
    void centreCursor();
    template <typename Event>
    void tellListeners(Event event);

    Platform::InputDevice& device_;
    InputBindings bindings_;
    Platform::JoystickBlock joystick_;
    std::vector<CONTROLListener*> listeners_;
    std::vector<std::string> triggered_;
    int32_t cursorMode_ = 1;
    int32_t mouseDx_ = 0, mouseDy_ = 0;
    int32_t mouseX_ = 0, mouseY_ = 0;
    int32_t centreX_ = 0, centreY_ = 0;
};
