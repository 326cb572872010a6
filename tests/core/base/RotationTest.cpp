/*
 * Checks that the forms of a rotation agree: matrices, quaternions in both layouts, Euler angles
 * in six orders and heading, pitch and roll, plus some ground-plane geometry. Expected values are
 * built from single-axis turns, independently of the conversions under test. Points are row
 * vectors multiplied from the left, so in a matrix product the left factor turns first, while in a
 * quaternion product the right one does. Rotations are compared through expectSameRotation
 * wherever a conversion may return either sign.
 */
#include "core/base/Errors.h"
#include "core/base/GroundPlane.h"
#include "core/base/QuaternionXYZW.h"
#include "core/base/RotationOrder.h"
#include "core/base/Scalar.h"
#include "core/base/Transform.h"

#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

enum Axis { X, Y, Z };

Matrix3 axisMatrix(Axis axis, float angle) {
    if (axis == X) return Matrix3::rotationX(angle);
    if (axis == Y) return Matrix3::rotationY(angle);
    return Matrix3::rotationZ(angle);
}

// The half angle goes into both parts: a quarter turn about Z gives about (0.707, 0, 0, 0.707), w
// first.
Quaternion axisQuat(Axis axis, float angle) {
    Quaternion q{std::cos(angle / 2), 0, 0, 0};
    float s = std::sin(angle / 2);
    (axis == X ? q.x : axis == Y ? q.y : q.z) = s;
    return q;
}

// An exact quarter turn about an axis, so that the gimbal element is exactly 1 or -1.
Matrix3 quarterTurn(Axis axis, float sign) {
    Matrix3 m = Matrix3::zero;
    // b and c are the two axes after this one in cyclic order. For Y they are Z and X, so with
    // sign 1 m[2][0] is 1 and m[0][2] is -1.
    int a = axis, b = (axis + 1) % 3, c = (axis + 2) % 3;
    m.m[a][a] = 1;
    m.m[b][c] = sign;
    m.m[c][b] = -sign;
    return m;
}

float component(const Vector3& v, Axis axis) {
    return axis == X ? v.x : axis == Y ? v.y : v.z;
}

// The orders as the data define them: the axes in the order they are applied, and the outer
// angle that is dropped at gimbal lock.
struct OrderCase {
    RotationOrder order;
    Axis applied[3];
    Axis droppedAtLock;
};

// The dropped axis is the one before the middle axis in the cycle X, Y, Z. That makes it the first
// applied axis in the top three orders but the last applied one in the other three: for XZY the
// middle is Z, so Y is dropped.
const OrderCase orders[] = {
    {RotationOrder::XYZ, {X, Y, Z}, X}, {RotationOrder::YZX, {Y, Z, X}, Y},
    {RotationOrder::ZXY, {Z, X, Y}, Z}, {RotationOrder::XZY, {X, Z, Y}, Y},
    {RotationOrder::YXZ, {Y, X, Z}, Z}, {RotationOrder::ZYX, {Z, Y, X}, X},
};

// Angles in the order they are applied; the middle one lies strictly within (-pi/2, pi/2).
const float appliedAngleSets[][3] = {{0.3f, -0.7f, 1.1f}, {-2.5f, 0.4f, 2.9f}, {1.4f, 1.2f, -1.3f},
                                     {0, 0, 0}, {3.0f, -1.5f, -0.1f}};

// Moves angles from applied order into x, y, z order. For YZX, {0.3, -0.7, 1.1} means Y 0.3, Z
// -0.7 and X 1.1, so the result is {1.1, 0.3, -0.7}.
Vector3 byAxis(const OrderCase& c, const float applied[3]) {
    float angles[3];
    for (int n = 0; n < 3; ++n) angles[c.applied[n]] = applied[n];
    return {angles[0], angles[1], angles[2]};
}

}  // namespace

