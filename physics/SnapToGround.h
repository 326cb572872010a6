#pragma once

#include "core/base/Transform.h"

// Drops the transform's position onto the level geometry of the physics world: a vertical cast
// from 100 m above to 110 m below it. On a hit the position ends 1 mm above the ground and the
// result is true; without a hit or a world the transform is left as it was.
bool snapToGround(::Transform& transform);
