/*
 * Checks the mesh queries against slow reference answers: casts against a brute-force search, and
 * sphere queries against distance and clipping tests in double precision. The helpers supply
 * random segments from fixed seeds and name the triangle of the latest hit, which the geometry
 * keeps between calls, so hitTriangle must run before another cast or query replaces that hit.
 * Further tests use small hand-made meshes with known answers, and tree walks that must hand out
 * each triangle once. The last two reach the mesh through LevelGeometry and compare it with the
 * IGEO results.
 */
#include "builder/CityMesh.h"
#include "core/base/Errors.h"
#include "render/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>
#include <memory>
#include <set>

namespace {

// The meshes the queries are checked on: a random soup and the sample city's districts.
std::vector<std::pair<std::string, Formats::AgmMeshDesc>> testMeshes() {
    // The name "soup" also steers the sphere test, which picks its centre heights by it, so the
    // two must change together.
    std::vector<std::pair<std::string, Formats::AgmMeshDesc>> meshes = {
        {"soup", soupMesh(7, 400, 10)}};
    const Builder::CityPlan& plan = Builder::CityPlan::sample();
    for (size_t d = 0; d < plan.districts.size(); ++d)
        meshes.emplace_back(plan.districts[d].name, Builder::cityDistrictMesh(plan, int32_t(d)));
    return meshes;
}

// Random segments through the mesh's box, grown by a quarter.
std::vector<std::pair<DPoint, DPoint>> segmentsThrough(const IGEO& geometry, int count,
                                                       uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-0.625, 0.625);
    const AgmHeader& h = geometry.header();
    auto point = [&] {
        return DPoint{h.centre.x + unit(random) * h.size.x, h.centre.y + unit(random) * h.size.y,
                      h.centre.z + unit(random) * h.size.z};
    };
    std::vector<std::pair<DPoint, DPoint>> segments;
    // A vertical segment ends a whole box height below the centre. The lowest start is only 0.625
    // of a height below it, so the segment always points down.
    for (int i = 0; i < count; ++i) {
        const DPoint from = point();
        // Every third straight down, as cars and cameras cast.
        segments.emplace_back(from, i % 3 == 0 ? DPoint{from.x, h.centre.y - h.size.y, from.z}
                                               : point());
    }
    return segments;
}

// A hit counts its triangle within the part, so the part's first triangle is added to get the
// index in the whole mesh. The result is -1 if there is no stored hit.
int32_t hitTriangle(const IGEO& geometry) {
    GeoRayHit hit;
    if (!geometry.rayTriangle(hit)) return -1;
    return geometry.part(hit.part).firstTriangle + hit.triangle;
}

// The triangle survives clipping by the planes (each keeping its negative side) with some area.
bool survivesClip(std::array<DPoint, 3> corners, std::span<const GeoPlane> planes) {
    // Clips the polygon by one plane after another, following its edges from a to b. Once nothing
    // is left the inner loop does not run, so the remainder by a size of zero is never taken.
    std::vector<DPoint> polygon(corners.begin(), corners.end());
    for (const GeoPlane& plane : planes) {
        std::vector<DPoint> kept;
        const DPoint n = toDPoint(plane.normal);
        for (size_t i = 0; i < polygon.size(); ++i) {
            const DPoint& a = polygon[(i + polygon.size() - 1) % polygon.size()];
            const DPoint& b = polygon[i];
            const double da = n.dot(a) - plane.d, db = n.dot(b) - plane.d;
            // An edge whose ends lie on different sides adds its crossing point. With da = -1 and
            // db = 3 the fraction is -1 / -4 = 0.25 of the way from a to b. The divisor cannot be
            // zero, since the sides differ.
            if ((da < 0) != (db < 0)) kept.push_back(a + (b - a) * (da / (da - db)));
            // A corner exactly on the plane counts as outside, so a triangle that only touches the
            // plane from the positive side is dropped.
            if (db < 0) kept.push_back(b);
        }
        polygon = kept;
    }
    // Adds up a fan of triangles from corner 0, each half the length of a cross product. Fewer
    // than three corners leave the sum at zero.
    double area = 0;
    for (size_t i = 2; i < polygon.size(); ++i) {
        const DPoint c = (polygon[i - 1] - polygon[0]).cross(polygon[i] - polygon[0]);
        area += std::sqrt(c.dot(c)) / 2;
    }
    return area > 0;
}

