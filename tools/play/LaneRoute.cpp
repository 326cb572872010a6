/*
 * Runs Dijkstra's search over the road graph, with distance in the ground plane as the cost. Its
 * states are pairs of a node and the node before it, not single nodes, because the turns open at a
 * node depend on the way in. The search is seeded with the lane pieces just ahead of the car, and
 * the first state popped within reach of the target gives the route.
 */
#include "tools/play/LaneRoute.h"

#include "traffic/RoadGraph.h"

#include <algorithm>
#include <functional>
#include <map>
#include <queue>
#include <utility>

using Traffic::GraphNode;

namespace {

Vector2 at(const GraphNode* node) {
    return {node->x, node->z};
}

}  // namespace

std::vector<Vector2> laneRoute(const Traffic::RoadGraph& graph, const Vector2& start,
                               const Vector2& heading, const Vector2& target, float reach,
                               const Vector2& avoid) {
    constexpr float clearance = 4;
    const bool toAvoided = (target - avoid).length() < clearance;

    // A step of the search: a node and the node it was reached from, which decides the turns on.
    using Step = std::pair<const GraphNode*, const GraphNode*>;
    // The least cost found so far, which may still fall while the step waits in the queue.
    std::map<Step, float> known;
    std::map<Step, Step> cameFrom;
    using Queued = std::pair<float, Step>;
    std::priority_queue<Queued, std::vector<Queued>, std::greater<>> open;
    // The first steps: lane pieces that run near the car, ahead of it and its way.
    constexpr float nearCar = 8;
    for (const GraphNode& node : graph.nodes)
        for (const Traffic::GraphTurn& turn : node.turns) {
            if (!turn.from || (at(&node) - start).length() > nearCar) continue;
            const Vector2 along = at(&node) - at(turn.from);
            // Keeps pieces that point within about 26 degrees of the heading (cosine 0.9), which
            // rules out oncoming and crossing lanes.
            if (along.dot(heading) < 0.9f * along.length()) continue;
            if ((at(&node) - start).dot(heading) < 2) continue;
            const Step first{&node, turn.from};
            const float cost = (at(&node) - start).length();
            if (known.count(first) && known[first] <= cost) continue;
            known[first] = cost;
            open.push({cost, first});
        }
    while (!open.empty()) {
        const auto [cost, step] = open.top();
        open.pop();
        // A lowered cost leaves the old entry queued: a step queued at 30 and then at 25 is
        // expanded at 25, and the 30 is dropped here.
        if (cost > known[step]) continue;
        const auto [node, from] = step;
        const bool arrived = (at(node) - target).length() < reach;
        if (!arrived && !toAvoided && (at(node) - avoid).length() < clearance) continue;
        if (arrived) {
            std::vector<Vector2> route;
            // First steps have no entry in cameFrom, which ends the walk back; the points come out
            // last to first, hence the reverse.
            for (Step back = step;; back = cameFrom.at(back)) {
                route.push_back(at(back.first));
                if (!cameFrom.count(back)) break;
            }
            std::reverse(route.begin(), route.end());
            return route;
        }
        for (const Traffic::GraphTurn& turn : node->turns) {
            if (turn.from != from || !turn.to) continue;
            const Step next{turn.to, node};
            const float total = cost + (at(turn.to) - at(node)).length();
            if (known.count(next) && known[next] <= total) continue;
            known[next] = total;
            cameFrom[next] = step;
            open.push({total, next});
        }
    }
    return {};
}
