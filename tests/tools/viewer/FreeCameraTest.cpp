/*
 * Drives FreeCamera with made-up input and compares its matrix with one computed independently
 * from pitch and heading. Each test builds a start matrix, passes named axis values and a time
 * step to update(), then reads back the rows: side, up, view and position.
 */
#include "tools/viewer/FreeCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace {

Vector3 row(const Matrix4& matrix, int i) {
    return {matrix.m[i][0], matrix.m[i][1], matrix.m[i][2]};
}

// A camera at (1, 2, 3) looking down by a and to the side by b.
Matrix4 start(float a, float b) {
    Matrix4 m;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    // With both angles 0 the view row is (0, 0, 1). A positive a gives it a height of -sin(a), so
    // the camera looks down.
    const float rows[4][3] = {
        {cb, 0, -sb}, {sa * sb, ca, sa * cb}, {ca * sb, -sa, ca * cb}, {1, 2, 3}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] = rows[i][j];
    return m;
}

// The map is moved into the returned function, which therefore owns its values. A name that is not
// in the map reads as 0, like a control left alone.
FreeCamera::Axes held(std::map<std::string, float> values) {
    return [values = std::move(values)](std::string_view name) {
        auto found = values.find(std::string(name));
        return found == values.end() ? 0.0f : found->second;
    };
}

void expectNear(const Vector3& actual, const Vector3& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

}  // namespace

TEST(FreeCameraTest, StartsWhereTheCameraIsLookingAsItLooks) {
    const Matrix4 from = start(0.4f, -2.0f);
    FreeCamera camera(from);
    for (int i = 0; i < 4; ++i) expectNear(row(camera.matrix(), i), row(from, i));
}

TEST(FreeCameraTest, EachActionMovesAlongItsAxisFastOrSlowWithRun) {
    const Matrix4 from = start(0.3f, 0.7f);
    const Vector3 side = row(from, 0), up = row(from, 1), view = row(from, 2);
    const struct {
        const char* action;
        Vector3 direction;
    } cases[] = {{"action0", view}, {"action1", -view}, {"forward", up},
                 {"backward", -up}, {"left", -side},   {"right", side}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Each run gets a new camera, so no movement carries over from the one before.
        FreeCamera fast(from);
        fast.update(held({{c.action, 1.0f}}), 0.1f);
        // In 0.1 s the camera covers 5 units, a speed of 50 a second. Holding run cuts it to a
        // tenth, 0.5 units.
        expectNear(row(fast.matrix(), 3), row(from, 3) + c.direction * 5.0f);
        FreeCamera slow(from);
        slow.update(held({{c.action, 1.0f}, {"run", 1.0f}}), 0.1f);
        expectNear(row(slow.matrix(), 3), row(from, 3) + c.direction * 0.5f);
    }
}

TEST(FreeCameraTest, TheMouseTurnsHeadingAndPitchWithoutRoll) {
    FreeCamera camera(start(0.2f, 0.5f));
    camera.update(held({{"rotateX", 100.0f}, {"rotateY", -50.0f}}), 0.1f);
    // For this step both axes turn by -0.002 radians a unit: rotateX 100 takes 0.2 off the heading
    // and rotateY -50 adds 0.1 to the pitch.
    const Matrix4 expected = start(0.2f + 0.1f, 0.5f - 0.2f);
    for (int i = 0; i < 4; ++i) expectNear(row(camera.matrix(), i), row(expected, i));
    EXPECT_FLOAT_EQ(camera.matrix().m[0][1], 0.0f);  // the side axis stays level
}