// Whether a triangle is too near the edge of the sphere or of a plane for either answer to be
// wrong.
bool borderline(const std::array<DPoint, 3>& corners, const DPoint& centre, double radius,
                std::span<const GeoPlane> planes) {
    if (std::abs(distanceToTriangle(centre, corners) - radius) < 1e-3) return true;
    for (const GeoPlane& plane : planes)
        for (const DPoint& c : corners)
            if (std::abs(toDPoint(plane.normal).dot(c) - plane.d) < 1e-3) return true;
    return false;
}

}  // namespace

TEST(GeometryQueries, CastsFindTheNearestHitThatBruteForceFinds) {
    for (const auto& [name, desc] : testMeshes()) {
        SCOPED_TRACE(name);
        LoadedMesh mesh(desc);
        const RGEO& geometry = mesh.geometry;
        int hits = 0;
        for (const auto& [from, to] : segmentsThrough(geometry, 1500, 11)) {
            const double t = geometry.rayCast(toGeoPoint(from), toGeoPoint(to));
            const BruteHit expected = bruteRayCast(geometry, from, to);
            if (expected.triangle < 0) {
                EXPECT_EQ(t, 2.0);
                continue;
            }
            ++hits;
            ASSERT_NEAR(t, expected.t, 1e-5);
            // The index is not compared with the brute-force one, as a hit on a shared edge may
            // name either neighbour. Instead the hit point has to lie within 1e-4 of the named
            // triangle.
            const int32_t triangle = hitTriangle(geometry);
            ASSERT_GE(triangle, 0);
            EXPECT_LT(distanceToTriangle(from + (to - from) * t, cornersOf(geometry, triangle)), 1e-4)
                << "the stored triangle is hit at that fraction";
        }
        EXPECT_GT(hits, 100);
    }
}

// A ground square of two triangles sharing the diagonal from (0, 0, 0) to (10, 0, 10), and a wall
// standing on its edge x = 10.
TEST(GeometryQueries, CastsAtPlanesAndEdges) {
    Formats::AgmMeshDesc desc;
    desc.materials.push_back({"ground", "", {}});
    Formats::AgmStreamDesc stream;
    // Vertices 0 to 3 are the ground and 4 to 7 the wall, which rises to y = 5. The wall has its
    // own copies of (10, 0, 0) and (10, 0, 10), so the two surfaces share positions but no
    // vertices.
    stream.positions = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}, {10, 0, 0},
                        {10, 0, 0}, {10, 5, 0}, {10, 5, 10}, {10, 0, 10}};
    desc.streams.push_back(stream);
    desc.parts.push_back({{}, {{0, 1, 2}, {0, 2, 3}, {4, 5, 6}, {4, 6, 7}}});
    LoadedMesh mesh(desc);
    const RGEO& geometry = mesh.geometry;

    struct Case {
        const char* what;
        GeoPoint from, to;
        // Both ends of the segment count, giving 1.0 and 0.0, while a segment lying in a
        // triangle's plane misses that triangle. The one along the ground therefore passes over
        // the floor and meets the wall's lower edge at x = 10, halfway from 5 to 15, so 0.5.
        double expected;
    } cases[] = {
        {"parallel above the ground", {1, 1, 1}, {9, 1, 9}, 2.0},
        {"in the ground's plane", {1, 0, 1}, {9, 0, 2}, 2.0},
        {"ending on the ground", {3, 4, 2}, {3, 0, 2}, 1.0},
        {"starting on the ground", {3, 0, 2}, {3, 4, 2}, 0.0},
        {"through the shared diagonal", {4, 2, 4}, {6, -2, 6}, 0.5},
        {"through the shared diagonal's end", {10, 2, 10}, {10, -2, 10}, 0.5},
        {"along the ground into the wall", {5, 0, 5}, {15, 0, 5}, 0.5},
        {"a wall at a slant", {0, 2.5, 2}, {20, 2.5, 4}, 0.5},
        {"missing beyond the wall", {11, 1, 1}, {11, -1, 1}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(geometry.rayCast(c.from, c.to), c.expected, 1e-9);
        const BruteHit brute = bruteRayCast(geometry, {c.from.x, c.from.y, c.from.z},
                                            {c.to.x, c.to.y, c.to.z});
        EXPECT_EQ(brute.triangle >= 0, c.expected <= 1) << "brute force agrees";
    }
}

