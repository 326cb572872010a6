// The sample city drawn by the game at the three hardware levels on OpenGL: the fixed-function
// and shader-model-1 techniques stand in for the shader-model-2 ones, so the frames agree within
// a tolerance (glow off; the lower levels light static surfaces by a fixed sky level). Shader
// model 2 draws at the exposure that shows the sun's light as white, as the lower levels do.
// The car and the sign box, lit by the scene's lights, are compared the same way.
#include "app/Application.h"
#include "builder/SampleScenes.h"
#include "car/Car.h"
#include "core/base/Variant.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "render/ITransform.h"
#include "render/RENDER.h"
#include "render/SceneMgr.h"
#include "support/FixedExposure.h"
#include "support/GLSampleGame.h"
#include "support/LevelAlone.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t screenSize = 128;
constexpr uint32_t clearColour = 0xff204080;  // the scene manager's
constexpr uint32_t dynamicSceneFlags = 0x465;  // the car's and the box's
constexpr uint32_t selfShadowing = 0x40;

class GLCityLevelsTest : public testing::Test {
protected:
    void SetUp() override {
        game.set("display", "debugInfo", Base::intValue(0));
        game.set("display", "glow", Base::intValue(0));
        game.open(screenSize);
    }

    void TearDown() override { game.close(); }

    // A few frames of the game at the level, in a fresh application: the first runs the
    // start-up, which loads the level; the others draw it.
    std::vector<uint32_t> drawCity(const char* caps) {
        Application& application = startAt(caps);
        // The city from its own camera.
        switchCarOff();
        fixExposure(1 / Builder::sunLight);
        game.loadView();
        for (int i = 0; i < 2; ++i) application.update(0.01f);
        std::vector<uint32_t> pixels = backBuffer();
        game.end();
        return pixels;
    }

    // The car's camera behind the car, with the sign box ahead: a frame with the two and one
    // without them.
    struct CarFrames {
        std::vector<uint32_t> shown, hidden;
    };
    CarFrames drawCar(const char* caps) {
        Application& application = startAt(caps);
        fixExposure(1 / Builder::sunLight);
        const Base::RCRef<Entity> car = liveEntity("car\\hatch");
        const Base::RCRef<Entity> box = liveEntity("glob\\signBox");
        EXPECT_TRUE(car && box);
        // Only shader model 2 draws the buildings' shadow on them, and the start lies in the
        // shade of the street's south side: they are compared as in the open.
        SceneMgr& scenes = *SceneMgr::instance();
        for (const Base::RCRef<Node::ITransform>& root :
             {car ? static_cast<Car&>(*car).root() : nullptr,
              Base::dynamicRefCast<Node::ITransform>(box)}) {
            if (!root) continue;
            scenes.removeScene(*root);
            scenes.addScene(*root, dynamicSceneFlags & ~selfShadowing, 0, 0, 4);
        }
        game.loadView();
        for (int i = 0; i < 2; ++i) application.update(0.01f);
        CarFrames frames;
        frames.shown = backBuffer();
        if (car) scenes.removeScene(*static_cast<Car&>(*car).root());
        if (box) scenes.removeScene(dynamic_cast<Node::ITransform&>(*box));
        application.update(0);
        frames.hidden = backBuffer();
        game.end();
        return frames;
    }

    Application& startAt(const char* caps) {
        game.set("display", "CAPS", Base::stringValue(caps));
        Application& application = game.startLevel();
        EXPECT_EQ(RENDER::instance()->getCapsLevel(), std::string(caps) == "FFP"   ? 0
                                                      : std::string(caps) == "SM1" ? 1
                                                                                   : 2);
        return application;
    }

    static Base::RCRef<Entity> liveEntity(const char* instance) {
        const Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name(instance));
        return handle ? handle->getEntity() : nullptr;
    }

    static std::vector<uint32_t> backBuffer() {
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    GLSampleGame game;
};

std::array<double, 3> meanColour(const std::vector<uint32_t>& pixels) {
    std::array<double, 3> sum{};
    for (uint32_t pixel : pixels)
        for (int c = 0; c < 3; ++c) sum[size_t(c)] += double((pixel >> (16 - 8 * c)) & 0xff);
    for (double& channel : sum) channel /= double(pixels.size());
    return sum;
}

