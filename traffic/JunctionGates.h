#pragma once

#include <list>
#include <map>
#include <utility>
#include <vector>

namespace Traffic {

struct GraphNode;
struct RoadGraph;
struct TrafficAgent;

// One way through a junction: from the node where the ways of an approach part, along its own
// nodes, to the node where it joins the lane it leaves by.
struct JunctionMove {
    GraphNode* entry = nullptr;
    std::vector<GraphNode*> nodes;     // after the entry; the exit node last
    std::vector<GraphNode*> exitLane;  // the first metres of the lane after the exit node
    // The moves of other approaches whose ways come so near this one's that two cars on them
    // would touch.
    std::vector<const JunctionMove*> crossing;
    // The other moves from the same entry: their cars are in the way until they are past the fork.
    std::vector<const JunctionMove*> siblings;
    // The agents in it, or let in at its entry, this step.
    std::vector<const TrafficAgent*> inside;

    GraphNode* exit() const { return nodes.back(); }
};

// Agents keep apart along their lanes by counting cars on nodes; inside a junction the ways
// cross without sharing a node. So an agent at the entry of a junction goes in only when no car
// is on a way that crosses its own and the lane it leaves by has room, and does not stop in
// another car's way inside.
class JunctionGates {
public:
    // The junction moves of the graph and which of them cross, from the nodes' places.
    void Build(RoadGraph& graph);
    void Clear();
    // Where the agents stand as a step begins: each in the move it drives or was let into.
    void Gather(std::list<TrafficAgent>& agents);
    // Whether the agent may drive on: towards or at the entry of a junction move, only when the
    // way is clear; an agent let in holds its move until it has left it.
    bool MayEnter(TrafficAgent& agent);
    // The agent stands this step: it lets go of a move it has not yet gone into.
    void HoldBack(TrafficAgent& agent);
    // The agent goes from the traffic.
    void Forget(TrafficAgent& agent);

    const std::list<JunctionMove>& moves() const { return moves_; }

private:
    // The move the agent drives at its place on the path, or waits at the entry of, holding it.
    JunctionMove* MoveOf(const TrafficAgent& agent) const;
    // The move whose entry the agent drives towards or stands at.
    JunctionMove* MoveAhead(const TrafficAgent& agent) const;
    bool WayClear(const JunctionMove& move, const TrafficAgent& agent) const;
    // Whether a car in no move here counts itself on a node of this one: a car that stopped just
    // past its own entry still holds the node ahead of it, and a car let in would stand inside
    // waiting for that node while the other waits for the junction.
    bool HeldFromOutside(const JunctionMove& move, const TrafficAgent& agent) const;
    bool ExitBlocked(const JunctionMove& move, const TrafficAgent& agent) const;

    std::list<JunctionMove> moves_;
    std::map<std::pair<const GraphNode*, const GraphNode*>, JunctionMove*> byEntry_;
    std::map<const GraphNode*, JunctionMove*> byNode_;  // a move's own nodes, its exit not
    // The slowest agent on each node as the step began, m/s.
    std::map<const GraphNode*, float> slowest_;
};

}  // namespace Traffic
