/*
 * Pins down what collision shapes promise the rest of the physics code: their registered classes
 * and type numbers, cloning, bounding boxes and support points. Bounds are computed on demand and
 * cached behind a flag, which setTransform clears, so the tests set a shape's dimensions first,
 * then its transform, then ask for the bounds. Expected values are worked out by hand, except
 * where the box's own formula is compared with the general convex one.
 */
#include "core/base/ClassInfo.h"
#include "core/base/ClassRegistry.h"
#include "core/base/Errors.h"
#include "physics/GeomBSP.h"
#include "physics/GeomBox.h"
#include "physics/GeomContact.h"
#include "physics/GeomSphere.h"
#include "physics/GeomTrimSphere.h"
#include "physics/PhysicsTestHelpers.h"
#include "core/base/MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using Base::Name;
using Base::RCRef;

namespace {

class BoundsOnlyGeometry : public TreelessGeometry {
public:
    void getBounds(Vector3& centre, Vector3& size) const override {
        centre = {1, 2, 3};
        size = {4, 0, 2};
    }
    float rayCast(const Vector3&, const Vector3&) const override { return noHit; }
};

}  // namespace

TEST(GeomShapeTest, ClassesAreRegisteredWithTheirBases) {
    struct Expected {
        const char* name;
        const char* base;
        bool creatable;
    };
    for (const Expected& e : {Expected{"GeomShape", nullptr, false},
                              Expected{"GeomConvex", "GeomShape", false},
                              Expected{"GeomSphere", "GeomConvex", true},
                              Expected{"GeomBox", "GeomConvex", true},
                              Expected{"GeomTrimSphere", "GeomConvex", true},
                              Expected{"GeomBSP", "GeomShape", true},
                              Expected{"GeomScene", nullptr, true}}) {
        const Base::ClassInfo* info = Base::ClassRegistry::instance().find(Name(e.name));
        ASSERT_NE(info, nullptr) << e.name;
        if (e.base)
            EXPECT_EQ(info->getBase()->name(), Name(e.base)) << e.name;
        else
            EXPECT_EQ(info->getBase(), nullptr) << e.name;
        // The abstract bases are registered too, but creating an instance of them yields null.
        EXPECT_EQ(bool(info->createInstance()), e.creatable) << e.name;
    }
}

// The numbers are positions in a table, so changing one would pair shapes with the wrong
// colliders.
TEST(GeomShapeTest, TypesIndexTheColliderTable) {
    EXPECT_EQ(GeomSphere().getType(), 0);
    EXPECT_EQ(GeomBox().getType(), 1);
    EXPECT_EQ(GeomTrimSphere().getType(), 2);
    EXPECT_EQ(GeomBSP().getType(), 3);
}

TEST(GeomShapeTest, CloneCopiesMaterialAndExtents) {
    GeomBox box;
    box.material = Name("mtlCrate");
    box.extents.halfExtents = {1, 2, 3};
    RCRef<Base::Object> copy = box.clone();
    auto* clone = dynamic_cast<GeomBox*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->material, Name("mtlCrate"));
    expectNear(clone->extents.halfExtents, {1, 2, 3});
    // The copy starts a count of its own, held here by one reference.
    EXPECT_EQ(clone->refCount(), 1);
}

TEST(GeomShapeTest, ContactStartsEmpty) {
    GeomContact contact;
    EXPECT_TRUE(contact.materialA.empty());
    EXPECT_TRUE(contact.materialB.empty());
    EXPECT_EQ(contact.count, 0);
    EXPECT_EQ(contact.depth, 0);
}

TEST(GeomShapeTest, RotatedBoxBounds) {
    auto box = makeBox({0.5f, 0.5f, 0.5f},
                       makeTransform({1, 2, 3}, Matrix3::rotationZ(std::numbers::pi_v<float> / 4)));
    Vector3 min, max;
    box->getAABB(min, max);
    // Turned by 45 degrees, the box reaches 0.5 * (cos 45 + sin 45) = 0.70711 along x and y; z,
    // the turning axis, keeps 0.5.
    expectNear(min, {1 - 0.70711f, 2 - 0.70711f, 2.5f});
    expectNear(max, {1 + 0.70711f, 2 + 0.70711f, 3.5f});
}