TEST(GeometryQueries, ADegenerateSegmentKeepsTheLastHit) {
    LoadedMesh mesh(soupMesh(3, 50, 5));
    RGEO& geometry = mesh.geometry;
    int32_t hit = -1;
    for (const auto& [from, to] : segmentsThrough(geometry, 200, 5)) {
        if (geometry.rayCast(toGeoPoint(from), toGeoPoint(to)) <= 1) {
            hit = hitTriangle(geometry);
            break;
        }
    }
    ASSERT_GE(hit, 0);
    GeoRayHit before;
    geometry.rayTriangle(before);
    // A segment of length 0.0006 is answered as a miss, yet the stored hit stays as it was.
    // rayTriangle can therefore describe an older hit than the latest cast, and a caller must look
    // at the cast's own result first.
    EXPECT_EQ(geometry.rayCast(GeoPoint{0, 0, 0}, GeoPoint{0, 0.0006, 0}), 2.0);
    EXPECT_EQ(hitTriangle(geometry), hit);
    GeoRayHit after;
    geometry.rayTriangle(after);
    EXPECT_EQ(after.u, before.u);
    EXPECT_EQ(after.vertices, before.vertices);
}

TEST(GeometryQueries, RayTriangleGivesTheHitsBarycentricCoordinates) {
    Formats::AgmMeshDesc desc;
    desc.materials.push_back({"m", "", {}});
    Formats::AgmStreamDesc stream;
    // Vertex 0 serves only the degenerate first part. It moves the real triangle to part 1 and
    // vertices 1 to 3, so an answer that left out these offsets would show.
    stream.positions = {{9, 9, 9}, {0, 1, 0}, {4, 1, 0}, {0, 1, 2}};
    desc.streams.push_back(stream);
    desc.parts.push_back({{}, {{0, 0, 0}}});
    desc.parts.push_back({{}, {{1, 2, 3}}});
    desc.parts[1].values.material = 0;
    LoadedMesh mesh(desc);
    EXPECT_NEAR(mesh.geometry.rayCast(GeoPoint{1, 2, 0.5}, GeoPoint{1, 0, 0.5}), 0.5, 1e-12);
    GeoRayHit hit;
    ASSERT_TRUE(mesh.geometry.rayTriangle(hit));
    // The ray meets the triangle at (1, 1, 0.5). That is 1 / 4 along the edge to the second corner
    // and 0.5 / 2 along the edge to the third, so u is the weight of the second corner and v that
    // of the third.
    EXPECT_FLOAT_EQ(hit.u, 0.25f);
    EXPECT_FLOAT_EQ(hit.v, 0.25f);
    EXPECT_EQ(hit.part, 1);
    EXPECT_EQ(hit.triangle, 0);
    EXPECT_EQ(hit.vertices, (std::array<int32_t, 3>{1, 2, 3}));
}

