/*
 * Reads, edits and stores block-compressed levels. While the planes are empty the blocks are the
 * truth, and a level with neither reads as zero blocks. The first setPixel() unpacks everything,
 * and from then on the planes win until save() packs them back and empties them. The base class
 * does the block addressing and the edge handling; DXT1 and DXT3 supply only the layout of a
 * single block.
 */
#include "render/DXTCodecs.h"

#include "render/PixelCodecs.h"

#include <algorithm>
#include <cstring>

namespace {

uint16_t wordAt(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}

void putWord(uint8_t* bytes, uint16_t word) {
    bytes[0] = uint8_t(word);
    bytes[1] = uint8_t(word >> 8);
}

// Texel (6, 9) is column 2 of row 1 in its block, so index 6.
int32_t indexInBlock(int32_t x, int32_t y) {
    return 4 * (y % 4) + x % 4;
}

uint32_t indicesAt(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

// (w0 a + w1 b) / 3 on red, green and blue.
Color third(const Color& a, float w0, const Color& b, float w1) {
    return {1.0f, (w0 * a.r + w1 * b.r) / 3, (w0 * a.g + w1 * b.g) / 3, (w0 * a.b + w1 * b.b) / 3};
}

// Left squared, because it is only compared with other distances. Alpha plays no part.
float distance2(const Color& a, const Color& b) {
    float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// Texel k of the colour part of a block (two end colours and the indices), as a four-colour
// block or, when allowed and c0 <= c1, as a three-colour block with transparent index 3.
Color decodeColour(const uint8_t* colourPart, int32_t k, bool threeColourAllowed) {
    uint16_t c0 = wordAt(colourPart), c1 = wordAt(colourPart + 2);
    Color first = decode565(c0), second = decode565(c1);
    // Two bits per texel, texel 0 lowest: texel 6 sits in bits 12 and 13.
    uint32_t index = (indicesAt(colourPart + 4) >> (2 * k)) & 3;
    if (index == 0) return first;
    if (index == 1) return second;
    // The order of the end words selects the mode. Indices 0 and 1 mean the end colours in both
    // modes, which is why they are handled before this.
    if (!threeColourAllowed || c0 > c1)
        return index == 2 ? third(first, 2, second, 1) : third(first, 1, second, 2);
    return {index == 3 ? 0.0f : 1.0f, (first.r + second.r) * 0.5f, (first.g + second.g) * 0.5f,
            (first.b + second.b) * 0.5f};
}

// The two texels farthest apart become the end colours, the larger word first, and every texel
// takes the nearest of the four palette colours (the lower index on a tie).
void encodeColour(const std::array<uint16_t, 16>& words, uint8_t* colourPart) {
    std::array<Color, 16> colours;
    for (size_t k = 0; k < 16; ++k) colours[k] = decode565(words[k]);
    // Starts below zero so that a block of one colour still picks a pair, texels 0 and 1.
    float best = -1;
    size_t first = 0, second = 0;
    for (size_t i = 0; i < 16; ++i) {
        for (size_t j = i + 1; j < 16; ++j) {
            float d = distance2(colours[i], colours[j]);
            if (d > best) {
                best = d;
                first = i;
                second = j;
            }
        }
    }
    // The larger word first makes a DXT1 decoder choose four colours. Equal words would select the
    // three-colour mode, but then all texels have the same colour and take index 0, so the
    // transparent index 3 does not occur.
    uint16_t c0 = std::max(words[first], words[second]);
    uint16_t c1 = std::min(words[first], words[second]);
    const Color p0 = decode565(c0), p1 = decode565(c1);
    const Color palette[4] = {p0, p1, third(p0, 2, p1, 1), third(p0, 1, p1, 2)};
    uint32_t indices = 0;
    for (size_t k = 0; k < 16; ++k) {
        float nearest = 1e10f;
        uint32_t index = 0;
        for (uint32_t p = 0; p < 4; ++p) {
            float d = distance2(colours[k], palette[p]);
            // Strictly less, so a tie keeps the lower index.
            if (d < nearest) {
                nearest = d;
                index = p;
            }
        }
        indices |= index << (2 * k);
    }
    putWord(colourPart, c0);
    putWord(colourPart + 2, c1);
    for (int shift = 0; shift < 4; ++shift) colourPart[4 + shift] = uint8_t(indices >> (8 * shift));
}

}  // namespace

// Rounding up counts a partly filled block: a width of 10 gives 3 blocks per row, a width of 2
// gives 1.
DXTCodec::DXTCodec(int32_t width, int32_t height, IMAGE_SRV& service, size_t blockBytes)
    : TEXIMAGE(width, height, service), blockBytes_(blockBytes), blocksPerRow_((width + 3) / 4) {}

size_t DXTCodec::blockCount() const {
    return size_t(blocksPerRow_) * size_t((height_ + 3) / 4);
}

uint8_t* DXTCodec::blocks() {
    // A level that was never loaded starts as zero blocks, so saving or unpacking it has something
    // to read.
    if (pixels_.empty()) pixels_.assign(blockCount() * blockBytes_, 0);
    return pixels_.data();
}

void DXTCodec::load(void* destination) {
    // A destination receives the blocks still compressed, so it must have room for blockCount() *
    // blockBytes_ bytes.
    readStored(destination ? destination : blocks(), blockCount() * blockBytes_);
}

void DXTCodec::save(bool, float) {
    // After an edit the blocks are stale, so they are rebuilt before they are written.
    if (!colourPlane_.empty()) compress();
    writeStored(blocks(), blockCount() * blockBytes_);
}

const uint8_t* DXTCodec::blockOf(int32_t x, int32_t y) const {
    // Texel (6, 9) of a level 10 wide is in block 2 * 3 + 1 = 7, at byte 56 with 8-byte blocks.
    // The blocks must exist: getPixel() tests for that, and unpack() creates them first.
    return pixels_.data() + (size_t(y / 4) * size_t(blocksPerRow_) + size_t(x / 4)) * blockBytes_;
}

Color DXTCodec::getPixel(int32_t x, int32_t y) const {
    size_t texel = size_t(y) * size_t(width_) + size_t(x);
    // The planes come first because they hold edits that the blocks lack.
    if (!colourPlane_.empty()) {
        Color colour = decode565(colourPlane_[texel]);
        colour.a = float(alphaPlane_[texel]) / 255;
        return colour;
    }
    // Sixteen bytes cover the larger of the two block sizes.
    static const uint8_t zeroBlock[16] = {};
    return decodeTexel(pixels_.empty() ? zeroBlock : blockOf(x, y), indexInBlock(x, y));
}

void DXTCodec::setPixel(const Color& colour, int32_t x, int32_t y) {
    // The whole level is unpacked, not just this texel, because compress() later rebuilds every
    // block from the planes.
    if (colourPlane_.empty()) unpack();
    size_t texel = size_t(y) * size_t(width_) + size_t(x);
    colourPlane_[texel] = encode565(colour);
    alphaPlane_[texel] = uint8_t(toField(colour.a, 255, 255));
}

void DXTCodec::unpack() {
    blocks();
    size_t texels = size_t(width_) * size_t(height_);
    colourPlane_.resize(texels);
    alphaPlane_.resize(texels);
    for (int32_t y = 0; y < height_; ++y) {
        for (int32_t x = 0; x < width_; ++x) {
            // Decodes from the block directly; getPixel() would already see the planes, which are
            // only partly filled here. Blended palette colours are rounded to 5:6:5 words on the
            // way.
            Color colour = decodeTexel(blockOf(x, y), indexInBlock(x, y));
            size_t texel = size_t(y) * size_t(width_) + size_t(x);
            colourPlane_[texel] = encode565(colour);
            alphaPlane_[texel] = uint8_t(toField(colour.a, 255, 255));
        }
    }
}

void DXTCodec::compress() {
    uint8_t* out = blocks();
    std::array<uint16_t, 16> colours;
    std::array<uint8_t, 16> alphas;
    // Blocks go out left to right, then top to bottom, the same order blockOf() assumes.
    for (int32_t top = 0; top < height_; top += 4) {
        for (int32_t left = 0; left < width_; left += 4) {
            // Texels past the level's edge (levels under 4 x 4) repeat the edge texels.
            for (int32_t k = 0; k < 16; ++k) {
                // In a level 2 wide, columns 2 and 3 of the block both read x = 1.
                int32_t x = std::min(left + k % 4, width_ - 1);
                int32_t y = std::min(top + k / 4, height_ - 1);
                size_t texel = size_t(y) * size_t(width_) + size_t(x);
                colours[size_t(k)] = colourPlane_[texel];
                alphas[size_t(k)] = alphaPlane_[texel];
            }
            encodeBlock(colours, alphas, out);
            out += blockBytes_;
        }
    }
    // Empty planes send later reads back to the blocks, so texels then show the loss of
    // compression; the next setPixel() unpacks again.
    colourPlane_ = {};
    alphaPlane_ = {};
}

Color DXT1::decodeTexel(const uint8_t* block, int32_t k) const {
    return decodeColour(block, k, true);
}

void DXT1::encodeBlock(const std::array<uint16_t, 16>& colours, const std::array<uint8_t, 16>&,
                       uint8_t* block) const {
    // The alpha bytes are dropped, so transparency set on a texel does not survive saving.
    encodeColour(colours, block);
}

Color DXT3::decodeTexel(const uint8_t* block, int32_t k) const {
    // The colour half is read as four colours whatever the order of its end words, since alpha has
    // its own half.
    Color colour = decodeColour(block + 8, k, false);
    uint16_t alphaRow = wordAt(block + 2 * (k / 4));
    // Texel 6 is row 1, column 2: the word at byte 2, shifted right by 8. The 4-bit value 15
    // becomes 1.
    colour.a = float((alphaRow >> (4 * (k % 4))) & 15) / 15;
    return colour;
}

void DXT3::encodeBlock(const std::array<uint16_t, 16>& colours,
                       const std::array<uint8_t, 16>& alphas, uint8_t* block) const {
    for (size_t row = 0; row < 4; ++row) {
        uint16_t word = 0;
        for (size_t column = 0; column < 4; ++column)
            word = uint16_t(word | (alphas[4 * row + column] >> 4) << (4 * column));
        putWord(block + 2 * row, word);
    }
    encodeColour(colours, block + 8);
}
