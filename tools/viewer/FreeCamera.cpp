/*
 * Flies a camera by named input axes. Pitch and heading are the kept state: each update rebuilds
 * the rotation rows from them, then moves the position in row 3 along those rows.
 */
#include "tools/viewer/FreeCamera.h"

#include <algorithm>
#include <cmath>

namespace {

Vector3 row(const Matrix4& matrix, int i) {
    return {matrix.m[i][0], matrix.m[i][1], matrix.m[i][2]};
}

}  // namespace

FreeCamera::FreeCamera(const Matrix4& start) : matrix_(start) {
    const Vector3 view = row(start, 2).normalized();
    // Inverts row 2 of turnTo, where view.y is -sin(pitch): looking straight down, y = -1, gives
    // pi/2. The max keeps rounding from putting a negative number under the root.
    pitch_ = std::atan2(-view.y, std::sqrt(std::max(0.0f, 1.0f - view.y * view.y)));
    heading_ = std::atan2(view.x, view.z);
    turnTo(pitch_, heading_);
}

void FreeCamera::update(const Axes& axes, float dt) {
    turnTo(pitch_ - axes("rotateY") * 0.002f, heading_ - axes("rotateX") * 0.002f);
    float step = dt * 5.0f;
    // Holding "run" slows the flight: 5 units a second instead of 50.
    if (!(axes("run") > 0)) step *= 10.0f;
    // Read after the turn, so the move follows the new direction.
    const Vector3 side = row(matrix_, 0), up = row(matrix_, 1), view = row(matrix_, 2);
    const Vector3 move = view * (axes("action0") - axes("action1")) +
                         up * (axes("forward") - axes("backward")) +
                         side * (axes("right") - axes("left"));
    const Vector3 position = row(matrix_, 3) + move * step;
    matrix_.m[3][0] = position.x;
    matrix_.m[3][1] = position.y;
    matrix_.m[3][2] = position.z;
}

void FreeCamera::turnTo(float pitch, float heading) {
    pitch_ = pitch;
    heading_ = heading;
    const float ca = std::cos(pitch), sa = std::sin(pitch);
    const float cb = std::cos(heading), sb = std::sin(heading);
    const float rows[3][3] = {{cb, 0, -sb}, {sa * sb, ca, sa * cb}, {ca * sb, -sa, ca * cb}};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) matrix_.m[i][j] = rows[i][j];
        matrix_.m[i][3] = 0;
    }
    matrix_.m[3][3] = 1;
}
