#pragma once

#include "core/base/Transform.h"
#include "core/base/Vector3.h"

// An oriented box: half-extents along the axes of a frame.
struct Extents {
    Vector3 halfExtents;
    Transform transform;

    // Stores the transform as the box's frame; scale and shear are moved out of the frame into
    // the half-extents, so that the frame stays a rotation.
    void applyTransform(const Transform& t);
};
