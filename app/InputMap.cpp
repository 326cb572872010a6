/*
 * Combines held state and momentary presses into named actions. Axis values are computed on demand
 * from the device's keys, the last joystick poll and the mouse offset, while presses gather as
 * action names. The application reads them during a frame and calls update last, which measures
 * the mouse, drops the old presses and polls the joystick for the coming frame. Characters and
 * mouse events also go to the listeners.
 */
#include "app/InputMap.h"

#include "core/res/Settings.h"

#include <algorithm>

InputMap::InputMap(Platform::InputDevice& device, const Settings& settings)
    : device_(device), bindings_(readInputBindings(settings)) {
    centreCursor();
    device_.showCursor(false);
    centreCursor();
    cursorMode_ = 0;
    device_.initJoystick(joystick_);
}

// The device must still be alive here, as the joystick is given back and a hidden cursor shown
// again.
InputMap::~InputMap() {
    device_.releaseJoystick(joystick_);
    setCursorMode(1);
}

void InputMap::centreCursor() {
    int32_t width = 0, height = 0;
    device_.getScreenSize(width, height);
    // The stored centre is both where the cursor is put and what update subtracts, so the rounding
    // of an odd size causes no drift.
    centreX_ = width / 2;
    centreY_ = height / 2;
    device_.setCursorPos(centreX_, centreY_);
}

float InputMap::joystickValue(std::string_view name) const {
    if (!joystick_.present) return 0;
    for (const JoystickBinding& binding : bindings_.joystickBindings) {
        if (binding.name != name) continue;
        // A button is brought to the scale of 0 to 1000, so its from and to are written in those
        // units.
        float raw = binding.code < 3 ? joystick_.axes[binding.code]
                                     : float(joystick_.buttons[binding.code - 3] * 1000);
        float lo = float(std::min(binding.from, binding.to));
        float hi = float(std::max(binding.from, binding.to));
        // An empty range has no travel: its value stays 0 rather than dividing by zero.
        if (hi == lo) return 0;
        float t = (std::clamp(raw, lo, hi) - lo) / (hi - lo);
        // With from 0, to -1000 and scale 2, a raw -750 gives t = 0.25, which turns into 0.75 and
        // a result of 1.5.
        if (binding.from > binding.to) t = 1 - t;
        return binding.scale * t;
    }
    return 0;
}

float InputMap::getAxis(std::string_view name) const {
    float keyValue = 0;
    for (const KeyAction& action : bindings_.keyActions) {
        if (action.name != name) continue;
        // The mouse rotations use only the scale of their binding and return at once, so key codes
        // and joystick do not count for them.
        if (name == "rotateX") return float(mouseDx_) * action.scale;
        if (name == "rotateY") return float(mouseDy_) * action.scale;
        bool active = std::any_of(action.codes.begin(), action.codes.end(), [&](int32_t code) {
            // Comparing with the flag covers both kinds: a plain key is active when down, an
            // inverted one when up.
            return device_.isKeyDown(code) != action.inverted;
        });
        // When several actions share the name, the last active one decides; their scales are not
        // added.
        if (active) keyValue = action.scale;
    }
    // Key actions use non-negative scales, so a negative key value never wins over 0.
    return std::max(joystickValue(name), keyValue);
}

// Without consume the press stays for other callers until update clears it. A name can be listed
// more than once, and consuming removes one entry.
bool InputMap::wasTriggered(std::string_view name, bool consume) {
    auto found = std::find(triggered_.begin(), triggered_.end(), name);
    if (found == triggered_.end()) return false;
    if (consume) triggered_.erase(found);
    return true;
}

void InputMap::update() {
    if (cursorMode_ == 0) {
        int32_t x = 0, y = 0;
        device_.getCursorPos(x, y);
        // Moving the mouse left or up gives positive values.
        mouseDx_ = centreX_ - x;
        mouseDy_ = centreY_ - y;
        // Recentring makes the next offset cover only the motion since this call: a centre of 400
        // and a cursor at 390 give 10 once.
        if (x != centreX_ || y != centreY_) device_.setCursorPos(centreX_, centreY_);
    }
    // Cleared before the poll, because the poll reports new button presses through
    // onJoystickButton and they must last through the next frame.
    triggered_.clear();
    device_.pollJoystick(joystick_, [this](int32_t code) { onJoystickButton(code); });
}

// Mode 0 hides the cursor and holds it at the centre to measure motion; mode 1 shows it and leaves
// it free. Centring on entry to mode 0 keeps the cursor's earlier position from counting as
// motion.
void InputMap::setCursorMode(int32_t mode) {
    if (mode == cursorMode_) return;
    if (mode == 0) {
        device_.showCursor(false);
        centreCursor();
    } else if (mode == 1) {
        device_.showCursor(true);
    }
    cursorMode_ = mode;
}

void InputMap::setCursorVisible(bool visible) {
    setCursorMode(visible ? 1 : 0);
}

void InputMap::addListener(CONTROLListener* listener) {
    // A listener registered twice would receive each event twice.
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void InputMap::removeListener(CONTROLListener* listener) {
    std::erase(listeners_, listener);
}

template <typename Event>
void InputMap::tellListeners(Event event) {
    // By index: a listener may add or remove listeners while it handles the event.
    for (size_t i = 0; i < listeners_.size(); ++i) event(*listeners_[i]);
}

// One key can trigger several actions, so the search goes on after a match.
void InputMap::onKeyDown(int32_t code) {
    for (const KeyAction& action : bindings_.keyActions) {
        if (std::find(action.codes.begin(), action.codes.end(), code) != action.codes.end())
            triggered_.push_back(action.name);
    }
    // Mouse buttons arrive as key codes too, so a press can trigger an action and also reach the
    // listeners.
    if (code == 1 || code == 2)
        tellListeners([code](CONTROLListener& listener) { listener.onMouseDown(code); });
}

void InputMap::onJoystickButton(int32_t code) {
    for (const JoystickBinding& binding : bindings_.joystickBindings)
        if (binding.code == code) triggered_.push_back(binding.name);
}

void InputMap::onChar(int32_t character) {
    tellListeners([character](CONTROLListener& listener) { listener.onChar(character); });
}

void InputMap::onMouseUp(int32_t button) {
    tellListeners([button](CONTROLListener& listener) { listener.onMouseUp(button); });
}

void InputMap::onMouseMove(int32_t x, int32_t y) {
    // Stored before the listeners run, so the position is already current while they handle the
    // event.
    mouseX_ = x;
    mouseY_ = y;
    tellListeners([x, y](CONTROLListener& listener) { listener.onMouseMove(x, y); });
}
