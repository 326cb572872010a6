#pragma once

#include <cstdint>
#include <vector>

namespace Formats {

struct TgaHeader {
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;  // uncompressed true colour
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 32;
    uint8_t descriptor = 8;  // 8 attribute bits, bottom-left origin
};

// A TGA file: the 18-byte header (no colour map fields), the identification field, then the
// pixels as given, bottom row first.
std::vector<uint8_t> encodeTga(const TgaHeader& header, const std::vector<uint8_t>& pixels,
                               const std::vector<uint8_t>& identification = {});

}  // namespace Formats
