#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Settings;

// An action bound to keys: its value is the scale while one of the keys is down, or, inverted,
// while one of them is up.
struct KeyAction {
    std::string name;
    std::vector<int32_t> codes;  // virtual-key codes; 0 for the mouse axes
    float scale = 0;
    bool inverted = false;
};

// An action bound to a joystick axis (codes 0 to 2) or button (3 to 18): the input between from
// and to is mapped onto 0..scale.
struct JoystickBinding {
    std::string name;
    float scale = 0;
    int32_t from = 0;
    int32_t to = 0;
    int32_t code = 0;
};

struct InputBindings {
    std::vector<KeyAction> keyActions;
    std::vector<JoystickBinding> joystickBindings;
};

// The bindings of every settings section whose name begins with "PC", sections and keys in
// order. A binding whose values are not of the expected kinds is skipped with one line on stderr
// naming it.
InputBindings readInputBindings(const Settings& settings);

// The code of a key name: one character stands for its own code, a longer name is looked up in
// the table of key names; -1 for a name that is not there.
int32_t keyCodeOf(std::string_view name);
