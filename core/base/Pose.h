#pragma once

#include "core/base/Quaternion.h"
#include "core/base/Vector3.h"

// A rigid placement: a unit rotation and a position.
struct Pose {
    Quaternion rotation;
    Vector3 position;

    // b placed in the frame of a: a point goes through b first, then through a.
    static Pose compose(const Pose& a, const Pose& b);
    // The placement that undoes a.
    static Pose inverse(const Pose& a);
};
