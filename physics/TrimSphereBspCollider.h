#pragma once

#include "physics/BspCollider.h"

// A tyre against the triangles of a level mesh, taken as its whole sphere: one point, the
// sphere's deepest, along the line from the nearest point of the triangle to the centre. Whether
// that point is tread or flank is the wheel's concern.
class TrimSphereBspCollider : public BspCollider {
protected:
    void setup(const GeomConvex& convex) override;
    // The whole sphere: the cut flanks touch as the sphere would.
    Vector3 reach() const override { return {radius_, radius_, radius_}; }
    bool straddles(const NodePlane& plane) const override;
    bool collideTriangle(const NodePlane& plane, const Vector3 vertices[3],
                         GeomContact& contact) override;

private:
    float radius_ = 0;
};
