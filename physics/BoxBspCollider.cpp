#include "physics/BoxBspCollider.h"

#include "physics/AxisMath.h"
#include "physics/ContactPolygon.h"
#include "physics/GeomBox.h"

#include <algorithm>
#include <cmath>

using namespace AxisMath;

namespace {

constexpr int32_t boxFace = 0x100;
constexpr int32_t trianglePlane = 0x200;
constexpr int32_t edgePair = 0xF00;

bool isEdge(int32_t code) { return (code & 0xF00) == edgePair; }

}  // namespace

void BoxBspCollider::setup(const GeomConvex& convex) {
    const Vector3& h = static_cast<const GeomBox&>(convex).extents.halfExtents;
    for (int k = 0; k < 3; ++k) half_[k] = at(h, k);
}

float BoxBspCollider::radiusAlong(const Vector3& l) const {
    return std::fabs(l.x) * half_[0] + std::fabs(l.y) * half_[1] + std::fabs(l.z) * half_[2];
}

bool BoxBspCollider::straddles(const NodePlane& plane) const {
    return radiusAlong(plane.normal) >= std::fabs(plane.d);
}

bool BoxBspCollider::collideTriangle(const NodePlane& plane, const Vector3 vertices[3],
                                     GeomContact& contact) {
    if (!findAxes(plane, vertices)) return false;
    if (contactOn(best_, plane, vertices, contact)) return true;
    // The chosen kind gives no point: the other kind.
    const Axis& other = isEdge(best_.code) ? bestFace_ : bestEdge_;
    return other.code != 0 && contactOn(other, plane, vertices, contact);
}

bool BoxBspCollider::contactOn(const Axis& axis, const NodePlane& plane, const Vector3 v[3],
                               GeomContact& contact) const {
    contact.count = 0;
    bool touching = isEdge(axis.code)            ? edgeContact(axis, v, contact)
                    : axis.code == trianglePlane ? triangleFaceContact(axis, plane, v, contact)
                                                 : boxFaceContact(axis, v, contact);
    if (!touching) return false;
    contact.depth = axis.depth;
    contact.normal = axis.normal;
    return true;
}

// False on the first separating axis. Each axis's normal points from the triangle towards the
// box, to the side on which they overlap least.
bool BoxBspCollider::findAxes(const NodePlane& plane, const Vector3 v[3]) {
    best_ = bestFace_ = bestEdge_ = Axis{};
    // The overlap along the unnormalised axis l, and whether the box lies on the triangle's
    // negative side of it.
    auto overlap = [&](const Vector3& l, float radius, float& depth, bool& boxBelow) {
        float mn = std::min({l.dot(v[0]), l.dot(v[1]), l.dot(v[2])});
        float mx = std::max({l.dot(v[0]), l.dot(v[1]), l.dot(v[2])});
        float up = radius - mn, down = mx + radius;
        boxBelow = down > up;
        depth = boxBelow ? up : down;
        return depth >= 0;
    };

    for (int k = 0; k < 3; ++k) {
        float depth;
        bool boxBelow;
        if (!overlap(unit(k), half_[k], depth, boxBelow)) return false;
        if (depth < best_.depth) best_ = {depth, boxFace + k, boxBelow ? -unit(k) : unit(k)};
    }
    bestFace_ = best_;
    for (int e = 0; e < 3; ++e) {
        Vector3 edge = v[(e + 1) % 3] - v[e];
        for (int k = 0; k < 3; ++k) {
            Vector3 l = unit(k).cross(edge);
            float length2 = l.dot(l);
            if (length2 < 0.0001f) continue;  // parallel: the faces decide
            float depth;
            bool boxBelow;
            if (!overlap(l, radiusAlong(l), depth, boxBelow)) return false;
            float length = std::sqrt(length2);
            Axis candidate{depth / length, edgePair + 16 * e + k, (boxBelow ? -l : l) / length};
            if (candidate.depth < bestEdge_.depth) bestEdge_ = candidate;
            // An edge crossing only wins when it is 5 % better than the best so far.
            if (best_.depth * best_.depth * length2 > (1.05f * depth) * (1.05f * depth))
                best_ = candidate;
        }
    }
    // The triangle's plane never separates: the node's test found the box on both sides.
    float depth = radiusAlong(plane.normal) - std::fabs(plane.d);
    float length = std::sqrt(plane.normalLength2);
    // The box's centre lies on the plane's negative side when d > 0.
    Axis planeAxis{depth / length, trianglePlane,
                   (plane.d > 0 ? -plane.normal : plane.normal) / length};
    if (planeAxis.depth < bestFace_.depth) bestFace_ = planeAxis;
    if (planeAxis.depth < best_.depth) best_ = planeAxis;
    return true;
}

