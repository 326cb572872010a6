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

// The car drives at cruising speed, 14 m/s, along both lanes of the stretch of street beside the
// garage and beside each station, from end to end: it stays driving all the way.
TEST_F(StreetDrivePastYards, DrivingByTheGarageAndEachStationBothWaysKeepsDriving) {
    const Builder::CityPlan& plan = Builder::CityPlan::chosen();
    const Builder::CityRoads roads(plan);
    std::set<int32_t> statesLeftFor;
    harness.play().afterFrame = [&](double) {
        if (harness.state() != Driving) statesLeftFor.insert(harness.state());
    };
    const float height = Builder::startPlace(plan).translation.y;
    for (const Vector2& point : triggerPoints()) {
        const Builder::RoadLane& near = roads.nearestLane(point);
        for (size_t lane : roads.links[near.link].lanes) {
            const Builder::RoadLane& way = roads.lanes[lane];
            SCOPED_TRACE(testing::Message() << "past (" << point.x << ", " << point.y
                                            << ") from (" << way.start.x << ", " << way.start.y
                                            << ")");
            const Vector2 from = way.start + way.direction() * 2;
            harness.car()->setTransform(Builder::looking(
                {from.x, height, from.y}, {way.direction().x, 0, way.direction().y}));
            harness.frames(1);
            ASSERT_TRUE(harness.driveTo({way.end - way.direction() * 4}, 30));
            EXPECT_TRUE(statesLeftFor.empty()) << "left driving for state " << *statesLeftFor.begin();
            statesLeftFor.clear();
        }
    }
    harness.play().afterFrame = nullptr;
}
