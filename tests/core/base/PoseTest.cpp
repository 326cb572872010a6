#include "core/base/Pose.h"

#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A point carried by a pose: turned as the rotation's matrix turns it, then moved.
Vector3 place(const Pose& pose, const Vector3& point) {
    return point * pose.rotation.toMatrix() + pose.position;
}

const float halfSqrt2 = std::sqrt(0.5f);

}  // namespace

TEST(Pose, ComposeTurnsTheSecondPlacementByTheFirst) {
    struct Case {
        Pose a, b;
        Quaternion rotation;
        Vector3 position;
    };
    const Pose quarterAboutY{{halfSqrt2, 0, halfSqrt2, 0}, {1, 0, 0}};
    const Case cases[] = {
        {{}, {}, {}, {}},
        {{}, {{}, {1, 2, 3}}, {}, {1, 2, 3}},
        // Forward (z) turned a quarter about y points along x.
        {quarterAboutY, {{}, {0, 0, 1}}, quarterAboutY.rotation, {2, 0, 0}},
        {quarterAboutY, quarterAboutY, {0, 0, 1, 0}, {1, 0, -1}},
        // A rotation of length 2 turns the same way and comes out of unit length.
        {{{2 * halfSqrt2, 0, 2 * halfSqrt2, 0}, {}}, {{}, {0, 0, 1}}, quarterAboutY.rotation,
         {1, 0, 0}},
    };
    for (const Case& t : cases) {
        const Pose composed = Pose::compose(t.a, t.b);
        expectSameRotation(composed.rotation, t.rotation);
        expectNear(composed.position, t.position);
    }
}

TEST(Pose, ComposedPlacementCarriesAPointThroughBothInOrder) {
    const Pose a{Quaternion{0.9f, 0.1f, -0.3f, 0.2f}.normalized(), {4, -1, 2}};
    const Pose b{Quaternion{0.5f, -0.5f, 0.6f, 0.1f}.normalized(), {-2, 3, 0.5f}};
    const Vector3 point{0.3f, -0.7f, 1.1f};
    expectNear(place(Pose::compose(a, b), point), place(a, place(b, point)));
}

TEST(Pose, InverseUndoesThePlacement) {
    // The second rotation is twice a unit one: the inverse divides by the squared length.
    for (const Pose& a : {Pose{Quaternion{0.9f, 0.1f, -0.3f, 0.2f}.normalized(), {4, -1, 2}},
                          Pose{{1.0f, 1.2f, 0.4f, -0.6f}, {0, 5, -3}}}) {
        const Pose back = Pose::inverse(a);
        EXPECT_NEAR(back.rotation.lengthSquared(), 1, 1e-6f);
        const Vector3 point{0.3f, -0.7f, 1.1f};
        expectNear(place(back, place(a, point)), point, 1e-5f);
        const Pose identity = Pose::compose(a, back);
        expectSameRotation(identity.rotation, {});
        expectNear(identity.position, {}, 1e-5f);
    }
}
