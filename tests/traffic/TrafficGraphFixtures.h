#pragma once

#include "car/CarCamera.h"
#include "core/base/Random.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficSharedState.h"

#include <gtest/gtest.h>

#include <vector>

// A node of a hand-built graph.
inline Traffic::GraphNode& addNode(Traffic::RoadGraph& graph, float x, float z) {
    Traffic::GraphNode& node = graph.nodes.emplace_back();
    node.x = x;
    node.z = z;
    return node;
}

// One-way road through the points: each node's single turn leads from the one before to the one
// after; the last node has no way on.
inline std::vector<Traffic::GraphNode*> addRoad(Traffic::RoadGraph& graph,
                                                const std::vector<Vector3>& points) {
    std::vector<Traffic::GraphNode*> road;
    for (const Vector3& point : points) road.push_back(&addNode(graph, point.x, point.z));
    for (size_t i = 0; i + 1 < road.size(); ++i)
        road[i]->turns.push_back({i == 0 ? nullptr : road[i - 1], road[i + 1]});
    return road;
}

// n points from start, step apart.
inline std::vector<Vector3> pointsAlong(const Vector3& start, const Vector3& step, int32_t n) {
    std::vector<Vector3> points;
    for (int32_t i = 0; i < n; ++i) points.push_back(start + step * float(i));
    return points;
}

// A camera at the position looking along the direction, as "glob\Camera" for the traffic.
inline void placeTrafficCamera(const Vector3& position, const Vector3& direction) {
    Base::RCRef<CarCamera> camera(new CarCamera);
    const Vector3 forward = direction.normalized();
    const auto setRow = [&](int32_t row, const Vector3& v) {
        camera->matrix.m[row][0] = v.x;
        camera->matrix.m[row][1] = v.y;
        camera->matrix.m[row][2] = v.z;
    };
    setRow(2, forward);
    setRow(3, position);
    TrafficSharedState::instance().camera = camera;
}

// The traffic's shared state afresh, the draws seeded, the player far away.
class TrafficStateTest : public testing::Test {
protected:
    TrafficStateTest() {
        TrafficSharedState::reset();
        TrafficSharedState::instance().centreX = 10000;
        Base::srand(7);
    }
    ~TrafficStateTest() override { TrafficSharedState::reset(); }
};
