/*
 * Checks the city three times over: as a plan of rectangles, as district meshes built from that
 * plan, and as the level the running game loads. The plan is the measure for the other two, since
 * the expected surfaces, heights and open spaces are computed from its blocks, streets and
 * buildings. Small rectangle helpers serve the first check, and points chosen per district serve
 * the last, where rays are cast down on them. Ground points are held as Vector2, whose y is the
 * world's z.
 */
#include "app/Application.h"
#include "builder/CityMesh.h"
#include "core/res/ResourceMgr.h"
#include "core/res/ResourceTypes.h"
#include "render/GeometryTestSupport.h"
#include "support/LevelStart.h"
#include "support/SampleGameFolder.h"
#include "tools/builder/CityProbes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using Builder::CityPlan;
using Builder::GroundRect;

const CityPlan& plan() { return CityPlan::sample(); }

// Strict comparisons: rectangles that share only an edge do not overlap, so a block from x 0 to 50
// may touch a street from 50 to 62.
bool overlaps(const GroundRect& a, const GroundRect& b) {
    return a.minX < b.maxX && b.minX < a.maxX && a.minZ < b.maxZ && b.minZ < a.maxZ;
}

// An inner rectangle may share edges with the outer one, as a district on the plan's border does.
bool inside(const GroundRect& inner, const GroundRect& outer) {
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minZ >= outer.minZ &&
           inner.maxZ <= outer.maxZ;
}

float area(const GroundRect& r) { return (r.maxX - r.minX) * (r.maxZ - r.minZ); }

// Whether the point lies inside a building: over its footprint and below its roof.
bool builtAt(const Vector2& p, float y = 0) {
    // A point exactly at roof height counts as outside. With y left at 0 the question is just
    // whether any footprint covers the point.
    for (const Builder::CityBlock& block : plan().blocks)
        for (const Builder::CityBuilding& building : block.buildings)
            if (building.footprint.contains(p) && y < building.height) return true;
    return false;
}

// More than one means a crossing, where the surfaces of two streets lie over each other.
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

