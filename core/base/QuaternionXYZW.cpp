/*
 * Adapts quaternions stored w last to the w-first arithmetic by reordering around each call, and
 * converts them to and from heading, pitch and roll.
 */
#include "core/base/QuaternionXYZW.h"

#include "core/base/Quaternion.h"

#include <cmath>

namespace {

Quaternion toWXYZ(const QuaternionXYZW& q) {
    return {q.w, q.x, q.y, q.z};
}

QuaternionXYZW toXYZW(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

}  // namespace

QuaternionXYZW quatMulXYZW(const QuaternionXYZW& a, const QuaternionXYZW& b) {
    return toXYZW(toWXYZ(a) * toWXYZ(b));
}

QuaternionXYZW matrixToQuatXYZW(const Matrix3& m) {
    return toXYZW(matrixToQuat(m));
}

QuaternionXYZW hprToQuat(float heading, float pitch, float roll) {
    Matrix3 m;
    m.preRotateZ(-roll);
    m.preRotateX(pitch);
    m.preRotateY(-heading);
    return matrixToQuatXYZW(m);
}

// Expects a unit quaternion and gives radians. Peels off heading, then pitch, so that roll alone
// remains.
Vector3 quatToHpr(const QuaternionXYZW& q) {
    float h = std::atan2(2 * (q.x * q.z + q.y * q.w), 1 - 2 * (q.x * q.x + q.y * q.y));

    QuaternionXYZW r1 = quatMulXYZW({0, std::sin(-h / 2), 0, std::cos(-h / 2)}, q);
    float p = std::atan2(2 * (r1.y * r1.z - r1.x * r1.w), 1 - 2 * (r1.x * r1.x + r1.y * r1.y));

    // p has the opposite sign to the turn about x, so turning by +p cancels it: a turn of -30°
    // reads as p = 30°.
    QuaternionXYZW r2 = quatMulXYZW({std::sin(p / 2), 0, 0, std::cos(p / 2)}, r1);
    float r = std::atan2(2 * (r2.x * r2.y + r2.z * r2.w), 1 - 2 * (r2.y * r2.y + r2.z * r2.z));
    return {h, p, r};
}
