#pragma once

#include "core/base/Vector2.h"
#include "traffic/Structure.h"

#include <cstdint>
#include <map>
#include <vector>

namespace Traffic {

// The state of one network build: the id of the last axis made and the definitions, keyed from
// 1 in the order made, that move into the structure when the build ends.
struct CityNetworkBuild {
    explicit CityNetworkBuild(Structure& target) : structure(target) {}

    Structure& structure;
    int32_t counter = 0;
    std::map<int32_t, Spawner> spawners;
    std::map<int32_t, Terminator> terminators;
    std::map<int32_t, Semaphor> signals;
};

// The axis builders: each gives its new axes the ids after the counter, in the order made, and
// throws "<name> failed: <reason>". Counts run from 2 to maxAxesPerBuilder.
inline constexpr int32_t maxAxesPerBuilder = 100;

// One axis at a given position.
void PlaceAxis(CityNetworkBuild& build, const Vector2& position);
// n axes evenly from a to b, both ends included.
void MultiAxis(CityNetworkBuild& build, const Vector2& a, const Vector2& b, int32_t n);
// rows x cols axes, row by row, between the ends of the first row (p00, p0n) and of the last
// (pm0, pmn).
void GridAxis(CityNetworkBuild& build, const Vector2& p00, const Vector2& p0n, const Vector2& pm0,
              const Vector2& pmn, int32_t cols, int32_t rows);
// n axes evenly on a cross line through the centre, angle in degrees, n x width / 2 long.
void ChordAxis(CityNetworkBuild& build, const Vector2& centre, float angle, float width, int32_t n);
// 16 axes on a 4 x 4 grid of half-sizes a and b, turned by -88 degrees.
void ChordAxis2D(CityNetworkBuild& build, const Vector2& centre, float a, float b);
// One axis at the fraction t from axis idA to axis idB.
void SplitAxis(CityNetworkBuild& build, int32_t idA, int32_t idB, float t);

// The connections that let a car drive the whole path; 3 or more axes.
void AddPath(Structure& structure, const std::vector<int32_t>& path);

// Moves the definitions into the structure and runs the finishing passes.
void FinishCityNetwork(CityNetworkBuild& build);

}  // namespace Traffic
