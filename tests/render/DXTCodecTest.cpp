/*
 * Checks block-compressed levels in both directions: texels set on a codec are saved and the block
 * bits examined, and hand-made blocks are loaded and their texels read. `compressed` covers the
 * first path and `loaded` the second, with the bytes handed from one to the other where a full
 * round trip is wanted. Colours are written alpha first. Expected values follow from 5:6:5 end
 * points and two-bit indices into a palette built from them, whose form depends on the order of
 * the end points.
 */
#include "render/DXTCodecs.h"
#include "render/IMAGE.h"
#include "render/PixelCodecs.h"
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Block {
    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    // Texel k = y * 4 + x has its index at bits 2k and 2k + 1, so texel 0 sits in the lowest bits
    // and texel 15 in the highest.
    uint32_t index(int k) const { return (indices >> (2 * k)) & 3; }
};

// The blocks a codec of that format saves after every texel of a w x h level was set.
Bytes compressed(int32_t format, int32_t width, int32_t height,
                 const std::function<Color(int32_t x, int32_t y)>& texel) {
    MemoryImageService service;
    auto codec = createCodec(format, width, height, service);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) codec->setPixel(texel(x, y), x, y);
    EXPECT_TRUE(service.open("blocks", true, false));
    codec->save(false, 0);
    return service.files["blocks.atx"];
}

// A block with an alpha half needs offset 8 to reach its colours; the default suits blocks that
// hold colour alone.
Block colourBlock(const Bytes& bytes, size_t offset = 0) {
    Block block;
    block.c0 = uint16_t(bytes[offset] | bytes[offset + 1] << 8);
    block.c1 = uint16_t(bytes[offset + 2] | bytes[offset + 3] << 8);
    for (int i = 0; i < 4; ++i) block.indices |= uint32_t(bytes[offset + 4 + size_t(i)]) << (8 * i);
    return block;
}

// A codec of that format holding the stored blocks.
std::unique_ptr<TEXIMAGE> loaded(MemoryImageService& service, int32_t format, int32_t width,
                                 int32_t height, const Bytes& blocks) {
    // The service belongs to the caller because the returned codec was created from it and is
    // still read afterwards; declared first, it is also destroyed last.
    service.files["blocks.atx"] = blocks;
    EXPECT_TRUE(service.open("blocks", false, false));
    auto codec = createCodec(format, width, height, service);
    codec->load(nullptr);
    return codec;
}

Bytes rawBlock(uint16_t c0, uint16_t c1, uint32_t indices) {
    Bytes bytes;
    appendValue(bytes, c0);
    appendValue(bytes, c1);
    appendValue(bytes, indices);
    return bytes;
}

const Color black{1, 0, 0, 0}, white{1, 1, 1, 1};

}  // namespace

TEST(DXTCodecTest, ABlockOfOneColourKeepsItWithIndexZero) {
    // Neither 0.5 nor 0.25 is a whole number of 31sts or 63rds, so the texels are compared below
    // with the decoded end point and not with this colour.
    const Color colour{1, 1, 0.5f, 0.25f};
    Bytes blocks = compressed(ImageFormat::dxt1, 4, 4, [&](int32_t, int32_t) { return colour; });
    ASSERT_EQ(blocks.size(), 8u);
    Block block = colourBlock(blocks);
    EXPECT_EQ(block.c0, encode565(colour));
    // Equal end points select the three-colour form, where index 0 still means c0, so an opaque
    // colour survives.
    EXPECT_EQ(block.c1, block.c0);
    EXPECT_EQ(block.indices, 0u);

    MemoryImageService service;
    auto codec = loaded(service, ImageFormat::dxt1, 4, 4, blocks);
    for (int32_t k = 0; k < 16; ++k)
        expectColour(codec->getPixel(k % 4, k / 4), decode565(block.c0));
}