TEST(GeomShapeTest, GenericConvexBoundsMatchTheBoxFormula) {
    auto box = makeBox({0.5f, 1, 2}, makeTransform({1, -2, 3}, Matrix3::rotationX(0.3f) *
                                                                    Matrix3::rotationY(1.1f)));
    Vector3 min, max, genericMin, genericMax;
    box->computeAABB(box->transform, min, max);
    // The qualified call bypasses the box's override, so the same box is measured in two
    // independent ways.
    box->GeomConvex::computeAABB(box->transform, genericMin, genericMax);
    expectNear(genericMin, min);
    expectNear(genericMax, max);
}

TEST(GeomShapeTest, BoundsAreCachedUntilTheTransformIsSet) {
    auto box = makeBox({1, 1, 1}, makeTransform({0, 0, 0}));
    Vector3 min, max;
    box->getAABB(min, max);
    box->extents.halfExtents = {2, 2, 2};  // flags not cleared: the cache stays
    box->getAABB(min, max);
    expectNear(max, {1, 1, 1});
    // Clearing the flags makes the next query use both the new place and the extents written
    // earlier: 10 + 2 = 12 on x.
    box->setTransform(makeTransform({10, 0, 0}));
    EXPECT_EQ(box->flags, 0u);
    box->getAABB(min, max);
    expectNear(max, {12, 2, 2});
    EXPECT_EQ(box->flags, uint32_t(GeomShape::BoundsCurrent));
}

TEST(GeomShapeTest, BoxSupportTakesTheSignOfEachComponent) {
    GeomBox box;
    box.extents.halfExtents = {1, 2, 3};
    // A zero component gives zero rather than either side, so the result may be the middle of an
    // edge or face instead of a corner.
    expectNear(box.support({0.5f, -0.1f, 0}), {1, -2, 0});
    expectNear(box.support({0, 0, -1}), {0, 0, -3});
}

