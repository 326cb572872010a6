/*
 * Answers ray picks and sphere queries for a mesh and its children. Each query is carried into
 * mesh space by the inverse world transform and run on the geometry there, and the base class
 * handles the children. A pick returns its result, while a sphere query delivers what it finds
 * through the query's collector.
 */
#include "render/IGEO.h"
#include "render/GeoSrv.h"
#include "scene/Mesh.h"
#include "scene/SphereQuery.h"

#include <algorithm>
#include <vector>

namespace Node {

namespace {

Vector3 transformPoint(const Vector3& p, const ::Transform& t) { return p * t.matrix + t.translation; }

// How far the matrix stretches a vector at most along an axis of a scaled rotation: the longest
// of its rows and columns.
float largestStretch(const Matrix3& m) {
    float longest = 0;
    for (int i = 0; i < 3; ++i) {
        longest = std::max(longest, m.row(i).length());
        longest = std::max(longest, Vector3{m.m[0][i], m.m[1][i], m.m[2][i]}.length());
    }
    return longest;
}

}  // namespace

float Mesh::rayPick(const Vector3& from, const Vector3& to) {
    // 2 is the value for no hit. A mesh that is not pickable hides its children from the ray as
    // well.
    if (!(flags_ & FlagPickable)) return 2.0f;
    float own = 2.0f;
    if (geometry_ && geometry_->geometry) {
        const ::Transform toMesh = getTransform(SpaceWorld).inverse();
        // Both end points are moved instead of a direction and a length, so a fraction along the
        // segment means the same in either space and can be compared with the children's.
        const Vector3 a = transformPoint(from, toMesh), b = transformPoint(to, toMesh);
        own = float(geometry_->geometry->rayCast(GeoPoint{a.x, a.y, a.z}, GeoPoint{b.x, b.y, b.z}));
    }
    const float children = Transform::rayPick(from, to);
    // On a tie this node wins over its children.
    if (own < 2.0f && own <= children) {
        pickSelf();
        return own;
    }
    return children;
}

bool Mesh::querySphere(SphereQuery& query) {
    if (!(flags_ & FlagQueryable)) return false;
    if (geometry_ && geometry_->geometry) {
        IGEO& geometry = *geometry_->geometry;
        const ::Transform& world = getTransform(SpaceWorld);
        const ::Transform toMesh = world.inverse();
        const Vector3 centre = transformPoint(query.centre, toMesh);
        // Takes the worst axis, so the mesh-space sphere is never too small: a mesh shrunk to half
        // along x has an inverse that stretches by 2, and a radius of 3 becomes 6.
        const float radius = query.radius * largestStretch(toMesh.matrix);
        const AgmHeader& header = geometry.header();
        const Vector3 apart = centre - header.centre;
        const float reach = radius + header.radius;
        // Comparing squares avoids a root; spheres that just touch still count.
        if (apart.dot(apart) <= reach * reach) {
            std::vector<GeoPlane> planes;
            planes.reserve(query.planes.size());
            for (const GeoPlane& plane : query.planes) planes.push_back(planeInMesh(plane, world));
            geometry.queryTriangles(centre, radius, planes, {}, {}, query.collector, false);
        }
    }
    Transform::querySphere(query);
    // False even after triangles were collected, so the result says nothing about hits.
    return false;
}

}  // namespace Node
