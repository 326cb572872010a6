// The scene's post effect on OpenGL with the sample game's techniques: a known picture goes in as
// the effect's input, its exposure measure and its glow come out.
#include "app/Application.h"
#include "core/base/Random.h"
#include "render/HdrAdaptation.h"
#include "render/RENDER.h"
#include "render/SceneEffectHDR.h"
#include "render/SceneMgr.h"
#include "support/GLSampleGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <utility>
#include <vector>

namespace {

constexpr int32_t screenSize = 256;
constexpr int32_t argbFormat = 3;
constexpr int32_t flatKind = 1;

int32_t brightness(uint32_t colour) {
    return int32_t((colour >> 16) & 0xff) + int32_t((colour >> 8) & 0xff) + int32_t(colour & 0xff);
}

// A glow level worked out on the processor, 0 to 255 a channel, unrounded.
struct Level {
    int32_t width, height;
    std::vector<std::array<float, 3>> texels;

    const std::array<float, 3>& at(int32_t x, int32_t y) const {
        return texels[size_t(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))];
    }

    // A bilinear tap with the edges clamped, u and v in texture coordinates.
    std::array<float, 3> tap(float u, float v) const {
        const float x = u * float(width) - 0.5f, y = v * float(height) - 0.5f;
        const int32_t x0 = int32_t(std::floor(x)), y0 = int32_t(std::floor(y));
        const float fx = x - float(x0), fy = y - float(y0);
        std::array<float, 3> sum{};
        for (size_t c = 0; c < 3; ++c)
            sum[c] = (1 - fy) * ((1 - fx) * at(x0, y0)[c] + fx * at(x0 + 1, y0)[c]) +
                     fy * ((1 - fx) * at(x0, y0 + 1)[c] + fx * at(x0 + 1, y0 + 1)[c]);
        return sum;
    }

    // The next level: each texel the mean of four taps a step away.
    Level averaged(int32_t nextWidth, int32_t nextHeight, float stepU, float stepV) const {
        Level next{nextWidth, nextHeight, {}};
        for (int32_t y = 0; y < nextHeight; ++y)
            for (int32_t x = 0; x < nextWidth; ++x) {
                const float u = (float(x) + 0.5f) / float(nextWidth);
                const float v = (float(y) + 0.5f) / float(nextHeight);
                std::array<float, 3> mean{};
                for (float du : {-stepU, stepU})
                    for (float dv : {-stepV, stepV}) {
                        const std::array<float, 3> t = tap(u + du, v + dv);
                        for (size_t c = 0; c < 3; ++c) mean[c] += 0.25f * t[c];
                    }
                next.texels.push_back(mean);
            }
        return next;
    }
};

class GLSceneEffectHDRTest : public testing::Test {
protected:
    void SetUp() override {
        // The music would seed the traffic's draws from the clock.
        game.set("sound", "enabled", Base::intValue(0));
        if (!game.open(width, height)) return;
        game.start();
        // The same traffic in view in every run, whatever ran before in the process.
        Base::srand(1);
        if (game.startLevelOfStarted().render().getCapsLevel() != 2)
            GTEST_SKIP() << "no shader model 2";
        // The application made the effect's targets and techniques at its start.
        ASSERT_TRUE(SceneEffectHDR::exposureTarget(SceneEffectHDR::exposureLevels - 1));
    }

    void TearDown() override { game.close(); }

