#pragma once

#include "core/base/Vector3.h"

// Shear factors between the axes, as left by Gram-Schmidt of the rows in the order 0, 1, 2.
struct Shear {
    float xy = 0, xz = 0, yz = 0;
};

// The pieces a matrix splits into when scale (and shear) is taken out of it.
struct ScaleShearSplit;
struct ScaleSplit;
struct ShearSplit;

// Row-vector convention: row i is the image of axis i, and A * B applies A first.
struct Matrix3 {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static const Matrix3 zero;
    static const Matrix3 identity;

    // Rotations of a row vector about one axis by an angle in radians.
    static Matrix3 rotationX(float angle);
    static Matrix3 rotationY(float angle);
    static Matrix3 rotationZ(float angle);
    // The rotation Rz(c) * Rx(a) * Ry(b) (the zxy order, with a, b, c as the x, y, z angles),
    // written out row by row as the engine's data expect it to be computed.
    static Matrix3 fromEulerAngles(float a, float b, float c);

    Vector3 row(int i) const { return {m[i][0], m[i][1], m[i][2]}; }
    void setRow(int i, const Vector3& v) {
        m[i][0] = v.x;
        m[i][1] = v.y;
        m[i][2] = v.z;
    }

    Matrix3 operator*(const Matrix3& other) const;

    Matrix3 transposed() const;
    float determinant() const;
    // The transposed cofactor matrix.
    Matrix3 adjugate() const;
    // The adjugate divided by the determinant.
    Matrix3 inverse() const;
    // Element by element: turns oriented half-extents into axis-aligned ones.
    Matrix3 absolute() const;

    // Lengths of the Gram-Schmidt axes, the first negated when the matrix mirrors.
    Vector3 getScale() const;
    // Lengths of the rows, the first negated when the matrix mirrors.
    Vector3 getSignedScale() const;
    void getScaleShear(Vector3& scale, Shear& shear) const;

    // matrix := R(angle) * matrix.
    void preRotateX(float angle);
    void preRotateY(float angle);
    void preRotateZ(float angle);

    // Gram-Schmidt of the rows in the order 0, 1, 2, normalised.
    ScaleShearSplit splitScaleShear() const;
    // Every row normalised on its own.
    ScaleSplit splitScale() const;
    // Rows 1 and 2 made orthogonal to the earlier rows without normalising (rows of unit length).
    ShearSplit splitShear() const;
};

inline constexpr Matrix3 Matrix3::zero{{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
inline constexpr Matrix3 Matrix3::identity{};

// On a mirroring matrix the first scale (and the xy and xz shears) are negated together with
// row 0 of the rotation, so that the rotation stays proper.
struct ScaleShearSplit {
    Vector3 scale;
    Shear shear;
    Matrix3 rotation;
};

struct ScaleSplit {
    Vector3 scale;
    Matrix3 rotation;
};

struct ShearSplit {
    Shear shear;
    Matrix3 orthogonal;
};

// The row vector v times the matrix.
inline Vector3 operator*(const Vector3& v, const Matrix3& a) {
    return {v.x * a.m[0][0] + v.y * a.m[1][0] + v.z * a.m[2][0],
            v.x * a.m[0][1] + v.y * a.m[1][1] + v.z * a.m[2][1],
            v.x * a.m[0][2] + v.y * a.m[1][2] + v.z * a.m[2][2]};
}
