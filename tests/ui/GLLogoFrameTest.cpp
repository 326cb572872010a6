#include "core/res/ResourceLoaders.h"
#include "game/Game.h"
#include "render/RENDER.h"
#include "render/ResVideoR.h"
#include "support/GLSampleGame.h"
#include "support/MovieFixtures.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr int32_t screenSize = 64;

// Near to the colour in each channel.
bool near(uint32_t pixel, uint32_t colour) {
    for (int32_t shift : {0, 8, 16})
        if (std::abs(int32_t((pixel >> shift) & 0xff) - int32_t((colour >> shift) & 0xff)) > 8)
            return false;
    return true;
}

class GLLogoFrame : public testing::Test {
protected:
    void TearDown() override {
        game.close();
        ResourceLoaders::instance().openVideo = openVideo;
    }

    // Movies opened from now on read the test's clock.
    void moviesOnTheTestClock() {
        ResourceLoaders::instance().openVideo = [this](const std::string& name) {
            return Base::RCRef<ResVideo>(new ResVideoR(name, ticks.source()));
        };
    }

    // The start-up's first frame as the window shows it; empty without a window.
    std::vector<uint32_t> firstFrame() {
        if (!game.open(screenSize, true)) return {};
        game.start();
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    // The number the window's eight cells show, white for a set bit.
    static int32_t shownNumber(const std::vector<uint32_t>& pixels) {
        const int32_t cell = screenSize / 8, row = screenSize / 4;
        int32_t number = 0;
        for (int32_t i = 0; i < 8; ++i) {
            const uint32_t pixel = pixels[size_t(row * screenSize + i * cell + cell / 2)];
            number = number * 2 + (near(pixel, 0xffffff) ? 1 : 0);
        }
        return number;
    }

    GLSampleGame game;
    MovieFixtures::FakeTicks ticks;
    const decltype(ResourceLoaders::openVideo) openVideo = ResourceLoaders::instance().openVideo;
};

}  // namespace

// The start-up's logo covers the window: its eight number cells across the top half, each black
// or white, over the logo's blue below.
TEST_F(GLLogoFrame, FillsTheWindowWithItsCells) {
    const std::vector<uint32_t> pixels = firstFrame();
    if (pixels.empty()) return;
    GameInterface* interface = Game::instance()->gameInterface.get();
    ASSERT_NE(interface, nullptr);
    ASSERT_TRUE(interface->isVideoPlaying("movies//logo.wmv"));
    ASSERT_EQ(pixels.size(), size_t(screenSize * screenSize));
    const auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y * screenSize + x)]; };

    for (int32_t x : {2, screenSize / 2, screenSize - 3})
        for (int32_t y : {screenSize / 2 + 2, screenSize * 3 / 4, screenSize - 3})
            EXPECT_TRUE(near(at(x, y), 0x2040a0))
                << std::hex << at(x, y) << " at " << x << ", " << y;
    int32_t number = 0;
    const int32_t cell = screenSize / 8;
    for (int32_t i = 0; i < 8; ++i) {
        const uint32_t pixel = at(i * cell + cell / 2, screenSize / 4);
        const bool white = near(pixel, 0xffffff);
        EXPECT_TRUE(white || near(pixel, 0)) << std::hex << pixel << " in cell " << i;
        number = number * 2 + (white ? 1 : 0);
    }
    // The movie has just started: one of its first frames.
    EXPECT_LT(number, 5);
}

// The logo moves on with its clock however slowly the frames come: with 200 ms between them, each
// shows the fifth frame after the last one's.
TEST_F(GLLogoFrame, MovesOnWithTheMovieClock) {
    moviesOnTheTestClock();
    const std::vector<uint32_t> first = firstFrame();
    if (first.empty()) return;
    ASSERT_EQ(shownNumber(first), 0);
    Platform::GraphicsDevice& device = *RENDER::instance()->device();
    for (int32_t step = 1; step <= 4; ++step) {
        ticks.now += 200;
        game.application().update(0.2f);
        ASSERT_TRUE(Game::instance()->gameInterface->isVideoPlaying("movies//logo.wmv"));
        EXPECT_EQ(shownNumber(device.readPixels(device.backBuffer())), step * 5 - 1)
            << "after " << step * 200 << " ms";
    }
}
