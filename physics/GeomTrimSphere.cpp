/*
 * Models a sphere with two flat cuts: setDimensions derives the rim circle that support needs, and
 * setAxis turns the cuts.
 */
#include "physics/GeomTrimSphere.h"

#include "core/base/Errors.h"

#include <cmath>

BASE_REGISTER_CLASS(GeomTrimSphere, "GeomTrimSphere", GeomConvex)

Transform GeomTrimSphere::worldTransform(const Transform& shapeFrame) const {
    return shapeFrame * frame;
}

Vector3 GeomTrimSphere::support(const Vector3& dir) const {
    // For a unit dir the sphere's own point lies at height radius_ * dir.z. With radius 5 and
    // half-width 3, dir.z 0.5 gives 2.5 and stays on the sphere; 0.8 gives 4, beyond the cut, so
    // the answer moves to the rim of radius 4.
    if (halfWidth_ >= radius_ * std::fabs(dir.z)) return dir * (radius_ / dir.length());
    float rho = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    float g = rho > 0 ? rimRadius_ / rho : 0.0f;
    return {dir.x * g, dir.y * g, dir.z > 0 ? halfWidth_ : -halfWidth_};
}

void GeomTrimSphere::setDimensions(float radius, float halfWidth) {
    // Written as a negation so that NaN is refused too, before any field changes.
    if (!(halfWidth >= 0 && halfWidth <= radius))
        throw Base::Errors::Simple(Base::formatString(
            "GeomTrimSphere: tyre width %g does not fit its diameter %g", 2.0 * halfWidth,
            2.0 * radius));
    radius_ = radius;
    halfWidth_ = halfWidth;
    rimRadius_ = std::sqrt(radius * radius - halfWidth * halfWidth);
    flags = 0;
}

void GeomTrimSphere::setAxis(const Vector3& axis) {
    Vector3 n = axis.normalized();
    float l = std::sqrt(n.x * n.x + n.y * n.y);
    float p = 1, q = 0;
    // An axis along z has no horizontal part to divide by; p = 1, q = 0 still give perpendicular
    // rows.
    if (l > 0) {
        p = n.x / l;
        q = n.y / l;
    }
    frame.matrix.setRow(0, {p * n.z, q * n.z, -l});
    frame.matrix.setRow(1, {-q, p, 0});
    frame.matrix.setRow(2, n);
    frame.flags = (frame.flags & ~(Transform::Scaled | Transform::ScaledUnevenly |
                                   Transform::Sheared)) |
                  Transform::Rotated;
    flags = 0;
}
