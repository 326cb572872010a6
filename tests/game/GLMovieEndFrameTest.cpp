// No frame of the clear colour alone between the intro movie and the showroom: once the intro
// shows its picture (it opens in black), each frame up to the showroom's first is a picture, in
// the real game played on OpenGL.
#include "game/Game.h"
#include "render/RENDER.h"
#include "support/GameHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The colour of the whole back buffer, or -1 when it has more than one.
int64_t backBufferColour() {
    Platform::GraphicsDevice& device = *RENDER::instance()->device();
    const std::vector<uint32_t> pixels = device.readPixels(device.backBuffer());
    if (pixels.empty()) return -1;
    for (uint32_t pixel : pixels)
        if ((pixel & 0xffffff) != (pixels.front() & 0xffffff)) return -1;
    return pixels.front() & 0xffffff;
}

TEST(GLMovieEndFrame, TheIntroGivesWayToTheShowroomWithoutABlankFrame) {
    GameHarness harness(1, {}, GameHarness::Device::gl);
    if (testing::Test::IsSkipped()) return;
    int32_t frames = 0;
    bool showroomSeen = false, pictureSeen = false;
    std::vector<std::string> blank;
    harness.play().afterFrame = [&](double) {
        const int32_t state = harness.state();
        if (state != IntroMovie && (state != InGarage || showroomSeen)) return;
        showroomSeen = state == InGarage;
        const int64_t colour = backBufferColour();
        if (colour >= 0 && pictureSeen)
            blank.push_back(testing::PrintToString(frames) + ": " +
                            (testing::Message() << std::hex << colour).GetString());
        pictureSeen |= colour < 0;
        ++frames;
    };
    ASSERT_TRUE(harness.startNewGame());
    harness.play().afterFrame = nullptr;
    EXPECT_TRUE(showroomSeen);
    EXPECT_GT(frames, 60);
    EXPECT_EQ(blank, std::vector<std::string>{}) << "frames of one colour, of " << frames;
}

}  // namespace
