/*
 * Round-trips a 64 x 64 picture through the codec and an in-memory image service, checking the
 * stored bytes as well as the decoded texels. Levels are made by `coded` and read back by
 * `decoded`, which use separate codecs and services, so nothing but the bytes passes between them.
 * A stored level is a four-byte little-endian count followed by that many bytes. The tests vary
 * the ratio, which divides 16384 bytes into a budget, and finally damage a good level.
 */
#include "render/CompressedCodec.h"
#include "render/IMAGE.h"
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int32_t side = 64;

// A smooth picture with some detail: gradients, a checker and an alpha ramp.
uint32_t texel(int32_t x, int32_t y) {
    // Alpha needs the mask: at x = 63, y = 63 the sum is 315 and wraps to 59, so the ramp has
    // sharp drops too.
    uint32_t alpha = uint32_t(x * 4 + y) & 0xff;
    uint32_t red = uint32_t(x * 4), green = uint32_t(y * 4), blue = ((x / 8 + y / 8) % 2) * 200u;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// The stored form of a 64 x 64 level of those texels (or the given ones) at that ratio.
Bytes coded(float ratio, const std::vector<uint32_t>& words = {}) {
    MemoryImageService service;
    COMPRESSED codec(side, side, service);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            Color colour;
            unpackColor(words.empty() ? texel(x, y) : words[size_t(y * side + x)], colour);
            codec.setPixel(colour, x, y);
        }
    }
    // `save` takes no file name, so the service must have the level open first; the name `level`
    // becomes the key `level.atx`.
    EXPECT_TRUE(service.open("level", true, false));
    codec.save(false, ratio);
    return service.files["level.atx"];
}

// The top byte is made unsigned before its shift, since 0x80 << 24 does not fit a signed int.
uint32_t storedCount(const Bytes& level) {
    return uint32_t(level[0] | level[1] << 8 | level[2] << 16 | uint32_t(level[3]) << 24);
}

std::vector<uint32_t> decoded(const Bytes& level) {
    MemoryImageService service;
    service.files["level.atx"] = level;
    EXPECT_TRUE(service.open("level", false, false));
    COMPRESSED codec(side, side, service);
    std::vector<uint32_t> words(side * side);
    codec.load(words.data());
    return words;
}

int channelError(uint32_t a, uint32_t b, int shift) {
    return std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff));
}

}  // namespace

TEST(CompressedCodecTest, WithARoomyBudgetColourIsExactAndAlphaTravelsInStepsOfThree) {
    std::vector<uint32_t> words(side * side);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = texel(int32_t(i % side), int32_t(i / side));
    // Pairs of alpha set and alpha expected, the latter rounded down to a multiple of three: 128 /
    // 3 * 3 = 126, while 255 survives as 85 * 3.
    const uint32_t alphas[][2] = {{254, 252}, {255, 255}, {0, 0}, {4, 3}, {128, 126}};
    for (size_t i = 0; i < std::size(alphas); ++i)
        words[i] = (words[i] & 0xffffff) | alphas[i][0] << 24;

    Bytes level = coded(1.0f, words);
    EXPECT_EQ(storedCount(level), uint32_t(side * side * 4)) << "the budget, zero-padded";
    EXPECT_EQ(level.size(), 4 + size_t(storedCount(level)));
    std::vector<uint32_t> back = decoded(level);
    for (size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(back[i] & 0xffffff, words[i] & 0xffffff) << "texel " << i;
        ASSERT_EQ(back[i] >> 24, (words[i] >> 24) / 3 * 3) << "texel " << i;
    }
    for (size_t i = 0; i < std::size(alphas); ++i) EXPECT_EQ(back[i] >> 24, alphas[i][1]);
}

TEST(CompressedCodecTest, ALossyBudgetKeepsThePictureWithinABound) {
    Bytes level = coded(20.0f);
    // From 16384 bytes the count must be at least 819 and below 1638, so it may pass the budget
    // but not reach twice its size.
    EXPECT_GE(storedCount(level), uint32_t(side * side * 4 / 20));
    EXPECT_LT(storedCount(level), uint32_t(side * side * 4 / 10));
    std::vector<uint32_t> back = decoded(level);
    double total = 0;
    for (size_t i = 0; i < back.size(); ++i) {
        uint32_t expected = texel(int32_t(i % side), int32_t(i / side));
        for (int shift : {0, 8, 16}) total += channelError(back[i], expected, shift);
    }
    EXPECT_LT(total / double(back.size() * 3), 6.0) << "mean error per colour channel";
}

TEST(CompressedCodecTest, ATinyBudgetStoresTheWholeCodestream) {
    // Ratio 1000 asks for 16 bytes, raised to 118; the codestream's headers need more.
    Bytes level = coded(1000.0f);
    const uint32_t count = storedCount(level);
    EXPECT_GT(count, 118u);
    ASSERT_EQ(level.size(), 4 + size_t(count));
    EXPECT_EQ(level[level.size() - 2], 0xff);
    EXPECT_EQ(level[level.size() - 1], 0xd9) << "the stream ends with its end marker, unpadded";
    decoded(level);
}

TEST(CompressedCodecTest, ACorruptOrShortLevelIsAnError) {
    const Bytes good = coded(8.0f);
    // The third level keeps its count but has just 36 bytes left after it.
    Bytes levels[3] = {good, good, Bytes(good.begin(), good.begin() + 40)};
    // Starting at byte 24 spares the count and the first 20 bytes of the stream, so the damage
    // lies further in.
    for (size_t i = 4 + 20; i < levels[0].size(); i += 7) levels[0][i] ^= 0x5a;  // corrupt
    // This is the count's top byte, so the count becomes at least 268435456.
    levels[1][3] = 0x10;  // a count past the end
    for (const Bytes& level : levels) {
        MemoryImageService service;
        service.files["level.atx"] = level;
        ASSERT_TRUE(service.open("level", false, false));
        COMPRESSED codec(side, side, service);
        EXPECT_THROW(codec.load(nullptr), Base::Errors::Simple) << "case " << &level - levels;
    }
}
