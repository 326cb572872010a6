#pragma once

#include <cstdint>

// Alpha first, as in a packed 0xAARRGGBB word.
struct Color {
    float a = 0, r = 0, g = 0, b = 0;

    Color scale(float factor) const;
    // Each channel clamped to 0..1 on its own.
    Color saturate() const;
    // 0xAARRGGBB, each channel times 255 truncated; channels are expected in 0..1.
    uint32_t toUInt32() const;
};

// The four bytes of an A8R8G8B8 word as alpha, red, green and blue in 0..1.
void unpackColor(uint32_t word, Color& color);
