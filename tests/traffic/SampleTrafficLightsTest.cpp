/*
 * Starts the game headless, lets it run, and compares the traffic lights in the running level with
 * the city plan. The fixture owns the application, and the tests only read the light registry they
 * reach through the bubble. One test goes over the registered lights and looks at their lamps and
 * resting place. The other asks the registry which light lies ahead on junction approaches and
 * compares the answer with a network built from the same plan.
 */
#include "app/Application.h"
#include "builder/CityNetwork.h"
#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "builder/CityRules.h"
#include "game/SimpleObj.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"
#include "traffic/AIBubble.h"
#include "traffic/TrafficLightObjects.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Builder::CityPlan;
using Builder::CityRoads;

constexpr float frameTime = 1.0f / 60;

// The game started headless in the sample folder and run until every light has had its first
// drop onto the ground (every 100th frame).
class SampleTrafficLights : public testing::Test {
protected:
    SampleTrafficLights() {
        application = std::make_unique<Application>(nullptr);
        application->update(frameTime);
        startLevel(*application, frameTime);
        // Frames 2 to 101 are 100 updates in a row, so a drop made on every 100th frame falls
        // among them once, however many frames the start took.
        for (int32_t frame = 2; frame < 102; ++frame) application->update(frameTime);
        bubble = AIBubble::instance();
    }
    ~SampleTrafficLights() override { application->terminate(); }

    // Declared before the application, so the folder is there when the application is made and
    // goes only after it is destroyed.
    SampleFolderWithoutMovies folder;
    std::unique_ptr<Application> application;
    AIBubble* bubble = nullptr;
    const CityRoads roads{CityPlan::chosen()};
};

TEST_F(SampleTrafficLights, EveryLightStandsOnItsPavementWithItsLamps) {
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->active);
    const Traffic::TrafficLightRegistry& registry = *bubble->structure.lights;
    ASSERT_FALSE(registry.lights.empty());
    EXPECT_EQ(registry.lights.size(), registry.table.size());
    for (const auto& [name, light] : registry.lights) {
        const auto& lamps = dynamic_cast<const Traffic::TrafficLightLamps&>(*light);
        SCOPED_TRACE(Traffic::lightNameText(name));
        for (const auto& node : lamps.nodes) EXPECT_TRUE(node);
        const auto* object = dynamic_cast<const SimpleObj*>(lamps.object->entity());
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->snapEvery, SimpleObj::snappedForGood);
        const Vector3& at = object->transform.translation;
        EXPECT_FALSE(CityPlan::chosen().onStreet({at.x, at.z})) << at.x << ", " << at.z;
        // Its foot a metre below its origin, on the pavement.
        EXPECT_NEAR(at.y, CityPlan::kerbHeight + 1, 0.01f);
    }
}

TEST_F(SampleTrafficLights, ThirtyMetresBeforeAStopLineTheLightAheadIsThatApproachs) {
    ASSERT_NE(bubble, nullptr);
    const Traffic::TrafficLightRegistry& registry = *bubble->structure.lights;
    const std::vector<Traffic::TrafficLightRecord>& lights = Builder::CityNetwork(roads).lights;
    // Runs through the network's lights in step with the loops: junctions in order, then their
    // arms in order. A junction without exactly four arms takes no light.
    size_t next = 0;
    for (const Builder::RoadJunction& junction : roads.junctions) {
        if (junction.arms.size() != 4) continue;
        for (const Builder::RoadArm& arm : junction.arms) {
            ASSERT_LT(next, lights.size());
            const Builder::RoadLane& lane = roads.lanes[arm.approach];
            const Vector2 stopLine =
                arm.mouth + arm.direction * Builder::CityRules::stopLineBeforeMouth;
            // Goes back against the lane, e.g. from a stop line at x 100 on a lane along +x to x
            // 70. The plan's y becomes the world's z below.
            const Vector2 from = stopLine - lane.direction() * 30;
            std::u16string name;
            const Traffic::FoundLight found = registry.FindAhead(
                {from.x, 0, from.y}, {lane.direction().x, 0, lane.direction().y}, 0.8f, name);
            EXPECT_EQ(Traffic::lightNameText(name), Traffic::lightNameText(lights[next].name))
                << "junction " << junction.number << ", arm " << arm.number;
            EXPECT_EQ(found.light, registry.FindByName(lights[next].name));
            ++next;
        }
    }
    EXPECT_EQ(next, lights.size());
}

}  // namespace
