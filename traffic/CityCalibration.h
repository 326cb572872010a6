#pragma once

#include "core/base/Vector2.h"

namespace Traffic {

// The map from the network's construction plane to the world's ground plane (x, z): a scale and
// an offset found from two points known in both planes, then a fixed correction.
struct CityCalibration {
    float scale = 0;
    float offsetX = 0, offsetY = 0;
    // The offset found the same way from the second pair of points; only reported.
    Vector2 secondOffset;
};

const CityCalibration& cityCalibration();

// A construction-plane point in the world, both steps applied.
Vector2 calibratedPoint(const Vector2& construction);
// The construction-plane point that calibrates to a world point, for data made in the world.
Vector2 constructionPoint(const Vector2& world);

}  // namespace Traffic
