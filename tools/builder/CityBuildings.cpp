/*
 * Lays out building footprints and heights, either around a courtyard or as an unbroken wall. Both
 * layouts draw their sizes from planVariation, a stateless hash, so equal inputs give equal
 * buildings. Its third argument separates the draws made for one side or building: depth, cut and
 * height do not share a value.
 */
#include "builder/CityBuildings.h"

#include <array>

namespace Builder {

namespace {

constexpr float floorHeight = 3;
// Between two buildings of a row, and between a side row and the rows across its ends: the ways
// into the courtyard.
constexpr float passage = 8;

// Indexes perSide, depth and bands in edgeBuildings, so their entries must keep this order.
enum Side { south, north, west, east };

// The building of that footprint, 2 to 20 floors high, low ones the most common.
CityBuilding building(const GroundRect& footprint, float variation) {
    // Squaring favours low values: 0.5 gives int(4.75) = 4, so 6 floors or 18 m. A variation below
    // 1 keeps the top at 20.
    return {footprint, floorHeight * float(2 + int32_t(19 * variation * variation))};
}

// The band splits across its length into two with a passage between, at a varied point.
std::vector<GroundRect> split(const GroundRect& band, int32_t count, float variation) {
    if (count < 2) return {band};
    const bool alongX = band.maxX - band.minX >= band.maxZ - band.minZ;
    const float from = alongX ? band.minX : band.minZ, to = alongX ? band.maxX : band.maxZ;
    // The cut falls 35% to 65% along: a 100 m band at 0.5 becomes two 46 m pieces around the
    // passage.
    const float cut = from + (to - from) * (0.35f + 0.3f * variation);
    GroundRect first = band, second = band;
    (alongX ? first.maxX : first.maxZ) = cut - passage / 2;
    (alongX ? second.minX : second.minZ) = cut + passage / 2;
    return {first, second};
}

}  // namespace

float planVariation(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 374761393u + b * 668265263u + c * 2246822519u + 3266489917u;
    h = (h ^ (h >> 15)) * 2246822519u;
    h = (h ^ (h >> 13)) * 3266489917u;
    // A float holds 24 bits exactly, so the quotient cannot round up to 1.
    return float((h ^ (h >> 16)) & 0xffffff) / float(0x1000000);
}

std::vector<CityBuilding> edgeBuildings(const GroundRect& lot, int32_t count, uint32_t seed) {
    std::array<int32_t, 4> perSide = {1, 1, 0, 0};
    const std::array<Side, 6> extras = seed % 2 ? std::array{west, east, south, north, west, east}
                                                : std::array{east, west, north, south, east, west};
    // South and north already have one each. Count 5 with an odd seed adds west, east, south; a
    // count above 8 adds nothing more.
    for (int32_t k = 0; k + 2 < count && k < int32_t(extras.size()); ++k) ++perSide[extras[k]];
    std::array<float, 4> depth;
    for (uint32_t s = 0; s < 4; ++s) depth[s] = 12 + float(int32_t(7 * planVariation(seed, s, 1)));

    // Side rows need a lot deeper along z than both end rows and two passages, up to 18 + 18 + 16
    // = 52 m.
    const float sideFrom = lot.minZ + depth[south] + passage;
    const float sideTo = lot.maxZ - depth[north] - passage;
    const std::array<GroundRect, 4> bands = {{
        {lot.minX, lot.minZ, lot.maxX, lot.minZ + depth[south]},
        {lot.minX, lot.maxZ - depth[north], lot.maxX, lot.maxZ},
        {lot.minX, sideFrom, lot.minX + depth[west], sideTo},
        {lot.maxX - depth[east], sideFrom, lot.maxX, sideTo},
    }};
    std::vector<CityBuilding> buildings;
    for (uint32_t s = 0; s < 4; ++s) {
        if (perSide[s] == 0) continue;
        for (const GroundRect& footprint : split(bands[s], perSide[s], planVariation(seed, s, 2)))
            buildings.push_back(
                building(footprint, planVariation(seed, s, 3 + uint32_t(buildings.size()))));
    }
    return buildings;
}

std::vector<CityBuilding> wallBuildings(const GroundRect& run, uint32_t seed) {
    const bool alongX = run.maxX - run.minX >= run.maxZ - run.minZ;
    const float end = alongX ? run.maxX : run.maxZ;
    std::vector<CityBuilding> buildings;
    for (float from = alongX ? run.minX : run.minZ; from < end;) {
        const uint32_t k = uint32_t(buildings.size());
        // With 100 m left, a 40 m building then a 45 m one would leave 15 m, so the second becomes
        // 60 m.
        float to = from + 30 + float(int32_t(21 * planVariation(seed, k, 4)));
        // No sliver at the end: the last building takes what is left.
        if (end - to < 20) to = end;
        GroundRect footprint = run;
        (alongX ? footprint.minX : footprint.minZ) = from;
        (alongX ? footprint.maxX : footprint.maxZ) = to;
        const float floors = 4 + float(int32_t(8 * planVariation(seed, k, 5)));
        buildings.push_back({footprint, floorHeight * floors});
        // Reusing the exact value matters: CityMesh.cpp finds touching walls by float equality.
        from = to;
    }
    return buildings;
}

}  // namespace Builder
