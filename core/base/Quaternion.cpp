/*
 * Creates, combines and applies rotations held as quaternions, and converts them to and from
 * row-vector matrices. toMatrix and matrixToQuat share one sign convention, so a sign changed in
 * one must change in the other.
 */
#include "core/base/Quaternion.h"

#include <cmath>

Quaternion Quaternion::fromAxisAngle(const Vector3& axis, float angle) {
    float length = axis.length();
    if (length == 0) return {};
    Vector3 v = axis / length * std::sin(angle / 2);
    return {std::cos(angle / 2), v.x, v.y, v.z};
}

Quaternion Quaternion::operator*(const Quaternion& b) const {
    return {w * b.w - x * b.x - y * b.y - z * b.z,
            w * b.x + x * b.w + y * b.z - z * b.y,
            w * b.y - x * b.z + y * b.w + z * b.x,
            w * b.z + x * b.y - y * b.x + z * b.w};
}

Quaternion Quaternion::normalized() const {
    // The quaternion must not be zero, since its length is the divisor.
    float length = std::sqrt(lengthSquared());
    return {w / length, x / length, y / length, z / length};
}

Matrix3 Quaternion::toMatrix() const {
    // The factor is 2 for a unit quaternion. For (1, 0, 0, 1) it is 1, and the first row becomes
    // (0, 1, 0): a quarter turn taking x to y.
    float s = 2 / lengthSquared();
    return {{{1 - s * (y * y + z * z), s * (x * y + w * z), s * (x * z - w * y)},
             {s * (x * y - w * z), 1 - s * (x * x + z * z), s * (y * z + w * x)},
             {s * (x * z + w * y), s * (y * z - w * x), 1 - s * (x * x + y * y)}}};
}

Vector3 Quaternion::rotate(const Vector3& v) const {
    Vector3 q{x, y, z};
    Vector3 vq = v.cross(q);
    // Crossing v with q, not q with v, gives the inverse turn: (1, 0, 0, 1) takes x to -y.
    return (v * (w * w) + q * q.dot(v) + vq * (2 * w) + vq.cross(q)) / lengthSquared();
}

Quaternion matrixToQuat(const Matrix3& m) {
    float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace >= 0) {
        // For a rotation 1 + trace is 4w², so r is 2w and at least 1 here, which keeps the
        // division accurate.
        float r = std::sqrt(1 + trace);
        float f = 0.5f / r;
        return {r / 2, (m.m[1][2] - m.m[2][1]) * f, (m.m[2][0] - m.m[0][2]) * f,
                (m.m[0][1] - m.m[1][0]) * f};
    }

    // With a negative trace w is below one half, so the largest diagonal term selects the largest
    // of x, y and z as divisor.
    int i;
    if (m.m[0][0] < m.m[1][1])
        i = m.m[1][1] < m.m[2][2] ? 2 : 1;
    else
        i = m.m[0][0] < m.m[2][2] ? 2 : 0;
    // Cyclic order keeps the sign of the w term right: i = 1 gives j = 2, k = 0.
    int j = (i + 1) % 3;
    int k = (j + 1) % 3;

    float r = std::sqrt(m.m[i][i] - m.m[j][j] - m.m[k][k] + 1);
    float f = 0.5f / r;
    float vector[3];
    vector[i] = r / 2;
    vector[j] = (m.m[i][j] + m.m[j][i]) * f;
    vector[k] = (m.m[i][k] + m.m[k][i]) * f;
    return {(m.m[j][k] - m.m[k][j]) * f, vector[0], vector[1], vector[2]};
}
