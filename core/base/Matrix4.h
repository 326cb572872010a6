#pragma once

#include "core/base/Vector3.h"

#include <type_traits>

// Row-vector convention: a point is multiplied on the left, the translation is the last row,
// and A * B applies A first. A plain 64-byte struct: other code copies it as 16 floats.
struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static const Matrix4 zero;
    static const Matrix4 identity;

    Matrix4 operator*(const Matrix4& other) const;
};

inline constexpr Matrix4 Matrix4::zero{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
inline constexpr Matrix4 Matrix4::identity{};

static_assert(sizeof(Matrix4) == 64 && std::is_trivially_copyable_v<Matrix4>);

// A view matrix looking from eye along direction, with up as near the screen's up as it can be.
Matrix4 lookAtMatrix(const Vector3& eye, const Vector3& direction, const Vector3& up);
