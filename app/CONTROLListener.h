#pragma once

#include <cstdint>

// Receives the raw characters and mouse events that the input map passes on; the GUI is one.
// Button 1 is the left, 2 the right mouse button; positions are window coordinates.
class CONTROLListener {
public:
    virtual ~CONTROLListener() = default;
    virtual void onChar(int32_t character) = 0;
    virtual void onMouseDown(int32_t button) = 0;
    virtual void onMouseUp(int32_t button) = 0;
    virtual void onMouseMove(int32_t x, int32_t y) = 0;
};
