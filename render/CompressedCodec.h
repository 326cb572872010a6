#pragma once

#include "render/TEXIMAGE.h"

#include <vector>

// Wavelet-coded 32-bit colour (level 0 only): a uint32 byte count n, then n bytes holding a
// JPEG 2000 codestream of red, green, blue and alpha / 3, zero-padded. The texels live decoded
// as A8R8G8B8 words; alpha travels in steps of 3.
class COMPRESSED : public TEXIMAGE {
public:
    using TEXIMAGE::TEXIMAGE;

    // Decodes into the destination as A8R8G8B8 words, or into the codec's own words.
    void load(void* destination) override;
    // Codes the texels with a budget of width x height x 4 / ratio bytes, at least 118; the
    // stored count is the larger of the budget and the codestream. A ratio under 1 counts as 1.
    void save(bool bottomUp, float ratio) override;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;

private:
    uint32_t* words();

    std::vector<uint32_t> decoded_;
};

// Images of more texels cannot be COMPRESSED: a small file could otherwise ask for any amount
// of memory.
constexpr int64_t compressedMaxTexels = 4096 * 4096;
