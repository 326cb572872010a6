/*
 * Checks vector, matrix, transform, box and colour arithmetic against numbers worked by hand or
 * against a second route to the same result. Points are row vectors multiplied from the left, so
 * in a matrix product the left factor acts first, while composing two transforms puts the parent
 * on the left. A transform carries flag bits that say what its matrix may contain, and the
 * operations choose their path by these bits and not by the matrix. Several tests therefore change
 * just the flags. A tolerance of 0 asks for exact equality.
 */
#include "core/base/Color.h"
#include "core/base/Extents.h"
#include "core/base/Matrix4.h"
#include "core/base/RotationOrder.h"
#include "core/base/Transform.h"

#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Row 3 holds the translation. The fourth column is ignored and nothing is divided by it, so this
// holds for affine matrices only.
Vector3 transformPoint(const Vector3& p, const Matrix4& m) {
    Vector3 result;
    float* out[3] = {&result.x, &result.y, &result.z};
    for (int j = 0; j < 3; ++j)
        *out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
    return result;
}

Vector3 transformPoint(const Vector3& p, const Transform& t) {
    return p * t.matrix + t.translation;
}

// Stores the flags without comparing them to the matrix, which lets a test give a matrix flags
// that do not fit it.
Transform makeTransform(const Matrix3& matrix, const Vector3& translation, uint32_t flags) {
    Transform t;
    t.matrix = matrix;
    t.translation = translation;
    t.flags = flags;
    return t;
}

Matrix3 diagonal(float x, float y, float z) {
    return {{{x, 0, 0}, {0, y, 0}, {0, 0, z}}};
}

// Scale, shear and a rotation, mirrored: every piece the decompositions must take apart.
const Matrix3 mirroredShearedScaled =
    Matrix3{{{-2, 0, 0}, {0.6f, 1.5f, 0}, {0.3f, -0.4f, 3}}} *
    eulerToMatrix(RotationOrder::XYZ, 0.4f, -0.9f, 1.3f);

}  // namespace

TEST(Transform, CompositionAppliesTheChildFirstAndMergesFlags) {
    struct Case {
        uint32_t parent, child, expected;
    } cases[] = {
        {0x04, 0x01, 0x0D},  // uneven scale above a rotation shears
        {0x08, 0x01, 0x0D},
        {0x01, 0x04, 0x05},
        {0x02, 0x01, 0x03},
        {0x04, 0x10, 0x14},
    };
    // The flags are joined, and some pairs add a bit: 0x04 over 0x01 gives 0x05 plus 0x08, and
    // 0x08 over 0x01 gives 0x09 plus 0x04, both 0x0D. The order matters, since 0x01 over 0x04
    // stays 0x05.
    for (const Case& c : cases) {
        Transform parent = makeTransform(Matrix3::identity, {}, c.parent);
        Transform child = makeTransform(Matrix3::identity, {}, c.child);
        EXPECT_EQ((parent * child).flags, c.expected) << c.parent << " * " << c.child;
    }

    Transform parent = makeTransform(diagonal(2, 1, 1) * Matrix3::rotationZ(0.5f), {1, 2, 3}, 0x17);
    Transform child = makeTransform(Matrix3::rotationX(1.1f), {-4, 0.5f, 2}, 0x11);
    Vector3 p{0.3f, -1.2f, 2.5f};
    // Applying the child and then the parent by hand is the reference result for the composed
    // transform.
    expectNear(transformPoint(p, parent * child), transformPoint(transformPoint(p, child), parent));

    // The same composition as 4x4 matrices: A * B applies A first.
    Matrix4 product = child.toMatrix4() * parent.toMatrix4();
    expectNear(transformPoint(p, product), transformPoint(p, parent * child));
}

TEST(Transform, FromMatrix4AssumesNothingAndRoundTrips) {
    Transform t = makeTransform(mirroredShearedScaled, {5, -6, 7}, 0x0B);
    Transform back = Transform::fromMatrix4(t.toMatrix4());
    // A bare matrix does not tell what it contains, so all five bits come back set although the
    // source had 0x0B.
    EXPECT_EQ(back.flags, 0x1Fu);
    expectNear(back.matrix, t.matrix, 0);
    expectNear(back.translation, t.translation, 0);
    EXPECT_EQ(t.toMatrix4().m[3][3], 1);
    // The last column is 0, 0, 0, 1, the form that the 4x4 point helper above takes for granted.
    EXPECT_EQ(t.toMatrix4().m[0][3], 0);
}

