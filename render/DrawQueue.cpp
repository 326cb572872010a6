/*
 * Collects the triangles of one mesh that a clip volume reaches and draws them in sorted groups.
 * addMesh moves the mesh into the volume's frame and walks its tree; testNode filters each node's
 * triangles and insert files the survivors by key. Once the walk ends, each group gets its index
 * and vertex ranges, which draw uses to fill one buffer. Each addMesh replaces the previous
 * result, and the geometry must stay alive until draw, which still reads it.
 */
#include "render/DrawQueue.h"

#include "render/GeoClipVol.h"
#include "render/GeoSrv.h"
#include "render/IGEO.h"
#include "render/IRender.h"

#include <algorithm>
#include <limits>
#include <span>

void DrawQueue::addMesh(IGEO& geometry, const Transform& meshToWorld, const GeoClipVol& volume,
                        const Vector3& eye, int32_t cullMode) {
    geometry_ = &geometry;
    volume_ = &volume;
    const Transform frameInverse = volume.getFrame().inverse();
    meshToFrame_ = frameInverse * meshToWorld;
    // Normals need the inverse transpose to stay perpendicular to their planes when the mesh is
    // scaled unevenly.
    normalToFrame_ = meshToFrame_.matrix.inverse().transposed();
    eye_ = eye * frameInverse.matrix + frameInverse.translation;
    cullMode_ = cullMode;
    groups_.clear();
    geometry.walkTree([this](const GeoPlane& plane, int32_t node) { return testNode(plane, node); },
                      true);
    triangleCount_ = 0;
    for (Group& group : groups_) {
        group.triangleCount = int32_t(group.triangles.size());
        // Starts are running sums: groups of 5 and 3 triangles start at 0 and 5, for 8 in total.
        group.firstTriangle = triangleCount_;
        triangleCount_ += group.triangleCount;
        int32_t lowest = std::numeric_limits<int32_t>::max(), end = 0;
        for (int32_t part : group.parts) {
            const GeoPart& record = geometry.part(part);
            lowest = std::min(lowest, record.baseVertex);
            end = std::max(end, record.baseVertex + record.vertexCount);
        }
        // The range spans from the lowest to the highest vertex, gaps included. Parts at 100 with
        // 50 vertices and 300 with 20 give 100 and a count of 220.
        group.lowestVertex = lowest;
        group.vertexCount = end - lowest;
    }
}

// A node the volume does not reach sends the walk to the side the volume lies on; one it reaches
// offers its triangles and lets the walk go on to both sides.
uint32_t DrawQueue::testNode(const GeoPlane& plane, int32_t node) {
    GeoPlaneQuery query;
    query.normal = plane.normal * normalToFrame_;
    query.lengthSquared = query.normal.dot(query.normal);
    // The value is plane.d minus the frame origin's position along the normal. With normal
    // (0,0,1), d 2 and the origin at mesh height 5, it is -3, so a negative value means the
    // non-negative side.
    query.value = query.normal.dot(meshToFrame_.translation) + plane.d;
    if (!volume_->touchesPlane(query))
        return query.value < 0 ? IGEO::visitNonNegative : IGEO::visitNegative;
    nodeTriangles_.clear();
    geometry_->nodeTriangles(node, nodeTriangles_);
    for (int32_t triangle : nodeTriangles_) {
        std::array<int32_t, 3> corners;
        const int32_t part = geometry_->triangle(triangle, corners);
        if (part < 0) continue;
        const uint32_t flags = geometry_->part(part).flags;
        if (!(flags & GeoPartFlags::drawn)) continue;
        GeoTriangleQuery inFrame;
        for (size_t k = 0; k < 3; ++k)
            inFrame[k] = geometry_->position(corners[k]) * meshToFrame_.matrix +
                         meshToFrame_.translation;
        if ((flags & GeoPartFlags::singleSided) && cullMode_ != GeoSrv::cullNone) {
            const Vector3& a = inFrame[0];
            const float facing = (inFrame[1] - a).cross(inFrame[2] - a).dot(eye_ - a);
            // The negated comparisons also drop a facing of 0, so edge-on and zero-area triangles
            // are culled in either mode.
            if (cullMode_ == GeoSrv::cullCounterClockwise ? !(facing > 0) : !(facing < 0))
                continue;
        }
        if (volume_->touchesTriangle(inFrame)) insert(triangle, part);
    }
    return IGEO::visitNonNegative | IGEO::visitNegative;
}

void DrawQueue::insert(int32_t triangle, int32_t part) {
    const GeoPart& record = geometry_->part(part);
    const Key key{record.material, record.flags, record.stream};
    auto found = std::lower_bound(groups_.begin(), groups_.end(), key,
                                  [](const Group& group, const Key& k) { return group.key < k; });
    // lower_bound gives the place where a missing key belongs, so inserting there keeps groups_
    // sorted for later searches.
    if (found == groups_.end() || found->key != key) found = groups_.insert(found, Group{key, {}, {}});
    found->parts.insert(part);
    found->triangles.push_back(triangle);
}

void DrawQueue::draw(GeoSrv& service, IRender& render, const Matrix4& world) {
    if (triangleCount_ == 0) return;
    const GeoIndexBuffer buffer = service.dynamicIndexBuffer(3 * triangleCount_);
    uint16_t* indices = service.lockIndexBuffer(buffer);
    // If the lock yields no memory, the whole pass is skipped before the transform is set.
    if (!indices) return;
    const std::span<uint16_t> all(indices, 3 * size_t(triangleCount_));
    for (const Group& group : groups_)
        geometry_->trianglesToIndices(group.key.stream, group.lowestVertex, group.triangles,
                                      all.subspan(3 * size_t(group.firstTriangle),
                                                  3 * size_t(group.triangleCount)));
    // All groups are written before the unlock and drawn after it. The same lowestVertex goes to
    // both calls, so indices and draw ranges share one base.
    service.unlockIndexBuffer(buffer);
    render.setTransform(0, world);
    for (const Group& group : groups_)
        geometry_->drawRange(buffer, group.key.material, group.key.flags, group.lowestVertex,
                             group.vertexCount, group.key.stream, group.firstTriangle,
                             group.triangleCount);
}
