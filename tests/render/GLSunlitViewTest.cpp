// The sample city as the player sees it from the car at five places of the plan, on OpenGL at
// shader model 2 with the glow on and the exposure adapting, in each camera mode: sunlit walls,
// pavements and the road keep their texture rather than turning flat white. To look at the views,
// run with SUNLIT_VIEWS_WRITE=FOLDER: each is written there as PLACE-CAMERA.png.
#include "app/Application.h"
#include "builder/CityPlan.h"
#include "builder/SampleScenes.h"
#include "car/Car.h"
#include "car/CarCamera.h"
#include "car/CarSharedState.h"
#include "core/entity/EntityMng.h"
#include "core/entity/HEntity.h"
#include "render/RENDER.h"
#include "support/GLSampleGame.h"
#include "support/PngFile.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Builder::CityBlock;
using Builder::CityBuilding;
using Builder::CityPlan;
using Builder::CityStreet;

constexpr int32_t screenWidth = 512, screenHeight = 384;
// Three seconds of the game at a fixed step: the exposure settles within a few of its time
// constants, the longest of which is 0.4 s, and the car on its wheels.
constexpr int32_t settlingFrames = 90;
constexpr float frameTime = 1.0f / 30;
// Where a car is set down: above the ground, so that it drops onto its wheels.
constexpr float setDownHeight = 1;

// Every channel at 250 or more: nothing of a texture left.
bool flatWhite(uint32_t pixel) {
    return ((pixel >> 16) & 0xff) >= 250 && ((pixel >> 8) & 0xff) >= 250 && (pixel & 0xff) >= 250;
}

double flatWhiteShare(const std::vector<uint32_t>& pixels) {
    size_t white = 0;
    for (uint32_t pixel : pixels) white += flatWhite(pixel);
    return pixels.empty() ? 1 : double(white) / double(pixels.size());
}

Transform carAt(const Vector2& ground, const Vector2& heading) {
    return Builder::looking({ground.x, setDownHeight, ground.y}, {heading.x, 0, heading.y});
}

const CityStreet& streetNearestTheMiddle(const CityPlan& plan, bool alongZ) {
    const Vector2 middle = plan.bounds.centre();
    const CityStreet* nearest = nullptr;
    const auto offMiddle = [&](const CityStreet& s) {
        return alongZ ? std::fabs(s.from.x - middle.x) : std::fabs(s.from.y - middle.y);
    };
    for (const CityStreet& street : plan.streets)
        if ((street.from.x == street.to.x) == alongZ &&
            (!nearest || offMiddle(street) < offMiddle(*nearest)))
            nearest = &street;
    return *nearest;
}

// The plan's first block of buildings north of the middle street along x and east of the middle
// street along z: the garage's.
const CityBlock& blockNorthEastOfTheMiddle(const CityPlan& plan) {
    const float x = streetNearestTheMiddle(plan, true).from.x;
    const float z = streetNearestTheMiddle(plan, false).from.y;
    const CityBlock* found = &plan.blocks.front();
    for (const CityBlock& block : plan.blocks)
        if (block.bounds.minX > x && block.bounds.minZ > z &&
            (found->bounds.minX <= x || found->bounds.minZ <= z ||
             block.bounds.minX + block.bounds.minZ < found->bounds.minX + found->bounds.minZ))
            found = &block;
    return *found;
}

struct Place {
    const char* name;
    Transform (*carPlacement)(const CityPlan& plan);
};

void PrintTo(const Place& place, std::ostream* out) { *out << place.name; }

// The places where a view may wash out: all sun, a dark wall ahead amid sunlit ground, all shade.
const Place places[] = {
    {"start", [](const CityPlan& plan) { return Builder::startPlace(plan); }},
    // On the sunlit pavement across the middle street along z from the garage's block, facing
    // the shaded west wall of its south-western building, which fills the middle of the view.
    {"darkFacade",
     [](const CityPlan& plan) {
         const CityBlock& block = blockNorthEastOfTheMiddle(plan);
         const auto corner = [](const CityBuilding& b) {
             return b.footprint.minX + b.footprint.minZ;
         };
         const CityBuilding& building = *std::ranges::min_element(
             block.buildings, [&](const CityBuilding& a, const CityBuilding& b) {
                 return corner(a) < corner(b);
             });
         return carAt({block.bounds.minX - CityPlan::streetWidth - CityPlan::pavementWidth / 2,
                       building.footprint.centre().y},
                      {1, 0});
     }},
    // On the middle street along z, halfway between its crossings north of the middle, heading
    // north on its lane, the buildings of the blocks on both sides beside it.
    {"shadedStreet",
     [](const CityPlan& plan) {
         const CityStreet& street = streetNearestTheMiddle(plan, true);
         const CityBlock& block = blockNorthEastOfTheMiddle(plan);
         return carAt({street.from.x + street.width / 4, block.bounds.centre().y}, {0, 1});
     }},
    // In the middle of the first open block that is no park, heading east.
    {"openSquare",
     [](const CityPlan& plan) {
         const auto square = std::ranges::find_if(
             plan.blocks, [](const CityBlock& b) { return !b.park && b.buildings.empty(); });
         return carAt(square->bounds.centre(), {1, 0});
     }},
    // On the garage's forecourt where it meets its street, facing the gate.
    {"garageForecourt",
     [](const CityPlan& plan) {
         return carAt(plan.garage.mouth, plan.garage.front * -1.0f);
     }},
};

class GLSunlitViewTest : public testing::TestWithParam<Place> {
protected:
    void TearDown() override { game.close(); }

    // The level started at the place with the car's camera freshly behind it; null when the
    // test cannot go on.
    CarCamera* startAt(const Place& place) {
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
    std::vector<uint32_t> settledView() {
        for (int32_t frame = 0; frame < settlingFrames; ++frame)
            game.application().update(frameTime);
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    GLSampleGame game;
};

struct View {
    const char* name;
    CarCamera::Mode mode;
};

// Each press of the camera key from the follow mode the level starts in, and the mode it leads
// to: the first person's two cameras are the driver's eye and the bonnet.
const View views[] = {{"follow", CarCamera::Follow},
                      {"thirdPerson", CarCamera::ThirdPerson},
                      {"driver", CarCamera::FirstPerson},
                      {"bonnet", CarCamera::FirstPerson},
                      {"free", CarCamera::Free}};

}  // namespace

TEST_P(GLSunlitViewTest, AtMostTwoPercentOfTheViewIsFlatWhiteInEveryCamera) {
    const Place& place = GetParam();
    CarCamera* camera = startAt(place);
    if (!camera) return;
    const char* folder = std::getenv("SUNLIT_VIEWS_WRITE");
    for (size_t i = 0; i < std::size(views); ++i) {
        if (i > 0) camera->advanceMode();
        ASSERT_EQ(camera->mode, views[i].mode) << views[i].name;
        const std::vector<uint32_t> pixels = settledView();
        ASSERT_EQ(pixels.size(), size_t(screenWidth * screenHeight));
        if (folder)
            writePng(std::string(folder) + "/" + place.name + "-" + views[i].name + ".png",
                     {screenWidth, screenHeight, pixels});
        EXPECT_LE(flatWhiteShare(pixels), 0.02) << place.name << ", " << views[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, GLSunlitViewTest, testing::ValuesIn(places),
                         [](const testing::TestParamInfo<Place>& info) {
                             return std::string(info.param.name);
                         });
