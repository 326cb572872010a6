#pragma once

#include "core/base/Matrix4.h"
#include "core/base/Vector3.h"

#include <array>

struct FrustumPlane;

// The camera arithmetic of the render device: left-handed, row-vector matrices, depth 0..1.
namespace ViewMath {

// fov is the horizontal angle; the vertical one is fov scaled by height / width.
Matrix4 projection(float fov, float zNear, float zFar, float width, float height);

// The view of a camera placed by its matrix: eye in the fourth row, forward in the third; the
// camera's roll is ignored (world up stays up).
Matrix4 view(const Matrix4& camera);

// The four side planes of the view volume (left, right, bottom, top) in the world, each of unit
// normal pointing inwards: a point p lies inside when a*x + b*y + c*z - d >= 0.
std::array<FrustumPlane, 4> frustumPlanes(const Matrix4& view, const Matrix4& projection);

// Screen position in pixels of a world point through the view and the projection, for a screen
// of that size. False, with x and y left alone, for a point not in front of the camera.
bool worldToScreen(const Matrix4& view, const Matrix4& projection, int32_t width, int32_t height,
                   const Vector3& point, float& x, float& y);

// The world ray through a pixel: the camera position and a unit direction.
void screenToRay(const Matrix4& view, const Matrix4& projection, int32_t width, int32_t height,
                 int32_t x, int32_t y, Vector3& origin, Vector3& direction);

}  // namespace ViewMath
