#pragma once

#include "core/base/Vector3.h"

// What the collision layer needs of a level's mesh: its stored bounding box and its segment
// cast. The renderer's loaded geometry provides it.
class LevelGeometry {
public:
    // The value rayCast returns when the segment hits nothing.
    static constexpr float noHit = 2.0f;

    virtual ~LevelGeometry() = default;

    // Centre and full size of the mesh's stored bounding box, in mesh space.
    virtual void getBounds(Vector3& centre, Vector3& size) const = 0;
    // Fraction along from -> to (mesh space) of the nearest triangle hit, or noHit.
    virtual float rayCast(const Vector3& from, const Vector3& to) const = 0;
};
