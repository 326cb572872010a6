#pragma once

#include "core/base/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

// What the collision layer needs of a level's mesh: its stored bounding box, its segment cast,
// and the walk over the tree of split planes that indexes its triangles. The renderer's loaded
// geometry provides it.
class LevelGeometry {
public:
    // The value rayCast returns when the segment hits nothing.
    static constexpr float noHit = 2.0f;

    // Answers of a tree visitor: which children of the node to walk.
    static constexpr uint32_t visitNonNegative = 1;
    static constexpr uint32_t visitNegative = 2;

    // Called for each node walked, with the node's plane normal . p = d (normal not of unit
    // length; the node's triangles lie in it). Answers visit bits.
    using TreeVisitor = uint32_t (*)(void* context, const Vector3& normal, float d, int32_t node);

    virtual ~LevelGeometry() = default;

    // Centre and full size of the mesh's stored bounding box, in mesh space.
    virtual void getBounds(Vector3& centre, Vector3& size) const = 0;
    // Fraction along from -> to (mesh space) of the nearest triangle hit, or noHit.
    virtual float rayCast(const Vector3& from, const Vector3& to) const = 0;

    // Walks the tree from its root, the non-negative child completely before the other;
    // newQuery starts a new query first, so that nodeTriangles hands out each triangle once.
    // False, with nothing walked, for a mesh without a tree.
    virtual bool walkTree(TreeVisitor visitor, void* context, bool newQuery) = 0;
    // Appends the node's triangles not yet handed out in this query; returns how many.
    virtual int32_t nodeTriangles(int32_t node, std::vector<int32_t>& out) = 0;
    // Whether the box about the node's triangles meets the box from low to high (mesh space);
    // false for a node without triangles.
    virtual bool nodeTrianglesMeet(int32_t node, const Vector3& low, const Vector3& high) const = 0;
    // The positions of a triangle's three corners; returns the part that holds it, -1 none.
    virtual int32_t triangleCorners(int32_t triangle, Vector3 corners[3]) const = 0;
    // The name of the material of a part: the surface name of its triangles; empty when the
    // part or its material names none.
    virtual const std::string& partMaterialName(int32_t part) const = 0;
};