TEST(GeometryQueries, SphereQueriesReportWhatTrulyMeetsTheSphereAndSurvivesTheClip) {
    for (const auto& [name, desc] : testMeshes()) {
        SCOPED_TRACE(name);
        LoadedMesh mesh(desc);
        RGEO& geometry = mesh.geometry;
        std::mt19937 random(17);
        std::uniform_real_distribution<double> unit(-0.5, 0.5), radii(1, 4);
        const AgmHeader& h = geometry.header();
        int reported = 0;
        for (int q = 0; q < 300; ++q) {
            // Near the ground in the city, as a car would ask.
            const Vector3 centre{float(h.centre.x + unit(random) * h.size.x),
                                 name == "soup" ? float(h.centre.y + unit(random) * h.size.y)
                                                : float(unit(random) + 1.5),
                                 float(h.centre.z + unit(random) * h.size.z)};
            const float radius = float(radii(random));
            std::vector<GeoPlane> planes;
            // The number of planes goes round 0, 1 and 2, so queries run unclipped and clipped by
            // one or two planes.
            for (int p = 0; p < q % 3; ++p) {
                const Vector3 n = Vector3{float(unit(random)), float(unit(random)),
                                          float(unit(random))}.normalized();
                // Shifts the plane by at most half a radius from the centre, so that it always
                // cuts the sphere.
                planes.push_back({n, n.dot(centre) + float(unit(random)) * radius});
            }
            std::vector<int32_t> found;
            geometry.queryTriangles(centre, radius, planes, {}, {},
                                    [&](const float* vertices, int32_t count, uint32_t format) {
                                        EXPECT_EQ(format, GeoFormat::position);
                                        // Clipping can add corners, so a triangle may arrive as a
                                        // longer polygon. Its points may pass a plane by no more
                                        // than a small rounding margin.
                                        EXPECT_GE(count, 3);
                                        for (int32_t k = 0; k < count; ++k)
                                            for (const GeoPlane& plane : planes)
                                                EXPECT_LE(plane.distance({vertices[3 * k],
                                                                          vertices[3 * k + 1],
                                                                          vertices[3 * k + 2]}),
                                                          1e-3f);
                                        // During the callback the stored hit is the triangle being
                                        // reported, which is how its index is found here.
                                        found.push_back(hitTriangle(geometry));
                                        return true;
                                    },
                                    false);
            std::set<int32_t> unique(found.begin(), found.end());
            EXPECT_EQ(unique.size(), found.size()) << "no triangle twice";
            reported += int(found.size());
            for (int32_t t = 0; t < int32_t(h.triangleCount); ++t) {
                const auto corners = cornersOf(geometry, t);
                const DPoint c = toDPoint(centre);
                if (borderline(corners, c, radius, planes)) continue;
                // The sphere is tested against the whole triangle and not against the clipped
                // piece. A triangle whose remaining piece lies outside the sphere is still
                // expected.
                const bool expected =
                    distanceToTriangle(c, corners) <= radius && survivesClip(corners, planes);
                EXPECT_EQ(unique.count(t) == 1, expected) << "triangle " << t;
            }
        }
        EXPECT_GT(reported, 50);
    }
}

TEST(GeometryQueries, WithoutACallbackAQueryAnswersAtTheFirstHitAndFalseEndsIt) {
    LoadedMesh mesh(soupMesh(5, 300, 3));
    int calls = 0;
    EXPECT_TRUE(mesh.geometry.queryTriangles({0, 0, 0}, 2, {}, {}, {}, {}, false));
    // The result is still true when the callback ends the query: it says that something was met,
    // not that the query ran to its end.
    EXPECT_TRUE(mesh.geometry.queryTriangles({0, 0, 0}, 2, {}, {}, {},
                                             [&](const float*, int32_t, uint32_t) {
                                                 ++calls;
                                                 return false;
                                             },
                                             false));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(mesh.geometry.queryTriangles({50, 50, 50}, 2, {}, {}, {}, {}, false));
}

// One triangle whose stream has a normal, packed colours, one texture-coordinate pair and a
// tangent; the query adds a stream format with two more pairs and float colours.
TEST(GeometryQueries, AttributeRecordsCarryTheUnclippedCorners) {
    Formats::AgmMeshDesc desc;
    desc.materials.push_back({"m", "", {}});
    Formats::AgmStreamDesc stream;
    stream.format = GeoFormat::position | GeoFormat::normal | GeoFormat::firstColour(1) |
                    GeoFormat::uvPairs(1) | GeoFormat::tangent;
    for (int i = 0; i < 3; ++i) {
        const float f = float(i);
        // Makes (0, 0, 0), (4, 0, 4) and (8, 0, 0). The query's sphere is centred 0.5 above the
        // inner point (2, 0, 1), so radius 1 meets the triangle.
        stream.addVertex({f * 4, 0, f == 1 ? 4.0f : 0.0f},
                         {0, 1, 0, 0, f, -f, 1, 0, 0, f});  // colour word 0, filled by the table
    }
    desc.streams.push_back(stream);
    desc.parts.push_back({{}, {{0, 1, 2}}});
    LoadedMesh mesh(desc);

    const std::vector<uint32_t> packed = {0xff000001, 0xff000002, 0xff000003};
    const std::vector<uint32_t> formats = {0, GeoFormat::uvPairs(2) | GeoFormat::firstColour(2)};
    std::vector<float> records;
    uint32_t format = 0;
    const GeoPlane farAway{{1, 0, 0}, 100};
    ASSERT_TRUE(mesh.geometry.queryTriangles(
        {2, 0.5f, 1}, 1, std::span(&farAway, 1), {packed, {}}, formats,
        [&](const float* vertices, int32_t count, uint32_t given) {
            EXPECT_EQ(count, 3);
            format = given;
            records.assign(vertices, vertices + 3 * 20);
            return true;
        },
        true));
    EXPECT_EQ(format, stream.format | GeoFormat::firstColour(2) | GeoFormat::uvPairs(3));
    // Position, normal, four colour words, three pairs (the stream's, then zeros), tangent.
    ASSERT_EQ(records.size(), 60u);
    // A record has 20 floats, so corner 1 starts at 20. Within it the colour starts at 3 + 3 = 6
    // and the texture pairs at 6 + 4 = 10. The colour is the table's entry for vertex 1, in place
    // of the stream's 0.
    const float* second = records.data() + 20;
    EXPECT_EQ((std::vector<float>(second, second + 6)), (std::vector<float>{4, 0, 4, 0, 1, 0}));
    EXPECT_EQ(std::bit_cast<uint32_t>(second[6]), 0xff000002u);
    EXPECT_EQ((std::vector<float>(second + 10, second + 20)),
              (std::vector<float>{1, -1, 0, 0, 0, 0, 1, 0, 0, 1}));
}

