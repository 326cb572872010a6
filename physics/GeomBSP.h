#pragma once

#include "physics/GeomShape.h"
#include "physics/LevelGeometry.h"

// The triangle mesh of a level scene; static, collided against through its query tree.
class GeomBSP : public GeomShape {
    BASE_OBJECT(GeomBSP)
public:
    // Not counted: the mesh node's geometry resource keeps it alive.
    LevelGeometry* geometry = nullptr;

    Base::RCRef<Base::Object> clone() const override { return new GeomBSP(*this); }
    // The stored bounding box in the world, 0.1 larger on every side; a point at the origin
    // without geometry.
    void computeAABB(const Transform& frame, Vector3& min, Vector3& max) const override;
    int32_t getType() const override { return GeomTypeBSP; }
};