TEST(Transform, InverseTakesTheRigidPathOnlyWhenTheFlagsAllow) {
    // A scale falsely flagged as a rotation shows which path was taken.
    Transform lying = makeTransform(diagonal(2, 2, 2), {2, 0, 0}, 0x11);
    // The rigid path inverts by transposing, which leaves this diagonal at 2; a real inverse would
    // hold 0.5.
    expectNear(lying.inverse().matrix, diagonal(2, 2, 2));
    Transform honest = makeTransform(diagonal(2, 2, 2), {2, 0, 0}, 0x12);
    expectNear(honest.inverse().matrix, diagonal(0.5f, 0.5f, 0.5f));
    // The inverse translation goes through the inverted matrix: -(2, 0, 0) * 0.5 = (-1, 0, 0).
    expectNear(honest.inverse().translation, {-1, 0, 0});
    EXPECT_EQ(honest.inverse().flags, 0x12u);

    // On a true rotation both paths agree.
    Matrix3 rotation = eulerToMatrix(RotationOrder::ZXY, 0.7f, -1.2f, 2.1f);
    Transform rigid = makeTransform(rotation, {3, -1, 4}, 0x11);
    // The same rotation with all bits set has to go through the general inverse, so the two paths
    // can be compared.
    Transform general = makeTransform(rotation, {3, -1, 4}, 0x1F);
    expectNear(rigid.inverse().matrix, general.inverse().matrix);
    expectNear(rigid.inverse().translation, general.inverse().translation);

    for (const Transform& t : {rigid, makeTransform(mirroredShearedScaled, {1, 2, 3}, 0x1F)}) {
        Vector3 p{0.5f, -2, 1.5f};
        expectNear(transformPoint(transformPoint(p, t), t.inverse()), p, 1e-4f);
        // The shortcut for the translation alone must agree exactly with the full inverse, for a
        // rigid and for a sheared transform.
        expectNear(t.inverseTranslation(), t.inverse().translation, 0);
    }
}

TEST(Transform, NormalsStayPerpendicularUnderUnevenScale) {
    Matrix3 squash = diagonal(4, 1, 1) * Matrix3::rotationY(0.6f);
    Vector3 normal = Vector3{1, 1, 0}.normalized();
    // Both tangents are perpendicular to the normal and together span its plane, so a result
    // perpendicular to both mapped tangents is the mapped plane's normal. Sending the normal
    // through the matrix itself would fail: before the turn, (1, 1, 0) becomes (4, 1, 0) and the
    // tangent (4, -1, 0), with a dot product of 15 instead of 0.
    Vector3 tangent{1, -1, 0};
    Vector3 otherTangent{0, 0, 1};

    Transform scaled = makeTransform(squash, {}, 0x05);
    Vector3 n = scaled.transformNormal(normal);
    EXPECT_NEAR(n.dot(tangent * squash), 0, 1e-5f);
    EXPECT_NEAR(n.dot(otherTangent * squash), 0, 1e-5f);

    // A rotation takes directions through the matrix itself.
    Transform rotated = makeTransform(Matrix3::rotationY(0.6f), {}, 0x11);
    expectNear(rotated.transformNormal(normal), normal * Matrix3::rotationY(0.6f), 0);
}

TEST(Transform, RotationPartOfAMirroredScaledMatrixIsAProperRotation) {
    // The scales multiply to -3, so the matrix is mirrored. Normalising its rows alone would leave
    // a determinant of -1, hence the checks on both determinant and row lengths.
    Matrix3 mirrored = diagonal(-2, 3, 0.5f) * eulerToMatrix(RotationOrder::YXZ, 0.3f, 1.1f, -0.8f);
    for (uint32_t flags : {0x02u, 0x0Au, 0x1Fu}) {
        Matrix3 r = makeTransform(mirrored, {}, flags).rotationPart();
        EXPECT_NEAR(r.determinant(), 1, 1e-5f) << flags;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.row(i).length(), 1, 1e-5f) << flags;
    }
    // With rotation flags the matrix is returned as it is, mirror and scale included: the flags
    // decide, not the contents.
    Matrix3 untouched = makeTransform(mirrored, {}, 0x11).rotationPart();
    expectNear(untouched, mirrored, 0);
}

