#include <gtest/gtest.h>

#include <algorithm>

#include "builder/CityMesh.h"
#include "builder/SampleBox.h"
#include "builder/SampleObjects.h"
#include "render/GeometryTestSupport.h"
#include "tools/builder/CityProbes.h"

namespace {

using Builder::CityPlan;

const CityPlan& plan() { return CityPlan::sample(); }

// The share of the way from one point to the other where a ray first meets the mesh, and the
// surface it meets there; "-" for none.
std::pair<double, std::string> cast(RGEO& geometry, const Vector3& from, const Vector3& to) {
    const double t =
        geometry.rayCast(GeoPoint{from.x, from.y, from.z}, GeoPoint{to.x, to.y, to.z});
    if (t > 1) return {1, "-"};
    GeoRayHit hit;
    geometry.rayTriangle(hit);
    const GeoMaterial& material = geometry.material(geometry.part(hit.part).material);
    return {t, geometry.name(material.secondKey)};
}

// The height and surface a ray straight down meets, or "-" for none.
std::pair<float, std::string> lookDown(RGEO& geometry, const Vector2& p) {
    const auto [t, surface] = cast(geometry, {p.x, 100, p.y}, {p.x, -100, p.y});
    return {surface == "-" ? 0 : float(100 - 200 * t), surface};
}

// The buildings' roof height, the mean over their footprints; kerb height for an open block.
float meanRoof(const Builder::CityBlock& block) {
    float volume = 0, area = 0;
    for (const Builder::CityBuilding& building : block.buildings) {
        const Builder::GroundRect& f = building.footprint;
        volume += (f.maxX - f.minX) * (f.maxZ - f.minZ) * building.height;
        area += (f.maxX - f.minX) * (f.maxZ - f.minZ);
    }
    return area > 0 ? volume / area : CityPlan::kerbHeight;
}

// A box standing there is a wall in the full and the low mesh, where a car meets it: a ray from 2 m
// out on its -x side (along a pavement for a placed prop, from the street for the sign box) across
// the box at half its height meets a wall of the prop no farther than the box's near face. It has
// no top: a ray straight down at it meets the pavement, so that what drops itself onto the ground
// there lands on the pavement.
void expectStandsAsWall(const Builder::StandingPropBox& box, LoadedMesh& full, LoadedMesh& low) {
    const Vector3& at = box.placement.translation;
    const Vector3 middle = (box.low + box.high) * 0.5f;
    const auto placed = [&box](const Vector3& p) {
        return p * box.placement.matrix + box.placement.translation;
    };
    const Vector3 from = placed({box.low.x - 2, middle.y, middle.z});
    const Vector3 to = placed({box.high.x, middle.y, middle.z});
    const float nearFace = 2 / (box.high.x - box.low.x + 2);
    for (RGEO* geometry : {&full.geometry, &low.geometry}) {
        const auto [t, surface] = cast(*geometry, from, to);
        ASSERT_EQ(surface, "prop") << at.x << ", " << at.z;
        EXPECT_LE(t, nearFace + 1e-3f) << at.x << ", " << at.z;
        EXPECT_EQ(lookDown(*geometry, {at.x, at.z}),
                  std::make_pair(CityPlan::kerbHeight, std::string("pavement")));
    }
}

}  // namespace

// The low and base variants keep the full mesh's streets; the low one its pavements, parks and
// buildings as boxes, the base one a box per block at its mean roof height.
TEST(CityMeshVariants, KeepTheStreetsAndStandTheBlocksAsBoxes) {
    for (size_t d = 0; d < plan().districts.size(); ++d) {
        SCOPED_TRACE(plan().districts[d].name);
        LoadedMesh low(Builder::cityDistrictMeshLow(plan(), int32_t(d)));
        LoadedMesh base(Builder::cityDistrictMeshBase(plan(), int32_t(d)));
        int32_t streets = 0;
        for (const Builder::CityBlock& block : plan().blocks) {
            if (block.district != int32_t(d)) continue;
            const Builder::GroundRect& b = block.bounds;
            const Vector2 street{b.centre().x, b.minZ - CityPlan::streetWidth / 2};
            if (plan().onStreet(street) && plan().districtAt(street) == int32_t(d)) {
                ++streets;
                EXPECT_EQ(lookDown(low.geometry, street).first, 0);
                EXPECT_EQ(lookDown(base.geometry, street).first, 0);
                EXPECT_EQ(lookDown(low.geometry, street).second,
                          lookDown(base.geometry, street).second);
            }
            if (const auto pavement = pavementPoint(plan(), block)) {
                EXPECT_EQ(lookDown(low.geometry, *pavement),
                          std::make_pair(CityPlan::kerbHeight, std::string("pavement")));
                EXPECT_NEAR(lookDown(base.geometry, *pavement).first, meanRoof(block), 1e-3);
                EXPECT_EQ(lookDown(base.geometry, *pavement).second, "roof");
            }
            if (block.park && block.buildings.empty()) {
                EXPECT_EQ(lookDown(low.geometry, b.centre()),
                          std::make_pair(CityPlan::kerbHeight, std::string("grass")));
            }
            for (const Builder::CityBuilding& building : block.buildings) {
                const auto [height, surface] = lookDown(low.geometry, building.footprint.centre());
                EXPECT_NEAR(height, building.height, 1e-4);
                EXPECT_EQ(surface, "roof");
            }
        }
        EXPECT_GT(streets, 0);
        EXPECT_EQ(Builder::cityMeshName(plan().districts[d], "_L"),
                  "city\\" + plan().districts[d].name + "_L");
    }
}

TEST(CityMeshVariants, StandTheStandingPropsAsWallsWithoutTops) {
    const std::vector<Builder::StandingPropBox> boxes = Builder::standingPropBoxes(plan());
    ASSERT_FALSE(boxes.empty());
    for (size_t d = 0; d < plan().districts.size(); ++d) {
        SCOPED_TRACE(plan().districts[d].name);
        LoadedMesh full(Builder::cityDistrictMesh(plan(), int32_t(d)));
        LoadedMesh low(Builder::cityDistrictMeshLow(plan(), int32_t(d)));
        for (const Builder::StandingPropBox& box : boxes) {
            const Vector3& at = box.placement.translation;
            if (plan().districtAt({at.x, at.z}) == int32_t(d)) expectStandsAsWall(box, full, low);
        }
    }
}

// The lit sign box on the start street is a kiosk to a driver: it stands as the kiosks do.
TEST(CityMeshVariants, StandTheSignBoxAsWalls) {
    const Builder::StandingPropBox box = Builder::signBoxStanding(plan());
    const Vector3& at = box.placement.translation;
    const int32_t district = plan().districtAt({at.x, at.z});
    ASSERT_GE(district, 0);
    LoadedMesh full(Builder::cityDistrictMesh(plan(), district));
    LoadedMesh low(Builder::cityDistrictMeshLow(plan(), district));
    expectStandsAsWall(box, full, low);
}
