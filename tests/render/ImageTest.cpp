/*
 * Checks the image object itself: its frames, levels, cube faces, sampling, conversion, saving and
 * animation. Most tests start from ramp, whose colours spell out column, row and frame, so an
 * expected value can be worked out from the texel's position. An image has a current frame that
 * setFrame and setCubeFace move and that getPixel, setPixel and the TGA save use, while
 * codec(frame, level) reaches a level directly. The animation test lets an Application's clock
 * move the frame instead.
 */
#include "app/Application.h"
#include "render/IMAGE.h"
#include "support/FakeInputDevice.h"
#include "support/ResourceFolder.h"
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

using namespace ImageFormat;

namespace {

// An image whose texel (x, y) of level 0 holds red x / 255 and green y / 255.
std::unique_ptr<RIMAGE> ramp(MemoryImageService& service, int32_t width, int32_t height,
                             int32_t format = a8r8g8b8, int32_t frames = 1) {
    auto image = std::make_unique<RIMAGE>(service, "ramp", width, height, format, 1, frames);
    // Blue holds the frame number over 255, which lets a test read off the frame it is looking at.
    for (int32_t f = 0; f < frames; ++f) {
        image->setFrame(f);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                image->setPixel({1, float(x) / 255, float(y) / 255, float(f) / 255}, x, y);
    }
    // Filling has left the last frame current; callers get the image back at frame 0.
    image->setFrame(0);
    return image;
}

}  // namespace

TEST(ImageTest, AFreshImageIsBlankAndMadeOfFreshCodecs) {
    MemoryImageService service;
    RIMAGE image(service, "im\\fresh", 8, 4, r5g6b5, 3, 2);
    EXPECT_STREQ(image.getName(), "im\\fresh");
    EXPECT_EQ(image.getFlags(), 0u);
    EXPECT_EQ(image.getFrameRate(), 1.0f);
    EXPECT_FALSE(image.hasTexture());
    EXPECT_EQ(image.getTexture(), nullptr);
    // The second frame is looked at, since every frame has levels of its own: 8 x 4, 4 x 2 and 2 x
    // 1.
    for (int32_t l = 0; l < 3; ++l) {
        ASSERT_NE(image.codec(1, l), nullptr);
        EXPECT_EQ(image.codec(1, l)->getWidth(), 8 >> l);
        EXPECT_EQ(image.codec(1, l)->getHeight(), 4 >> l);
    }
    RIMAGE compressedImage(service, "c", 8, 8, compressed, 3, 1);
    EXPECT_NE(compressedImage.codec(0, 0), nullptr);
    EXPECT_EQ(compressedImage.codec(0, 1), nullptr) << "COMPRESSED keeps level 0 only";
    // dxt5 has no codec, and a 4 x 4 image has room for 3 levels (4, 2, 1), not 4.
    EXPECT_THROW(RIMAGE(service, "x", 4, 4, dxt5, 1, 1), Base::Errors::Simple);
    EXPECT_THROW(RIMAGE(service, "x", 4, 4, r5g6b5, 4, 1), Base::Errors::Simple);
}

TEST(ImageTest, MipmapsGoAsFarAsTheSmallerSideAllows) {
    struct Case {
        int32_t width, height, format, maxLevels, levels;
    };
    // The smaller side is halved until it reaches 1, or 4 for the DXT formats, whose blocks are 4
    // x 4. Level 0 stays even when it is already smaller than that, as with the 2 x 2 case.
    const Case cases[] = {
        {256, 64, a8r8g8b8, 16, 7},  // 64 .. 1
        {256, 64, dxt1, 16, 5},      // 64 .. 4
        {256, 64, a8r8g8b8, 3, 3},
        {4, 4, dxt3, 16, 1},
        {2, 2, dxt1, 16, 1},
        {1, 8, r32f, 16, 1},
    };
    MemoryImageService service;
    for (const Case& c : cases) {
        RIMAGE image(service, "mip", c.width, c.height, c.format, 1, 2);
        image.buildMipmaps(c.maxLevels);
        EXPECT_EQ(image.getLevelCount(), c.levels)
            << c.width << "x" << c.height << " format " << c.format;
        // Frame 1 is checked because the levels have to be built for every frame, not just the
        // current one.
        ASSERT_NE(image.codec(1, c.levels - 1), nullptr);
        EXPECT_EQ(image.codec(1, c.levels - 1)->getWidth(), c.width >> (c.levels - 1));
    }

    auto image = ramp(service, 8, 8);
    image->buildMipmaps(16);
    ASSERT_EQ(image->getLevelCount(), 4);
    // Level 1 texel (1, 2) averages columns 2, 3 and rows 4, 5 of level 0.
    expectColour(image->codec(0, 1)->getPixel(1, 2), {1, 2.5f / 255, 4.5f / 255, 0}, 1.0f / 255);
    // The last level averages columns and rows 0 to 7, which is 3.5. A tolerance of one byte step
    // is needed because the levels in between are stored in whole bytes.
    expectColour(image->codec(0, 3)->getPixel(0, 0), {1, 3.5f / 255, 3.5f / 255, 0}, 1.0f / 255);
    // Building again with a smaller limit takes away the levels beyond it.
    image->buildMipmaps(2);
    EXPECT_EQ(image->getLevelCount(), 2);
    EXPECT_EQ(image->codec(0, 2), nullptr);
}

