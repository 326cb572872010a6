// Driving the sample city in its lanes never ends in the garage or at a filling station: they
// stand on forecourts off the streets, reached only by turning in.
#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "builder/SampleScenes.h"
#include "car/Car.h"
#include "core/base/GroundPlane.h"
#include "game/DrivingRules.h"
#include "game/Game.h"
#include "game/GameProcess.h"
#include "game/GameState.h"
#include "support/GameHarness.h"
#include "traffic/AIBubble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// The points that leave driving: the garage's entrance and the stations the game read.
std::vector<Vector2> triggerPoints() {
    std::vector<Vector2> points = {
        {DrivingRules::garageEntrance.x, DrivingRules::garageEntrance.z}};
    for (const Transform& station : GameProcess::instance().stations)
        points.push_back({station.translation.x, station.translation.z});
    return points;
}

class StreetDrivePastYards : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.startNewGame(0, true));
        ASSERT_TRUE(harness.playLevel());
        ASSERT_NE(harness.car(), nullptr);
    }

    GameHarness harness;
};

}  // namespace

// Every piece of every lane of the road graph the traffic drives, turns through the junctions
// included, passes 5 m or more from the points.
TEST_F(StreetDrivePastYards, NoLaneOfTheTrafficsGraphComesWithinFiveMetres) {
    const AIBubble* traffic = AIBubble::instance();
    ASSERT_NE(traffic, nullptr);
    ASSERT_FALSE(traffic->graph.nodes.empty());
    const std::vector<Vector2> points = triggerPoints();
    ASSERT_GE(points.size(), 2u);
    for (const Traffic::GraphNode& node : traffic->graph.nodes)
        for (const Traffic::GraphTurn& turn : node.turns) {
            if (!turn.to) continue;
            const Vector2 a{node.x, node.z}, b{turn.to->x, turn.to->z};
            for (const Vector2& p : points)
                EXPECT_GE(pointSegmentDistance2(p, a, b, (b - a).length()), 5)
                    << "the lane piece from (" << a.x << ", " << a.y << ") to (" << b.x << ", "
                    << b.y << ") near (" << p.x << ", " << p.y << ")";
        }
}

// The car drives along the lane nearest the garage (point 0) or a station (1 to 3), past its point
// from far enough back to come by at cruising speed, 14 m/s: it stays driving all the way.
class StreetDrivePastYard : public StreetDrivePastYards,
                            public testing::WithParamInterface<size_t> {};

TEST_P(StreetDrivePastYard, AtCruisingSpeedKeepsDriving) {
    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    const Builder::CityRoads roads(plan);
    const std::vector<Vector2> points = triggerPoints();
    ASSERT_LT(GetParam(), points.size());
    const Vector2 point = points[GetParam()];
    constexpr float runUp = 45, runOn = 15;
    const Builder::RoadLane& lane = roads.nearestLane(point);
    const Vector2 along = lane.direction();
    const float level = (point - lane.start).dot(along);
    const Vector2 from = lane.start + along * std::max(level - runUp, 2.0f);
    const Vector2 to = lane.start + along * std::min(level + runOn, lane.length() - 4);
    const float height = Builder::startPlace(plan).translation.y;
    harness.car()->setTransform(Builder::looking({from.x, height, from.y}, {along.x, 0, along.y}));
    harness.frames(1);

    std::set<int32_t> statesLeftFor;
    float fastest = 0;
    Vector3 last = harness.car()->getTransform().translation;
    harness.play().afterFrame = [&](double) {
        if (harness.state() != Driving) statesLeftFor.insert(harness.state());
        // A pedestrian hailing the taxi on the way is refused.
        if (GameProcess::instance().briefingPending) harness.press("menuESC");
        const Vector3 now = harness.car()->getTransform().translation;
        if (std::fabs((Vector2{now.x, now.z} - point).dot(along)) < 10)
            fastest = std::max(fastest, (now - last).length() * 60);
        last = now;
    };
    const testing::AssertionResult drove = harness.driveTo({to}, 30);
    harness.play().afterFrame = nullptr;
    ASSERT_TRUE(drove);
    EXPECT_TRUE(statesLeftFor.empty()) << "left driving for state " << *statesLeftFor.begin();
    EXPECT_GT(fastest, 12) << "m/s beside the point";
}

INSTANTIATE_TEST_SUITE_P(, StreetDrivePastYard, testing::Values(0, 1, 2, 3));
