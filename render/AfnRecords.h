#pragma once

#include <cstdint>

// The records of an ".afn" font file as a loaded font holds them. The file stores them
// little-endian and packed, field by field; the reader (NuboFontImpl) and the writer
// (formats/AfnWriter) are twins.

namespace Afn {

constexpr int32_t headerBytes = 36;
constexpr int32_t styleOffsetBytes = 4;
constexpr int32_t kerningBytes = 6;
constexpr int32_t glyphBytes = 45;

}  // namespace Afn

struct AfnHeader {
    int32_t styleCount = 0;
    int32_t stringBytes = 0;
    int32_t kernCount = 0;
    int32_t glyphCount = 0;
    float lineHeight = 0;  // texels
    int32_t pageCount = 0;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;      // every page but the last
    int32_t lastPageHeight = 0;  // the last page

    bool operator==(const AfnHeader&) const = default;
};

// The advance after a glyph when the next character is the one named.
struct AfnKerning {
    int16_t next = 0;
    float adjustment = 0;  // texels

    bool operator==(const AfnKerning&) const = default;
};

// Lengths and the texture rectangle in texels.
struct AfnGlyph {
    int16_t code = 0;  // UTF-16 unit
    uint16_t style = 0;
    float lead = 0;    // before the glyph, except at the start of a line
    float body = 0;    // over the glyph itself
    float tail = 0;    // after the glyph
    float ascent = 0;  // from the top of the glyph's quad to the baseline
    uint8_t zeroWidth = 0;
    int16_t firstKerning = 0;
    int16_t kerningCount = 0;
    int32_t page = 0;
    float uMin = 0;
    float vMin = 0;
    float uMax = 0;
    float vMax = 0;

    bool operator==(const AfnGlyph&) const = default;
};
