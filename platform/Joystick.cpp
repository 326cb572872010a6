/*
 * Reads one SDL joystick into the caller's JoystickBlock. Init brings the subsystem up and opens
 * the first device that will open; until it has succeeded, poll does nothing. Poll compares SDL's
 * buttons with those left in the block by the previous poll, so the same block must be passed each
 * time.
 */
#include "platform/Joystick.h"

#include <SDL.h>

#include <algorithm>

namespace Platform {

namespace {

constexpr int32_t buttonCount = 16;
constexpr int32_t axisCount = 3;
constexpr int32_t firstButtonCode = 3;

void clearBlock(JoystickBlock& block) {
    block = JoystickBlock{};
}

}  // namespace

Joystick::~Joystick() {
    JoystickBlock unused;
    release(unused);
}

// -16384 gives -500, while 16384 gives about 500.02.
float Joystick::scaleAxis(int16_t value) {
    // Each half on its own, so that rest maps to 0 and both ends to exactly -1000 and 1000.
    return value >= 0 ? float(value) * 1000.0f / 32767.0f : float(value) * 1000.0f / 32768.0f;
}

void Joystick::init(JoystickBlock& block) {
    clearBlock(block);
    if (!subsystemUp_) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
        subsystemUp_ = true;
        // The poll reads the devices itself; their events would only fill the window's queue.
        SDL_JoystickEventState(SDL_IGNORE);
    }
    SDL_JoystickUpdate();
    openFirstDevice(block);
}

bool Joystick::openFirstDevice(JoystickBlock& block) {
    lastDeviceCount_ = SDL_NumJoysticks();
    for (int index = 0; index < lastDeviceCount_; ++index) {
        device_ = SDL_JoystickOpen(index);
        if (device_) {
            clearBlock(block);
            block.present = true;
            return true;
        }
    }
    return false;
}

void Joystick::close(JoystickBlock& block) {
    if (device_) SDL_JoystickClose(device_);
    device_ = nullptr;
    clearBlock(block);
}

void Joystick::poll(JoystickBlock& block, const std::function<void(int32_t)>& onPress) {
    if (!subsystemUp_) return;
    SDL_JoystickUpdate();
    if (device_ && !SDL_JoystickGetAttached(device_)) close(block);
    if (!device_) {
        // A device that refuses to open is not retried on every poll, only once the number of
        // attached devices changes.
        if (SDL_NumJoysticks() == lastDeviceCount_ || !openFirstDevice(block)) return;
    }

    int buttons = std::min(SDL_JoystickNumButtons(device_), buttonCount);
    for (int i = 0; i < buttons; ++i) {
        int32_t pressed = SDL_JoystickGetButton(device_, i) ? 1 : 0;
        // The block still holds the previous state here, so a held button is reported once. Button
        // 0 reports 3 and button 15 reports 18.
        if (pressed && !block.buttons[i]) onPress(firstButtonCode + i);
        block.buttons[i] = pressed;
    }
    int axes = std::min(SDL_JoystickNumAxes(device_), axisCount);
    for (int i = 0; i < axes; ++i) block.axes[i] = scaleAxis(SDL_JoystickGetAxis(device_, i));
}

void Joystick::release(JoystickBlock& block) {
    close(block);
    // The device is closed before its subsystem goes down. The flag keeps a second release, such
    // as the destructor's, from quitting twice.
    if (subsystemUp_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    subsystemUp_ = false;
    lastDeviceCount_ = -1;
}

}  // namespace Platform
