/*
 * Runs one-texel images through the codecs of several formats in both directions and compares
 * colours with stored bytes. To read, the bytes are placed in a memory service, loaded and fetched
 * as a pixel; to write, a pixel is set, saved and taken back out of the service. The two
 * directions have separate tables, because narrow formats lose precision and a colour need not
 * survive a round trip. Colours are listed as alpha, red, green, blue.
 */
#include "render/IMAGE.h"
#include "render/TEXIMAGE.h"
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ImageFormat;

namespace {

// The colour a codec reads from one stored texel.
Color readTexel(int32_t format, const Bytes& stored) {
    // The service must have the file open before load, since the codec takes its bytes from there.
    // The key is the opened name plus the extension for the non-TGA case.
    MemoryImageService service;
    service.files["texel.atx"] = stored;
    EXPECT_TRUE(service.open("texel", false, false));
    auto codec = createCodec(format, 1, 1, service);
    codec->load(nullptr);
    return codec->getPixel(0, 0);
}

// The stored texel a codec writes for a colour.
Bytes writeTexel(int32_t format, const Color& colour) {
    MemoryImageService service;
    auto codec = createCodec(format, 1, 1, service);
    // The codec holds the pixel itself, so the service needs to be opened for writing only before
    // save.
    codec->setPixel(colour, 0, 0);
    EXPECT_TRUE(service.open("texel", true, false));
    codec->save(false, 0);
    return service.files["texel.atx"];
}

template <class T>
Bytes stored(T value) {
    Bytes bytes;
    appendValue(bytes, value);
    return bytes;
}

Bytes storedFloats(std::initializer_list<float> values) {
    Bytes bytes;
    for (float value : values) appendValue(bytes, value);
    return bytes;
}

}  // namespace

TEST(PixelCodecTest, StoredTexelsReadAsTheirColours) {
    struct Case {
        int32_t format;
        Bytes texel;
        Color colour;
    };
    // In l16 the value 0 reads as 0 and 65535 as 2^64 - 1. A float cannot hold the - 1 at that
    // size, so two64 is exactly 2^64.
    const float two64 = std::exp2(64.0f) - 1.0f;
    const Case cases[] = {
        {r5g6b5, stored<uint16_t>(0xffff), {1, 1, 1, 1}},
        {r5g6b5, stored<uint16_t>(0x0020), {1, 0, 0, 0}},  // green's lowest bit is ignored
        {r5g6b5, stored<uint16_t>(0x07c0), {1, 0, 1, 0}},
        {a1r5g5b5, stored<uint16_t>(0x7c00), {0, 1, 0, 0}},
        {a1r5g5b5, stored<uint16_t>(0x83e0), {1, 0, 1, 0}},
        {a4r4g4b4, stored<uint16_t>(0xf84c), {1, 8 / 15.f, 4 / 15.f, 12 / 15.f}},
        {a8r8g8b8, stored<uint32_t>(0x80ff4000), {128 / 255.f, 1, 64 / 255.f, 0}},
        {afrfgfbf, storedFloats({0.5f, 2, -1, 3}), {0.5f, 2, -1, 3}},
        {ergb, stored<uint32_t>(0x88ff8000), {1, 255, 128, 0}},  // exponent 136: factor 1
        {ergb, stored<uint32_t>(0x00123456), {1, 0, 0, 0}},      // exponent 0: black
        {l16, stored<uint16_t>(0), {1, 0, 0, 0}},
        {l16, stored<uint16_t>(65535), {1, two64, two64, two64}},
        {r32f, stored<float>(2.5f), {1, 2.5f, 2.5f, 2.5f}},
    };
    for (const Case& c : cases) {
        // c refers to an element of the array, so &c - cases is its index.
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", case " << &c - cases);
        // The tolerance grows with the red channel, because a fixed 1e-6 means nothing for a value
        // near 2^64. For red 255 it is 0.000255.
        expectColour(readTexel(c.format, c.texel), c.colour, 1e-6f * std::max(1.0f, c.colour.r));
    }
}

TEST(PixelCodecTest, ColoursWriteAsTheirStoredTexels) {
    struct Case {
        int32_t format;
        Color colour;
        Bytes texel;
    };
    // Channels are cut down, not rounded: 0.5 x 15 = 7.5 is stored as 7 and 0.25 x 15 = 3.75 as 3.
    // For ergb, exponent 0x81 = 129 means a factor of 2^(129 - 136) = 1/128, so bytes 128, 64 and
    // 32 stand for 1, 0.5 and 0.25.
    const Case cases[] = {
        {r5g6b5, {1, 1, 1, 1}, stored<uint16_t>(0xffdf)},  // green's lowest bit stays 0
        // Out-of-range channels stay inside their own fields.
        {r5g6b5, {1, 2, -1, 0.5f}, stored<uint16_t>(0xf80f)},
        {a1r5g5b5, {1, 1, 0, 0}, stored<uint16_t>(0xfc00)},
        {a1r5g5b5, {0.99f, 0, 0, 1}, stored<uint16_t>(0x001f)},
        {a4r4g4b4, {1, 0.5f, 0.25f, 1}, stored<uint16_t>(0xf73f)},
        {a8r8g8b8, {1, 1, 0, 0.5f}, stored<uint32_t>(0xffff007f)},
        {afrfgfbf, {0.5f, 2, -1, 3}, storedFloats({0.5f, 2, -1, 3})},
        {ergb, {1, 1, 0.5f, 0.25f}, stored<uint32_t>(0x81804020)},
        {ergb, {1, 0, 0, 0}, stored<uint32_t>(0xff000000)},
        {l16, {1, 0, 0, 0}, stored<uint16_t>(0)},
        {l16, {1, 1, 0, 0}, stored<uint16_t>(1023)},
        {l16, {1, 1e30f, 0, 0}, stored<uint16_t>(65535)},  // clamped, not wrapped
        {l16, {1, -5, 0, 0}, stored<uint16_t>(0)},
        {r32f, {1, 2.5f, 7, 8}, stored<float>(2.5f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(writeTexel(c.format, c.colour), c.texel) << "format " << c.format << ", case "
                                                            << &c - cases;
}

TEST(PixelCodecTest, ErgbKeepsTheColourAtItsSharedExponent) {
    const Color colour{1, 1, 0.5f, 0.25f};
    MemoryImageService service;
    auto codec = createCodec(ergb, 1, 1, service);
    // These channels are powers of two and fit the shared exponent without loss, so the pixel
    // reads back as it was set. No file is involved.
    codec->setPixel(colour, 0, 0);
    expectColour(codec->getPixel(0, 0), colour);
}

TEST(PixelCodecTest, OnlyDxt5AndUnknownFormatsHaveNoCodec) {
    MemoryImageService service;
    // The range goes one past each end, so -1 and 12 test the bounds. createCodec and hasCodec
    // must agree for each format.
    for (int32_t format = -1; format <= 12; ++format) {
        bool expected = format >= 0 && format <= 11 && format != dxt5;
        EXPECT_EQ(createCodec(format, 4, 4, service) != nullptr, expected) << format;
        EXPECT_EQ(hasCodec(format), expected) << format;
    }
}
