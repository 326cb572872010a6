#pragma once

#include "physics/BspCollider.h"

// A box against the triangles of a level mesh: the separating-axis test over the box's three
// faces, the nine crossings of its axes with the triangle's edges and the triangle's plane; an
// edge crossing must be 5 % better than the best axis before it. A face axis clips the incident
// feature (the triangle, or the box face most opposed to the triangle) to the reference face and
// keeps its points that are in; when the chosen kind of axis gives no point, the other is tried.
class BoxBspCollider : public BspCollider {
protected:
    void setup(const GeomConvex& convex) override;
    Vector3 reach() const override { return {half_[0], half_[1], half_[2]}; }
    bool straddles(const NodePlane& plane) const override;
    bool collideTriangle(const NodePlane& plane, const Vector3 vertices[3],
                         GeomContact& contact) override;

private:
    struct Axis {
        float depth = 1e10f;
        int32_t code = 0;  // 0x100 + k box face k, 0xF00 + 16 e + k box axis k by edge e, 0x200
        Vector3 normal;    // unit, from the triangle towards the box
    };

    // Half the box's extent along l, times l's length.
    float radiusAlong(const Vector3& l) const;
    bool findAxes(const NodePlane& plane, const Vector3 v[3]);
    bool contactOn(const Axis& axis, const NodePlane& plane, const Vector3 v[3],
                   GeomContact& contact) const;
    bool edgeContact(const Axis& axis, const Vector3 v[3], GeomContact& contact) const;
    bool boxFaceContact(const Axis& axis, const Vector3 v[3], GeomContact& contact) const;
    bool triangleFaceContact(const Axis& axis, const NodePlane& plane, const Vector3 v[3],
                             GeomContact& contact) const;

    float half_[3] = {};
    Axis best_;      // chosen as the axes come, edges only when 5 % better
    Axis bestFace_;  // of the box faces and the triangle's plane
    Axis bestEdge_;  // code 0 when every crossing is degenerate
};