TEST(ImageTest, SetFrameWrapsAnyIndexIntoTheFrames) {
    struct Case {
        int32_t index, current, rounds;
    };
    // The result is the index divided by 4 and rounded down, and the frame is the remainder, never
    // negative: -9 is -3 x 4 + 3. Plain integer division in C++ would give -2 and -1.
    const Case cases[] = {{7, 3, 1}, {3, 3, 0}, {4, 0, 1}, {-1, 3, -1}, {-8, 0, -2}, {-9, 3, -3}};
    MemoryImageService service;
    auto image = ramp(service, 2, 2, a8r8g8b8, 4);
    for (const Case& c : cases) {
        EXPECT_EQ(image->setFrame(c.index), c.rounds) << c.index;
        EXPECT_FLOAT_EQ(image->getPixel(0, 0).b, float(c.current) / 255) << c.index;
    }
}

TEST(ImageTest, FrameCountsOfCubesAndVolumesAndTheFaceSelector) {
    MemoryImageService service;
    auto image = ramp(service, 2, 2, a8r8g8b8, 12);
    image->setFlags(imageCube);
    EXPECT_EQ(image->getFrameCount(), 12);
    // Frame 7 lies in the second group of six faces, so face 4 is frame 6 + 4 = 10. Face 9 would
    // be frame 15, which wraps round the 12 frames to 3.
    image->setFrame(7);
    image->setCubeFace(4);
    EXPECT_EQ(image->getCubeFace(), 4);
    EXPECT_FLOAT_EQ(image->getPixel(0, 0).b, 10.0f / 255) << "group 1, face 4";
    image->setCubeFace(9);
    EXPECT_FLOAT_EQ(image->getPixel(0, 0).b, 3.0f / 255) << "kept inside the frames";
    image->setFlags(imageVolume);
    EXPECT_EQ(image->getFrameCount(), 1);

    image->setFrame(11);
    // Frame 11 is gone when only three are left, and the current frame becomes 2.
    image->setFrameCount(3);
    EXPECT_FLOAT_EQ(image->getPixel(0, 0).b, 2.0f / 255) << "the current frame stays inside";
    image->setFrameCount(5);
    ASSERT_NE(image->codec(4, 0), nullptr);
    image->setFrame(4);
    EXPECT_EQ(image->getPixel(1, 1).a, 0.0f) << "a new frame is blank";
}

TEST(ImageTest, SamplingWrapsOrClampsNearestOrBilinear) {
    struct Case {
        float u, v;
        int32_t mode;
        float red, green;  // in texel steps of 1/255
    };
    // 4 x 2 texels: red = column, green = row.
    const Case cases[] = {
        {0.0f, 0.0f, 17, 0, 0},        // bilinear clamped: column 0 unchanged
        {0.0f, 0.0f, 1, 1.5f, 0.5f},   // bilinear wrapped: column 0 with column 3, row 0 with row 1
        {0.375f, 0.25f, 1, 1, 0},      // texel centre
        {0.5f, 0.5f, 1, 1.5f, 0.5f},
        {1.0f, 1.0f, 16, 3, 1},        // nearest clamped
        {1.25f, -0.25f, 0, 1, 1},      // nearest wrapped
        {0.99999f, 0.5f, 0, 3, 1},
    };
    MemoryImageService service;
    auto image = ramp(service, 4, 2);
    for (const Case& c : cases) {
        Color colour = image->sample(c.u, c.v, c.mode);
        EXPECT_NEAR(colour.r * 255, c.red, 1e-4) << c.u << ", " << c.v << " mode " << c.mode;
        EXPECT_NEAR(colour.g * 255, c.green, 1e-4) << c.u << ", " << c.v << " mode " << c.mode;
    }
}

