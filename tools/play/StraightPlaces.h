#pragma once

#include "builder/CityPlan.h"

#include <algorithm>
#include <cmath>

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