// Collects the points from the plan alone, so the loaded level is compared with something it had
// no part in.
std::vector<GroundProbe> probes(int32_t district) {
    std::vector<GroundProbe> found;
    for (const Builder::CityBlock& block : plan().blocks) {
        if (block.district != district) continue;
        const GroundRect& b = block.bounds;
        if (const auto pavement = pavementPoint(plan(), block))
            found.push_back({*pavement, "pavement", CityPlan::kerbHeight});
        // A park's grass where no building stands inside its pavements.
        const GroundRect lot = b.shrunk(CityPlan::pavementWidth + 1);
        bool grass = false;
        // Tries points 4 apart until one is free of buildings. Both loops stop at the first, so a
        // park gives at most one grass probe and a block that is no park gives none.
        for (float x = lot.minX; block.park && !grass && x < lot.maxX; x += 4)
            for (float z = lot.minZ; !grass && z < lot.maxZ; z += 4)
                if (!builtAt({x, z})) {
                    found.push_back({{x, z}, "grass", CityPlan::kerbHeight});
                    grass = true;
                }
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

// Each plan as its size and its buildings' range of heights.
struct PlanCase {
    const char* name;
    // A function, not a plan, so that listing the cases does not build the plans; the test calls
    // it.
    const CityPlan& (*plan)();
    float size, lowest, highest;
};

class EachCityPlan : public testing::TestWithParam<PlanCase> {};

TEST_P(EachCityPlan, HasTheBlocksStreetsBuildingsAndDistrictsOfACity) {
    const CityPlan& city = GetParam().plan();
    const GroundRect& bounds = city.bounds;
    // A tenth either way: the plan of 1000 may measure 900 to 1100, the small one of 200 from 180
    // to 220.
    EXPECT_NEAR(bounds.maxX - bounds.minX, GetParam().size, GetParam().size / 10);
    EXPECT_NEAR(bounds.maxZ - bounds.minZ, GetParam().size, GetParam().size / 10);
    EXPECT_EQ(bounds.centre().x, 0);
    EXPECT_EQ(bounds.centre().y, 0);

    int builtBlocks = 0;
    for (const Builder::CityBlock& block : city.blocks) {
        // A block names its district by index, and must lie wholly within it because each district
        // gets its own mesh.
        EXPECT_TRUE(inside(block.bounds, city.districts[size_t(block.district)].bounds));
        for (const Builder::CityStreet& street : city.streets)
            EXPECT_FALSE(overlaps(block.bounds, street.surface())) << street.name;
        // Shrinking by a negative width grows the footprint, so the street check below fails as
        // soon as a building stands closer to a street than one pavement width.
        for (const Builder::CityBuilding& building : block.buildings) {
            EXPECT_TRUE(inside(building.footprint, block.bounds));
            // A pavement runs between every building and the street.
            for (const Builder::CityStreet& street : city.streets)
                EXPECT_FALSE(overlaps(building.footprint.shrunk(-CityPlan::pavementWidth),
                                      street.surface()))
                    << street.name;
            for (const Builder::CityBuilding& other : block.buildings) {
                // Told apart by address, so that a building is not compared with itself, which
                // would always overlap.
                if (&other != &building) {
                    EXPECT_FALSE(overlaps(building.footprint, other.footprint));
                }
            }
            EXPECT_GE(building.height, GetParam().lowest);
            EXPECT_LE(building.height, GetParam().highest);
        }
        // Adds 1 for a block with at least one building; an empty block is allowed and adds
        // nothing.
        builtBlocks += !block.buildings.empty();
    }
    EXPECT_GE(builtBlocks, 9);
    for (const Builder::CityStreet& street : city.streets) {
        EXPECT_EQ(street.width, 12) << street.name;
        EXPECT_TRUE(inside(street.surface(), bounds)) << street.name;
    }

    ASSERT_EQ(city.districts.size(), 4u);
    std::set<std::string> names;
    float covered = 0;
    for (const Builder::CityDistrict& district : city.districts) {
        names.insert(district.name);
        covered += area(district.bounds);
        // The tolerance is a tenth of a quarter: for a plan of 1000 by 1000, 250000 give or take
        // 25000.
        EXPECT_NEAR(area(district.bounds), area(bounds) / 4, area(bounds) / 40) << "a quarter";
        for (const Builder::CityDistrict& other : city.districts) {
            if (&other == &district) continue;
            EXPECT_FALSE(overlaps(district.bounds, other.bounds));
        }
    }
    EXPECT_EQ(names, (std::set<std::string>{"zavodskoy", "vokzalny", "zarechny", "tsentralny"}));
    // Since no two districts overlap, areas inside the plan that add up to its own leave no gap.
    // The sum is compared exactly, so a change to sizes that floats cannot hold exactly may fail
    // here through rounding.
    EXPECT_EQ(covered, area(bounds)) << "the districts tile the plan";
}

INSTANTIATE_TEST_SUITE_P(, EachCityPlan,
                         testing::Values(PlanCase{"sample", &CityPlan::sample, 1000, 6, 60},
                                         PlanCase{"small", &CityPlan::small, 200, 8, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CityMesh, FacesFrontOutwardsWithTheSurfacesAsMaterialsAndTextures) {
    // The buildings first: drawn before the ground, they hide it from the shading. Every
    // district has the city's common surfaces; the garage's gate and the stations' livery only
    // where they stand. Last the standing props' walls, for collision: untextured, not drawn.
    const std::vector<std::string> surfaces = {"facade",  "roof",    "gate",  "sign",
                                               "kerb",    "pavement", "grass", "road",
                                               "asphalt", "marking", "prop"};
    const std::set<std::string> furniture = {"gate", "sign", "prop"};
    std::set<std::string> seenAnywhere;
    for (size_t d = 0; d < plan().districts.size(); ++d) {
        SCOPED_TRACE(plan().districts[d].name);
        LoadedMesh mesh(Builder::cityDistrictMesh(plan(), int32_t(d)));
        const RGEO& geometry = mesh.geometry;
        std::vector<std::string> expected;
        // The position in surfaces that the next material may take. It only moves forward, which
        // is how the order is checked.
        size_t next = 0;
        for (int32_t m = 0; m < int32_t(geometry.header().materialCount); ++m) {
            const GeoMaterial& material = geometry.material(m);
            const std::string name = geometry.name(material.secondKey);
            // Steps over surfaces the district lacks, which only furniture may do. In a district
            // without a garage, "sign" after "roof" passes over "gate" without complaint, while a
            // missing "roof" is reported.
            while (next < surfaces.size() && surfaces[next] != name) {
                EXPECT_TRUE(furniture.count(surfaces[next])) << surfaces[next] << " missing";
                ++next;
            }
            // A material that is unknown, repeated or too early is not found ahead, so next runs
            // to the end of the list.
            ASSERT_LT(next, surfaces.size()) << name << " out of order";
            ++next;
            seenAnywhere.insert(name);
            const int32_t texture = material.slots[GeoMaterial::base].reference;
            if (name == "prop") {
                // -1 stands for no texture. The name lookup below needs a real index, so this
                // material is done here.
                EXPECT_EQ(texture, -1);
                continue;
            }
            EXPECT_EQ(geometry.name(geometry.textureName(texture)), name);
        }
        for (int32_t p = 0; p < int32_t(geometry.header().partCount); ++p) {
            const GeoPart& part = geometry.part(p);
            const bool prop = geometry.name(geometry.material(part.material).secondKey) == "prop";
            EXPECT_EQ((part.flags & GeoPartFlags::drawn) == 0, prop) << p;
        }
        // Seen from the side its normal points to, each triangle runs clockwise: in the engine's
        // left-handed frame, (b - a) x (c - a) points along the normal.
        for (int32_t t = 0; t < int32_t(geometry.header().triangleCount); ++t) {
            std::array<int32_t, 3> corners;
            geometry.triangle(t, corners);
            const Vector3 &a = geometry.position(corners[0]), &b = geometry.position(corners[1]),
                          &c = geometry.position(corners[2]);
            uint32_t format = 0;
            // Only the first corner's normal is read: it has to agree with the whole flat
            // triangle, to within about 2.6 degrees at 0.999. The call also fills in format, from
            // which the layout gets its offsets, so it must come first.
            const uint8_t* data = geometry.vertexData(corners[0], format);
            const GeoVertexLayout layout(format);
            const Vector3 normal{Agm::loadFloat(data + layout.normal),
                                 Agm::loadFloat(data + layout.normal + 4),
                                 Agm::loadFloat(data + layout.normal + 8)};
            EXPECT_GT((b - a).cross(c - a).normalized().dot(normal), 0.999f) << t;
            // Normals point out: up from level surfaces, out of buildings into the open (not into
            // a building standing against them), from kerbs to streets.
            const std::string& surface =
                geometry.name(geometry.material(geometry.part(geometry.triangle(t, corners)).material)
                                  .secondKey);
            // A point 0.1 in front of the triangle's middle, on the side its normal claims is
            // open.
            const Vector3 beyond = (a + b + c) / 3 + normal * 0.1f;
            if (surface == "kerb") {
                EXPECT_TRUE(plan().onStreet({beyond.x, beyond.z}) ||
                            plan().onForecourt({beyond.x, beyond.z}))
                    << t;
            } else if (furniture.count(surface)) {
                // Gates, signs and props may face any way and stand close to walls, so neither the
                // checks of direction nor those of texture coordinates apply.
                continue;
            } else if (surface == "facade") {
                // The height counts: a wall rising above a lower neighbour has open air before it
                // and passes, while one behind the neighbour's wall would fail.
                EXPECT_FALSE(builtAt({beyond.x, beyond.z}, beyond.y))
                    << t << " at " << beyond.x << ", " << beyond.y << ", " << beyond.z;
            } else {
                EXPECT_EQ(normal.y, 1) << t;
            }
            // Level surfaces take their texture coordinates from x and z, one scale both ways;
            // a road's run across its street, 0 to 1 from edge to edge.
            const float u = Agm::loadFloat(data + layout.uvs), v = Agm::loadFloat(data + layout.uvs + 4);
            if (surface == "road") {
                // The small margin allows for rounding at the street's two edges.
                EXPECT_GE(u, -1e-4f) << t;
                EXPECT_LE(u, 1 + 1e-4f) << t;
            } else if (normal.y == 1) {
                // Multiplied crosswise to compare u / x with v / z without dividing by zero. At x
                // = 8, z = 4 and a scale of 0.25, u is 2 and v is 1, and both products are 8.
                EXPECT_NEAR(u * a.z, v * a.x, 1e-3f) << t;
            }
        }
    }
    // A district may lack furniture, but taken together the districts must show every surface,
    // gate, sign and prop included.
    EXPECT_EQ(seenAnywhere, std::set<std::string>(surfaces.begin(), surfaces.end()));
}

// The level as the game loads it from its pack: rays straight down find the plan's surfaces.
TEST(SampleLevel, RaysDownMeetStreetsPavementsAndRoofsAtThePlansHeights) {
    // Declared before the application, so the game's files are still there while it runs and shuts
    // down.
    SampleGameFolder folder;
    auto application = std::make_unique<Application>(nullptr);
    // One update comes before the level is started, and the level has to be started before its
    // meshes are asked for below.
    application->update(0.02f);
    startLevel(*application, 0.02f);

    for (size_t d = 0; d < plan().districts.size(); ++d) {
        const std::string name = Builder::cityMeshName(plan().districts[d]);
        SCOPED_TRACE(name);
        Base::RCRef<ResGeo> level =
            ResourceMgr::instance().getGeo(Builder::cityLightInstance, "im\\", name,
                                           Builder::cityColourName(plan().districts[d]));
        ASSERT_TRUE(level && level->geometry);
        IGEO& geometry = *level->geometry;
        const std::vector<GroundProbe> points = probes(int32_t(d));
        std::set<std::string> seen;
        for (const GroundProbe& probe : points) {
            // The ray falls from y 100 to -100, so t = 0.5 is street level and a roof at 60 is met
            // at t = 0.2, since 100 - 200 * 0.2 = 60. Above 1 nothing was met.
            const double t = geometry.rayCast(GeoPoint{probe.point.x, 100, probe.point.y},
                                              GeoPoint{probe.point.x, -100, probe.point.y});
            ASSERT_LE(t, 1) << probe.surface << " at " << probe.point.x << ", " << probe.point.y;
            EXPECT_NEAR(100 - 200 * t, probe.height, 1e-4);
            GeoRayHit hit;
            // Takes no ray of its own: it reports the triangle of the cast just made, so no other
            // cast may come between.
            geometry.rayTriangle(hit);
            const GeoMaterial& material = geometry.material(geometry.part(hit.part).material);
            EXPECT_EQ(geometry.name(material.secondKey), probe.surface);
            seen.insert(probe.surface);
        }
        // Guards against an empty check: each district must have offered at least one probe of all
        // five surfaces, so each needs a park with free grass and a crossing.
        EXPECT_EQ(seen, (std::set<std::string>{"asphalt", "road", "pavement", "grass", "roof"}));
    }

    application->terminate();
    application.reset();
}
