#pragma once

#include "core/base/Vector2.h"

#include <vector>

namespace Traffic {
struct RoadGraph;
}

// The shortest way along the traffic's lanes from a car at start heading along heading (a unit
// vector on the ground plane) to a lane point within reach of the target, by the lanes' own
// turns: the ground-plane points of its nodes. It keeps clear of the point to avoid on the way
// (the garage's entrance, which would end the drive), unless the target is there. Empty when no
// lane leads there.
std::vector<Vector2> laneRoute(const Traffic::RoadGraph& graph, const Vector2& start,
                               const Vector2& heading, const Vector2& target, float reach,
                               const Vector2& avoid);