TEST(GeometryQueries, TreeWalksHandOutEachTriangleOncePerWalk) {
    for (const auto& [name, desc] : testMeshes()) {
        SCOPED_TRACE(name);
        LoadedMesh mesh(desc);
        RGEO& geometry = mesh.geometry;
        // With take false the walk visits the nodes without asking for triangles, so it starts a
        // new query but marks none. Old marks then stay unless the geometry clears them itself.
        auto collect = [&geometry](bool take) {
            std::vector<int32_t> triangles;
            geometry.walkTree(
                [&](const GeoPlane&, int32_t node) {
                    if (take) geometry.nodeTriangles(node, triangles);
                    return IGEO::visitNonNegative | IGEO::visitNegative;
                },
                true);
            return triangles;
        };
        std::vector<int32_t> first = collect(true);
        std::sort(first.begin(), first.end());
        ASSERT_EQ(first.size(), geometry.header().triangleCount);
        // Sorted indices that equal 0, 1, 2 and so on mean that none is missing and none came
        // twice.
        for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], int32_t(i));

        // 254 more walks bring the stamp round to the first walk's again: the marks of that walk
        // must be gone.
        for (int walk = 0; walk < 254; ++walk) collect(false);
        EXPECT_EQ(collect(true).size(), first.size());
    }
}

TEST(GeometryQueries, WalksVisitTheNonNegativeSideWhollyBeforeTheOther) {
    LoadedMesh mesh(soupMesh(9, 200, 10));
    std::vector<int32_t> order;
    std::map<int32_t, std::pair<int32_t, int32_t>> children;
    // Walk once to learn the children each node leads to.
    mesh.geometry.walkTree(
        [&](const GeoPlane&, int32_t node) {
            order.push_back(node);
            return 3u;
        },
        true);
    ASSERT_GT(order.size(), 10u);
    // A walk down only the non-negative side must match the start of the full walk. If the full
    // walk entered the other side first, the two lists would differ after the first node with both
    // children.
    std::vector<int32_t> onlyPositive;
    mesh.geometry.walkTree(
        [&](const GeoPlane&, int32_t node) {
            onlyPositive.push_back(node);
            return IGEO::visitNonNegative;
        },
        true);
    // Going only one way visits a chain that the full walk enters first.
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.begin() + std::ptrdiff_t(onlyPositive.size())),
              onlyPositive);
}

TEST(GeometryQueries, AMeshAnswersCollisionAsLevelGeometry) {
    LoadedMesh mesh(soupMesh(4, 100, 6));
    const IGEO& geometry = mesh.geometry;
    const auto* level = dynamic_cast<const LevelGeometry*>(&geometry);
    ASSERT_NE(level, nullptr);
    Vector3 centre, size;
    level->getBounds(centre, size);
    EXPECT_EQ(centre.x, geometry.header().centre.x);
    EXPECT_EQ(size.z, geometry.header().size.z);
    int hits = 0;
    for (const auto& [from, to] : segmentsThrough(geometry, 300, 8)) {
        // Narrowed to float first, so that both casts start from the same values. The results can
        // then be compared exactly, with the double one narrowed in turn.
        const Vector3 a{float(from.x), float(from.y), float(from.z)};
        const Vector3 b{float(to.x), float(to.y), float(to.z)};
        const float t = level->rayCast(a, b);
        EXPECT_EQ(t, float(mesh.geometry.rayCast(toGeoPoint(toDPoint(a)), toGeoPoint(toDPoint(b)))));
        hits += t <= 1;
    }
    EXPECT_GT(hits, 10);
    EXPECT_EQ(level->rayCast({50, 50, 50}, {60, 60, 60}), LevelGeometry::noHit);
}