// The box's edge nearest the triangle crossed with the triangle's edge: one point on the box edge.
bool BoxBspCollider::edgeContact(const Axis& axis, const Vector3 v[3], GeomContact& contact) const {
    int e = (axis.code >> 4) & 0xF, k = axis.code & 0xF;
    const Vector3& n = axis.normal;
    Vector3 middle;  // of the box edge along k whose corner lies furthest against the normal
    for (int j = 0; j < 3; ++j)
        if (j != k) at(middle, j) = -signOf(at(n, j)) * half_[j];
    const Vector3& a = v[e];
    const Vector3& b = v[(e + 1) % 3];
    // The plane of the box edge and the normal.
    Vector3 across = unit(k).cross(n);
    float da = (a - middle).dot(across), db = (b - middle).dot(across);
    if ((da > 0 && db > 0) || (da < 0 && db < 0)) return false;
    float s = da == db ? 0.0f : da / (da - db);
    float offset = at(a + (b - a) * s, k);
    if (std::fabs(offset) > half_[k]) return false;
    at(middle, k) = offset;
    contact.addPoint(middle, axis.depth);
    return true;
}

// The triangle clipped to the box face that looks at it; its points inside the box, moved onto
// that face.
bool BoxBspCollider::boxFaceContact(const Axis& axis, const Vector3 v[3],
                                    GeomContact& contact) const {
    int k = axis.code & 0xF;
    float side = -at(axis.normal, k);  // the face lies at side * h[k]
    ContactPolygon polygon(v, 3);
    polygon.clipToSlab((k + 1) % 3, half_[(k + 1) % 3]);
    polygon.clipToSlab((k + 2) % 3, half_[(k + 2) % 3]);
    for (int32_t i = 0; i < polygon.count(); ++i) {
        Vector3 point = polygon[i];
        float depth = half_[k] - side * at(point, k);
        if (depth < 0) continue;
        at(point, k) = side * half_[k];
        contact.addPoint(point, depth);
    }
    return contact.count > 0;
}

// The box face most opposed to the triangle's normal, clipped to the triangle; its points below
// the triangle's plane, moved onto it.
bool BoxBspCollider::triangleFaceContact(const Axis& axis, const NodePlane& plane,
                                         const Vector3 v[3], GeomContact& contact) const {
    const Vector3& n = axis.normal;
    int a = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(at(n, j)) > std::fabs(at(n, a))) a = j;
    int u = (a + 1) % 3, w = (a + 2) % 3;
    Vector3 centre = unit(a) * (at(n, a) > 0 ? -half_[a] : half_[a]);
    Vector3 alongU = unit(u) * half_[u], alongW = unit(w) * half_[w];
    const Vector3 corners[4] = {centre + alongU + alongW, centre - alongU + alongW,
                                centre - alongU - alongW, centre + alongU - alongW};
    ContactPolygon polygon(corners, 4);
    for (int i = 0; i < 3; ++i) {
        const Vector3& start = v[i];
        // Outwards from the triangle across edge i, in its plane.
        Vector3 out = (v[(i + 1) % 3] - start).cross(n);
        if (out.dot(v[(i + 2) % 3] - start) > 0) out = -out;
        polygon.clip(out, out.dot(start));
    }
    // The plane is n . p = offset.
    float offset = (plane.d > 0 ? -plane.d : plane.d) / std::sqrt(plane.normalLength2);
    for (int32_t i = 0; i < polygon.count(); ++i) {
        float above = n.dot(polygon[i]) - offset;
        if (above > 0) continue;
        contact.addPoint(polygon[i] - n * above, -above);
    }
    return contact.count > 0;
}
