#include "physics/BspCollider.h"

#include "physics/GeomBSP.h"

#include <algorithm>

namespace {

bool outside(const Vector3 corners[3], const Vector3& min, const Vector3& max) {
    const Vector3 &a = corners[0], &b = corners[1], &c = corners[2];
    return std::max({a.x, b.x, c.x}) < min.x || std::min({a.x, b.x, c.x}) > max.x ||
           std::max({a.y, b.y, c.y}) < min.y || std::min({a.y, b.y, c.y}) > max.y ||
           std::max({a.z, b.z, c.z}) < min.z || std::min({a.z, b.z, c.z}) > max.z;
}

}  // namespace

int32_t BspCollider::collide(GeomShape* convex, GeomShape* mesh, GeomContactCallback callback,
                             void* user) {
    mesh_ = static_cast<GeomBSP*>(mesh);
    if (!mesh_->geometry) return 0;
    convex_ = static_cast<GeomConvex*>(convex);
    convexFrame_ = convex_->worldTransform(convex_->transform);
    meshToConvex_ = convexFrame_.inverse() * mesh_->transform;
    convexToMesh_ = meshToConvex_.inverse();
    setup(*convex_);
    // The shape's reach in mesh space: triangles beside it are passed over before they are
    // taken into its frame.
    const Vector3 half = reach() * convexToMesh_.matrix.absolute();
    boundsMin_ = convexToMesh_.translation - half;
    boundsMax_ = convexToMesh_.translation + half;
    found_.clear();
    mesh_->geometry->walkTree(&BspCollider::visit, this, true);
    for (const GeomContact& contact : found_) callback(user, convex, mesh, contact);
    return int32_t(found_.size());
}

uint32_t BspCollider::visit(void* collider, const Vector3& normal, float d, int32_t node) {
    return static_cast<BspCollider*>(collider)->visitNode(normal, d, node);
}

uint32_t BspCollider::visitNode(const Vector3& normal, float d, int32_t node) {
    // The plane n . p = d of mesh space, taken through p = q * R + t for q in the convex frame.
    const Matrix3& r = convexToMesh_.matrix;
    NodePlane plane;
    plane.normal = {r.row(0).dot(normal), r.row(1).dot(normal), r.row(2).dot(normal)};
    plane.normalLength2 = plane.normal.dot(plane.normal);
    plane.d = d - normal.dot(convexToMesh_.translation);
    if (!straddles(plane))
        // Only the side that holds the shape's origin.
        return plane.d < 0 ? LevelGeometry::visitNonNegative : LevelGeometry::visitNegative;
    constexpr uint32_t bothSides = LevelGeometry::visitNonNegative | LevelGeometry::visitNegative;
    LevelGeometry& geometry = *mesh_->geometry;
    if (!geometry.nodeTrianglesMeet(node, boundsMin_, boundsMax_)) return bothSides;

    triangles_.clear();
    geometry.nodeTriangles(node, triangles_);
    for (int32_t triangle : triangles_) {
        Vector3 corners[3];
        int32_t part = geometry.triangleCorners(triangle, corners);
        // A node lists every triangle of its plane in its cell, most of them far off.
        if (outside(corners, boundsMin_, boundsMax_)) continue;
        Vector3 vertices[3];
        for (int k = 0; k < 3; ++k) vertices[k] = transformPoint(meshToConvex_, corners[k]);
        GeomContact contact;
        if (!collideTriangle(plane, vertices, contact)) continue;
        contact.materialA = convex_->material;
        contact.materialB = Base::Name(geometry.partMaterialName(part));
        contact.normal = convexFrame_.transformNormal(contact.normal);
        for (int32_t p = 0; p < contact.count; ++p)
            contact.points[p] = transformPoint(convexFrame_, contact.points[p]);
        found_.push_back(contact);
    }
    return bothSides;
}
