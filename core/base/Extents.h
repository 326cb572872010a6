#pragma once

#include "core/base/Transform.h"
#include "core/base/Vector3.h"

// An oriented box: half-extents along the axes of a frame.
struct Extents {
    Vector3 halfExtents;
    Transform transform;

    // The axis-aligned box between two corners.
    static Extents fromMinMax(const Vector3& min, const Vector3& max);
    // The axis-aligned box, in the space both frames are given in, around both boxes.
    static Extents merge(const Extents& a, const Extents& b);
    // A box of these half-extents placed by the transform.
    static Extents fromTransformedBox(const Vector3& halfExtents, const Transform& t);

    // Stores the transform as the box's frame; scale and shear are moved out of the frame into
    // the half-extents, so that the frame stays a rotation.
    void applyTransform(const Transform& t);
};