TEST(Transform, DecomposeRebuildsTheMatrixFromScaleShearAndRotation) {
    Transform t = makeTransform(mirroredShearedScaled, {1, 2, 3}, 0x1F);
    Vector3 scale;
    Shear shear;
    t.decompose(scale, shear);

    // What is left in the transform after decomposing is the rotation alone, and its flags say so.
    EXPECT_EQ(t.flags, 0x11u);
    EXPECT_LT(scale.x, 0);  // the mirror goes into the first scale
    EXPECT_NEAR(t.matrix.determinant(), 1, 1e-5f);
    const Matrix3& r = t.matrix;
    Matrix3 rebuilt;
    // Undoes the decomposition row by row: each row first gets its share of the rows before it and
    // is then scaled. Shear is thus measured before the scale, and row 0 never has any.
    rebuilt.setRow(0, r.row(0) * scale.x);
    rebuilt.setRow(1, (r.row(1) + r.row(0) * shear.xy) * scale.y);
    rebuilt.setRow(2, (r.row(2) + r.row(0) * shear.xz + r.row(1) * shear.yz) * scale.z);
    expectNear(rebuilt, mirroredShearedScaled, 1e-5f);

    Vector3 sameScale;
    Shear sameShear;
    // The matrix's own method must give exactly the same numbers as the transform's, without
    // changing the matrix.
    mirroredShearedScaled.getScaleShear(sameScale, sameShear);
    expectNear(sameScale, scale, 0);
    EXPECT_EQ(sameShear.xy, shear.xy);
    EXPECT_EQ(sameShear.yz, shear.yz);
    expectNear(mirroredShearedScaled.getScale(), scale, 0);
}

TEST(Transform, DecomposeByFlags) {
    // Scale without shear: rows normalised on their own.
    Transform scaled = makeTransform(diagonal(-2, 3, 4), {}, 0x12);
    Vector3 scale;
    Shear shear;
    scaled.decompose(scale, shear);
    expectNear(scale, {-2, 3, 4}, 0);
    // The mirror sits in the first scale, so dividing each row by its own scale gives the
    // identity, and the scale bit is dropped from the flags.
    expectNear(scaled.matrix, Matrix3::identity, 0);
    EXPECT_EQ(scaled.flags, 0x10u);

    // Shear of unit rows: orthogonalised, not normalised.
    Matrix3 sheared{{{1, 0, 0}, {0.6f, 0.8f, 0}, {0, 0, 1}}};
    Transform shearOnly = makeTransform(sheared, {}, 0x09);
    shearOnly.decompose(scale, shear);
    expectNear(scale, Vector3::one, 0);
    EXPECT_FLOAT_EQ(shear.xy, 0.6f);
    // Row 1 is (0.6, 0.8, 0) with length 1. Taking away its 0.6 along row 0 leaves (0, 0.8, 0),
    // which stays at length 0.8 because these flags promise no scale to remove.
    expectNear(shearOnly.matrix.row(1), {0, 0.8f, 0});
    EXPECT_EQ(shearOnly.flags, 0x01u);

    // Rotation only: untouched.
    Matrix3 rotation = Matrix3::rotationZ(0.4f);
    Transform rigid = makeTransform(rotation, {}, 0x01);
    rigid.decompose(scale, shear);
    expectNear(rigid.matrix, rotation, 0);
    expectNear(scale, Vector3::one, 0);
}

TEST(Matrix3, ScalesOfAShearedMatrix) {
    Matrix3 m{{{2, 0, 0}, {1, 1, 0}, {0, 0, -3}}};
    // These are plain row lengths: 2, the root of 1 + 1, and 3. The determinant is 2 * 1 * -3 =
    // -6, and its sign goes to x although the negative entry is in z.
    expectNear(m.getSignedScale(), {-2, std::sqrt(2.0f), 3});
    // Here the shear is removed first: row 1 without its part along row 0 is (0, 1, 0), so its
    // scale is 1 and not the root of 2.
    expectNear(m.getScale(), {-2, 1, 3});
    Vector3 scale;
    Shear shear;
    m.getScaleShear(scale, shear);
    // Row 0 divided by its scale of -2 is (-1, 0, 0), and row 1 projected on that gives -1.
    EXPECT_FLOAT_EQ(shear.xy, -1);  // negated with the mirror
    EXPECT_FLOAT_EQ(shear.xz, 0);
    EXPECT_FLOAT_EQ(shear.yz, 0);

    Matrix3 inverse = m.inverse();
    expectNear(m * inverse, Matrix3::identity);
    expectNear(m.absolute().row(2), {0, 0, 3}, 0);
}

