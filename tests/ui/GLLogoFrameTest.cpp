#include "core/res/ResourceLoaders.h"
#include "game/Game.h"
#include "platform/WMVReader.h"
#include "render/RENDER.h"
#include "render/ResVideoR.h"
#include "support/GLSampleGame.h"
#include "support/MovieFixtures.h"
#include "ui/GameInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int32_t screenSize = 64;

// The logo movie's first frame as the game's reader decodes it: A8R8G8B8, top row first.
struct LogoFrame {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> words;

    // Its colour at (u, v) of the unit square, filtered between the four nearest pixels.
    std::array<float, 3> sample(float u, float v) const {
        const float x = std::clamp(u * float(width) - 0.5f, 0.0f, float(width - 1));
        const float y = std::clamp(v * float(height) - 0.5f, 0.0f, float(height - 1));
        const auto x0 = int32_t(x), y0 = int32_t(y);
        const int32_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
        const float fx = x - float(x0), fy = y - float(y0);
        std::array<float, 3> colour{};
        for (size_t c = 0; c < 3; ++c) {
            const auto at = [&](int32_t px, int32_t py) {
                return float(words[size_t(py) * size_t(width) + size_t(px)] >> (8 * c) & 0xff);
            };
            colour[c] = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                        (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
        }
        return colour;
    }
};

LogoFrame firstLogoFrame() {
    WMVReader reader;
    LogoFrame frame;
    EXPECT_TRUE(reader.open(std::string(SAMPLE_GAME_FOLDER) + "/movies/logo.wmv"))
        << reader.lastError();
    bool changed = false;
    if (!reader.readVideoFrame(changed)) return frame;
    frame.width = reader.width();
    frame.height = reader.height();
    frame.words.resize(size_t(frame.width) * size_t(frame.height));
    EXPECT_TRUE(reader.copyVideoFrame(reinterpret_cast<uint8_t*>(frame.words.data()),
                                      frame.width * 4));
    return frame;
}

class GLLogoFrame : public testing::Test {
protected:
    void TearDown() override {
        game.close();
        ResourceLoaders::instance().openVideo = openVideo;
    }

    // Movies opened from now on are the counting movie, read on the test's clock.
    void countingMoviesOnTheTestClock() {
        ResourceLoaders::instance().openVideo = [this](const std::string&) {
            return Base::RCRef<ResVideo>(
                new ResVideoR(MovieFixtures::counterMovie(), ticks.source()));
        };
    }

    // The start-up's first frame as the window shows it; empty without a window.
    std::vector<uint32_t> firstFrame() {
        if (!game.open(screenSize, true)) return {};
        game.start();
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    // The number the counting movie shows, stretched over the window.
    static int32_t shownNumber(const std::vector<uint32_t>& pixels) {
        return MovieFixtures::frameNumber([&pixels](int32_t x, int32_t y) {
            const int32_t shownX = x * screenSize / MovieFixtures::counterWidth;
            const int32_t shownY = y * screenSize / MovieFixtures::counterHeight;
            return int(pixels[size_t(shownY * screenSize + shownX)] >> 8 & 0xff);
        });
    }

    GLSampleGame game;
    MovieFixtures::FakeTicks ticks;
    const decltype(ResourceLoaders::openVideo) openVideo = ResourceLoaders::instance().openVideo;
};

}  // namespace

// The start-up's logo covers the window with its first frame, stretched to the window's size.
TEST_F(GLLogoFrame, FillsTheWindowWithItsFirstFrame) {
    const std::vector<uint32_t> pixels = firstFrame();
    if (pixels.empty()) return;
    GameInterface* interface = Game::instance()->gameInterface.get();
    ASSERT_NE(interface, nullptr);
    ASSERT_TRUE(interface->isVideoPlaying("movies//logo.wmv"));
    ASSERT_EQ(pixels.size(), size_t(screenSize * screenSize));
    const LogoFrame logo = firstLogoFrame();
    ASSERT_FALSE(logo.words.empty());

    // Where the picture changes sharply between its pixels the filtering may differ a little.
    int32_t matching = 0;
    float brightness = 0;
    for (int32_t y = 0; y < screenSize; ++y)
        for (int32_t x = 0; x < screenSize; ++x) {
            const uint32_t pixel = pixels[size_t(y * screenSize + x)];
            const std::array<float, 3> expected =
                logo.sample((float(x) + 0.5f) / screenSize, (float(y) + 0.5f) / screenSize);
            bool near = true;
            for (size_t c = 0; c < 3; ++c) {
                const auto shown = float(pixel >> (8 * c) & 0xff);
                near = near && std::fabs(shown - expected[c]) <= 24;
                brightness += shown;
            }
            matching += near;
        }
    EXPECT_GT(matching, screenSize * screenSize * 9 / 10);
    EXPECT_GT(brightness / (3 * screenSize * screenSize), 30) << "a picture, not a dark window";
}

// The movie in the logo's place moves on with its clock however slowly the frames come: with
// 200 ms between them, each shows the fifth frame after the last one's.
TEST_F(GLLogoFrame, MovesOnWithTheMovieClock) {
    countingMoviesOnTheTestClock();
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