TEST(ImageTest, SamplesAddToTheNearestTexelOrSpreadOverFour) {
    MemoryImageService service;
    // A float format, because the sum of 2 would be clamped in a byte format.
    RIMAGE image(service, "sum", 4, 4, afrfgfbf, 1, 1);
    const Color one{1, 1, 1, 1};
    // 1.3 x 4 = 5.2 falls in column 5, which wraps to 1; -0.4 x 4 = -1.6 rounds down to row -2,
    // which wraps to 2.
    image.addSample(one, 1.3f, -0.4f, 0);  // texel (1, 2)
    image.addSample(one, 1.3f, -0.4f, 0);
    EXPECT_FLOAT_EQ(image.getPixel(1, 2).r, 2);
    // fx = fy = 3.5: spread over (3, 3), (0, 3), (3, 0) and (0, 0).
    image.addSample(one, 0.875f, 0.875f, 1);
    for (auto [x, y] : {std::pair{3, 3}, std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}})
        EXPECT_FLOAT_EQ(image.getPixel(x, y).r, 0.25f) << x << ", " << y;
}

TEST(ImageTest, ConvertKeepsTheShapeAndPassesTexelsThroughTheFilter) {
    MemoryImageService service;
    auto image = ramp(service, 8, 4, a8r8g8b8, 2);
    image->setFlags(imageCube);
    image->buildMipmaps(16);
    // The filter changes the colour it is given in place. It doubles alpha as well, which is why 2
    // is expected there.
    auto doubled = image->convert(afrfgfbf, [](Color& colour) { colour = colour.scale(2); });
    EXPECT_EQ(doubled->getFormat(), afrfgfbf);
    EXPECT_EQ(doubled->getLevelCount(), 3);
    EXPECT_EQ(doubled->getFrameCount(), 2);
    EXPECT_EQ(doubled->getFlags(), imageCube);
    doubled->setFrame(1);
    expectColour(doubled->getPixel(5, 3), {2, 10.0f / 255, 6.0f / 255, 2.0f / 255});  // not clamped

    // Red 2 / 255 x 200 is about 1.57 and alpha is 200; both are held at 1 in this format.
    auto clamped = image->convert(a4r4g4b4, [](Color& colour) { colour = colour.scale(200); });
    expectColour(clamped->getPixel(2, 0), {1, 1, 0, 0});

    // From COMPRESSED only level 0 goes across; the levels below are averaged in the new image.
    auto wavelet = image->convert(compressed, nullptr);
    auto back = wavelet->convert(a8r8g8b8, nullptr);
    auto* plain = static_cast<RIMAGE*>(back.get());
    ASSERT_EQ(plain->getLevelCount(), 3);
    // Level 2 is 2 x 1 texels, so its texel (1, 0) covers columns 4 to 7 and rows 0 to 3, with
    // averages 5.5 and 1.5.
    expectColour(plain->codec(0, 2)->getPixel(1, 0), {1, 5.5f / 255, 1.5f / 255, 0}, 1.0f / 255);
    EXPECT_THROW(image->convert(dxt5, nullptr), Base::Errors::Simple);
}