TEST(DXTCodecTest, EndPointsAreTheFarthestTexelsAndEachTexelTakesTheNearestEntry) {
    // Row 0 black and white in turn, row 1 two greys between them, rows 2 and 3 white.
    auto texel = [](int32_t x, int32_t y) -> Color {
        if (y == 0) return x % 2 ? white : black;
        if (y == 1)
            return x == 0   ? Color{1, 0.5f, 0.5f, 0.5f}
                   : x == 1 ? Color{1, 0.6f, 0.6f, 0.6f}
                            : white;
        return white;
    };
    Block block = colourBlock(compressed(ImageFormat::dxt1, 4, 4, texel));
    // White is stored with green 62 of 63, hence 0xffdf and not 0xffff. As it is the larger end
    // point it comes first, giving the four-colour form: 0 is white, 1 black, 2 two thirds white
    // and 3 one third white.
    EXPECT_EQ(block.c0, 0xffdf);
    EXPECT_EQ(block.c1, 0x0000);
    // The greys are cut down to 31sts before matching: 0.5 * 31 = 15.5 becomes 15. Unrounded, 0.5
    // would lie equally far from both middle entries and the expected index would be a toss-up.
    const uint32_t expected[16] = {1, 0, 1, 0,  // black, white
                                   3, 2, 0, 0,  // 15/31 is nearer 1/3, 18/31 nearer 2/3
                                   0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(block.index(k), expected[k]) << "texel " << k;
}

TEST(DXTCodecTest, BlocksDecodeByTheirEndPointOrder) {
    struct Case {
        uint16_t c0, c1;
        uint32_t index;
        Color colour;
    };
    const Color mid{1, 0.5f, 0.5f, 0.5f};
    // Equal end points, as in the last case, count as three-colour too, so index 3 gives
    // transparent black there.
    const Case cases[] = {
        {0xffff, 0x0000, 0, white},
        {0xffff, 0x0000, 1, black},
        {0xffff, 0x0000, 2, {1, 2 / 3.f, 2 / 3.f, 2 / 3.f}},
        {0xffff, 0x0000, 3, {1, 1 / 3.f, 1 / 3.f, 1 / 3.f}},
        {0x0000, 0xffff, 2, mid},                  // three-colour block
        {0x0000, 0xffff, 3, {0, 0.5f, 0.5f, 0.5f}},  // its index 3 is transparent
        {0x0000, 0x0000, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        MemoryImageService service;
        // Multiplying by 0x55555555 repeats the two-bit index for all 16 texels: 2 gives
        // 0xaaaaaaaa. Whichever texel is read then shows the entry under test.
        auto codec =
            loaded(service, ImageFormat::dxt1, 4, 4, rawBlock(c.c0, c.c1, c.index * 0x55555555u));
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        expectColour(codec->getPixel(2, 3), c.colour);
    }
}

TEST(DXTCodecTest, Dxt3KeepsFourAlphaBitsAndAlwaysFourColours) {
    auto texel = [](int32_t x, int32_t) -> Color {
        return {x == 0 ? 1.0f : x == 1 ? 127 / 255.f : 0.0f, 0.2f, 0.4f, 0.6f};
    };
    Bytes blocks = compressed(ImageFormat::dxt3, 4, 4, texel);
    ASSERT_EQ(blocks.size(), 16u);
    // The first texel takes the lowest nibble. 127 / 255 * 15 is about 7.47 and is stored as 7, so
    // it reads back as 7 / 15; the two clear texels leave the second byte zero.
    EXPECT_EQ(blocks[0] | blocks[1] << 8, 0x007f) << "nibbles 15 and 7";

    MemoryImageService service;
    auto codec = loaded(service, ImageFormat::dxt3, 4, 4, blocks);
    EXPECT_FLOAT_EQ(codec->getPixel(0, 2).a, 1.0f);
    EXPECT_FLOAT_EQ(codec->getPixel(1, 2).a, 7 / 15.f);
    EXPECT_FLOAT_EQ(codec->getPixel(3, 2).a, 0.0f);

    // c0 <= c1 still reads as a four-colour block.
    Bytes block(8, 0xff);
    Bytes colours = rawBlock(0x0000, 0xffff, 0xffffffff);
    block.insert(block.end(), colours.begin(), colours.end());
    codec = loaded(service, ImageFormat::dxt3, 4, 4, block);
    expectColour(codec->getPixel(0, 0), {1, 2 / 3.f, 2 / 3.f, 2 / 3.f});
}

TEST(DXTCodecTest, AGradientComesBackWithinTheQuantisation) {
    // Red rises while green falls by 1 / 15 per column. A block spans four columns, which match
    // the four evenly spaced palette entries, so the remaining error comes mainly from rounding
    // the end points; one step of 31 is about 0.032.
    auto gradient = [](int32_t x, int32_t) -> Color {
        return {1, float(x) / 15, 1 - float(x) / 15, 0.5f};
    };
    MemoryImageService service;
    auto codec =
        loaded(service, ImageFormat::dxt1, 16, 16, compressed(ImageFormat::dxt1, 16, 16, gradient));
    float worst = 0;
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            Color expected = gradient(x, y), actual = codec->getPixel(x, y);
            worst = std::max({worst, std::abs(actual.r - expected.r),
                              std::abs(actual.g - expected.g), std::abs(actual.b - expected.b)});
            EXPECT_EQ(actual.a, 1.0f);
        }
    }
    EXPECT_LT(worst, 0.05f);
}

TEST(DXTCodecTest, LevelsUnderFourTexelsHoldOneBlockPerStartedFourByFour) {
    // The sizes cover a level smaller than a block, one short in height alone, and one that just
    // spills over both ways: 6 x 5 needs 2 x 2 blocks, or 32 bytes.
    for (auto [width, height] :
         {std::pair{2, 2}, std::pair{1, 1}, std::pair{8, 2}, std::pair{6, 5}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        // Neighbours alternate between black and white, so a texel read from the wrong place by
        // one step shows up. The tolerance of 0.02 below leaves room for white's green of 62 / 63.
        auto texel = [](int32_t x, int32_t y) -> Color { return (x + y) % 2 ? white : black; };
        Bytes blocks = compressed(ImageFormat::dxt1, width, height, texel);
        EXPECT_EQ(int64_t(blocks.size()), storedLevelBytes(ImageFormat::dxt1, width, height));
        EXPECT_EQ(blocks.size(), size_t((width + 3) / 4 * ((height + 3) / 4) * 8));
        MemoryImageService service;
        auto codec = loaded(service, ImageFormat::dxt1, width, height, blocks);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                expectColour(codec->getPixel(x, y), texel(x, y), 0.02f);
    }
}

TEST(DXTCodecTest, TheFirstWriteUnpacksTheLoadedBlocks) {
    MemoryImageService service;
    // Index 1 everywhere makes the loaded block black. After one write the opposite corner must
    // still be black, which would fail if writing started from an empty picture.
    auto codec = loaded(service, ImageFormat::dxt1, 4, 4, rawBlock(0xffff, 0x0000, 0x55555555));
    codec->setPixel(white, 0, 0);
    expectColour(codec->getPixel(0, 0), white, 0.02f);
    expectColour(codec->getPixel(3, 3), black);
}
