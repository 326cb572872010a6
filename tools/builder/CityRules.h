#pragma once

#include "builder/CityPlan.h"
#include "builder/CityRoads.h"
#include "formats/RuleSceneWriter.h"

#include <string>
#include <vector>

namespace Builder {

// The painted lines and signs of the plan's roads that the traffic rules are checked against:
// stop lines at four-way junctions, solid centre lines before every junction, borders along the
// kerbs, a 40 km/h zone over one district, and one forbidden left turn.
class CityRules {
public:
    // The district whose streets are the 40 km/h zone.
    static constexpr const char* slowDistrict = "tsentralny";
    // How far before a junction's mouth a stop line crosses its approach.
    static constexpr float stopLineBeforeMouth = 2;

    CityRules(const CityPlan& plan, const CityRoads& roads);

    // Writes <folder>/PC/scene.pddscene, which the game reads from disk, not from a pack.
    void write(const std::string& folder) const;

    Formats::RuleSceneDesc scene;
};

// The name of the stop line of an approach: the light controllers of the road network know
// their lines by it.
std::string stopLineName(const RoadJunction& junction, const RoadArm& arm);

// The lane from the garage's entrance, whose approach may not turn left.
const RoadLane& noLeftTurnLane(const CityRoads& roads);

}  // namespace Builder
