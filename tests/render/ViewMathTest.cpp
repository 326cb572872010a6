/*
 * Checks the view and projection matrices and the two conversions between world points and screen
 * pixels. Vectors are rows: a camera matrix holds right, up, forward and position in rows 0 to 3,
 * and the view matrix is its inverse. The conversion tests first build both matrices with the
 * functions tested above them, so a fault there shows up here too.
 */
#include "render/ViewMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// A camera at (1, 2, 3) looking along +x, up along +y.
Matrix4 cameraAlongX() {
    // Right is (0, 0, -1) and forward is (1, 0, 0). The up row is left as Matrix4 sets it.
    Matrix4 camera;
    camera.m[0][0] = 0, camera.m[0][2] = -1;
    camera.m[2][0] = 1, camera.m[2][2] = 0;
    camera.m[3][0] = 1, camera.m[3][1] = 2, camera.m[3][2] = 3;
    return camera;
}

void expectVector(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

}  // namespace

TEST(ViewMathTest, ProjectionTakesFovAsTheHorizontalAngle) {
    Matrix4 projection = ViewMath::projection(float(std::numbers::pi / 2), 1, 101, 800, 600);
    EXPECT_NEAR(projection.m[0][0], 1.0f, 1e-6f);
    // The vertical angle is the horizontal one times 600 / 800, 67.5 degrees, and half of that
    // goes into the tangent. The angle is scaled, not its tangent.
    EXPECT_NEAR(projection.m[1][1], 1.0f / std::tan(float(std::numbers::pi) * 0.75f / 4), 1e-6f);
    // 101 / (101 - 1) = 1.01. With -1.01 below it, depth 1 maps to 0 and depth 101 to 1 after the
    // division by w.
    EXPECT_FLOAT_EQ(projection.m[2][2], 1.01f);
    EXPECT_FLOAT_EQ(projection.m[2][3], 1.0f);
    EXPECT_FLOAT_EQ(projection.m[3][2], -1.01f);
    EXPECT_EQ(projection.m[3][3], 0.0f);
}

TEST(ViewMathTest, ViewPutsTheCameraAxesInTheColumns) {
    Matrix4 view = ViewMath::view(cameraAlongX());
    // The last row is the position (1, 2, 3) projected on each axis and negated: 3, -2, -1.
    const float expected[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(view.m[i][j], expected[i][j], 1e-6f) << i << j;
}

TEST(ViewMathTest, LookingStraightDownKeepsTheCamerasOwnUp) {
    Matrix4 camera;
    // Up is +z and forward is -y. A fixed up of +y would be parallel to the view direction and
    // leave no right axis, hence the check for finite values.
    camera.m[1][1] = 0, camera.m[1][2] = 1;
    camera.m[2][1] = -1, camera.m[2][2] = 0;
    camera.m[3][1] = 10;
    Matrix4 view = ViewMath::view(camera);
    for (const auto& row : view.m)
        for (float value : row) ASSERT_TRUE(std::isfinite(value));
    expectVector({view.m[0][0], view.m[1][0], view.m[2][0]}, {1, 0, 0});
    expectVector({view.m[0][1], view.m[1][1], view.m[2][1]}, {0, 0, 1});
}

TEST(ViewMathTest, WorldToScreenGoesThroughTheViewAndTheProjection) {
    Matrix4 view = ViewMath::view(cameraAlongX());
    // 90 degrees across 800 pixels: one metre to the side at a depth of 10 is 40 pixels.
    Matrix4 projection = ViewMath::projection(float(std::numbers::pi / 2), 1, 100, 800, 600);
    // Pixels that one unit upwards covers at depth 10. Screen y grows downwards, so the case
    // subtracts it.
    const float up = projection.m[1][1] * 300 / 10;
    struct Case {
        Vector3 point;
        float x, y;
    };
    const Case cases[] = {
        {{11, 2, 3}, 400, 300},       // straight ahead: the centre
        {{11, 2, 2}, 440, 300},       // one to the right at depth 10
        {{11, 3, 3}, 400, 300 - up},  // one up
        {{6, 2, 2}, 480, 300},        // one to the right at depth 5
    };
    for (const Case& testCase : cases) {
        float x = 0, y = 0;
        EXPECT_TRUE(ViewMath::worldToScreen(view, projection, 800, 600, testCase.point, x, y));
        EXPECT_NEAR(x, testCase.x, 1e-3f);
        EXPECT_NEAR(y, testCase.y, 1e-3f);
    }
    // In the eye's plane and behind the camera: nowhere on the screen.
    for (const Vector3& point : {Vector3{1, 3, 2}, Vector3{-9, 2, 3}}) {
        float x = -1, y = -1;
        EXPECT_FALSE(ViewMath::worldToScreen(view, projection, 800, 600, point, x, y));
        EXPECT_EQ(x, -1);
        EXPECT_EQ(y, -1);
    }
}

TEST(ViewMathTest, ScreenToRayStartsAtTheCamera) {
    Matrix4 view = ViewMath::view(cameraAlongX());
    Matrix4 projection = ViewMath::projection(float(std::numbers::pi / 2), 1, 100, 800, 600);
    Vector3 origin, direction;
    ViewMath::screenToRay(view, projection, 800, 600, 400, 300, origin, direction);
    // The ray starts at the eye itself, not on the near plane, which would be at x = 2.
    expectVector(origin, {1, 2, 3});
    expectVector(direction, {1, 0, 0});
    ViewMath::screenToRay(view, projection, 800, 600, 800, 300, origin, direction);
    float half = std::sqrt(0.5f);
    // The right edge is 45 degrees off the axis, so forward and right count equally, and the
    // direction has length 1.
    expectVector(direction, {half, 0, -half});
}
