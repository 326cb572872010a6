// The garage's showroom on OpenGL: its camera looks at the car it shows.
#include "app/Application.h"
#include "core/base/Variant.h"
#include "game/Game.h"
#include "game/Garage.h"
#include "game/Level.h"
#include "render/RENDER.h"
#include "support/GLSampleGame.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t screenSize = 128;

int32_t channel(uint32_t pixel, int32_t c) {
    return int32_t((pixel >> (16 - 8 * c)) & 0xff);
}

// The taxi's yellow paint, lit or shaded, against the showroom's greys.
bool isPaint(uint32_t pixel) {
    const int32_t r = channel(pixel, 0), g = channel(pixel, 1), b = channel(pixel, 2);
    return r > 60 && g > 40 && b * 2 < r && b * 2 < g;
}

class GLGarage : public testing::Test {
protected:
    GLSampleGame game;
};

}  // namespace

TEST_F(GLGarage, TheCarStandsInTheMiddleOfTheFrame) {
    game.set("display", "debugInfo", Base::intValue(0));
    if (!game.open(screenSize)) return;
    Application& application = game.start();
    // No menu screen over the showroom: the game kept idle.
    hideHud();
    auto garage = entityAs<Garage>(Game::instance()->getGarage());
    ASSERT_TRUE(garage);
    // The flow shows the garage before the level: the city and its traffic stay out of the
    // showroom.
    if (Base::RCRef<Level> level = Level::live()) level->hide();
    if (AIBubble* traffic = AIBubble::instance()) traffic->active = false;
    garage->show();
    garage->setCameraAnim("around");
    for (int frame = 0; frame < 30; ++frame) application.update(1.0f / 30);

    Platform::GraphicsDevice& device = *RENDER::instance()->device();
    const std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
    int64_t count = 0, sumX = 0, sumY = 0;
    for (int32_t y = 0; y < screenSize; ++y)
        for (int32_t x = 0; x < screenSize; ++x)
            if (isPaint(pixels[size_t(y * screenSize + x)])) {
                ++count;
                sumX += x;
                sumY += y;
            }
    // The car fills a good part of the frame, centred across it and within its middle third.
    ASSERT_GT(count, screenSize * screenSize / 32);
    EXPECT_NEAR(double(sumX) / double(count), screenSize / 2.0, screenSize / 8.0);
    EXPECT_NEAR(double(sumY) / double(count), screenSize / 2.0, screenSize / 6.0);
    garage->hide();
}
