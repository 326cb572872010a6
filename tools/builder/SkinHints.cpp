#include "builder/SkinHints.h"

#include "builder/SampleFonts.h"

#include <algorithm>
#include <cmath>

namespace Builder {

namespace {

// The text's coverage at a texel of a picture where the text's top left stands at (left, top).
float textAt(const TextImage& text, int32_t left, int32_t top, int32_t x, int32_t y) {
    const int32_t tx = x - left, ty = y - top;
    if (tx < 0 || ty < 0 || tx >= text.width || ty >= text.height) return 0;
    return float(text.coverage[size_t(ty) * size_t(text.width) + size_t(tx)]) / 255.0f;
}

// The largest size, from 18 pixels down, at which the text fits the box.
TextImage fittedText(const std::u16string& text, int32_t width, int32_t height) {
    TextImage image;
    for (int32_t size = 18; size >= 9; --size) {
        image = renderText(text, size, width);
        if (image.width <= width && image.height <= height) break;
    }
    return image;
}

}  // namespace

SkinPainter calloutPainter(int32_t width, int32_t height, const std::u16string& hint) {
    const float w = float(width), h = float(height);
    // The bubble over the upper part, its tail reaching the bottom edge near the left.
    const float bottom = h - std::max(10.0f, h * 0.2f), radius = std::min(12.0f, bottom / 3);
    const auto bubble = [=](float inset) {
        return [=](float x, float y) {
            const float left = 1 + inset, right = w - 1 - inset, top = 1 + inset,
                        low = bottom - inset;
            if (x < left || x > right || y < top || y > low) {
                // The tail: a triangle from the bubble's bottom down to the element's corner.
                const float t = (y - bottom) / (h - 1 - bottom);
                return y >= bottom - 1 && t <= 1 && x >= 14 + inset + t * (4 - 14) &&
                       x <= 40 - inset - t * (40 - 6);
            }
            const float cx = std::clamp(x, left + radius, right - radius);
            const float cy = std::clamp(y, top + radius, low - radius);
            return std::hypot(x - cx, y - cy) <= radius;
        };
    };
    const auto rim = bubble(0), paper = bubble(2);
    const int32_t margin = int32_t(radius / 2) + 6;
    const TextImage text = fittedText(hint, width - 2 * margin, int32_t(bottom) - 2 * margin + 4);
    const int32_t left = (width - text.width) / 2;
    const int32_t top = std::max(margin - 2, (int32_t(bottom) - text.height) / 2);
    return [=](int32_t x, int32_t y) {
        uint32_t texel = over(0, 0xff3a2c18u, coverage(x, y, rim));
        texel = over(texel, 0xf4f6ecc8u, coverage(x, y, paper));
        return over(texel, 0xff2a1e10u, textAt(text, left, top, x, y));
    };
}

SkinPainter labelPainter(int32_t width, int32_t height, uint32_t face,
                         const std::u16string& caption) {
    const SkinPainter button = buttonPainter(width, height, face);
    const TextImage text = fittedText(caption, width - 12, height - 8);
    const int32_t left = (width - text.width) / 2, top = (height - text.height) / 2;
    return [=](int32_t x, int32_t y) {
        return over(button(x, y), 0xfff0f0f0u, textAt(text, left, top, x, y));
    };
}

}  // namespace Builder
