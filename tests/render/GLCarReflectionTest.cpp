// The car mirrors the street on OpenGL with the sample game's techniques at shader model 2: the
// scene manager's environment cube, drawn around the car from the static scenes, is what its
// paint and glass add to their own colour.
#include "app/Application.h"
#include "builder/SampleScenes.h"
#include "car/Car.h"
#include "core/base/Variant.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "render/RENDER.h"
#include "render/ReflectionSchedule.h"
#include "render/SceneMgr.h"
#include "support/FixedExposure.h"
#include "support/GLSampleGame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t screenSize = 128;
constexpr uint32_t skyColour = 0x204080;  // the scene manager's clear colour
constexpr int32_t cubeFaces = 6;
constexpr int32_t depthFormat = 15;  // D24S8

using Pixels = std::vector<uint32_t>;
using Colour = std::array<double, 3>;

int32_t channel(uint32_t pixel, int32_t c) { return int32_t((pixel >> (16 - 8 * c)) & 0xff); }

// Each channel's share of the colour's sum.
Colour chromaticity(const Colour& colour) {
    const double sum = colour[0] + colour[1] + colour[2];
    return {colour[0] / sum, colour[1] / sum, colour[2] / sum};
}

class GLCarReflectionTest : public testing::Test {
protected:
    void SetUp() override {
        game.set("display", "debugInfo", Base::intValue(0));
        game.set("display", "glow", Base::intValue(0));
        game.set("display", "CAPS", Base::stringValue("SM2"));
        if (!game.open(screenSize)) return;
        // Every face of the cube in every frame.
        ReflectionSchedule::instance() = {};
        ReflectionSchedule::instance().detail = 2;
        if (game.startLevel().render().getCapsLevel() != 2) GTEST_SKIP() << "no shader model 2";
        fixExposure(1 / Builder::sunLight);
    }

    void TearDown() override {
        game.close();
        ReflectionSchedule::instance() = {};
    }

    // A frame with the world standing still.
    Pixels frame() {
        game.application().update(0);
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        Pixels pixels = device.readPixels(device.backBuffer());
        for (uint32_t& pixel : pixels) pixel &= 0xffffff;
        return pixels;
    }

    // The cube made black, and left so by the next pass.
    static void blackOutCube() {
        RENDER& render = *RENDER::instance();
        const Base::RCRef<IResTexture>& cube = SceneSharedSlots::instance().envCube;
        // A depth target of the faces' size, so that the clear reaches the whole face.
        Base::RCRef<IResTexture> depth;
        render.createTexture(depth, cube->getWidth(), cube->getHeight(), 1, 1, depthFormat, 1,
                             true);
        render.pushDepthTarget(depth);
        for (int32_t face = 0; face < cubeFaces; ++face) {
            render.pushRenderTarget(cube, face);
            render.clear(0);
            render.popRenderTarget();
        }
        render.popDepthTarget();
        ReflectionSchedule& schedule = ReflectionSchedule::instance();
        schedule.detail = 0;
        schedule.skipped = 0;
    }

    GLSampleGame game;
};

}  // namespace

// From the car's camera behind it: the car's pixels are those its removal changes. The paint and
// glass there are lighter with the street in the cube than with the cube black, never darker,
// and what they gain has the street's colours: the mean gain shares its red, green and blue as
// the street around the car does (within 0.05), not as the yellow paint does.
TEST_F(GLCarReflectionTest, ThePaintAndGlassAddTheStreetAroundTheCar) {
    const Base::RCRef<HEntity> handle = EntityMng::instance()->find(Base::Name("car\\hatch"));
    const Base::RCRef<Entity> car = handle ? handle->getEntity() : nullptr;
    ASSERT_TRUE(car);
    // Without its shadow on the road, which its removal would count as the car's.
    Node::ITransform& carScene = *static_cast<Car&>(*car).root();
    SceneMgr& scenes = *SceneMgr::instance();
    scenes.removeScene(carScene);
    const uint32_t unshadowed =
        SceneFlags::dynamic | SceneFlags::lit | SceneFlags::environmentReflections;
    scenes.addScene(carScene, unshadowed, 0, 0, 4);
    for (int i = 0; i < 3; ++i) game.application().update(0.01f);
    const Pixels mirroring = frame();
    blackOutCube();
    const Pixels plain = frame();
    scenes.removeScene(carScene);
    const Pixels street = frame();
    ASSERT_EQ(mirroring.size(), size_t(screenSize * screenSize));

    size_t carPixels = 0, gaining = 0, darker = 0;
    Colour gain{}, around{};
    size_t streetPixels = 0;
    for (size_t i = 0; i < mirroring.size(); ++i) {
        if (mirroring[i] == street[i]) {
            if (street[i] != skyColour) {
                ++streetPixels;
                for (int32_t c = 0; c < 3; ++c) around[size_t(c)] += channel(street[i], c);
            }
            continue;
        }
        ++carPixels;
        int32_t total = 0;
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t added = channel(mirroring[i], c) - channel(plain[i], c);
            darker += added < -2;
            total += added;
            gain[size_t(c)] += added;
        }
        gaining += total > 6;
    }
    ASSERT_GT(carPixels, mirroring.size() / 20);
    ASSERT_GT(streetPixels, mirroring.size() / 4);
    EXPECT_GT(gaining, carPixels / 4) << carPixels;
    EXPECT_EQ(darker, 0u);
    const Colour gained = chromaticity(gain), expected = chromaticity(around);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(gained[c], expected[c], 0.05) << c;
}
