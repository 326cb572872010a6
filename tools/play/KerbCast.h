#pragma once

#include "core/base/Vector3.h"

#include <optional>

// Where a sideways cast at a kerb's half height from the point first meets the level, to either
// side along right (a unit vector on the ground plane): the nearer kerb face within reach, on the
// ground plane. The level's detail round the point is loaded first, as the kerbs are in it. None
// when nothing is within reach.
std::optional<Vector3> nearestKerb(const Vector3& point, const Vector3& right, float reach);
