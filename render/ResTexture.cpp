/*
 * Gives image textures and render targets the same lock and unlock calls, though data flows in
 * opposite directions. For an image, lock hands out staging memory and unlock uploads it; for a
 * target, lock copies from the device and unlock uploads nothing. Fills must end with the last
 * level, because its unlock is what closes them. The two functions at the end choose the class for
 * a request and ask the device about one beforehand, and they share the rules on depth formats.
 */
#include "render/ResTexture.h"

#include "render/TextureFormats.h"

namespace {

using Platform::TextureKind;
using Platform::TextureUsage;

Platform::TextureDesc describe(TextureKind kind, int32_t width, int32_t height, int32_t depth,
                               int32_t levels, int32_t format, TextureUsage usage) {
    return {kind, width, height, depth, levels, TextureFormats::deviceFormat(format), usage};
}

}  // namespace

// The depth to report comes separately from desc.depth: flat and cube textures describe one slice
// to the device but report a depth of 0.
ResTextureBase::ResTextureBase(Platform::GraphicsDevice& device, const Platform::TextureDesc& desc,
                               int32_t depth)
    : device_(device), desc_(desc), width_(desc.width), height_(desc.height), depth_(depth),
      levels_(desc.levels), kind_(int32_t(desc.kind)), native_(device.createTexture(desc)) {}

int32_t ResTextureBase::getFormat() const {
    return TextureFormats::code(desc_.format);
}

Platform::Surface* ResTextureBase::getSurface(int32_t level, int32_t face) {
    return native_ ? native_->surface(level, face) : nullptr;
}

void ResTextureBase::bind(uint32_t stage) {
    device_.setTexture(stage, native_.get());
}

std::unique_ptr<Platform::Texture> ResTextureBase::makeStaging(Platform::TextureKind kind,
                                                               int32_t width, int32_t height,
                                                               int32_t levels) const {
    // Starting from desc_ carries over the format and also the depth, so a volume's staging copy
    // has all its slices although no depth is passed in.
    Platform::TextureDesc staging = desc_;
    staging.kind = kind;
    staging.width = width;
    staging.height = height;
    staging.levels = levels;
    staging.usage = TextureUsage::Plain;
    staging.systemMemory = true;
    return device_.createTexture(staging);
}

void* ResTextureBase::readBack(Platform::Surface* surface, int32_t& pitch, int32_t& slicePitch) {
    if (!surface) return nullptr;
    // Only the size is compared, as the format cannot change. Reading faces of one cube level in
    // turn reuses the surface; going from a 256 wide level to a 128 wide one makes it anew.
    if (!staging_ || stagingWidth_ != surface->width() || stagingHeight_ != surface->height()) {
        stagingWidth_ = surface->width();
        stagingHeight_ = surface->height();
        staging_ = makeStaging(TextureKind::Flat, stagingWidth_, stagingHeight_, 1);
    }
    if (!staging_) return nullptr;
    // The copy has to come before the lock, which exposes whatever the staging surface then holds.
    device_.getRenderTargetData(surface, staging_.get());
    void* texels = staging_->lock(0, 0, pitch, slicePitch);
    slicePitch = 0;
    return texels;
}

ResTexture::ResTexture(Platform::GraphicsDevice& device, int32_t width, int32_t height,
                       int32_t levels, int32_t format)
    : ResTexture(device, describe(TextureKind::Flat, width, height, 1, levels, format,
                                  TextureUsage::Plain)) {}

ResTexture::ResTexture(Platform::GraphicsDevice& device, const Platform::TextureDesc& desc)
    : ResTextureBase(device, desc, 0) {}

void* ResTexture::lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) {
    if (!native_) return nullptr;
    if (!staging_) {
        // Decided only when a staging copy is made. First fill: filled_ is false, so the copy is
        // dropped at its end. Second fill: filled_ is true, the new copy is kept, and later locks
        // skip this block.
        keepsStaging_ = filled_;
        staging_ = makeStaging(TextureKind(kind_), width_, height_, levels_);
    }
    if (!staging_) return nullptr;
    void* texels = staging_->lock(level, face, pitch, slicePitch);
    slicePitch = 0;
    return texels;
}

void ResTexture::unlock(int32_t level, int32_t face) {
    if (!staging_) return;
    staging_->unlock(level, face);
    // Each level goes to the device on its own as it is unlocked, so the upload must come before
    // the staging copy can be dropped below.
    device_.updateSurface(staging_.get(), level, face, native_.get());
    // With three levels, unlocking 0 and 1 leaves here and keeps the staging copy for the next
    // level; unlocking 2 ends the fill. A fill that stops early leaves the copy held.
    if (level != levels_ - 1) return;
    filled_ = true;
    if (!keepsStaging_) staging_.reset();
}

ResTextureCube::ResTextureCube(Platform::GraphicsDevice& device, int32_t width, int32_t levels,
                               int32_t format)
    : ResTexture(device, describe(TextureKind::Cube, width, width, 1, levels, format,
                                  TextureUsage::Plain)) {}

ResTextureRT::ResTextureRT(Platform::GraphicsDevice& device, int32_t width, int32_t height,
                           int32_t levels, int32_t format)
    : ResTextureRT(device, describe(TextureKind::Flat, width, height, 1, levels, format,
                                    TextureUsage::RenderTarget)) {}

ResTextureRT::ResTextureRT(Platform::GraphicsDevice& device, const Platform::TextureDesc& desc)
    : ResTextureBase(device, desc, 0) {}

void* ResTextureRT::lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) {
    return readBack(getSurface(level, face), pitch, slicePitch);
}

