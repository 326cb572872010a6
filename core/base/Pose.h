#pragma once

#include "core/base/Quaternion.h"
#include "core/base/Vector3.h"

// A rigid placement: a unit rotation and a position.
struct Pose {
    Quaternion rotation;
    Vector3 position;
};
