/*
 * Builds, multiplies, inverts and splits 3x3 matrices whose rows are the images of the axes. The
 * splits take lengths and shears out of the rows and leave a matrix of the remaining directions.
 * Two of them also move a mirroring into the first scale, while splitShear leaves it in the
 * matrix.
 */
#include "core/base/Matrix3.h"

#include <cmath>

Matrix3 Matrix3::rotationX(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}

Matrix3 Matrix3::rotationY(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}

Matrix3 Matrix3::rotationZ(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// With a and b zero this reduces to rotationZ(c), and with a and c zero to rotationY(b).
Matrix3 Matrix3::fromEulerAngles(float a, float b, float c) {
    const float sa = std::sin(a), ca = std::cos(a);
    const float sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    return {{{sc * sb * sa + cc * cb, sc * ca, sc * cb * sa - cc * sb},
             {cc * sb * sa - sc * cb, cc * ca, cc * cb * sa + sc * sb},
             {sb * ca, -sa, cb * ca}}};
}

Matrix3 Matrix3::operator*(const Matrix3& other) const {
    Matrix3 result;
    for (int i = 0; i < 3; ++i) result.setRow(i, row(i) * other);
    return result;
}

Matrix3 Matrix3::transposed() const {
    Matrix3 result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) result.m[i][j] = m[j][i];
    return result;
}

float Matrix3::determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Matrix3 Matrix3::adjugate() const {
    return {{{m[1][1] * m[2][2] - m[1][2] * m[2][1], m[0][2] * m[2][1] - m[0][1] * m[2][2],
              m[0][1] * m[1][2] - m[0][2] * m[1][1]},
             {m[1][2] * m[2][0] - m[1][0] * m[2][2], m[0][0] * m[2][2] - m[0][2] * m[2][0],
              m[0][2] * m[1][0] - m[0][0] * m[1][2]},
             {m[1][0] * m[2][1] - m[1][1] * m[2][0], m[0][1] * m[2][0] - m[0][0] * m[2][1],
              m[0][0] * m[1][1] - m[0][1] * m[1][0]}}};
}

// The determinant must not be zero: it is not checked, and the division would give infinities or
// NaNs.
Matrix3 Matrix3::inverse() const {
    Matrix3 result = adjugate();
    float det = determinant();
    for (auto& r : result.m)
        for (float& element : r) element /= det;
    return result;
}

Matrix3 Matrix3::absolute() const {
    Matrix3 result;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) result.m[i][j] = std::fabs(m[i][j]);
    return result;
}

// Differs from getSignedScale only under shear: rows (2, 0, 0), (1, 2, 0), (0, 0, 1) give a y
// scale of 2 here, but about 2.236 there, the full length of row 1.
Vector3 Matrix3::getScale() const {
    return splitScaleShear().scale;
}

Vector3 Matrix3::getSignedScale() const {
    return splitScale().scale;
}

void Matrix3::getScaleShear(Vector3& scale, Shear& shear) const {
    ScaleShearSplit split = splitScaleShear();
    scale = split.scale;
    shear = split.shear;
}

// The new rotation is the left factor, so it acts on a row vector before the existing matrix does.
void Matrix3::preRotateX(float angle) {
    *this = rotationX(angle) * *this;
}

void Matrix3::preRotateY(float angle) {
    *this = rotationY(angle) * *this;
}

void Matrix3::preRotateZ(float angle) {
    *this = rotationZ(angle) * *this;
}

// The rows must be linearly independent, or a length of zero is divided by. Rows (2, 0, 0) and (1,
// 2, 0) give scales 2 and 2 and xy = 1 / 2, since row 1 is 2 * ((0, 1, 0) + 0.5 * (1, 0, 0)).
ScaleShearSplit Matrix3::splitScaleShear() const {
    Vector3 r0 = row(0), r1 = row(1), r2 = row(2);

    float s0 = r0.length();
    Vector3 e0 = r0 / s0;

    float c01 = r1.dot(e0);
    Vector3 u1 = r1 - e0 * c01;
    float s1 = u1.length();
    Vector3 e1 = u1 / s1;

    float c02 = r2.dot(e0);
    float c12 = r2.dot(e1);
    Vector3 u2 = r2 - e0 * c02 - e1 * c12;
    float s2 = u2.length();
    Vector3 e2 = u2 / s2;

    // Row i = scale i times (the rotation's row i plus the shear of the earlier rows).
    ScaleShearSplit split{{s0, s1, s2}, {c01 / s1, c02 / s2, c12 / s2}, {}};
    // Negating the scale and e0 together leaves row 0's product unchanged. The xy and xz shears
    // multiply e0 and must flip with it; yz multiplies e1 and stays.
    if (determinant() < 0) {
        split.scale.x = -split.scale.x;
        split.shear.xy = -split.shear.xy;
        split.shear.xz = -split.shear.xz;
        e0 = -e0;
    }
    split.rotation.setRow(0, e0);
    split.rotation.setRow(1, e1);
    split.rotation.setRow(2, e2);
    return split;
}

// Shear is not removed, so the rows of the resulting rotation are orthogonal only if the matrix's
// own rows were. No row may be zero.
ScaleSplit Matrix3::splitScale() const {
    ScaleSplit split;
    float lengths[3];
    for (int i = 0; i < 3; ++i) {
        lengths[i] = row(i).length();
        split.rotation.setRow(i, row(i) / lengths[i]);
    }
    split.scale = {lengths[0], lengths[1], lengths[2]};
    if (determinant() < 0) {
        split.scale.x = -split.scale.x;
        split.rotation.setRow(0, -split.rotation.row(0));
    }
    return split;
}

ShearSplit Matrix3::splitShear() const {
    Vector3 r0 = row(0), r1 = row(1), r2 = row(2);
    // A plain dot product is the projection factor only for an axis of unit length, as nothing
    // here divides by a length. Adding r0 * xy back to o1 restores row 1.
    float xy = r1.dot(r0);
    Vector3 o1 = r1 - r0 * xy;
    float xz = r2.dot(r0);
    float yz = r2.dot(o1);
    Vector3 o2 = r2 - r0 * xz - o1 * yz;

    ShearSplit split{{xy, xz, yz}, {}};
    split.orthogonal.setRow(0, r0);
    split.orthogonal.setRow(1, o1);
    split.orthogonal.setRow(2, o2);
    return split;
}
