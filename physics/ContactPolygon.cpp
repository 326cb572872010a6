/*
 * Cuts a convex polygon by half-spaces, walking its edges once per plane and building the kept
 * corners in a separate buffer before they replace the old ones. An empty polygon stays empty.
 */
#include "physics/ContactPolygon.h"

#include "physics/AxisMath.h"

#include <algorithm>

ContactPolygon::ContactPolygon(const Vector3* corners, int32_t count) : count_(count) {
    std::copy(corners, corners + count, points_);
}

void ContactPolygon::clip(const Vector3& normal, float offset) {
    Vector3 kept[maxPoints];
    int32_t keptCount = 0;
    for (int32_t i = 0; i < count_ && keptCount < maxPoints; ++i) {
        const Vector3& previous = points_[(i + count_ - 1) % count_];
        const Vector3& current = points_[i];
        // Positive means outside. For an edge going from -1 to 3, the crossing lies at -1 / (-1 -
        // 3) = 0.25 of its length.
        float outPrevious = normal.dot(previous) - offset;
        float outCurrent = normal.dot(current) - offset;
        // A strict crossing only, so that a corner on the plane is not taken twice.
        if ((outPrevious < 0 && outCurrent > 0) || (outPrevious > 0 && outCurrent < 0))
            kept[keptCount++] =
                previous + (current - previous) * (outPrevious / (outPrevious - outCurrent));
        if (outCurrent <= 0 && keptCount < maxPoints) kept[keptCount++] = current;
    }
    std::copy(kept, kept + keptCount, points_);
    count_ = keptCount;
}

void ContactPolygon::clipToSlab(int32_t axis, float half) {
    Vector3 along = AxisMath::unit(axis);
    clip(along, half);
    // -p[axis] <= half is the lower side, p[axis] >= -half.
    clip(-along, half);
}
