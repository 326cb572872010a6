#pragma once

#include "builder/SampleFonts.h"

#include <cstdint>
#include <vector>

namespace Builder {

struct Rgb {
    float r = 0, g = 0, b = 0;  // 0 to 1

    static Rgb of(uint32_t colour);  // 0xRRGGBB
    Rgb operator*(float s) const { return {r * s, g * s, b * s}; }
    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    // From this colour to the other, t from 0 to 1.
    Rgb mix(const Rgb& other, float t) const { return *this + (other + *this * -1) * t; }
};

// One picture of a sample movie, drawn in software, top row first.
class MovieFrame {
public:
    MovieFrame(int32_t width, int32_t height);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    Rgb& at(int32_t x, int32_t y) { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }

    // Each row one colour, from `top` to `bottom`.
    void fillRows(const Rgb& top, const Rgb& bottom);
    void fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour,
                  float opacity = 1);
    // The text's coverage in that colour over the picture, its top-left corner at (x, y).
    void drawText(const TextImage& text, int32_t x, int32_t y, const Rgb& colour,
                  float opacity = 1);
    // Every pixel towards black, by 1 - brightness.
    void darken(float brightness);

    // Blue, green, red bytes, as the movie writer takes them.
    std::vector<uint8_t> bgr() const;

private:
    void blend(int32_t x, int32_t y, const Rgb& colour, float opacity);

    int32_t width_, height_;
    std::vector<Rgb> pixels_;
};

}  // namespace Builder
