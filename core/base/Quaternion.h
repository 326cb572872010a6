#pragma once

#include "core/base/Matrix3.h"
#include "core/base/Vector3.h"

#include <type_traits>

// Held w first, as the engine's data and its rotation helpers expect. A plain 16-byte struct:
// other code copies it as four floats.
struct Quaternion {
    float w = 1, x = 0, y = 0, z = 0;

    // The turn by angle about axis, which need not be of unit length; the identity for a zero axis.
    static Quaternion fromAxisAngle(const Vector3& axis, float angle);

    // The Hamilton product: as a rotation, other is applied first, then this.
    Quaternion operator*(const Quaternion& other) const;

    float lengthSquared() const { return w * w + x * x + y * y + z * z; }
    Quaternion normalized() const;

    // The row-vector rotation matrix; the quaternion need not be of unit length.
    Matrix3 toMatrix() const;

    // Rotates v by the inverse of this quaternion (v times the transpose of toMatrix), dividing
    // by the squared length so that the quaternion need not be of unit length.
    Vector3 rotate(const Vector3& v) const;
};

static_assert(sizeof(Quaternion) == 16 && std::is_trivially_copyable_v<Quaternion>);

// The quaternion of a rotation matrix, from its largest term; not renormalised.
Quaternion matrixToQuat(const Matrix3& m);
