#include "traffic/JunctionGates.h"

#include "core/base/GroundPlane.h"
#include "traffic/RoadGraph.h"
#include "traffic/TrafficAgent.h"
#include "traffic/TrafficSharedState.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Traffic {

namespace {

// A way through a junction has at most this many nodes, and so has the room after it; a longer
// chain is a lane.
constexpr size_t longestMove = 16;
// Ways whose middle lines come nearer than this cross: two cars' widths and the swing of a
// car's corners in a turn. The lanes of one street lie 6 m apart.
constexpr float crossingDistance = 3.5f;
// The ways are looked at in points this far apart.
constexpr float sampleStep = 0.5f;
// How much of the lane after the exit must be free of standing cars for a car to go in: a long
// car's length and a little.
constexpr float exitRoom = 12;
// The player's car this near the lane after the exit stands in it.
constexpr float exitLaneHalfWidth = 3;
// Slower than this a car stands in the way of one that would follow it.
constexpr float freeSpeed = 2;
// A car let in that stands before it has gone this far past the entry lets go of its move: it
// still waits behind the stop line.
constexpr float stillOutside = 1;
// A car nearer the entry than this still stands where the ways of its approach part: a long
// car's length.
constexpr float forkClearance = 8;

using NodeSet = std::set<const GraphNode*>;

std::vector<GraphNode*> successors(const GraphNode& node) {
    std::vector<GraphNode*> found;
    for (const GraphTurn& turn : node.turns)
        if (turn.to && std::find(found.begin(), found.end(), turn.to) == found.end())
            found.push_back(turn.to);
    return found;
}

Vector2 place(const GraphNode& node) {
    return {node.x, node.z};
}

// A move's way from its entry on, in points sampleStep apart, and the box around them.
struct SampledWay {
    explicit SampledWay(const JunctionMove& move) : points{place(*move.entry)} {
        for (const GraphNode* node : move.nodes) {
            const Vector2 from = points.back(), to = place(*node);
            const float length = (to - from).length();
            for (float along = sampleStep; along < length; along += sampleStep)
                points.push_back(from + (to - from) * (along / length));
            points.push_back(to);
        }
        low = high = points.front();
        for (const Vector2& point : points) {
            low = {std::min(low.x, point.x), std::min(low.y, point.y)};
            high = {std::max(high.x, point.x), std::max(high.y, point.y)};
        }
    }

    // Whether the other way comes nearer than distance.
    bool Near(const SampledWay& other, float distance) const {
        if (other.low.x - high.x > distance || low.x - other.high.x > distance ||
            other.low.y - high.y > distance || low.y - other.high.y > distance)
            return false;
        for (size_t i = 1; i < other.points.size(); ++i) {
            const Vector2 from = other.points[i - 1], to = other.points[i];
            const float length = (to - from).length();
            if (length <= 0) continue;
            for (const Vector2& point : points)
                if (pointSegmentDistance2(point, from, to, length) < distance) return true;
        }
        return false;
    }

    std::vector<Vector2> points;
    Vector2 low, high;
};

}  // namespace

void JunctionGates::Clear() {
    moves_.clear();
    byEntry_.clear();
    byNode_.clear();
    slowest_.clear();
}

void JunctionGates::Build(RoadGraph& graph) {
    Clear();
    std::map<const GraphNode*, NodeSet> predecessors;
    for (const GraphNode& node : graph.nodes)
        for (const GraphTurn& turn : node.turns)
            if (turn.to) predecessors[turn.to].insert(&node);
    const auto joins = [&predecessors](const GraphNode* node) {
        return predecessors[node].size() >= 2;
    };

    for (GraphNode& node : graph.nodes) {
        const std::vector<GraphNode*> ways = successors(node);
        if (ways.size() < 2) continue;
        for (GraphNode* first : ways) {
            JunctionMove move;
            move.entry = &node;
            for (GraphNode* at = first; at && move.nodes.size() < longestMove;) {
                move.nodes.push_back(at);
                if (joins(at)) break;
                const std::vector<GraphNode*> on = successors(*at);
                at = on.size() == 1 ? on.front() : nullptr;
            }
            if (!joins(move.exit())) continue;
            for (GraphNode* at = move.exit(); at && move.exitLane.size() < longestMove;) {
                move.exitLane.push_back(at);
                const std::vector<GraphNode*> on = successors(*at);
                at = on.size() == 1 ? on.front() : nullptr;
                if (at && (place(*at) - place(*move.exit())).length() > exitRoom) break;
            }
            JunctionMove& added = moves_.emplace_back(std::move(move));
            byEntry_[{added.entry, first}] = &added;
            for (size_t i = 0; i + 1 < added.nodes.size(); ++i) byNode_[added.nodes[i]] = &added;
        }
    }

    std::vector<SampledWay> ways;
    for (const JunctionMove& move : moves_) ways.emplace_back(move);
    auto way = ways.begin();
    for (JunctionMove& move : moves_) {
        auto otherWay = ways.begin();
        for (const JunctionMove& other : moves_) {
            if (&other != &move && other.entry == move.entry)
                move.siblings.push_back(&other);
            else if (&other != &move && way->Near(*otherWay, crossingDistance))
                move.crossing.push_back(&other);
            ++otherWay;
        }
        ++way;
    }
}

