#include "core/base/Extents.h"

#include <cmath>

void Extents::applyTransform(const Transform& t) {
    transform = t;
    if (transform.isRigid()) return;

    Vector3 s;
    Shear h;
    transform.decompose(s, h);
    const Vector3 e = halfExtents;
    halfExtents = {e.x * std::fabs(s.x) + e.y * std::fabs(s.y) * std::fabs(h.xy) +
                       e.z * std::fabs(s.z) * std::fabs(h.xz),
                   e.y * std::fabs(s.y) + e.z * std::fabs(s.z) * std::fabs(h.yz),
                   e.z * std::fabs(s.z)};
}
