#pragma once

#include "builder/CityPlan.h"
#include "builder/SampleObjects.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// Places in the city plan for straight runs along x.

// A stretch of a line along x: its west end and its length. For a kerb, the side its road
// lies on: +1 when the road lies north of it (+z), -1 south.
struct Stretch {
    Vector2 west;
    float length = 0;
    float roadSide = 0;

    float eastX() const { return west.x + length; }
};

// The street along x with the lowest z: the south ring in the sample plan.
inline const Builder::CityStreet& southmostStreet(const Builder::CityPlan& plan) {
    // Streets along x by their z; the others last.
    const auto z = [](const Builder::CityStreet& s) {
        return s.from.y == s.to.y ? s.from.y : 1e9f;
    };
    return *std::min_element(plan.streets.begin(), plan.streets.end(),
                             [&](const auto& a, const auto& b) { return z(a) < z(b); });
}

inline void sortLongestFirst(std::vector<Stretch>& stretches) {
    std::stable_sort(stretches.begin(), stretches.end(),
                     [](const Stretch& a, const Stretch& b) { return a.length > b.length; });
}

// The building fronts that stand on a pavement's inner edge and face a street to their south,
// each on its wall line, longest first.
inline std::vector<Stretch> southWalls(const Builder::CityPlan& plan) {
    std::vector<Stretch> walls;
    for (const Builder::CityBlock& block : plan.blocks) {
        const float pavementEdge = block.bounds.minZ + Builder::CityPlan::pavementWidth;
        if (!plan.onStreet({block.bounds.centre().x, block.bounds.minZ - 1})) continue;
        for (const Builder::CityBuilding& building : block.buildings) {
            const Builder::GroundRect& f = building.footprint;
            if (std::fabs(f.minZ - pavementEdge) <= 0.01f)
                walls.push_back({{f.minX, f.minZ}, f.maxX - f.minX});
        }
    }
    sortLongestFirst(walls);
    return walls;
}

// The kerbs along x: each block's edge along x with a street along x beside it, as far as
// that street's surface reaches, longest first.
inline std::vector<Stretch> kerbsAlongX(const Builder::CityPlan& plan) {
    std::vector<Stretch> kerbs;
    for (const Builder::CityBlock& block : plan.blocks)
        for (const auto& [z, roadSide] : {std::pair{block.bounds.minZ, -1.0f},
                                          std::pair{block.bounds.maxZ, 1.0f}}) {
            const Vector2 road{block.bounds.centre().x, z + roadSide};
            for (const Builder::CityStreet& street : plan.streets) {
                const Builder::GroundRect surface = street.surface();
                if (street.from.y != street.to.y || !surface.contains(road)) continue;
                const float west = std::max(block.bounds.minX, surface.minX);
                const float east = std::min(block.bounds.maxX, surface.maxX);
                kerbs.push_back({{west, z}, east - west, roadSide});
                break;
            }
        }
    sortLongestFirst(kerbs);
    return kerbs;
}

