/*
 * Turns a numeric code into a matrix built from the kept transforms. The code is split by
 * arithmetic into a base product and a variant of it, and the inverse and transpose helpers are
 * applied to that product on request. Nothing is cached, so each call works from the transforms as
 * they are at that moment.
 */
#include "render/AutomaticMatrix.h"

#include <cmath>

namespace AutomaticMatrix {

Matrix4 transpose(const Matrix4& matrix) {
    Matrix4 result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) result.m[row][column] = matrix.m[column][row];
    return result;
}

// Cofactors over 2 x 2 sub-determinants of the lower and upper row pairs.
Matrix4 inverse(const Matrix4& matrix) {
    const float(&a)[4][4] = matrix.m;
    // Each s is a determinant of two columns in rows 0 and 1, each c one in rows 2 and 3. Equal
    // distance from the ends pairs complementary columns: s0 (columns 0, 1) goes with c5 (columns
    // 2, 3), so the determinant needs only six products.
    float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    float determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Tested before the division, so that a singular or overflowed matrix does not spread
    // infinities or NaNs into the registers.
    if (determinant == 0.0f || !std::isfinite(determinant)) return Matrix4::identity;
    float scale = 1.0f / determinant;

    Matrix4 r;
    r.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * scale;
    r.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * scale;
    r.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * scale;
    r.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * scale;
    r.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * scale;
    r.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * scale;
    r.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * scale;
    r.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * scale;
    r.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * scale;
    r.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * scale;
    r.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * scale;
    r.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * scale;
    r.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * scale;
    r.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * scale;
    r.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * scale;
    r.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * scale;
    return r;
}

Matrix4 compute(uint32_t code, const KeptTransforms& kept) {
    // Texture codes skip the arithmetic below: 19 gives kept[3], stage 0, and 26 gives kept[10],
    // the last entry.
    if (code >= 19 && code <= lastCode) return kept[3 + (code - 19)];
    if (code == 0 || code > 18) return Matrix4::identity;
    const Matrix4& world = kept[0];
    const Matrix4& view = kept[1];
    const Matrix4& projection = kept[2];
    // Codes come in threes over one base matrix: itself, its inverse, the inverse transposed.
    Matrix4 base;
    // Code 14 gives 13 / 3 = 4, world * view, and 13 % 3 = 1, its inverse. Code 0 must be gone by
    // now, because the unsigned subtraction would wrap.
    switch ((code - 1) / 3) {
        case 0: base = projection; break;
        case 1: base = view; break;
        case 2: base = view * projection; break;
        case 3: base = world; break;
        case 4: base = world * view; break;
        default: base = world * view * projection; break;
    }
    switch ((code - 1) % 3) {
        case 0: return base;
        case 1: return inverse(base);
        default: return transpose(inverse(base));
    }
}

}  // namespace AutomaticMatrix