TEST(RotationOrder, EveryOrderAgreesAcrossMatrixQuaternionAndAngles) {
    for (const OrderCase& c : orders) {
        for (const float* a : appliedAngleSets) {
            Vector3 angles = byAxis(c, a);
            SCOPED_TRACE(testing::Message() << "order " << static_cast<int>(c.order) << " angles "
                                            << angles.x << " " << angles.y << " " << angles.z);
            Matrix3 expectedMatrix = axisMatrix(c.applied[0], a[0]) *
                                     axisMatrix(c.applied[1], a[1]) *
                                     axisMatrix(c.applied[2], a[2]);
            // The factors run opposite to the matrix product above, yet both apply the same axis
            // first.
            Quaternion expectedQuat = axisQuat(c.applied[2], a[2]) * axisQuat(c.applied[1], a[1]) *
                                      axisQuat(c.applied[0], a[0]);

            Matrix3 matrix = eulerToMatrix(c.order, angles.x, angles.y, angles.z);
            Quaternion quat = eulerToQuat(c.order, angles.x, angles.y, angles.z);
            expectNear(matrix, expectedMatrix);
            expectSameRotation(quat, expectedQuat);
            expectNear(quat.toMatrix(), matrix);
            expectSameRotation(matrixToQuat(matrix), quat);

            Vector3 back;
            // The original angles can be expected back only because the middle one stays inside a
            // quarter turn and the outer ones inside a half turn; beyond that, another set of
            // angles gives the same matrix.
            EXPECT_TRUE(matrixToEuler(c.order, matrix, back));
            expectNear(back, angles, 2e-5f);
            EXPECT_TRUE(quatToEuler(c.order, quat, back));
            expectNear(back, angles, 2e-5f);
        }
    }
}

TEST(RotationOrder, GimbalLockDropsTheAngleBeforeTheMiddleAxis) {
    for (const OrderCase& c : orders) {
        for (float sign : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << "order " << static_cast<int>(c.order) << " sign "
                                            << sign);
            // At lock the two outer turns act about one line, so only their combination can be
            // recovered. For XYZ with sign 1, the 0.7 about X equals -0.7 about Z after the
            // quarter turn, giving x = 0 and z = -0.7 - 0.4 = -1.1; with sign -1, z is 0.3. The
            // function returns false but still fills in angles that rebuild the matrix.
            Matrix3 locked = axisMatrix(c.applied[0], 0.7f) * quarterTurn(c.applied[1], sign) *
                             axisMatrix(c.applied[2], -0.4f);
            Vector3 angles;
            EXPECT_FALSE(matrixToEuler(c.order, locked, angles));
            EXPECT_EQ(component(angles, c.applied[1]), sign * Math::halfPi);
            EXPECT_EQ(component(angles, c.droppedAtLock), 0);
            expectNear(eulerToMatrix(c.order, angles.x, angles.y, angles.z), locked);
        }
    }

    Matrix3 quarterAboutY{{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    Vector3 angles;
    EXPECT_FALSE(matrixToEuler(RotationOrder::XYZ, quarterAboutY, angles));
    expectNear(angles, {0, Math::halfPi, 0}, 0);
}

TEST(RotationOrder, EulerAnglesMatrixIsTheZXYOrderWrittenOutRowByRow) {
    const float r = Math::halfPi;
    struct Case {
        float a, b, c;
        Matrix3 expected;
    } quarterTurns[] = {
        {0, 0, 0, Matrix3::identity},
        {r, 0, 0, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}},   // rows of Rx
        {0, r, 0, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},   // rows of Ry
        {0, 0, r, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},   // rows of Rz
        {r, r, 0, {{{0, 0, -1}, {1, 0, 0}, {0, -1, 0}}}},  // Rx, then Ry
    };
    for (const Case& c : quarterTurns) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        // The single turns check the signs but cannot tell the orders apart. The last case can: Ry
        // before Rx would give a first row of (0, 1, 0), not (0, 0, -1).
        expectNear(Matrix3::fromEulerAngles(c.a, c.b, c.c), c.expected, 1e-6f);
    }
    // Here the sets are read as x, y, z, so the middle axis X may go past a quarter turn; that
    // does no harm, as no angles are read back.
    for (const auto& angles : appliedAngleSets)
        expectNear(Matrix3::fromEulerAngles(angles[0], angles[1], angles[2]),
                   eulerToMatrix(RotationOrder::ZXY, angles[0], angles[1], angles[2]));
}

TEST(RotationOrder, AnIndexOutsideTheSixOrdersIsRefused) {
    EXPECT_EQ(rotationOrderFromIndex(5), RotationOrder::ZYX);
    EXPECT_THROW(rotationOrderFromIndex(6), Base::Errors::Simple);
    EXPECT_THROW(rotationOrderFromIndex(-1), Base::Errors::Simple);
    // The cast makes a value that did not pass through rotationOrderFromIndex, so the conversion
    // has to refuse it as well.
    EXPECT_THROW(eulerToQuat(static_cast<RotationOrder>(9), 0, 0, 0), Base::Errors::Simple);
}

