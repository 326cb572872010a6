/*
 * Turns the axis network into the graph of nodes and turns that agents drive. Build makes one node
 * per axis, reads the turns from the axes' connections, and then has DetailGraph::Subdivide cut
 * the long segments. Structure::SetupAxisReferences must have filled the axes' connection lists
 * before that, or the nodes get no turns. SyncPositions later carries moved axes over to the nodes
 * without building again.
 */
#include "traffic/RoadGraph.h"

#include "core/base/Errors.h"
#include "traffic/Structure.h"
#include "traffic/TrafficRandom.h"

#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace Traffic {

namespace {

// The record a reference names, bound first when it is not yet; null for id 0.
template <class T, class Map>
T* boundItem(Ref<T>& reference, Map& map) {
    if (!reference.item) reference.Bind(map);
    return reference.item;
}

}  // namespace

void RoadGraph::Build(Structure& structure) {
    nodes.clear();
    measure = 4.0f;
    for (auto& [id, axis] : structure.axes) {
        // An axis that still points at a node of an earlier build stops this one, so those
        // pointers must be null before Build runs again.
        if (axis.node) throw Base::Errors::Simple("Axis already has node reference");
        GraphNode& node = nodes.emplace_front();
        node.x = axis.x;
        node.z = axis.y;
        node.axis = &axis;
        node.lowered = axis.lowered;
        axis.node = &node;
    }
    for (GraphNode& node : nodes) {
        for (Connection* connection : node.axis->connections) {
            Chord* in = boundItem(connection->in, structure.chords);
            Chord* out = boundItem(connection->out, structure.chords);
            // The node is the middle of the move: the way comes from the start of the in chord and
            // goes on to the end of the out chord. A missing chord leaves that side null, as at a
            // spawner or terminator.
            GraphNode* from = in ? boundItem(in->from, structure.axes)->node : nullptr;
            GraphNode* to = out ? boundItem(out->to, structure.axes)->node : nullptr;
            if (!from && !to)
                throw Base::Errors::Simple("null-linked connection fount at axis# " +
                                           std::to_string(node.axis->id));
            node.turns.push_back({from, to});
        }
    }
    // Factors run from 0.75 to 1.25 and are drawn before the cutting, because detail nodes blend
    // those of their segment's two ends.
    for (GraphNode& node : nodes) node.speedFactor = 0.75f + rand01() * 0.5f;
    // Fixes the work to the axis nodes, so the detail nodes added during the loop are not cut
    // again.
    std::vector<GraphNode*> snapshot;
    for (GraphNode& node : nodes) snapshot.push_back(&node);
    for (GraphNode* node : snapshot) DetailGraph::Subdivide(*this, *node);
}

void RoadGraph::SyncPositions() {
    for (GraphNode& node : nodes) {
        if (!node.axis) continue;
        node.x = node.axis->x;
        node.z = node.axis->y;
    }
    // A second pass, since a detail node's place is worked out from axis nodes that must have
    // moved already.
    for (GraphNode& node : nodes) {
        if (node.axis) continue;
        node.x = node.segFrom->x + (node.segTo->x - node.segFrom->x) * node.segFraction;
        node.z = node.segFrom->z + (node.segTo->z - node.segFrom->z) * node.segFraction;
    }
}

bool RoadGraph::IsOccupiedWithin(const GraphNode* node, int32_t depth, bool forward) {
    if (!node) return false;
    if (node->count > 0) return true;
    if (depth == 0) return false;
    // Depth 0 looks at the node alone, depth 1 also at its direct neighbours. The falling depth
    // also ends the search on a ring of nodes.
    for (const GraphTurn& turn : node->turns)
        if (IsOccupiedWithin(forward ? turn.to : turn.from, depth - 1, forward)) return true;
    return false;
}

void DetailGraph::Subdivide(RoadGraph& graph, GraphNode& node) {
    const float m = (1.0f + rand01() * 0.2f) * graph.measure;
    std::map<std::pair<const GraphNode*, int32_t>, GraphNode*> made;
    for (GraphTurn& turn : node.turns) {
        GraphNode* const target = turn.to;
        if (!target) continue;
        const float length = std::hypot(target->x - node.x, target->z - node.z);
        // Rounding down makes the pieces at least m long: 20 m with m = 4.5 gives n = 4, so pieces
        // of 5 m and detail nodes at 0.75, 0.5 and 0.25. With n = 1 the segment stays whole.
        const int32_t n = int32_t(std::floor(length / m));
        if (n < 1) {
            if (length / graph.measure < 0.95f)
                Base::writeDiagnostic("DetailGraph found rib, with length less, than measure.");
            continue;
        }
        const bool bothLowered = node.lowered && target->lowered;
        // Goes from the far end back, so turn.to is the next node onward when a detail node is
        // made.
        for (int32_t i = n - 1; i >= 1; --i) {
            GraphNode*& detail = made[{target, i}];
            if (!detail) {
                const float fraction = float(i) / float(n);
                detail = &graph.nodes.emplace_front();
                detail->x = node.x + (target->x - node.x) * fraction;
                detail->z = node.z + (target->z - node.z) * fraction;
                detail->speedFactor =
                    (1 - fraction) * node.speedFactor + fraction * target->speedFactor;
                detail->lowered = bothLowered;
                detail->segFrom = &node;
                detail->segTo = target;
                detail->segFraction = fraction;
                detail->turns.push_back({&node, turn.to});
            }
            // The node ahead must now expect arrivals from the detail node. Left naming the
            // segment's start, its turns would no longer match the node an agent comes from.
            for (GraphTurn& onward : detail->turns.front().to->turns)
                if (onward.from == &node) onward.from = detail;
            turn.to = detail;
        }
    }
}

}  // namespace Traffic
