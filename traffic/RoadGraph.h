#pragma once

#include <cstdint>
#include <list>
#include <vector>

namespace Traffic {

struct Axis;
class Structure;
struct GraphNode;

// A way on from a node: arriving from one node (none allowed), going on to another.
struct GraphTurn {
    GraphNode* from = nullptr;
    GraphNode* to = nullptr;
};

// A node of the drivable graph: one per axis of the network, and detail nodes that cut long
// segments into pieces of about 4 m.
struct GraphNode {
    std::vector<GraphTurn> turns;
    Axis* axis = nullptr;  // none for a detail node
    bool lowered = false;
    int32_t count = 0;  // agents on the node
    bool open = true;
    float x = 0, z = 0;
    float speedFactor = 1.0f;
    // A detail node's segment and its place on it; none and -1 for an axis node.
    GraphNode* segFrom = nullptr;
    GraphNode* segTo = nullptr;
    float segFraction = -1.0f;
};

// The road network in the form the agents drive it. Turns point at nodes, so the nodes stay in
// place: new ones go to the front of the list.
struct RoadGraph {
    RoadGraph() = default;
    RoadGraph(const RoadGraph&) = delete;
    RoadGraph& operator=(const RoadGraph&) = delete;

    // A node per axis with its turns from the axis's connections, random speed factors, then
    // detail nodes on the long segments. Draws from Base::rand.
    void Build(Structure& structure);
    // Axis nodes take their axes' positions, then detail nodes their places on their segments.
    void SyncPositions();
    // Whether an agent is on the node or on one reachable within depth turns.
    static bool IsOccupiedWithin(const GraphNode* node, int32_t depth, bool forward);

    std::list<GraphNode> nodes;
    float measure = 4.0f;
};

namespace DetailGraph {
// Cuts each segment leaving the node into pieces of one length drawn per call, between 1 and
// 1.2 times the measure; turns of the node that lead to the same node share one chain.
void Subdivide(RoadGraph& graph, GraphNode& node);
}  // namespace DetailGraph

}  // namespace Traffic
