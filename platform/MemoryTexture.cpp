/*
 * Holds each level of each face in a byte block of its own, with shared ownership and copy on
 * write. shareLevel adds an owner to a block; levelBytes, which lock also goes through, swaps a
 * block that has other owners for a copy before handing it out. A pointer from an earlier lock
 * therefore goes stale for the texture once the level is shared and locked again.
 */
#include "platform/MemoryTexture.h"

namespace Platform {

MemoryTexture::MemoryTexture(const TextureDesc& desc)
    : desc_(desc), faces_(desc.kind == TextureKind::Cube ? 6 : 1) {
    for (int32_t face = 0; face < faces_; ++face) {
        for (int32_t level = 0; level < desc.levels; ++level) {
            int32_t slices = desc.kind == TextureKind::Volume ? levelSize(desc.depth, level) : 1;
            // Zero-filled, and sized as pitch times rows times slices; a flat or cube level counts
            // as one slice.
            levels_.push_back(std::make_shared<std::vector<uint8_t>>(
                size_t(rowPitch(desc.format, levelSize(desc.width, level))) *
                size_t(rowCount(desc.format, levelSize(desc.height, level))) * size_t(slices)));
        }
    }
}

std::vector<uint8_t>* MemoryTexture::levelBytes(int32_t level, int32_t face) {
    if (level < 0 || level >= desc_.levels || face < 0 || face >= faces_) return nullptr;
    // With 4 levels per face, level 1 of face 2 is block 2 * 4 + 1 = 9.
    std::shared_ptr<std::vector<uint8_t>>& bytes = levels_[size_t(face * desc_.levels + level)];
    // Only this thread shares the bytes out, so a count of one cannot grow while they are
    // written; a share let go meanwhile costs one needless copy at most.
    if (bytes.use_count() > 1) bytes = std::make_shared<std::vector<uint8_t>>(*bytes);
    return bytes.get();
}

std::shared_ptr<const std::vector<uint8_t>> MemoryTexture::shareLevel(int32_t level,
                                                                      int32_t face) {
    if (level < 0 || level >= desc_.levels || face < 0 || face >= faces_) return nullptr;
    return levels_[size_t(face * desc_.levels + level)];
}

void* MemoryTexture::lock(int32_t level, int32_t face, int32_t& pitch, int32_t& slicePitch) {
    std::vector<uint8_t>* bytes = levelBytes(level, face);
    // On a bad level or face the two pitches are left as the caller had them.
    if (!bytes) return nullptr;
    pitch = rowPitch(desc_.format, levelSize(desc_.width, level));
    slicePitch = desc_.kind == TextureKind::Volume
                     ? pitch * rowCount(desc_.format, levelSize(desc_.height, level))
                     : 0;
    return bytes->data();
}

}  // namespace Platform
