/*
 * Builds view and projection matrices and uses them in both directions: world point to pixel,
 * pixel to world ray, and back to the side planes of the visible volume. Points are row vectors,
 * so view * projection takes a world point to clip space. Nothing is kept between calls, but
 * screenToRay relies on the matrix layout that view and projection write here.
 */
#include "render/ViewMath.h"

#include "core/base/Matrix3.h"
#include "render/IRender.h"

#include <cmath>

namespace ViewMath {

namespace {

Vector3 row(const Matrix4& matrix, int i) {
    return {matrix.m[i][0], matrix.m[i][1], matrix.m[i][2]};
}

// Smallest depth a projected point divides by: points in or behind the eye's plane have no place
// on the screen.
constexpr float minimumDepth = 1e-6f;

}  // namespace

// Depth becomes q * (z - zNear) / z, as m[2][3] copies the view depth into w. With zNear 1 and
// zFar 101, q is 1.01: z = 1 gives 0 and z = 101 gives 1.01 * 100 / 101 = 1. The two distances
// must differ.
Matrix4 projection(float fov, float zNear, float zFar, float width, float height) {
    Matrix4 result = Matrix4::zero;
    float q = zFar / (zFar - zNear);
    result.m[0][0] = 1.0f / std::tan(fov / 2.0f);
    result.m[1][1] = 1.0f / std::tan(fov * (height / width) / 2.0f);
    result.m[2][2] = q;
    result.m[2][3] = 1.0f;
    result.m[3][2] = -q * zNear;
    return result;
}

// A clip-space side test w +- x >= 0 (or y) read back through view x projection.
std::array<FrustumPlane, 4> frustumPlanes(const Matrix4& view, const Matrix4& projection) {
    const Matrix4 m = view * projection;
    std::array<FrustumPlane, 4> planes;
    for (int i = 0; i < 4; ++i) {
        const int axis = i / 2;
        const float sign = i % 2 == 0 ? 1.0f : -1.0f;
        float e[4];
        // For i = 0..3 this gives w + x, w - x, w + y and w - y.
        for (int r = 0; r < 4; ++r) e[r] = m.m[r][3] + sign * m.m[r][axis];
        const float length = Vector3{e[0], e[1], e[2]}.length();
        if (!(length > 0)) continue;  // no camera yet: the plane stays zero
        planes[size_t(i)] = {e[0] / length, e[1] / length, e[2] / length, -e[3] / length};
    }
    return planes;
}

Matrix4 view(const Matrix4& camera) {
    Vector3 eye = row(camera, 3);
    Vector3 zAxis = row(camera, 2).normalized();
    // Removing the part of world up that lies along the view direction leaves an up without roll.
    Vector3 up = Vector3::unitY - zAxis * Vector3::unitY.dot(zAxis);
    // Looking straight up or down leaves no world up to keep: the camera's own up stands in.
    if (up.length() < 1e-6f) {
        Vector3 cameraUp = row(camera, 1);
        up = cameraUp - zAxis * cameraUp.dot(zAxis);
        if (up.length() < 1e-6f) up = Vector3::unitZ - zAxis * Vector3::unitZ.dot(zAxis);
    }
    Vector3 yAxis = up.normalized();
    Vector3 xAxis = yAxis.cross(zAxis);

    Matrix4 result;
    const Vector3 axes[3] = {xAxis, yAxis, zAxis};
    for (int j = 0; j < 3; ++j) {
        result.m[0][j] = axes[j].x;
        result.m[1][j] = axes[j].y;
        result.m[2][j] = axes[j].z;
        // With the eye at (0, 0, -5) looking along +z, m[3][2] is 5: the world origin lies at
        // depth 5.
        result.m[3][j] = -axes[j].dot(eye);
        result.m[j][3] = 0.0f;
    }
    result.m[3][3] = 1.0f;
    return result;
}

bool worldToScreen(const Matrix4& view, const Matrix4& projection, int32_t width, int32_t height,
                   const Vector3& point, float& x, float& y) {
    const Matrix4 m = view * projection;
    float clip[4];
    for (int j = 0; j < 4; ++j)
        clip[j] = point.x * m.m[0][j] + point.y * m.m[1][j] + point.z * m.m[2][j] + m.m[3][j];
    // The negated test also rejects a w that is not a number.
    if (!(clip[3] > minimumDepth)) return false;
    x = (clip[0] / clip[3] + 1.0f) * 0.5f * float(width);
    y = (1.0f - clip[1] / clip[3]) * 0.5f * float(height);
    return true;
}

void screenToRay(const Matrix4& view, const Matrix4& projection, int32_t width, int32_t height,
                 int32_t x, int32_t y, Vector3& origin, Vector3& direction) {
    Vector3 t = row(view, 3);
    // Undoes the fourth row that view writes; this holds only while the rotation part is
    // orthonormal.
    origin = -Vector3{t.dot(row(view, 0)), t.dot(row(view, 1)), t.dot(row(view, 2))};

    // Pixel 400 of a width of 800 gives 0, the middle; y changes sign because pixel rows count
    // downwards.
    Vector3 inView{(2.0f * float(x) / float(width) - 1.0f) / projection.m[0][0],
                   -(2.0f * float(y) / float(height) - 1.0f) / projection.m[1][1], 1.0f};
    inView = inView.normalized();

    Matrix3 rotation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rotation.m[i][j] = view.m[i][j];
    Matrix3 inverse = rotation.inverse();
    direction = inverse.row(0) * inView.x + inverse.row(1) * inView.y + inverse.row(2) * inView.z;
}

}  // namespace ViewMath
