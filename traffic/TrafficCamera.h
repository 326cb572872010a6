#pragma once

#include "core/base/Vector3.h"

class CarCamera;

namespace Traffic {

// The camera the traffic measures from, "glob\Camera"; null while there is none.
CarCamera* trafficCamera();
// The camera's position; the origin without a camera.
Vector3 cameraPosition();
// Whether the point lies behind the camera's view; false without a camera.
bool behindCamera(const Vector3& point);
// Whether the point lies behind another along the camera's view; false without a camera.
bool behindAlongView(const Vector3& point, const Vector3& from);

}  // namespace Traffic
