#pragma once

#include "core/base/Extents.h"
#include "physics/GeomShape.h"

// An oriented box: car bodies and physical objects.
class GeomBox : public GeomConvex {
    BASE_OBJECT(GeomBox)
public:
    // Half-extents and the box's frame relative to the shape's transform.
    Extents extents;

    Base::RCRef<Base::Object> clone() const override { return new GeomBox(*this); }
    void computeAABB(const Transform& frame, Vector3& min, Vector3& max) const override;
    int32_t getType() const override { return GeomTypeBox; }
    Vector3 support(const Vector3& dir) const override;
    Transform worldTransform(const Transform& frame) const override;
};
