/*
 * Checks the contact that the box collider reports for two boxes: whether there is one, its depth,
 * its normal and its points. Some tests use poses whose answer can be worked out by hand. Others
 * compare the collider with a separate, double-precision separating-axis test, over chosen and
 * random poses. Throughout, the normal points from the second box towards the first, and the depth
 * is the distance the first must move along it to come free. Vectors are rows multiplied from the
 * left, so in a product of rotations the left one acts first.
 */
#include "core/base/MathTestHelpers.h"
#include "physics/BoxBoxCollider.h"
#include "physics/PhysicsTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using Base::Name;
using Base::RCRef;

namespace {

constexpr float quarterTurn = std::numbers::pi_v<float> / 2;
const Vector3 unitHalf{0.5f, 0.5f, 0.5f};

// The user pointer must be the vector that collide passes in; the cast cannot check this.
void collect(void* user, GeomShape*, GeomShape*, const GeomContact& contact) {
    static_cast<std::vector<GeomContact>*>(user)->push_back(contact);
}

std::vector<GeomContact> collide(GeomBox& a, GeomBox& b) {
    BoxBoxCollider collider;
    std::vector<GeomContact> contacts;
    int32_t result = collider.collide(&a, &b, collect, &contacts);
    // The collider returns the number of contacts it handed to the callback, so the two counts
    // must agree.
    EXPECT_EQ(result, int32_t(contacts.size()));
    return contacts;
}

// The lowest corner of a unit box turned by rotation, relative to its centre.
Vector3 lowestCorner(const Matrix3& rotation) {
    // Starts far above any corner of a unit box, so the first corner tested always replaces it.
    Vector3 lowest{0, 1e9f, 0};
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks the sign on one axis, so the eight values cover the eight corners.
        // For example i = 5 has bits 0 and 2 set and gives (0.5, -0.5, 0.5).
        Vector3 corner{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
        Vector3 turned = corner * rotation;
        if (turned.y < lowest.y) lowest = turned;
    }
    return lowest;
}

// Contact points lie on one box and no deeper than the depth in the other.
void expectWithin(const Vector3& point, const GeomBox& box, float depth) {
    // In the box's own frame the test is three plain comparisons against the half extents, however
    // the box is turned.
    Vector3 local = transformPoint(box.worldTransform(box.transform).inverse(), point);
    const Vector3& h = box.extents.halfExtents;
    // A point on the surface of one box may be outside the other by up to the depth; the small
    // extra covers float rounding.
    float tolerance = depth + 1e-4f;
    EXPECT_LE(std::fabs(local.x), h.x + tolerance);
    EXPECT_LE(std::fabs(local.y), h.y + tolerance);
    EXPECT_LE(std::fabs(local.z), h.z + tolerance);
}

// Double precision keeps the referee's own rounding far below the float errors it has to judge.
struct DVector {
    double x = 0, y = 0, z = 0;
    DVector operator-(const DVector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    DVector operator*(double s) const { return {x * s, y * s, z * s}; }
    double dot(const DVector& o) const { return x * o.x + y * o.y + z * o.z; }
    DVector cross(const DVector& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
};

DVector toD(const Vector3& v) { return {v.x, v.y, v.z}; }

// The separating-axis test in double precision over all fifteen axes but the crossings of
// parallel edges: each axis with its depth, oriented from B towards A.
struct Referee {
    struct Axis {
        DVector direction;
        double depth;
    };

    Referee(const GeomBox& a, const GeomBox& b) {
        Transform frameA = a.worldTransform(a.transform), frameB = b.worldTransform(b.transform);
        DVector axesA[3], axesB[3];
        for (int k = 0; k < 3; ++k) {
            // The rows of the matrix are the box's own axes in world space, as vectors are
            // multiplied from the left.
            axesA[k] = toD(frameA.matrix.row(k));
            axesB[k] = toD(frameB.matrix.row(k));
        }
        const double halfA[3] = {a.extents.halfExtents.x, a.extents.halfExtents.y,
                                 a.extents.halfExtents.z};
        const double halfB[3] = {b.extents.halfExtents.x, b.extents.halfExtents.y,
                                 b.extents.halfExtents.z};
        // Runs from B's centre to A's, which decides the sign of each axis below.
        DVector offset = toD(frameA.translation) - toD(frameB.translation);
        // Along an axis each box reaches its half extents times the cosines of its own axes. The
        // overlap is the sum of both reaches less the distance between the centres. For unit boxes
        // at y = 0 and y = 0.9, the y axis gives 1 - 0.9 = 0.1.
        auto test = [&](DVector l) {
            double length = std::sqrt(l.dot(l));
            // The axis must have length 1, or the result would not be a distance; crossed edges
            // give shorter vectors.
            l = l * (1 / length);
            double r = 0;
            for (int k = 0; k < 3; ++k)
                r += std::fabs(l.dot(axesA[k])) * halfA[k] + std::fabs(l.dot(axesB[k])) * halfB[k];
            double along = offset.dot(l);
            // Flipped where needed so that it points towards A. In the example above the offset is
            // -0.9, so the stored direction is (0, -1, 0). A negative depth is the width of a gap.
            axes.push_back({along >= 0 ? l : l * -1.0, r - std::fabs(along)});
        };
        for (int k = 0; k < 3; ++k) {
            test(axesA[k]);
            test(axesB[k]);
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                DVector l = axesB[i].cross(axesA[j]);
                // The squared length is the squared sine of the angle between the edges, so pairs
                // within about 0.01 rad of parallel are left out. Their cross product is too short
                // to give a reliable direction.
                if (l.dot(l) >= 1e-4) test(l);
            }
        least = 1e30;
        // The smallest overlap decides: one axis with a gap is enough to separate the boxes.
        for (const Axis& axis : axes) least = std::min(least, axis.depth);
    }

    // A depth of exactly 0, boxes that just touch, still counts as an overlap.
    bool overlaps() const { return least >= 0; }

    std::vector<Axis> axes;
    double least;
};

// The contact of an overlapping pair as the referee sees it: the least depth, the normal along
// an axis of that depth, and points inside both boxes grown by the depth.
void expectAsRefereeSays(GeomBox& a, GeomBox& b) {
    Referee referee(a, b);
    std::vector<GeomContact> contacts = collide(a, b);
    // An overlap means exactly one contact, a gap means none, so the bool serves as the count. A
    // failed ASSERT returns from this helper only; the calling test goes on and must check for an
    // empty list itself.
    ASSERT_EQ(contacts.size(), size_t(referee.overlaps())) << "least depth " << referee.least;
    if (contacts.empty()) return;
    const GeomContact& c = contacts[0];
    // Single-precision rounding grows with the boxes.
    double largest = std::max({1.0f, a.extents.halfExtents.x, a.extents.halfExtents.y,
                               a.extents.halfExtents.z, b.extents.halfExtents.x,
                               b.extents.halfExtents.y, b.extents.halfExtents.z});
    // One part follows the depth, the other the size. For a depth of 0.01 and a largest half
    // extent of 3 it is 1e-6 + 6e-6 = 7e-6.
    double tolerance = 1e-4 * referee.least + 2e-6 * largest;
    EXPECT_NEAR(c.depth, referee.least, tolerance);
    // Several axes can share the least depth, and rounding may favour any of them, so a normal
    // along any one within the tolerance is accepted. The cosine limit allows about 0.0014 rad.
    bool alongLeastAxis = false;
    for (const Referee::Axis& axis : referee.axes)
        alongLeastAxis |= axis.depth <= referee.least + tolerance &&
                          toD(c.normal).dot(axis.direction) > 1 - 1e-6;
    EXPECT_TRUE(alongLeastAxis) << c.normal.x << " " << c.normal.y << " " << c.normal.z;
    ASSERT_GE(c.count, 1);
    for (int p = 0; p < c.count; ++p) {
        expectWithin(c.points[p], a, c.depth);
        expectWithin(c.points[p], b, c.depth);
        // The contact's depth is that of its deepest point; the other points may be shallower but
        // not negative.
        EXPECT_LE(c.depths[p], c.depth + 1e-5f);
        EXPECT_GE(c.depths[p], 0);
    }
}

Matrix3 degreesY(float degrees) { return Matrix3::rotationY(degrees * std::numbers::pi_v<float> / 180); }

}  // namespace

TEST(BoxBoxColliderTest, AlignedBoxesTouchOnTheSecondBoxsFace) {
    auto a = makeBox(unitHalf, makeTransform({0, 0, 0}));
    // The boxes overlap by 0.5 along x but only 1 - 0.9 = 0.1 along y, so y gives the normal. The
    // points lie on the second box's bottom face at 0.9 - 0.5 = 0.4, and the shared area runs from
    // 0 to 0.5 in x and over the full width in z.
    auto b = makeBox(unitHalf, makeTransform({0.5f, 0.9f, 0}));
    a->material = Name("mtlA");
    b->material = Name("mtlB");
    std::vector<GeomContact> contacts = collide(*a, *b);
    ASSERT_EQ(contacts.size(), 1u);
    const GeomContact& c = contacts[0];
    EXPECT_EQ(c.materialA, Name("mtlA"));
    EXPECT_EQ(c.materialB, Name("mtlB"));
    EXPECT_NEAR(c.depth, 0.1f, 1e-6f);
    expectNear(c.normal, {0, -1, 0});
    ASSERT_EQ(c.count, 4);
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < c.count; ++i) {
        EXPECT_NEAR(c.points[i].y, 0.4f, 1e-6f);
        corners.push_back({c.points[i].x, c.points[i].z});
    }
    // The order of the corners is not part of what is tested, so both lists are compared sorted.
    std::sort(corners.begin(), corners.end());
    std::vector<std::pair<float, float>> expected{{0, -0.5f}, {0, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].first, expected[i].first, 1e-6f);
        EXPECT_NEAR(corners[i].second, expected[i].second, 1e-6f);
    }
}

