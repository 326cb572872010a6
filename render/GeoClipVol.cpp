/*
 * Tests spheres and capsules against planes, triangles and spheres, for culling and for gathering
 * the triangles a light or shadow volume reaches. Plane and triangle queries must already be in
 * the volume's frame, with the centre at the origin and a capsule's axis along z, while sphere
 * queries are in the space the volume was placed in. Lengths are compared squared, which avoids
 * square roots and lets plane normals have any length. Exact contact counts as touching.
 */
#include "render/GeoClipVol.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether the direction d from a point of the segment separates the triangle from the capsule:
// lowest, the nearest of the triangle's points along d (times |d|), lies beyond the radius.
bool separates(const Vector3& d, float lowest, float radius) {
    // The sign is tested first because squaring loses it. With d (0,0,2), radius 1 and lowest 3,
    // the distance is 1.5, and 9 > 4 separates.
    return lowest > 0 && lowest * lowest > radius * radius * d.dot(d);
}

// A triangle is convex, so its lowest point along any direction is one of its corners.
float lowestAlong(const GeoTriangleQuery& triangle, const Vector3& p, const Vector3& d) {
    float lowest = (triangle[0] - p).dot(d);
    for (int i = 1; i < 3; ++i) lowest = std::min(lowest, (triangle[size_t(i)] - p).dot(d));
    return lowest;
}

}  // namespace

bool GeoClipSphere::touchesPlane(const GeoPlaneQuery& plane) const {
    // Both sides carry the squared normal length. A value of 3 with squared length 4 and radius 2
    // is a distance of 1.5: 9 <= 16 touches.
    return plane.value * plane.value <= plane.lengthSquared * radius * radius;
}

// The nearest feature of the triangle to the origin, found by its vertex, edge and face regions.
bool GeoClipSphere::touchesTriangle(const GeoTriangleQuery& triangle) const {
    const Vector3 &a = triangle[0], &b = triangle[1], &c = triangle[2];
    const float r2 = radius * radius;
    auto within = [r2](const Vector3& q) { return q.dot(q) <= r2; };
    const Vector3 ab = b - a, ac = c - a, ap = -a;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0) return within(a);
    const Vector3 bp = -b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3) return within(b);
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 is the squared length of ab, so the quotient is the fraction along the edge. From
    // (-1,1,0) to (3,1,0), d1 is 4 and d3 is -12, giving 0.25 and the point (0,1,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return within(a + ab * (d1 / (d1 - d3)));
    const Vector3 cp = -c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6) return within(c);
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return within(a + ac * (d2 / (d2 - d6)));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return within(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    return true;  // inside the face: no distance test
}

bool GeoClipSphere::touchesSphere(const Vector3& point, float pointRadius) const {
    const Vector3 d = point - centre;
    const float reach = radius + pointRadius;
    return d.dot(d) <= reach * reach;
}

Transform GeoClipSphere::getFrame() const {
    Transform frame;
    frame.translation = centre;
    frame.flags = Transform::Translated;
    return frame;
}

// The axis must have unit length, or the rows would not form a pure rotation. Axis (0.6,0,0.8)
// gives rows (0.8,0,-0.6), (0,1,0) and (0.6,0,0.8).
void GeoClipCapsule::set(const Vector3& axis, const Vector3& centre, float newRadius) {
    radius = newRadius;
    halfLength = 10;
    const float g = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    // A vertical axis has no horizontal direction to divide by, so x is chosen; axis (0,0,1) then
    // yields the identity.
    const float c = g == 0 ? 0 : axis.y / g, e = g == 0 ? 1 : axis.x / g;
    frame.matrix.setRow(0, {e * axis.z, c * axis.z, -g});
    frame.matrix.setRow(1, {-c, e, 0});
    frame.matrix.setRow(2, {e * g, c * g, axis.z});
    frame.translation = centre;
    frame.flags = (frame.flags & ~uint32_t(Transform::Scaled | Transform::ScaledUnevenly |
                                           Transform::Sheared)) |
                  Transform::Rotated | Transform::Translated;
}

bool GeoClipCapsule::touchesPlane(const GeoPlaneQuery& plane) const {
    const float b = plane.normal.z * halfLength, s = plane.value;
    if ((s + b) * (s - b) <= 0) return true;  // the segment's ends lie on both sides
    const float reach = plane.lengthSquared * radius * radius;
    // With both ends on one side, the nearer end decides. For half length 10, radius 1 and normal
    // (0,0,1), a value of 11 just touches and 12 does not.
    return reach >= (b - s) * (b - s) || reach >= (b + s) * (b + s);
}

bool GeoClipCapsule::touchesSphere(const Vector3& point, float pointRadius) const {
    const Vector3 d = point - frame.translation;
    const float x = frame.matrix.row(0).dot(d), y = frame.matrix.row(1).dot(d);
    float h = frame.matrix.row(2).dot(d);
    // Only the part beyond an end counts: with half length 10, a height of 13 becomes 3, and one
    // within the segment becomes 0.
    h = h > halfLength ? h - halfLength : h < -halfLength ? h + halfLength : 0;
    const float reach = radius + pointRadius;
    return x * x + y * y + h * h <= reach * reach;
}

// Tries one direction per corner and one per edge, each starting at a point of the segment. True
// means that none of them separates the two.
bool GeoClipCapsule::touchesTriangle(const GeoTriangleQuery& triangle) const {
    auto onSegment = [this](float z) {
        return Vector3{0, 0, std::clamp(z, -halfLength, halfLength)};
    };
    for (const Vector3& corner : triangle) {
        const Vector3 p = onSegment(corner.z);
        const Vector3 d = corner - p;
        if (separates(d, lowestAlong(triangle, p, d), radius)) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const Vector3& start = triangle[size_t(i)];
        const Vector3 edge = triangle[size_t((i + 1) % 3)] - start;
        const Vector3& opposite = triangle[size_t((i + 2) % 3)];
        const float edge2 = edge.dot(edge);
        Vector3 p, q;
        // The left side is the squared sine of the angle to the axis. Near zero it would make the
        // denominator below vanish, and the zero-length test must come first to avoid dividing by
        // edge2.
        if (edge2 == 0 || 1 - edge.z * edge.z / edge2 < 0.001f) {
            // Along the axis: the edge's start at the segment's centre height.
            q = {start.x, start.y, 0};
        } else {
            // The segment's point nearest the edge's line, then the line's point nearest it.
            const float ez = edge.z, es = edge.dot(start);
            const float denominator = edge2 - ez * ez;
            p = onSegment((edge2 * start.z - ez * es) / denominator);
            q = start + edge * ((p - start).dot(edge) / edge2);
        }
        const Vector3 d = q - p;
        // The edge is perpendicular to d, so both its ends project to d.dot(d) and only the
        // opposite corner needs its own test.
        const float lowest = std::min(d.dot(d), (opposite - p).dot(d));
        if (separates(d, lowest, radius)) return false;
    }
    return true;
}
