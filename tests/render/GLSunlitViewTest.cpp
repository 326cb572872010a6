// The sample city as the player sees it from the car standing at the start place, on OpenGL at
// shader model 2 with the glow on and the exposure adapting, in each camera mode: sunlit walls,
// pavements and the road keep their texture rather than turning flat white.
#include "app/Application.h"
#include "car/CarCamera.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "render/RENDER.h"
#include "support/GLSampleGame.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int32_t screenWidth = 512, screenHeight = 384;
// Three seconds of the game at a fixed step: the exposure settles within a few of its time
// constants, the longest of which is 0.4 s.
constexpr int32_t settlingFrames = 90;
constexpr float frameTime = 1.0f / 30;

// Every channel at 250 or more: nothing of a texture left.
bool flatWhite(uint32_t pixel) {
    return ((pixel >> 16) & 0xff) >= 250 && ((pixel >> 8) & 0xff) >= 250 && (pixel & 0xff) >= 250;
}

double flatWhiteShare(const std::vector<uint32_t>& pixels) {
    size_t white = 0;
    for (uint32_t pixel : pixels) white += flatWhite(pixel);
    return pixels.empty() ? 1 : double(white) / double(pixels.size());
}

struct View {
    const char* name;
    // The presses of the camera key from the follow mode the level starts in, and the mode
    // they lead to.
    int32_t presses;
    CarCamera::Mode mode;
};

void PrintTo(const View& view, std::ostream* out) { *out << view.name; }

class GLSunlitViewTest : public testing::TestWithParam<View> {
protected:
    void TearDown() override { game.close(); }

    // The whole screen is the 3D view: the HUD is hidden.
    std::vector<uint32_t> settledView(const View& view) {
        if (!game.open(screenWidth, screenHeight)) return {};
        Application& application = game.startLevel();
        if (application.render().getCapsLevel() != 2) {
            [] { GTEST_SKIP() << "no shader model 2"; }();
            return {};
        }
        // The street alone: the traffic's cars would pass in each run at other places.
        if (AIBubble* traffic = AIBubble::instance()) traffic->active = false;
        auto* camera = dynamic_cast<CarCamera*>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\Camera"))).get());
        if (!camera) {
            ADD_FAILURE() << "no car camera";
            return {};
        }
        for (int32_t i = 0; i < view.presses; ++i) camera->advanceMode();
        EXPECT_EQ(camera->mode, view.mode);
        game.loadView();
        for (int32_t frame = 0; frame < settlingFrames; ++frame) application.update(frameTime);
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    GLSampleGame game;
};

}  // namespace

TEST_P(GLSunlitViewTest, AtMostTwoPercentOfTheViewIsFlatWhite) {
    const std::vector<uint32_t> pixels = settledView(GetParam());
    if (IsSkipped() || HasFailure()) return;
    ASSERT_EQ(pixels.size(), size_t(screenWidth * screenHeight));
    EXPECT_LE(flatWhiteShare(pixels), 0.02) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(CameraModes, GLSunlitViewTest,
                         testing::Values(View{"follow", 0, CarCamera::Follow},
                                         View{"thirdPerson", 1, CarCamera::ThirdPerson},
                                         View{"firstPerson", 2, CarCamera::FirstPerson}),
                         [](const testing::TestParamInfo<View>& info) {
                             return std::string(info.param.name);
                         });
