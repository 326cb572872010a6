#include "physics/TrimSphereBspCollider.h"

#include "physics/GeomTrimSphere.h"

#include <cmath>

namespace {

// The point of the triangle a, b, c nearest the origin, found by the region of the triangle's
// features the origin lies in; false when that is the face, whose nearest point is the foot of
// the perpendicular.
bool nearestOnBorder(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& nearest) {
    Vector3 ab = b - a, ac = c - a, ap = -a;
    float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) {
        nearest = a;
        return true;
    }
    Vector3 bp = -b;
    float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) {
        nearest = b;
        return true;
    }
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) {
        nearest = a + ab * (d1 / (d1 - d3));
        return true;
    }
    Vector3 cp = -c;
    float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) {
        nearest = c;
        return true;
    }
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) {
        nearest = a + ac * (d2 / (d2 - d6));
        return true;
    }
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
        nearest = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return true;
    }
    return false;
}

}  // namespace

void TrimSphereBspCollider::setup(const GeomConvex& convex) {
    radius_ = static_cast<const GeomTrimSphere&>(convex).radius();
}

bool TrimSphereBspCollider::straddles(const NodePlane& plane) const {
    return plane.d * plane.d <= radius_ * radius_ * plane.normalLength2;
}

bool TrimSphereBspCollider::collideTriangle(const NodePlane& plane, const Vector3 v[3],
                                            GeomContact& contact) {
    Vector3 nearest;
    // Within the face the node's test already found the plane within reach.
    if (!nearestOnBorder(v[0], v[1], v[2], nearest))
        nearest = plane.normal * (plane.d / plane.normalLength2);
    else if (nearest.dot(nearest) > radius_ * radius_)
        return false;
    float distance = nearest.length();
    float depth = radius_ - distance;
    contact.normal =
        distance > 0 ? -nearest / distance : plane.normal / std::sqrt(plane.normalLength2);
    contact.depth = depth;
    contact.count = 0;
    contact.addPoint(contact.normal * -radius_, depth);
    return true;
}
