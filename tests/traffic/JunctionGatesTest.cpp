// Cars go into a junction only when no car is on a way that crosses their own, no car of their
// approach still stands where the ways part, and the lane they leave by has room.
#include "traffic/JunctionGates.h"
#include "traffic/TrafficAgent.h"
#include "traffic/TrafficGraphFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <stdexcept>
#include <string>

namespace {

using Traffic::GraphNode;
using Traffic::TrafficAgent;

// A crossing of two one-way streets: from the south, straight on to the north or right to the
// east; from the west, straight on to the east or left to the north. Each entry stands 8 m
// before the middle.
class JunctionGatesTest : public TrafficStateTest {
public:
    JunctionGatesTest() {
        southLane = &addNode(graph, 0, -20);
        southEntry = &addNode(graph, 0, -8);
        westLane = &addNode(graph, -20, 0);
        westEntry = &addNode(graph, -8, 0);
        northStraight = &addNode(graph, 0, 0);
        southRight = &addNode(graph, 4, -4);
        eastStraight = &addNode(graph, 0.5f, 0.5f);
        westLeft = &addNode(graph, -4, 4);
        northExit = &addNode(graph, 0, 8);
        eastExit = &addNode(graph, 8, 0);
        northLane = &addNode(graph, 0, 20);
        eastLane = &addNode(graph, 20, 0);
        link(southLane, southEntry, {northStraight, southRight});
        link(westLane, westEntry, {eastStraight, westLeft});
        link(southEntry, northStraight, {northExit});
        link(southEntry, southRight, {eastExit});
        link(westEntry, eastStraight, {eastExit});
        link(westEntry, westLeft, {northExit});
        link(northStraight, northExit, {northLane});
        link(westLeft, northExit, {northLane});
        link(southRight, eastExit, {eastLane});
        link(eastStraight, eastExit, {eastLane});
        gates.Build(graph);
    }

    void link(GraphNode* from, GraphNode* node, std::initializer_list<GraphNode*> ways) {
        for (GraphNode* to : ways) node->turns.push_back({from, to});
    }

    // A car at t along its path, driving at speed.
    TrafficAgent& car(GraphNode* prev, GraphNode* cur, GraphNode* next, GraphNode* after,
                      float t = 0, float speed = 10) {
        TrafficAgent& agent = agents.emplace_back();
        agent.path = {prev, cur, next, after, t};
        const GraphNode& to = next ? *next : *cur;
        agent.splineX = cur->x + (to.x - cur->x) * t;
        agent.splineZ = cur->z + (to.z - cur->z) * t;
        agent.speed = speed;
        return agent;
    }

    const Traffic::JunctionMove& move(const GraphNode* entry, const GraphNode* first) const {
        for (const Traffic::JunctionMove& move : gates.moves())
            if (move.entry == entry && move.nodes.front() == first) return move;
        throw std::runtime_error("no such move");
    }