TEST(Quaternion, MatrixToQuatTakesTheLargestTerm) {
    struct Case {
        Matrix3 matrix;
        Quaternion expected;
    } cases[] = {
        {Matrix3::identity, {1, 0, 0, 0}},
        {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 1, 0, 0}},  // half turn about x
        {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0, 1, 0}},
        {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0, 0, 1}},
    };
    // In the three half turns w is 0, so a conversion that divided by w would fail; each case has
    // a different term as its largest, and the match must be exact.
    for (const Case& c : cases) expectSameRotation(matrixToQuat(c.matrix), c.expected, 0);

    // Turns near a half turn about each axis run through every branch.
    for (Vector3 axis : {Vector3{1, 0.2f, 0.1f}, Vector3{0.1f, 1, 0.3f}, Vector3{0.2f, 0.1f, 1}}) {
        axis = axis.normalized();
        // The half angle 1.5 makes w about 0.07, so the longest part of the axis gives the largest
        // term: x, y and z in turn.
        Vector3 v = axis * std::sin(1.5f);
        Quaternion q{std::cos(1.5f), v.x, v.y, v.z};
        expectSameRotation(matrixToQuat(q.toMatrix()), q);
    }
}

TEST(Quaternion, FromAxisAndAngleTurnsAboutTheNormalisedAxis) {
    const float h = std::sqrt(0.5f);
    struct Case {
        Vector3 axis;
        float angle;
        Quaternion expected;
    } cases[] = {
        {{0, 0, 2}, Math::halfPi, {h, 0, 0, h}},
        {{-3, 0, 0}, Math::halfPi, {h, -h, 0, 0}},
        {{0, 1, 0}, 0, {1, 0, 0, 0}},
        {{0, 0, 0}, 1.0f, {1, 0, 0, 0}},  // no axis: no turn
    };
    for (const Case& c : cases)
        expectSameRotation(Quaternion::fromAxisAngle(c.axis, c.angle), c.expected);

    // The same turn as the axis rotations and the Euler quaternions of one angle.
    for (Axis axis : {X, Y, Z}) {
        SCOPED_TRACE(axis);
        // At angle 0 the matrix is the identity, so its row is the unit vector along the axis.
        // Halving it shows that the length of the axis does not count.
        Vector3 direction = axisMatrix(axis, 0).row(axis) * 0.5f;
        Quaternion q = Quaternion::fromAxisAngle(direction, -0.7f);
        expectSameRotation(q, axisQuat(axis, -0.7f));
        expectNear(q.toMatrix(), axisMatrix(axis, -0.7f));
    }
}

TEST(Quaternion, ToEulerIgnoresTheLength) {
    Quaternion unit = eulerToQuat(RotationOrder::YZX, 0.5f, -0.3f, 1.2f);
    Quaternion doubled{unit.w * 2, unit.x * 2, unit.y * 2, unit.z * 2};
    Vector3 fromUnit, fromDoubled;
    quatToEuler(RotationOrder::YZX, unit, fromUnit);
    quatToEuler(RotationOrder::YZX, doubled, fromDoubled);
    expectNear(fromDoubled, fromUnit, 1e-6f);
}

TEST(Quaternion, RotateTurnsByTheInverse) {
    Quaternion quarterAboutZ = axisQuat(Z, Math::halfPi);
    expectNear(Vector3::unitX * quarterAboutZ.toMatrix(), Vector3::unitY);
    expectNear(quarterAboutZ.rotate(Vector3::unitX), -Vector3::unitY);

    Quaternion q = eulerToQuat(RotationOrder::ZXY, 0.4f, 1.0f, -2.0f);
    // Of length 3, so the result would come out scaled if rotate() did not allow for the length.
    // The transpose of a rotation matrix is its inverse.
    Quaternion tripled{q.w * 3, q.x * 3, q.y * 3, q.z * 3};
    Vector3 v{0.5f, -1, 2};
    expectNear(tripled.rotate(v), v * q.toMatrix().transposed());
}

TEST(HeadingPitchRoll, HeadingIsATurnAboutTheVerticalAxis) {
    float h = 0.8f;
    QuaternionXYZW q = hprToQuat(h, 0, 0);
    EXPECT_NEAR(q.x, 0, 1e-6f);
    // A heading of h is a turn of -h about y: for 0.8, y is sin(-0.4).
    EXPECT_NEAR(q.y, std::sin(-h / 2), 1e-6f);
    EXPECT_NEAR(q.z, 0, 1e-6f);
    EXPECT_NEAR(q.w, std::cos(-h / 2), 1e-6f);

    // The traffic code turns a read-back heading into a transform about y: the same rotation.
    Transform t;
    // Reading q back gives -0.8, not 0.8, because quatToHpr reads the conjugate; as a turn about y
    // that is just the rotation q holds.
    t.setRotationY(quatToHpr(q).x);
    QuaternionXYZW fromTransform = matrixToQuatXYZW(t.matrix);
    EXPECT_NEAR(fromTransform.y, q.y, 1e-6f);
    EXPECT_NEAR(fromTransform.w, q.w, 1e-6f);
}

