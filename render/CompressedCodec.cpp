/*
 * Converts between A8R8G8B8 texels and a length-prefixed JPEG 2000 block. Loading decodes straight
 * into the caller's memory or into the codec's own words, then scales alpha back up; saving scales
 * alpha down in a copy, encodes it within a byte budget and pads the result. The codec's words are
 * allocated on first need, and reading a pixel before that yields a zero word.
 */
#include "render/CompressedCodec.h"

#include "core/base/Errors.h"
#include "platform/Jpeg2000.h"
#include "render/IMAGE_SRV.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t smallestBudget = 118;

// Alpha is coded in steps of 3, which the decoder multiplies back.
constexpr uint32_t alphaStep = 3;

// Alpha must already be within 0..255, as nothing masks it here.
uint32_t withAlpha(uint32_t word, uint32_t alpha) {
    return (word & 0x00ffffffu) | alpha << 24;
}

}  // namespace

uint32_t* COMPRESSED::words() {
    if (decoded_.empty()) decoded_.assign(size_t(width_) * size_t(height_), 0);
    return decoded_.data();
}

void COMPRESSED::load(void* destination) {
    uint8_t countBytes[4];
    readStored(countBytes, 4);
    const uint32_t count = uint32_t(countBytes[0]) | uint32_t(countBytes[1]) << 8 |
                           uint32_t(countBytes[2]) << 16 | uint32_t(countBytes[3]) << 24;
    // Checked before the allocation, so a corrupt count cannot ask for more memory than the stream
    // has bytes.
    if (int64_t(count) > service_.bytesLeft())
        throw Base::Errors::Simple(
            Base::formatString("a coded level of %u bytes does not fit in the %lld bytes left",
                               count, static_cast<long long>(service_.bytesLeft())));
    std::vector<uint8_t> coded(count);
    readStored(coded.data(), coded.size());

    auto* pixels = destination ? static_cast<uint32_t*>(destination) : words();
    std::string error;
    if (!Platform::decodeJpeg2000(coded.data(), coded.size(), width_, height_, pixels, error))
        throw Base::Errors::Simple("the coded level is corrupt: " + error);
    const size_t texels = size_t(width_) * size_t(height_);
    // The clamp is needed because a decoded alpha may exceed 85, and a product above 255 would
    // lose its high bits in the shift. Alpha 200 is stored as 66 and comes back as 198; 255 is
    // stored as 85 and comes back whole.
    for (size_t i = 0; i < texels; ++i)
        pixels[i] = withAlpha(pixels[i], std::min(255u, (pixels[i] >> 24) * alphaStep));
}

void COMPRESSED::save(bool, float ratio) {
    const uint32_t* pixels = words();
    const size_t texels = size_t(width_) * size_t(height_);
    std::vector<uint32_t> coded(texels);
    for (size_t i = 0; i < texels; ++i)
        coded[i] = withAlpha(pixels[i], (pixels[i] >> 24) / alphaStep);

    const int64_t rawBytes = int64_t(texels) * 4;
    // A 256 x 256 level at ratio 8 gets 262144 / 8 = 32768 bytes; a 4 x 4 level has only 64 raw
    // bytes and gets the minimum of 118.
    const int64_t budget =
        std::max(smallestBudget, int64_t(double(rawBytes) / std::max(1.0f, ratio)));
    std::vector<uint8_t> codestream;
    std::string error;
    if (!Platform::encodeJpeg2000(coded.data(), width_, height_, size_t(budget), codestream, error))
        throw Base::Errors::Simple("the level cannot be coded: " + error);

    const int64_t count = std::max(budget, int64_t(codestream.size()));
    const uint8_t countBytes[4] = {uint8_t(count), uint8_t(count >> 8), uint8_t(count >> 16),
                                   uint8_t(count >> 24)};
    writeStored(countBytes, 4);
    // Only ever grows the codestream, since count is at least its size; no coded byte is cut off.
    codestream.resize(size_t(count), 0);
    writeStored(codestream.data(), codestream.size());
}

Color COMPRESSED::getPixel(int32_t x, int32_t y) const {
    uint32_t word = decoded_.empty() ? 0 : decoded_[size_t(y) * size_t(width_) + size_t(x)];
    Color colour;
    unpackColor(word, colour);
    return colour;
}

void COMPRESSED::setPixel(const Color& colour, int32_t x, int32_t y) {
    words()[size_t(y) * size_t(width_) + size_t(x)] = colour.toUInt32();
}
