// The HUD as OpenGL draws it over the sample game's first driving frames: the minimap's
// texels and the speedometer needle.
#include "builder/CityPlan.h"
#include "builder/SampleHud.h"
#include "car/Car.h"
#include "car/CarHUD.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "game/Game.h"
#include "render/RENDER.h"
#include "support/GLSampleGame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Width and height of the square window, and so also the length of a pixel row in the lookups
// below.
constexpr int32_t screenSize = 512;

// Compares the three low bytes one by one and ignores the top one. With a tolerance of 40, 0x80
// matches 0x60 (32 apart) but not 0x50 (48 apart).
bool near(uint32_t pixel, uint32_t colour, int32_t tolerance) {
    for (int32_t shift : {0, 8, 16})
        if (std::abs(int32_t((pixel >> shift) & 0xff) - int32_t((colour >> shift) & 0xff)) >
            tolerance)
            return false;
    return true;
}

class GLCarHUD : public testing::Test {
protected:
    // Runs after an early return or a failed ASSERT as well, so the game is closed in those cases
    // too.
    void TearDown() override { game.close(); }

    // Runs the game until the HUD shows; false without a window.
    bool drive() {
        if (!game.open(screenSize)) return false;
        Application& application = game.start();
        // The state is set by hand, so the frames below carry on from level loading.
        Game::instance()->state = LevelLoading;
        // At most 300 frames, ten seconds of game time. Running out is not reported: the result is
        // still true, so a test has to check hud() itself.
        for (int32_t frame = 0; frame < 300 && !(hud() && hud()->visible); ++frame)
            application.update(1.0f / 30);
        // One more frame, so that the picture read back was drawn with the HUD already visible.
        application.update(1.0f / 30);
        return true;
    }
    CarHUD* hud() const {
        return dynamic_cast<CarHUD*>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\CarHUD"))).get());
    }
    // Pixel (x, y) is at y * screenSize + x, with y counted down from the top.
    std::vector<uint32_t> frame() {
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    GLSampleGame game;
};

}  // namespace

TEST_F(GLCarHUD, TheMinimapShowsTheCityTexelsUnderItsRectangle) {
    if (!drive()) return;
    ASSERT_NE(hud(), nullptr);
    ASSERT_TRUE(hud()->visible);
    const Base::RCRef<Car> car = hud()->liveCar();
    ASSERT_NE(car, nullptr);
    const std::vector<uint32_t> pixels = frame();
    const Transform& pose = car->getTransform();
    // Rebuilds the HUD's view from the car's present pose. No update may come between frame() and
    // this line, or the car would have moved on from where the pixels show it.
    const MapView view(mapMode(false), screenSize, 1, pose.translation,
                       yawOf(pose.rotationPart()));
    const std::array<ScreenVertex, 4> picture = view.picture();
    // Affine over the rectangle: the top-left corner and the steps along its edges.
    const ScreenVertex &topLeft = picture[2], &topRight = picture[3], &bottomLeft = picture[1];
    int32_t sampled = 0, matching = 0;
    // Leaves out 4 pixels along each border and takes one pixel in six each way; the 0.5 added
    // below aims at pixel centres.
    for (int32_t y = int32_t(view.top()) + 4; y < int32_t(view.bottom()) - 4; y += 6)
        for (int32_t x = int32_t(view.left()) + 4; x < int32_t(view.right()) - 4; x += 6) {
            const float a = (x + 0.5f - topLeft.x) / (topRight.x - topLeft.x);
            const float b = (y + 0.5f - topLeft.y) / (bottomLeft.y - topLeft.y);
            const float u = topLeft.u + a * (topRight.u - topLeft.u) + b * (bottomLeft.u - topLeft.u);
            const float v = topLeft.v + a * (topRight.v - topLeft.v) + b * (bottomLeft.v - topLeft.v);
            const uint32_t expected = Builder::hudMapColour(
                Builder::CityPlan::chosen(), int32_t(u * Builder::hudMapSize),
                int32_t(v * Builder::hudMapSize));
            ++sampled;
            if (near(pixels[size_t(y * screenSize + x)], expected, 40)) ++matching;
        }
    // Labels, points and texel edges cover some of the map.
    EXPECT_GT(matching, sampled * 6 / 10) << matching << " of " << sampled;
}

TEST_F(GLCarHUD, TheSpeedometerNeedlePointsAlongItsAngle) {
    if (!drive()) return;
    ASSERT_NE(hud(), nullptr);
    const Base::RCRef<Car> car = hud()->liveCar();
    ASSERT_NE(car, nullptr);
    const std::vector<uint32_t> pixels = frame();
    const float angle = speedometerAngle(speedFraction(hudRoadSpeed(*car))) * float(M_PI) / 180;
    // The needle's image points up: turned by the angle it points along (sin, -cos) on screen.
    const float cx = screenSize - 117, cy = screenSize - 94;
    int32_t red = 0;
    // Seven points from 10 to 40 pixels away from the pivot. Six have to be red, so one may miss.
    for (float r = 10; r <= 40; r += 5) {
        const int32_t x = int32_t(cx + r * std::sin(angle)), y = int32_t(cy - r * std::cos(angle));
        const uint32_t pixel = pixels[size_t(y * screenSize + x)];
        if (near(pixel, 0xe83020, 60)) ++red;
    }
    EXPECT_GE(red, 6);
}
