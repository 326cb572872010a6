/*
 * Checks the traffic network made from the sample city's roads by loading its bytes through the
 * game's own traffic builder and comparing the result with the plan, roads and rules it came from.
 * Plan, roads and network are shared by the tests, while each test that needs the loaded structure
 * builds its own. From that structure some tests go on to a road graph, and from the graph to a
 * spawner or junction gates, in that order. The light tests read the network's light records
 * directly, and one of them measures against the loaded chords.
 */
#include "builder/CityNetwork.h"
#include "builder/CityRules.h"
#include "builder/SampleTrafficLight.h"
#include "core/base/GroundPlane.h"
#include "core/base/Streams.h"
#include "traffic/AgentManager.h"
#include "traffic/CityCalibration.h"
#include "traffic/CityTraffic.h"
#include "traffic/JunctionGates.h"
#include "traffic/RoadGraph.h"
#include "traffic/RuleTypes.h"
#include "traffic/Structure.h"
#include "traffic/ZonalSpawner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace {

using Builder::CityNetwork;
using Builder::CityPlan;
using Builder::CityRoads;
using Builder::RoadArm;
using Builder::RoadJunction;
using Builder::RoadLane;

const CityPlan& plan() {
    return CityPlan::sample();
}

const CityRoads& roads() {
    static const CityRoads made(plan());
    return made;
}

// Built from the same roads() the tests walk, so laneAxes can be indexed by a lane's place in
// roads().lanes and by an arm's approach or exit.
const CityNetwork& network() {
    static const CityNetwork made(roads());
    return made;
}

// The sample's network as the game builds it, its report kept out of the test's output.
struct BuiltNetwork {
    // GoogleTest allows one stderr capture at a time, so the capture is closed here before the
    // constructor returns. A test that captures stderr itself must construct its BuiltNetwork
    // first.
    BuiltNetwork() {
        aimstream in(network().bytes.data(), int32_t(network().bytes.size()));
        testing::internal::CaptureStderr();
        Traffic::BuildCityTraffic(structure, in);
        report = testing::internal::GetCapturedStderr();
    }
    Traffic::Structure structure;
    std::string report;
};

// An axis keeps ground coordinates as x and y, and y stands for the world's z. Light records use a
// table of their own and go through worldOfLightTablePoint instead.
Vector2 worldOf(const Traffic::Axis& axis) {
    return {axis.x, axis.y};
}

float distanceToLine(const Vector2& p, const RoadLane& lane) {
    return pointSegmentDistance2(p, lane.end, lane.start, lane.length());
}

TEST(CityNetwork, PutsEveryLaneAxisOnItsLanesLineOnTheCarriageway) {
    BuiltNetwork built;
    ASSERT_EQ(network().laneAxes.size(), roads().lanes.size());
    for (size_t l = 0; l < roads().lanes.size(); ++l) {
        const RoadLane& lane = roads().lanes[l];
        const std::vector<int32_t>& ids = network().laneAxes[l];
        ASSERT_GE(ids.size(), 3u);
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE("lane " + std::to_string(l) + ", axis " + std::to_string(i));
            const Vector2 p = worldOf(built.structure.axes.at(ids[i]));
            EXPECT_LT(distanceToLine(p, lane), 0.1f);
            EXPECT_TRUE(plan().onStreet(p));
            // The first axis has no predecessor to measure a gap from.
            if (i == 0) continue;
            const float gap = (p - worldOf(built.structure.axes.at(ids[i - 1]))).length();
            EXPECT_GE(gap, 3.8f);
            EXPECT_LE(gap, 10.1f);
        }
        // The approach axis stands 1.5 m before the stop line.
        const Vector2 last = worldOf(built.structure.axes.at(ids.back()));
        // Axis ids run along the lane in driving order, so the last one is the nearest to the
        // junction. Its distance from the lane's end is the stop line's setback plus its own
        // distance before that line.
        EXPECT_NEAR((lane.end - last).length(),
                    Builder::CityRules::stopLineBeforeMouth +
                        CityNetwork::approachBeforeStopLine,
                    0.1f);
    }
}

TEST(CityNetwork, GivesTheRoadGraphNoShortSegmentAndAWayOnFromEveryNode) {
    BuiltNetwork built;
    Traffic::RoadGraph graph;
    testing::internal::CaptureStderr();
    graph.Build(built.structure);
    // The limit on segment length isn't repeated here: anything the graph writes to stderr while
    // building fails the test.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const Traffic::GraphNode& node : graph.nodes) {
        bool wayOn = false;
        // A turn without a target doesn't count, so a node whose turns all lead nowhere fails just
        // as one without turns does.
        for (const Traffic::GraphTurn& turn : node.turns) wayOn = wayOn || turn.to;
        EXPECT_TRUE(wayOn) << "node at " << node.x << ", " << node.z;
    }
}