    // A screen-sized picture, each pixel's colour (0xRRGGBB) from its place.
    Base::RCRef<IResTexture> picture(const std::function<uint32_t(int32_t, int32_t)>& colour) {
        Base::RCRef<IResTexture> texture;
        RENDER::instance()->createTexture(texture, width, height, 1, 1, argbFormat,
                                          flatKind, false);
        EXPECT_TRUE(texture);
        if (!texture) return texture;
        int32_t pitch = 0, slicePitch = 0;
        auto* texels = static_cast<uint8_t*>(texture->lock(0, 0, pitch, slicePitch));
        EXPECT_TRUE(texels);
        if (!texels) return {};
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t argb = 0xff000000u | colour(x, y);
                std::memcpy(texels + y * pitch + x * 4, &argb, 4);
            }
        texture->unlock(0, 0);
        return texture;
    }

    // The effect's output on the back buffer, 0xRRGGBB a pixel.
    std::vector<uint32_t> composite(SceneEffectHDR& effect, const Base::RCRef<IResTexture>& source) {
        effect.render(source);
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
        for (uint32_t& pixel : pixels) pixel &= 0xffffff;
        return pixels;
    }

    // The photopic and scotopic luminance in the 1 x 1 exposure target.
    std::array<float, 2> measured() {
        IResTexture& last = *SceneEffectHDR::exposureTarget(SceneEffectHDR::exposureLevels - 1);
        int32_t pitch = 0, slicePitch = 0;
        const void* texel = last.lock(0, 0, pitch, slicePitch);
        EXPECT_TRUE(texel);
        std::array<uint16_t, 2> halves{};
        if (texel) std::memcpy(halves.data(), texel, sizeof halves);
        last.unlock(0, 0);
        return {Hdr::halfToFloat(halves[0]), Hdr::halfToFloat(halves[1])};
    }

    // The picture through an effect without adaptation, first without its glow, then with it.
    std::pair<std::vector<uint32_t>, std::vector<uint32_t>> withoutAndWithGlow(
        const Base::RCRef<IResTexture>& source) {
        SceneEffectHDR effect;
        effect.setAdaptive(false);
        effect.setGlow(false);
        std::vector<uint32_t> plain = composite(effect, source);
        effect.setGlow(true);
        return {std::move(plain), composite(effect, source)};
    }

    // The pixels 4 off each side of a white square on dark grey clearly brighter with the glow
    // than without; the corners, far from it, about the same.
    void expectGlowAroundABrightSquare() {
        constexpr int32_t low = 112, high = 144;
        const auto source = picture([](int32_t x, int32_t y) {
            return x >= low && x < high && y >= low && y < high ? 0xffffffu : 0x202020u;
        });
        const auto [plain, glowing] = withoutAndWithGlow(source);
        ASSERT_EQ(plain.size(), size_t(screenSize * screenSize));
        ASSERT_EQ(glowing.size(), plain.size());
        const auto at = [](int32_t x, int32_t y) { return size_t(y * screenSize + x); };
        for (const auto& [x, y] : {std::pair{low - 4, 128}, {high + 3, 128}, {128, low - 4}, {128, high + 3}})
            EXPECT_GT(brightness(glowing[at(x, y)]), brightness(plain[at(x, y)]) + 30)
                << std::hex << plain[at(x, y)] << " " << glowing[at(x, y)] << " at " << std::dec
                << x << ", " << y;
        for (const auto& [x, y] : {std::pair{4, 4}, {251, 4}, {4, 251}, {251, 251}})
            EXPECT_LE(std::abs(brightness(glowing[at(x, y)]) - brightness(plain[at(x, y)])), 6)
                << std::hex << plain[at(x, y)] << " " << glowing[at(x, y)] << " at " << std::dec
                << x << ", " << y;
    }

    // The back buffer's mean brightness, 0 to 255.
    static double meanBrightness() {
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        const std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
        double sum = 0;
        for (uint32_t pixel : pixels) sum += brightness(pixel & 0xffffff);
        return pixels.empty() ? 0 : sum / (3.0 * double(pixels.size()));
    }

    int32_t width = screenSize, height = screenSize;
    GLSampleGame game;
};

// At the game's usual display size, where the first level is 256 x 192 and every tap of the
// pyramid falls between two texels.
class GLSceneEffectHDRPyramidTest : public GLSceneEffectHDRTest {
protected:
    GLSceneEffectHDRPyramidTest() {
        width = 1024;
        height = 768;
    }
};

}  // namespace

TEST_F(GLSceneEffectHDRTest, AFlatPictureReadsBackItsLuminanceFromTheExposureTarget) {
    struct Case {
        uint32_t colour;
        bool leftHalfOnly;  // black on the right: the metering weight is even, so half the value
        float photopic, scotopic;
    };
    // Light grey short of near-white: a place near clipping counts more than its luminance.
    const float grey = 128.0f / 255.0f, full = 1.0f, light = 144.0f / 255.0f;
    const Case cases[] = {
        {0x808080, false, grey, grey},
        {0x00ff00, false, 0.7154f * full, 0.61f * full},
        {0x0000ff, false, 0.0721f * full, 0.33f * full},
        {0x909090, true, 0.5f * light, 0.5f * light},
    };
    for (const Case& c : cases) {
        SceneEffectHDR effect;
        effect.setGlow(false);
        composite(effect, picture([&](int32_t x, int32_t) {
                      return c.leftHalfOnly && x >= screenSize / 2 ? 0u : c.colour;
                  }));
        const auto [photopic, scotopic] = measured();
        EXPECT_NEAR(photopic, c.photopic, 0.005f) << std::hex << c.colour;
        EXPECT_NEAR(scotopic, c.scotopic, 0.005f) << std::hex << c.colour;
    }
}

