#pragma once

#include "core/base/Vector3.h"

#include <cstdint>

// A convex polygon of a contact feature (a box face or a triangle), cut down by planes to the part
// that lies over the other feature. Starting from at most four corners and cut by at most four
// planes, it never holds more than eight.
class ContactPolygon {
public:
    static constexpr int32_t maxPoints = 8;

    ContactPolygon(const Vector3* corners, int32_t count);

    // Keeps the part where normal . p <= offset; points on the plane stay.
    void clip(const Vector3& normal, float offset);
    // Keeps the part where |p[axis]| <= half.
    void clipToSlab(int32_t axis, float half);

    int32_t count() const { return count_; }
    const Vector3& operator[](int32_t i) const { return points_[i]; }

private:
    Vector3 points_[maxPoints];
    int32_t count_;
};
