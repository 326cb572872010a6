#pragma once

#include "core/base/ClassInfo.h"
#include "core/base/Name.h"
#include "core/base/Object.h"
#include "core/base/Transform.h"
#include "core/base/Vector3.h"

#include <cstdint>

class PhysBody;
struct BroadPhaseProxy;

// Shape types, which index the collider table of the collision scene; the lower type of a pair
// is always its first shape.
enum GeomShapeType : int32_t {
    GeomTypeSphere = 0,
    GeomTypeBox = 1,
    GeomTypeTrimSphere = 2,
    GeomTypeBSP = 3,
    GeomTypeCount = 4,
};

// A point taken through a transform (row-vector convention).
inline Vector3 transformPoint(const Transform& t, const Vector3& p) {
    return p * t.matrix + t.translation;
}

// Everything that can collide. Owners set the fields directly and clear flags afterwards (or call
// setTransform), so that the next scene update recomputes the bounds and moves the proxy.
class GeomShape : public Base::Object {
    BASE_OBJECT(GeomShape)
public:
    enum Flags : uint32_t {
        BoundsCurrent = 1,  // aabbMin and aabbMax are current
        ProxyCurrent = 2,   // the broad-phase proxy holds the current bounds
    };

    Transform transform;
    Vector3 aabbMin, aabbMax;
    PhysBody* body = nullptr;  // not counted; null for static shapes
    uint32_t flags = 0;
    BroadPhaseProxy* proxy = nullptr;  // owned by the scene the shape is in

    void setTransform(const Transform& t);
    // The world bounds, computed when they are not current.
    void getAABB(Vector3& min, Vector3& max);

    virtual void computeAABB(const Transform& frame, Vector3& min, Vector3& max) const = 0;
    virtual int32_t getType() const = 0;
};

// A convex shape answers support queries in its own frame (after worldTransform).
class GeomConvex : public GeomShape {
    BASE_OBJECT(GeomConvex)
public:
    Base::Name material;  // the first material of every contact the shape reports

    // The bounds from six support queries along the world axes.
    void computeAABB(const Transform& frame, Vector3& min, Vector3& max) const override;

    // The farthest point of the shape in direction dir, in the shape's frame.
    virtual Vector3 support(const Vector3& dir) const = 0;
    // The shape's own frame in the world, given its owner's frame.
    virtual Transform worldTransform(const Transform& frame) const = 0;
};
