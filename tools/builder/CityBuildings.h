#pragma once

#include "builder/CityPlan.h"

#include <cstdint>
#include <vector>

namespace Builder {

// A value in [0, 1) fixed by the three numbers: the plan varies with it, the same in every build.
float planVariation(uint32_t a, uint32_t b, uint32_t c);

// Buildings along the edges of a block's lot around an open courtyard, count of them (2 to 8):
// a row on the south and north edges always, rows on the west and east edges between those as
// the count allows, at most two buildings to a row, with passages between them. Their heights,
// 6 to 60 m in whole floors, and depths vary with the seed.
std::vector<CityBuilding> edgeBuildings(const GroundRect& lot, int32_t count, uint32_t seed);

// A wall of buildings over a run of ground, cut along its length into buildings 30 to 50 m long
// and 12 to 33 m high that touch, so that it has no gap.
std::vector<CityBuilding> wallBuildings(const GroundRect& run, uint32_t seed);

}  // namespace Builder
