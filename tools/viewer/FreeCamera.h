#pragma once

#include "core/base/Matrix4.h"

#include <functional>
#include <string_view>

// A camera flown as the game's free camera flies: the mouse actions "rotateX" and "rotateY" turn
// it (heading and pitch, no roll), and the actions move it along its own axes: "action0" and
// "action1" along the viewing direction, "forward" and "backward" along its up, "left" and
// "right" sideways; 50 m/s, or 5 m/s while "run" is held.
class FreeCamera {
public:
    // The value of an input action by name.
    using Axes = std::function<float(std::string_view)>;

    // Starts at the position and viewing direction of a camera matrix (its roll is dropped).
    explicit FreeCamera(const Matrix4& start);

    void update(const Axes& axes, float dt);
    // Row-vector camera matrix: side, up, viewing direction, position.
    const Matrix4& matrix() const { return matrix_; }

private:
    void turnTo(float pitch, float heading);

    Matrix4 matrix_;
    float pitch_ = 0;    // positive tilts the view down
    float heading_ = 0;  // from +z towards +x
};