TEST(BoxBoxColliderTest, SmallGapOnAnyAxisGivesNoContact) {
    // Unit boxes touch at a distance of 1, so each offset leaves a gap of 0.001 on one axis while
    // the other two overlap.
    for (Vector3 offset : {Vector3{1.001f, 0, 0}, Vector3{0, -1.001f, 0}, Vector3{0.3f, 0, 1.001f}}) {
        auto a = makeBox(unitHalf, makeTransform({0, 0, 0}));
        auto b = makeBox(unitHalf, makeTransform(offset));
        EXPECT_TRUE(collide(*a, *b).empty()) << offset.x << " " << offset.y << " " << offset.z;
    }
}

TEST(BoxBoxColliderTest, PiercingCornerGivesOnePointOnTheFace) {
    Matrix3 rotation = Matrix3::rotationX(0.4f) * Matrix3::rotationZ(0.7f);
    Vector3 tip{0.1f, 0.45f, -0.05f};
    auto a = makeBox(unitHalf, makeTransform({0, 0, 0}));
    // Placed so that the lowest corner lands on tip. The first box's top is at 0.5 and the tip at
    // 0.45, hence a depth of 0.05. The point is expected on the top face straight above the tip.
    auto b = makeBox(unitHalf, makeTransform(tip - lowestCorner(rotation), rotation));
    std::vector<GeomContact> contacts = collide(*a, *b);
    ASSERT_EQ(contacts.size(), 1u);
    const GeomContact& c = contacts[0];
    ASSERT_EQ(c.count, 1);
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
    expectNear(c.normal, {0, -1, 0});
    expectNear(c.points[0], {0.1f, 0.5f, -0.05f});
}

