/*
 * Converts colours to and from the stored texel of each format, and turns TGA rows top-down while
 * loading. getPixel unpacks what texel fetches, and setPixel packs a colour and stores it through
 * setTexel. The 16-bit formats and the shared-exponent one clamp their channels through toField.
 * Formats that store no alpha read back as opaque.
 */
#include "render/PixelCodecs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint16_t tgaOpaque = 0x8000;

}  // namespace

// The clamp comes before the cast because converting an out-of-range float to an integer is
// undefined. With scale 31, 0.5 becomes 15.5 and is stored as 15.
uint32_t toField(float value, float scale, uint32_t maximum) {
    float scaled = value * scale;
    if (!(scaled > 0)) return 0;
    if (scaled >= float(maximum)) return maximum;
    return uint32_t(scaled);
}

// Masking with 62 after the shift by 5 drops green's lowest bit but leaves the others in place, so
// the divisor is 62: full green, 31 << 6, comes back as 62 / 62.
Color decode565(uint16_t word) {
    return {1.0f, float(word >> 11) / 31, float((word >> 5) & 62) / 62, float(word & 31) / 31};
}

uint16_t encode565(const Color& colour) {
    return uint16_t(toField(colour.r, 31, 31) << 11 | toField(colour.g, 31, 31) << 6 |
                    toField(colour.b, 31, 31));
}

Color DTXR5G6B5::getPixel(int32_t x, int32_t y) const {
    return decode565(texel(x, y));
}

void DTXR5G6B5::setPixel(const Color& colour, int32_t x, int32_t y) {
    setTexel(x, y, encode565(colour));
}

void DTXA1R5G5B5::load(void* destination) {
    if (!tga_) {
        TexelCodec::load(destination);
        return;
    }
    auto* target = static_cast<uint8_t*>(destination ? destination : buffer());
    for (int32_t row = height_ - 1; row >= 0; --row) {
        uint8_t* bytes = target + size_t(row) * rowBytes();
        readStored(bytes, rowBytes());
        // Offset 1 is the high byte of the first little-endian texel, which holds the alpha bit.
        for (size_t offset = 1; offset < rowBytes(); offset += 2) bytes[offset] |= tgaOpaque >> 8;
    }
}

Color DTXA1R5G5B5::getPixel(int32_t x, int32_t y) const {
    uint16_t v = texel(x, y);
    return {float(v >> 15), float((v >> 10) & 31) / 31, float((v >> 5) & 31) / 31,
            float(v & 31) / 31};
}

// Truncation makes alpha all or nothing: 0.99 stores 0, while 1 or more sets the bit.
void DTXA1R5G5B5::setPixel(const Color& colour, int32_t x, int32_t y) {
    setTexel(x, y,
             uint16_t(toField(colour.a, 1, 1) << 15 | toField(colour.r, 31, 31) << 10 |
                      toField(colour.g, 31, 31) << 5 | toField(colour.b, 31, 31)));
}

Color DTXA4R4G4B4::getPixel(int32_t x, int32_t y) const {
    uint16_t v = texel(x, y);
    return {float(v >> 12) / 15, float((v >> 8) & 15) / 15, float((v >> 4) & 15) / 15,
            float(v & 15) / 15};
}

void DTXA4R4G4B4::setPixel(const Color& colour, int32_t x, int32_t y) {
    setTexel(x, y,
             uint16_t(toField(colour.a, 15, 15) << 12 | toField(colour.r, 15, 15) << 8 |
                      toField(colour.g, 15, 15) << 4 | toField(colour.b, 15, 15)));
}

void DTXA8R8G8B8::load(void* destination) {
    if (!tga_) {
        TexelCodec::load(destination);
        return;
    }
    auto* target = static_cast<uint8_t*>(destination ? destination : buffer());
    std::vector<uint8_t> fileRow(from24Bit_ ? size_t(width_) * 3 : 0);
    for (int32_t row = height_ - 1; row >= 0; --row) {
        uint8_t* bytes = target + size_t(row) * rowBytes();
        if (!from24Bit_) {
            readStored(bytes, rowBytes());
            continue;
        }
        readStored(fileRow.data(), fileRow.size());
        for (int32_t x = 0; x < width_; ++x) {
            const uint8_t* bgr = &fileRow[size_t(x) * 3];
            uint8_t* bgra = bytes + size_t(x) * 4;
            bgra[0] = bgr[0];
            bgra[1] = bgr[1];
            bgra[2] = bgr[2];
            bgra[3] = 0xff;
        }
    }
}

Color DTXA8R8G8B8::getPixel(int32_t x, int32_t y) const {
    Color colour;
    unpackColor(texel(x, y), colour);
    return colour;
}

void DTXA8R8G8B8::setPixel(const Color& colour, int32_t x, int32_t y) {
    setTexel(x, y, colour.toUInt32());
}

Color DTXAFRFGFBF::getPixel(int32_t x, int32_t y) const {
    auto [a, r, g, b] = texel(x, y);
    return {a, r, g, b};
}

void DTXAFRFGFBF::setPixel(const Color& colour, int32_t x, int32_t y) {
    setTexel(x, y, {colour.a, colour.r, colour.g, colour.b});
}

Color ERGB::getPixel(int32_t x, int32_t y) const {
    uint32_t v = texel(x, y);
    int exponent = int(v >> 24);
    if (exponent == 0) return {1, 0, 0, 0};
    auto mantissa = [&](int shift) {
        // The 136 removes the exponent bias of 128 and the 8 mantissa bits: exponent byte 129 with
        // mantissa 128 gives 128 x 2^-7 = 1.
        return std::ldexp(float((v >> shift) & 0xff), exponent - 136);
    };
    return {1, mantissa(16), mantissa(8), mantissa(0)};
}

void ERGB::setPixel(const Color& colour, int32_t x, int32_t y) {
    float largest = std::max({colour.r, colour.g, colour.b});
    // The negated test also catches a NaN maximum. The floor keeps the exponent byte above 0,
    // which getPixel reads as black: 1e-32 has exponent -106, stored as 22.
    if (!(largest >= 1e-32f)) {
        setTexel(x, y, 0xff000000u);
        return;
    }
    int exponent = 0;
    float fraction = std::frexp(largest, &exponent);
    // The fraction is at least 0.5 and below 1, so the largest channel gets a mantissa of 128 to
    // 255. For a largest of 1, the fraction is 0.5, the exponent 1 and the scale 128.
    float scale = fraction * 256 / largest;
    setTexel(x, y,
             uint32_t((exponent + 128) & 255) << 24 | toField(colour.r, scale, 255) << 16 |
                 toField(colour.g, scale, 255) << 8 | toField(colour.b, scale, 255));
}

Color L16::getPixel(int32_t x, int32_t y) const {
    float luminance = std::exp2(64.0f * float(texel(x, y)) / 65535.0f) - 1.0f;
    return {1, luminance, luminance, luminance};
}

// Red 1 gives log2(2) = 1, which scales to 1023.98 and is stored as 1023; that reads back as about
// 0.9987.
void L16::setPixel(const Color& colour, int32_t x, int32_t y) {
    // Values above 2^64 - 1 and below 0 are clamped instead of wrapping around.
    setTexel(x, y, uint16_t(toField(std::log2(colour.r + 1.0f), 65535.0f / 64.0f, 65535)));
}

Color R32F::getPixel(int32_t x, int32_t y) const {
    float value = texel(x, y);
    return {1, value, value, value};
}

void R32F::setPixel(const Color& colour, int32_t x, int32_t y) {
    setTexel(x, y, colour.r);
}
