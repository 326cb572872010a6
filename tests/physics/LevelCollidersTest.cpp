#include "core/base/MathTestHelpers.h"
#include "physics/BoxBspCollider.h"
#include "physics/GeomScene.h"
#include "physics/GeomTrimSphere.h"
#include "physics/LevelMeshSupport.h"
#include "physics/PhysicsTestHelpers.h"
#include "physics/TrimSphereBspCollider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

using Base::Name;
using Base::RCRef;

namespace {

const Vector3 crateHalf{0.5f, 0.5f, 0.5f};

// A road triangle at height y, much larger than the shapes put on it.
SurfaceTriangle road(float y = 0, const char* surface = "road") {
    return {surface, {Vector3{-20, y, -20}, Vector3{-20, y, 40}, Vector3{40, y, -20}}};
}

RCRef<GeomTrimSphere> tyreAt(const Vector3& centre) {
    RCRef<GeomTrimSphere> tyre(new GeomTrimSphere);
    tyre->setDimensions(0.3f, 0.1f);
    tyre->material = Name("mtlCarTire");
    tyre->setTransform(makeTransform(centre));
    return tyre;
}

std::vector<GeomContact> boxContacts(GeomBox& box, GeomBSP& mesh) {
    return levelContacts<BoxBspCollider>(box, mesh);
}

// Contact points sorted, for comparing sets.
std::vector<std::array<float, 3>> sortedPoints(const GeomContact& c) {
    std::vector<std::array<float, 3>> points;
    for (int32_t i = 0; i < c.count; ++i)
        points.push_back({c.points[i].x, c.points[i].y, c.points[i].z});
    std::sort(points.begin(), points.end());
    return points;
}

struct DVec {
    double x = 0, y = 0, z = 0;
    DVec operator+(const DVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    DVec operator-(const DVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    DVec operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const DVec& o) const { return x * o.x + y * o.y + z * o.z; }
    DVec cross(const DVec& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
};

DVec toD(const Vector3& v) { return {v.x, v.y, v.z}; }

// The separating-axis test of a box and a triangle in double precision over the box's faces,
// the triangle's plane and the crossings of box axes with triangle edges (those of parallel
// edges left out): each axis with its depth, oriented from the triangle towards the box.
struct TriangleReferee {
    struct Axis {
        DVec direction;
        double depth;
    };

    TriangleReferee(const GeomBox& box, const std::array<Vector3, 3>& triangle) {
        Transform frame = box.worldTransform(box.transform);
        DVec boxAxes[3];
        for (int k = 0; k < 3; ++k) boxAxes[k] = toD(frame.matrix.row(k));
        const double half[3] = {box.extents.halfExtents.x, box.extents.halfExtents.y,
                                box.extents.halfExtents.z};
        DVec centre = toD(frame.translation);
        DVec v[3];
        for (int k = 0; k < 3; ++k) v[k] = toD(triangle[size_t(k)]) - centre;
        auto test = [&](DVec l) {
            l = l * (1 / std::sqrt(l.dot(l)));
            double r = 0;
            for (int k = 0; k < 3; ++k) r += std::fabs(l.dot(boxAxes[k])) * half[k];
            double mn = std::min({l.dot(v[0]), l.dot(v[1]), l.dot(v[2])});
            double mx = std::max({l.dot(v[0]), l.dot(v[1]), l.dot(v[2])});
            double up = r - mn, down = mx + r;
            axes.push_back(down > up ? Axis{l * -1.0, up} : Axis{l, down});
        };
        for (int k = 0; k < 3; ++k) test(boxAxes[k]);
        test((v[1] - v[0]).cross(v[2] - v[0]));
        for (int e = 0; e < 3; ++e)
            for (int k = 0; k < 3; ++k) {
                DVec l = boxAxes[k].cross(v[(e + 1) % 3] - v[e]);
                if (l.dot(l) >= 1e-4) test(l);
            }
        least = 1e30;
        for (const Axis& axis : axes) least = std::min(least, axis.depth);
    }

    std::vector<Axis> axes;
    double least;
};

// The distance of p from the triangle, by the nearest of its plane's part inside and its edges.
double distanceToTriangle(const DVec& p, const std::array<Vector3, 3>& t) {
    DVec a = toD(t[0]), b = toD(t[1]), c = toD(t[2]);
    DVec n = (b - a).cross(c - a);
    n = n * (1 / std::sqrt(n.dot(n)));
    double height = (p - a).dot(n);
    DVec q = p - n * height;
    bool inside = true;
    const DVec corners[3] = {a, b, c};
    for (int e = 0; e < 3; ++e)
        inside &= (corners[(e + 1) % 3] - corners[e]).cross(q - corners[e]).dot(n) >= 0;
    if (inside) return std::fabs(height);
    double best = 1e30;
    for (int e = 0; e < 3; ++e) {
        DVec s = corners[e], d = corners[(e + 1) % 3] - corners[e];
        double f = std::clamp((p - s).dot(d) / d.dot(d), 0.0, 1.0);
        DVec r = p - (s + d * f);
        best = std::min(best, std::sqrt(r.dot(r)));
    }
    return best;
}

// A box and one triangle as the referee sees them: a contact exactly when they overlap, its
// depth the least or an edge crossing's within the 5 % that face axes are given, its normal
// along an axis of that depth, its points inside the box and near the triangle, both grown by
// the depth.
void expectAsTriangleRefereeSays(GeomBox& box, const std::array<Vector3, 3>& triangle,
                                 bool leastAxis = true) {
    // Counter-clockwise from above, so that the referee's plane normal points up.
    LevelMesh mesh({{"road", triangle}});
    TriangleReferee referee(box, triangle);
    std::vector<GeomContact> contacts = boxContacts(box, *mesh.shape);
    ASSERT_EQ(contacts.size(), size_t(referee.least >= 0)) << "least depth " << referee.least;
    if (contacts.empty()) return;
    const GeomContact& c = contacts[0];
    double tolerance = 1e-4 * referee.least + 2e-6;
    EXPECT_GE(c.depth, referee.least - tolerance);
    if (leastAxis) {
        EXPECT_LE(c.depth, 1.05 * referee.least + tolerance);
    }
    bool alongAnAxis = false;
    for (const TriangleReferee::Axis& axis : referee.axes)
        alongAnAxis |= std::fabs(axis.depth - c.depth) <= tolerance &&
                       toD(c.normal).dot(axis.direction) > 1 - 1e-5;
    EXPECT_TRUE(alongAnAxis) << c.normal.x << " " << c.normal.y << " " << c.normal.z << " depth "
                             << c.depth;
    Transform toBox = box.worldTransform(box.transform).inverse();
    for (int32_t p = 0; p < c.count; ++p) {
        Vector3 local = transformPoint(toBox, c.points[p]);
        const Vector3& h = box.extents.halfExtents;
        float grown = c.depth + 1e-4f;
        EXPECT_LE(std::fabs(local.x), h.x + grown);
        EXPECT_LE(std::fabs(local.y), h.y + grown);
        EXPECT_LE(std::fabs(local.z), h.z + grown);
        EXPECT_LE(distanceToTriangle(toD(c.points[p]), triangle), c.depth + 1e-4);
        EXPECT_GE(c.depths[p], 0);
        EXPECT_LE(c.depths[p], c.depth + 1e-5f);
    }
}

}  // namespace

TEST(LevelCollidersTest, ATyreMeetsTheNearestPointOfEachTriangle) {
    const std::array<Vector3, 3> flat{Vector3{0, 0, 0}, Vector3{0, 0, 4}, Vector3{4, 0, 0}};
    LevelMesh mesh({{"road", flat}});
    struct Case {
        const char* name;
        Vector3 centre;
        float depth;  // negative: no contact
        Vector3 normal;
    };
    const float r = std::sqrt(0.05f);
    const Case cases[] = {
        {"above the face", {1, 0.25f, 1}, 0.05f, {0, 1, 0}},
        {"below the face", {1, -0.1f, 1}, 0.2f, {0, -1, 0}},
        {"in the plane beside an edge", {2, 0, -0.2f}, 0.1f, {0, 0, -1}},
        {"above and beside an edge", {2, 0.1f, -0.2f}, 0.3f - r, {0, 0.1f / r, -0.2f / r}},
        {"on an edge's line past its corner", {-0.2f, 0, 0}, 0.1f, {-1, 0, 0}},
        {"beyond a corner", {4.1f, 0.2f, -0.2f}, 0.3f - 0.3f, {}},
        {"out of reach above", {1, 0.31f, 1}, -1, {}},
        {"out of reach beside", {2, 0, -0.31f}, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RCRef<GeomTrimSphere> tyre = tyreAt(c.centre);
        std::vector<GeomContact> contacts =
            levelContacts<TrimSphereBspCollider>(*tyre, *mesh.shape);
        if (c.depth < 0) {
            EXPECT_TRUE(contacts.empty());
            continue;
        }
        ASSERT_EQ(contacts.size(), 1u);
        const GeomContact& contact = contacts[0];
        EXPECT_NEAR(contact.depth, c.depth, 1e-5f);
        if (c.depth > 0) expectNear(contact.normal, c.normal);
        ASSERT_EQ(contact.count, 1);
        EXPECT_EQ(contact.depths[0], contact.depth);
        // The sphere's deepest point.
        expectNear(contact.points[0], c.centre - contact.normal * 0.3f);
        EXPECT_EQ(contact.materialA, Name("mtlCarTire"));
        EXPECT_EQ(contact.materialB, Name("road"));
    }

    // The tyre is cut 0.1 from its centre along its axle; a kerb 0.25 away meets the sphere.
    LevelMesh kerb(
        {{"kerb", {Vector3{-1, -1, 0.25f}, Vector3{0, 1, 0.25f}, Vector3{1, -1, 0.25f}}}});
    std::vector<GeomContact> flank =
        levelContacts<TrimSphereBspCollider>(*tyreAt({0, 0, 0}), *kerb.shape);
    ASSERT_EQ(flank.size(), 1u);
    EXPECT_NEAR(flank[0].depth, 0.05f, 1e-5f);
    expectNear(flank[0].normal, {0, 0, -1});
}

TEST(LevelCollidersTest, ABoxSunkIntoARoadRestsOnItsFourBottomCorners) {
    // The mesh placed off the origin and turned about the vertical; the box turned with it.
    Transform placed = makeTransform({5, 1, -3}, Matrix3::rotationY(0.7f));
    LevelMesh mesh({road(0, "road")}, placed);
    auto box = makeBox(crateHalf, placed * makeTransform({1, 0.45f, 2}));
    box->material = Name("crate");
    std::vector<GeomContact> contacts = boxContacts(*box, *mesh.shape);
    ASSERT_EQ(contacts.size(), 1u);
    const GeomContact& c = contacts[0];
    EXPECT_EQ(c.materialA, Name("crate"));
    EXPECT_EQ(c.materialB, Name("road"));
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
    expectNear(c.normal, {0, 1, 0});
    ASSERT_EQ(c.count, 4);
    std::vector<std::array<float, 3>> expected;
    for (float x : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f}) {
            Vector3 corner = transformPoint(placed, {1 + x, -0.05f, 2 + z});
            expected.push_back({corner.x, corner.y, corner.z});
        }
    std::sort(expected.begin(), expected.end());
    std::vector<std::array<float, 3>> points = sortedPoints(c);
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(points[i][k], expected[i][k], 1e-5f);
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(c.depths[i], 0.05f, 1e-5f);
}

TEST(LevelCollidersTest, ABoxOverTwoTrianglesTouchesEachWithItsOwnSurface) {
    // A road and a kerb meeting along x = 0.
    LevelMesh mesh({{"road", {Vector3{0, 0, -4}, Vector3{0, 0, 4}, Vector3{-8, 0, 0}}},
                    {"kerb", {Vector3{0, 0, -4}, Vector3{8, 0, 0}, Vector3{0, 0, 4}}}});
    auto box = makeBox(crateHalf, makeTransform({0.2f, 0.48f, 0.5f}));
    std::vector<GeomContact> contacts = boxContacts(*box, *mesh.shape);
    ASSERT_EQ(contacts.size(), 2u);
    std::set<std::string> surfaces;
    for (const GeomContact& c : contacts) {
        surfaces.insert(c.materialB.c_str());
        EXPECT_NEAR(c.depth, 0.02f, 1e-5f);
        expectNear(c.normal, {0, 1, 0});
        // Each its part of the bottom face: two corners and two points on the shared edge.
        ASSERT_EQ(c.count, 4);
        float side = c.materialB == Name("road") ? -1.0f : 1.0f;
        for (int32_t i = 0; i < c.count; ++i) {
            EXPECT_NEAR(c.points[i].y, -0.02f, 1e-5f);
            EXPECT_GE(c.points[i].x * side, -1e-6f);
            EXPECT_NEAR(c.depths[i], 0.02f, 1e-5f);
        }
    }
    EXPECT_EQ(surfaces, (std::set<std::string>{"kerb", "road"}));
}

// A triangle reaching into the box's top front edge from outside: its overlap along the edge
// crossing is the given share of its overlap along the box's x face.
TEST(LevelCollidersTest, EdgeCrossingsMustBeFivePercentBetterThanTheFaces) {
    for (float share : {0.96f, 0.94f}) {
        SCOPED_TRACE(share);
        const float faceDepth = 0.05f;
        const float a = share * faceDepth / std::sqrt(2.0f);
        const float x = 0.5f - faceDepth;
        // In the plane x = 0.45, its edge along (0, 1, -1) cuts the corner y + z > 1 - 2a.
        std::array<Vector3, 3> knife{Vector3{x, 2.5f - a, -1.5f - a},
                                     Vector3{x, -1.5f - a, 2.5f - a}, Vector3{x, 1.5f, 1.5f}};
        LevelMesh mesh({{"road", knife}});
        auto box = makeBox(crateHalf, makeTransform({0, 0, 0}));
        std::vector<GeomContact> contacts = boxContacts(*box, *mesh.shape);
        ASSERT_EQ(contacts.size(), 1u);
        const GeomContact& c = contacts[0];
        if (share > 0.95f) {
            EXPECT_NEAR(c.depth, faceDepth, 1e-5f);
            expectNear(c.normal, {-1, 0, 0});
            EXPECT_EQ(c.count, 3);
        } else {
            EXPECT_NEAR(c.depth, share * faceDepth, 1e-5f);
            expectNear(c.normal, Vector3{0, -1, -1} / std::sqrt(2.0f));
            ASSERT_EQ(c.count, 1);
            expectNear(c.points[0], {x, 0.5f, 0.5f});
        }
    }
}

TEST(LevelCollidersTest, BoxesMeetTrianglesAsTheSeparatingAxisTestSays) {
    const std::array<Vector3, 3> ground{Vector3{-20, 0, -20}, Vector3{-20, 0, 40},
                                        Vector3{40, 0, -20}};
    const std::array<Vector3, 3> small{Vector3{-0.2f, 0, -0.1f}, Vector3{0.1f, 0, 0.3f},
                                       Vector3{0.3f, 0, -0.2f}};
    const std::array<Vector3, 3> wall{Vector3{0.4f, -1, -2}, Vector3{0.4f, 3, 0},
                                      Vector3{0.4f, -1, 2}};
    const std::array<Vector3, 3> spike{Vector3{0.1f, 0.05f, 0.2f}, Vector3{1, -3, 0.8f},
                                       Vector3{-0.6f, -3, -0.7f}};
    const Vector3 car{0.9f, 0.7f, 2.2f};
    struct Case {
        const char* name;
        Vector3 half;
        Transform frame;
        std::array<Vector3, 3> triangle;
    };
    const Case cases[] = {
        {"sunk face down", crateHalf, makeTransform({0, 0.45f, 0}), ground},
        {"under the road", crateHalf, makeTransform({0, -0.45f, 0}), ground},
        {"tilted 2 degrees", crateHalf, makeTransform({0, 0.49f, 0}, Matrix3::rotationX(0.035f)),
         ground},
        {"tilted on a corner", crateHalf,
         makeTransform({0, 0.84f, 0}, Matrix3::rotationX(0.6f) * Matrix3::rotationZ(0.5f)), ground},
        {"a car turned about the vertical", car,
         makeTransform({1, 0.69f, 2}, Matrix3::rotationY(0.3f)), ground},
        {"a small triangle under the face", crateHalf, makeTransform({0, 0.47f, 0}), small},
        {"a wall through a side", crateHalf, makeTransform({0, 0, 0}, Matrix3::rotationY(0.2f)),
         wall},
        {"a spike into the bottom", crateHalf, makeTransform({0, 0.5f, 0}), spike},
        {"just above", crateHalf, makeTransform({0, 0.5001f, 0}), ground},
        {"just in", crateHalf, makeTransform({0, 0.4999f, 0}), ground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = makeBox(c.half, c.frame);
        expectAsTriangleRefereeSays(*box, c.triangle);
    }

    std::mt19937 random(107);
    std::uniform_real_distribution<float> coordinate(-1.2f, 1.2f), size(0.1f, 1.2f), angle(-3, 3);
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE(i);
        std::array<Vector3, 3> triangle;
        for (Vector3& corner : triangle)
            corner = {coordinate(random), coordinate(random), coordinate(random)};
        auto box = makeBox(
            {size(random), size(random), size(random)},
            makeTransform({coordinate(random) / 2, coordinate(random) / 2, coordinate(random) / 2},
                          Matrix3::rotationX(angle(random)) * Matrix3::rotationY(angle(random))));
        // Deep overlaps may fall back to an axis of the other kind.
        expectAsTriangleRefereeSays(*box, triangle, false);
        if (HasFailure()) break;
    }
}

// A wide road under four walls: the query tree cuts the wide space in halves, the first at
// x = 5 between the walls, and lists the road on both sides of each cut.
std::vector<SurfaceTriangle> roadUnderWalls() {
    std::vector<SurfaceTriangle> triangles{road(0, "road")};
    for (float x : {-30.0f, -10.0f, 10.0f, 30.0f})
        triangles.push_back({"facade", {Vector3{x, 5, -5}, Vector3{x, 10, 0}, Vector3{x, 5, 5}}});
    return triangles;
}

TEST(LevelCollidersTest, ATriangleListedAtTwoNodesIsMetOnce) {
    LevelMesh mesh(roadUnderWalls());
    IGEO& geometry = mesh.loaded->geometry;

    // A crate across the cut at x = 5.
    const Vector3 centre{5, 0.48f, 0};
    // The nodes that list the road, and those a walk pruned for the crate reaches.
    std::vector<int32_t> nodes;
    geometry.walkTree(
        [&](const GeoPlane&, int32_t node) {
            nodes.push_back(node);
            return 3u;
        },
        true);
    std::set<int32_t> listing, reached;
    for (int32_t node : nodes) {
        std::vector<int32_t> found;
        geometry.walkTree(
            [&](const GeoPlane&, int32_t visited) {
                if (visited == node) geometry.nodeTriangles(node, found);
                return 3u;
            },
            true);
        if (std::count(found.begin(), found.end(), 0)) listing.insert(node);
    }
    geometry.walkTree(
        [&](const GeoPlane& plane, int32_t node) {
            reached.insert(node);
            float reach = std::fabs(plane.normal.x) * 0.5f + std::fabs(plane.normal.y) * 0.5f +
                          std::fabs(plane.normal.z) * 0.5f;
            float distance = plane.distance(centre);
            if (std::fabs(distance) <= reach) return 3u;
            return distance >= 0 ? IGEO::visitNonNegative : IGEO::visitNegative;
        },
        true);
    std::vector<int32_t> both;
    std::set_intersection(listing.begin(), listing.end(), reached.begin(), reached.end(),
                          std::back_inserter(both));
    ASSERT_GE(both.size(), 2u);

    auto box = makeBox(crateHalf, makeTransform(centre));
    std::vector<GeomContact> contacts = boxContacts(*box, *mesh.shape);
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_EQ(contacts[0].materialB, Name("road"));
    EXPECT_EQ(contacts[0].count, 4);
}

// Hearing a contact, the car may query the same mesh: the walk is over by then, so the query
// neither cuts it short nor lets it hand out a triangle twice.
TEST(LevelCollidersTest, ContactsAreReportedAfterTheWalk) {
    // A crate on the road against a kerb: two triangles in two planes, so at two nodes.
    LevelMesh mesh(
        {road(0, "road"),
         {"kerb", {Vector3{0.45f, -1, -2}, Vector3{0.45f, 1, 0}, Vector3{0.45f, -1, 2}}}});
    auto box = makeBox(crateHalf, makeTransform({0, 0.48f, 0}));
    struct Listener {
        IGEO* geometry;
        int32_t heard = 0;
    } listener{&mesh.loaded->geometry};
    BoxBspCollider collider;
    int32_t reported = collider.collide(
        box.get(), mesh.shape.get(),
        [](void* user, GeomShape*, GeomShape*, const GeomContact&) {
            auto& l = *static_cast<Listener*>(user);
            ++l.heard;
            // Every triangle within reach, each once.
            l.geometry->queryTriangles(
                {0, 0, 0}, 100, {}, {}, {}, [](const float*, int32_t, uint32_t) { return true; },
                false);
        },
        &listener);
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(listener.heard, 2);
}

TEST(LevelCollidersTest, MeshesWithoutGeometryOrTreeHaveNoContacts) {
    auto box = makeBox(crateHalf, makeTransform({0, 0.45f, 0}));
    RCRef<GeomTrimSphere> tyre = tyreAt({0, 0.25f, 0});
    RCRef<GeomBSP> empty(new GeomBSP);
    LevelMesh treeless(levelMeshDesc({road()}, false));
    for (GeomBSP* mesh : {empty.get(), treeless.shape.get()}) {
        EXPECT_TRUE(boxContacts(*box, *mesh).empty());
        EXPECT_TRUE(levelContacts<TrimSphereBspCollider>(*tyre, *mesh).empty());
    }
}

// Boxes and tyres meet level meshes through the scene, reported first whatever the addresses;
// a tyre touching a box has no collider.
TEST(LevelCollidersTest, TheSceneHandsBoxesAndTyresOnLevelMeshesToTheirColliders) {
    LevelMesh mesh({road()});
    auto box = makeBox(crateHalf, makeTransform({0, 0.45f, 0}));
    RCRef<GeomTrimSphere> tyre = tyreAt({0.7f, 0.25f, 0});
    GeomScene scene;
    for (GeomShape* shape :
         {static_cast<GeomShape*>(mesh.shape.get()), static_cast<GeomShape*>(box.get()),
          static_cast<GeomShape*>(tyre.get())})
        scene.addShape(RCRef<GeomShape>(shape));
    std::vector<std::pair<GeomShape*, GeomShape*>> pairs;
    scene.update(
        [](void* user, GeomShape* a, GeomShape* b, const GeomContact&) {
            static_cast<std::vector<std::pair<GeomShape*, GeomShape*>>*>(user)->push_back({a, b});
        },
        &pairs);
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::pair<GeomShape*, GeomShape*>> expected{{box.get(), mesh.shape.get()},
                                                            {tyre.get(), mesh.shape.get()}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pairs, expected);
    EXPECT_EQ(scene.pairs().size(), 3u);
}