TEST(BoxBoxColliderTest, ABoxRestingOnALargeOneKeepsItsFaceContactWhenRoundingTiltsIt) {
    // The tilt that rounding leaves on a box resting for a while; with the large box as the
    // incident one, a corner picked by that tilt would lie far outside the small box's face.
    Matrix3 tilt = Matrix3::rotationZ(1e-7f) * Matrix3::rotationX(-1e-7f);
    // The floor's top is at y = 0 and the box's bottom at 0.49 - 0.5 = -0.01, so the depth is 0.01
    // whichever box comes first.
    auto floor = makeBox({20, 0.5f, 20}, makeTransform({0, -0.5f, 0}));
    auto box = makeBox(unitHalf, makeTransform({0, 0.49f, 0}, tilt));
    for (bool floorFirst : {true, false}) {
        std::vector<GeomContact> contacts =
            floorFirst ? collide(*floor, *box) : collide(*box, *floor);
        ASSERT_EQ(contacts.size(), 1u) << floorFirst;
        EXPECT_EQ(contacts[0].count, 4) << floorFirst;
        EXPECT_NEAR(contacts[0].depth, 0.01f, 1e-5f) << floorFirst;
    }
}

TEST(BoxBoxColliderTest, CrossedEdgesGiveOnePointOnTheFirstBoxsEdge) {
    // A's top is an edge along x, B's bottom an edge along z, 0.05 into each other.
    float diagonal = std::sqrt(0.5f);
    // A quarter turn halved is 45 degrees, which stands the box on an edge. Its top edge is then
    // half a face diagonal above the centre, about 0.707.
    auto a = makeBox(unitHalf, makeTransform({0, 0, 0}, Matrix3::rotationX(quarterTurn / 2)));
    auto b = makeBox(unitHalf, makeTransform({0.1f, 2 * diagonal - 0.05f, 0.2f},
                                             Matrix3::rotationZ(quarterTurn / 2)));
    std::vector<GeomContact> contacts = collide(*a, *b);
    ASSERT_EQ(contacts.size(), 1u);
    const GeomContact& c = contacts[0];
    ASSERT_EQ(c.count, 1);
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
    expectNear(c.normal, {0, -1, 0});
    // A's edge lies at z = 0 and B's at x = 0.1, so they cross at (0.1, 0). The height is that of
    // A's edge, not of B's, which is 0.05 lower.
    expectNear(c.points[0], {0.1f, diagonal, 0});
}