TEST(CityNetwork, GivesTheSpawnerPlacesAcrossTheCity) {
    BuiltNetwork built;
    Traffic::RoadGraph graph;
    Traffic::AgentManager manager;
    testing::internal::CaptureStderr();
    graph.Build(built.structure);
    // The spawner is given the finished graph, so Build has to come before Init.
    manager.spawner.Init(built.structure, graph, manager);
    testing::internal::GetCapturedStderr();
    const Traffic::SpawnGrid& grid = manager.spawner.grid;
    int32_t places = 0, cellsWithPlaces = 0;
    for (int32_t cell = 0; cell < grid.width * grid.height; ++cell) {
        places += int32_t(grid.cells[size_t(cell)].entries.size());
        cellsWithPlaces += !grid.cells[size_t(cell)].entries.empty();
    }
    EXPECT_GE(places, 2);
    // At least a quarter of the cells must hold a place, rounded down by the integer division: a
    // grid of 5 by 5 would need 6.
    EXPECT_GE(cellsWithPlaces, grid.width * grid.height / 4) << "spawn places bunched together";
}

TEST(CityNetwork, LetsEachApproachTurnEveryWayButBackAndTheSignsLeft) {
    BuiltNetwork built;
    const RoadLane& noLeft = Builder::noLeftTurnLane(roads());
    for (const RoadJunction& junction : roads().junctions)
        for (const RoadArm& arm : junction.arms) {
            const std::vector<int32_t>& in = network().laneAxes[arm.approach];
            const Traffic::Axis& approach = built.structure.axes.at(in.back());
            // A set, so that several connections leading to the same axis count as one way on.
            std::set<const Traffic::Axis*> next;
            for (const Traffic::Connection* connection : approach.connections)
                if (connection->out.item) next.insert(connection->out.item->to.item);
            size_t moves = 0;
            // A missing way is a null arm and adds nothing: a crossing of four arms gives 3 moves,
            // and the approach with the no-left sign is left with 2.
            for (const RoadArm* move : {junction.straightFrom(arm), junction.rightFrom(arm),
                                        junction.leftFrom(arm)})
                moves += move != nullptr;
            // Compared by address, so noLeft has to be the element of roads().lanes itself and not
            // a copy of it.
            if (&roads().lanes[arm.approach] == &noLeft) --moves;
            EXPECT_EQ(next.size(), moves) << "junction " << junction.number << ", arm "
                                          << arm.number;
        }
}

// Cars going straight over a junction wait for the cross street's, and pass the oncoming ones.
TEST(CityNetwork, MakesEveryStraightWayCrossTheCrossStreetsAndPassTheOncoming) {
    BuiltNetwork built;
    Traffic::RoadGraph graph;
    testing::internal::CaptureStderr();
    graph.Build(built.structure);
    testing::internal::GetCapturedStderr();
    Traffic::JunctionGates gates;
    gates.Build(graph);
    const auto node = [&built](int32_t axis) { return built.structure.axes.at(axis).node; };
    // Finds the gates' move for an arm by its two end nodes: the one at the approach lane's last
    // axis and the one at the first axis of the exit lane opposite. Nodes are matched by pointer,
    // so all of them must come from the one graph the gates were built on.
    const auto straightOn = [&](const RoadJunction& junction, const RoadArm& arm) {
        const RoadArm* to = junction.straightFrom(arm);
        const Traffic::GraphNode* entry = node(network().laneAxes[arm.approach].back());
        const Traffic::GraphNode* exit = to ? node(network().laneAxes[to->exit].front()) : nullptr;
        for (const Traffic::JunctionMove& move : gates.moves())
            if (move.entry == entry && move.exit() == exit) return &move;
        return static_cast<const Traffic::JunctionMove*>(nullptr);
    };
    size_t pairs = 0;
    for (const RoadJunction& junction : roads().junctions)
        for (const RoadArm& arm : junction.arms) {
            const Traffic::JunctionMove* way = straightOn(junction, arm);
            if (!junction.straightFrom(arm)) continue;
            ASSERT_TRUE(way) << "junction " << junction.number << ", arm " << arm.number;
            for (const RoadArm& other : junction.arms) {
                const Traffic::JunctionMove* otherWay = straightOn(junction, other);
                if (&other == &arm || !otherWay) continue;
                // Opposite arms have a dot product near -1 and those of the cross street near 0.
                // At a crossing of four arms each way thus meets one oncoming way and two crossing
                // ones, 12 ordered pairs in all.
                const bool oncoming = arm.direction.dot(other.direction) < -0.9f;
                const auto& crossing = way->crossing;
                // The exact count also catches a crossing way listed twice.
                EXPECT_EQ(std::count(crossing.begin(), crossing.end(), otherWay), oncoming ? 0 : 1)
                    << "junction " << junction.number << ", arms " << arm.number << " and "
                    << other.number;
                ++pairs;
            }
        }
    EXPECT_GT(pairs, 0u);
}

