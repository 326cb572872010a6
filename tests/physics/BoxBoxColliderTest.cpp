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

void collect(void* user, GeomShape*, GeomShape*, const GeomContact& contact) {
    static_cast<std::vector<GeomContact>*>(user)->push_back(contact);
}

std::vector<GeomContact> collide(GeomBox& a, GeomBox& b) {
    BoxBoxCollider collider;
    std::vector<GeomContact> contacts;
    int32_t result = collider.collide(&a, &b, collect, &contacts);
    EXPECT_EQ(result, int32_t(contacts.size()));
    return contacts;
}

// The lowest corner of a unit box turned by rotation, relative to its centre.
Vector3 lowestCorner(const Matrix3& rotation) {
    Vector3 lowest{0, 1e9f, 0};
    for (int i = 0; i < 8; ++i) {
        Vector3 corner{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f};
        Vector3 turned = corner * rotation;
        if (turned.y < lowest.y) lowest = turned;
    }
    return lowest;
}

// Contact points lie on one box and no deeper than the depth in the other.
void expectWithin(const Vector3& point, const GeomBox& box, float depth) {
    Vector3 local = transformPoint(box.worldTransform(box.transform).inverse(), point);
    const Vector3& h = box.extents.halfExtents;
    float tolerance = depth + 1e-4f;
    EXPECT_LE(std::fabs(local.x), h.x + tolerance);
    EXPECT_LE(std::fabs(local.y), h.y + tolerance);
    EXPECT_LE(std::fabs(local.z), h.z + tolerance);
}

}  // namespace

TEST(BoxBoxColliderTest, AlignedBoxesTouchOnTheSecondBoxsFace) {
    auto a = makeBox(unitHalf, makeTransform({0, 0, 0}));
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
    std::sort(corners.begin(), corners.end());
    std::vector<std::pair<float, float>> expected{{0, -0.5f}, {0, 0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(corners[i].first, expected[i].first, 1e-6f);
        EXPECT_NEAR(corners[i].second, expected[i].second, 1e-6f);
    }
}

TEST(BoxBoxColliderTest, SmallGapOnAnyAxisGivesNoContact) {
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
    auto a = makeBox(unitHalf, makeTransform({0, 0, 0}, Matrix3::rotationX(quarterTurn / 2)));
    auto b = makeBox(unitHalf, makeTransform({0.1f, 2 * diagonal - 0.05f, 0.2f},
                                             Matrix3::rotationZ(quarterTurn / 2)));
    std::vector<GeomContact> contacts = collide(*a, *b);
    ASSERT_EQ(contacts.size(), 1u);
    const GeomContact& c = contacts[0];
    ASSERT_EQ(c.count, 1);
    EXPECT_NEAR(c.depth, 0.05f, 1e-5f);
    expectNear(c.normal, {0, -1, 0});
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
        moved.translation = moved.translation + first[0].normal * first[0].depth;
        a->setTransform(moved);
        std::vector<GeomContact> second = collide(*a, *b);
        if (!second.empty()) {
            EXPECT_LT(second[0].depth, 1e-4f);
        }
        return true;
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(separate(cases[i]));
    }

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
    EXPECT_GT(touching, 100);
}
