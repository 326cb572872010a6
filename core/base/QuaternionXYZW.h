#pragma once

#include "core/base/Matrix3.h"
#include "core/base/Vector3.h"

// The layout the traffic and rule code keeps its rotations in: x, y, z, then w.
struct QuaternionXYZW {
    float x = 0, y = 0, z = 0, w = 1;
};

// The Hamilton product a * b.
QuaternionXYZW quatMulXYZW(const QuaternionXYZW& a, const QuaternionXYZW& b);
QuaternionXYZW matrixToQuatXYZW(const Matrix3& m);

// Heading about the vertical axis, pitch and roll, as the traffic code composes them: the
// quaternion of Ry(-h) * Rx(p) * Rz(-r).
QuaternionXYZW hprToQuat(float heading, float pitch, float roll);
// Reads (heading, pitch, roll) back as the turns of q = qY(h) * qX(-p) * qZ(r).
Vector3 quatToHpr(const QuaternionXYZW& q);
