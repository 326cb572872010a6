#pragma once

#include "core/base/Matrix3.h"
#include "core/base/Matrix4.h"
#include "core/base/Pose.h"
#include "core/base/Vector3.h"

#include <cstdint>

// An affine transform: a 3x3 matrix and a translation, with a flag word that says what the
// matrix may hold, so that the cheap paths are taken only where they are exact.
struct Transform {
    enum Flags : uint32_t {
        Rotated = 0x01,
        Scaled = 0x02,
        // The scale that turns into shear under a rotated child.
        ScaledUnevenly = 0x04,
        Sheared = 0x08,
        Translated = 0x10,
        All = 0x1F,
    };

    Matrix3 matrix;
    Vector3 translation;
    uint32_t flags = 0;

    static const Transform identity;

    static Transform fromMatrix4(const Matrix4& m);
    // The pose's rotation and position, flagged rotated and translated.
    static Transform fromPose(const Pose& pose);
    Matrix4 toMatrix4() const;

    // This transform taken as the parent of child: child is applied first, then this.
    Transform operator*(const Transform& child) const;

    // Rotation about y by angle, keeping the translation.
    void setRotationY(float angle);

    Transform inverse() const;
    Vector3 inverseTranslation() const;
    // A direction (a surface normal when the matrix scales or shears) taken through the matrix.
    Vector3 transformNormal(const Vector3& direction) const;

    // The matrix with scale and shear removed.
    Matrix3 rotationPart() const;
    Pose toPose() const;
    // Takes scale and shear out of the matrix in place, leaving the rotation.
    void decompose(Vector3& scale, Shear& shear);

    bool isRigid() const { return (flags & ~(Rotated | Translated)) == 0; }
    bool hasScale() const { return (flags & (Scaled | ScaledUnevenly)) != 0; }
    bool hasShear() const { return (flags & Sheared) != 0; }
};

inline constexpr Transform Transform::identity{};
