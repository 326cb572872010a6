// No flash at a cut: the first frame of the showroom after the intro, of the street after the
// garage's play and of the showroom after a tow is drawn at the exposure the eye then settles at,
// as bright as the thirtieth frame, in the real game played on OpenGL.
#include "game/Game.h"
#include "render/RENDER.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The back buffer's mean brightness, 0 to 255.
double meanBrightness() {
    Platform::GraphicsDevice& device = *RENDER::instance()->device();
    const std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
    double sum = 0;
    for (uint32_t pixel : pixels)
        sum += double((pixel >> 16) & 0xff) + double((pixel >> 8) & 0xff) + double(pixel & 0xff);
    return pixels.empty() ? 0 : sum / (3.0 * double(pixels.size()));
}

class GLSceneCutExposureTest : public testing::Test {
protected:
    // The cut's first frame as bright as its thirtieth, within a tenth; cut runs the game up to
    // and through the first frame of the new scene.
    void expectNoFlash(const std::string& name,
                       const std::function<testing::AssertionResult()>& cut) {
        ASSERT_TRUE(cut()) << name;
        const double first = meanBrightness();
        harness.frames(29);
        const double thirtieth = meanBrightness();
        ASSERT_GT(thirtieth, 0) << name;
        EXPECT_NEAR(first, thirtieth, 0.1 * thirtieth) << name;
    }

    GameHarness harness{1, {}, GameHarness::Device::gl};
};

TEST_F(GLSceneCutExposureTest, TheFirstFrameAfterACutIsAsBrightAsTheThirtieth) {
    if (IsSkipped()) return;
    expectNoFlash("the showroom after the intro", [&] { return harness.startNewGame(); });
    expectNoFlash("the street after play", [&] {
        if (testing::AssertionResult clicked = harness.click(harness.game().windows.playButton);
            !clicked)
            return clicked;
        return harness.runUntil([&] { return harness.state() == LevelStarted; }, 5,
                                "the level's first frame");
    });
    harness.frames(60);
    expectNoFlash("the showroom after a tow", [&] {
        if (testing::AssertionResult towed = harness.towToGarage(); !towed) return towed;
        if (harness.state() == InGarage) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "not in the garage after the tow: "
                                           << harness.state();
    });
}

}  // namespace
