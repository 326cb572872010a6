// The sample city as the game draws it, through its "camera" node, on OpenGL: the sky, a facade
// and a street where worldToScreen puts known points of the plan.
#include "app/Application.h"
#include "builder/CityPlan.h"
#include "builder/SampleScenes.h"
#include "core/base/Variant.h"
#include "render/RENDER.h"
#include "scene/Camera.h"
#include "scene/LevelLocator.h"
#include "support/FixedExposure.h"
#include "support/GLSampleGame.h"
#include "support/LevelAlone.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using Builder::CityPlan;

constexpr int32_t screenSize = 256;
// About 69 degrees: where a world point lands depends on the projection.
const float fieldOfView = 1.2f;
constexpr uint32_t clearColour = 0x204080;  // the scene manager's

// A box the sight line may cross: a building, or the ground under the plan.
struct Box {
    Vector3 min, max;
};

std::vector<Box> cityBoxes(const CityPlan& plan) {
    std::vector<Box> boxes{{{plan.bounds.minX, -1, plan.bounds.minZ},
                            {plan.bounds.maxX, 0, plan.bounds.maxZ}}};
    for (const auto& block : plan.blocks)
        for (const auto& building : block.buildings)
            boxes.push_back({{building.footprint.minX, 0, building.footprint.minZ},
                             {building.footprint.maxX, building.height, building.footprint.maxZ}});
    return boxes;
}

// Whether the segment from + t * direction, t in [0, 1], enters the box (slab test).
bool crosses(const Box& box, const Vector3& from, const Vector3& direction) {
    float enter = 0, leave = 1;
    const float starts[3] = {from.x, from.y, from.z}, steps[3] = {direction.x, direction.y, direction.z};
    const float lows[3] = {box.min.x, box.min.y, box.min.z}, highs[3] = {box.max.x, box.max.y, box.max.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(steps[axis]) < 1e-9f) {
            if (starts[axis] < lows[axis] || starts[axis] > highs[axis]) return false;
            continue;
        }
        float t0 = (lows[axis] - starts[axis]) / steps[axis];
        float t1 = (highs[axis] - starts[axis]) / steps[axis];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

class GLCityTest : public testing::Test {
protected:
    void SetUp() override {
        if (!game.open(screenSize)) return;
        pixels = drawCity(false);
        ASSERT_EQ(pixels.size(), size_t(screenSize * screenSize));
    }

    // Three frames of the game in a fresh application, left running: the first runs the
    // start-up, which loads the level; the others draw it, at the exposure that shows the sun's
    // light as white (not the first frames' of an eye adapting, nor the last run's). The overlay
    // is the debug text in the top left corner.
    std::vector<uint32_t> drawCity(bool overlay) {
        game.set("display", "debugInfo", Base::intValue(overlay));
        // The scene as drawn, without the glow that brightens the sky beside bright facades.
        game.set("display", "glow", Base::intValue(0));
        Application& application = game.startLevel();
        switchCarOff();
        // The city alone: the traffic's cars would stand elsewhere in each run.
        if (AIBubble* traffic = AIBubble::instance()) traffic->active = false;
        fixExposure(1 / Builder::sunLight);
        auto camera = Base::dynamicRefCast<Node::Camera>(findLevelLocator("camera"));
        if (!camera) return {};
        camera->setFov(fieldOfView);
        const Matrix4 m = camera->getTransform(Node::SpaceWorld).toMatrix4();
        eye = {m.m[3][0], m.m[3][1], m.m[3][2]};
        game.loadView();
        application.update(0.01f);
        Platform::GraphicsDevice& device = *RENDER::instance()->device();
        return device.readPixels(device.backBuffer());
    }

    void TearDown() override { game.close(); }

    // The pixel where the point shows, kept 4 pixels inside the screen; none off it.
    std::optional<std::pair<int32_t, int32_t>> screenPoint(const Vector3& point) const {
        float x = 0, y = 0;
        game.application().render().worldToScreen(point, x, y);
        if (x < 4 || y < 4 || x > screenSize - 5 || y > screenSize - 5) return std::nullopt;
        return std::pair{int32_t(x), int32_t(y)};
    }

    uint32_t colourAt(const std::pair<int32_t, int32_t>& at) const {
        return pixels[size_t(at.second * screenSize + at.first)] & 0xffffff;
    }

    // Whether something of the city stands between the eye and the point (the point's own box
    // left out by stopping just short of it).
    bool hidden(const Vector3& point) const {
        const Vector3 direction = (point - eye) * 0.999f;
        return std::any_of(boxes.begin(), boxes.end(),
                           [&](const Box& box) { return crosses(box, eye, direction); });
    }

    // Of the points in view and not hidden, the nearest to the eye.
    std::optional<std::pair<int32_t, int32_t>> nearestVisible(const std::vector<Vector3>& points) {
        std::optional<std::pair<int32_t, int32_t>> best;
        float bestDistance = std::numeric_limits<float>::max();
        for (const Vector3& point : points) {
            auto at = screenPoint(point);
            const float distance = (point - eye).length();
            if (at && distance < bestDistance && !hidden(point)) {
                best = at;
                bestDistance = distance;
            }
        }
        return best;
    }

    const CityPlan& plan = CityPlan::sample();
    const std::vector<Box> boxes = cityBoxes(plan);
    GLSampleGame game;
    Vector3 eye;
    std::vector<uint32_t> pixels;
};

bool near(uint32_t colour, uint32_t expected, int32_t tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int32_t((colour >> shift) & 0xff) - int32_t((expected >> shift) & 0xff)) >
            tolerance)
            return false;
    return true;
}

