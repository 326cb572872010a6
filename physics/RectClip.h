#pragma once

#include "core/base/Vector2.h"

// Clipping of contact features to a face rectangle centred on the origin with half sizes
// (halfU, halfV); points on the border count as inside.
namespace RectClip {

// Most points a clipped polygon of up to four corners can have: one more per rectangle side.
constexpr int maxPoints = 8;

bool contains(const Vector2& p, float halfU, float halfV);
// Shortens the segment to its part inside; false when no part is inside.
bool clipSegment(Vector2& a, Vector2& b, float halfU, float halfV);
// The convex polygon (count <= 4 corners, in order) intersected with the rectangle, keeping the
// polygon's order and taking in the rectangle corners it covers; returns the number of points.
int clipPolygon(const Vector2* polygon, int count, float halfU, float halfV,
                Vector2 out[maxPoints]);

}  // namespace RectClip