// Collision walks the same tree through its own door: the same nodes and planes, each
// triangle once per walk, its corners, and each part's surface name.
TEST(GeometryQueries, CollisionWalksTheTreeAndNamesEachTrianglesSurface) {
    Formats::AgmMeshDesc desc = soupMesh(5, 200, 8);
    desc.materials.push_back({"", "", {}});  // a material without a name
    // The part is copied before it is cut, so both halves start from the full list of 200. Part 0
    // keeps triangles 0 to 119 and part 1 the other 80, from 120 to 199.
    desc.parts.push_back(desc.parts[0]);
    desc.parts[0].triangles.resize(120);
    desc.parts[1].triangles.erase(desc.parts[1].triangles.begin(),
                                  desc.parts[1].triangles.begin() + 120);
    desc.parts[1].values.material = 1;
    LoadedMesh mesh(desc);
    IGEO& geometry = mesh.geometry;
    LevelGeometry& level = mesh.geometry;

    std::vector<std::pair<int32_t, GeoPlane>> expected;
    geometry.walkTree(
        [&](const GeoPlane& plane, int32_t node) {
            expected.emplace_back(node, plane);
            return IGEO::visitNonNegative | IGEO::visitNegative;
        },
        true);
    // The visitor captures nothing and gets only a void pointer, so what it needs travels in this
    // struct.
    struct Walk {
        LevelGeometry* level;
        std::vector<std::pair<int32_t, GeoPlane>> nodes;
        std::vector<int32_t> triangles;
    } walk{&level, {}, {}};
    auto visitor = [](void* context, const Vector3& normal, float d, int32_t node) {
        auto& w = *static_cast<Walk*>(context);
        w.nodes.emplace_back(node, GeoPlane{normal, d});
        w.level->nodeTriangles(node, w.triangles);
        return LevelGeometry::visitNonNegative | LevelGeometry::visitNegative;
    };
    ASSERT_TRUE(level.walkTree(visitor, &walk, true));
    ASSERT_EQ(walk.nodes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(walk.nodes[i].first, expected[i].first);
        EXPECT_EQ(walk.nodes[i].second.normal.x, expected[i].second.normal.x);
        EXPECT_EQ(walk.nodes[i].second.d, expected[i].second.d);
    }
    std::vector<int32_t> sorted = walk.triangles;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), 200u);
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], int32_t(i));

    // Without a new query the triangles handed out stay handed out.
    walk.triangles.clear();
    ASSERT_TRUE(level.walkTree(visitor, &walk, false));
    EXPECT_TRUE(walk.triangles.empty());

    Vector3 corners[3];
    EXPECT_EQ(level.triangleCorners(5, corners), 0);
    for (int k = 0; k < 3; ++k) {
        // The soup has three vertices of its own for each triangle, so triangle 5 starts at vertex
        // 15.
        EXPECT_EQ(corners[k].x, desc.streams[0].positions[size_t(15 + k)].x);
        EXPECT_EQ(corners[k].z, desc.streams[0].positions[size_t(15 + k)].z);
    }
    EXPECT_EQ(level.triangleCorners(150, corners), 1);
    // 200 is one past the last triangle. Asking for the corners of a triangle that does not exist
    // throws, while a part or material index out of range, as below, only gives an empty name.
    EXPECT_THROW(level.triangleCorners(200, corners), Base::Errors::Simple);
    EXPECT_EQ(level.partMaterialName(0), "soup");
    EXPECT_EQ(level.partMaterialName(1), "");
    EXPECT_EQ(level.partMaterialName(2), "");
    GeoPart broken = geometry.part(0);
    broken.material = 7;
    geometry.setPart(0, broken);
    EXPECT_EQ(level.partMaterialName(0), "");
}
