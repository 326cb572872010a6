#pragma once

#include "physics/GeomShape.h"

// The tyre: a sphere cut by two planes perpendicular to its axle (the local z axis).
class GeomTrimSphere : public GeomConvex {
    BASE_OBJECT(GeomTrimSphere)
public:
    Transform frame;  // relative to the shape's transform; its third row is the axle
    Base::Name sideMaterial;

    Base::RCRef<Base::Object> clone() const override { return new GeomTrimSphere(*this); }
    int32_t getType() const override { return GeomTypeTrimSphere; }
    Vector3 support(const Vector3& dir) const override;
    Transform worldTransform(const Transform& frame) const override;

    // Sets the radius and the distance of each cut from the centre. A tyre wider than its
    // diameter has no rim circle and is refused with Base::Errors::Simple.
    void setDimensions(float radius, float halfWidth);
    // Turns the local frame so that its axle points along axis.
    void setAxis(const Vector3& axis);

    float radius() const { return radius_; }
    float halfWidth() const { return halfWidth_; }
    float rimRadius() const { return rimRadius_; }

private:
    float radius_ = 0;
    float halfWidth_ = 0;
    float rimRadius_ = 0;  // radius of the flat circles of the cuts
};
