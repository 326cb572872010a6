#pragma once

#include "platform/GraphicsDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Platform {

// A system-memory texture: every level (of every cube face) as bytes in the engine's layout, rows
// of rowPitch bytes and, for a volume, slices one after the other. Made on any thread; no device
// object behind it.
class MemoryTexture : public Texture {
public:
    explicit MemoryTexture(const TextureDesc& desc);

    void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) override;
    void unlock(int32_t, int32_t) override {}
    Surface* surface(int32_t, int32_t) override { return nullptr; }

    const TextureDesc& desc() const { return desc_; }
    // A level's bytes to write into: copied first while an upload still shares them. Null
    // outside the texture's levels and faces.
    std::vector<uint8_t>* levelBytes(int32_t level, int32_t face);
    // A level's bytes as they stand, shared with an upload instead of copied into it: the
    // texture's next write goes to a copy if the upload still holds them. Null outside the
    // texture's levels and faces.
    std::shared_ptr<const std::vector<uint8_t>> shareLevel(int32_t level, int32_t face);

private:
    TextureDesc desc_;
    int32_t faces_;
    std::vector<std::shared_ptr<std::vector<uint8_t>>> levels_;  // face-major, then level
};

}  // namespace Platform
