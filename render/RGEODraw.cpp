/*
 * Draws the mesh through the service, either whole or as one range the caller picks. A full draw
 * binds the index buffer once, goes through the parts in order, culling, skinning and drawing them
 * one at a time, then walks the draw tree for parts that need sorting by the eye. Skinning takes
 * its input from the copies held in memory and writes the result to the service's vertex buffer,
 * so a new pose starts from the loaded vertices and not from the last pose.
 */
#include "core/base/Errors.h"
#include "render/IGEO_SERVICE.h"
#include "render/RGEO.h"

#include <cstring>

namespace {

// Points are row vectors: the translation is row 3 of the matrix, and the fourth column is not
// read.
Vector3 transformPoint(const Vector3& p, const Matrix4& m) {
    return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
            p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
            p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

// Leaves out the translation row, since moving a joint must not change a normal.
Vector3 transformDirection(const Vector3& v, const Matrix4& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Vector3 loadVector3(const uint8_t* bytes) {
    return {Agm::loadFloat(bytes), Agm::loadFloat(bytes + 4), Agm::loadFloat(bytes + 8)};
}

void storeVector3(uint8_t* bytes, const Vector3& v) {
    const float values[3] = {v.x, v.y, v.z};
    std::memcpy(bytes, values, sizeof values);
}

// The kept side is the positive one, the opposite of clip in the queries. With radius 2, a centre
// at distance -1.5 stays and one at -2.5 is culled. Without planes nothing is culled.
bool behindAPlane(const GeoPart& part, std::span<const GeoPlane> planes) {
    for (const GeoPlane& plane : planes)
        if (plane.distance(part.centre) < -part.radius) return true;
    return false;
}

}  // namespace

void RGEO::drawParts(std::span<const GeoPlane> planes, std::span<const Matrix4> palette,
                     const Vector3& eye) {
    service_->setIndexBuffer(indexBuffer_);
    for (size_t p = 0; p < parts_.size(); ++p) {
        const GeoPart& part = parts_[p];
        if (!(part.flags & GeoPartFlags::drawn) || (part.flags & GeoPartFlags::drawTree)) continue;
        // The test uses the part's stored sphere, before any skinning, so a pose that leaves the
        // sphere does not affect it.
        if (behindAPlane(part, planes)) continue;
        if (!palette.empty()) skin(part, palette);
        service_->setVertexBuffer(streams_[size_t(part.stream)].handle);
        service_->setMaterial(part.material, materials_[size_t(part.material)]);
        service_->draw(part, part.baseVertex, part.vertexCount, part.firstTriangle,
                       part.triangleCount);
    }
    // Relies on the index buffer bound above. Parts flagged for the tree are neither culled nor
    // skinned here.
    if (!drawTree_.empty()) drawTree(eye);
}

// Back to front is the caller's order for blending: at each node the eye's side comes first,
// then the node's own range, then the other side.
void RGEO::drawTree(const Vector3& eye) {
    constexpr int32_t drawRangeBit = 1;
    // No part has index -1, so the first range drawn sets its stream and material whatever the
    // loop over the parts left bound.
    currentPart_ = -1;
    pending_.assign(1, 0);
    while (!pending_.empty()) {
        // An entry is a node index shifted left by one, with the low bit telling whether to draw
        // its range or visit it: for node 5, 10 visits and 11 draws.
        const int32_t entry = pending_.back();
        pending_.pop_back();
        const DrawTreeNode& node = drawTree_[size_t(entry >> 1)];
        if (entry & drawRangeBit) {
            // An empty range has no first triangle from which to look up a part.
            if (node.triangleCount == 0) continue;
            const int32_t part = triangleParts_[size_t(node.firstTriangle)];
            usePart(part);
            const GeoPart& record = parts_[size_t(part)];
            service_->draw(record, record.baseVertex, record.vertexCount, node.firstTriangle,
                           node.triangleCount);
            continue;
        }
        const bool eyeNonNegative = node.plane.distance(eye) >= 0;
        const int32_t nearChild = eyeNonNegative ? node.positive : node.negative;
        const int32_t farChild = eyeNonNegative ? node.negative : node.positive;
        // The stack returns the last entry first, so the pushes run in reverse of the drawing
        // order.
        if (farChild >= 0) pending_.push_back(farChild << 1);
        pending_.push_back(entry | drawRangeBit);
        if (nearChild >= 0) pending_.push_back(nearChild << 1);
    }
}

// The stream and material are set again only when the part changes.
void RGEO::usePart(int32_t part) {
    if (part == currentPart_) return;
    currentPart_ = part;
    const GeoPart& record = parts_[size_t(part)];
    service_->setVertexBuffer(streams_[size_t(record.stream)].handle);
    service_->setMaterial(record.material, materials_[size_t(record.material)]);
}

void RGEO::drawRange(GeoIndexBuffer indices, int32_t material, uint32_t flags,
                     int32_t baseVertex, int32_t vertexCount, int32_t stream,
                     int32_t firstTriangle, int32_t triangleCount) {
    // A temporary record, because the service draws from a part; fields not set here keep their
    // defaults.
    GeoPart part;
    part.flags = flags;
    part.material = material;
    part.stream = stream;
    part.baseVertex = baseVertex;
    part.vertexCount = vertexCount;
    part.firstTriangle = firstTriangle;
    part.triangleCount = triangleCount;
    service_->setIndexBuffer(indices);
    service_->setVertexBuffer(streamHandle(stream));
    service_->setMaterial(material, this->material(material));
    service_->draw(part, baseVertex, vertexCount, firstTriangle, triangleCount);
}

void RGEO::trianglesToIndices(int32_t stream, int32_t base, std::span<const int32_t> triangles,
                              std::span<uint16_t> out) const {
    if (out.size() < 3 * triangles.size())
        throw Base::Errors::Simple(Base::formatString(
            "%zu indices cannot hold %zu triangles", out.size(), triangles.size()));
    // Corners are global vertex numbers, the output counts from base within the stream. With
    // firstVertex 1000 and base 200, corner 1234 becomes 34. Corners must lie less than 65536
    // above this start to fit 16 bits.
    const uint32_t first = streams_.at(size_t(stream)).firstVertex + uint32_t(base);
    for (size_t i = 0; i < triangles.size(); ++i) {
        std::array<int32_t, 3> c;
        triangle(triangles[i], c);
        for (int k = 0; k < 3; ++k) out[3 * i + size_t(k)] = uint16_t(uint32_t(c[size_t(k)]) - first);
    }
}

// Four influences at most: the stored weights and one minus their sum, each taking the joint of
// the vertex's index byte through the part's joint palette.
void RGEO::skin(const GeoPart& part, std::span<const Matrix4> palette) {
    const GeoStream& stream = streams_[size_t(part.stream)];
    const GeoVertexLayout layout(stream.format);
    if (layout.blendIndex < 0) return;
    std::vector<Vector3>& skinned = skinned_;  // position and normal of each vertex
    skinned.clear();
    for (int32_t v = part.baseVertex; v < part.baseVertex + part.vertexCount; ++v) {
        const uint8_t* data = stream.data.data() + size_t(v) * stream.stride;
        // v counts within the stream, while positions_ runs over all streams, hence the added
        // firstVertex.
        const Vector3& position = positions_[stream.firstVertex + uint32_t(v)];
        const Vector3 normal = layout.normal >= 0 ? loadVector3(data + layout.normal) : Vector3{};
        Vector3 p, n;
        float rest = 1;
        // Runs once more than there are stored weights; the last turn takes the rest. Stored
        // weights 0.5 and 0.3 leave 0.2 for the third joint.
        for (int32_t k = 0; k <= layout.weightCount; ++k) {
            const float weight =
                k < layout.weightCount ? Agm::loadFloat(data + layout.weights + 4 * k) : rest;
            rest -= weight;
            const uint8_t slot = data[layout.blendIndex + k];
            const int32_t joint = slot < Agm::jointSlots ? part.joints[slot] : -1;
            if (joint < 0 || size_t(joint) >= palette.size())
                throw Base::Errors::Simple(Base::formatString(
                    "Vertex %d takes joint slot %u (joint %d) outside a palette of %zu", v, slot,
                    joint, palette.size()));
            p = p + transformPoint(position, palette[size_t(joint)]) * weight;
            n = n + transformDirection(normal, palette[size_t(joint)]) * weight;
        }
        skinned.push_back(p);
        skinned.push_back(n);
    }
    // Locked after the whole part is computed, so a bad joint throws with the buffer neither
    // locked nor half written.
    const IGEO_SERVICE::VertexRange range =
        service_->lockVertexRange(stream.handle, part.baseVertex, part.vertexCount);
    if (!range.first) return;
    for (int32_t i = 0; i < part.vertexCount; ++i) {
        uint8_t* vertex = range.first + size_t(i) * size_t(range.stride);
        storeVector3(vertex, skinned[2 * size_t(i)]);
        if (range.normal >= 0) storeVector3(vertex + range.normal, skinned[2 * size_t(i) + 1]);
    }
    service_->unlockVertexBuffer(stream.handle);
}
