#include "core/base/RotationOrder.h"

#include "core/base/Errors.h"
#include "core/base/Scalar.h"

#include <cmath>
#include <string>

namespace {

// The axes in the order they are applied. In an even order (xyz, yzx, zxy) each axis follows
// the previous one in the cycle x, y, z; the odd orders run against it, which flips signs.
struct OrderAxes {
    int first, middle, last;
    bool odd;
};

constexpr OrderAxes orderAxes[6] = {
    {0, 1, 2, false}, {1, 2, 0, false}, {2, 0, 1, false},
    {0, 2, 1, true},  {1, 0, 2, true},  {2, 1, 0, true},
};

const OrderAxes& axesOf(RotationOrder order) {
    return orderAxes[static_cast<int>(rotationOrderFromIndex(static_cast<int>(order)))];
}

Matrix3 axisRotation(int axis, float angle) {
    if (axis == 0) return Matrix3::rotationX(angle);
    if (axis == 1) return Matrix3::rotationY(angle);
    return Matrix3::rotationZ(angle);
}

}  // namespace

RotationOrder rotationOrderFromIndex(int index) {
    if (index < 0 || index > 5)
        throw Base::Errors::Simple("rotation order " + std::to_string(index) + " is not 0 to 5");
    return static_cast<RotationOrder>(index);
}

Quaternion eulerToQuat(RotationOrder order, float x, float y, float z) {
    const OrderAxes& axes = axesOf(order);
    const float half[3] = {x / 2, y / 2, z / 2};
    const float ci = std::cos(half[axes.first]), si = std::sin(half[axes.first]);
    const float cj = std::cos(half[axes.middle]), sj = std::sin(half[axes.middle]);
    const float ck = std::cos(half[axes.last]), sk = std::sin(half[axes.last]);
    const float sign = axes.odd ? -1.0f : 1.0f;

    // The expanded Hamilton product q(last) * q(middle) * q(first).
    float vector[3];
    vector[axes.first] = si * cj * ck - sign * ci * sj * sk;
    vector[axes.middle] = ci * sj * ck + sign * si * cj * sk;
    vector[axes.last] = ci * cj * sk - sign * si * sj * ck;
    return {ci * cj * ck + sign * si * sj * sk, vector[0], vector[1], vector[2]};
}

Matrix3 eulerToMatrix(RotationOrder order, float x, float y, float z) {
    const OrderAxes& axes = axesOf(order);
    const float angles[3] = {x, y, z};
    return axisRotation(axes.first, angles[axes.first]) *
           axisRotation(axes.middle, angles[axes.middle]) *
           axisRotation(axes.last, angles[axes.last]);
}

bool matrixToEuler(RotationOrder order, const Matrix3& matrix, Vector3& angles) {
    const OrderAxes& axes = axesOf(order);
    const int i = axes.first, j = axes.middle, k = axes.last;
    const auto& m = matrix.m;
    const float sign = axes.odd ? -1.0f : 1.0f;
    float result[3];

    const float s = -sign * m[i][k];
    bool unique = s > -1 && s < 1;
    if (unique) {
        result[j] = std::asin(s);
        result[i] = std::atan2(sign * m[j][k], m[k][k]);
        result[k] = std::atan2(sign * m[i][j], m[i][i]);
    } else {
        // Gimbal lock: the angle about the axis before the middle one in the cycle is dropped.
        result[j] = s >= 1 ? Math::halfPi : -Math::halfPi;
        if (axes.odd) {
            result[k] = 0;
            result[i] = std::atan2(m[k][j], m[j][j]);
        } else {
            result[i] = 0;
            result[k] = std::atan2(-m[j][i], m[j][j]);
        }
    }
    angles = {result[0], result[1], result[2]};
    return unique;
}

bool quatToEuler(RotationOrder order, const Quaternion& q, Vector3& angles) {
    return matrixToEuler(order, q.toMatrix(), angles);
}
