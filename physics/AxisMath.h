#pragma once

#include "core/base/Vector3.h"

// Components and axes by index, as the box colliders walk a box's three axes.
namespace AxisMath {

inline float& at(Vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }
inline float at(const Vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); }

inline Vector3 unit(int k) {
    return k == 0 ? Vector3::unitX : (k == 1 ? Vector3::unitY : Vector3::unitZ);
}

// 0 for 0: a box's extreme point along a direction is free on the axes the direction misses.
inline float signOf(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

}  // namespace AxisMath
