/*
 * Checks how a road graph is made from a structure's axes and how it behaves afterwards. Two tests
 * cut hand-made segments with Subdivide, whose spacing hangs on a random draw, so they pick a seed
 * that gives a known length first. The next two build a whole graph from a short straight road,
 * look at its nodes and turns, then move an axis and see the nodes follow. The last one searches a
 * three-node chain for occupied nodes in both directions.
 */
#include "core/base/Random.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using Traffic::GraphNode;
using Traffic::RoadGraph;
using Traffic::Structure;

// A seed whose first draw makes the detail length m of a graph of measure 4.
unsigned seedForDetailLength(float m) {
    // The search ends only for an m the formula can reach, from 4 to just under 4.8. For m = 4.2 a
    // draw of 4096 fits: 4096 * 6.103288e-05 * 0.2 is about 0.05, and 1.05 * 4 = 4.2.
    for (unsigned seed = 1;; ++seed) {
        Base::srand(seed);
        const float drawn = (1.0f + float(Base::rand() % 16384) * 6.103288e-05f * 0.2f) * 4.0f;
        if (std::fabs(drawn - m) < 0.005f) {
            // Testing the seed used up its first draw, so seeding again hands that same draw to
            // the code under test.
            Base::srand(seed);
            return seed;
        }
    }
}

GraphNode& nodeAt(RoadGraph& graph, float x, float z) {
    // Tests keep these references while more nodes are added, so the container must not move its
    // elements.
    GraphNode& node = graph.nodes.emplace_front();
    node.x = x;
    node.z = z;
    return node;
}

TEST(RoadGraph, LongSegmentsGetDetailNodesOfTheDrawnLength) {
    struct Case {
        float length, m;
        int32_t details;
        bool logged;
    };
    // The count is the whole number of drawn lengths in the segment less one, and at least 0: 13 /
    // 4.2 gives 3, so 2 details; 8 / 4.5 gives 1, so none. Both 3 and 3.9 are shorter than the
    // drawn 4.4, yet only 3 is logged.
    const std::vector<Case> cases = {
        {10, 4.2f, 1, false}, {8, 4.5f, 0, false}, {3, 4.4f, 0, true}, {3.9f, 4.4f, 0, false},
        {13, 4.2f, 2, false},
    };
    for (const Case& c : cases) {
        RoadGraph graph;
        GraphNode& start = nodeAt(graph, 0, 0);
        GraphNode& end = nodeAt(graph, 0, c.length);
        start.speedFactor = 0.8f;
        end.speedFactor = 1.2f;
        start.turns.push_back({nullptr, &end});
        // Nothing may draw a random number between this and Subdivide, or the length would no
        // longer be c.m.
        seedForDetailLength(c.m);
        testing::internal::CaptureStderr();
        Traffic::DetailGraph::Subdivide(graph, start);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("DetailGraph found rib, with length less, than measure.") !=
                      std::string::npos,
                  c.logged)
            << c.length;
        ASSERT_EQ(graph.nodes.size(), size_t(2 + c.details)) << c.length;
        // The chain runs start, the details in order, end; each turn from the node before.
        const GraphNode* previous = &start;
        const GraphNode* node = start.turns[0].to;
        for (int32_t i = 1; i <= c.details; ++i) {
            // Details are spread evenly, not set a drawn length apart: 13 m with two details puts
            // them at about 4.33 and 8.67 m, with speed factors of about 0.933 and 1.067.
            const float fraction = float(i) / float(c.details + 1);
            EXPECT_EQ(node->axis, nullptr);
            EXPECT_NEAR(node->z, c.length * fraction, 1e-4f);
            EXPECT_NEAR(node->speedFactor, 0.8f + 0.4f * fraction, 1e-5f);
            EXPECT_EQ(node->segFrom, &start);
            EXPECT_EQ(node->segTo, &end);
            EXPECT_NEAR(node->segFraction, fraction, 1e-6f);
            ASSERT_EQ(node->turns.size(), 1u);
            EXPECT_EQ(node->turns[0].from, previous);
            previous = node;
            node = node->turns[0].to;
        }
        // With no details the loop is skipped, and this checks that the start still leads straight
        // to the end.
        EXPECT_EQ(node, &end) << c.length;
    }
}

TEST(RoadGraph, TurnsToOneNodeShareOneChain) {
    RoadGraph graph;
    GraphNode& before = nodeAt(graph, -5, 0);
    GraphNode& other = nodeAt(graph, 0, -5);
    GraphNode& start = nodeAt(graph, 0, 0);
    GraphNode& end = nodeAt(graph, 0, 10);
    GraphNode& after = nodeAt(graph, 0, 15);
    start.turns = {{&before, &end}, {&other, &end}};
    end.turns = {{&start, &after}};
    seedForDetailLength(4.2f);
    Traffic::DetailGraph::Subdivide(graph, start);
    // Five nodes plus one shared detail; a chain for each turn would make seven.
    ASSERT_EQ(graph.nodes.size(), 6u);
    GraphNode* middle = start.turns[0].to;
    EXPECT_EQ(start.turns[1].to, middle);
    EXPECT_EQ(start.turns[0].from, &before);
    EXPECT_EQ(start.turns[1].from, &other);
    ASSERT_EQ(middle->turns.size(), 1u);
    EXPECT_EQ(middle->turns[0].to, &end);
    EXPECT_EQ(end.turns[0].from, middle);  // the far node now arrives from the chain
}

