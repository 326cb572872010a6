#pragma once

#include "core/base/Transform.h"
#include "physics/GeomCollider.h"
#include "physics/GeomContact.h"

#include <cstdint>
#include <vector>

class GeomBSP;
class GeomConvex;

// A node's plane of the level mesh's tree, in the convex shape's frame: normal . p = d, the
// normal not of unit length. The node's triangles lie in it.
struct NodePlane {
    Vector3 normal;
    float normalLength2 = 0;
    float d = 0;
};

// A convex shape against a level mesh: the mesh's tree of split planes is walked in the convex
// shape's frame, pruning every node whose plane the shape does not straddle, and each triangle of
// a straddled node is tested once; every touching triangle makes one contact, named after its
// part's material. The contacts are reported when the walk is over, so that whoever hears them
// may query the mesh again.
class BspCollider : public GeomCollider {
public:
    // convex is the box or tyre, mesh the level mesh. Returns the number of contacts; 0 for a
    // mesh without geometry or without a tree.
    int32_t collide(GeomShape* convex, GeomShape* mesh, GeomContactCallback callback,
                    void* user) override;

protected:
    virtual void setup(const GeomConvex& convex) = 0;
    // Half sizes of a box about the shape's origin, in its frame, that holds all of the shape a
    // triangle can touch.
    virtual Vector3 reach() const = 0;
    // Whether the shape reaches both sides of the plane.
    virtual bool straddles(const NodePlane& plane) const = 0;
    // Fills the contact (normal from the triangle towards the shape, points, depths) in the
    // shape's frame; false when they do not touch.
    virtual bool collideTriangle(const NodePlane& plane, const Vector3 vertices[3],
                                 GeomContact& contact) = 0;

private:
    static uint32_t visit(void* collider, const Vector3& normal, float d, int32_t node);
    uint32_t visitNode(const Vector3& normal, float d, int32_t node);

    // Working state of the current call.
    GeomConvex* convex_ = nullptr;
    GeomBSP* mesh_ = nullptr;
    Transform convexFrame_;   // the convex shape's frame in the world
    Transform meshToConvex_;  // mesh space to the convex shape's frame
    Transform convexToMesh_;
    Vector3 boundsMin_, boundsMax_;   // the shape's bounds in mesh space
    std::vector<int32_t> triangles_;  // of the node being visited
    std::vector<GeomContact> found_;  // reported after the walk
};
