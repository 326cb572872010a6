#pragma once

#include "core/base/Vector2.h"
#include "core/base/Vector3.h"

// Helpers of the traffic and rule code, which works on the ground plane.

// The heading from b to a: atan2(a.x - b.x, b.y - a.y); 0 when the points are equal.
float headingAngle(const Vector2& a, const Vector2& b);

// a - b brought into [-pi, pi].
float wrapAngleDiff(float a, float b);

// Distance from p to the segment from a to b, whose length the caller passes.
float pointSegmentDistance2(const Vector2& p, const Vector2& a, const Vector2& b, float length);
// The same on the x and z components, y ignored.
float pointSegmentDistance3(const Vector3& p, const Vector3& a, const Vector3& b, float length);