    Traffic::RoadGraph graph;
    Traffic::JunctionGates gates;
    std::list<TrafficAgent> agents;
    GraphNode *southLane, *southEntry, *westLane, *westEntry, *northStraight, *southRight,
        *eastStraight, *westLeft, *northExit, *eastExit, *northLane, *eastLane;
};

TEST_F(JunctionGatesTest, FindsEachWayThroughAndWhichWaysCross) {
    ASSERT_EQ(gates.moves().size(), 4u);
    using Crossing = std::vector<const Traffic::JunctionMove*>;
    const Traffic::JunctionMove& southOn = move(southEntry, northStraight);
    const Traffic::JunctionMove& southRightTurn = move(southEntry, southRight);
    const Traffic::JunctionMove& westOn = move(westEntry, eastStraight);
    const Traffic::JunctionMove& westLeftTurn = move(westEntry, westLeft);
    // Straight on crosses straight on and shares its exit with the left turn; the right turn and
    // the left turn keep to opposite corners.
    EXPECT_EQ(southOn.crossing, (Crossing{&westOn, &westLeftTurn}));
    EXPECT_EQ(southRightTurn.crossing, Crossing{&westOn});
    EXPECT_EQ(westLeftTurn.crossing, Crossing{&southOn});
    EXPECT_EQ(southOn.siblings, Crossing{&southRightTurn});
    EXPECT_EQ(southOn.exitLane, (std::vector<GraphNode*>{northExit, northLane}));
    EXPECT_EQ(southOn.exit(), northExit);
}

TEST_F(JunctionGatesTest, ACarWaitsAtTheEntryWhileTheWayIsTaken) {
    struct Case {
        std::string what;
        bool mayEnter;
        // Places the other car, or the player's car.
        std::function<void(JunctionGatesTest&)> place;
    };
    const std::vector<Case> cases = {
        {"the junction empty", true, [](JunctionGatesTest&) {}},
        {"a car crossing its way", false,
         [](JunctionGatesTest& f) {
             f.car(f.westEntry, f.eastStraight, f.eastExit, f.eastLane, 0.2f);
         }},
        {"a car turning into its exit", false,
         [](JunctionGatesTest& f) {
             f.car(f.westLane, f.westEntry, f.westLeft, f.northExit, 0.5f);
             f.gates.Gather(f.agents);
             f.gates.MayEnter(f.agents.back());
         }},
        {"a car leaving by the other street's exit, its tail still in", false,
         [](JunctionGatesTest& f) {
             f.car(f.eastStraight, f.eastExit, f.eastLane, nullptr, 0.1f);
         }},
        {"a car of the other street gone on down its lane", true,
         [](JunctionGatesTest& f) { f.car(f.eastExit, f.eastLane, nullptr, nullptr); }},
        {"a car of its approach turning right, still at the fork", false,
         [](JunctionGatesTest& f) {
             f.car(f.southEntry, f.southRight, f.eastExit, f.eastLane, 0.1f);
         }},
        {"a car of its approach turning right, past the fork", true,
         [](JunctionGatesTest& f) {
             f.car(f.southEntry, f.southRight, f.eastExit, f.eastLane, 0.9f);
         }},
        {"a car standing in the lane after its exit", false,
         [](JunctionGatesTest& f) {
             f.car(f.northStraight, f.northExit, f.northLane, nullptr, 0.3f, 0);
         }},
        {"a car driving on in the lane after its exit", true,
         [](JunctionGatesTest& f) {
             f.car(f.northStraight, f.northExit, f.northLane, nullptr, 0.3f, 10);
         }},
        {"the player's car in the lane after its exit", false,
         [](JunctionGatesTest&) {
             TrafficSharedState::instance().centreX = 0.5f;
             TrafficSharedState::instance().centreZ = 14;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        agents.clear();
        TrafficSharedState::instance().centreX = 10000;
        c.place(*this);
        for (const bool atEntry : {false, true}) {
            TrafficAgent& coming = atEntry
                                       ? car(southLane, southEntry, northStraight, northExit)
                                       : car(nullptr, southLane, southEntry, northStraight, 0.5f);
            gates.Gather(agents);
            EXPECT_EQ(gates.MayEnter(coming), c.mayEnter);
            agents.pop_back();
        }
    }
}

TEST_F(JunctionGatesTest, ACarLetInHoldsItsWayUntilItLeavesOrStopsBeforeTheEntry) {
    TrafficAgent& first = car(southLane, southEntry, northStraight, northExit, 0);
    TrafficAgent& second = car(westLane, westEntry, eastStraight, eastExit, 0);
    gates.Gather(agents);
    EXPECT_TRUE(gates.MayEnter(first));
    EXPECT_FALSE(gates.MayEnter(second)) << "let in within the same step";

    // Standing before it has gone in, the first lets go.
    gates.HoldBack(first);
    EXPECT_TRUE(gates.MayEnter(second));
    gates.HoldBack(second);

    // Gone in, the first keeps its way while it stands.
    EXPECT_TRUE(gates.MayEnter(first));
    first.path = {southEntry, northStraight, northExit, northLane, 0.5f};
    gates.Gather(agents);
    gates.HoldBack(first);
    EXPECT_EQ(first.throughJunction, &move(southEntry, northStraight));
    EXPECT_FALSE(gates.MayEnter(second));

    // Gone down its exit lane, it frees the junction.
    first.path = {northExit, northLane, nullptr, nullptr, 0.2f};
    gates.Gather(agents);
    EXPECT_EQ(first.throughJunction, nullptr);
    EXPECT_TRUE(gates.MayEnter(second));

    // An agent taken from the traffic leaves its way.
    gates.Forget(second);
    TrafficAgent& third = car(southLane, southEntry, northStraight, northExit, 0);
    EXPECT_TRUE(gates.MayEnter(third));
}

// A car from a street to the east turns right straight into the north exit and stops just past
// where its ways part, still counting itself on that exit. A car from the south must not go in
// then: it would stand inside waiting for the exit while the first waits for it to leave.
TEST_F(JunctionGatesTest, ACarStoppedJustPastItsEntryKeepsTheOthersOutOfTheNodeItHolds) {
    GraphNode& eastStreet = addNode(graph, 20, 6);
    GraphNode& eastEntry = addNode(graph, 8, 6);
    GraphNode& westward = addNode(graph, -8, 6);
    link(&eastStreet, &eastEntry, {northExit, &westward});
    link(&eastEntry, northExit, {northLane});
    gates.Build(graph);

    TrafficAgent& turning = car(&eastStreet, &eastEntry, northExit, northLane, 0.05f, 0);
    turning.occupancy.Update(turning.path);
    TrafficAgent& coming = car(southLane, southEntry, northStraight, northExit);
    gates.Gather(agents);
    gates.HoldBack(turning);
    EXPECT_FALSE(gates.MayEnter(coming));
    gates.HoldBack(coming);
    EXPECT_TRUE(gates.MayEnter(turning)) << "the turning car goes first";
}

}  // namespace
