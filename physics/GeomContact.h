#pragma once

#include "core/base/Name.h"
#include "core/base/Vector3.h"

#include <cstdint>

// One contact manifold between two shapes, filled by a collider and handed to its callback.
struct GeomContact {
    static constexpr int32_t maxPoints = 8;

    Base::Name materialA;  // material of the first shape
    Base::Name materialB;  // material of the second shape (level mesh: the touched triangle's)
    float depth = 0;       // the deepest point's
    // Unit, world space, from the second shape towards the first: moving the first shape along it
    // by depth separates the pair.
    Vector3 normal;
    int32_t count = 0;
    Vector3 points[maxPoints];  // world space; entries from count on are unspecified
    // Each point's own depth along the normal: a joint pushes a shallow point no harder than it
    // is in.
    float depths[maxPoints] = {};

    void addPoint(const Vector3& point, float pointDepth) {
        points[count] = point;
        depths[count] = pointDepth;
        ++count;
    }
};
