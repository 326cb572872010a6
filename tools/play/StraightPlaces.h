#pragma once

#include "builder/CityPlan.h"
#include "builder/SampleObjects.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Places in the city plan for straight runs along x.

// The street along x with the lowest z: the south ring in the sample plan.
inline const Builder::CityStreet& southmostStreet(const Builder::CityPlan& plan) {
    // Streets along x by their z; the others last.
    const auto z = [](const Builder::CityStreet& s) {
        return s.from.y == s.to.y ? s.from.y : 1e9f;
    };
    return *std::min_element(plan.streets.begin(), plan.streets.end(),
                             [&](const auto& a, const auto& b) { return z(a) < z(b); });
}

// The longest building front that stands on a pavement's inner edge and faces a
// street to its south: its west end on the wall line, and its length.
inline Vector2 longestSouthWall(const Builder::CityPlan& plan, float& length) {
    Vector2 best;
    length = 0;
    for (const Builder::CityBlock& block : plan.blocks) {
        const float pavementEdge = block.bounds.minZ + Builder::CityPlan::pavementWidth;
        if (!plan.onStreet({block.bounds.centre().x, block.bounds.minZ - 1})) continue;
        for (const Builder::CityBuilding& building : block.buildings) {
            const Builder::GroundRect& f = building.footprint;
            if (std::fabs(f.minZ - pavementEdge) > 0.01f || f.maxX - f.minX <= length) continue;
            length = f.maxX - f.minX;
            best = {f.minX, f.minZ};
        }
    }
    return best;
}

// The longest stretch of the line at z, between x = from and x = to, that no standing prop
// reaches within halfBand of the line: its west end's x, and its length.
inline float longestClearStretch(const Builder::CityPlan& plan, float z, float halfBand, float from,
                                 float to, float& length) {
    std::vector<std::pair<float, float>> blocked;  // x ranges of the props in the band
    for (const Builder::StandingPropBox& box : Builder::standingPropBoxes(plan)) {
        float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
        for (float cx : {box.low.x, box.high.x})
            for (float cz : {box.low.z, box.high.z}) {
                const Vector3 corner =
                    Vector3{cx, 0, cz} * box.placement.matrix + box.placement.translation;
                minX = std::min(minX, corner.x), maxX = std::max(maxX, corner.x);
                minZ = std::min(minZ, corner.z), maxZ = std::max(maxZ, corner.z);
            }
        if (maxZ > z - halfBand && minZ < z + halfBand && maxX > from && minX < to)
            blocked.push_back({minX, maxX});
    }
    std::sort(blocked.begin(), blocked.end());
    blocked.push_back({to, to});
    float west = from, bestWest = from;
    length = 0;
    for (const auto& [minX, maxX] : blocked) {
        if (minX - west > length) length = minX - west, bestWest = west;
        west = std::max(west, maxX);
    }
    return bestWest;
}
