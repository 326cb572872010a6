#include "core/base/Color.h"

#include <algorithm>

namespace {

// Out-of-range channels (and NaN) stay within their own byte instead of spilling into the next.
uint32_t channelByte(float channel) {
    float value = channel * 255;
    if (!(value > 0)) return 0;
    if (value > 255) return 255;
    return static_cast<uint32_t>(value);
}

}  // namespace

Color Color::scale(float factor) const {
    return {a * factor, r * factor, g * factor, b * factor};
}

Color Color::saturate() const {
    auto clamp01 = [](float channel) { return std::clamp(channel, 0.0f, 1.0f); };
    return {clamp01(a), clamp01(r), clamp01(g), clamp01(b)};
}

uint32_t Color::toUInt32() const {
    return channelByte(a) << 24 | channelByte(r) << 16 | channelByte(g) << 8 | channelByte(b);
}

void unpackColor(uint32_t word, Color& color) {
    // The single-precision factor nearest 1/255, as the pixel codecs expect it.
    constexpr float byteToUnit = 1.0f / 255.0f;
    color.a = float(word >> 24 & 0xff) * byteToUnit;
    color.r = float(word >> 16 & 0xff) * byteToUnit;
    color.g = float(word >> 8 & 0xff) * byteToUnit;
    color.b = float(word & 0xff) * byteToUnit;
}
