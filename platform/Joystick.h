#pragma once

#include "platform/InputDevice.h"

#include <cstdint>
#include <functional>

struct _SDL_Joystick;

namespace Platform {

// The first attached game controller over SDL's joystick API: its first three axes scaled to
// -1000..1000 and its first sixteen buttons. Without a controller the block stays absent; one
// that disappears is released, and one plugged in later is picked up at the next poll.
class Joystick {
public:
    Joystick() = default;
    ~Joystick();
    Joystick(const Joystick&) = delete;
    Joystick& operator=(const Joystick&) = delete;

    void init(JoystickBlock& block);
    // Reports each button that went down since the last poll with its code (button + 3).
    void poll(JoystickBlock& block, const std::function<void(int32_t)>& onPress);
    void release(JoystickBlock& block);

    // An SDL axis value (-32768..32767) on the bindings' scale.
    static float scaleAxis(int16_t value);

private:
    bool openFirstDevice(JoystickBlock& block);
    void close(JoystickBlock& block);

    bool subsystemUp_ = false;
    _SDL_Joystick* device_ = nullptr;
    // Devices attached when we last looked for one: a new look only when the count changes.
    int lastDeviceCount_ = -1;
};

}  // namespace Platform