TEST(GeomShapeTest, SphereBoundsAndSupport) {
    GeomSphere sphere;
    sphere.centre = {0, 1, 0};
    sphere.radius = 0.5f;
    // The quarter turn takes the centre from (0, 1, 0) to (-1, 0, 0), and the shift by 2 puts it
    // at x = 1.
    sphere.setTransform(makeTransform({2, 0, 0}, Matrix3::rotationZ(std::numbers::pi_v<float> / 2)));
    Vector3 min, max;
    sphere.getAABB(min, max);
    expectNear(min, {0.5f, -0.5f, -0.5f});
    expectNear(max, {1.5f, 0.5f, 0.5f});
    // The direction need not have unit length: (0, 3, 4) / 5 * 0.5. The result is relative to the
    // sphere's centre, whose offset of 1 on y is absent.
    expectNear(sphere.support({0, 3, 4}), {0, 0.3f, 0.4f});

    // Stretching x by 2 doubles the reach there to 1, while y and z keep the radius of 0.5.
    Transform scaled = makeTransform({0, 0, 0}, {{{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
    scaled.flags |= Transform::Scaled | Transform::ScaledUnevenly;
    sphere.setTransform(scaled);
    sphere.getAABB(min, max);
    expectNear(min, {-1, 0.5f, -0.5f});
    expectNear(max, {1, 1.5f, 0.5f});
}

TEST(GeomShapeTest, TyreSupportOnSphereAndRim) {
    GeomTrimSphere tyre;
    tyre.setDimensions(0.3f, 0.1f);
    // The rim is where the flat sides cut the sphere: sqrt(0.3 * 0.3 - 0.1 * 0.1) = sqrt(0.08).
    EXPECT_NEAR(tyre.rimRadius(), 0.28284f, 1e-5f);
    struct Case {
        Vector3 dir, expected;
    };
    // Straight along the axle the answer is the middle of the flat side. For (0.6, 0, 0.8) the
    // sphere's point would have z = 0.24, beyond the cut at 0.1, so the rim's point is taken
    // instead.
    for (const Case& c : {Case{{0, 0, 1}, {0, 0, 0.1f}}, Case{{1, 0, 0}, {0.3f, 0, 0}},
                          Case{{0.6f, 0, 0.8f}, {0.28284f, 0, 0.1f}},
                          Case{{0, -0.6f, -0.8f}, {0, -0.28284f, -0.1f}}}) {
        SCOPED_TRACE(c.dir.z);
        expectNear(tyre.support(c.dir), c.expected);
    }
}

TEST(GeomShapeTest, TyreWiderThanItsDiameterIsRefused) {
    GeomTrimSphere tyre;
    tyre.setDimensions(0.3f, 0.3f);
    // A half width equal to the radius is the limit: the sides shrink to points and the whole
    // sphere remains.
    EXPECT_EQ(tyre.rimRadius(), 0);
    EXPECT_THROW(tyre.setDimensions(0.3f, 0.31f), Base::Errors::Simple);
    EXPECT_THROW(tyre.setDimensions(0.3f, -0.1f), Base::Errors::Simple);
    EXPECT_EQ(tyre.halfWidth(), 0.3f);  // the refused call changed nothing
}

TEST(GeomShapeTest, TyreAxisTurnsTheLocalFrame) {
    GeomTrimSphere tyre;
    tyre.setAxis({0, 0, 2});
    expectNear(tyre.frame.matrix, Matrix3::identity);
    tyre.setAxis({1, 0, 0});
    // Row 2 is where the local z axis, the axle, ends up.
    expectNear(tyre.frame.matrix.row(2), {1, 0, 0});
    tyre.setAxis({1, 2, -3});
    const Matrix3& m = tyre.frame.matrix;
    // Whatever the axis and its length, the frame must stay a pure rotation: orthonormal rows and
    // determinant 1, with no scaling or mirroring.
    expectNear(m * m.transposed(), Matrix3::identity);
    EXPECT_NEAR(m.determinant(), 1, 1e-5f);
    EXPECT_EQ(tyre.frame.flags, uint32_t(Transform::Rotated));
    EXPECT_EQ(tyre.flags, 0u);
}

TEST(GeomShapeTest, TyreBoundsFollowTheAxle) {
    GeomTrimSphere tyre;
    tyre.setDimensions(0.3f, 0.1f);
    tyre.setAxis({1, 0, 0});
    tyre.setTransform(makeTransform({0, 5, 0}));
    Vector3 min, max;
    tyre.getAABB(min, max);
    // With the axle along x, the half width of 0.1 bounds x and the radius of 0.3 bounds y and z
    // around the centre at height 5.
    expectNear(min, {-0.1f, 4.7f, -0.3f});
    expectNear(max, {0.1f, 5.3f, 0.3f});
}

TEST(GeomShapeTest, LevelMeshBoundsHaveAMargin) {
    GeomBSP mesh;
    Vector3 min, max;
    mesh.getAABB(min, max);
    expectNear(min, Vector3::zero);
    expectNear(max, Vector3::zero);

    BoundsOnlyGeometry geometry;
    mesh.geometry = &geometry;
    mesh.setTransform(makeTransform({10, 0, 0}, Matrix3::rotationY(std::numbers::pi_v<float> / 2)));
    mesh.getAABB(min, max);
    // Centre (1, 2, 3) turned about y lands at (13, 2, -1); the x and z sizes swap.
    expectNear(min, {13 - 1.1f, 2 - 0.1f, -1 - 2.1f});
    // Half sizes (2, 0, 1) become (1, 0, 2) after the turn, and 0.1 is added on every side, so
    // even a flat mesh gets bounds with some thickness.
    expectNear(max, {13 + 1.1f, 2 + 0.1f, -1 + 2.1f});
}