// The longest stretch of the line at z, between x = from and x = to, that no standing prop (and
// with looseBlock no crate or barrel) and no forecourt reaches within halfBand of the line: its
// west end's x, and its length.
inline float longestClearStretch(const Builder::CityPlan& plan, float z, float halfBand, float from,
                                 float to, float& length, bool looseBlock = false) {
    std::vector<std::pair<float, float>> blocked;  // x ranges in the band
    const auto block = [&](const Builder::GroundRect& r) {
        if (r.maxZ > z - halfBand && r.minZ < z + halfBand && r.maxX > from && r.minX < to)
            blocked.push_back({r.minX, r.maxX});
    };
    for (const Builder::StandingPropBox& box : Builder::standingPropBoxes(plan)) {
        Builder::GroundRect ground{1e9f, 1e9f, -1e9f, -1e9f};
        for (float cx : {box.low.x, box.high.x})
            for (float cz : {box.low.z, box.high.z}) {
                const Vector3 corner =
                    Vector3{cx, 0, cz} * box.placement.matrix + box.placement.translation;
                ground.minX = std::min(ground.minX, corner.x);
                ground.maxX = std::max(ground.maxX, corner.x);
                ground.minZ = std::min(ground.minZ, corner.z);
                ground.maxZ = std::max(ground.maxZ, corner.z);
            }
        block(ground);
    }
    // A crate or a barrel is pushed aside, but a run that hits one is no straight run: with
    // looseBlock every prop's spot blocks as far as the loose ones reach.
    constexpr float looseReach = 0.5f;
    for (const Formats::SceneNodeDesc& group : Builder::objectPlacementScene(plan).children)
        for (const Formats::SceneNodeDesc& node : group.children)
            if (looseBlock && node.tag.starts_with("prop")) {
                const Vector3& at = node.transform.translation;
                block({at.x - looseReach, at.z - looseReach, at.x + looseReach, at.z + looseReach});
            }
    for (const Builder::CityForecourt& forecourt : plan.forecourts) block(forecourt.ground);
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

// The walls that face south across open ground at kerb height, such as the plan's closing wall
// across its belt of grass: the stretches of the line `offset` south of a run of building fronts
// along which no building, street, forecourt or prop comes within halfBand of the line; longest
// first.
inline std::vector<Stretch> openGroundWalls(const Builder::CityPlan& plan, float offset,
                                            float halfBand) {
    std::vector<const Builder::CityBuilding*> buildings;
    for (const Builder::CityBlock& block : plan.blocks)
        for (const Builder::CityBuilding& building : block.buildings) buildings.push_back(&building);
    std::vector<Stretch> clear;
    std::vector<float> done;
    for (const Builder::CityBuilding* front : buildings) {
        const float wallZ = front->footprint.minZ;
        if (std::find(done.begin(), done.end(), wallZ) != done.end()) continue;
        done.push_back(wallZ);
        const float z = wallZ - offset;
        if (z - halfBand < plan.bounds.minZ) continue;  // the plan's edge, nothing before it
        // The wall's runs along x, and what stands in the band.
        std::vector<std::pair<float, float>> walls, blocked;
        const auto inBand = [&](const Builder::GroundRect& r) {
            return r.maxZ > z - halfBand && r.minZ < z + halfBand;
        };
        for (const Builder::CityBuilding* b : buildings) {
            const Builder::GroundRect& f = b->footprint;
            if (f.minZ == wallZ) walls.push_back({f.minX, f.maxX});
            if (inBand(f)) blocked.push_back({f.minX, f.maxX});
        }
        for (const Builder::CityStreet& street : plan.streets)
            if (inBand(street.surface()))
                blocked.push_back({street.surface().minX, street.surface().maxX});
        std::sort(walls.begin(), walls.end());
        std::sort(blocked.begin(), blocked.end());
        // Each run of the wall, cut where something stands in the band.
        for (size_t i = 0; i < walls.size();) {
            float west = walls[i].first, east = walls[i].second;
            for (++i; i < walls.size() && walls[i].first <= east; ++i)
                east = std::max(east, walls[i].second);
            for (const auto& [minX, maxX] : blocked) {
                if (maxX <= west || minX >= east) continue;
                if (minX - west > 0) {
                    float length = 0;
                    const float from = longestClearStretch(plan, z, halfBand, west, minX, length, true);
                    clear.push_back({{from, z}, length});
                }
                west = std::max(west, maxX);
            }
            if (east > west) {
                float length = 0;
                const float from = longestClearStretch(plan, z, halfBand, west, east, length, true);
                clear.push_back({{from, z}, length});
            }
        }
    }
    sortLongestFirst(clear);
    return clear;
}

// On each line, moved by offset in z, its longest stretch clear of every prop (see
// longestClearStretch), at least `inset` in from the line's ends; longest first.
inline std::vector<Stretch> clearStretches(const Builder::CityPlan& plan,
                                           const std::vector<Stretch>& lines, float offset,
                                           float halfBand, float inset) {
    std::vector<Stretch> clear;
    for (const Stretch& line : lines) {
        const float z = line.west.y + offset;
        float length = 0;
        const float west = longestClearStretch(plan, z, halfBand, line.west.x + inset,
                                               line.eastX() - inset, length, true);
        clear.push_back({{west, z}, length, line.roadSide});
    }
    sortLongestFirst(clear);
    return clear;
}
