/*
 * Multiplies 4x4 matrices and builds a view matrix by projecting the world onto three
 * perpendicular axes derived from the viewing direction and up.
 */
#include "core/base/Matrix4.h"

Matrix4 Matrix4::operator*(const Matrix4& other) const {
    Matrix4 result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            result.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] +
                             m[i][2] * other.m[2][j] + m[i][3] * other.m[3][j];
    return result;
}

Matrix4 lookAtMatrix(const Vector3& eye, const Vector3& direction, const Vector3& up) {
    Vector3 d = direction.normalized();
    // Removes the part of up along d: with d (0,0,1), up (0,1,1) becomes (0,1,0). Up must not be
    // parallel to direction.
    Vector3 u = (up - d * up.dot(d)).normalized();
    Vector3 r = u.cross(d);

    // The view axes are the columns, so a world point lands in view space.
    return {{{r.x, u.x, d.x, 0},
             {r.y, u.y, d.y, 0},
             {r.z, u.z, d.z, 0},
             {-eye.dot(r), -eye.dot(u), -eye.dot(d), 1}}};
}
