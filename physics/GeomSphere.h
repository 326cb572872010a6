#pragma once

#include "physics/GeomShape.h"

// A sphere; it takes part in no collider, only in bounds and support queries.
class GeomSphere : public GeomConvex {
    BASE_OBJECT(GeomSphere)
public:
    Vector3 centre;  // in the shape's frame
    float radius = 0;

    Base::RCRef<Base::Object> clone() const override { return new GeomSphere(*this); }
    void computeAABB(const Transform& frame, Vector3& min, Vector3& max) const override;
    int32_t getType() const override { return GeomTypeSphere; }
    Vector3 support(const Vector3& dir) const override;
    Transform worldTransform(const Transform& frame) const override;
};
