/*
 * Bounds a box from its half-extents and matrix without visiting the corners, and answers support
 * queries with a corner.
 */
#include "physics/GeomBox.h"

#include "physics/AxisMath.h"

#include <cmath>

using AxisMath::signOf;

BASE_REGISTER_CLASS(GeomBox, "GeomBox", GeomConvex)

Transform GeomBox::worldTransform(const Transform& frame) const {
    return frame * extents.transform;
}

void GeomBox::computeAABB(const Transform& frame, Vector3& min, Vector3& max) const {
    Transform world = worldTransform(frame);
    const Vector3& h = extents.halfExtents;
    const auto& m = world.matrix.m;
    float half[3];
    // Row j holds box axis j in world space, so column i gathers each axis's reach along world
    // axis i. Half-extents of 1 turned 45 degrees about z reach 0.707 + 0.707 = 1.414 along x.
    for (int i = 0; i < 3; ++i)
        half[i] = std::fabs(m[0][i]) * h.x + std::fabs(m[1][i]) * h.y + std::fabs(m[2][i]) * h.z;
    Vector3 halfSize{half[0], half[1], half[2]};
    min = world.translation - halfSize;
    max = world.translation + halfSize;
}

Vector3 GeomBox::support(const Vector3& dir) const {
    const Vector3& h = extents.halfExtents;
    return {h.x * signOf(dir.x), h.y * signOf(dir.y), h.z * signOf(dir.z)};
}
