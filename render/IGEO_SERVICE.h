#pragma once

#include "render/GeoRecords.h"

#include <cstdint>
#include <string>

// Everything a loaded mesh needs of the engine: its file's bytes, textures, vertex and index
// buffers, materials and draws. The mesh never touches files or the device itself.
class IGEO_SERVICE {
public:
    virtual ~IGEO_SERVICE() = default;

    // Reads at most bytes and returns what was delivered.
    virtual int32_t read(void* buffer, int32_t bytes) = 0;
    // What is left to read, so that no count in a file can ask for more than the file holds.
    virtual int32_t bytesLeft() const = 0;

    virtual GeoTextureHandle createTexture(const std::string& name, int32_t kind) = 0;
    virtual void releaseTexture(GeoTextureHandle texture) = 0;
    // The material of the next draws.
    virtual void setMaterial(int32_t index, const GeoMaterial& material) = 0;

    // A vertex buffer of count vertices from the stream's positions and data; returns its handle.
    // A locked buffer holds each vertex's position followed by its data as the stream stores it.
    virtual int32_t createVertexBuffer(uint32_t format, const Vector3* positions,
                                       const uint8_t* data, int32_t count) = 0;
    virtual void releaseVertexBuffer(int32_t stream) = 0;
    // Null when the buffer cannot be written.
    virtual uint8_t* lockVertexBuffer(int32_t stream) = 0;
    // The count vertices from firstVertex on, to be rewritten: only they go to the device again.
    // The device may lay vertices out otherwise than the stream (see the services), so the range
    // says where each vertex's position (at 0) and normal sit.
    struct VertexRange {
        uint8_t* first = nullptr;  // null when the buffer cannot be written
        int32_t stride = 0;
        int32_t normal = -1;  // negative without normals
    };
    virtual VertexRange lockVertexRange(int32_t stream, int32_t firstVertex, int32_t count) = 0;
    virtual void unlockVertexBuffer(int32_t stream) = 0;

    // A buffer of count 16-bit indices.
    virtual GeoIndexBuffer createIndexBuffer(int32_t count) = 0;
    // Null when the buffer cannot be written.
    virtual uint16_t* lockIndexBuffer(GeoIndexBuffer buffer) = 0;
    virtual void unlockIndexBuffer(GeoIndexBuffer buffer) = 0;
    virtual void releaseIndexBuffer(GeoIndexBuffer buffer) = 0;

    virtual void setIndexBuffer(GeoIndexBuffer buffer) = 0;
    virtual void setVertexBuffer(int32_t stream) = 0;
    virtual void draw(const GeoPart& part, int32_t baseVertex, int32_t vertexCount,
                      int32_t firstTriangle, int32_t triangleCount) = 0;
};
