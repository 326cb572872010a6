#include "app/Application.h"
#include "builder/CityMesh.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "render/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using Builder::CityPlan;
using Builder::GroundRect;

const CityPlan& plan() { return CityPlan::sample(); }

bool overlaps(const GroundRect& a, const GroundRect& b) {
    return a.minX < b.maxX && b.minX < a.maxX && a.minZ < b.maxZ && b.minZ < a.maxZ;
}

bool inside(const GroundRect& inner, const GroundRect& outer) {
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minZ >= outer.minZ &&
           inner.maxZ <= outer.maxZ;
}

float area(const GroundRect& r) { return (r.maxX - r.minX) * (r.maxZ - r.minZ); }

bool builtAt(const Vector2& p) {
    for (const Builder::CityBlock& block : plan().blocks)
        for (const Builder::CityBuilding& building : block.buildings)
            if (building.footprint.contains(p)) return true;
    return false;
}

size_t streetsAt(const Vector2& p) {
    return size_t(std::count_if(plan().streets.begin(), plan().streets.end(),
                                [&p](const auto& street) { return street.surface().contains(p); }));
}

// Points to look down on, each with the surface and height expected there.
struct GroundProbe {
    Vector2 point;
    const char* surface;
    float height;
};

std::vector<GroundProbe> probes(int32_t district) {
    std::vector<GroundProbe> found;
    for (const Builder::CityBlock& block : plan().blocks) {
        if (block.district != district) continue;
        const GroundRect& b = block.bounds;
        found.push_back({{b.minX + 1, b.minZ + 1.5f}, "pavement", CityPlan::kerbHeight});
        for (const Builder::CityBuilding& building : block.buildings)
            found.push_back({building.footprint.centre(), "roof", building.height});
        // Out on the street beyond the block's corner and beside its side.
        const float offset = CityPlan::streetWidth / 2;
        for (const Vector2& p : {Vector2{b.minX - offset, b.minZ - offset},
                                 Vector2{b.centre().x, b.minZ - offset}})
            if (plan().onStreet(p) && plan().districtAt(p) == district)
                found.push_back({p, streetsAt(p) > 1 ? "asphalt" : "road", 0});
    }
    return found;
}

}  // namespace

TEST(CityPlan, HasTheBlocksStreetsBuildingsAndDistrictsOfTheSampleCity) {
    const GroundRect& bounds = plan().bounds;
    EXPECT_NEAR(bounds.maxX - bounds.minX, 200, 20);
    EXPECT_NEAR(bounds.maxZ - bounds.minZ, 200, 20);

    int builtBlocks = 0;
    for (const Builder::CityBlock& block : plan().blocks) {
        EXPECT_TRUE(inside(block.bounds, plan().districts[size_t(block.district)].bounds));
        for (const Builder::CityStreet& street : plan().streets)
            EXPECT_FALSE(overlaps(block.bounds, street.surface())) << street.name;
        GroundRect lot = block.bounds;
        lot.minX += CityPlan::pavementWidth;
        lot.minZ += CityPlan::pavementWidth;
        lot.maxX -= CityPlan::pavementWidth;
        lot.maxZ -= CityPlan::pavementWidth;
        for (const Builder::CityBuilding& building : block.buildings) {
            EXPECT_TRUE(inside(building.footprint, lot));
            EXPECT_GE(building.height, 8);
            EXPECT_LE(building.height, 30);
        }
        builtBlocks += !block.buildings.empty();
    }
    EXPECT_GE(builtBlocks, 9);
    for (const Builder::CityStreet& street : plan().streets) {
        EXPECT_EQ(street.width, 12) << street.name;
        EXPECT_TRUE(inside(street.surface(), bounds)) << street.name;
    }

    ASSERT_GE(plan().districts.size(), 4u);
    std::set<std::string> names;
    float covered = 0;
    for (const Builder::CityDistrict& district : plan().districts) {
        names.insert(district.name);
        covered += area(district.bounds);
        for (const Builder::CityDistrict& other : plan().districts) {
            if (&other == &district) continue;
            EXPECT_FALSE(overlaps(district.bounds, other.bounds));
        }
    }
    EXPECT_EQ(names.size(), plan().districts.size());
    EXPECT_EQ(covered, area(bounds)) << "the districts tile the plan";
}

