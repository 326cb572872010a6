/*
 * Caches a shape's world bounds until its flags are cleared, and derives a convex shape's bounds
 * from its support points.
 */
#include "physics/GeomShape.h"

BASE_REGISTER_CLASS(GeomShape, "GeomShape", void)
BASE_REGISTER_CLASS(GeomConvex, "GeomConvex", GeomShape)

void GeomShape::setTransform(const Transform& t) {
    transform = t;
    flags = 0;
}

void GeomShape::getAABB(Vector3& min, Vector3& max) {
    if (!(flags & BoundsCurrent)) {
        computeAABB(transform, aabbMin, aabbMax);
        flags |= BoundsCurrent;
    }
    min = aabbMin;
    max = aabbMax;
}

void GeomConvex::computeAABB(const Transform& frame, Vector3& min, Vector3& max) const {
    Transform world = worldTransform(frame);
    float low[3], high[3];
    for (int k = 0; k < 3; ++k) {
        // The world axis k expressed in the shape's frame.
        Vector3 column{world.matrix.m[0][k], world.matrix.m[1][k], world.matrix.m[2][k]};
        // A point's world coordinate k is its dot product with column, so the farthest point
        // against column gives the minimum. Translation shifts both ends alike and is added
        // afterwards.
        low[k] = support(-column).dot(column);
        high[k] = support(column).dot(column);
    }
    min = Vector3{low[0], low[1], low[2]} + world.translation;
    max = Vector3{high[0], high[1], high[2]} + world.translation;
}
