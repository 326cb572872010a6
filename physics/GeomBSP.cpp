/*
 * Wraps the level mesh's stored box, turned and shifted by a frame, in a box along the world axes.
 */
#include "physics/GeomBSP.h"

#include <cmath>

BASE_REGISTER_CLASS(GeomBSP, "GeomBSP", GeomShape)

void GeomBSP::computeAABB(const Transform& frame, Vector3& min, Vector3& max) const {
    if (!geometry) {
        min = max = Vector3::zero;
        return;
    }
    Vector3 centre, size;
    geometry->getBounds(centre, size);
    Vector3 half = size * 0.5f;
    Vector3 worldCentre = transformPoint(frame, centre);
    // Half sizes of 1 turned 45 degrees about z give x a half size of 0.707 + 0.707 + 0.1 = 1.514.
    const auto& r = frame.matrix.m;
    float worldHalf[3];
    for (int i = 0; i < 3; ++i)
        worldHalf[i] = std::fabs(r[0][i]) * half.x + std::fabs(r[1][i]) * half.y +
                       std::fabs(r[2][i]) * half.z + 0.1f;
    Vector3 h{worldHalf[0], worldHalf[1], worldHalf[2]};
    min = worldCentre - h;
    max = worldCentre + h;
}