TEST(CityNetwork, GuardsEachCrossingsStopLines1_5mPastTheirSignals) {
    const Formats::RuleSceneDesc rules = Builder::CityRules(plan(), roads()).scene;
    BuiltNetwork built;
    size_t crossings = 0;
    for (const RoadJunction& junction : roads().junctions) crossings += junction.arms.size() == 4;
    ASSERT_EQ(built.structure.hosts.size(), crossings);
    ASSERT_EQ(built.structure.semaphors.size(), 4 * crossings);
    for (const Traffic::Semaphor& signal : built.structure.semaphors) {
        ASSERT_TRUE(signal.host);
        const Traffic::SemaphorHost& host = *signal.host;
        const Vector2 at = worldOf(built.structure.axes.at(signal.axis.id));
        // A signal carries no lane here, so its lane is found by position, and the junction and
        // arm follow from the lane.
        const RoadLane& lane = roads().nearestLane(at);
        const RoadJunction& junction = roads().junctions[lane.toJunction];
        // Approach numbers start at 1, the arms' indices at 0.
        const std::string name =
            Builder::stopLineName(junction, junction.arms[size_t(lane.approach - 1)]);
        SCOPED_TRACE(name);
        ASSERT_TRUE(host.stopLines.count(name));
        EXPECT_EQ(host.stopLines.at(name), signal.phase);
        // Traffic along z has phase 1 and traffic along x phase 2, whichever way it drives: a
        // direction of (0, -1) gives phase 1.
        const bool alongZ = std::fabs(lane.direction().y) > std::fabs(lane.direction().x);
        EXPECT_EQ(signal.phase, alongZ ? 1 : 2);
        bool found = false;
        for (const Formats::RuleBlockDesc& block : rules.blocks) {
            if (block.name != name) continue;
            found = true;
            EXPECT_EQ(block.type, PDDCore::LineType::stop);
            const Vector2 middle = (block.points[0] + block.points[1]) * 0.5f;
            // Projected on the driving direction, the distance ignores any sideways offset and is
            // positive only when the line lies beyond the signal.
            EXPECT_NEAR((middle - at).dot(lane.direction()), CityNetwork::approachBeforeStopLine,
                        0.1f);
        }
        EXPECT_TRUE(found);
    }
}

TEST(CityNetwork, StandsTheLightsOnPavementsFacingTheirApproaches) {
    ASSERT_FALSE(network().lights.empty());
    for (const Traffic::TrafficLightRecord& light : network().lights) {
        const Vector2 at = Builder::worldOfLightTablePoint({light.x, light.y});
        SCOPED_TRACE(std::to_string(at.x) + ", " + std::to_string(at.y));
        EXPECT_FALSE(plan().onStreet(at));
        bool onPavement = false;
        // Pavement is the rim of a block: inside its bounds, but outside them once shrunk by the
        // pavement's width.
        for (const Builder::CityBlock& block : plan().blocks)
            onPavement = onPavement || (block.bounds.contains(at) &&
                                        !block.bounds.shrunk(CityPlan::pavementWidth).contains(at));
        EXPECT_TRUE(onPavement);
        for (const Vector2& step : {Vector2{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            EXPECT_FALSE(plan().onStreet(at + step * 0.99f)) << "1 m or more behind the kerb";
        // The object's forward row, turned by -heading degrees, runs with the approach's traffic.
        const float turn = -light.heading * std::numbers::pi_v<float> / 180;
        const Vector2 forward{std::sin(turn), std::cos(turn)};
        const RoadLane& lane = roads().nearestLane(at);
        // The tolerance allows less than one degree between the light and its lane.
        EXPECT_NEAR(forward.dot(lane.direction()), 1, 1e-4f);
    }
}

TEST(CityNetwork, KeepsEveryLightsBoxOffTheLanesByOneAndAHalfMetres) {
    BuiltNetwork built;
    // The box turned any way about its middle stays within this radius.
    const float boxRadius =
        std::hypot(Builder::trafficLightHalfWidth, Builder::trafficLightHalfDepth);
    for (const Traffic::TrafficLightRecord& light : network().lights) {
        const Vector2 at = Builder::worldOfLightTablePoint({light.x, light.y});
        float nearest = 1e9f;
        // Goes over all the structure's chords, not just those of the nearest lane, so a light is
        // also held clear of other lanes passing near it.
        for (const auto& [id, chord] : built.structure.chords) {
            const Vector2 a = worldOf(*chord.from.item), b = worldOf(*chord.to.item);
            nearest = std::min(nearest, pointSegmentDistance2(at, a, b, (b - a).length()));
        }
        EXPECT_GE(nearest - boxRadius, 1.5f) << at.x << ", " << at.y;
    }
}

}  // namespace
