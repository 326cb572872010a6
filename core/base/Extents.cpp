/*
 * Builds oriented boxes and converts them to axis-aligned ones. Merging goes through the corners
 * of each box's aligned hull, so the result loses both orientations.
 */
#include "core/base/Extents.h"

#include <algorithm>
#include <cmath>

namespace {

// The corners of the box's axis-aligned hull in the space its frame is given in.
void alignedCorners(const Extents& box, Vector3& min, Vector3& max) {
    // Absolute values add up each axis's largest reach. Half-extents (2, 1, 1) turned a quarter
    // about y reach (1, 1, 2).
    const Vector3 reach = box.halfExtents * box.transform.matrix.absolute();
    min = box.transform.translation - reach;
    max = box.transform.translation + reach;
}

}  // namespace

Extents Extents::fromMinMax(const Vector3& min, const Vector3& max) {
    Extents box;
    box.halfExtents = (max - min) * 0.5f;
    box.transform.translation = (max + min) * 0.5f;
    box.transform.flags = Transform::Translated;
    return box;
}

Extents Extents::merge(const Extents& a, const Extents& b) {
    Vector3 minA, maxA, minB, maxB;
    alignedCorners(a, minA, maxA);
    alignedCorners(b, minB, maxB);
    return fromMinMax(
        {std::min(minA.x, minB.x), std::min(minA.y, minB.y), std::min(minA.z, minB.z)},
        {std::max(maxA.x, maxB.x), std::max(maxA.y, maxB.y), std::max(maxA.z, maxB.z)});
}

Extents Extents::fromTransformedBox(const Vector3& halfExtents, const Transform& t) {
    Extents box;
    box.halfExtents = halfExtents;
    box.applyTransform(t);
    return box;
}

// The frame is replaced but the half-extents are multiplied, so a second call with scale 2 doubles
// them again.
void Extents::applyTransform(const Transform& t) {
    transform = t;
    if (transform.isRigid()) return;

    Vector3 s;
    Shear h;
    transform.decompose(s, h);
    const Vector3 e = halfExtents;
    // Shear widens the earlier axes so the box still covers the sheared shape: extents (1, 1, 1),
    // scale (2, 1, 1) and xy 0.5 give x = 2.5.
    halfExtents = {e.x * std::fabs(s.x) + e.y * std::fabs(s.y) * std::fabs(h.xy) +
                       e.z * std::fabs(s.z) * std::fabs(h.xz),
                   e.y * std::fabs(s.y) + e.z * std::fabs(s.z) * std::fabs(h.yz),
                   e.z * std::fabs(s.z)};
}
