/*
 * Composes, inverts and splits affine transforms under the row-vector convention, where a point v
 * maps to v * matrix + translation. The flags pick the path: without scale or shear a transpose
 * serves as the inverse, otherwise a general inverse or a split is used. A flag set needlessly
 * only costs time, but an unflagged scale or shear gives wrong results, so code that writes matrix
 * must keep flags in step.
 */
#include "core/base/Transform.h"

#include <cmath>

Transform Transform::fromPose(const Pose& pose) {
    Transform frame;
    frame.matrix = pose.rotation.toMatrix();
    frame.translation = pose.position;
    frame.flags = Rotated | Translated;
    return frame;
}

Transform Transform::fromMatrix4(const Matrix4& m) {
    Transform t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t.matrix.m[i][j] = m.m[i][j];
    // Row 3 holds the translation; column 3 is not read, so a projective part is lost.
    t.translation = {m.m[3][0], m.m[3][1], m.m[3][2]};
    t.flags = All;  // nothing is known about the matrix
    return t;
}

Matrix4 Transform::toMatrix4() const {
    Matrix4 result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) result.m[i][j] = matrix.m[i][j];
    result.m[3][0] = translation.x;
    result.m[3][1] = translation.y;
    result.m[3][2] = translation.z;
    return result;
}

Transform Transform::operator*(const Transform& child) const {
    Transform result;
    // From (v * C + c) * M + t = v * (C * M) + (c * M + t): the child's matrix has to stand on the
    // left.
    result.matrix = child.matrix * matrix;
    result.translation = child.translation * matrix + translation;
    result.flags = flags | child.flags;
    // Uneven scale or shear above a rotation shears the result.
    if ((flags & (ScaledUnevenly | Sheared)) && (child.flags & Rotated))
        result.flags |= ScaledUnevenly | Sheared;
    return result;
}

void Transform::setRotationY(float angle) {
    matrix = Matrix3::rotationY(angle);
    flags = (flags & ~(Scaled | ScaledUnevenly | Sheared)) | Rotated;
}

Transform Transform::inverse() const {
    Transform result;
    result.matrix = isRigid() ? matrix.transposed() : matrix.inverse();
    // Solving p = v * M + t for v gives p * inverse(M) - t * inverse(M), so the inverted matrix
    // must be ready first.
    result.translation = -(translation * result.matrix);
    result.flags = flags;
    return result;
}

Vector3 Transform::inverseTranslation() const {
    return -(translation * (isRigid() ? matrix.transposed() : matrix.inverse()));
}

Vector3 Transform::transformNormal(const Vector3& direction) const {
    // The inverse transpose keeps a normal perpendicular to its surface: under scale (2, 1, 1) the
    // normal (1, 1, 0) becomes (0.5, 1, 0), and the tangent (1, -1, 0) becomes (2, -1, 0), still
    // at right angles. The result is not normalized.
    if (hasScale() || hasShear()) return direction * matrix.inverse().transposed();
    return direction * matrix;
}

Matrix3 Transform::rotationPart() const {
    if (hasScale() && hasShear()) return matrix.splitScaleShear().rotation;
    if (hasScale()) return matrix.splitScale().rotation;
    if (hasShear()) return matrix.splitShear().orthogonal;
    return matrix;
}

Pose Transform::toPose() const {
    Matrix3 rotation = isRigid() ? matrix : rotationPart();
    return {matrixToQuat(rotation).normalized(), translation};
}

void Transform::decompose(Vector3& scale, Shear& shear) {
    // Neutral values go in first, so a part the flags rule out reads as scale one or no shear.
    scale = Vector3::one;
    shear = {};
    if (hasScale() && hasShear()) {
        ScaleShearSplit split = matrix.splitScaleShear();
        scale = split.scale;
        shear = split.shear;
        matrix = split.rotation;
    } else if (hasScale()) {
        ScaleSplit split = matrix.splitScale();
        scale = split.scale;
        matrix = split.rotation;
    } else if (hasShear()) {
        ShearSplit split = matrix.splitShear();
        shear = split.shear;
        matrix = split.orthogonal;
    }
    flags &= Rotated | Translated;
}
