#pragma once

#include "render/IGEO.h"
#include "render/IGEO_SERVICE.h"

#include <memory>
#include <string>

class aistream;

// The service of a mesh that is read but not drawn: it hands over the file's bytes and makes no
// textures and no device buffers.
class MemoryGeoService : public IGEO_SERVICE {
public:
    // Reads from the stream until it is detached.
    explicit MemoryGeoService(aistream* file) : file_(file) {}
    void detach() { file_ = nullptr; }

    int32_t read(void* buffer, int32_t bytes) override;
    int32_t bytesLeft() const override;
    GeoTextureHandle createTexture(const std::string&, int32_t) override { return nullptr; }
    void releaseTexture(GeoTextureHandle) override {}
    void setMaterial(int32_t, const GeoMaterial&) override {}
    int32_t createVertexBuffer(uint32_t, const Vector3*, const uint8_t*, int32_t) override {
        return streams_++;
    }
    void releaseVertexBuffer(int32_t) override {}
    uint8_t* lockVertexBuffer(int32_t) override { return nullptr; }
    VertexRange lockVertexRange(int32_t, int32_t, int32_t) override { return {}; }
    void unlockVertexBuffer(int32_t) override {}
    GeoIndexBuffer createIndexBuffer(int32_t) override { return nullptr; }
    uint16_t* lockIndexBuffer(GeoIndexBuffer) override { return nullptr; }
    void unlockIndexBuffer(GeoIndexBuffer) override {}
    void releaseIndexBuffer(GeoIndexBuffer) override {}
    void setIndexBuffer(GeoIndexBuffer) override {}
    void setVertexBuffer(int32_t) override {}
    void draw(const GeoPart&, int32_t, int32_t, int32_t, int32_t) override {}

private:
    aistream* file_;
    int32_t streams_ = 0;
};

// A mesh read from a stream over its own memory-only service, which the geometry keeps. Throws
// Base::Errors::Simple naming the file when the bytes are not a sound mesh.
std::shared_ptr<IGEO> readMemoryGeometry(aistream& in, const std::string& name);

// The same for a file opened through the file layer (the next file of the pack being read).
std::shared_ptr<IGEO> loadMemoryGeometry(const std::string& path);