// The eye adapts to what it looks at: a white middle on black reads far brighter than its share
// of the picture, a white border round a black middle far darker (the car's own body and wheels
// fill the edges of the views from inside it).
TEST_F(GLSceneEffectHDRTest, TheMiddleOfThePictureCountsMoreThanItsEdges) {
    constexpr int32_t low = 96, high = 160;  // the middle square, a sixteenth of the picture
    const auto inMiddle = [](int32_t x, int32_t y) {
        return x >= low && x < high && y >= low && y < high;
    };
    const float middleShare = 1.0f / 16;
    SceneEffectHDR effect;
    effect.setGlow(false);
    const uint32_t white = 0xffffff, black = 0;
    composite(effect, picture([&](int32_t x, int32_t y) { return inMiddle(x, y) ? white : black; }));
    EXPECT_GT(measured()[0], 3 * middleShare);
    // A border short of near-white: places near clipping count wherever they lie.
    const uint32_t lightGrey = 0x909090;
    const float light = 144.0f / 255.0f;
    composite(effect,
              picture([&](int32_t x, int32_t y) { return inMiddle(x, y) ? black : lightGrey; }));
    EXPECT_LT(measured()[0], light * (1 - 3 * middleShare));
}

// A view whose middle is dark and whose sides clip (a wall in shade amid sunlit ground) measures
// brighter than its clipped white could be: the eye closes down until little of it clips.
TEST_F(GLSceneEffectHDRTest, ClippedPlacesCountWhereverTheyLie) {
    SceneEffectHDR effect;
    effect.setGlow(false);
    const auto sides = [](int32_t x) { return x < screenSize / 8 || x >= screenSize * 7 / 8; };
    composite(effect, picture([&](int32_t x, int32_t) { return sides(x) ? 0xffffffu : 0x202020u; }));
    // Their luminance alone, at full weight, would read 0.25 + 0.75 * 0.125.
    EXPECT_GT(measured()[0], 0.5f) << "white sides, a quarter of the view";
    composite(effect, picture([&](int32_t x, int32_t) { return sides(x) ? 0x909090u : 0x202020u; }));
    EXPECT_LT(measured()[0], 0.2f) << "light grey sides";
}

// Drawn in one pass with two targets or each in a pass of its own, the measure's first level and
// the glow come out the same.
TEST_F(GLSceneEffectHDRTest, TheFirstLevelsDrawnTogetherAreTheLevelsDrawnApart) {
    const auto source = picture([](int32_t x, int32_t y) {
        return (x / 16 + y / 16) % 3 == 0 ? 0xffffffu : uint32_t(x << 16 | y << 8 | 0x40);
    });
    const auto firstMeasureLevel = [] {
        IResTexture& level = *SceneEffectHDR::exposureTarget(0);
        int32_t pitch = 0, slicePitch = 0;
        const auto* texels = static_cast<const uint8_t*>(level.lock(0, 0, pitch, slicePitch));
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; texels && y < level.getHeight(); ++y)
            bytes.insert(bytes.end(), texels + y * pitch, texels + y * pitch + level.getWidth() * 4);
        level.unlock(0, 0);
        return bytes;
    };
    SceneEffectHDR effect;
    effect.setAdaptive(false);
    const std::vector<uint32_t> glowApart = composite(effect, source);
    effect.setGlow(false);
    effect.setAdaptive(true);
    composite(effect, source);
    const std::vector<uint8_t> measureApart = firstMeasureLevel();
    ASSERT_FALSE(measureApart.empty());
    effect.setGlow(true);
    const std::vector<uint32_t> glowTogether = composite(effect, source);
    ASSERT_EQ(glowTogether.size(), glowApart.size());
    EXPECT_TRUE(glowTogether == glowApart);
    EXPECT_TRUE(firstMeasureLevel() == measureApart);
}

TEST_F(GLSceneEffectHDRTest, GlowBrightensBesideABrightAreaAndLeavesFarPixelsAlone) {
    expectGlowAroundABrightSquare();
}

// The smaller glow levels share a texture side by side: a bright band along the picture's right
// edge glows inwards, and nothing of it shows at the left edge.
TEST_F(GLSceneEffectHDRTest, AGlowStaysOnItsOwnSideOfThePicture) {
    constexpr int32_t band = screenSize - 8;
    const auto source =
        picture([](int32_t x, int32_t) { return x >= band ? 0xffffffu : 0x202020u; });
    const auto [plain, glowing] = withoutAndWithGlow(source);
    ASSERT_EQ(glowing.size(), size_t(screenSize * screenSize));
    for (int32_t y : {0, screenSize / 2, screenSize - 1}) {
        const size_t row = size_t(y * screenSize);
        EXPECT_GT(brightness(glowing[row + band - 4]), brightness(plain[row + band - 4]) + 30) << y;
        EXPECT_LE(std::abs(brightness(glowing[row]) - brightness(plain[row])), 6)
            << std::hex << plain[row] << " " << glowing[row] << " at the left of row " << std::dec
            << y;
    }
}

