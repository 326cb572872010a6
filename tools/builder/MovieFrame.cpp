/*
 * Paints into float colours stored row by row and turns them into bytes only at the end, in bgr().
 * Rectangles and text go through blend, which clips to the picture and mixes with what is there,
 * so the order of drawing matters; fillRows and darken change whole pixels directly.
 */
#include "builder/MovieFrame.h"

#include <algorithm>
#include <cmath>

namespace Builder {

Rgb Rgb::of(uint32_t colour) {
    return {float((colour >> 16) & 0xff) / 255, float((colour >> 8) & 0xff) / 255,
            float(colour & 0xff) / 255};
}

MovieFrame::MovieFrame(int32_t width, int32_t height)
    : width_(width), height_(height), pixels_(size_t(width) * size_t(height)) {}

void MovieFrame::fillRows(const Rgb& top, const Rgb& bottom) {
    for (int32_t y = 0; y < height_; ++y) {
        // In a picture 5 rows high, row 2 is an even mix and row 4 is exactly `bottom`. The max
        // avoids dividing by zero for a single row, which gets `top`.
        const Rgb row = top.mix(bottom, float(y) / float(std::max(height_ - 1, 1)));
        std::fill_n(&at(0, y), width_, row);
    }
}

void MovieFrame::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const Rgb& colour,
                          float opacity) {
    // x1 and y1 are exclusive: 2 to 5 fills columns 2, 3 and 4.
    for (int32_t y = std::max(y0, 0); y < std::min(y1, height_); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x1, width_); ++x)
            blend(x, y, colour, opacity);
}

void MovieFrame::drawText(const TextImage& text, int32_t x, int32_t y, const Rgb& colour,
                          float opacity) {
    for (int32_t row = 0; row < text.height; ++row)
        for (int32_t column = 0; column < text.width; ++column) {
            const uint8_t coverage =
                text.coverage[size_t(row) * size_t(text.width) + size_t(column)];
            // Coverage 128 at opacity 0.5 mixes in about a quarter of the colour.
            if (coverage != 0) blend(x + column, y + row, colour, opacity * coverage / 255);
        }
}

void MovieFrame::darken(float brightness) {
    for (Rgb& pixel : pixels_) pixel = pixel * brightness;
}

std::vector<uint8_t> MovieFrame::bgr() const {
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels_.size() * 3);
    const auto level = [](float value) {
        // Clamped first, as a value beyond 255 would wrap round in the byte.
        return uint8_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
    };
    for (const Rgb& pixel : pixels_)
        bytes.insert(bytes.end(), {level(pixel.b), level(pixel.g), level(pixel.r)});
    return bytes;
}

void MovieFrame::blend(int32_t x, int32_t y, const Rgb& colour, float opacity) {
    // Lets text hang over an edge.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Rgb& pixel = at(x, y);
    pixel = pixel.mix(colour, opacity);
}

}  // namespace Builder
