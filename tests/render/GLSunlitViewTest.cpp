// The sample city as the player sees it from the car at seven places of the plan, on OpenGL at
// shader model 2 with the glow on and the exposure adapting, in each camera mode: the exposure
// settles and holds still, and sunlit walls, pavements and the road keep their texture rather than
// turning flat white. To look at the views, run with SUNLIT_VIEWS_WRITE=FOLDER: each is written
// there as PLACE-CAMERA.png.
#include "app/Application.h"
#include "builder/CityPlan.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "car/CarSharedState.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "render/RENDER.h"
#include "support/GLSampleGame.h"
#include "support/PngFile.h"
#include "tools/play/SunlitPlaces.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Builder::CityPlan;

constexpr int32_t screenWidth = 512, screenHeight = 384;
// Three seconds of the game at a fixed step: the exposure settles within a few of its time
// constants, the longest of which is 0.4 s, and the car on its wheels.
constexpr int32_t settlingFrames = 90;
constexpr float frameTime = 1.0f / 30;
// Once settled, the view is watched this long: longer than an exposure that hunts takes to swing
// from too dark to too bright and back.
constexpr int32_t watchedFrames = 20;
// How far the view's mean brightness may move while the car stands still.
constexpr double steadyBrightness = 0.03;
// The start place's settled mean green in each camera, in the order of sunlitViews, as players
// have known it: a mend of the metering for other places may move it by this share at most.
constexpr double startMeanGreen[] = {92.53, 69.52, 76.68, 93.21, 93.33};
constexpr double startBrightnessKept = 0.05;

// Every channel at 250 or more: nothing of a texture left.
bool flatWhite(uint32_t pixel) {
    return ((pixel >> 16) & 0xff) >= 250 && ((pixel >> 8) & 0xff) >= 250 && (pixel & 0xff) >= 250;
}

double meanGreen(const std::vector<uint32_t>& pixels) {
    double sum = 0;
    for (uint32_t pixel : pixels) sum += (pixel >> 8) & 0xff;
    return pixels.empty() ? 0 : sum / double(pixels.size());
}

double flatWhiteShare(const std::vector<uint32_t>& pixels) {
    size_t white = 0;
    for (uint32_t pixel : pixels) white += flatWhite(pixel);
    return pixels.empty() ? 1 : double(white) / double(pixels.size());
}

class GLSunlitViewTest : public testing::TestWithParam<SunlitPlace> {
protected:
    void TearDown() override { game.close(); }

    // The level started at the place with the car's camera freshly behind it; null when the
    // test cannot go on.
    CarCamera* startAt(const SunlitPlace& place) {
        if (!game.open(screenWidth, screenHeight)) return nullptr;
        Application& application = game.startLevel();
        if (application.render().getCapsLevel() != 2) {
            [] { GTEST_SKIP() << "no shader model 2"; }();
            return nullptr;
        }
        // The street alone: the traffic's cars would pass in each run at other places.
        if (AIBubble* traffic = AIBubble::instance()) traffic->active = false;
        auto* camera = dynamic_cast<CarCamera*>(
            HEntity::entityOf(EntityMng::instance()->find(Base::Name("glob\\Camera"))).get());
        Car* car = CarSharedState::instance().playerCar.get();
        if (!camera || !car) {
            ADD_FAILURE() << "no car camera or no car";
            return nullptr;
        }
        car->setTransform(place.carPlacement(CityPlan::sample()));
        EXPECT_EQ(camera->mode, CarCamera::Follow);
        camera->freshlyBound = true;
        game.loadView();
        return camera;
    }

    // The whole screen is the 3D view: the HUD is hidden.
    std::vector<uint32_t> view() {
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    void settle() {
        for (int32_t frame = 0; frame < settlingFrames; ++frame)
            game.application().update(frameTime);
    }

    GLSampleGame game;
};

}  // namespace

// Beside the place's type, where the test's printer looks for it.
static void PrintTo(const SunlitPlace& place, std::ostream* out) { *out << place.name; }

TEST_P(GLSunlitViewTest, EveryCameraSettlesSteadyWithAtMostTwoPercentFlatWhite) {
    const SunlitPlace& place = GetParam();
    CarCamera* camera = startAt(place);
    if (!camera) return;
    const char* folder = std::getenv("SUNLIT_VIEWS_WRITE");
    for (size_t i = 0; i < std::size(sunlitViews); ++i) {
        if (i > 0) camera->advanceMode();
        ASSERT_EQ(camera->mode, sunlitViews[i].mode) << sunlitViews[i].name;
        settle();
        std::vector<uint32_t> pixels;
        double darkest = 255, brightest = 0, mostWhite = 0, sum = 0;
        for (int32_t frame = 0; frame < watchedFrames; ++frame) {
            game.application().update(frameTime);
            pixels = view();
            ASSERT_EQ(pixels.size(), size_t(screenWidth * screenHeight));
            darkest = std::min(darkest, meanGreen(pixels));
            brightest = std::max(brightest, meanGreen(pixels));
            mostWhite = std::max(mostWhite, flatWhiteShare(pixels));
            sum += meanGreen(pixels);
        }
        if (folder)
            writePng(std::string(folder) + "/" + place.name + "-" + sunlitViews[i].name + ".png",
                     {screenWidth, screenHeight, pixels});
        EXPECT_LE(mostWhite, 0.02) << place.name << ", " << sunlitViews[i].name;
        EXPECT_LE(brightest - darkest, steadyBrightness * brightest)
            << place.name << ", " << sunlitViews[i].name << ": the exposure hunts";
        if (std::string(place.name) == "start") {
            EXPECT_NEAR(sum / watchedFrames, startMeanGreen[i],
                        startBrightnessKept * startMeanGreen[i])
                << sunlitViews[i].name << ": the start place's brightness";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Places, GLSunlitViewTest, testing::ValuesIn(sunlitPlaces),
                         [](const testing::TestParamInfo<SunlitPlace>& info) {
                             return std::string(info.param.name);
                         });