JunctionMove* JunctionGates::MoveOf(const TrafficAgent& agent) const {
    const AgentPath& path = agent.path;
    if (!path.cur) return nullptr;
    if (const auto on = byNode_.find(path.cur); on != byNode_.end()) return on->second;
    if (const auto leaving = byNode_.find(path.prev);
        path.prev && leaving != byNode_.end() && leaving->second->exit() == path.cur)
        return leaving->second;
    JunctionMove* ahead = MoveAhead(agent);
    return ahead && agent.throughJunction == ahead ? ahead : nullptr;
}

JunctionMove* JunctionGates::MoveAhead(const TrafficAgent& agent) const {
    const AgentPath& path = agent.path;
    if (const auto at = byEntry_.find({path.cur, path.next}); path.cur && at != byEntry_.end())
        return at->second;
    if (const auto towards = byEntry_.find({path.next, path.after});
        path.next && towards != byEntry_.end())
        return towards->second;
    return nullptr;
}

void JunctionGates::Gather(std::list<TrafficAgent>& agents) {
    for (JunctionMove& move : moves_) move.inside.clear();
    slowest_.clear();
    for (TrafficAgent& agent : agents) {
        JunctionMove* move = MoveOf(agent);
        agent.throughJunction = move;
        if (move) move->inside.push_back(&agent);
        if (!agent.path.cur) continue;
        const auto [slowest, first] = slowest_.emplace(agent.path.cur, agent.speed);
        if (!first) slowest->second = std::min(slowest->second, agent.speed);
    }
}

bool JunctionGates::ExitBlocked(const JunctionMove& move, const TrafficAgent& agent) const {
    for (const TrafficAgent* ahead : move.inside)
        if (ahead != &agent && ahead->speed < freeSpeed) return true;
    for (const GraphNode* node : move.exitLane)
        if (const auto on = slowest_.find(node); on != slowest_.end() && on->second < freeSpeed)
            return true;
    // The player's car may stand there: the agents see it only once it is ahead in their lane.
    const TrafficSharedState& shared = TrafficSharedState::instance();
    const Vector2 player{shared.centreX, shared.centreZ};
    for (size_t i = 1; i < move.exitLane.size(); ++i) {
        const Vector2 from = place(*move.exitLane[i - 1]), to = place(*move.exitLane[i]);
        const float length = (to - from).length();
        if (length > 0 && pointSegmentDistance2(player, from, to, length) < exitLaneHalfWidth)
            return true;
    }
    return false;
}

bool JunctionGates::HeldFromOutside(const JunctionMove& move, const TrafficAgent& agent) const {
    const auto claims = [](const TrafficAgent& car, const GraphNode* node) {
        return int32_t(car.occupancy.cur == node) + int32_t(car.occupancy.next == node);
    };
    for (const GraphNode* node : move.nodes) {
        int32_t others = node->count - claims(agent, node);
        for (const TrafficAgent* inside : move.inside) others -= claims(*inside, node);
        if (others > 0) return true;
    }
    return false;
}

bool JunctionGates::WayClear(const JunctionMove& move, const TrafficAgent& agent) const {
    for (const JunctionMove* other : move.crossing)
        if (!other->inside.empty()) return false;
    if (HeldFromOutside(move, agent)) return false;
    const GraphNode& entry = *move.entry;
    for (const JunctionMove* other : move.siblings)
        for (const TrafficAgent* car : other->inside)
            if (std::hypot(car->splineX - entry.x, car->splineZ - entry.z) < forkClearance)
                return false;
    return !ExitBlocked(move, agent);
}

bool JunctionGates::MayEnter(TrafficAgent& agent) {
    JunctionMove* ahead = MoveAhead(agent);
    if (!ahead || agent.throughJunction == ahead) return true;
    JunctionMove& move = *ahead;
    if (!WayClear(move, agent)) return false;
    Forget(agent);
    agent.throughJunction = &move;
    move.inside.push_back(&agent);
    return true;
}

void JunctionGates::HoldBack(TrafficAgent& agent) {
    const JunctionMove* move = agent.throughJunction;
    const AgentPath& path = agent.path;
    if (!move || !path.next) return;
    if (path.next == move->entry) return Forget(agent);
    if (path.cur != move->entry) return;
    const float length = std::hypot(path.next->x - path.cur->x, path.next->z - path.cur->z);
    if (path.t * length < stillOutside) Forget(agent);
}

void JunctionGates::Forget(TrafficAgent& agent) {
    if (JunctionMove* move = agent.throughJunction) {
        auto& inside = move->inside;
        inside.erase(std::remove(inside.begin(), inside.end(), &agent), inside.end());
    }
    agent.throughJunction = nullptr;
}

}  // namespace Traffic
