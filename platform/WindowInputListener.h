#pragma once

#include <cstdint>

namespace Platform {

// Receives the window's keyboard and mouse events, already in the codes the bindings use. Key
// releases are not reported: whoever needs them samples the key state.
class WindowInputListener {
public:
    virtual ~WindowInputListener() = default;

    // A key press by virtual-key code (auto-repeat reports again); the left and right mouse
    // buttons arrive here as codes 1 and 2.
    virtual void onKeyDown(int32_t code) = 0;
    // One 16-bit character unit of typed text.
    virtual void onChar(int32_t character) = 0;
    // Button 1 left, 2 right.
    virtual void onMouseUp(int32_t button) = 0;
    // The cursor in window coordinates.
    virtual void onMouseMove(int32_t x, int32_t y) = 0;
};

}  // namespace Platform