TEST(Extents, ApplyTransformMovesScaleAndShearIntoTheHalfExtents) {
    Extents box;
    box.halfExtents = {1, 2, 0.5f};
    box.applyTransform(makeTransform(mirroredShearedScaled, {4, 5, 6}, 0x1F));
    EXPECT_EQ(box.transform.flags, 0x11u);
    expectNear(box.transform.translation, {4, 5, 6}, 0);

    // Every corner, seen in the box's new frame, lies within the new half-extents, and each
    // extent is reached.
    Matrix3 toFrame = box.transform.matrix.transposed();
    Vector3 reach;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                Vector3 corner{sx * 1, sy * 2, sz * 0.5f};
                // The translation is left out, because the half-extents are measured from the
                // box's centre.
                Vector3 local = corner * mirroredShearedScaled * toFrame;
                reach = {std::max(reach.x, std::fabs(local.x)),
                         std::max(reach.y, std::fabs(local.y)),
                         std::max(reach.z, std::fabs(local.z))};
            }
    expectNear(reach, box.halfExtents, 1e-4f);

    Extents rigid;
    rigid.halfExtents = {1, 2, 3};
    // A rotation alone goes into the box's orientation and leaves its size as it was.
    rigid.applyTransform(makeTransform(Matrix3::rotationX(0.3f), {}, 0x01));
    expectNear(rigid.halfExtents, {1, 2, 3}, 0);
    EXPECT_EQ(rigid.transform.flags, 0x01u);
}

TEST(Extents, FromMinMaxMergeAndFromTransformedBox) {
    // Half the difference and half the sum on each axis: for x, (5 + 1) / 2 = 3 and (5 - 1) / 2 =
    // 2.
    Extents box = Extents::fromMinMax({-1, 2, 3}, {5, 4, 4});
    expectNear(box.halfExtents, {3, 1, 0.5f}, 0);
    expectNear(box.transform.translation, {2, 3, 3.5f}, 0);
    expectNear(box.transform.matrix, Matrix3::identity, 0);
    EXPECT_EQ(box.transform.flags, 0x10u);

    // A box turned a quarter about y spans its z extent along x; the union covers both hulls.
    Extents turned;
    turned.halfExtents = {1, 1, 4};
    turned.transform = makeTransform(Matrix3::rotationY(1.5707964f), {-10, 0, 0}, 0x11);
    // Turned, the second box spans x -14 to -6 and y and z -1 to 1; the first spans x -1 to 5, y 2
    // to 4 and z 3 to 4. The union in x is -14 to 5, so its half is 9.5 and its centre -4.5. In y
    // and z it is -1 to 4, giving 2.5 and 1.5.
    Extents both = Extents::merge(box, turned);
    expectNear(both.halfExtents, {9.5f, 2.5f, 2.5f}, 1e-5f);
    expectNear(both.transform.translation, {-4.5f, 1.5f, 1.5f}, 1e-5f);
    EXPECT_EQ(both.transform.flags, 0x10u);

    Extents placed =
        Extents::fromTransformedBox({1, 2, 3}, makeTransform(diagonal(2, 2, 2), {1, 1, 1}, 0x12));
    // The first argument is in half-extents too, so a scale of 2 takes {1, 2, 3} to {2, 4, 6}. The
    // result is aligned to the axes and the scale bit is gone.
    expectNear(placed.halfExtents, {2, 4, 6}, 1e-5f);
    expectNear(placed.transform.translation, {1, 1, 1}, 0);
    EXPECT_EQ(placed.transform.flags, 0x10u);
}

TEST(Transform, SetRotationYAndToPose) {
    Transform t = makeTransform(diagonal(2, 2, 2), {1, 2, 3}, 0x1E);
    // Replaces the whole matrix, so the former scale of 2 and its flags are gone, while the
    // translation stays.
    t.setRotationY(0.5f);
    EXPECT_EQ(t.flags, 0x11u);
    expectNear(t.matrix.row(0), {std::cos(0.5f), 0, -std::sin(0.5f)}, 0);
    expectNear(t.translation, {1, 2, 3}, 0);

    // A scaled transform gives the pose of its rotation alone.
    Matrix3 rotation = eulerToMatrix(RotationOrder::XYZ, 0.2f, 0.3f, 0.4f);
    // The scale acts before the rotation here, so it can be stripped from the rows and the
    // quaternion must match the one made from the same angles.
    Pose pose = makeTransform(diagonal(3, 1, 2) * rotation, {7, 8, 9}, 0x17).toPose();
    expectSameRotation(pose.rotation, eulerToQuat(RotationOrder::XYZ, 0.2f, 0.3f, 0.4f));
    expectNear(pose.position, {7, 8, 9}, 0);
}

