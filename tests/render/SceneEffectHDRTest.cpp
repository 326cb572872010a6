#include "render/SceneEffectHDR.h"

#include "builder/SamplePacks.h"
#include "core/entity/EntityHost.h"
#include "core/res/ResPack.h"
#include "core/res/ResourceMgr.h"
#include "render/HdrAdaptation.h"
#include "support/GameFolder.h"
#include "support/NullRender.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace {

float pow10(float x) { return std::pow(10.0f, x); }

TEST(HdrKernelTest, WeightsSumToOneAndMergedOffsetsLieBetweenTheirTaps) {
    const Hdr::BlurKernel kernel = Hdr::blurKernel();
    float sum = kernel.weights[0];
    for (size_t k = 1; k < 8; ++k) sum += 2 * kernel.weights[k];
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_EQ(kernel.offsets[0], 0.0f);
    for (size_t k = 1; k < 8; ++k) {
        EXPECT_GT(kernel.offsets[k], float(2 * k - 1)) << k;
        EXPECT_LT(kernel.offsets[k], float(2 * k)) << k;
        EXPECT_LT(kernel.weights[k], kernel.weights[k - 1] * (k == 1 ? 2 : 1)) << k;
    }
}

TEST(HdrThresholdTest, EachBranchOfBothFunctions) {
    struct Case {
        float (*function)(float);
        float luminance;
        float expected;
    };
    const Case cases[] = {
        {Hdr::photopicThreshold, 0.001f, pow10(-0.72f)},
        {Hdr::photopicThreshold, 1.0f, pow10(std::pow(0.65f, 2.7f) - 0.72f)},
        {Hdr::photopicThreshold, 1000.0f, pow10(3 - 1.255f)},
        {Hdr::photopicThreshold, 0.0f, pow10(-0.72f)},
        {Hdr::scotopicThreshold, 1e-5f, pow10(-2.86f)},
        {Hdr::scotopicThreshold, 0.01f, pow10(std::pow(0.405f * -2 + 1.6f, 2.18f) - 2.86f)},
        {Hdr::scotopicThreshold, 1.0f, pow10(-0.395f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.function(c.luminance), c.expected, c.expected * 1e-4f) << c.luminance;
}

TEST(HdrHalfFloatTest, ConvertsNormalsSubnormalsAndSpecials) {
    EXPECT_EQ(Hdr::halfToFloat(0x3c00), 1.0f);
    EXPECT_EQ(Hdr::halfToFloat(0xc000), -2.0f);
    EXPECT_EQ(Hdr::halfToFloat(0x3555), 0.333251953125f);
    EXPECT_EQ(Hdr::halfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(Hdr::halfToFloat(0x0000), 0.0f);
    EXPECT_TRUE(std::isinf(Hdr::halfToFloat(0x7c00)));
    EXPECT_TRUE(std::isnan(Hdr::halfToFloat(0x7e00)));
}

// The adaptation filter written out once more, independently of the effect: the first measure
// is taken at once, the next ones through the lag.
struct ClosedForm {
    bool measured = false;
    float coneState = 0, rodState = 0, conePrev = 0, rodPrev = 0;

    static float lag(float u, float p, float y, float t, float dt) {
        return p + (u - p) * (1 - t / dt) + (y - p + (u - p) * t / dt) * std::exp(-dt / t);
    }
    float step(float x, float y, float dt) {
        const float display = Hdr::photopicThreshold(30.0f);
        const float mp = display / (Hdr::photopicThreshold(x) * 100);
        const float ms = display / (Hdr::scotopicThreshold(y) * 100);
        if (!measured) {
            coneState = conePrev = mp;
            rodState = rodPrev = ms;
            measured = true;
        }
        coneState = lag(mp, conePrev, coneState, 0.1f, dt);
        rodState = lag(ms, rodPrev, rodState, 0.4f, dt);
        conePrev = mp;
        rodPrev = ms;
        const float k = std::max(0.0f, (100 - 0.25f * y) / (100 + y));
        return coneState + k * rodState;
    }
};

class HdrAdaptationTest : public testing::Test {
protected:
    std::array<float, 4> tint() const {
        Base::Variant value;
        EXPECT_TRUE(null.render->getGlobal(Base::Name("hdrScaleClr"), value));
        const float* floats = value.asFloat4();
        return {floats[0], floats[1], floats[2], floats[3]};
    }

    NullRender null;
    SceneEffectHDR effect;
};

TEST_F(HdrAdaptationTest, StepsFollowTheClosedForm) {
    struct Step {
        float x, y, dt;
    };
    const Step steps[] = {{50, 40, 0.02f},  {50, 40, 0.02f}, {0.01f, 0.005f, 0.05f},
                          {0.01f, 0.005f, 1}, {2000, 1500, 0.1f}, {3, 2, 0.5f}};
    ClosedForm expected;
    for (const Step& s : steps) {
        const float exposure = expected.step(s.x, s.y, s.dt);
        effect.adapt(s.x, s.y, s.dt);
        EXPECT_NEAR(effect.getExposure(), exposure, std::abs(exposure) * 1e-4f) << s.x;
        EXPECT_NEAR(effect.coneState(), expected.coneState, expected.coneState * 1e-4f);
        const float k = std::max(0.0f, (100 - 0.25f * s.y) / (100 + s.y));
        const float q = k * expected.rodState / exposure;
        EXPECT_NEAR(tint()[1], 1.05f * q, 1e-4f);
        EXPECT_NEAR(tint()[3], 1.27f * q, 1e-4f);
    }
}

TEST_F(HdrAdaptationTest, StartsAtADaylitStreetsExposureAndPublishesIt) {
    const float daylight = Hdr::adaptedScales(160, 160, 30, 100).exposure();
    EXPECT_NEAR(effect.getExposure(), daylight, daylight * 1e-6f);
    EXPECT_EQ(effect.coneState(), effect.getExposure());
    Base::Variant scale;
    ASSERT_TRUE(null.render->getGlobal(Base::Name("hdrScale"), scale));
    EXPECT_EQ(scale.asFloat(), effect.getExposure());
}

TEST_F(HdrAdaptationTest, OnlyTheFirstValidMeasureIsTakenAtOnce) {
    const float first = Hdr::adaptedScales(50, 40, 30, 100).exposure();
    effect.adapt(NAN, 40, 0.02f);
    effect.adapt(50, 40, 0);
    effect.adapt(50, 40, 0.02f);
    EXPECT_NEAR(effect.getExposure(), first, first * 1e-5f) << "a measure that is kept is the first";
    effect.adapt(2000, 40, 0.02f);
    EXPECT_LT(effect.getExposure(), first);
    EXPECT_GT(effect.getExposure(), 2 * Hdr::adaptedScales(2000, 40, 30, 100).exposure())
        << "later measures go through the filters";
    effect.setExposure(0.25f);
    effect.setAdaptive(true);
    effect.adapt(50, 40, 0.02f);
    EXPECT_GT(effect.getExposure(), 2 * first) << "a restart lags from the current exposure";
}

TEST_F(HdrAdaptationTest, ZeroFrameTimeAndNonFiniteMeasuresKeepTheExposure) {
    effect.adapt(50, 40, 0.02f);
    const float kept = effect.getExposure();
    effect.adapt(50, 40, 0);
    effect.adapt(50, 40, -1);
    effect.adapt(NAN, 40, 0.02f);
    effect.adapt(50, INFINITY, 0.02f);
    EXPECT_EQ(effect.getExposure(), kept);
    EXPECT_TRUE(std::isfinite(tint()[1]));
}

TEST_F(HdrAdaptationTest, EnablingRestartsBothFilters) {
    effect.adapt(0.01f, 0.005f, 0.5f);
    ASSERT_GT(effect.rodState(), 0.0f);
    effect.setExposure(0.25f);
    effect.setAdaptive(true);
    EXPECT_EQ(effect.coneState(), 0.25f);
    EXPECT_EQ(effect.rodState(), 0.0f);
}

TEST_F(HdrAdaptationTest, ARestartGoesBackToTheStartAndTakesTheNextMeasureAtOnce) {
    const float start = effect.getExposure();
    effect.adapt(0.01f, 0.005f, 0.5f);
    effect.adapt(0.01f, 0.005f, 0.5f);
    ASSERT_NE(effect.getExposure(), start);
    effect.restartAdaptation();
    EXPECT_EQ(effect.getExposure(), start);
    Base::Variant scale;
    ASSERT_TRUE(null.render->getGlobal(Base::Name("hdrScale"), scale));
    EXPECT_EQ(scale.asFloat(), start) << "the next frame is drawn at the start exposure";
    effect.adapt(50, 40, 0.02f);
    const float first = Hdr::adaptedScales(50, 40, 30, 100).exposure();
    EXPECT_NEAR(effect.getExposure(), first, first * 1e-5f);
}

// A device of the game's usual size at shader model 2.
class HdrTargetsTest : public testing::Test {
protected:
    void start(Platform::NullSystemOptions options = {}) {
        null.emplace(std::move(options));
        null->render->releaseDevice();
        ASSERT_TRUE(null->render->createDevice(1024, 768, true, true, nullptr));
        null->device = dynamic_cast<Platform::NullDevice*>(null->render->device());
        ASSERT_EQ(null->render->getCapsLevel(), 2);
        SceneEffectHDR::initialize();
    }
    ~HdrTargetsTest() override {
        SceneEffectHDR::terminate();
        // What a test read from the sample's packs goes, also when it ended early.
        ResourceMgr::instance().clearCache();
        g_render = nullptr;
    }

    std::optional<NullRender> null;
};

TEST_F(HdrTargetsTest, SizesAndFormatsAtTheDisplaySize) {
    start();
    // The measure's last pass averages the 64 x 64 level straight into one texel: each pass is a
    // trip through the rasteriser's threads, however few its pixels.
    const int32_t exposure[][2] = {{256, 192}, {64, 64}, {1, 1}};
    const int32_t sizes[5][2] = {{256, 192}, {128, 96}, {64, 48}, {32, 24}, {16, 12}};
    for (int32_t level = 0; level < SceneEffectHDR::exposureLevels; ++level) {
        IResTexture* chain = SceneEffectHDR::exposureTarget(level);
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->getWidth(), exposure[level][0]);
        EXPECT_EQ(chain->getHeight(), exposure[level][1]);
        EXPECT_EQ(chain->getFormat(), 11);
    }
    EXPECT_EQ(SceneEffectHDR::exposureTarget(SceneEffectHDR::exposureLevels), nullptr);
    // The levels lie side by side in shared targets, so that one pass draws several: each level's
    // place there is of its own size.
    const auto placeSize = [](const SceneEffectHDR::GlowLevel& level) {
        const SceneEffectHDR::Rect& place = level.place;
        return std::array{
            int32_t(std::lround((place.right - place.left) * float(level.texture->getWidth()))),
            int32_t(std::lround((place.bottom - place.top) * float(level.texture->getHeight())))};
    };
    for (int32_t level = 0; level < SceneEffectHDR::levels; ++level)
        for (const SceneEffectHDR::GlowLevel& glow :
             {SceneEffectHDR::glowTarget(level), SceneEffectHDR::glowBlurTarget(level),
              SceneEffectHDR::glowBlurredTarget(level)}) {
            ASSERT_NE(glow.texture, nullptr) << level;
            EXPECT_EQ(placeSize(glow), (std::array{sizes[level][0], sizes[level][1]})) << level;
            EXPECT_EQ(glow.texture->getFormat(), 3);
        }
    EXPECT_NE(SceneEffectHDR::glowBlurTarget(1).texture,
              SceneEffectHDR::glowBlurredTarget(1).texture);
    SceneEffectHDR::terminate();
    EXPECT_EQ(SceneEffectHDR::exposureTarget(0), nullptr);
}

TEST_F(HdrTargetsTest, AFrameWithoutTechniquesPublishesTheScaleAndSkipsItsPasses) {
    start();
    SceneEffectHDR effect;
    effect.setExposure(0.5f);
    effect.setAdaptive(false);
    Base::RCRef<IResTexture> source;
    null->render->createTexture(source, 1024, 768, 1, 1, 3, 1, true);
    null->device->clearCalls();
    effect.render(source);
    Base::Variant scale, tint;
    ASSERT_TRUE(null->render->getGlobal(Base::Name("hdrScale"), scale));
    EXPECT_EQ(scale.asFloat(), 0.5f);
    ASSERT_TRUE(null->render->getGlobal(Base::Name("hdrScaleClr"), tint));
    const float* values = tint.asFloat4();
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 0.0f);
    EXPECT_TRUE(null->calls({"DrawPrimitiveUP"}).empty());
}

// Each render-target pass is a trip through the rasteriser's threads, however few its pixels: the
// glow takes its first level's pass, two for the pyramid below it, one to blur every level across
// side by side, and one each for the small levels' and the first level's blur down.
TEST_F(HdrTargetsTest, TheGlowTakesSixRenderTargetPasses) {
    start();
    const GameFolder folder(SAMPLE_GAME_FOLDER);
    g_render = null->render;
    null->render->loadTechLibrary();
    const Base::RCRef<ResPack> techniques =
        ResourceMgr::instance().loadPack("sm2\\startup", Builder::samplePacksCompressed);
    ASSERT_TRUE(techniques);
    // Made again with the techniques the start-up pack now holds.
    SceneEffectHDR::terminate();
    SceneEffectHDR::initialize();
    SceneEffectHDR effect;
    effect.setAdaptive(false);
    Base::RCRef<IResTexture> source;
    null->render->createTexture(source, 1024, 768, 1, 1, 3, 1, true);
    null->device->clearCalls();
    effect.render(source);
    size_t passes = 0;
    for (const std::string& target : null->calls({"SetRenderTarget(0, "}))
        passes += target != "SetRenderTarget(0, backbuffer)";
    EXPECT_EQ(passes, 6u);
}

}  // namespace

