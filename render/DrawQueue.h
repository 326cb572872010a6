#pragma once

#include "core/base/Matrix4.h"
#include "core/base/Transform.h"
#include "render/GeoRecords.h"

#include <compare>
#include <cstdint>
#include <set>
#include <vector>

class GeoClipVol;
class GeoSrv;
class IGEO;
class IRender;

// The triangles of one mesh that a clip volume reaches, gathered by a walk of the mesh's query
// tree into index runs, one per group of parts drawn alike, so that an extra light or shadow pass
// draws each group once from one shared index buffer.
class DrawQueue {
public:
    // What a run is drawn with: the material's technique, the part's flag word (its cull pass)
    // and the vertex stream the indices point into.
    struct Key {
        int32_t material = 0;
        uint32_t flags = 0;
        int32_t stream = 0;
        auto operator<=>(const Key&) const = default;
    };

    struct Group {
        Key key;
        std::set<int32_t> parts;
        std::vector<int32_t> triangles;
        // Filled once the walk is over.
        int32_t triangleCount = 0;
        int32_t firstTriangle = 0;  // in the shared index buffer
        int32_t lowestVertex = 0;   // within the stream
        int32_t vertexCount = 0;
    };

    // Walks the geometry, placed in the world by meshToWorld, with the volume. With a cull mode
    // (1 counter-clockwise, 2 clockwise), a single-sided part's triangles that face away from the
    // eye (world) are left out as the device would cull them.
    void addMesh(IGEO& geometry, const Transform& meshToWorld, const GeoClipVol& volume,
                 const Vector3& eye, int32_t cullMode);

    // Groups in key order.
    const std::vector<Group>& groups() const { return groups_; }
    int32_t triangleCount() const { return triangleCount_; }

    // Writes every group's indices into the service's dynamic index buffer and draws each group
    // once at the world matrix. Without a triangle nothing is asked of the service or the device.
    void draw(GeoSrv& service, IRender& render, const Matrix4& world);

private:
    uint32_t testNode(const GeoPlane& plane, int32_t node);
    void insert(int32_t triangle, int32_t part);

    IGEO* geometry_ = nullptr;
    const GeoClipVol* volume_ = nullptr;
    Transform meshToFrame_;
    Matrix3 normalToFrame_;  // plane normals from the mesh into the frame
    Vector3 eye_;            // in the frame
    int32_t cullMode_ = 0;
    std::vector<Group> groups_;
    int32_t triangleCount_ = 0;
    std::vector<int32_t> nodeTriangles_;
};
