#pragma once

#include "render/TEXIMAGE.h"

#include <array>
#include <vector>

// Levels kept as DXT blocks of 4 x 4 texels, rows of blocks top to bottom. A level under 4
// texels on a side still holds one block per started 4 x 4. Texels are read straight out of the
// blocks; the first write unpacks the level into a colour plane (5:6:5 words) and an alpha plane
// (bytes), and saving packs the planes back into blocks.
class DXTCodec : public TEXIMAGE {
public:
    void load(void* destination) override;
    // Compresses the planes when there are any, then writes the blocks.
    void save(bool bottomUp, float ratio) override;
    Color getPixel(int32_t x, int32_t y) const override;
    void setPixel(const Color& colour, int32_t x, int32_t y) override;

protected:
    DXTCodec(int32_t width, int32_t height, IMAGE_SRV& service, size_t blockBytes);

    // Texel k (4 x row + column) of a block.
    virtual Color decodeTexel(const uint8_t* block, int32_t k) const = 0;
    // Packs one block from its 16 colour words and alpha bytes.
    virtual void encodeBlock(const std::array<uint16_t, 16>& colours,
                             const std::array<uint8_t, 16>& alphas, uint8_t* block) const = 0;

private:
    size_t blockCount() const;
    uint8_t* blocks();
    // The block that holds texel (x, y).
    const uint8_t* blockOf(int32_t x, int32_t y) const;
    void unpack();
    void compress();

    size_t blockBytes_;
    int32_t blocksPerRow_;
    std::vector<uint16_t> colourPlane_;
    std::vector<uint8_t> alphaPlane_;
};

// Eight-byte blocks: two 5:6:5 end colours and 16 two-bit indices. The compressor makes
// opaque four-colour blocks.
class DXT1 : public DXTCodec {
public:
    DXT1(int32_t width, int32_t height, IMAGE_SRV& service) : DXTCodec(width, height, service, 8) {}

protected:
    Color decodeTexel(const uint8_t* block, int32_t k) const override;
    void encodeBlock(const std::array<uint16_t, 16>& colours, const std::array<uint8_t, 16>& alphas,
                     uint8_t* block) const override;
};

// Sixteen-byte blocks: 4-bit alphas, one 16-bit word per row, then a four-colour block.
class DXT3 : public DXTCodec {
public:
    DXT3(int32_t width, int32_t height, IMAGE_SRV& service)
        : DXTCodec(width, height, service, 16) {}

protected:
    Color decodeTexel(const uint8_t* block, int32_t k) const override;
    void encodeBlock(const std::array<uint16_t, 16>& colours, const std::array<uint8_t, 16>& alphas,
                     uint8_t* block) const override;
};