// Each level of the pyramid is the mean of four bilinear taps a texel of the level before apart,
// as if every level were drawn from the one before: worked out here from the first level, whose
// texels are known exactly (a picture of 4 x 4 blocks averages to its blocks, and a block of
// value v glows 4v - 765). The sampler rounds each tap to 8 bits and each level is stored so,
// hence a tolerance of 2 levels; an edge texel weighed as inside is ten levels off.
TEST_F(GLSceneEffectHDRPyramidTest, EachLevelIsTheChainedMeanOfTheFirst) {
    constexpr int32_t block = 4;
    const int32_t blocksAcross = width / block, blocksDown = height / block;
    std::minstd_rand random(7);
    std::vector<uint32_t> blockColours(size_t(blocksAcross * blocksDown));
    for (uint32_t& colour : blockColours)
        for (int shift : {0, 8, 16}) colour |= uint32_t(191 + random() % 65) << shift;
    const auto source = picture([&](int32_t x, int32_t y) {
        return blockColours[size_t(y / block * blocksAcross + x / block)];
    });
    SceneEffectHDR effect;
    effect.setAdaptive(false);
    composite(effect, source);

    Level level{blocksAcross, blocksDown, {}};
    for (uint32_t colour : blockColours) {
        std::array<float, 3> glow{};
        for (size_t c = 0; c < 3; ++c)
            glow[c] = float(std::max(0, 4 * int32_t((colour >> (8 * c)) & 0xff) - 765));
        level.texels.push_back(glow);
    }
    Platform::GraphicsDevice& device = *RENDER::instance()->device();
    for (int32_t index = 1; index < SceneEffectHDR::levels; ++index) {
        const float scale = float(1 << (index - 1));
        level = level.averaged(128 >> (index - 1), 96 >> (index - 1), scale / 256, scale / 192);
        const SceneEffectHDR::GlowLevel drawn = SceneEffectHDR::glowTarget(index);
        ASSERT_TRUE(drawn.texture);
        const int32_t across = drawn.texture->getWidth(), down = drawn.texture->getHeight();
        const int32_t left = int32_t(std::lround(drawn.place.left * float(across)));
        const int32_t top = int32_t(std::lround(drawn.place.top * float(down)));
        ASSERT_EQ(std::lround((drawn.place.right - drawn.place.left) * float(across)), level.width);
        ASSERT_EQ(std::lround((drawn.place.bottom - drawn.place.top) * float(down)), level.height);
        const std::vector<uint32_t> pixels = device.readPixels(drawn.texture->getSurface(0, 0));
        ASSERT_EQ(pixels.size(), size_t(across * down));
        float worst = 0;
        for (int32_t y = 0; y < level.height; ++y)
            for (int32_t x = 0; x < level.width; ++x)
                for (size_t c = 0; c < 3; ++c) {
                    const uint32_t pixel = pixels[size_t((top + y) * across + left + x)];
                    worst = std::max(worst, std::abs(float((pixel >> (8 * c)) & 0xff) -
                                                     level.at(x, y)[c]));
                }
        EXPECT_LE(worst, 2.0f) << "level " << index;
    }
}

// A new display size initialises the effect again, long after the start-up pack that held its
// techniques was released.
TEST_F(GLSceneEffectHDRTest, AnInitialisationAfterStartUpKeepsTheTechniques) {
    SceneEffectHDR::initialize();
    expectGlowAroundABrightSquare();
    SceneEffectHDR effect;
    effect.setGlow(false);
    const std::vector<uint32_t> shown =
        composite(effect, picture([](int32_t, int32_t) { return 0x808080u; }));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[shown.size() / 2], 0x808080u) << "the scene is copied to the screen";
    EXPECT_NEAR(measured()[0], 128.0f / 255.0f, 0.005f) << "and measured";
}

// The first frame after a cut to another scene (the level after the showroom) is drawn near the
// exposure the eye settles at, not blown out or darkened by the old scene's. It is drawn at the
// start exposure before its own measure is back, so within a quarter. The level's own start frame
// lies under the driving screen, so the cut is made again on the bare view.
TEST_F(GLSceneEffectHDRTest, TheFirstFrameIsAsBrightAsTheHundredth) {
    auto effect = Base::dynamicRefCast<ISceneEffectHDR>(
        SceneMgr::instance()->findEffect(Base::Name("SceneEffectHDR")));
    ASSERT_TRUE(effect);
    game.loadView();
    effect->restartAdaptation();
    game.application().update(1.0f / 30);
    const double first = meanBrightness();
    for (int frame = 2; frame <= 100; ++frame) game.application().update(1.0f / 30);
    const double hundredth = meanBrightness();
    ASSERT_GT(hundredth, 0);
    EXPECT_NEAR(first, hundredth, 0.1 * hundredth);
}