TEST(CityMesh, FacesFrontOutwardsWithTheSurfacesAsMaterialsAndTextures) {
    const std::vector<std::string> surfaces = {"asphalt", "road", "kerb", "pavement", "facade", "roof"};
    for (size_t d = 0; d < plan().districts.size(); ++d) {
        SCOPED_TRACE(plan().districts[d].name);
        LoadedMesh mesh(Builder::cityDistrictMesh(plan(), int32_t(d)));
        const RGEO& geometry = mesh.geometry;
        ASSERT_EQ(geometry.header().materialCount, surfaces.size());
        for (int32_t m = 0; m < int32_t(surfaces.size()); ++m) {
            const GeoMaterial& material = geometry.material(m);
            EXPECT_EQ(geometry.name(material.secondKey), surfaces[size_t(m)]);
            const int32_t texture = material.slots[GeoMaterial::base].reference;
            EXPECT_EQ(geometry.name(geometry.textureName(texture)), surfaces[size_t(m)]);
        }
        // Seen from the side its normal points to, each triangle runs clockwise: in the engine's
        // left-handed frame, (b - a) x (c - a) points along the normal.
        for (int32_t t = 0; t < int32_t(geometry.header().triangleCount); ++t) {
            std::array<int32_t, 3> corners;
            geometry.triangle(t, corners);
            const Vector3 &a = geometry.position(corners[0]), &b = geometry.position(corners[1]),
                          &c = geometry.position(corners[2]);
            uint32_t format = 0;
            const uint8_t* data = geometry.vertexData(corners[0], format);
            const GeoVertexLayout layout(format);
            const Vector3 normal{Agm::loadFloat(data + layout.normal),
                                 Agm::loadFloat(data + layout.normal + 4),
                                 Agm::loadFloat(data + layout.normal + 8)};
            EXPECT_GT((b - a).cross(c - a).normalized().dot(normal), 0.999f) << t;
            // Normals point out: up from level surfaces, out of buildings, from kerbs to streets.
            const std::string& surface =
                geometry.name(geometry.material(geometry.part(geometry.triangle(t, corners)).material)
                                  .secondKey);
            const Vector3 beyond = (a + b + c) / 3 + normal * 0.1f;
            if (surface == "kerb") {
                EXPECT_TRUE(plan().onStreet({beyond.x, beyond.z})) << t;
            } else if (surface == "facade") {
                EXPECT_FALSE(builtAt({beyond.x, beyond.z})) << t;
            } else {
                EXPECT_EQ(normal.y, 1) << t;
            }
            // Level surfaces take their texture coordinates from x and z, one scale both ways;
            // a road's run across its street, 0 to 1 from edge to edge.
            const float u = Agm::loadFloat(data + layout.uvs), v = Agm::loadFloat(data + layout.uvs + 4);
            if (surface == "road") {
                EXPECT_GE(u, -1e-4f) << t;
                EXPECT_LE(u, 1 + 1e-4f) << t;
            } else if (normal.y == 1) {
                EXPECT_NEAR(u * a.z, v * a.x, 1e-3f) << t;
            }
        }
    }
}

// The level as the game loads it from its pack: rays straight down find the plan's surfaces.
TEST(SampleLevel, RaysDownMeetStreetsPavementsAndRoofsAtThePlansHeights) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(SAMPLE_GAME_FOLDER);
    auto application = std::make_unique<Application>(nullptr);
    application->update(0.02f);

    for (size_t d = 0; d < plan().districts.size(); ++d) {
        const std::string name = Builder::cityMeshName(plan().districts[d]);
        SCOPED_TRACE(name);
        Base::RCRef<ResGeo> level = ResourceMgr::instance().getGeo("", "im\\", name, "");
        ASSERT_TRUE(level && level->geometry);
        IGEO& geometry = *level->geometry;
        const std::vector<GroundProbe> points = probes(int32_t(d));
        std::set<std::string> seen;
        for (const GroundProbe& probe : points) {
            const double t = geometry.rayCast(GeoPoint{probe.point.x, 100, probe.point.y},
                                              GeoPoint{probe.point.x, -100, probe.point.y});
            ASSERT_LE(t, 1) << probe.surface << " at " << probe.point.x << ", " << probe.point.y;
            EXPECT_NEAR(100 - 200 * t, probe.height, 1e-4);
            GeoRayHit hit;
            geometry.rayTriangle(hit);
            const GeoMaterial& material = geometry.material(geometry.part(hit.part).material);
            EXPECT_EQ(geometry.name(material.secondKey), probe.surface);
            seen.insert(probe.surface);
        }
        EXPECT_EQ(seen, (std::set<std::string>{"asphalt", "road", "pavement", "roof"}));
    }

    application->terminate();
    application.reset();
    std::filesystem::current_path(previous);
}
