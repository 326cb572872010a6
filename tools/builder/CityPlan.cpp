#include "builder/CityPlan.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Builder {

namespace {

// Street centre lines cross at these coordinates in x and in z; the outer two make a ring.
constexpr std::array<float, 5> streetLines = {-88, -44, 0, 44, 88};
constexpr float planHalf = 100;
constexpr float ringOuter = 88 + CityPlan::streetWidth / 2;

// Named west to east (streets along z) and south to north (streets along x).
constexpr std::array<const char*, 5> northSouthNames = {"Zapadnaya", "Gagarina", "Mira",
                                                        "Chekhova", "Vostochnaya"};
constexpr std::array<const char*, 5> eastWestNames = {"Yuzhnaya", "Sadovaya", "Lenina",
                                                      "Pushkina", "Severnaya"};

// Building heights in metres, 8 to 30, taken in turn.
constexpr std::array<float, 11> heights = {12, 24, 9, 18, 30, 15, 8, 21, 27, 11, 16};

// Lots inside a block's pavement: four towers, two slabs, or one large house.
std::vector<GroundRect> lots(const GroundRect& inner, int32_t pattern) {
    const float gap = 2, x0 = inner.minX, z0 = inner.minZ, x1 = inner.maxX, z1 = inner.maxZ;
    const float mx = (x0 + x1) / 2, mz = (z0 + z1) / 2;
    switch (pattern) {
        case 0:
            return {{x0, z0, mx - gap / 2, mz - gap / 2},
                    {mx + gap / 2, z0, x1, mz - gap / 2},
                    {x0, mz + gap / 2, mx - gap / 2, z1},
                    {mx + gap / 2, mz + gap / 2, x1, z1}};
        case 1: return {{x0, z0, x1, mz - gap / 2}, {x0, mz + gap / 2, x1, z1}};
        default: return {{x0 + 3, z0 + 3, x1 - 3, z1 - 3}};
    }
}

}  // namespace

GroundRect CityStreet::surface() const {
    const float half = width / 2;
    return {std::min(from.x, to.x) - half, std::min(from.y, to.y) - half,
            std::max(from.x, to.x) + half, std::max(from.y, to.y) + half};
}

int32_t CityPlan::districtAt(const Vector2& p) const {
    for (size_t i = 0; i < districts.size(); ++i)
        if (districts[i].bounds.contains(p)) return int32_t(i);
    return -1;
}

bool CityPlan::onStreet(const Vector2& p) const {
    return std::any_of(streets.begin(), streets.end(),
                       [&p](const CityStreet& street) { return street.surface().contains(p); });
}

// About 200 x 200 m: a ring road with three streets each way inside it, 4 x 4 blocks between
// them, a pavement border outside the ring, and four districts that meet on the middle streets.
const CityPlan& CityPlan::sample() {
    static const CityPlan plan = [] {
        CityPlan city;
        city.bounds = {-planHalf, -planHalf, planHalf, planHalf};
        city.districts = {{"zavodskoy", {-planHalf, -planHalf, 0, 0}},
                          {"vokzalny", {0, -planHalf, planHalf, 0}},
                          {"zarechny", {-planHalf, 0, 0, planHalf}},
                          {"tsentralny", {0, 0, planHalf, planHalf}}};
        const float first = streetLines.front(), last = streetLines.back();
        for (size_t i = 0; i < streetLines.size(); ++i) {
            const float at = streetLines[i];
            city.streets.push_back({northSouthNames[i], {at, first}, {at, last}, streetWidth});
            city.streets.push_back({eastWestNames[i], {first, at}, {last, at}, streetWidth});
        }

        const float half = streetWidth / 2;
        size_t heightIndex = 0;
        for (size_t i = 0; i + 1 < streetLines.size(); ++i) {
            for (size_t j = 0; j + 1 < streetLines.size(); ++j) {
                CityBlock block;
                block.bounds = {streetLines[i] + half, streetLines[j] + half,
                                streetLines[i + 1] - half, streetLines[j + 1] - half};
                GroundRect inner = block.bounds;
                inner.minX += pavementWidth;
                inner.minZ += pavementWidth;
                inner.maxX -= pavementWidth;
                inner.maxZ -= pavementWidth;
                for (const GroundRect& lot : lots(inner, int32_t(i + 2 * j) % 3))
                    block.buildings.push_back({lot, heights[heightIndex++ % heights.size()]});
                city.blocks.push_back(block);
            }
        }
        // The border outside the ring, in pieces that each lie in one district: two strips and a
        // corner per quarter.
        for (float sx : {-1.0f, 1.0f}) {
            for (float sz : {-1.0f, 1.0f}) {
                auto rect = [](float ax, float az, float bx, float bz) {
                    return GroundRect{std::min(ax, bx), std::min(az, bz), std::max(ax, bx),
                                      std::max(az, bz)};
                };
                for (const GroundRect& piece :
                     {rect(0, sz * ringOuter, sx * ringOuter, sz * planHalf),
                      rect(sx * ringOuter, 0, sx * planHalf, sz * ringOuter),
                      rect(sx * ringOuter, sz * ringOuter, sx * planHalf, sz * planHalf)}) {
                    CityBlock border;
                    border.bounds = piece;
                    city.blocks.push_back(border);
                }
            }
        }
        for (CityBlock& block : city.blocks) block.district = city.districtAt(block.bounds.centre());
        return city;
    }();
    return plan;
}

}  // namespace Builder
