#include "builder/CityPlan.h"
#include "builder/SampleScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>

namespace {

using Builder::CityBlock;
using Builder::CityPlan;
using Builder::CityStreet;
using Builder::GroundRect;

const CityPlan& plan() { return CityPlan::sample(); }

bool alongX(const CityStreet& street) { return street.from.y == street.to.y; }

// The ring's outer edge: the box around every street's surface.
GroundRect streetsBox() {
    GroundRect box = plan().streets.front().surface();
    for (const CityStreet& street : plan().streets) {
        const GroundRect s = street.surface();
        box = {std::min(box.minX, s.minX), std::min(box.minZ, s.minZ), std::max(box.maxX, s.maxX),
               std::max(box.maxZ, s.maxZ)};
    }
    return box;
}

bool insideRing(const CityBlock& block) {
    const GroundRect ring = streetsBox();
    const Vector2 c = block.bounds.centre();
    return c.x > ring.minX && c.x < ring.maxX && c.y > ring.minZ && c.y < ring.maxZ;
}

bool builtAt(const Vector2& p) {
    for (const CityBlock& block : plan().blocks)
        for (const Builder::CityBuilding& building : block.buildings)
            if (building.footprint.contains(p)) return true;
    return false;
}

}  // namespace

TEST(GrownCityPlan, RunsARingAndAGridOfStreets100To130MetresApartWithJunctionsOfTwoToFourArms) {
    std::vector<float> xLines, zLines;
    std::set<std::string> names;
    for (const CityStreet& street : plan().streets) {
        if (alongX(street))
            zLines.push_back(street.from.y);
        else
            xLines.push_back(street.from.x);
        names.insert(street.name);
    }
    EXPECT_EQ(names.size(), plan().streets.size()) << "each street its own name";
    for (const char* kept : {"Zapadnaya", "Gagarina", "Mira", "Chekhova", "Vostochnaya", "Yuzhnaya",
                             "Sadovaya", "Lenina", "Pushkina", "Severnaya"})
        EXPECT_TRUE(names.count(kept)) << kept;
    for (std::vector<float>* lines : {&xLines, &zLines}) {
        std::sort(lines->begin(), lines->end());
        ASSERT_GE(lines->size(), 8u);
        for (size_t i = 0; i + 1 < lines->size(); ++i) {
            EXPECT_GE((*lines)[i + 1] - (*lines)[i], 100) << i;
            EXPECT_LE((*lines)[i + 1] - (*lines)[i], 130) << i;
        }
    }
    // At each crossing an arm leaves in every direction the streets carry on.
    std::set<int32_t> armCounts;
    for (const CityStreet& a : plan().streets) {
        if (!alongX(a)) continue;
        for (const CityStreet& b : plan().streets) {
            if (alongX(b)) continue;
            const Vector2 at{b.from.x, a.from.y};
            if (!a.surface().contains(at) || !b.surface().contains(at)) continue;
            const float step = a.width;
            int32_t arms = 0;
            for (const Vector2& d : {Vector2{1, 0}, Vector2{-1, 0}, Vector2{0, 1}, Vector2{0, -1}})
                arms += plan().onStreet(at + d * step);
            armCounts.insert(arms);
        }
    }
    EXPECT_EQ(armCounts, (std::set<int32_t>{2, 3, 4}));
}

// Inside the ring; the belt beyond it is one stretch of open ground along the ring.
TEST(GrownCityPlan, EveryBlockInsideTheRingFacesAStreet) {
    for (const CityBlock& block : plan().blocks) {
        if (!insideRing(block)) continue;
        const GroundRect& b = block.bounds;
        const Vector2 c = b.centre();
        const bool faces =
            plan().onStreet({b.minX - 1, c.y}) || plan().onStreet({b.maxX + 1, c.y}) ||
            plan().onStreet({c.x, b.minZ - 1}) || plan().onStreet({c.x, b.maxZ + 1});
        EXPECT_TRUE(faces) << c.x << ", " << c.y;
    }
}

