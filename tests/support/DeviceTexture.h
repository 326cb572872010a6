/*
 * Wraps a texture made by the graphics device in the engine's counted texture interface, so that
 * tests can hand it to code expecting a resource texture. Locks, surfaces and the native pointer
 * go straight to the device texture, while size, format and kind are answered from the description
 * it was created with. makeTarget builds a square one and picks its usage from the format.
 */
#pragma once

#include "platform/GraphicsDevice.h"
#include "render/IResTexture.h"

#include <memory>

// The smallest counted texture over a device texture, for render-target tests.
class DeviceTexture : public IResTexture {
public:
    DeviceTexture(Platform::GraphicsDevice& device, const Platform::TextureDesc& desc)
        : desc_(desc), texture_(device.createTexture(desc)) {}

    void* lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) override {
        return texture_->lock(level, face, pitch, slicePitch);
    }
    void unlock(int32_t level, int32_t face) override { texture_->unlock(level, face); }
    int32_t getFormat() const override { return int32_t(desc_.format); }
    int32_t getLevels() const override { return desc_.levels; }
    int32_t getWidth() const override { return desc_.width; }
    int32_t getHeight() const override { return desc_.height; }
    int32_t getDepth() const override { return desc_.depth; }
    int32_t getKind() const override { return int32_t(desc_.kind); }
    Platform::Surface* getSurface(int32_t level, int32_t face) override {
        return texture_->surface(level, face);
    }
    Platform::Texture* getNative() override { return texture_.get(); }
    // There is never volume data behind this texture, and bind below leaves the device's state
    // untouched.
    const ResVolume* getVolume(int32_t) const override { return nullptr; }
    void bind(uint32_t) override {}

private:
    // Kept so that the getters need not ask the device texture.
    Platform::TextureDesc desc_;
    std::unique_ptr<Platform::Texture> texture_;
};

inline Base::RCRef<IResTexture> makeTarget(Platform::GraphicsDevice& device, int32_t size,
                                           Platform::Format format = Platform::Format::A8R8G8B8,
                                           Platform::TextureKind kind = Platform::TextureKind::Flat) {
    // A depth format must be created as a depth-stencil target and any other as a colour one: the
    // default A8R8G8B8 takes the RenderTarget branch.
    Platform::TextureUsage usage = Platform::isDepthFormat(format)
                                       ? Platform::TextureUsage::DepthStencil
                                       : Platform::TextureUsage::RenderTarget;
    return Base::RCRef<IResTexture>(
        new DeviceTexture(device, {kind, size, size, 1, 1, format, usage}));
}