namespace {

// A host whose frames last 20 ms.
class SteadyHost : public EntityHost {
public:
    SteadyHost() { install(this); }
    ~SteadyHost() { install(nullptr); }
    void joinChannel(const Base::Name&, Entity&, int32_t) override {}
    void leaveChannel(const Base::Name&, Entity&) override {}
    float getDeltaTime() const override { return 0.02f; }
    float gameClock() const override { return 0; }
};

// Puts a photopic and scotopic luminance into the 1 x 1 exposure target, as the passes would.
void holdInLastExposureTarget(uint16_t photopic, uint16_t scotopic) {
    int32_t pitch = 0, slicePitch = 0;
    Platform::Texture* native =
        SceneEffectHDR::exposureTarget(SceneEffectHDR::exposureLevels - 1)->getNative();
    void* texel = native->lock(0, 0, pitch, slicePitch);
    ASSERT_NE(texel, nullptr);
    const uint16_t halves[2] = {photopic, scotopic};
    std::memcpy(texel, halves, sizeof halves);
    native->unlock(0, 0);
}

}  // namespace

// A device two frames behind: a frame's measure is requested as the next frame starts its own,
// when its draws are done, and taken two presents later, divided by the exposure its scene was
// drawn with; the frames between keep their exposure, and nothing reads a target back in the
// frame that draws it.
TEST_F(HdrTargetsTest, TheExposureIsMeasuredFramesLaterWithoutWaiting) {
    Platform::NullSystemOptions options;
    options.device.readBackFrames = 2;
    start(options);
    SteadyHost host;
    SceneEffectHDR effect;
    effect.setGlow(false);
    const float drawnWith = 0.5f;
    effect.setExposure(drawnWith);
    Base::RCRef<IResTexture> source;
    null->render->createTexture(source, 1024, 768, 1, 1, 3, 1, true);
    null->device->clearCalls();

    const auto frame = [&] {
        effect.render(source);
        null->device->present();
    };
    holdInLastExposureTarget(0x3c00, 0x3800);  // what the first frame measures: 1.0 and 0.5
    frame();
    EXPECT_TRUE(null->calls({"RequestReadBack"}).empty()) << "nothing measured before";
    effect.setExposure(0.25f);
    frame();
    EXPECT_EQ(null->calls({"RequestReadBack"}).size(), 1u);
    holdInLastExposureTarget(0x4000, 0x4000);  // what later frames measure: 2.0
    frame();
    EXPECT_EQ(effect.getExposure(), 0.25f) << "no measure has arrived yet";
    frame();
    const float first = Hdr::adaptedScales(1.0f / drawnWith, 0.5f / drawnWith, 30, 100).exposure();
    EXPECT_NEAR(effect.getExposure(), first, first * 1e-5f)
        << "the first frame's measure, taken at once";
    EXPECT_EQ(null->calls({"RequestReadBack"}).size(), 3u);
    EXPECT_TRUE(null->calls({"GetRenderTargetData"}).empty());
}