TEST(ImageTest, SavedFilesHoldTheHeaderAndTheStoredLevels) {
    MemoryImageService service;
    auto image = ramp(service, 4, 2, a8r8g8b8, 2);
    image->buildMipmaps(16);
    image->save(false, 10);
    const Bytes& atx = service.files["ramp.atx"];
    // Two frames of 8 + 2 texels at 4 bytes each, after the header: 112 bytes.
    ASSERT_EQ(atx.size(), 32u + 2 * (4 * 2 + 2 * 1) * 4);
    EXPECT_EQ(std::string(atx.begin(), atx.begin() + 4), "2.11");

    auto wavelet = image->convert(compressed, nullptr);
    // The converted image keeps its name, so this file takes the place of the one atx refers to;
    // the checks on that one have to come first.
    wavelet->save(false, 1.0f);
    const Bytes& onlyLevel0 = service.files["ramp.atx"];
    EXPECT_EQ(onlyLevel0[24], 2) << "the header keeps the level count";
    uint32_t count0 = 0, count1 = 0;
    // Each frame is a 4-byte count followed by that many bytes: the first count is at 32 and the
    // next at 36 + count0. The check before this makes sure that the position lies inside the
    // file.
    std::memcpy(&count0, onlyLevel0.data() + 32, 4);
    ASSERT_LT(36 + count0, onlyLevel0.size());
    std::memcpy(&count1, onlyLevel0.data() + 36 + count0, 4);
    EXPECT_GE(count0, 118u) << "the smallest budget";
    EXPECT_EQ(onlyLevel0.size(), 32u + 4 + count0 + 4 + count1) << "level 0 of each frame only";

    // A TGA file holds just the current frame at level 0, hence 18 + 32 bytes. Frame 1 is chosen
    // so that writing frame 0 by mistake would show in blue.
    image->setFrame(1);
    image->save(true, 0);
    const Bytes& tga = service.files["ramp.tga"];
    ASSERT_EQ(tga.size(), 18u + 4 * 2 * 4);
    const Bytes header(tga.begin(), tga.begin() + 18);
    // Type 2 is uncompressed colour; then come width 4, height 2, 32 bits per texel and 8 bits of
    // alpha.
    EXPECT_EQ(header, (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 2, 0, 32, 8}));
    auto reread = readImage(service, tga, false, true);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) expectColour(reread->getPixel(x, y), image->getPixel(x, y));
}

TEST(ImageTest, ImagesMadeWithTexturesRefuseWhatNeedsTexels) {
    NullImageDevice device;
    MemoryImageService service;
    auto image = ramp(service, 4, 4);
    image->save(false, 1);
    // Read into a texture, the image has no texels left in its codecs, so whatever would need them
    // throws.
    auto textured = readImage(service, service.files["ramp.atx"], true);
    EXPECT_THROW(textured->save(false, 1), Base::Errors::Simple);
    EXPECT_THROW(textured->convert(r5g6b5, nullptr), Base::Errors::Simple);
    EXPECT_THROW(textured->buildMipmaps(2), Base::Errors::Simple);
}

TEST(ImageTest, AnimatedImagesFollowTheGameClock) {
    FakeInputDevice input;
    ResourceFolder resources;
    Application application(nullptr, &input);
    {
        // Ten frames, each with a texture of its own.
        MemoryImageService service;
        RIMAGE(service, "anim", 1, 1, a8r8g8b8, 1, 10).save(false, 1);
        auto image = readImage(service, service.files["anim.atx"], true);
        // The rate has to be 0 while the textures are collected; otherwise getTexture would follow
        // the clock and not setFrame.
        image->setFrameRate(0);
        std::vector<IResTexture*> textures;
        for (int32_t f = 0; f < 10; ++f) {
            image->setFrame(f);
            textures.push_back(image->getTexture());
        }
        image->setFrame(3);
        application.update(0.25f);
        EXPECT_EQ(image->getTexture(), textures[3]) << "rate 0 leaves the frame alone";

        struct Step {
            float dt;
            size_t frame;
        };
        // Rate 1: 25 frames a second of game clock, wrapping after frame 9.
        image->setFrameRate(1);
        // The frame is the whole part of clock x 25, modulo 10. The clock already stands at 0.25
        // from the update at rate 0, so the first step gives 6.25, frame 6. Then 0.375 gives 9,
        // 0.5 gives 12 and so 2, and 1.0 gives 25 and so 5.
        const Step steps[] = {{0.0f, 6}, {0.125f, 9}, {0.125f, 2}, {0.5f, 5}};
        for (const Step& step : steps) {
            application.update(step.dt);
            EXPECT_EQ(image->getTexture(), textures[step.frame])
                << "clock " << application.gameClock();
        }
    }
    // The block above has ended, so the image and its textures are gone before the application
    // shuts down.
    application.terminate();
}
