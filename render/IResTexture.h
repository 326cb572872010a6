#pragma once

#include "core/base/RCObject.h"

#include <cstdint>

namespace Platform {
class Surface;
class Texture;
}  // namespace Platform

// One level of a volume texture: its size in texels.
struct ResVolume {
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
};

// A counted texture of the device: image textures, render targets, depth targets, cube maps.
// Format codes are the engine's (0 to 16, 15 and 16 the depth formats); kinds 1 flat, 2 cube,
// 3 volume.
class IResTexture : public Base::RCObject {
public:
    virtual void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) = 0;
    virtual void unlock(int32_t level, int32_t face) = 0;
    virtual int32_t getFormat() const = 0;
    virtual int32_t getLevels() const = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    virtual int32_t getDepth() const = 0;
    virtual int32_t getKind() const = 0;
    // Owned by the texture: callers take no reference.
    virtual Platform::Surface* getSurface(int32_t level, int32_t face) = 0;
    virtual Platform::Texture* getNative() = 0;
    // A level of a volume texture, owned by the texture; null for the other kinds, for a level
    // outside the texture and when the device could not make it.
    virtual const ResVolume* getVolume(int32_t level) const = 0;
    virtual void bind(uint32_t stage) = 0;
};