// Axes 1 - 2 - 3 - 4 along z, 10 m apart, with a car's way through all of them.
void straightRoad(Structure& structure) {
    placeAxes(structure, {{0, 0}, {0, 10}, {0, 20}, {0, 30}});
    // The arguments are the axis arrived from, the one passed through and the one led on to, so
    // the turn belongs to the middle axis.
    structure.AddConnection(1, 2, 3);
    structure.AddConnection(2, 3, 4);
    structure.SetupAxisReferences();
    structure.BindReferences();
}

TEST(RoadGraph, ANodePerAxisWithTheTurnsOfItsConnections) {
    Structure structure;
    straightRoad(structure);
    // Set before Build, so that the comparison of lowered below meets a true value.
    structure.axes.at(3).lowered = true;
    Base::srand(3);
    RoadGraph graph;
    graph.Build(structure);
    int32_t axisNodes = 0;
    for (const GraphNode& node : graph.nodes) {
        EXPECT_GE(node.speedFactor, 0.75f);
        EXPECT_LT(node.speedFactor, 1.25f);
        EXPECT_TRUE(node.open);
        if (!node.axis) continue;
        ++axisNodes;
        EXPECT_EQ(node.axis->node, &node);
        EXPECT_EQ(node.x, node.axis->x);
        EXPECT_EQ(node.z, node.axis->y);
        EXPECT_EQ(node.lowered, node.axis->lowered);
        // Nodes that stand for an axis lie on no segment, which a fraction of -1 marks.
        EXPECT_EQ(node.segFraction, -1.0f);
    }
    EXPECT_EQ(axisNodes, 4);
    EXPECT_EQ(graph.nodes.back().axis, &structure.axes.at(1));  // new nodes go to the front
    // Axis 2's one turn arrives from axis 1 and leads on towards axis 3 (through a detail node
    // when the drawn length cuts the 10 m).
    const GraphNode& second = *structure.axes.at(2).node;
    ASSERT_EQ(second.turns.size(), 1u);
    EXPECT_EQ(second.turns[0].from, structure.axes.at(1).node);
    const GraphNode* onward = second.turns[0].to;
    if (!onward->axis) onward = onward->turns[0].to;
    EXPECT_EQ(onward, structure.axes.at(3).node);
    // Axis 1 is only arrived from and no connection passes through it, so it has no turn.
    EXPECT_TRUE(structure.axes.at(1).node->turns.empty());

    // The first Build left each axis pointing at its node, so the same structure cannot be built
    // from twice.
    EXPECT_EQ(failureOf([&] { graph.Build(structure); }), "Axis already has node reference");
}

TEST(RoadGraph, NodesFollowTheirAxesKeepingTheirFractions) {
    Structure structure;
    straightRoad(structure);
    RoadGraph graph;
    graph.Build(structure);
    // Moves axis 3 from (0,20) to (6,28); a detail halfway between axes 2 and 3 would go from
    // (0,15) to (3,19).
    std::istringstream moved("count=1\n3 (6,28)\n");
    structure.SynchronizeFrom(moved);
    graph.SyncPositions();
    EXPECT_EQ(structure.axes.at(3).node->x, 6);
    EXPECT_EQ(structure.axes.at(3).node->z, 28);
    int32_t details = 0;
    for (const GraphNode& node : graph.nodes) {
        if (node.axis) continue;
        ++details;
        EXPECT_NEAR(node.x, node.segFrom->x + (node.segTo->x - node.segFrom->x) * node.segFraction,
                    1e-5f);
        EXPECT_NEAR(node.z, node.segFrom->z + (node.segTo->z - node.segFrom->z) * node.segFraction,
                    1e-5f);
    }
    // Without a detail node the loop above would have checked nothing and still passed.
    EXPECT_GT(details, 0);
}

TEST(RoadGraph, OccupancyIsSoughtWithinTheDepth) {
    RoadGraph graph;
    GraphNode& a = nodeAt(graph, 0, 0);
    GraphNode& b = nodeAt(graph, 0, 5);
    GraphNode& c = nodeAt(graph, 0, 10);
    a.turns = {{nullptr, &b}};
    b.turns = {{&a, &c}};
    // Only c is occupied. Depth counts the turns followed: 0 looks at the node itself, and from a
    // it takes 2 to reach c.
    c.count = 1;
    EXPECT_FALSE(RoadGraph::IsOccupiedWithin(nullptr, 5, true));
    EXPECT_FALSE(RoadGraph::IsOccupiedWithin(&a, 0, true));
    EXPECT_TRUE(RoadGraph::IsOccupiedWithin(&c, 0, true));
    EXPECT_FALSE(RoadGraph::IsOccupiedWithin(&a, 1, true));
    EXPECT_TRUE(RoadGraph::IsOccupiedWithin(&a, 2, true));
    // The false searches against the direction of travel, through the from of the turns; a's turn
    // has a null from, so the search ends there with depth to spare.
    EXPECT_FALSE(RoadGraph::IsOccupiedWithin(&b, 3, false));  // behind b lies only a
}

}  // namespace