// Moving the first box along the normal by the depth leaves the boxes just touching.
TEST(BoxBoxColliderTest, MovingByNormalTimesDepthSeparates) {
    struct Case {
        Vector3 halfA;
        Transform frameA;
        Vector3 halfB;
        Transform frameB;
    };
    const Case cases[] = {
        {unitHalf, makeTransform({0, 0, 0}), unitHalf, makeTransform({0.5f, 0.9f, 0})},
        {{2, 0.3f, 1}, makeTransform({0, 0, 0}, Matrix3::rotationY(0.2f)), unitHalf,
         makeTransform({1.2f, 0.6f, 0.4f}, Matrix3::rotationX(0.4f) * Matrix3::rotationZ(0.7f))},
        {unitHalf, makeTransform({0, 0, 0}, Matrix3::rotationX(quarterTurn / 2)), unitHalf,
         makeTransform({0.1f, 1.35f, 0.2f}, Matrix3::rotationZ(quarterTurn / 2))},
        {{1, 1, 1}, makeTransform({3, 1, -2}, Matrix3::rotationZ(1.0f) * Matrix3::rotationY(0.5f)),
         {0.4f, 1.5f, 0.2f},
         makeTransform({3.5f, 2.2f, -1.5f}, Matrix3::rotationX(-0.8f) * Matrix3::rotationY(2.0f))},
    };
    // Returns whether the pair touched at all, so that the callers can tell a real check from a
    // pair that never met.
    auto separate = [](const Case& c) {
        auto a = makeBox(c.halfA, c.frameA);
        auto b = makeBox(c.halfB, c.frameB);
        std::vector<GeomContact> first = collide(*a, *b);
        if (first.empty()) return false;
        EXPECT_NEAR(first[0].normal.length(), 1, 1e-5f);
        for (int p = 0; p < first[0].count; ++p) {
            expectWithin(first[0].points[p], *a, first[0].depth);
            expectWithin(first[0].points[p], *b, first[0].depth);
        }
        Transform moved = c.frameA;
        // Only the first box moves. The normal points away from the second, so adding it pulls the
        // boxes apart; subtracting would push them deeper.
        moved.translation = moved.translation + first[0].normal * first[0].depth;
        a->setTransform(moved);
        std::vector<GeomContact> second = collide(*a, *b);
        // Rounding may leave the boxes barely touching, so a contact is allowed here if it is
        // shallower than 1e-4.
        if (!second.empty()) {
            EXPECT_LT(second[0].depth, 1e-4f);
        }
        return true;
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(separate(cases[i]));
    }

    // The fixed seed repeats the same pairs on each run of a build; another standard library may
    // draw different ones, as only the engine's output is standardised.
    std::mt19937 random(15);
    std::uniform_real_distribution<float> size(0.1f, 1.5f), place(-1.5f, 1.5f), angle(-3, 3);
    auto randomFrame = [&] {
        return makeTransform({place(random), place(random), place(random)},
                             Matrix3::rotationX(angle(random)) * Matrix3::rotationY(angle(random)) *
                                 Matrix3::rotationZ(angle(random)));
    };
    int touching = 0;
    for (int i = 0; i < 500; ++i) {
        SCOPED_TRACE(i);
        Case c{{size(random), size(random), size(random)}, randomFrame(),
               {size(random), size(random), size(random)}, randomFrame()};
        touching += separate(c);
    }
    // Pairs that are apart pass without checking anything, so this makes sure that enough of the
    // 500 did touch.
    EXPECT_GT(touching, 100);
}

