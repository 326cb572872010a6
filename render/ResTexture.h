#pragma once

#include "platform/GraphicsDevice.h"
#include "render/IResTexture.h"

#include <memory>
#include <vector>

// The texture classes behind IResTexture. Only a system-memory staging copy is ever locked:
// writes reach the device texture at unlock, read-backs copy a target into the staging copy.
// Textures may be made and filled on the loader thread; binding, render-target use and
// read-back run on the main thread.

// What the classes share: size, levels, format, kind, the device texture and the staging copy.
class ResTextureBase : public IResTexture {
public:
    int32_t getFormat() const override;
    int32_t getLevels() const override { return levels_; }
    int32_t getWidth() const override { return width_; }
    int32_t getHeight() const override { return height_; }
    int32_t getDepth() const override { return depth_; }
    int32_t getKind() const override { return kind_; }
    Platform::Surface* getSurface(int32_t level, int32_t face) override;
    Platform::Texture* getNative() override { return native_.get(); }
    const ResVolume* getVolume(int32_t) const override { return nullptr; }
    void bind(uint32_t stage) override;

    // Whether a staging copy is held at the moment.
    bool hasStaging() const { return staging_ != nullptr; }

protected:
    // The device texture of that description; null when the device cannot make it.
    ResTextureBase(Platform::GraphicsDevice& device, const Platform::TextureDesc& desc,
                   int32_t depth);
    // A system-memory texture of the device texture's format.
    std::unique_ptr<Platform::Texture> makeStaging(Platform::TextureKind kind, int32_t width,
                                                   int32_t height, int32_t levels) const;
    // A lock of a target: the surface copied into a plain staging surface of its size, which
    // is made when there is none or its size differs.
    void* readBack(Platform::Surface* surface, int32_t& pitch, int32_t& slicePitch);

    Platform::GraphicsDevice& device_;
    Platform::TextureDesc desc_;
    int32_t width_, height_, depth_, levels_, kind_;
    std::unique_ptr<Platform::Texture> native_;
    std::unique_ptr<Platform::Texture> staging_;
    int32_t stagingWidth_ = 0, stagingHeight_ = 0;
};

// A flat image texture. Levels are filled in order 0 .. levels - 1: the staging copy is made at
// the first lock and dropped after the last level's unlock. A texture filled again changes from
// frame to frame (a movie's): from then on it keeps its staging copy rather than make one a
// frame.
class ResTexture : public ResTextureBase {
public:
    ResTexture(Platform::GraphicsDevice& device, int32_t width, int32_t height, int32_t levels,
               int32_t format);
    void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) override;
    void unlock(int32_t level, int32_t face) override;

protected:
    ResTexture(Platform::GraphicsDevice& device, const Platform::TextureDesc& desc);

private:
    bool filled_ = false;
    bool keepsStaging_ = false;
};

// A cube image texture of edge width; the staging cube goes after the last level of whichever
// face is unlocked.
class ResTextureCube : public ResTexture {
public:
    ResTextureCube(Platform::GraphicsDevice& device, int32_t width, int32_t levels,
                   int32_t format);
};

// A flat render target. A lock reads the level back into a staging surface that is kept for the
// next read-back.
class ResTextureRT : public ResTextureBase {
public:
    ResTextureRT(Platform::GraphicsDevice& device, int32_t width, int32_t height, int32_t levels,
                 int32_t format);
    void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) override;
    void unlock(int32_t level, int32_t face) override;

protected:
    ResTextureRT(Platform::GraphicsDevice& device, const Platform::TextureDesc& desc);
};

class ResTextureCubeRT : public ResTextureRT {
public:
    ResTextureCubeRT(Platform::GraphicsDevice& device, int32_t width, int32_t levels,
                     int32_t format);
};

// A depth surface to draw with. Its read-back surface lives from lock to unlock; it has no
// texture to bind.
class ResTextureDepthRT : public ResTextureBase {
public:
    ResTextureDepthRT(Platform::GraphicsDevice& device, int32_t width, int32_t height,
                      int32_t format);
    void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) override;
    void unlock(int32_t level, int32_t face) override;
    Platform::Surface* getSurface(int32_t level, int32_t face) override;
    Platform::Texture* getNative() override { return nullptr; }
    void bind(uint32_t) override {}
};

// A volume image texture: the whole staging volume goes to the device after the last level.
class ResTextureVolume : public ResTextureBase {
public:
    ResTextureVolume(Platform::GraphicsDevice& device, int32_t width, int32_t height,
                     int32_t depth, int32_t levels, int32_t format);
    void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) override;
    void unlock(int32_t level, int32_t face) override;
    Platform::Surface* getSurface(int32_t, int32_t) override { return nullptr; }
    const ResVolume* getVolume(int32_t level) const override;

private:
    std::vector<ResVolume> volumes_;
};

// The class that kind (1 flat, 2 cube, 3 volume), format code and render-target flag call for;
// null for a depth format without the flag or with kind 2 or 3, a volume render target, or
// another kind.
Base::RCRef<IResTexture> createResTexture(Platform::GraphicsDevice& device, int32_t width,
                                          int32_t height, int32_t depth, int32_t levels,
                                          int32_t format, int32_t kind, bool renderTarget);
// Whether the device can make that texture; always false for volumes and for a cube whose width
// and height differ.
bool isResTextureSupported(const Platform::GraphicsDevice& device, int32_t width, int32_t height,
                           int32_t depth, int32_t levels, int32_t format, int32_t kind,
                           bool renderTarget);