// After a restart the next scene is measured at once before it is shown, and drawn again while
// its exposure moves by more than 3 %, four times a frame at most; without a restart nothing is
// measured.
TEST_F(HdrTargetsTest, ARestartMetersTheNextSceneUntilItsExposureHolds) {
    start();
    SceneEffectHDR effect;
    Base::RCRef<IResTexture> source;
    null->render->createTexture(source, 1024, 768, 1, 1, 3, 1, true);
    const float start = effect.getExposure();
    // About the light the start exposure is made for (0.4 / start is near 160 cd/m²).
    holdInLastExposureTarget(0x3666, 0x3666);
    const float measured = Hdr::halfToFloat(0x3666) / start;
    const float expected = Hdr::adaptedScales(measured, measured, 30, 100).exposure();
    ASSERT_NEAR(expected, start, 0.03f * start);
    EXPECT_FALSE(effect.meter(source)) << "the scene is shown as drawn";
    EXPECT_NEAR(effect.getExposure(), expected, expected * 1e-5f);
    EXPECT_FALSE(effect.meter(source)) << "measured once";

    // A scene far darker than the street: drawn again at its own exposure, published at once.
    effect.restartAdaptation();
    holdInLastExposureTarget(0x2c00, 0x2c00);  // 1/16
    const float dark = Hdr::halfToFloat(0x2c00) / start;
    EXPECT_TRUE(effect.meter(source));
    const float darkExposure = Hdr::adaptedScales(dark, dark, 30, 100).exposure();
    EXPECT_NEAR(effect.getExposure(), darkExposure, darkExposure * 1e-5f);
    Base::Variant scale;
    ASSERT_TRUE(null->render->getGlobal(Base::Name("hdrScale"), scale));
    EXPECT_EQ(scale.asFloat(), effect.getExposure());

    // A measure that never agrees with the exposure it was drawn with: four draws at most.
    int32_t drawnAgain = 1;
    for (uint16_t half : {0x3c00, 0x2c00, 0x3c00, 0x2c00}) {
        holdInLastExposureTarget(half, half);
        if (!effect.meter(source)) break;
        ++drawnAgain;
    }
    EXPECT_EQ(drawnAgain, 4);
    null->device->clearCalls();
    EXPECT_FALSE(effect.meter(source));
    EXPECT_TRUE(null->calls().empty()) << "no metering without a restart";

    // The view may come a frame after the scene: the first three frames are metered, no later.
    effect.restartAdaptation();
    for (int32_t frame = 1; frame <= 4; ++frame) {
        holdInLastExposureTarget(frame % 2 ? 0x3c00 : 0x2c00, frame % 2 ? 0x3c00 : 0x2c00);
        EXPECT_EQ(effect.meter(source), frame <= 3) << frame;
        effect.render(source);
    }
}