TEST(BoxBoxColliderTest, ContactsAreThoseOfTheSeparatingAxisTest) {
    const Vector3 ground{3, 0.5f, 3}, car{0.9f, 0.7f, 2.2f}, crate = unitHalf;
    // The whole pair turned, so that no normal has zero components.
    const Matrix3 oblique = Matrix3::rotationX(0.3f) * Matrix3::rotationZ(-0.2f);
    // The box's own turn comes first and the common one after it, and the position is turned by
    // the common one too. The two boxes therefore keep their relation to each other.
    auto turned = [](const Matrix3& common, const Vector3& position, const Matrix3& own) {
        return makeTransform(position * common, own * common);
    };
    struct Case {
        const char* name;
        Vector3 halfA;
        Transform frameA;
        Vector3 halfB;
        Transform frameB;
        // 0 leaves the number of points unchecked; the referee alone then decides whether there
        // must be a contact.
        int32_t leastPoints;  // a face-on pair rests on a face of points
    };
    std::vector<Case> cases;
    // Face to face, the upper box turned about the shared normal, 0.01 into each other.
    for (float degrees : {0.3f, 1.0f, 30.0f, 45.0f, 89.9f}) {
        for (const Matrix3& common : {Matrix3::identity, oblique}) {
            Transform floor = turned(common, {0, -0.5f, 0}, Matrix3::identity);
            // The car's half height is 0.7, so its bottom is at 0.69 - 0.7 = -0.01, just below the
            // ground's top at 0.
            Transform above = turned(common, {0.2f, 0.69f, -0.3f}, degreesY(degrees));
            cases.push_back({"car on the ground", ground, floor, car, above, 3});
            // The same pair in the other order, as the result must not depend on which box comes
            // first.
            cases.push_back({"ground under the car", car, above, ground, floor, 3});
            Transform crateAbove = turned(common, {0.3f, 1.69f, 0.1f}, degreesY(degrees));
            cases.push_back({"crate on the car", car, above, crate, crateAbove, 3});
        }
    }
    // Edges 0.001 rad from parallel along a shared edge region.
    const Matrix3 almost = Matrix3::rotationX(0.001f) * Matrix3::rotationZ(0.0007f);
    // The overlap is 1 - 0.95 = 0.05 in x and 1 - 0.97 = 0.03 in y, before the tiny turn. The
    // nearly parallel edges fall below the referee's limit, so the face axes have to supply the
    // answer.
    cases.push_back({"almost parallel edges", crate, makeTransform({0, 0, 0}), crate,
                     makeTransform({0.95f, 0.97f, 0.2f}, almost), 1});
    cases.push_back({"almost parallel, deep", crate, makeTransform({0, 0, 0}), crate,
                     makeTransform({0.6f, 0.1f, 0.3f}, almost), 1});
    // Half inside.
    cases.push_back({"half inside", ground, makeTransform({0, -0.5f, 0}), crate,
                     makeTransform({1, 0, 0.5f}, Matrix3::rotationY(0.5f)), 3});
    // The car's centre is level with the top of the ground, so the depth is its whole half height,
    // 0.7.
    cases.push_back({"car half in the ground", ground, turned(oblique, {0, -0.5f, 0}, Matrix3::identity),
                     car, turned(oblique, {0, 0, 0}, degreesY(30)), 3});
    // Just touching and just apart.
    for (float gap : {-1e-4f, 1e-4f}) {
        // The car's bottom is at the gap's height over the ground's top at 0: -1e-4 is a contact
        // 1e-4 deep, 1e-4 is none.
        cases.push_back({"touching", ground, makeTransform({0, -0.5f, 0}), car,
                         makeTransform({0, 0.7f + gap, 0}, degreesY(17)), gap < 0 ? 3 : 0});
        cases.push_back({"touching at an edge", crate, makeTransform({0, 0, 0}), crate,
                         makeTransform({1 + gap, 0.2f, 0}, Matrix3::rotationY(0.3f)), gap < 0 ? 1 : 0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = makeBox(c.halfA, c.frameA);
        auto b = makeBox(c.halfB, c.frameB);
        expectAsRefereeSays(*a, *b);
        std::vector<GeomContact> contacts = collide(*a, *b);
        // The referee's check is content with a single point, so the number of points is tested
        // separately here.
        if (c.leastPoints > 0) {
            ASSERT_EQ(contacts.size(), 1u);
            EXPECT_GE(contacts[0].count, c.leastPoints);
        }
    }
}

// Boxes face to face, turned about their shared normal by any angle: every overlap is a contact
// on a face of points.
TEST(BoxBoxColliderTest, FaceToFacePairsNeverMissTheirContact) {
    std::mt19937 random(21);
    std::uniform_real_distribution<float> size(0.2f, 30.0f), offset(-1, 1), unitAngle(0, 1),
        depth(1e-4f, 0.05f), tilt(-0.5f, 0.5f);
    // Odd rounds turn the upper box by up to 90 degrees. Even rounds turn it by 0.1 rad down to
    // 0.0001, spread evenly over the powers of ten, where edges are nearly parallel.
    for (int i = 0; i < 2000; ++i) {
        SCOPED_TRACE(i);
        Vector3 halfA{size(random), size(random), size(random)};
        Vector3 halfB{size(random), size(random), size(random)};
        // Small turns as often as large ones.
        float angle = i % 2 ? unitAngle(random) * quarterTurn
                            : std::pow(10.0f, -3 * unitAngle(random)) * 0.1f;
        Matrix3 common = Matrix3::rotationX(tilt(random)) * Matrix3::rotationZ(tilt(random));
        // The height is the sum of the half heights less the drawn depth, so the boxes always
        // overlap by that depth along the shared normal. The sideways shift keeps the second
        // centre over the first box's face.
        Vector3 place{offset(random) * halfA.x, halfA.y + halfB.y - depth(random),
                      offset(random) * halfA.z};
        auto a = makeBox(halfA, makeTransform(Vector3::zero, common));
        auto b = makeBox(halfB, makeTransform(place * common, Matrix3::rotationY(angle) * common));
        expectAsRefereeSays(*a, *b);
        std::vector<GeomContact> contacts = collide(*a, *b);
        // The sign of the normal does not matter here, hence the absolute value. The limit allows
        // about 0.8 degrees between the normal and the shared axis.
        bool faceOn = !contacts.empty() &&
                      std::fabs(contacts[0].normal.dot(Vector3::unitY * common)) > 0.9999f;
        if (faceOn) {
            EXPECT_GE(contacts[0].count, 3);
        }
        // Stops at the first bad pair, whose number is in the trace, instead of repeating the
        // failure up to 2000 times.
        if (HasFailure()) break;
    }
}
