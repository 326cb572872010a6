#pragma once

#include "core/base/RCObject.h"
#include "core/base/Transform.h"
#include "core/base/Vector3.h"

#include <array>

// A plane as a volume is asked about it: the normal in the volume's frame (not normalised), its
// squared length, and the plane's value at the volume's origin with its sign reversed.
struct GeoPlaneQuery {
    Vector3 normal;
    float lengthSquared = 0;
    float value = 0;
};

// A triangle's corners relative to the volume's origin, in its frame.
using GeoTriangleQuery = std::array<Vector3, 3>;

// The region an extra light or shadow pass acts in. The answers are conservative: a volume may
// claim to touch what it misses, never the other way round.
class GeoClipVol : public Base::RCObject {
public:
    virtual bool touchesPlane(const GeoPlaneQuery& plane) const = 0;
    virtual bool touchesTriangle(const GeoTriangleQuery& triangle) const = 0;
    virtual bool touchesSphere(const Vector3& centre, float radius) const = 0;
    virtual Transform getFrame() const = 0;
};

// The range of a point light.
class GeoClipSphere : public GeoClipVol {
public:
    bool touchesPlane(const GeoPlaneQuery& plane) const override;
    // True as well, whatever the distance, when the centre projects inside the face.
    bool touchesTriangle(const GeoTriangleQuery& triangle) const override;
    bool touchesSphere(const Vector3& centre, float radius) const override;
    Transform getFrame() const override;

    float radius = 0;
    Vector3 centre;  // in the world
};

// The reach of a shadow along the light: the points within the radius of a segment of twice the
// half length along the frame's third row, about the frame's translation.
class GeoClipCapsule : public GeoClipVol {
public:
    // axis: a unit vector; the half length becomes 10.
    void set(const Vector3& axis, const Vector3& centre, float radius);

    bool touchesPlane(const GeoPlaneQuery& plane) const override;
    // Tries the directions from the segment to each corner and to each edge's line; the face
    // normal is not among them, so a face passing near may be taken as touching.
    bool touchesTriangle(const GeoTriangleQuery& triangle) const override;
    bool touchesSphere(const Vector3& centre, float radius) const override;
    Transform getFrame() const override { return frame; }

    float radius = 0;
    float halfLength = 0;
    Transform frame;
};
