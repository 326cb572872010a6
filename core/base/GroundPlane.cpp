/*
 * Angle and distance helpers for points on a plane.
 */
#include "core/base/GroundPlane.h"

#include "core/base/Scalar.h"

#include <algorithm>
#include <cmath>

float headingAngle(const Vector2& a, const Vector2& b) {
    if (a.x == b.x && a.y == b.y) return 0;
    return std::atan2(a.x - b.x, b.y - a.y);
}

float wrapAngleDiff(float a, float b) {
    // fmod leaves less than one full turn, so one correction is enough: 3 and -3 give 6, then
    // about -0.283.
    float d = std::fmod(a - b, Math::twoPi);
    while (d > Math::pi) d -= Math::twoPi;
    while (d < -Math::pi) d += Math::twoPi;
    return d;
}

float pointSegmentDistance2(const Vector2& p, const Vector2& a, const Vector2& b, float length) {
    float distance = std::min((p - a).length(), (p - b).length());
    Vector2 ab = b - a;
    // With length equal to |ab|, t is the fraction along the segment. Coinciding ends give NaN,
    // which fails both tests below and leaves the end distance.
    float t = ab.dot(p - a) / (ab.length() * length);
    if (t > 0 && t < 1) distance = std::min(distance, (p - (a + ab * t)).length());
    return distance;
}

float pointSegmentDistance3(const Vector3& p, const Vector3& a, const Vector3& b, float length) {
    return pointSegmentDistance2({p.x, p.z}, {a.x, a.z}, {b.x, b.z}, length);
}
