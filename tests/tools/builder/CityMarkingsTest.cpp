#include "builder/CityMesh.h"
#include "builder/CityRoads.h"
#include "builder/CityRules.h"
#include "render/GeometryTestSupport.h"
#include "traffic/RuleTypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Builder::CityPlan;
namespace LineType = PDDCore::LineType;

const CityPlan& plan() { return CityPlan::sample(); }

const Formats::RuleSceneDesc& rules() {
    static const Formats::RuleSceneDesc made =
        Builder::CityRules(plan(), Builder::CityRoads(plan())).scene;
    return made;
}

const std::vector<std::unique_ptr<LoadedMesh>>& districtMeshes() {
    static const auto made = [] {
        std::vector<std::unique_ptr<LoadedMesh>> meshes;
        for (size_t d = 0; d < plan().districts.size(); ++d)
            meshes.push_back(
                std::make_unique<LoadedMesh>(Builder::cityDistrictMesh(plan(), int32_t(d))));
        return meshes;
    }();
    return made;
}

// The surface a ray straight down meets in the mesh of the point's district, "-" for none.
std::string surfaceAt(const Vector2& p) {
    const int32_t district = plan().districtAt(p);
    if (district < 0) return "-";
    RGEO& geometry = districtMeshes()[size_t(district)]->geometry;
    if (geometry.rayCast(GeoPoint{p.x, 10, p.y}, GeoPoint{p.x, -10, p.y}) > 1) return "-";
    GeoRayHit hit;
    geometry.rayTriangle(hit);
    return geometry.name(geometry.material(geometry.part(hit.part).material).secondKey);
}

std::vector<const Formats::RuleBlockDesc*> linesOf(int32_t type) {
    std::vector<const Formats::RuleBlockDesc*> found;
    for (const Formats::RuleBlockDesc& block : rules().blocks)
        if (block.type == type) found.push_back(&block);
    return found;
}

Vector2 unit(const Vector2& v) { return v * (1 / v.length()); }

}  // namespace

// Along each stop line of the rules, from the centre line to the kerb, a white stripe no more
// than 0.2 m off it either way.
TEST(CityMarkings, PaintEachStopLineOfTheRules) {
    const auto stopLines = linesOf(LineType::stop);
    ASSERT_FALSE(stopLines.empty());
    for (const Formats::RuleBlockDesc* line : stopLines) {
        SCOPED_TRACE(line->name);
        const Vector2 a = line->points.front(), b = line->points.back();
        const Vector2 across = Builder::rightOf(unit(b - a));
        for (float t = 0.1f; t < 0.95f; t += 0.2f) {
            const Vector2 on = a + (b - a) * t;
            EXPECT_EQ(surfaceAt(on), "marking") << t;
            EXPECT_EQ(surfaceAt(on + across * 0.21f), "road") << t;
            EXPECT_EQ(surfaceAt(on - across * 0.21f), "road") << t;
        }
    }
}

// The solid centre lines are painted over the whole of the rules' solid segments.
TEST(CityMarkings, PaintTheSolidCentreLinesOverTheRulesSegments) {
    const auto solidLines = linesOf(LineType::solid);
    ASSERT_FALSE(solidLines.empty());
    for (const Formats::RuleBlockDesc* line : solidLines) {
        SCOPED_TRACE(line->name);
        const Vector2 a = line->points.front(), b = line->points.back();
        const float length = (b - a).length();
        const Vector2 along = unit(b - a), across = Builder::rightOf(along);
        // Both sides of the centre line: a district's edge may run along it.
        for (float s = 0.05f; s < length; s += 1)
            for (const float side : {-0.07f, 0.07f})
                EXPECT_EQ(surfaceAt(a + along * s + across * side), "marking") << s;
        EXPECT_EQ(surfaceAt(b - along * 0.05f + across * 0.07f), "marking");
    }
}

// Between the solid stretches of a long link the road's own dashes show.
TEST(CityMarkings, LeaveTheMiddleOfLongLinksDashed) {
    const Builder::CityRoads roads(plan());
    int32_t longLinks = 0;
    for (const Builder::RoadLink& link : roads.links) {
        const Builder::RoadLane& lane = roads.lanes[link.lanes[0]];
        if (lane.length() < 60) continue;
        ++longLinks;
        const Vector2 middle = (lane.start + lane.end) * 0.5f;
        const Vector2 onCentre = middle - lane.right() * (lane.width / 2);
        EXPECT_EQ(surfaceAt(onCentre + lane.right() * 0.07f), "road");
    }
    EXPECT_GT(longLinks, 0);
}
