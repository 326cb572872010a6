#include "core/res/DefaultBindings.h"

#include "core/res/Settings.h"

#include <initializer_list>
#include <string>

namespace {

// Key form: the scale, then each key name followed by its flag (0; 1 on the last key inverts).
Base::VariantList keys(float scale, std::initializer_list<const char*> names) {
    Base::VariantList values{Base::floatValue(scale)};
    for (const char* name : names) {
        values.push_back(Base::stringValue(name));
        values.push_back(Base::intValue(0));
    }
    return values;
}

// Joystick form: the scale, the joystick name, and the input range mapped onto 0..scale.
Base::VariantList joystick(float scale, const char* name, int32_t from, int32_t to) {
    return {Base::floatValue(scale), Base::stringValue(name), Base::intValue(from),
            Base::intValue(to)};
}

// A pad's stick rarely rests at exactly 0: up to this much of its travel (of 1000) counts as
// rest, so that a worn stick neither steers nor brakes the car on its own.
constexpr int32_t stickRest = 150;

}  // namespace

void setDefaultBindings(Settings& settings) {
    const std::string pc = "PC";
    // Driving.
    settings.set(pc, "carThrottle", keys(1.0f, {"VK_UP", "W"}));
    settings.set(pc, "carBrake", keys(1.0f, {"VK_DOWN", "S"}));
    settings.set(pc, "carLeft", keys(1.0f, {"VK_LEFT", "A"}));
    settings.set(pc, "carRight", keys(1.0f, {"VK_RIGHT", "D"}));
    settings.set(pc, "carHandBrake", keys(1.0f, {"VK_SPACE"}));
    settings.set(pc, "carShiftUP", keys(1.0f, {"E", "VK_PRIOR"}));
    settings.set(pc, "carShiftDN", keys(1.0f, {"Q", "VK_NEXT"}));
    settings.set(pc, "stay", keys(1.0f, {"R"}));
    settings.set(pc, "map", keys(1.0f, {"M", "VK_TAB"}));
    // Camera: the mouse turns it, the free camera flies with the keys.
    settings.set(pc, "cameraMode", keys(1.0f, {"C"}));
    settings.set(pc, "rotateX", keys(1.0f, {"MOUSE_X"}));
    settings.set(pc, "rotateY", keys(1.0f, {"MOUSE_Y"}));
    settings.set(pc, "forward", keys(1.0f, {"W"}));
    settings.set(pc, "backward", keys(1.0f, {"S"}));
    settings.set(pc, "left", keys(1.0f, {"A"}));
    settings.set(pc, "right", keys(1.0f, {"D"}));
    settings.set(pc, "action0", keys(1.0f, {"VK_HOME"}));
    settings.set(pc, "action1", keys(1.0f, {"VK_END"}));
    settings.set(pc, "run", keys(1.0f, {"VK_SHIFT"}));
    // Menus.
    settings.set(pc, "menuESC", keys(1.0f, {"VK_ESCAPE"}));
    settings.set(pc, "menuEnter", keys(1.0f, {"VK_RETURN"}));
    // Engine: simulation speed, movie capture, wireframe.
    settings.set(pc, "speedUp", keys(4.0f, {"VK_ADD"}));
    settings.set(pc, "speedDown", keys(4.0f, {"VK_SUBTRACT"}));
    settings.set(pc, "movie", keys(1.0f, {"VK_F12"}));
    settings.set(pc, "wireFrame", keys(1.0f, {"VK_F11"}));

    const std::string pad = "PCJoystick";
    settings.set(pad, "carLeft", joystick(1.0f, "J_AXE_X", -stickRest, -1000));
    settings.set(pad, "carRight", joystick(1.0f, "J_AXE_X", stickRest, 1000));
    settings.set(pad, "carThrottle", joystick(1.0f, "J_AXE_Y", -stickRest, -1000));
    settings.set(pad, "carBrake", joystick(1.0f, "J_AXE_Y", stickRest, 1000));
    settings.set(pad, "carHandBrake", joystick(1.0f, "J_BUTTON0", 0, 1000));
    settings.set(pad, "carShiftUP", joystick(1.0f, "J_BUTTON5", 0, 1000));
    settings.set(pad, "carShiftDN", joystick(1.0f, "J_BUTTON4", 0, 1000));
    settings.set(pad, "cameraMode", joystick(1.0f, "J_BUTTON3", 0, 1000));
    settings.set(pad, "menuESC", joystick(1.0f, "J_BUTTON7", 0, 1000));
    settings.set(pad, "menuEnter", joystick(1.0f, "J_BUTTON1", 0, 1000));
}