// Inside the ring the blocks keep their buildings on their edges, lining the streets, and their
// courtyards open; some blocks are parks and squares, at least one of each in every district.
TEST(GrownCityPlan, LinesItsBlocksEdgesWithTwoToEightBuildingsOfVariedHeights) {
    std::set<float> heights;
    std::vector<std::set<std::string>> openKinds(plan().districts.size());
    for (const CityBlock& block : plan().blocks) {
        if (!insideRing(block)) continue;
        if (block.buildings.empty()) {
            openKinds[size_t(block.district)].insert(block.park ? "park" : "square");
            continue;
        }
        EXPECT_FALSE(block.park);
        EXPECT_GE(block.buildings.size(), 2u);
        EXPECT_LE(block.buildings.size(), 8u);
        const GroundRect lot = block.bounds.shrunk(CityPlan::pavementWidth);
        for (const Builder::CityBuilding& building : block.buildings) {
            const GroundRect& f = building.footprint;
            heights.insert(building.height);
            // The garage stands back behind its forecourt.
            if (f.minX == plan().garage.building.minX && f.minZ == plan().garage.building.minZ)
                continue;
            EXPECT_TRUE(f.minX == lot.minX || f.maxX == lot.maxX || f.minZ == lot.minZ ||
                        f.maxZ == lot.maxZ)
                << "on the lot's edge";
        }
        EXPECT_FALSE(builtAt(block.bounds.centre())) << "the courtyard is open";
    }
    for (const std::set<std::string>& kinds : openKinds)
        EXPECT_EQ(kinds, (std::set<std::string>{"park", "square"}));
    EXPECT_GE(heights.size(), 12u);
    EXPECT_LT(*heights.begin(), 10);
    EXPECT_GT(*heights.rbegin(), 45);
}

// On a grid of 1 m cells nothing leaves the middle of the city without crossing a building: a
// flood from the centre over unbuilt cells reaches the belt beyond the ring, never the plan's edge.
TEST(GrownCityPlan, ClosesItsEdgeWithAWallBeyondABeltOutsideTheRing) {
    const GroundRect& bounds = plan().bounds;
    const auto columns = size_t(bounds.maxX - bounds.minX);
    const auto rows = size_t(bounds.maxZ - bounds.minZ);
    const auto cell = [&](const Vector2& p) {
        return size_t(p.y - bounds.minZ) * columns + size_t(p.x - bounds.minX);
    };
    std::vector<char> blocked(columns * rows, 0);
    for (size_t z = 0; z < rows; ++z)
        for (size_t x = 0; x < columns; ++x)
            blocked[z * columns + x] = builtAt({bounds.minX + float(x) + 0.5f,
                                                bounds.minZ + float(z) + 0.5f});
    std::vector<char> reached(columns * rows, 0);
    std::deque<size_t> open = {cell(bounds.centre())};
    reached[open.front()] = 1;
    bool edge = false;
    while (!open.empty()) {
        const size_t x = open.front() % columns, z = open.front() / columns;
        open.pop_front();
        edge = edge || x == 0 || z == 0 || x + 1 == columns || z + 1 == rows;
        const std::pair<size_t, size_t> next[] = {{x + 1, z}, {x - 1, z}, {x, z + 1}, {x, z - 1}};
        for (const auto& [nx, nz] : next) {
            const size_t n = nz * columns + nx;
            if (nx >= columns || nz >= rows || reached[n] || blocked[n]) continue;
            reached[n] = 1;
            open.push_back(n);
        }
    }
    EXPECT_FALSE(edge) << "a way out of the city";
    // The belt: 10 m beyond the ring's kerb, half way along each side, is open ground.
    const GroundRect ring = streetsBox();
    for (const Vector2& p : {Vector2{0, ring.minZ - 10}, Vector2{0, ring.maxZ + 10},
                             Vector2{ring.minX - 10, 0}, Vector2{ring.maxX + 10, 0}})
        EXPECT_TRUE(reached[cell(p)]) << p.x << ", " << p.y;
}

// Ahead of the start the street runs on for half the plan, both its sides lined with buildings
// of many heights but for its crossings, a square and the passages between buildings.
TEST(GrownCityPlan, StartsTheCarOnALongStreetLinedWithBuildings) {
    const Transform start = Builder::startPlace(plan());
    const Vector2 from{start.translation.x, start.translation.z};
    const Vector3 heading = start.matrix.row(2), right = start.matrix.row(0);
    const Vector2 ahead{heading.x, heading.z}, side{right.x, right.z};
    float run = 0;
    while (plan().onStreet(from + ahead * (run + 1))) ++run;
    EXPECT_GT(run, (plan().bounds.maxX - plan().bounds.minX) / 2);

    // From the middle of the street, across its half, its pavement and a few metres more.
    const CityStreet* street = nullptr;
    for (const CityStreet& s : plan().streets)
        if (alongX(s) && s.surface().contains(from)) street = &s;
    ASSERT_TRUE(street);
    const float reach = street->width / 2 + CityPlan::pavementWidth + 2;
    std::set<float> heights;
    int32_t samples = 0, lined = 0;
    for (float d = 0; d < run; d += 10) {
        const Vector2 centre = Vector2{from.x, street->from.y} + ahead * d;
        for (float sign : {1.0f, -1.0f}) {
            ++samples;
            const Vector2 p = centre + side * (sign * reach);
            for (const CityBlock& block : plan().blocks)
                for (const Builder::CityBuilding& building : block.buildings)
                    if (building.footprint.contains(p)) {
                        ++lined;
                        heights.insert(building.height);
                    }
        }
    }
    EXPECT_GT(lined, samples * 2 / 3);
    EXPECT_GE(heights.size(), 8u);
}
