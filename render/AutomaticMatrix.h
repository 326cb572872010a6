#pragma once

#include "core/base/Matrix4.h"

#include <array>
#include <cstdint>

// Matrices a vertex constant can ask for by code, computed from the kept transforms at each
// upload (world W, view V, projection P; products apply the left matrix first):
//   1 P, 2 P^-1, 3 (P^-1)^T, 4 V, 5 V^-1, 6 (V^-1)^T, 7 VP, 8 (VP)^-1, 9 ((VP)^-1)^T,
//   10 W, 11 W^-1, 12 (W^-1)^T, 13 WV, 14 (WV)^-1, 15 ((WV)^-1)^T,
//   16 WVP, 17 (WVP)^-1, 18 ((WVP)^-1)^T, 19..26 the texture transforms of stages 0..7;
//   any code above 26 the identity.
namespace AutomaticMatrix {

constexpr uint32_t lastCode = 26;

// The kept transforms by render transform kind: 0 world, 1 view, 2 projection, 3..10 textures.
using KeptTransforms = std::array<Matrix4, 11>;

// The matrix of a code; registers receive it transposed.
Matrix4 compute(uint32_t code, const KeptTransforms& kept);

Matrix4 transpose(const Matrix4& matrix);
// The identity for a singular matrix.
Matrix4 inverse(const Matrix4& matrix);

}  // namespace AutomaticMatrix
