/*
 * Answers key, cursor and window size queries from SDL's current state without handling events
 * itself, so key and button answers are as fresh as the last event pump. showCursor switches the
 * position source through relative_: SDL's own position normally, a running sum in cursorX_ and
 * cursorY_ in relative mode. setCursorPos writes the same pair, so later relative motion counts
 * from the place last set.
 */
#include "platform/SdlInputDevice.h"

#include "platform/KeyMapping.h"
#include "platform/VirtualKeys.h"

#include <SDL.h>

namespace Platform {

bool SdlInputDevice::isKeyDown(int32_t code) const {
    switch (code) {
        case VirtualKey::LButton: return SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK;
        case VirtualKey::RButton: return SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK;
        case VirtualKey::MButton: return SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_MMASK;
        default: break;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode) {
        if (!state[scancode]) continue;
        SDL_Keycode key = SDL_GetKeyFromScancode(SDL_Scancode(scancode));
        // A held key may match under either of two codes, so both mappings are asked.
        if (virtualKeyOf(key, scancode) == code || sidedVirtualKeyOf(key) == code) return true;
    }
    return false;
}

void SdlInputDevice::getScreenSize(int32_t& width, int32_t& height) const {
    int w = 0, h = 0;
    if (window_) SDL_GetWindowSize(window_, &w, &h);
    width = w;
    height = h;
}

void SdlInputDevice::getCursorPos(int32_t& x, int32_t& y) {
    if (relative_) {
        int dx = 0, dy = 0;
        // SDL reports the motion since the previous such call, so each step is added once: 400,
        // then +5 and -2, gives 403.
        SDL_GetRelativeMouseState(&dx, &dy);
        cursorX_ += dx;
        cursorY_ += dy;
    } else {
        SDL_GetMouseState(&cursorX_, &cursorY_);
    }
    x = cursorX_;
    y = cursorY_;
}

void SdlInputDevice::setCursorPos(int32_t x, int32_t y) {
    cursorX_ = x;
    cursorY_ = y;
    if (!relative_ && window_) SDL_WarpMouseInWindow(window_, x, y);
}

void SdlInputDevice::showCursor(bool show) {
    if (show) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
        relative_ = false;
        return;
    }
    // A driver without relative mode (offscreen) still gets a hidden cursor.
    relative_ = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
    SDL_ShowCursor(SDL_DISABLE);
    // Motion from before the capture is not the player's steering.
    SDL_GetRelativeMouseState(nullptr, nullptr);
}

}  // namespace Platform
