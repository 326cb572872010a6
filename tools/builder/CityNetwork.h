#pragma once

#include "builder/CityRoads.h"
#include "traffic/TrafficLights.h"

#include <cstdint>
#include <vector>

namespace Builder {

// The traffic network of a plan's roads, as the traffic bubble's "res": every lane a run of
// axes on its middle line, at every junction a path for each move an approach allows, and at
// every four-way junction a light controller with a signal and a light per approach.
class CityNetwork {
public:
    explicit CityNetwork(const CityRoads& roads);

    // How far before its stop line a lane's last axis stands.
    static constexpr float approachBeforeStopLine = 1.5f;
    // How far behind the kerb a light stands on the pavement.
    static constexpr float lightBehindKerb = CityPlan::pavementWidth / 2;

    // The axis ids along each lane, from its exit mouth to its approach axis; by lane.
    std::vector<std::vector<int32_t>> laneAxes;
    std::vector<Traffic::TrafficLightRecord> lights;
    std::vector<uint8_t> bytes;
};

// A world ground point (x, z) in the light table's plane, and back.
Vector2 lightTablePoint(const Vector2& world);
Vector2 worldOfLightTablePoint(const Vector2& table);

}  // namespace Builder