// Channels within a small spread of each other, neither black nor white.
bool greyish(uint32_t colour) {
    const int32_t r = (colour >> 16) & 0xff, g = (colour >> 8) & 0xff, b = colour & 0xff;
    const int32_t low = std::min({r, g, b}), high = std::max({r, g, b});
    return high - low < 40 && low > 16 && high < 240;
}

}  // namespace

TEST_F(GLCityTest, TheSkyAboveTheRoofsKeepsTheClearColour) {
    // 40 m above each roof, where the sight line passes over the whole city.
    std::vector<std::pair<int32_t, int32_t>> skies;
    for (const auto& block : plan.blocks)
        for (const auto& building : block.buildings) {
            const Vector2 centre = building.footprint.centre();
            const Vector3 point{centre.x, building.height + 40, centre.y};
            const Vector3 far = eye + (point - eye) * 100.0f;
            const bool clear = std::none_of(boxes.begin(), boxes.end(), [&](const Box& box) {
                return crosses(box, eye, far - eye);
            });
            if (auto at = screenPoint(point); at && clear) skies.push_back(*at);
        }
    ASSERT_FALSE(skies.empty());
    for (const auto& at : skies)
        EXPECT_TRUE(near(colourAt(at), clearColour, 4))
            << std::hex << colourAt(at) << " at " << std::dec << at.first << ", " << at.second;
}

TEST_F(GLCityTest, TheNearestFacadeInSightIsDrawn) {
    // The middle of each wall facing the eye, half way up.
    std::vector<Vector3> walls;
    for (const auto& block : plan.blocks)
        for (const auto& building : block.buildings) {
            const auto& f = building.footprint;
            const float y = building.height / 2;
            const Vector2 centre = f.centre();
            const std::pair<Vector3, Vector3> faces[4] = {
                {{f.minX, y, centre.y}, {-1, 0, 0}},
                {{f.maxX, y, centre.y}, {1, 0, 0}},
                {{centre.x, y, f.minZ}, {0, 0, -1}},
                {{centre.x, y, f.maxZ}, {0, 0, 1}}};
            for (const auto& [point, normal] : faces)
                if ((eye - point).dot(normal) > 0) walls.push_back(point + normal * 0.05f);
        }
    auto at = nearestVisible(walls);
    ASSERT_TRUE(at);
    EXPECT_FALSE(near(colourAt(*at), clearColour, 16))
        << std::hex << colourAt(*at) << " at " << std::dec << at->first << ", " << at->second;
}

TEST_F(GLCityTest, TheNearestStreetInSightIsGrey) {
    // Every 2 m along the middle of each street's lanes, off its centre line's markings.
    std::vector<Vector3> points;
    for (const auto& street : plan.streets) {
        const Vector2 along = street.to - street.from;
        const Vector2 across = Vector2{-along.y, along.x} * (street.width / 4 / along.length());
        const int32_t steps = int32_t(along.length() / 2);
        for (int32_t i = 0; i <= steps; ++i)
            for (const Vector2& lane : {across, across * -1.0f}) {
                const Vector2 p = street.from + along * (float(i) / float(steps)) + lane;
                points.push_back({p.x, 0, p.y});
            }
    }
    auto at = nearestVisible(points);
    ASSERT_TRUE(at);
    const uint32_t colour = colourAt(*at);
    EXPECT_FALSE(near(colour, clearColour, 16)) << std::hex << colour;
    EXPECT_TRUE(greyish(colour)) << std::hex << colour;
}

TEST_F(GLCityTest, TheOverlayDrawnLastLeavesTheNextFramesCityAsItWas) {
    // The text's technique clamps its sampling; the city's must not inherit that.
    const std::vector<uint32_t> plain = pixels;
    game.end();
    const std::vector<uint32_t> withOverlay = drawCity(true);
    ASSERT_EQ(withOverlay.size(), plain.size());
    constexpr int32_t belowText = 64;
    int32_t differing = 0;
    for (size_t i = size_t(belowText * screenSize); i < plain.size(); ++i)
        differing += (plain[i] & 0xffffff) != (withOverlay[i] & 0xffffff);
    EXPECT_EQ(differing, 0);
}