void ResTextureRT::unlock(int32_t, int32_t) {
    // The staging surface has a single level and face whichever one was read, hence 0, 0. Nothing
    // is sent back, so changes made to the locked texels never reach the target.
    if (staging_) staging_->unlock(0, 0);
}

ResTextureCubeRT::ResTextureCubeRT(Platform::GraphicsDevice& device, int32_t width,
                                   int32_t levels, int32_t format)
    : ResTextureRT(device, describe(TextureKind::Cube, width, width, 1, levels, format,
                                    TextureUsage::RenderTarget)) {}

ResTextureDepthRT::ResTextureDepthRT(Platform::GraphicsDevice& device, int32_t width,
                                     int32_t height, int32_t format)
    : ResTextureBase(device,
                     describe(TextureKind::Flat, width, height, 1, 1, format,
                              TextureUsage::DepthStencil),
                     0) {}

// The depth target has one level and one face, so both arguments are ignored.
Platform::Surface* ResTextureDepthRT::getSurface(int32_t, int32_t) {
    return native_ ? native_->surface(0, 0) : nullptr;
}

void* ResTextureDepthRT::lock(int32_t, int32_t, int32_t& pitch, int32_t& slicePitch) {
    return readBack(getSurface(0, 0), pitch, slicePitch);
}

void ResTextureDepthRT::unlock(int32_t, int32_t) {
    // Dropping the surface stands in for unlocking it; the next lock finds none and readBack makes
    // another.
    staging_.reset();
}

ResTextureVolume::ResTextureVolume(Platform::GraphicsDevice& device, int32_t width, int32_t height,
                                   int32_t depth, int32_t levels, int32_t format)
    : ResTextureBase(device,
                     describe(TextureKind::Volume, width, height, depth, levels, format,
                              TextureUsage::Plain),
                     depth) {
    // Without a device texture volumes_ stays empty, and getVolume then answers null for every
    // level.
    if (!native_) return;
    for (int32_t level = 0; level < levels; ++level)
        volumes_.push_back({Platform::levelSize(width, level), Platform::levelSize(height, level),
                            Platform::levelSize(depth, level)});
}

const ResVolume* ResTextureVolume::getVolume(int32_t level) const {
    if (level < 0 || size_t(level) >= volumes_.size()) return nullptr;
    return &volumes_[size_t(level)];
}

void* ResTextureVolume::lock(int32_t level, int32_t, int32_t& pitch, int32_t& slicePitch) {
    if (!native_) return nullptr;
    // Unlike the flat textures, the slice pitch is passed on as the staging volume reports it: the
    // caller needs it to step from one slice to the next.
    if (!staging_) staging_ = makeStaging(TextureKind::Volume, width_, height_, levels_);
    return staging_ ? staging_->lock(level, 0, pitch, slicePitch) : nullptr;
}

void ResTextureVolume::unlock(int32_t level, int32_t) {
    if (!staging_) return;
    staging_->unlock(level, 0);
    // Earlier levels only gather in the staging volume and are not on the device yet. As the
    // volume is dropped after the upload, a refill starts from a new one and has to write every
    // level again.
    if (level != levels_ - 1) return;
    device_.updateTexture(staging_.get(), native_.get());
    staging_.reset();
}

// A non-null result does not prove that the device made the texture: the constructors keep a null
// native_, and getSurface then returns null.
Base::RCRef<IResTexture> createResTexture(Platform::GraphicsDevice& device, int32_t width,
                                          int32_t height, int32_t depth, int32_t levels,
                                          int32_t format, int32_t kind, bool renderTarget) {
    bool depthFormat = TextureFormats::isDepthCode(format);
    switch (kind) {
        case int32_t(TextureKind::Flat):
            // The level count is dropped for a depth target, which is made with one level.
            if (depthFormat)
                return renderTarget ? new ResTextureDepthRT(device, width, height, format) : nullptr;
            if (renderTarget) return new ResTextureRT(device, width, height, levels, format);
            return new ResTexture(device, width, height, levels, format);
        case int32_t(TextureKind::Cube):
            if (depthFormat) return nullptr;
            // The height is not looked at for cubes: 256 by 128 would give a cube of edge 256
            // here, while isResTextureSupported refuses that size.
            if (renderTarget) return new ResTextureCubeRT(device, width, levels, format);
            return new ResTextureCube(device, width, levels, format);
        case int32_t(TextureKind::Volume):
            if (depthFormat || renderTarget) return nullptr;
            return new ResTextureVolume(device, width, height, depth, levels, format);
        default: return nullptr;
    }
}

bool isResTextureSupported(const Platform::GraphicsDevice& device, int32_t width, int32_t height,
                           int32_t, int32_t levels, int32_t format, int32_t kind,
                           bool renderTarget) {
    bool depthFormat = TextureFormats::isDepthCode(format);
    // A depth format decides the usage before the flag is considered; the flag is checked for it
    // in the flat case below.
    TextureUsage usage = depthFormat    ? TextureUsage::DepthStencil
                         : renderTarget ? TextureUsage::RenderTarget
                                        : TextureUsage::Plain;
    switch (kind) {
        case int32_t(TextureKind::Flat):
            // The same rule as in createResTexture: a depth format is only for drawing into.
            if (depthFormat && !renderTarget) return false;
            break;
        case int32_t(TextureKind::Cube):
            if (depthFormat || width != height) return false;
            break;
        default: return false;
    }
    // Depth formats are asked about with one level, as ResTextureDepthRT makes them, so the
    // requested level count does not affect their answer.
    return device.supportsTexture(
        describe(TextureKind(kind), width, height, 1, depthFormat ? 1 : levels, format, usage));
}