TEST(HeadingPitchRoll, QuatToHprReadsTheTurnsOfTheConjugate) {
    for (Vector3 hpr : {Vector3{0.3f, 0.2f, -0.4f}, Vector3{-2.8f, -1.1f, 2.5f},
                        Vector3{1.5f, 0.6f, 0.1f}}) {
        QuaternionXYZW q = hprToQuat(hpr.x, hpr.y, hpr.z);
        // Negating x, y and z inverts the turn, so the original angles come back only from the
        // conjugate.
        QuaternionXYZW conjugate{-q.x, -q.y, -q.z, q.w};
        expectNear(quatToHpr(conjugate), hpr);
    }
}

TEST(HeadingPitchRoll, XYZWLayout) {
    QuaternionXYZW q = matrixToQuatXYZW(Matrix3::rotationZ(0.8f));
    EXPECT_NEAR(q.z, std::sin(0.4f), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(0.4f), 1e-6f);

    QuaternionXYZW a{std::sin(0.2f), 0, 0, std::cos(0.2f)};
    QuaternionXYZW b{std::sin(0.5f), 0, 0, std::cos(0.5f)};
    // Turns of 0.4 and 1.0 about x add up to 1.4, whose half is 0.7. With a shared axis, the order
    // of the factors does not matter here.
    QuaternionXYZW sum = quatMulXYZW(a, b);
    EXPECT_NEAR(sum.x, std::sin(0.7f), 1e-6f);
    EXPECT_NEAR(sum.w, std::cos(0.7f), 1e-6f);

    // Pre-rotation applies the new turn first.
    Matrix3 m = Matrix3::rotationY(0.3f);
    m.preRotateX(0.5f);
    expectNear(m, Matrix3::rotationX(0.5f) * Matrix3::rotationY(0.3f), 0);
}

TEST(GroundPlane, WrapAngleDiff) {
    // Three half turns wrap to a half turn, which may come out as pi or -pi depending on rounding,
    // so the sign is ignored.
    EXPECT_NEAR(std::fabs(wrapAngleDiff(3 * Math::pi, 0)), Math::pi, 1e-5f);
    EXPECT_NEAR(wrapAngleDiff(0.1f, -0.1f), 0.2f, 1e-6f);
    EXPECT_NEAR(wrapAngleDiff(-3.5f, 3.0f), -6.5f + Math::twoPi, 1e-5f);
    EXPECT_NEAR(wrapAngleDiff(7, 0), 7 - Math::twoPi, 1e-5f);
    // More than one full turn has to come off: 40 less six turns is about 2.3.
    EXPECT_NEAR(wrapAngleDiff(20, -20), 40 - 6 * Math::twoPi, 1e-4f);
}

TEST(GroundPlane, HeadingAngle) {
    // Two equal points have no direction between them, and the result is defined as exactly 0. In
    // the cases below, the direction from the second point to the first gives 0 along -y and a
    // quarter turn along +x.
    EXPECT_EQ(headingAngle({2, 3}, {2, 3}), 0);
    EXPECT_NEAR(headingAngle({1, 0}, {0, 0}), Math::halfPi, 1e-6f);
    EXPECT_NEAR(headingAngle({0, -1}, {0, 0}), 0, 1e-6f);
    EXPECT_NEAR(std::fabs(headingAngle({0, 1}, {0, 0})), Math::pi, 1e-6f);
}

TEST(GroundPlane, PointSegmentDistance) {
    Vector2 a{0, 0}, b{4, 0};
    // The last argument is the length of the segment, which the caller supplies; it is 0 when both
    // ends are the same point.
    EXPECT_FLOAT_EQ(pointSegmentDistance2({2, 3}, a, b, 4), 3);   // beside the middle
    EXPECT_FLOAT_EQ(pointSegmentDistance2({7, 4}, a, b, 4), 5);   // beyond b
    EXPECT_FLOAT_EQ(pointSegmentDistance2({-3, 0}, a, b, 4), 3);  // beyond a
    EXPECT_FLOAT_EQ(pointSegmentDistance2({1, 1}, a, a, 0), std::sqrt(2.0f));  // a point segment

    // Heights are ignored: only x and z count, so the segment's length is 4 despite the rise from
    // -5 to 7, and the distance is the 3 along z.
    EXPECT_FLOAT_EQ(pointSegmentDistance3({2, 100, 3}, {0, -5, 0}, {4, 7, 0}, 4), 3);
}
