/*
 * Clips points, segments and small convex polygons to an origin-centred rectangle, treating each
 * side as a half-plane and cutting with one side after another. A segment is narrowed as a
 * parameter range, while a polygon is handed from side to side as a list of points. Nothing is
 * kept between calls.
 */
#include "physics/RectClip.h"

#include <algorithm>
#include <cmath>

namespace RectClip {

bool contains(const Vector2& p, float halfU, float halfV) {
    return std::fabs(p.x) <= halfU && std::fabs(p.y) <= halfV;
}

bool clipSegment(Vector2& a, Vector2& b, float halfU, float halfV) {
    Vector2 d = b - a;
    // The part still inside all sides so far, as a range of s. From (-2, 0) to (2, 0) with both
    // half sizes 1, the first side raises enter to 0.25 and the second lowers leave to 0.75,
    // giving (-1, 0) to (1, 0).
    float enter = 0, leave = 1;
    // Each side as: distance inside = offset + slope * s, for s along a -> b.
    const float offsets[4] = {halfU + a.x, halfU - a.x, halfV + a.y, halfV - a.y};
    const float slopes[4] = {d.x, -d.x, d.y, -d.y};
    for (int side = 0; side < 4; ++side) {
        float offset = offsets[side], slope = slopes[side];
        // Parallel to this side, the segment lies wholly inside or outside, and the division below
        // would have a zero divisor.
        if (slope == 0) {
            if (offset < 0) return false;
            continue;
        }
        float s = -offset / slope;
        if (slope > 0)
            enter = std::max(enter, s);
        else
            leave = std::min(leave, s);
    }
    if (enter > leave) return false;
    // Both ends are measured from the old a, so a is replaced last.
    Vector2 start = a + d * enter;
    b = a + d * leave;
    a = start;
    return true;
}

int clipPolygon(const Vector2* polygon, int count, float halfU, float halfV,
                Vector2 out[maxPoints]) {
    Vector2 buffers[2][maxPoints];
    const Vector2* input = polygon;
    int inputCount = count;
    // One half-plane per side: inside when sign * coordinate <= half size.
    for (int side = 0; side < 4; ++side) {
        bool onV = side >= 2;
        float sign = side % 2 == 0 ? 1.0f : -1.0f;
        float half = onV ? halfV : halfU;
        auto inside = [&](const Vector2& p) { return half - sign * (onV ? p.y : p.x); };
        // The two buffers alternate, so no side overwrites the points it is reading.
        Vector2* output = side == 3 ? out : buffers[side % 2];
        int outputCount = 0;
        for (int i = 0; i < inputCount; ++i) {
            const Vector2& previous = input[(i + inputCount - 1) % inputCount];
            const Vector2& current = input[i];
            float dPrevious = inside(previous), dCurrent = inside(current);
            // A strict crossing only, so that a corner on the border is not taken twice.
            if ((dPrevious < 0 && dCurrent > 0) || (dPrevious > 0 && dCurrent < 0))
                output[outputCount++] =
                    previous + (current - previous) * (dPrevious / (dPrevious - dCurrent));
            if (dCurrent >= 0) output[outputCount++] = current;
        }
        input = output;
        inputCount = outputCount;
        if (inputCount == 0) break;
    }
    return inputCount;
}

}  // namespace RectClip
