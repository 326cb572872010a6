#pragma once

#include "platform/InputDevice.h"

#include <set>

// The keyboard of the scripted player: the keys it holds, by virtual-key code; the cursor moves
// only by the mouse events the player sends, and there is no joystick.
class ScriptedKeys : public Platform::NoInputDevice {
public:
    bool isKeyDown(int32_t code) const override { return keysDown.contains(code); }

    std::set<int32_t> keysDown;
};
