#pragma once

#include "platform/InputDevice.h"

#include <set>

// The keyboard of the scripted player: the keys it holds, by virtual-key code; no cursor, no
// joystick.
class ScriptedKeys : public Platform::NoInputDevice {
public:
    bool isKeyDown(int32_t code) const override { return held_.contains(code); }
    void hold(std::set<int32_t> keys) { held_ = std::move(keys); }

private:
    std::set<int32_t> held_;
};