bool channelsWithin(uint32_t a, uint32_t b, int32_t tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int32_t((a >> shift) & 0xff) - int32_t((b >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}

// The share of pixels whose channels all lie within the tolerance of the other frame's.
double shareWithin(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                   int32_t tolerance) {
    size_t close = 0;
    for (size_t i = 0; i < a.size(); ++i) close += channelsWithin(a[i], b[i], tolerance);
    return double(close) / double(a.size());
}

double brightness(const std::array<double, 3>& colour) {
    return (colour[0] + colour[1] + colour[2]) / 3;
}

// The share of pixels with every channel below 16: faces no light reaches.
double shareBlack(const std::vector<uint32_t>& pixels) {
    size_t black = 0;
    for (uint32_t pixel : pixels) black += channelsWithin(pixel, 0, 15);
    return double(black) / double(pixels.size());
}

}  // namespace

// Tolerance: the mean of each channel within 12 of 255, and 85% of the pixels within 48 in
// every channel, of the shader-model-2 frame.
TEST_F(GLCityLevelsTest, TheCityAtEachLevelAgreesWithShaderModel2) {
    const std::vector<uint32_t> reference = drawCity("SM2");
    ASSERT_EQ(reference.size(), size_t(screenSize * screenSize));
    const std::array<double, 3> referenceMean = meanColour(reference);
    // The city fills half the frame, the sky the rest.
    const std::vector<uint32_t> cleared(reference.size(), clearColour);
    EXPECT_LT(shareWithin(reference, cleared, 0), 0.6);
    for (const char* caps : {"FFP", "SM1"}) {
        SCOPED_TRACE(caps);
        const std::vector<uint32_t> frame = drawCity(caps);
        ASSERT_EQ(frame.size(), reference.size());
        const std::array<double, 3> mean = meanColour(frame);
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(mean[c], referenceMean[c], 12.0) << c;
        EXPECT_GE(shareWithin(frame, reference, 48), 0.85);
    }
}

// The car's and the box's pixels: those their removal changes at every level (the shadow they
// cast on the road differs between the levels, their own faces do not). Every level lights them
// with the scene's ambient light and their chosen lights, per vertex. Tolerance: no black faces;
// the mean brightness within 8 of shader model 2's and 90% of the pixels within 24 in every
// channel: below it the lit colour is clamped before the texture, not after, which darkens the
// sunlit roof, and the ambient light is packed in 8 bits. Unlit, the faces turned from the sun
// are black: 70% of the pixels, the mean 40 below.
TEST_F(GLCityLevelsTest, TheCarAndTheSignBoxAreLitAtEachLevelAsAtShaderModel2) {
    const char* const levels[] = {"SM2", "FFP", "SM1"};
    std::vector<CarFrames> frames;
    for (const char* caps : levels) frames.push_back(drawCar(caps));
    std::vector<bool> mask(frames[0].shown.size(), true);
    for (const CarFrames& frame : frames) {
        ASSERT_EQ(frame.shown.size(), mask.size());
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = mask[i] && !channelsWithin(frame.shown[i], frame.hidden[i], 24);
    }
    const auto masked = [&mask](const std::vector<uint32_t>& pixels) {
        std::vector<uint32_t> kept;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (mask[i]) kept.push_back(pixels[i]);
        return kept;
    };
    const std::vector<uint32_t> reference = masked(frames[0].shown);
    // The two stand close in front of the camera: the car's shaped body, its glass and wheels
    // leave about a tenth of the view to compare.
    ASSERT_GT(reference.size(), mask.size() / 20);
    const double referenceBrightness = brightness(meanColour(reference));
    for (size_t level = 0; level < frames.size(); ++level) {
        SCOPED_TRACE(levels[level]);
        const std::vector<uint32_t> pixels = masked(frames[level].shown);
        EXPECT_LT(shareBlack(pixels), 0.02);
        EXPECT_NEAR(brightness(meanColour(pixels)), referenceBrightness, 8.0);
        EXPECT_GE(shareWithin(pixels, reference, 24), 0.9);
    }
}
