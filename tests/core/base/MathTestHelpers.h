/*
 * Compares vectors, matrices and rotations one element at a time against an absolute tolerance.
 * The checks are gtest expectations, which record a failure and go on, so one call can report
 * several wrong elements.
 */
#pragma once

#include "core/base/Matrix3.h"
#include "core/base/Quaternion.h"
#include "core/base/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

inline void expectNear(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expectNear(const Matrix3& actual, const Matrix3& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << "element " << i << j;
}

// q and -q are the same rotation.
inline void expectSameRotation(const Quaternion& actual, const Quaternion& expected,
                               float tolerance = 1e-5f) {
    // A negative dot product means the two have opposite signs, so actual is negated before
    // comparing: (-1, 0, 0, 0) against (1, 0, 0, 0) gives -1 and then matches.
    float sign = actual.w * expected.w + actual.x * expected.x + actual.y * expected.y +
                         actual.z * expected.z < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(actual.w * sign, expected.w, tolerance);
    EXPECT_NEAR(actual.x * sign, expected.x, tolerance);
    EXPECT_NEAR(actual.y * sign, expected.y, tolerance);
    EXPECT_NEAR(actual.z * sign, expected.z, tolerance);
}