TEST(Matrix4, LookAtPutsTheEyeAtTheOriginLookingAlongZ) {
    Vector3 eye{1, 2, 3};
    Vector3 direction{2, 0, 2};
    // The part of up along the direction is dropped.
    Matrix4 view = lookAtMatrix(eye, direction, {0.5f, 1, 0.5f});
    // The direction (1, 0, 1) has 0.5 of up in both x and z; without that part, up is (0, 1, 0).
    // The eye therefore maps to the origin, a step along the direction to z with its length kept,
    // a step up to y, and (1, 0, -1), which is perpendicular to both, to x with its length of root
    // 2.
    expectNear(transformPoint(eye, view), {0, 0, 0});
    expectNear(transformPoint(eye + direction, view), {0, 0, direction.length()});
    expectNear(transformPoint(eye + Vector3::unitY, view), {0, 1, 0});
    expectNear(transformPoint(eye + Vector3{1, 0, -1}, view), {std::sqrt(2.0f), 0, 0});
}

TEST(Vector3, PlaneSpaceChoosesItsPlaneByTheNormal) {
    Vector3 p, q;
    planeSpace(Vector3::unitZ, p, q);  // built in the y-z plane
    expectNear(p, {0, -1, 0}, 0);
    // In both exact cases q is the cross product of the normal and p, so the three form a
    // right-handed set.
    expectNear(q, {1, 0, 0}, 0);
    planeSpace(Vector3::unitX, p, q);  // built in the x-y plane
    expectNear(p, {0, 1, 0}, 0);
    expectNear(q, {0, 0, 1}, 0);

    // One normal lies mostly along z and the other mostly in the x-y plane, so both ways of
    // building the pair are covered.
    for (Vector3 n : {Vector3{0.3f, -0.2f, 0.9f}, Vector3{-0.6f, 0.7f, 0.1f}}) {
        n = n.normalized();
        planeSpace(n, p, q);
        EXPECT_NEAR(p.length(), 1, 1e-6f);
        EXPECT_NEAR(q.length(), 1, 1e-6f);
        EXPECT_NEAR(p.dot(n), 0, 1e-6f);
        EXPECT_NEAR(q.dot(n), 0, 1e-6f);
        EXPECT_NEAR(p.dot(q), 0, 1e-6f);
    }
}

TEST(Color, SaturateScaleAndPack) {
    // The braces list alpha first, then red, green and blue. Values below 0 become 0, values above
    // 1 become 1, and 0.5 is kept.
    Color c = Color{-1, 2, 0.5f, 3}.saturate();
    EXPECT_EQ(c.a, 0);
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.g, 0.5f);
    EXPECT_EQ(c.b, 1);

    // Packed with alpha in the high byte, then red, green and blue. In the next case 0.5 * 255 =
    // 127.5 is cut to 0x7F and 0.25 * 255 = 63.75 to 0x3F.
    EXPECT_EQ((Color{1, 0, 0, 1}.toUInt32()), 0xFF0000FFu);
    EXPECT_EQ((Color{0.5f, 1, 0.25f, 0}.toUInt32()), 0x7FFF3F00u);  // truncated, not rounded
    // Scaling covers alpha as well, and blue goes from 2 to exactly 1, so it still fits its byte.
    EXPECT_EQ((Color{1, 0.5f, 0.25f, 2}.scale(0.5f).toUInt32()), 0x7F3F1FFFu);
}

TEST(Color, UnpackTakesAlphaFromTheHighByte) {
    Color c;
    unpackColor(0xFF804000u, c);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_FLOAT_EQ(c.r, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 64.0f / 255.0f);
    EXPECT_EQ(c.b, 0.0f);
    // Zero alpha leaves the other channels as they are: red and blue still come out as 1.
    unpackColor(0x00FF00FFu, c);
    EXPECT_EQ(c.a, 0.0f);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
}
